/*
 * Drives the settings readers and writers, and the raw registry-string helper, against a fake
 * registry store. Some tests write through CProfile, others put values straight into
 * store.document under kConfigPath and read them through the profile, so both routes must lead to
 * the same key. googletest builds a new fixture for each test, so nothing stored in one reaches
 * the next. The list in store.writes separates a plain read from one that repaired a value.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FakeRegistryStore.h"
#include "settings/Profile.h"
#include "settings/Settings.h"
#include "settings/UtilityClass.h"

namespace zelm {
namespace {

using test::FakeRegistryStore;
using test::kConfigPath;

class Settings : public ::testing::Test {
  protected:
    Settings() { profile.SetRegistryKey(kRegistryCompany); }
    // The fallback -12345 is stored by no test here, so getting it back means that the value was
    // missing or did not fit an integer.
    int Dword(const char* name) { return ReadConfigInt(profile, name, -12345); }

    // Must stay above the profile, which is built from it: members are constructed in the order of
    // declaration.
    FakeRegistryStore store;
    CProfile profile{store, kAppName};
};

TEST_F(Settings, ProfileLivesUnderTheCompanyKey) {
    EXPECT_EQ(profile.SectionPath(kConfigSection), kConfigPath);
}

TEST_F(Settings, EmptyStoreGivesEachReadersDefault) {
    // Each reader's own default, as the readers fix them, so a slip in the table shows.
    const struct {
        // The reader is part of the case because defaults can differ by reader: a missing volume
        // is 1000 for the dialog but 5000 for the player.
        IntRead read;
        int expected;
    } cases[] = {
        {{Setting::kNumFiles, Reader::kPlayer}, 1},
        {{Setting::kNumFiles, Reader::kPreview}, 1},
        {{Setting::kVolume, Reader::kDialog}, 1000},
        {{Setting::kVolume, Reader::kPlayer}, 5000},
        {{Setting::kMute, Reader::kDialog}, 0},
        {{Setting::kMute, Reader::kPlayer}, 0},
        {{Setting::kRandom, Reader::kDialog}, 0},
        {{Setting::kRandom, Reader::kPlayer}, 0},
        {{Setting::kRandom, Reader::kPreview}, 0},
        {{Setting::kMultiMonitors, Reader::kDialog}, 0},
        {{Setting::kMultiMonitors, Reader::kPlayer}, 0},
        {{Setting::kPasswordDelay, Reader::kDialog}, 10},
        {{Setting::kPasswordDelay, Reader::kPlayer}, 10},
        {{Setting::kMouseSensitivity, Reader::kDialog}, 25},
        {{Setting::kMouseSensitivity, Reader::kPlayer}, 25},
        {{Setting::kVideoSize, Reader::kDialog}, 1},
        {{Setting::kVideoSize, Reader::kPlayer}, 1},
        {{Setting::kVideoSizeNum, Reader::kDialog}, 7},
        {{Setting::kMaintainAspect, Reader::kDialog}, 1},
        {{Setting::kMaintainAspect, Reader::kPlayer}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read.name);
        EXPECT_EQ(ReadConfigInt(profile, c.read), c.expected);
    }
    EXPECT_EQ(ReadConfigString(profile, {Setting::kLastDirectory, Reader::kDialog}), "\\");
    for (const Reader reader : {Reader::kPlayer, Reader::kPreview, Reader::kDialog})
        EXPECT_EQ(ReadListEntry(profile, 0, reader), "");
    EXPECT_TRUE(store.writes.empty());  // reading a default writes nothing
}

TEST_F(Settings, ThePreviewReadsTheCountUnderItsOwnSpelling) {
    store.document.Set(kConfigPath, "Numfiles", RegValue::Dword(3));
    const IntRead count{Setting::kNumFiles, Reader::kPreview};
    // The names are compared as text because value names match without regard to case: the read
    // below would succeed with either spelling.
    EXPECT_STREQ(count.name, "Numfiles");
    EXPECT_STREQ(IntRead(Setting::kNumFiles, Reader::kPlayer).name, "NumFiles");
    EXPECT_EQ(ReadConfigInt(profile, count), 3);
}

TEST_F(Settings, IntegersRoundTripAsSigned32Bit) {
    // The smallest int is written as a subtraction because 2147483648 does not fit an int before
    // the minus is applied. It must stay last, as the check after the loop reads what the final
    // pass stored.
    for (int v : {0, 1, 7000, -1, 2147483647, -2147483647 - 1}) {
        profile.WriteProfileInt(kConfigSection, NameOf(Setting::kVolume), v);
        EXPECT_EQ(Dword(NameOf(Setting::kVolume)), v);
    }
    // GetProfileInt returns the same 32 bits unsigned, so the smallest int appears as 0x80000000.
    EXPECT_EQ(profile.GetProfileInt(kConfigSection, NameOf(Setting::kVolume), 0), 0x80000000u);
}

TEST_F(Settings, IntegerReadTakesTheBytesWhateverTheType) {
    // A short string fits the 32-bit buffer and is read as its bytes; a longer one does not.
    store.document.Set(kConfigPath, "A", RegValue::String("ab"));
    // Four letters and the terminator make five bytes, one more than the integer holds, so the
    // read falls back to its default.
    store.document.Set(kConfigPath, "B", RegValue::String("abcd"));
    // The first byte is the lowest: 0x61 | 0x62 << 8 gives 0x6261, and the terminator adds zero.
    EXPECT_EQ(Dword("A"), 'a' | 'b' << 8);
    EXPECT_EQ(Dword("B"), -12345);
}

TEST_F(Settings, StringsTellMissingFromEmpty) {
    EXPECT_EQ(profile.GetProfileString(kConfigSection, "FileName3", "dflt"), "dflt");
    profile.WriteProfileString(kConfigSection, "FileName3", "");
    EXPECT_EQ(profile.GetProfileString(kConfigSection, "FileName3", "dflt"), "");
    profile.WriteProfileString(kConfigSection, "FileName3", "/a b/\"c\"\\d.mp4");
    // Slashes, quotes, spaces and backslashes come back unchanged, and the lower-case name finds
    // the same value.
    EXPECT_EQ(profile.GetProfileString(kConfigSection, "filename3", "dflt"), "/a b/\"c\"\\d.mp4");
}

TEST_F(Settings, NumFilesAndNumfilesAreOneValue) {
    profile.WriteProfileInt(kConfigSection, NameOf(Setting::kNumFiles), 3);
    EXPECT_EQ(Dword(ConfigEntry(Setting::kNumFiles).previewName), 3);
    profile.WriteProfileInt(kConfigSection, ConfigEntry(Setting::kNumFiles).previewName, 4);
    EXPECT_EQ(Dword(NameOf(Setting::kNumFiles)), 4);
    // One value left after two writes proves that the second spelling replaced the first instead
    // of adding a neighbour.
    EXPECT_EQ(store.document.Keys().at(0).Values().size(), 1u);
}

TEST_F(Settings, FileNameKey) {
    EXPECT_EQ(FileNameKey(0), "FileName0");
    EXPECT_EQ(FileNameKey(12), "FileName12");
    EXPECT_EQ(FileNameKey(999), "FileName999");
    // Eight letters and three digits: the highest list index has to stay below 1000 for this
    // length to hold.
    EXPECT_EQ(FileNameKey(kMaxListEntries - 1).size(), 11u);
}

TEST_F(Settings, VolumeRepair) {
    struct Case {
        // Empty means that the value is left out of the store, which must give the reader's
        // default and not the repair's 1000.
        std::optional<int> stored;
        Reader reader;
        int expected;
        bool writesBack;
    };
    const Case cases[] = {
        {7001, Reader::kPlayer, 1000, true},
        {-1, Reader::kPlayer, 1000, true},
        {-1, Reader::kDialog, 1000, true},
        {0, Reader::kPlayer, 0, false},
        {7000, Reader::kDialog, 7000, false},
        {3000, Reader::kPlayer, 3000, false},
        {std::nullopt, Reader::kPlayer, 5000, false},
        {std::nullopt, Reader::kDialog, 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? *c.stored : 99999);
        // The profile keeps working on this same object, so assigning a fresh store clears both
        // the values and the write log of the previous case.
        store = FakeRegistryStore();
        if (c.stored)
            store.document.Set(kConfigPath, "Volume", RegValue::Dword(*c.stored));
        EXPECT_EQ(RepairVolume(profile, c.reader), c.expected);
        // Filling store.document directly is not logged as a write, so a count of 1 can come only
        // from the repair.
        EXPECT_EQ(store.writes.size(), c.writesBack ? 1u : 0u);
        if (c.writesBack) {
            EXPECT_EQ(Dword(NameOf(Setting::kVolume)), 1000);
        }
    }
}

TEST_F(Settings, MonitorRecord) {
    profile.WriteProfileInt(kConfigSection, NameOf(Setting::kMultiMonitors), 1);
    RecordMonitors(profile, 2);
    EXPECT_EQ(Dword(NameOf(Setting::kMultiMonitors)), 1);
    EXPECT_EQ(Dword(NameOf(Setting::kNumMonitors)), 2);

    // Dropping to one monitor also clears the multi-monitor flag, which the call with two monitors
    // left at 1.
    RecordMonitors(profile, 1);
    EXPECT_EQ(Dword(NameOf(Setting::kMultiMonitors)), 0);
    EXPECT_EQ(Dword(NameOf(Setting::kNumMonitors)), 1);
}

class Utility : public ::testing::Test {
  protected:
    long Read(const char* name, std::size_t size) {
        // Filling with 'x' makes any byte that the read fails to clear visible afterwards.
        buffer.assign(size, 'x');
        return utility.ReadRegistryString(kCurrentUserRoot, "Software\\RQZ\\Proxy\\", name,
                                          buffer.data(), size);
    }
    bool AllZero() const {
        // Looks at the full length rather than stopping at the first zero, since stale bytes could
        // follow a terminator.
        for (char c : buffer) {
            if (c)
                return false;
        }
        return true;
    }

    FakeRegistryStore store;
    CUtilityClass utility{store};
    std::string buffer;
};

TEST_F(Utility, StringRoundTripThroughTheTrailingBackslashPath) {
    utility.WriteRegistryString(kCurrentUserRoot, "Software\\RQZ\\Proxy\\", "ProxyUsername", "me");
    EXPECT_EQ(Read("proxyusername", 260), kRegOk);
    EXPECT_STREQ(buffer.c_str(), "me");
    EXPECT_EQ(buffer.size(), 260u);
    EXPECT_EQ(buffer[2], '\0');
    EXPECT_EQ(buffer[259], '\0');  // the whole buffer was cleared first
    // The value is stored under the path without its trailing backslash, so callers may pass
    // either form.
    ASSERT_NE(store.document.Find("HKEY_CURRENT_USER\\Software\\RQZ\\Proxy", "ProxyUsername"),
              nullptr);
}

TEST_F(Utility, FailuresLeaveTheBufferAllZero) {
    EXPECT_NE(Read("ProxyUsername", 260), kRegOk);  // key missing
    EXPECT_TRUE(AllZero());

    // Writing another value creates the key, so the next read fails on the missing value and not
    // on the missing key.
    utility.WriteRegistryString(kCurrentUserRoot, "Software\\RQZ\\Proxy", "Other", "x");
    EXPECT_NE(Read("ProxyUsername", 260), kRegOk);  // value missing
    EXPECT_TRUE(AllZero());

    utility.WriteRegistryString(kCurrentUserRoot, "Software\\RQZ\\Proxy", "Long",
                                std::string(260, 'a'));  // 261 bytes with the terminator
    EXPECT_EQ(Read("Long", 260), kRegMoreData);
    EXPECT_TRUE(AllZero());
    // The terminator counts towards the size: 261 bytes succeed where 260 gave kRegMoreData.
    EXPECT_EQ(Read("Long", 261), kRegOk);
}

TEST_F(Utility, UnterminatedDataReadsAsCompleteStringWhenShorterThanBuffer) {
    store.document.Set("HKEY_CURRENT_USER\\Software\\RQZ\\Proxy", "Raw", RegValue::Binary("abc"));
    // Three bytes without a terminator fit in four, and the byte cleared beforehand ends the
    // string.
    EXPECT_EQ(Read("Raw", 4), kRegOk);
    EXPECT_STREQ(buffer.c_str(), "abc");

    // The explicit length 3 keeps the zero byte inside the data; without it the string would end
    // after the first byte.
    utility.WriteRegistryData(kCurrentUserRoot, "Software\\RQZ\\Proxy\\", "Blob",
                              std::string("\x01\x00\x02", 3));
    auto blob = utility.ReadRegistryValue(kCurrentUserRoot, "Software\\RQZ\\Proxy", "blob");
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(blob->type, kRegBinary);
    EXPECT_EQ(blob->bytes, std::string("\x01\x00\x02", 3));
}

}  // namespace
}  // namespace zelm
