// The update check's HTTP on WinINet, for the tests that drive it under wine from Linux.
//   HttpProbe fetch <host> <path> [<user> <password>]...
//       one GET through WinInetHttpSession: "status N" after the send and after each pair of
//       proxy credentials set and sent again, then "body <text>" (one read of at most 1024
//       bytes); or "failed <step> <error>". Always "ms N": how long it took.
//   HttpProbe check <host> [<user> <password>]...
//       the update check's own fetch of the version file from <host>, with a credentials
//       dialog that answers the pairs in turn and then Cancel: "dialog" each time it is asked,
//       "message <text>" for each message box, then "buffer <text>".
// Stored proxy credentials (HKCU\Software\RQZ\Proxy) are removed first, so each run asks.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/DpapiProtection.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/WinInetHttp.h"
#include "update/ProxyCredentials.h"
#include "update/UpdateCheck.h"

#include "platform/win32/Win32Api.h"

namespace {

using namespace zelm;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

int Fetch(const std::string& host, const std::string& path, const Pairs& credentials) {
    WinInetHttpSession http;
    auto step = [](const char* name, bool ok) {
        if (!ok)
            Say(std::string("failed ") + name + " " + std::to_string(GetLastError()));
        return ok;
    };
    if (!step("open", http.Open(kUpdateAgent)) || !step("connect", http.Connect(host)) ||
        !step("request", http.OpenRequest(path)) || !step("send", http.Send())) {
        http.Close();
        return 1;
    }
    Say("status " + http.StatusText());
    for (const auto& [user, password] : credentials) {
        http.SetProxyCredentials(user, password);
        if (!step("send", http.Send())) {
            http.Close();
            return 1;
        }
        Say("status " + http.StatusText());
    }
    Say("body " + http.Read(kFetchBufferSize));
    http.Close();
    return 0;
}

class ScriptedDialog : public IProxyDialog {
  public:
    explicit ScriptedDialog(Pairs answers) : m_answers(std::move(answers)) {}
    int Show(std::string& usernameEntry, std::string& passwordEntry) override {
        Say("dialog");
        if (m_next == m_answers.size())
            return 1;
        usernameEntry = m_answers[m_next].first;
        passwordEntry = m_answers[m_next].second;
        ++m_next;
        return 0;
    }

  private:
    Pairs m_answers;
    std::size_t m_next = 0;
};

class PrintedMessages : public IMessageBox {
  public:
    int Show(const std::string& text, const std::string&, unsigned) override {
        Say("message " + text);
        return kIdOk;
    }
};

class NoShell : public IShell {
  public:
    void Open(const std::string& target) override { Say("open " + target); }
};

int Check(const std::string& host, const Pairs& credentials) {
    WinInetHttpSession http;
    Win32NetworkState network;
    PrintedMessages messages;
    NoShell shell;
    Win32RegistryStore store;
    CUtilityClass utility(store);
    DpapiProtection protection;
    ScriptedDialog dialog(credentials);
    CProxyAuthenticate proxy(utility, protection, dialog);
    bool credentialsSent = false;
    CUpdateCheck check(http, network, messages, shell, proxy, credentialsSent,
                       {host, "http://127.0.0.1/", "http://127.0.0.1/"}, "0");
    std::string buffer(kFetchBufferSize, '\0');
    check.FetchUpdateFile(host, kVersionFile, kUpdateFolder, buffer);
    Say("buffer " + std::string(buffer.c_str()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        return 2;
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\RQZ\\Proxy");
    const bool fetch = args[0] == "fetch";
    const std::size_t firstPair = fetch ? 3 : 2;
    if ((fetch && args.size() < 3) || args.size() < firstPair || (args.size() - firstPair) % 2)
        return 2;
    Pairs credentials;
    for (std::size_t i = firstPair; i < args.size(); i += 2)
        credentials.emplace_back(args[i], args[i + 1]);
    const auto start = std::chrono::steady_clock::now();
    const int result = fetch ? Fetch(args[1], args[2], credentials) : Check(args[1], credentials);
    const auto took = std::chrono::steady_clock::now() - start;
    Say("ms " +
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    return result;
}
