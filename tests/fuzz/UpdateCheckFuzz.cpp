// The update check on whatever the server sends. The input is this build's dotted version up to
// the first newline, then the published version's file up to the first '|', then the message
// file. Each input is checked twice, the offer answered "yes" and then "no".
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "update/UpdateCheck.h"

namespace {

using namespace zelm;

// A network on which every step succeeds, so a run's outcome depends only on the two texts, this
// build's version and the answer given to the offer.
struct Server : IHttpSession {
    bool Open(const std::string&) override { return true; }
    bool Connect(const std::string&) override { return true; }
    bool OpenRequest(const std::string& path) override {
        // A path that contains kVersionFile selects the version text and any other path the
        // message. The choice holds until the next OpenRequest.
        current = path.find(kVersionFile) != std::string::npos ? &version : &message;
        return true;
    }
    bool Send() override { return true; }
    std::string StatusText() override { return "200"; }
    // The status is "200" for both files, so nothing calls for credentials; a call here aborts and
    // is reported like a failed property.
    void SetProxyCredentials(const std::string&, const std::string&) override { std::abort(); }
    // Each call starts again at the beginning of the text, so a second Read of one request would
    // return the same bytes, not the next ones.
    std::string Read(std::size_t size) override { return current->substr(0, size); }
    void Close() override {}

