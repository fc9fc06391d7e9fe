/*
 * Exercises the update check and the proxy credentials it relies on, with network, message boxes,
 * shell, data protection and password dialog all scripted. A check fetches the published version
 * number, compares it with the program's own, fetches a message for the offer box and opens the
 * download page if the user agrees. When a fetch is answered with a challenge, it takes
 * credentials from CProxyAuthenticate, which reads them from the registry or asks through the
 * dialog, and then sends again. Most fakes write to one shared log, so the order of calls can be
 * compared as text.
 */
#include "update/UpdateCheck.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "FakeRegistryStore.h"
#include "config/ConfigDlg.h"

namespace zelm {
namespace {

using Log = std::vector<std::string>;

// A server that answers each request path with scripted statuses and a body.
struct ScriptedHttp : IHttpSession {
    explicit ScriptedHttp(Log& sink) : log(sink) {}
    bool Open(const std::string& agent) override {
        log.push_back("Open " + agent);
        return !failOpen;
    }
    bool Connect(const std::string& host) override {
        log.push_back("Connect " + host);
        return true;
    }
    bool OpenRequest(const std::string& path) override {
        log.push_back("OpenRequest " + path);
        // StatusText and Read answer for the path requested last, so this must be set before
        // either is called.
        current = path;
        return true;
    }
    bool Send() override {
        log.push_back("Send");
        // Starting at 0, the first send fails and the counter drops to -1, after which sends
        // succeed again. Starting at -1 it only moves further from 0.
        return sendsLeft-- != 0;
    }
    std::string StatusText() override {
        // Statuses are used up one per call until a single one is left, and that one repeats. So
        // {"407", "200"} challenges once and then accepts, while {"407"} challenges every time;
        // with none scripted the answer is 200.
        auto& statuses = answers[current].statuses;
        if (statuses.size() > 1) {
            std::string s = statuses.front();
            statuses.pop_front();
            return s;
        }
        return statuses.empty() ? "200" : statuses.front();
    }
    void SetProxyCredentials(const std::string& user, const std::string& password) override {
        log.push_back("Credentials " + user + ":" + password);
    }
    std::string Read(std::size_t size) override {
        log.push_back("Read " + std::to_string(size));
        // The whole body is returned whatever size was asked for, so cutting it to the buffer is
        // left to the caller.
        return answers[current].body;
    }
    void Close() override { log.push_back("Close"); }

    struct Answer {
        std::deque<std::string> statuses;
        std::string body;
    };
    Log& log;
    std::map<std::string, Answer> answers;
    std::string current;
    bool failOpen = false;
    int sendsLeft = -1;  // -1: every send succeeds
};

struct Network : INetworkState {
    bool SocketsPresent() override { return sockets; }
    bool Connected() override { return connected; }
    bool sockets = true, connected = true;
};

struct Messages : IMessageBox {
    explicit Messages(Log& sink) : log(sink) {}
    int Show(const std::string& text, const std::string& caption, unsigned style) override {
        char flags[16];
        // The style is logged in hex here, so 11040 in an expected string means 0x11040.
        std::snprintf(flags, sizeof flags, "%x", style);
        log.push_back("Box [" + caption + "] " + flags + " " + text);
        return answer;
    }
    Log& log;
    // The default declines the offer, which is why a newer version normally ends in
    // kOfferDeclined.
    int answer = kIdNo;
};

struct Shell : IShell {
    explicit Shell(Log& sink) : log(sink) {}
    void Open(const std::string& target) override { log.push_back("Shell " + target); }
    Log& log;
};

// The leading P marks protected data. It lets tests tell a protected password from a plain one,
// and data without it fails to unprotect, as damaged data would.
struct PlainProtection : IDataProtection {
    std::string Protect(const std::string& plain) override { return "P" + plain; }
    std::optional<std::string> Unprotect(const std::string& data) override {
        if (data.empty() || data[0] != 'P')
            return std::nullopt;
        return data.substr(1);
    }
};

struct ScriptedDialog : IProxyDialog {
    explicit ScriptedDialog(Log& sink) : log(sink) {}
    int Show(std::string& user, std::string& password) override {
        log.push_back("ProxyDialog");
        // An empty queue acts as a cancel: it returns 1 and leaves both strings as they were. A
        // test that expects no dialog therefore also sees a failure if one is opened.
        if (typed.empty())
            return 1;
        auto [u, p, result] = typed.front();
        typed.pop_front();
        user = u;
        password = p;
        return result;
    }
    Log& log;
    std::deque<std::tuple<std::string, std::string, int>> typed;
};

// The adjacent literals join into ///ftp///zelmfullversion.txt. Answers are looked up by exact
// path, so a spelling that differs from what the checker sends would quietly get status 200 and an
// empty body.
constexpr char kVersionPath[] =
    "/"
    "//ftp"
    "/"
    "//zelmfullversion.txt";
constexpr char kMessagePath[] =
    "/"
    "//ftp"
    "/"
    "//zelmfullmessage.txt";

class Update : public ::testing::Test {
  protected:
    int Check() { return check.CheckForUpdate(); }
    // Replaces the bodies only; statuses scripted earlier for these paths stay in force.
    void Serve(const std::string& version, const std::string& message) {
        http.answers[kVersionPath].body = version;
        http.answers[kMessagePath].body = message;
    }

