// The update check's HTTP and the password protection against the real things: a web server
// on 127.0.0.1, a server that asks for credentials, and the key file on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Media.h"
#include "TestSupport.h"
#include "platform/linux/CurlHttp.h"
#include "platform/linux/SodiumProtection.h"

namespace zelm {
namespace {

// A server script on 127.0.0.1 that logs each request path and, when asked to, wants Basic
// credentials (status 401 or 407) before it serves the files below its folder.
constexpr char kServer[] = R"(
import http.server, sys, base64, os
folder, challenge, wanted = sys.argv[1], int(sys.argv[2]), sys.argv[3]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        # The request line as received (the handler's own path has leading slashes folded).
        sys.stderr.write("PATH " + self.requestline.split(" ")[1] + "\n"); sys.stderr.flush()
        path = self.path
        if path.startswith("http://"):  # asked as a proxy: the target is a whole address
            path = "/" + path.split("/", 3)[3]
        if challenge:
            header = self.headers.get("Proxy-Authorization", "")
            if header != "Basic " + base64.b64encode(wanted.encode()).decode():
                self.send_response(challenge)
                self.send_header("Proxy-Authenticate", 'Basic realm="zelm"')
                self.send_header("Content-Length", "0"); self.end_headers(); return
        name = os.path.join(folder, *[p for p in path.split("/") if p])
        if not os.path.isfile(name):
            self.send_response(404); self.send_header("Content-Length", "9"); self.end_headers()
            self.wfile.write(b"not found"); return
        body = open(name, "rb").read()
        self.send_response(200); self.send_header("Content-Length", str(len(body)))
        self.end_headers(); self.wfile.write(body)
    def log_message(self, *args): pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

class LocalServer {
  public:
    LocalServer(const std::string& folder, int challenge, const std::string& wanted) {
        test::WriteFile(folder + "/server.py", kServer);
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            execlp("python3", "python3", (folder + "/server.py").c_str(), folder.c_str(),
                   std::to_string(challenge).c_str(), wanted.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        m_err = err[0];
        char buf[32] = {};
        if (read(out[0], buf, sizeof buf - 1) > 0)
            m_port = std::atoi(buf);
        close(out[0]);
    }
    ~LocalServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_err >= 0)
            close(m_err);
    }
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
    // The paths requested so far, as the server received them.
    std::string Requests() {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = read(m_err, buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<std::size_t>(n));
        return text;
    }

  private:
    int m_pid = -1;
    int m_port = 0;
    int m_err = -1;
};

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
