// The update check's HTTP and the password protection against the real things: a web server
// on 127.0.0.1, a server that asks for credentials, and the key file on disk.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/mman.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "LocalServer.h"
#include "Media.h"
#include "TestSupport.h"
#include "platform/net/CurlHttp.h"
#include "platform/net/SodiumProtection.h"
#include "platform/posix/RegFileStore.h"
#include "settings/UtilityClass.h"
#include "update/UpdateCheck.h"

namespace zelm {
namespace {

using test::LocalServer;

// Sends the update check's requests through CurlHttpSession to servers on the local machine, and
// tries SodiumProtection with key files in temporary folders. A session goes through Open,
// Connect, OpenRequest and Send before the status or body is read, and Close ends it; Send may be
// repeated after SetProxyCredentials without opening the request again. The http_proxy variable
// decides whether a request goes straight to the server or through a proxy, so the tests set or
// clear it before Open. One test runs the whole check in a child process and searches that child's
// memory for the typed password.
std::string Fetch(CurlHttpSession& http, const std::string& host, const std::string& path,
                  int& status) {
    if (!http.Open("ZELM") || !http.Connect(host) || !http.OpenRequest(path) || !http.Send()) {
        // A step that fails stops the chain and leaves status as the caller had it; the session is
        // closed on this path too.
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
    // The four literals join into ///ftp///zelmfullversion.txt. The tripled slashes must reach the
    // server as they are, which the request log below confirms.
    EXPECT_EQ(Fetch(http, server.Host(),
                    "/"
                    "//ftp"
                    "/"
                    "//zelmfullversion.txt",
                    status),
              "2104\n");
    EXPECT_EQ(status, 200);
    // The file holds 3000 bytes and Fetch asks for 1024, so the rest is cut off without an error.
    EXPECT_EQ(Fetch(http, server.Host(),
                    "/"
                    "//ftp"
                    "/"
                    "//zelmfullmessage.txt",
                    status)
                  .size(),
              1024u);
    // A 404 is still an answer: Send succeeds and the server's page is returned, so a caller has
    // to look at the status.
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
    // The host name is under .test, which is reserved and does not resolve in public DNS; the
    // proxy receives the full address, so no lookup is needed here.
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
    // The full address in the request line shows that it was sent as a proxy request; a direct one
    // carries the path alone.
    EXPECT_NE(proxy.Requests().find("PATH http://updates.zelm.test///ftp///zelmfullversion.txt\n"),
              std::string::npos);
}

// The proxy password of the memory test. It exists in clear only where the program puts it: the
// test keeps it scrambled and spells it out in pages of its own, which the search skips.
constexpr unsigned char kScrambledPassword[] = {0x00, 0x2b, 0x6d, 0x77, 0x2d, 0x33,
                                                0x2a, 0x3f, 0x77, 0x39, 0x32, 0x3f,
                                                0x39, 0x31, 0x77, 0x63, 0x6b};
constexpr char kBasicMeAndPassword[] = "b64:bWU6WnE3LXdpcGUtY2hlY2stOTE=";

// A page of its own, outside the heap.
struct Page {
    // Memory straight from mmap shares no page with the heap, so CopiesInMemory can skip this page
    // without skipping anything else.
    Page()
        : data(static_cast<char*>(
              mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
    ~Page() { munmap(data, 4096); }
    char* data;
};

// Undoes the XOR byte by byte straight into the caller's memory, which must have room for sizeof
// kScrambledPassword bytes. No terminator is added and no temporary copy is made.
void SpellPassword(char* into) {
    for (std::size_t i = 0; i < sizeof kScrambledPassword; ++i)
        into[i] = static_cast<char>(kScrambledPassword[i] ^ 0x5a);
}

// The user typing the password into the proxy dialog; what is typed is the program's to wipe.
struct TypingDialog : IProxyDialog {
    int Show(std::string& user, std::string& password) override {
        user = "me";
        // The string is sized first and filled in place, so the dialog makes no second copy of the
        // clear text.
        password.resize(sizeof kScrambledPassword);
        SpellPassword(password.data());
        return 0;
    }
};

struct Online : INetworkState {
    bool SocketsPresent() override { return true; }
    bool Connected() override { return true; }
};
struct NoMessages : IMessageBox {
    int Show(const std::string&, const std::string&, unsigned) override { return 0; }
};
struct NoShell : IShell {
    void Open(const std::string&) override {}
};

// How many times the readable memory of this process holds the text, outside the given pages.
int CopiesInMemory(const char* text, std::size_t size, const std::vector<const char*>& skipped) {
    // Walks the address ranges listed in maps and reads them through the mem file, where a page
    // that cannot be read gives an error from pread instead of a crash.
    std::ifstream maps("/proc/self/maps");
    const int mem = open("/proc/self/mem", O_RDONLY);
    const std::size_t room = 64u << 20;
    // The buffer has its own mapping so that it can be left out by address below; in the heap it
    // would lie among the data to be searched.
    char* buffer = static_cast<char*>(
        mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    int copies = 0;
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long start = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, perms) != 3 || perms[0] != 'r')
            continue;
        const auto* first = reinterpret_cast<const char*>(start);
        const auto* last = reinterpret_cast<const char*>(end);
        // The buffer holds what was read from other ranges, so searching it would count the same
        // copy twice.
        if ((first <= buffer && buffer < last) || line.find("[vvar]") != std::string::npos)
            continue;
#ifdef __SANITIZE_ADDRESS__
        // AddressSanitizer's shadow of the memory (x86-64): terabytes of its own bookkeeping,
        // never a copy of the program's data.
        if (start >= 0x7fff8000ul && end <= 0x10007fff8000ul)
            continue;
#endif
        for (unsigned long at = start; at < end; at += room) {
            const std::size_t length = std::min<unsigned long>(room, end - at);
            const ssize_t got = pread(mem, buffer, length, static_cast<off_t>(at));
            // The start moves one byte at a time, as a copy may lie at any alignment, and stops
            // where the text would run past the bytes read. A failed read gives got = -1 and no
            // turn of the loop.
            for (ssize_t i = 0; got > 0 && i + static_cast<ssize_t>(size) <= got; ++i) {
                if (std::memcmp(buffer + i, text, size) != 0)
                    continue;
                const char* where = reinterpret_cast<const char*>(at) + i;
                bool skip = false;
                for (const char* page : skipped)
                    skip = skip || (page <= where && where < page + 4096);
                copies += skip ? 0 : 1;
            }
        }
    }
    munmap(buffer, room);
    close(mem);
    return copies;
}

TEST(UpdateHttp, NoCopyOfTheProxyPasswordIsLeftOnceItIsSent) {
    test::TempDir folder;
    mkdir((folder / "ftp").c_str(), 0755);
    test::WriteFile(folder / "ftp/zelmfullversion.txt", "2104");
    LocalServer proxy(folder.Path(), 407, kBasicMeAndPassword);
    const std::string proxyAddress = "http://" + proxy.Host();
    // In a child, so that nothing of this process's earlier tests is searched.
    const pid_t child = fork();
    if (child == 0) {
        setenv("http_proxy", proxyAddress.c_str(), 1);
        RegFileStore store(folder / "user.reg");
        CUtilityClass utility(store);
        SodiumProtection protection(folder / "key");
        TypingDialog dialog;
        CProxyAuthenticate holder(utility, protection, dialog);
        CurlHttpSession http;
        Online network;
        NoMessages messages;
        NoShell shell;
        bool credentialsSent = false;
        CUpdateCheck check(http, network, messages, shell, holder, credentialsSent,
                           {"updates.zelm.test", "", ""}, "2103");
        std::string buffer(1024, '\0');
        check.FetchUpdateFile("updates.zelm.test", kVersionFile, kUpdateFolder, buffer);
        if (std::string(buffer.c_str()) != "2104")
            _exit(200);
        // The dialog that asked is still open: the check is over, the holder still there.
        Page needle;
        SpellPassword(needle.data);
        // An exit status has eight bits, so 256 copies would look like 0. The count is held to
        // 100, which also keeps it apart from the 200 above.
        _exit(std::min(CopiesInMemory(needle.data, sizeof kScrambledPassword, {needle.data}), 100));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "copies of the password in memory (200: no answer)";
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
    // The key file does not exist yet; after Protect it is on disk with mode 0600, as the stat
    // below checks.
    const std::string blob = protection.Protect("s3cret");
    ASSERT_FALSE(blob.empty());
    EXPECT_EQ(blob.find("s3cret"), std::string::npos);
    EXPECT_EQ(protection.Unprotect(blob), std::optional<std::string>("s3cret"));
    struct stat st {};
    ASSERT_EQ(stat((dir / "user.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::string tampered = blob;
    // One flipped bit must make the whole blob fail, rather than give back a changed password.
    tampered.back() = static_cast<char>(tampered.back() ^ 1);
    EXPECT_EQ(protection.Unprotect(tampered), std::nullopt);

    test::WriteFile(dir / "other-machine", "fedcba9876543210\n");
    // Same key file, different machine id; the case after it is the reverse, a different key path
    // with the same id. Either difference is enough to refuse the blob.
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

namespace zelm {
namespace {

// A real authenticating proxy: squid on 127.0.0.1 with Basic authentication, for the check's
// retry after a wrong password.
class SquidProxy {
  public:
    SquidProxy() {
        m_port = FreePort();
        // The output of openssl ends with a newline, which also ends the passwd line.
        const std::string hash = Run({"openssl", "passwd", "-apr1", "s3cret"});
        test::WriteFile(m_dir / "passwd", "me:" + hash);
        const std::string d = m_dir.Path();
        test::WriteFile(m_dir / "squid.conf",
                        "http_port 127.0.0.1:" + std::to_string(m_port) + "\n" + "pid_filename " +
                            d + "/squid.pid\ncache_log " + d +
                            "/cache.log\naccess_log none\ncache deny all\ncache_mem 8 MB\n"
                            "coredump_dir " +
                            d +
                            "\n"
                            "auth_param basic program /usr/lib/squid/basic_ncsa_auth " +
                            d +
                            "/passwd\nauth_param basic realm zelm\n"
                            "acl users proxy_auth REQUIRED\nhttp_access allow users\n"
                            "http_access deny all\nshutdown_lifetime 1 seconds\n");
        // Squid and its password helper may run under another user, who has to be able to enter
        // the folder and read passwd.
        chmod(m_dir.Path().c_str(), 0755);
        chmod((m_dir / "passwd").c_str(), 0644);
        if (geteuid() == 0) {
            // squid gives up root for its own user, which must write its log here.
            if (const passwd* proxy = getpwnam("proxy")) {
                // Returning here leaves m_server empty: Accepts then finds no squid, the test
                // reports it, and the destructor has nothing to stop.
                if (chown(m_dir.Path().c_str(), proxy->pw_uid, proxy->pw_gid) != 0)
                    return;
            }
        }
        // The -N option keeps squid in the foreground, so the process held here is the one that
        // the destructor signals.
        m_server = std::make_unique<test::BackgroundProcess>(
            std::vector<std::string>{"squid", "-N", "-f", m_dir / "squid.conf"},
            std::map<std::string, std::string>{});
        test::WaitUntil([this] { return Accepts(); }, 20000);
    }
    ~SquidProxy() {
        if (m_server) {
            // SIGTERM starts an orderly shutdown, which shutdown_lifetime keeps short; squid is
            // awaited before m_dir, which holds its files, is destroyed.
            m_server->Signal(SIGTERM);
            m_server->Wait(10);
        }
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    bool Accepts() const {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return ok;
    }

  private:
    static int FreePort() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 from the zeroed address makes the kernel choose a free port, which getsockname
        // then reads back. The socket is closed so that squid can bind the number itself.
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        close(fd);
        return ntohs(address.sin_port);
    }
    static std::string Run(const std::vector<std::string>& argv) {
        return test::RunProcess(argv, {}, 10).out;
    }

    test::TempDir m_dir;
    int m_port = 0;
    std::unique_ptr<test::BackgroundProcess> m_server;
};

TEST(UpdateHttp, SquidAsksAgainAfterAWrongPassword) {
    SquidProxy squid;
    ASSERT_TRUE(squid.Accepts()) << "squid did not start";
    test::TempDir folder;
    mkdir((folder / "ftp").c_str(), 0755);
    test::WriteFile(folder / "ftp/zelmfullversion.txt", "2104");
    // The site itself asks for no credentials, so a 407 below comes from squid.
    LocalServer site(folder.Path(), 0, "");
    setenv("http_proxy", squid.Address().c_str(), 1);
    CurlHttpSession http;
    ASSERT_TRUE(http.Open("ZELM") && http.Connect(site.Host()) &&
                http.OpenRequest("/ftp/zelmfullversion.txt") && http.Send());
    EXPECT_EQ(http.StatusText(), "407");
    http.SetProxyCredentials("me", "wrong");
    ASSERT_TRUE(http.Send());
    // A wrong password brings the same 407 as none at all; the session stays usable, and the next
    // Send with the right one gets through to the site.
    EXPECT_EQ(http.StatusText(), "407");
    http.SetProxyCredentials("me", "s3cret");
    ASSERT_TRUE(http.Send());
    EXPECT_EQ(http.StatusText(), "200");
    EXPECT_EQ(http.Read(1024), "2104");
    http.Close();
    unsetenv("http_proxy");
}

}  // namespace
}  // namespace zelm