    Log log;
    test::FakeRegistryStore store;
    CUtilityClass utility{store};
    PlainProtection protection;
    ScriptedDialog dialog{log};
    CProxyAuthenticate proxy{utility, protection, dialog};
    // Starts true so that a test can see a fetch reset it to false.
    bool credentialsSent = true;
    ScriptedHttp http{log};
    Network network;
    Messages messages{log};
    Shell shell{log};
    // Built last because it is constructed from the members above. The final argument is the
    // running version, which the published number is compared with.
    CUpdateCheck check{
        http,
        network,
        messages,
        shell,
        proxy,
        credentialsSent,
        {"updates.zelm.example", "http://zelm.example/download.php", "http://zelm.example"},
        "2103"};
};

TEST_F(Update, OutcomesForThePublishedNumber) {
    struct Case {
        const char* version;
        int outcome;
    };
    // The text is read as a leading number: blanks and a plus sign before it are accepted and
    // anything after it is ignored. Higher than 2103 is an offer, equal is up to date, lower is a
    // version error, and text without a number counts as nothing fetched.
    const Case cases[] = {{"2104", kOfferDeclined},
                          {"2103", kUpToDate},
                          {"2000", kVersionError},
                          {"-5", kVersionError},
                          {"abc", kNothingFetched},
                          {"", kNothingFetched},
                          {"2104 and more words", kOfferDeclined},
                          {"  +2103\n", kUpToDate}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Serve(c.version, "News");
        EXPECT_EQ(Check(), c.outcome);
    }
    network.connected = false;
    EXPECT_EQ(Check(), kNoConnection);
}

TEST_F(Update, TheOfferAndItsAnswers) {
    // Longer than the message part of the box can hold; the expected text keeps 1021 of the 1100
    // letters, followed by the full question.
    Serve("2104", std::string(1100, 'm'));
    messages.answer = kIdYes;
    log.clear();
    EXPECT_EQ(Check(), kDownloadOpened);
    const std::string expected = "Box [Get ZELM V2.104 now?] 11024 " + std::string(1021, 'm') +
                                 "\r\rVersion 2.104 of ZELM is available\rDo you want to "
                                 "download it now?\r";
    // The box is searched for in the whole log because opening the download page is logged after
    // it.
    EXPECT_NE(std::find(log.begin(), log.end(), expected), log.end());
    EXPECT_EQ(log.back(), "Shell http://zelm.example/download.php");
    // The number is shown with a point before its last three digits: 2104 becomes 2.104.
    EXPECT_EQ(OfferCaption(2104), "Get ZELM V2.104 now?");
    EXPECT_LE(OfferCaption(2147483647).size(), 29u);  // the longest still fits its 30 bytes
}

TEST_F(Update, ReportsAndTheWinsockMessage) {
    const std::pair<int, std::string> cases[] = {
        {0, "Box [No Connection?] 11040 ZELM could not establish an internet connection!"},
        {2, "Box [You're up to date!] 11040 Your current version is up to date."},
        {3, "Box [Cancellation] 11040 Update request cancelled."},
        {4,
         "Box [BEWARE - Version Error!] 11040 Your version may be hacked, its version number is in "
         "error."},
        {5, "Box [Error!] 11010 Error fetching data, your connection may be filtered."},
    };
    for (const auto& [outcome, box] : cases) {
        SCOPED_TRACE(outcome);
        network.connected = outcome != 0;
        // Each outcome is forced by the version served: equal, lower, empty or newer. Outcome 3
        // uses the newer one together with the default No answer; outcome 0 depends only on the
        // connection being down.
        Serve(outcome == 2 ? "2103" : outcome == 4 ? "2000" : outcome == 5 ? "" : "2104", "News");
        log.clear();
        check.OnCheckForUpdate();
        EXPECT_EQ(log.back(), box);
    }
    // The log holds this box and nothing else, so without sockets the check ends before any
    // request is opened.
    network.sockets = false;
    log.clear();
    check.OnCheckForUpdate();
    EXPECT_EQ(log, Log{"Box [Winsock2 not found] 11010 You do not have Winsock2 installed.\rYou "
                       "can download it from the Lumatrope site\r\rhttp://zelm.example"});
}

TEST_F(Update, TheFetchSendsThePathAsComposedAndReadsOnce) {
    // The buffer's size is also the read size, as the "Read 1024" entry shows.
    std::string buffer(1024, 'x');
    Serve("2104", "");
    log.clear();
    check.FetchUpdateFile("updates.zelm.example", kVersionFile, kUpdateFolder, buffer);
    EXPECT_EQ(log, (Log{"Open ZELM", "Connect updates.zelm.example",
                        "OpenRequest ///ftp///zelmfullversion.txt", "Send", "Read 1024", "Close"}));
    EXPECT_EQ(std::string(buffer.c_str()), "2104");
    // "2104" takes indexes 0 to 3 and its terminator index 4, so index 5 would still be 'x' if
    // only the text had been copied.
    EXPECT_EQ(buffer[5], '\0');  // the rest was cleared
    EXPECT_FALSE(credentialsSent);
}

TEST_F(Update, FailuresBeforeTheReadLeaveTheBufferAlone) {
    std::string buffer = "previous text";
    buffer.resize(1024, '\0');
    const std::string before = buffer;
    http.failOpen = true;
    check.FetchUpdateFile("h", kVersionFile, kUpdateFolder, buffer);
    EXPECT_EQ(buffer, before);
    http.failOpen = false;
    // The session opens this time and the first send fails, so the request must still be closed
    // afterwards.
    http.sendsLeft = 0;
    check.FetchUpdateFile("h", kVersionFile, kUpdateFolder, buffer);
    EXPECT_EQ(buffer, before);
    EXPECT_EQ(log.back(), "Close");

    // Only the message fetch failing: the version text stands as the message.
    http.sendsLeft = -1;
    Serve("2104", "");
    // The version request is still accepted; only the message request is challenged. Its fetch
    // leaves the buffer untouched, so the offer is made with the version text in place of the
    // news.
    http.answers[kMessagePath].statuses = {"407"};
    dialog.typed.clear();  // the user cancels
    EXPECT_EQ(Check(), kOfferDeclined);
}

TEST_F(Update, ChallengesAskForCredentialsAndRetry) {
    Serve("2104", "News");
    // 407, then a wrong password (407 again), then accepted.
    http.answers[kVersionPath].statuses = {"407", "407", "200"};
    // One entry for each expected dialog. The second is needed because a challenge after
    // credentials were sent means they were refused, so the stored pair must not be used again.
    dialog.typed = {{"me", "wrong", 0}, {"me", "right", 0}};
    // A stored user name without a password is not a usable pair, so the first challenge already
    // opens the dialog.
    utility.WriteRegistryString(kCurrentUserRoot, kProxyKey, kProxyUsernameValue, "old");
    std::string buffer(1024, '\0');
    log.clear();
    check.FetchUpdateFile("h", kVersionFile, kUpdateFolder, buffer);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ProxyDialog"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Credentials me:wrong"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Credentials me:right"), 1);
    EXPECT_EQ(std::string(buffer.c_str()), "2104");
    EXPECT_FALSE(credentialsSent);

    // A later challenge in the same dialog reuses the stored pair without asking.
    http.answers[kVersionPath].statuses = {"401", "200"};
    log.clear();
    check.FetchUpdateFile("h", kVersionFile, kUpdateFolder, buffer);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ProxyDialog"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Credentials me:right"), 1);
}