    std::string version, message;
    // Points into this same object; a copied Server would go on reading the original's texts, so
    // Check fills one in place and passes that.
    const std::string* current = &version;
};

struct Online : INetworkState {
    bool SocketsPresent() override { return true; }
    bool Connected() override { return true; }
};

// Gives every box the same prepared answer and keeps its text and caption for the comparisons at
// the end of the target.
struct Boxes : IMessageBox {
    int Show(const std::string& text, const std::string& caption, unsigned) override {
        shown.push_back({text, caption});
        return answer;
    }
    struct Box {
        std::string text, caption;
    };
    std::vector<Box> shown;
    int answer = kIdNo;
};

// Records addresses instead of opening them, in order and with repeats, so that a page opened
// twice would show.
struct Browser : IShell {
    void Open(const std::string& target) override { opened.push_back(target); }
    std::vector<std::string> opened;
};

// Nothing stored: the check never asks for proxy credentials here.
struct EmptyStore : IRegistryStore {
    std::optional<RegValue> GetValue(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    bool SetValue(const std::string&, const std::string&, const RegValue&) override {
        return false;
    }
    void BeginBatch() override {}
    bool EndBatch() override { return false; }
};

struct NoProtection : IDataProtection {
    std::string Protect(const std::string& plain) override { return plain; }
    std::optional<std::string> Unprotect(const std::string& data) override { return data; }
};

// Aborts when shown: no input may lead the check to ask the user for credentials.
struct NoDialog : IProxyDialog {
    int Show(std::string&, std::string&) override { std::abort(); }
};

constexpr char kDownloadPage[] = "http://zelm.example/download.php";

struct Run {
    int outcome;
    Boxes boxes;
    Browser browser;
};

// One complete check with fresh fakes, so that nothing carries over from the "yes" run to the "no"
// run. The boxes and the browser belong to the returned Run, which is how the caller sees what was
// shown and opened.
Run Check(const std::string& own, const std::string& version, const std::string& message,
          int answer) {
    Server server;
    server.version = version;
    server.message = message;
    Online network;
    Run run{};
    run.boxes.answer = answer;
    EmptyStore store;
    CUtilityClass utility(store);
    NoProtection protection;
    NoDialog dialog;
    CProxyAuthenticate proxy(utility, protection, dialog);
    bool credentialsSent = false;
    // Declared last, so it is destroyed before the objects it was given.
    CUpdateCheck check(server, network, run.boxes, run.browser, proxy, credentialsSent,
                       {"updates.zelm.example", kDownloadPage, "http://zelm.example"}, own);
    run.outcome = check.CheckForUpdate();
    return run;
}

// The text a fetched file gives: what fits the fetch buffer, up to its first zero byte.
std::string FetchedText(const std::string& body) {
    // The cut to the buffer size comes first: a zero byte beyond it has no effect. Without a zero
    // byte, find gives npos and the whole piece is kept.
    const std::string fetched = body.substr(0, kFetchBufferSize);
    return fetched.substr(0, fetched.find('\0'));
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The size test must come first, or the subtraction below would wrap for a text shorter than
    // the ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The number as the offer shows it: the caption and the text show the same one, in full.
void CheckOfferTexts(int published) {
    const std::string caption = OfferCaption(published);
    const std::string text = OfferText(published);
    FUZZ_REQUIRE(caption.rfind("Get ZELM V", 0) == 0 && EndsWith(caption, " now?"));
    FUZZ_REQUIRE(text.rfind("Version ", 0) == 0 && EndsWith(text, "download it now?\r"));
    // "Get ZELM V" has 10 characters and " now?" has 5, so 15 go: "Get ZELM V1.500 now?" has 20
    // and leaves the 5 of "1.500". The check above guarantees at least 15, since the two pieces
    // cannot overlap.
    const std::string shown = caption.substr(10, caption.size() - 15);
    // The number starts after the 8 characters of "Version ". The space compared with it rejects a
    // longer number: "1.500 " does not match "1.5001 ".
    FUZZ_REQUIRE(text.compare(8, shown.size() + 1, shown + " ") == 0);
    // Three decimals of a single-precision number.
    const double exact = published / 1000.0;
    const double error = std::abs(std::strtod(shown.c_str(), nullptr) - exact);
    // Half of the last decimal, plus a relative part for single precision. For 2147483647 the
    // exact value is 2147483.647, where neighbouring floats are 0.25 apart; the limit there is
    // about 0.215.
    FUZZ_REQUIRE(error <= 0.0005 + std::abs(exact) * 1e-7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // "1.2\n1300|Hello" splits into "1.2", "1300" and "Hello". Without a newline everything is the
    // own version; without a bar everything after the newline is the published version. The parts
    // not reached are empty.
    const std::size_t newline = input.find('\n');
    const std::string dotted = input.substr(0, newline);
    const std::string rest = newline == std::string::npos ? "" : input.substr(newline + 1);
    const std::size_t bar = rest.find('|');
    const std::string version = rest.substr(0, bar);
    const std::string message = bar == std::string::npos ? "" : rest.substr(bar + 1);

    const std::string own = VersionDigits(dotted);
    FUZZ_REQUIRE(own.find('.') == std::string::npos);
    FUZZ_REQUIRE(VersionDigits(dotted + "." + dotted) == own + own);

    const int published = LeadingInteger(FetchedText(version));
    const long long read = std::strtoll(FetchedText(version).c_str(), nullptr, 10);
    // Out-of-range numbers must stop at the nearest int limit and not wrap: "99999999999" gives
    // 2147483647. Text without a leading number gives 0.
    FUZZ_REQUIRE(published == (read > INT32_MAX ? INT32_MAX : read < INT32_MIN ? INT32_MIN : read));
    CheckOfferTexts(published);

    const Run yes = Check(own, version, message, kIdYes);
    const Run no = Check(own, version, message, kIdNo);
    const std::string text = FetchedText(message);
    // This case goes before the comparison: a published 0 counts as nothing fetched even if the
    // own number is negative.
    if (text.empty() || published == 0) {
        FUZZ_REQUIRE(yes.outcome == kNothingFetched && no.outcome == kNothingFetched);
    } else if (published > LeadingInteger(own)) {
        FUZZ_REQUIRE(yes.outcome == kDownloadOpened && no.outcome == kOfferDeclined);
        FUZZ_REQUIRE(yes.boxes.shown.size() == 1 && no.boxes.shown.size() == 1);
        const auto& box = yes.boxes.shown[0];
        // Only the server's message is cut to kMessageShown; the offer follows it in full.
        FUZZ_REQUIRE(box.text == text.substr(0, kMessageShown) + "\r\r" + OfferText(published));
        FUZZ_REQUIRE(box.caption == OfferCaption(published));
        FUZZ_REQUIRE(yes.browser.opened == std::vector<std::string>{kDownloadPage});
    } else {
        // Nothing is offered here, so the answer cannot matter. With 1300 as the own number, a
        // published 1300 is up to date and 1200 is a version error.
        FUZZ_REQUIRE(yes.outcome == no.outcome);
        FUZZ_REQUIRE(yes.outcome == (published == LeadingInteger(own) ? kUpToDate : kVersionError));
    }
    FUZZ_REQUIRE(no.browser.opened.empty());
    if (yes.outcome != kDownloadOpened)
        FUZZ_REQUIRE(yes.boxes.shown.empty() && yes.browser.opened.empty());
    return 0;
}
