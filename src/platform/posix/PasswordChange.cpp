#include "platform/posix/PasswordChange.h"

#include "platform/posix/Subprocess.h"

namespace zelm {

IPasswordChange::Availability TerminalPasswordChange::Prepare() {
    m_terminal = FindProgram("x-terminal-emulator");
    if (m_terminal.empty())
        return Availability::ProviderMissing;
    m_passwd = FindProgram("passwd");
    if (m_passwd.empty())
        return Availability::EntryMissing;
    return Availability::Ready;
}

void TerminalPasswordChange::Run(WindowHandle) {
    // Terminals take no parent window; the result is not examined, as with any password dialog.
    RunAndWait({m_terminal, "-e", m_passwd});
}

}  // namespace zelm
