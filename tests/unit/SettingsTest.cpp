/*
 * Checks how settings reach and leave the registry, using a fake store whose contents and recorded
 * writes the tests inspect directly. The first fixture goes through CProfile, which turns a
 * section name into a registry path; the second goes through CUtilityClass, which takes a root and
 * a path and fills a caller's buffer. Each fixture shares its store with the object under test, so
 * a test can plant a value in the store, read it through that object and then look at the store
 * again. GoogleTest builds a new fixture for each test, so stored values do not carry over.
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
    // The key must be set before any read or write here, because the tests plant values at
    // kConfigPath and expect the profile to find them there.
    Settings() { profile.SetRegistryKey(kRegistryCompany); }
    // The fallback -12345 is a number no test here stores, so getting it back means that the read
    // found nothing usable.
    int Dword(const char* name) { return ReadConfigInt(profile, name, -12345); }

    // Declared before the profile, which is constructed from it; members are built in declaration
    // order.
    FakeRegistryStore store;
    CProfile profile{store, kAppName};
};

TEST_F(Settings, ProfileLivesUnderTheCompanyKey) {
    EXPECT_EQ(profile.SectionPath(kConfigSection), kConfigPath);
}

// The dialog and the player each have their own default for the same value name, so the caller
// passes the default in. The loop only proves that the passed default comes back; the literal
// checks after it pin the constants themselves.
TEST_F(Settings, EmptyStoreGivesEachReadersDefault) {
    struct Case {
        const char* name;
        int dialog;
        int player;
    };
    const Case cases[] = {
        {value::kVolume, DialogDefaults::kVolume, PlayerDefaults::kVolume},
        {value::kMute, DialogDefaults::kMute, PlayerDefaults::kMute},
        {value::kRandom, DialogDefaults::kRandom, PlayerDefaults::kRandom},
        {value::kMultiMonitors, DialogDefaults::kMultiMonitors, PlayerDefaults::kMultiMonitors},
        {value::kPasswordDelay, DialogDefaults::kPasswordDelay, PlayerDefaults::kPasswordDelay},
        {value::kMouseSensitivity, DialogDefaults::kMouseSensitivity,
         PlayerDefaults::kMouseSensitivity},
        {value::kVideoSize, DialogDefaults::kVideoSize, PlayerDefaults::kVideoSize},
        {value::kMaintainAspect, DialogDefaults::kMaintainAspect, PlayerDefaults::kMaintainAspect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadConfigInt(profile, c.name, c.dialog), c.dialog);
        EXPECT_EQ(ReadConfigInt(profile, c.name, c.player), c.player);
    }
    // The values the brief fixes, so a slip in the tables shows.
    EXPECT_EQ(DialogDefaults::kVolume, 1000);
    EXPECT_EQ(PlayerDefaults::kVolume, 5000);
    EXPECT_EQ(PlayerDefaults::kNumFiles, 1);
    EXPECT_EQ(DialogDefaults::kVideoSizeNum, 7);
    EXPECT_EQ(DialogDefaults::kPasswordDelay, 10);
    EXPECT_EQ(DialogDefaults::kMouseSensitivity, 25);
    // The expected literal is a single backslash character.
    EXPECT_EQ(profile.GetProfileString(kConfigSection, value::kLastDirectory,
                                       DialogDefaults::kLastDirectory),
              "\\");
    EXPECT_TRUE(store.writes.empty());  // reading a default writes nothing
}

TEST_F(Settings, IntegersRoundTripAsSigned32Bit) {
    // The lowest value is spelled as a subtraction because 2147483648 does not fit an int, and a
    // wider literal would give the braced list mixed types.
    for (int v : {0, 1, 7000, -1, 2147483647, -2147483647 - 1}) {
        profile.WriteProfileInt(kConfigSection, value::kVolume, v);
        EXPECT_EQ(Dword(value::kVolume), v);
    }
    // The loop's last write is still stored. The lowest int has only its top bit set, which
    // compares equal to 0x80000000 when taken as unsigned.
    EXPECT_EQ(profile.GetProfileInt(kConfigSection, value::kVolume, 0), 0x80000000u);
}

TEST_F(Settings, IntegerReadTakesTheBytesWhateverTheType) {
    // A short string fits the 32-bit buffer and is read as its bytes; a longer one does not.
    store.document.Set(kConfigPath, "A", RegValue::String("ab"));
    // Four letters and the terminator make 5 bytes, one more than the 32-bit buffer holds, so the
    // default comes back.
    store.document.Set(kConfigPath, "B", RegValue::String("abcd"));
    // The low byte comes first: 0x61 | 0x62 << 8 is 0x6261. The terminator and the unfilled fourth
    // byte add only zeros.
    EXPECT_EQ(Dword("A"), 'a' | 'b' << 8);
    EXPECT_EQ(Dword("B"), -12345);
}

TEST_F(Settings, StringsTellMissingFromEmpty) {
    EXPECT_EQ(profile.GetProfileString(kConfigSection, "FileName3", "dflt"), "dflt");
    profile.WriteProfileString(kConfigSection, "FileName3", "");
    EXPECT_EQ(profile.GetProfileString(kConfigSection, "FileName3", "dflt"), "");
    profile.WriteProfileString(kConfigSection, "FileName3", "/a b/\"c\"\\d.mp4");
    // The value was written as FileName3 and is read as filename3, so lookup ignores case, and the
    // quotes and backslash come back unchanged.
    EXPECT_EQ(profile.GetProfileString(kConfigSection, "filename3", "dflt"), "/a b/\"c\"\\d.mp4");
}

TEST_F(Settings, NumFilesAndNumfilesAreOneValue) {
    profile.WriteProfileInt(kConfigSection, value::kNumFiles, 3);
    EXPECT_EQ(Dword(value::kNumFilesPreview), 3);
    profile.WriteProfileInt(kConfigSection, value::kNumFilesPreview, 4);
    EXPECT_EQ(Dword(value::kNumFiles), 4);
    // A single stored value shows that the second name overwrote the first one's entry and did not
    // add its own.
    EXPECT_EQ(store.document.Keys().at(0).Values().size(), 1u);
}

TEST_F(Settings, FileNameKey) {
    EXPECT_EQ(FileNameKey(0), "FileName0");
    EXPECT_EQ(FileNameKey(12), "FileName12");
    EXPECT_EQ(FileNameKey(999), "FileName999");
    // The prefix has 8 letters, so a size of 11 means the highest index has three digits.
    EXPECT_EQ(FileNameKey(kMaxListEntries - 1).size(), 11u);
}

// Stored volumes from 0 to 7000 are kept. Anything outside becomes 1000 whatever the reader's
// default is, and is written back; a missing value yields the reader's default and stays missing.
TEST_F(Settings, VolumeRepair) {
    struct Case {
        std::optional<int> stored;
        int readerDefault;
        int expected;
        bool writesBack;
    };
    const Case cases[] = {
        {7001, 5000, 1000, true},
        {-1, 5000, 1000, true},
        {-1, 1000, 1000, true},
        {0, 5000, 0, false},
        {7000, 1000, 7000, false},
        {3000, 5000, 3000, false},
        {std::nullopt, 5000, 5000, false},
        {std::nullopt, 1000, 1000, false},
    };
    for (const auto& c : cases) {
        // 99999 labels the cases with no stored value in failure output.
        SCOPED_TRACE(c.stored ? *c.stored : 99999);
        // Assigning over the store keeps the same object, so the profile still refers to it while
        // values and recorded writes start empty.
        store = FakeRegistryStore();
        if (c.stored)
            store.document.Set(kConfigPath, "Volume", RegValue::Dword(*c.stored));
        EXPECT_EQ(RepairVolume(profile, c.readerDefault), c.expected);
        // Planting a value through the document is not recorded as a write, so the count covers
        // the repair alone.
        EXPECT_EQ(store.writes.size(), c.writesBack ? 1u : 0u);
        if (c.writesBack) {
            EXPECT_EQ(Dword(value::kVolume), 1000);
        }
    }
}

TEST_F(Settings, MonitorRecord) {
    profile.WriteProfileInt(kConfigSection, value::kMultiMonitors, 1);
    // Two monitors leave the multi-monitor setting as it was; a single monitor, below, forces it
    // to 0.
    RecordMonitors(profile, 2);
    EXPECT_EQ(Dword(value::kMultiMonitors), 1);
    EXPECT_EQ(Dword(value::kNumMonitors), 2);

    RecordMonitors(profile, 1);
    EXPECT_EQ(Dword(value::kMultiMonitors), 0);
    EXPECT_EQ(Dword(value::kNumMonitors), 1);
}

class Utility : public ::testing::Test {
  protected:
    long Read(const char* name, std::size_t size) {
        // Filling with 'x' first means that any zero found later was put there by the read.
        buffer.assign(size, 'x');
        return utility.ReadRegistryString(kCurrentUserRoot, "Software\\RQZ\\Proxy\\", name,
                                          buffer.data(), size);
    }
    bool AllZero() const {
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
    // The path is looked up without its trailing backslash, so both spellings must lead to the
    // same key.
    ASSERT_NE(store.document.Find("HKEY_CURRENT_USER\\Software\\RQZ\\Proxy", "ProxyUsername"),
              nullptr);
}

TEST_F(Utility, FailuresLeaveTheBufferAllZero) {
    EXPECT_NE(Read("ProxyUsername", 260), kRegOk);  // key missing
    EXPECT_TRUE(AllZero());

    utility.WriteRegistryString(kCurrentUserRoot, "Software\\RQZ\\Proxy", "Other", "x");
    EXPECT_NE(Read("ProxyUsername", 260), kRegOk);  // value missing
    EXPECT_TRUE(AllZero());

    utility.WriteRegistryString(kCurrentUserRoot, "Software\\RQZ\\Proxy", "Long",
                                std::string(260, 'a'));  // 261 bytes with the terminator
    EXPECT_EQ(Read("Long", 260), kRegMoreData);
    EXPECT_TRUE(AllZero());
    // 260 letters and the terminator fill 261 bytes exactly, so one more byte of buffer turns the
    // failure into success.
    EXPECT_EQ(Read("Long", 261), kRegOk);
}

TEST_F(Utility, UnterminatedDataReadsAsCompleteStringWhenShorterThanBuffer) {
    store.document.Set("HKEY_CURRENT_USER\\Software\\RQZ\\Proxy", "Raw", RegValue::Binary("abc"));
    // The three raw bytes carry no terminator; the fourth buffer byte, cleared before the copy,
    // ends the string.
    EXPECT_EQ(Read("Raw", 4), kRegOk);
    EXPECT_STREQ(buffer.c_str(), "abc");

    // The length is passed explicitly because the data holds a zero byte, at which a plain literal
    // would be cut after one byte.
    utility.WriteRegistryData(kCurrentUserRoot, "Software\\RQZ\\Proxy\\", "Blob",
                              std::string("\x01\x00\x02", 3));
    auto blob = utility.ReadRegistryValue(kCurrentUserRoot, "Software\\RQZ\\Proxy", "blob");
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(blob->type, kRegBinary);
    EXPECT_EQ(blob->bytes, std::string("\x01\x00\x02", 3));
}

}  // namespace
}  // namespace zelm
