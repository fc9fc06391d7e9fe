// zelm-prompt: the password prompt the lock (zelm /s) starts for each close. It shows the
// prompt, reads the keys the lock forwards on standard input and runs the PAM check; it tells
// the lock on descriptor 3. Whatever happens in here (a module that crashes, aborts or ends the
// process), only the report of success, with the word the lock gave, unlocks.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/pam/PamVerifier.h"
#include "platform/posix/Descriptors.h"
#include "platform/posix/PromptChannel.h"
#include "platform/posix/Secrets.h"
#include "platform/qt/PasswordPrompt.h"
#include "platform/qt/QtApplication.h"
#include "platform/x11/X11Application.h"

namespace {

void Report(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written =
            write(zelm::kPromptReportFd, text.data() + done, text.size() - done);
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
}

// The lock's word: the first line of standard input.
std::string ReadWord() {
    std::string word;
    char byte = 0;
    while (word.size() <= 2 * zelm::kPromptWordBytes && read(0, &byte, 1) == 1 && byte != '\n')
        word.push_back(byte);
    return word;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zelm;
    OpenClosedStandardDescriptors();
    // What the PAM modules start (helpers, as pam_unix does) must not inherit the report.
    if (fcntl(kPromptReportFd, F_SETFD, FD_CLOEXEC) != 0 || (argc != 1 && argc != 3) ||
        (argc == 3 && std::strcmp(argv[1], "--message") != 0)) {
        std::fprintf(stderr, "zelm-prompt: this program is started by zelm\n");
        return 2;
    }
    KeepOutOfCoreDumps();  // the password is typed into this process
    const std::string word = ReadWord();
    QtApplicationScope qt;
    if (word.size() != 2 * kPromptWordBytes || !EnsureX11Application())
        return 2;
    PamVerifier pam;
    PromptOptions options;
    options.keysFd = 0;
    if (argc == 3)
        options.lastRefusal = argv[2];
    options.onShown = [](unsigned long window) { Report(WindowReport(window)); };
    const PromptOutcome outcome = RunPasswordPrompt(pam, options);
    // Ended at once: a check still running on its thread (a hung module) goes with the process.
    switch (outcome.end) {
        case PromptOutcome::End::Accepted:
            Report(AcceptedReport(word));
            _exit(0);
        case PromptOutcome::End::Refused:
            Report(RefusedReport(outcome.told));
            _exit(1);
        case PromptOutcome::End::Cancelled:
            break;
    }
    _exit(1);
}
