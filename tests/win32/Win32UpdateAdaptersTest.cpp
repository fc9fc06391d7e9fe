// The update check's Win32 adapters against the real system, under wine or Windows: the data
// protection, the module's version resource, the network state. HTTP itself is driven from
// Linux through HttpProbe (tests/wine/).
#include <gtest/gtest.h>

#include "platform/win32/DpapiProtection.h"
#include "platform/win32/ModuleVersion.h"
#include "platform/win32/WinInetHttp.h"

namespace zelm {
namespace {

TEST(DataProtection, ARoundTripHidesTheTextAndTamperedDataGivesNothing) {
    DpapiProtection protection;
    const std::string secrets[] = {"s3cret", std::string("with\0zero", 9), std::string(300, 'p')};
    for (const std::string& plain : secrets) {
        SCOPED_TRACE(plain.size());
        const std::string blob = protection.Protect(plain);
        ASSERT_FALSE(blob.empty());
        EXPECT_EQ(blob.find(plain), std::string::npos);
        EXPECT_EQ(protection.Unprotect(blob), std::optional<std::string>(plain));

        // No flipped bit turns it into another text. The sealed text and its seal come last:
        // a flip there, or a cut, gives nothing. (Wine leaves some header fields, the master
        // key's id among them, outside its check: a flip there still opens the same text.)
        for (std::size_t at = 0; at < blob.size(); ++at) {
            std::string tampered = blob;
            tampered[at] = static_cast<char>(tampered[at] ^ 0x10);
            const auto opened = protection.Unprotect(tampered);
            if (at >= blob.size() - plain.size()) {
                EXPECT_EQ(opened, std::nullopt) << "byte " << at;
            } else if (opened) {
                EXPECT_EQ(*opened, plain) << "byte " << at;
            }
        }
        EXPECT_EQ(protection.Unprotect(blob.substr(0, blob.size() - 8)), std::nullopt);
    }
    EXPECT_EQ(protection.Unprotect(""), std::nullopt);
    EXPECT_EQ(protection.Unprotect("not protected at all"), std::nullopt);
}

TEST(ModuleVersion, TheFileVersionNumbersRunTogether) {
    // This program's resource (TestVersion.rc): file version 3.10.4.1, product version 9.8.7.6.
    EXPECT_EQ(ModuleVersion(), "31041");
    // A program without a version resource, and no file at all.
    EXPECT_EQ(FileVersionDigits(ZELM_UNVERSIONED_PROGRAM), "");
    EXPECT_EQ(FileVersionDigits("Z:\\nowhere\\gone.exe"), "");
}

TEST(NetworkState, AnswersWithWinsockPresent) {
    Win32NetworkState network;
    EXPECT_TRUE(network.SocketsPresent());
    // Online or not depends on the machine; it must only answer.
    const bool connected = network.Connected();
    RecordProperty("connected", connected ? "yes" : "no");
}

}  // namespace
}  // namespace zelm