TEST_F(Update, CancellingTheCredentialsDialogStopsThatFetch) {
    http.answers[kVersionPath].statuses = {"407"};
    std::string buffer = "kept";
    buffer.resize(1024, '\0');
    log.clear();
    check.FetchUpdateFile("h", kVersionFile, kUpdateFolder, buffer);
    EXPECT_EQ(std::string(buffer.c_str()), "kept");
    // The second to last entry, because closing the session is logged after the message.
    EXPECT_EQ(log[log.size() - 2],
              "Box [Zelm] 0 Error Proxy credentials request cancelled by user.");
    EXPECT_EQ(log.back(), "Close");
}

// Scrambling is its own inverse, so the same call is used for storing and for reading back.
TEST(Scramble, TwiceGivesItBack) {
    std::string s = "proxy-user@example";
    std::string t = s;
    ScrambleCredential(t);
    EXPECT_NE(t, s);
    ScrambleCredential(t);
    EXPECT_EQ(t, s);
    // No ASCII character scrambles into a zero byte, so nothing is cut when stored.
    std::string ascii;
    // Starts at 1 because a zero byte would end the text when it is stored as a string.
    for (int c = 1; c < 128; ++c)
        ascii += static_cast<char>(c);
    std::string scrambled = ascii;
    ScrambleCredential(scrambled);
    EXPECT_EQ(scrambled.size(), ascii.size());
    ScrambleCredential(scrambled);
    EXPECT_EQ(scrambled, ascii);
}

