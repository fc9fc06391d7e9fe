// The update check's HTTP and the password protection against the real things: a web server
// on 127.0.0.1, a server that asks for credentials, and the key file on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "LocalServer.h"
#include "Media.h"
#include "TestSupport.h"
#include "platform/linux/CurlHttp.h"
#include "platform/linux/SodiumProtection.h"

namespace zelm {
namespace {

using test::LocalServer;

std::string Fetch(CurlHttpSession& http, const std::string& host, const std::string& path,
                  int& status) {
    if (!http.Open("ZELM") || !http.Connect(host) || !http.OpenRequest(path) || !http.Send()) {
        http.Close();
        return "(failed)";
    }
    status = std::atoi(http.StatusText().c_str());
    std::string body = http.Read(1024);
    http.Close();
    return body;
}

TEST(UpdateHttp, ThePathReachesTheServerAsComposedAndTheReadIsCapped) {
    unsetenv("http_proxy");
    test::TempDir folder;
    mkdir((folder / "ftp").c_str(), 0755);
    test::WriteFile(folder / "ftp/zelmfullversion.txt", "2104\n");
    test::WriteFile(folder / "ftp/zelmfullmessage.txt", std::string(3000, 'm'));
    LocalServer server(folder.Path(), 0, "");
    CurlHttpSession http;
    int status = 0;
    EXPECT_EQ(Fetch(http, server.Host(),
                    "/"
                    "//ftp"
                    "/"
                    "//zelmfullversion.txt",
                    status),
              "2104\n");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(Fetch(http, server.Host(),
                    "/"
                    "//ftp"
                    "/"
                    "//zelmfullmessage.txt",
                    status)
                  .size(),
              1024u);
    EXPECT_EQ(Fetch(http, server.Host(),
                    "/"
                    "//ftp"
                    "/"
                    "//missing.txt",
                    status),
              "not found");
    EXPECT_EQ(status, 404);
    const std::string requests = server.Requests();
    EXPECT_NE(requests.find("PATH ///ftp///zelmfullversion.txt\n"), std::string::npos) << requests;
}

TEST(UpdateHttp, AnAuthenticatingProxyGetsTheCredentials) {
    test::TempDir folder;
    mkdir((folder / "ftp").c_str(), 0755);
    test::WriteFile(folder / "ftp/zelmfullversion.txt", "2104");
    LocalServer proxy(folder.Path(), 407, "me:secret");
    setenv("http_proxy", ("http://" + proxy.Host()).c_str(), 1);
    CurlHttpSession http;
    ASSERT_TRUE(http.Open("ZELM") && http.Connect("updates.zelm.test") &&
                http.OpenRequest("/"
                                 "//ftp"
                                 "/"
                                 "//zelmfullversion.txt") &&
                http.Send());
    EXPECT_EQ(http.StatusText(), "407");
    http.SetProxyCredentials("me", "wrong");
    ASSERT_TRUE(http.Send());  // the same request again, now with credentials
    EXPECT_EQ(http.StatusText(), "407");
    http.SetProxyCredentials("me", "secret");
    ASSERT_TRUE(http.Send());
    EXPECT_EQ(http.StatusText(), "200");
    EXPECT_EQ(http.Read(1024), "2104");
    http.Close();
    unsetenv("http_proxy");
    EXPECT_NE(proxy.Requests().find("PATH http://updates.zelm.test///ftp///zelmfullversion.txt\n"),
              std::string::npos);
}

TEST(UpdateHttp, ADeadServerFailsTheSendInsteadOfHanging) {
    unsetenv("http_proxy");
    CurlHttpSession http;
    ASSERT_TRUE(http.Open("ZELM") && http.Connect("127.0.0.1:9") && http.OpenRequest("/x"));
    EXPECT_FALSE(http.Send());  // nothing listens on port 9: refused at once
    http.Close();
}

TEST(PasswordProtection, OnlyThisKeyAndMachineOpenIt) {
    test::TempDir dir;
    test::WriteFile(dir / "machine-id", "0123456789abcdef\n");
    SodiumProtection protection(dir / "user.key", dir / "machine-id");
    const std::string blob = protection.Protect("s3cret");
    ASSERT_FALSE(blob.empty());
    EXPECT_EQ(blob.find("s3cret"), std::string::npos);
    EXPECT_EQ(protection.Unprotect(blob), std::optional<std::string>("s3cret"));
    struct stat st {};
    ASSERT_EQ(stat((dir / "user.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::string tampered = blob;
    tampered.back() = static_cast<char>(tampered.back() ^ 1);
    EXPECT_EQ(protection.Unprotect(tampered), std::nullopt);

    test::WriteFile(dir / "other-machine", "fedcba9876543210\n");
    SodiumProtection otherMachine(dir / "user.key", dir / "other-machine");
    EXPECT_EQ(otherMachine.Unprotect(blob), std::nullopt);

    test::TempDir otherUser;
    SodiumProtection otherKey(otherUser / "user.key", dir / "machine-id");
    EXPECT_EQ(otherKey.Unprotect(blob), std::nullopt);

    // A key file others can read is refused.
    chmod((dir / "user.key").c_str(), 0644);
    EXPECT_EQ(protection.Unprotect(blob), std::nullopt);
    EXPECT_TRUE(protection.Protect("x").empty());  // nothing rather than the clear text
}

}  // namespace
}  // namespace zelm
