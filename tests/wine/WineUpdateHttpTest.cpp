// The update check's HTTP on WinINet under wine, driven from here: HttpProbe.exe asks a web
// server on 127.0.0.1, directly or through a proxy that wants Basic credentials, set the way
// a user sets the system's proxy.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>

#include "LocalServer.h"
#include "TestSupport.h"
#include "WineWorld.h"

namespace zelm::test {
namespace {

constexpr char kVersionPath[] = "///ftp///zelmfullversion.txt";  // as the check composes it

// What the probe said, its lines without the CR LF of a Windows program.
struct ProbeRun {
    int exitCode = -1;
    std::vector<std::string> lines;
    double seconds = 0;
    std::string Text() const {
        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        return text;
    }
    bool Has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    long Count(const std::string& line) const {
        return std::count(lines.begin(), lines.end(), line);
    }
    std::vector<std::string> First(std::size_t n) const {
        return {lines.begin(), lines.begin() + static_cast<long>(std::min(n, lines.size()))};
    }
};

ProbeRun Probe(const std::vector<std::string>& args, int timeout = 120) {
    std::vector<std::string> argv = {ZELM_WINDOWS_HTTP_PROBE};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result = World().Wine(argv, timeout);
    ProbeRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.exitCode = result.exitCode;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        run.lines.push_back(line);
    }
    return run;
}

// A folder served by LocalServer: the version file and a message longer than one read.
struct Site {
    TempDir folder;
    Site() {
        mkdir((folder / "ftp").c_str(), 0755);
        WriteFile(folder / "ftp/zelmfullversion.txt", "2104");
        WriteFile(folder / "ftp/zelmfullmessage.txt", std::string(3000, 'm'));
    }
};

class WineUpdateHttp : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(World().ready) << "no X server or wine prefix"; }
};

TEST_F(WineUpdateHttp, ThePathArrivesAsComposedAndOneReadIsCapped) {
    ASSERT_TRUE(World().UseProxy(""));
    Site site;
    LocalServer server(site.folder.Path(), 0, "");
    const struct {
        const char* path;
        const char* status;
        std::string body;
    } cases[] = {
        {kVersionPath, "status 200", "body 2104"},
        {"///ftp///zelmfullmessage.txt", "status 200", "body " + std::string(1024, 'm')},
        {"///ftp///missing.txt", "status 404", "body not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ProbeRun run = Probe({"fetch", server.Host(), c.path});
        EXPECT_EQ(run.exitCode, 0) << run.Text();
        EXPECT_TRUE(run.Has(c.status)) << run.Text();
        EXPECT_TRUE(run.Has(c.body)) << run.Text();
    }
    const std::string requests = server.Requests();
    for (const auto& c : cases)
        EXPECT_NE(requests.find(std::string("PATH ") + c.path + "\n"), std::string::npos)
            << requests;
}

// A port on 127.0.0.1 that refuses connections, and one that takes them and never answers.
TEST_F(WineUpdateHttp, ADeadServerFailsTheSendWithinTheTimeLimits) {
    ASSERT_TRUE(World().UseProxy(""));
    auto listener = [](bool listening) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            (listening && listen(fd, 4) != 0)) {
            close(fd);
            return std::make_pair(-1, 0);
        }
        return std::make_pair(fd, static_cast<int>(ntohs(address.sin_port)));
    };
    const struct {
        bool listening;
        double atMostSeconds;  // the limits (15 s to connect, 30 s to receive) and wine's start
    } cases[] = {{false, 30}, {true, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listening ? "silent" : "refused");
        const auto [fd, port] = listener(c.listening);
        ASSERT_GE(fd, 0);
        if (!c.listening)
            close(fd);  // nothing listens there now
        const ProbeRun run = Probe({"fetch", "127.0.0.1:" + std::to_string(port), "/x"}, 120);
        if (c.listening)
            close(fd);
        EXPECT_EQ(run.exitCode, 1) << run.Text();
        EXPECT_EQ(run.lines.empty() ? "" : run.lines.front().substr(0, 12), "failed send ")
            << run.Text();
        EXPECT_LT(run.seconds, c.atMostSeconds) << run.Text();
    }
}

TEST_F(WineUpdateHttp, TheProxyLetsTheRequestThroughOnlyWithTheRightCredentials) {
    Site site;
    LocalServer proxy(site.folder.Path(), 407, "me:secret");
    ASSERT_TRUE(World().UseProxy(proxy.Host()));
    const std::string host = "updates.zelm.test";

    // The session's calls: each pair is set on the request and the request sent again.
    const struct {
        std::vector<std::string> credentials;
        std::vector<std::string> said;
    } cases[] = {
        {{}, {"status 407", "body "}},
        {{"me", "wrong", "me", "secret"}, {"status 407", "status 407", "status 200", "body 2104"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"fetch", host, kVersionPath};
        args.insert(args.end(), c.credentials.begin(), c.credentials.end());
        const ProbeRun run = Probe(args);
        EXPECT_EQ(run.First(c.said.size()), c.said) << run.Text();
    }

    // The check's own fetch: the dialog is asked again after a wrong pair, and Cancel ends it.
    const ProbeRun check = Probe({"check", host, "me", "wrong", "me", "secret"});
    EXPECT_EQ(check.Count("dialog"), 2) << check.Text();
    EXPECT_TRUE(check.Has("buffer 2104")) << check.Text();
    // The password that took is kept protected: binary data without the clear text in it.
    const auto stored = World().Wine(
        {"reg", "query", "HKEY_CURRENT_USER\\Software\\RQZ\\Proxy", "/v", "ProxyPassword"});
    std::istringstream words(stored.out);
    std::string word, type, data;
    while (words >> word && word != "ProxyPassword") {
    }
    words >> type >> data;
    EXPECT_EQ(type, "REG_BINARY") << stored.out;
    EXPECT_GT(data.size(), 2 * std::string("secret").size()) << stored.out;
    EXPECT_EQ(data.find("736563726574"), std::string::npos) << stored.out;  // "secret" in hex
    const ProbeRun cancelled = Probe({"check", host});
    EXPECT_EQ(cancelled.Count("dialog"), 1) << cancelled.Text();
    EXPECT_TRUE(cancelled.Has("message Error Proxy credentials request cancelled by user."))
        << cancelled.Text();
    EXPECT_TRUE(cancelled.Has("buffer ")) << cancelled.Text();

    // Every request went to the proxy, for the whole address (wine names the default port).
    const std::string requests = proxy.Requests();
    const bool whole =
        requests.find("PATH http://updates.zelm.test///ftp///zelmfullversion.txt\n") !=
            std::string::npos ||
        requests.find("PATH http://updates.zelm.test:80///ftp///zelmfullversion.txt\n") !=
            std::string::npos;
    EXPECT_TRUE(whole) << requests;
}

}  // namespace
}  // namespace zelm::test