class Proxy : public ::testing::Test {
  protected:
    Log log;
    test::FakeRegistryStore store;
    CUtilityClass utility{store};
    PlainProtection protection;
    ScriptedDialog dialog{log};
    CProxyAuthenticate holder{utility, protection, dialog};
    // The full path as the store knows it, for looking behind the utility class, which takes the
    // root and the rest separately.
    const std::string key = "HKEY_CURRENT_USER\\Software\\RQZ\\Proxy";
};

TEST_F(Proxy, StoredPairIsUsedWithoutAsking) {
    std::string name = "me";
    ScrambleCredential(name);
    utility.WriteRegistryString(kCurrentUserRoot, kProxyKey, kProxyUsernameValue, name);
    // The password is stored as binary data in protected form, unlike the user name, which is a
    // scrambled string.
    utility.WriteRegistryData(kCurrentUserRoot, kProxyKey, kProxyPasswordValue, "Psecret");
    EXPECT_EQ(holder.GetProxyCredentials(false), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(holder.m_strProxyUsername, "me");
    EXPECT_EQ(holder.m_strProxyPassword, "secret");

    // Clearing empties both values first, so the dialog is shown.
    dialog.typed = {{"you", "pw", 0}};
    // True asks for the stored pair to be dropped, which happens after a refusal. The typed pair
    // then replaces it both in the registry and in the holder.
    EXPECT_EQ(holder.GetProxyCredentials(true), 0);
    EXPECT_EQ(log, Log{"ProxyDialog"});
    const RegValue* password = store.document.Find(key, "ProxyPassword");
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(*password, RegValue::Binary("Ppw"));  // never the plain text
    EXPECT_EQ(holder.m_strProxyUsername, "you");
}

TEST_F(Proxy, PartialPairsCancelAndTheLegacyForm) {
    // Only a user name stored: asked; what is typed is stored even on Cancel.
    std::string name = "me";
    ScrambleCredential(name);
    utility.WriteRegistryString(kCurrentUserRoot, kProxyKey, kProxyUsernameValue, name);
    // The result 1 means cancelled, and it is passed on to the caller even though the typed text
    // is kept.
    dialog.typed = {{"a", "b", 1}};
    EXPECT_EQ(holder.GetProxyCredentials(false), 1);
    EXPECT_EQ(holder.m_strProxyPassword, "b");

    // A name alone with OK: stored with an empty password.
    dialog.typed = {{"only", "", 0}};
    EXPECT_EQ(holder.GetProxyCredentials(true), 0);
    // "P" is what the fake protection makes of an empty password, so a value was written and not
    // skipped.
    EXPECT_EQ(*store.document.Find(key, "ProxyPassword"), RegValue::Binary("P"));

    // Both empty with OK: nothing stored, result 0.
    dialog.typed = {{"", "", 0}};
    EXPECT_EQ(holder.GetProxyCredentials(true), 0);
    // The empty string is what clearing left behind; a protected empty password would be binary
    // "P" as above.
    EXPECT_EQ(*store.document.Find(key, "ProxyPassword"), RegValue::String(""));

    // The earlier scrambled string form of the password is read and used.
    std::string legacy = "old-secret";
    ScrambleCredential(legacy);
    // Stored as a string and not as binary data, which is the form the earlier scrambled passwords
    // have.
    utility.WriteRegistryString(kCurrentUserRoot, kProxyKey, kProxyPasswordValue, legacy);
    utility.WriteRegistryString(kCurrentUserRoot, kProxyKey, kProxyUsernameValue, name);
    log.clear();
    EXPECT_EQ(holder.GetProxyCredentials(false), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(holder.m_strProxyPassword, "old-secret");

    // Data that cannot be unprotected reads as empty: asked again.
    utility.WriteRegistryData(kCurrentUserRoot, kProxyKey, kProxyPasswordValue, "tampered");
    dialog.typed.clear();
    EXPECT_EQ(holder.GetProxyCredentials(false), 1);
}

TEST_F(Proxy, StoredValuesOfTheWholeAreaAreReadToTheirEndAndNoFurther) {
    struct Case {
        std::size_t length;
        bool read;  // longer than the 260-byte area: not read, so asked
    };
    // 259 characters leave room for a terminator and 260 fill the area completely, so the reader
    // must stop at its end without relying on a zero byte. At 261 both values read as empty.
    for (const Case c : {Case{259, true}, Case{260, true}, Case{261, false}}) {
        SCOPED_TRACE(c.length);
        std::string name(c.length, 'n');
        std::string password(c.length, 'p');
        ScrambleCredential(name);
        ScrambleCredential(password);  // the earlier string form
        // String data without its terminating zero, as a hand-edited file can hold it.
        store.SetValue(key, "ProxyUsername", RegValue{kRegSz, name});
        store.SetValue(key, "ProxyPassword", RegValue{kRegSz, password});
        // Consumed only in the 261 case. Assigning it on each pass, and not appending, keeps
        // unused entries from piling up.
        dialog.typed = {{"", "", 1}};
        EXPECT_EQ(holder.GetProxyCredentials(false), c.read ? 0 : 1);
        EXPECT_EQ(holder.m_strProxyUsername, c.read ? std::string(c.length, 'n') : "");
        EXPECT_EQ(holder.m_strProxyPassword, c.read ? std::string(c.length, 'p') : "");
    }
}

}  // namespace
}  // namespace zelm
