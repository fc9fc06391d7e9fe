#include "update/ProxyCredentials.h"

#include <array>
#include <cstring>

#include "base/Wipe.h"
#include "settings/Profile.h"

namespace zelm {

namespace {
// Not a secret: it only keeps the user name from being read at a glance in the settings file.
// Every byte has its high bit set, so text in ASCII never scrambles into a zero byte (which
// would cut the stored string short).
constexpr std::array<unsigned char, 26> kScrambleKey = {
    0xa7, 0xd2, 0x9c, 0xe5, 0x81, 0xb3, 0xf6, 0x8d, 0xc9, 0x94, 0xea, 0xbe, 0x88,
    0xd7, 0xa1, 0xfb, 0x93, 0xc4, 0xae, 0x8f, 0xe9, 0xb6, 0x9a, 0xdd, 0xc2, 0x85};

// The stored credentials were read into 260-byte areas: longer values are not read.
constexpr std::size_t kCredentialArea = 260;
}  // namespace

void ScrambleCredential(std::string& text) {
    const std::size_t length = std::strlen(text.c_str());
    for (std::size_t i = 0; i < length; ++i) {
        text[i] = static_cast<char>(static_cast<unsigned char>(text[i]) ^ kScrambleKey[i % 26]);
    }
    text.resize(std::strlen(text.c_str()));
}

std::string CProxyAuthenticate::ReadUsername() {
    std::string name =
        m_utility
            .ReadRegistryText(kCurrentUserRoot, kProxyKey, kProxyUsernameValue, kCredentialArea)
            .value_or("");
    ScrambleCredential(name);
    return name;
}

std::string CProxyAuthenticate::ReadPassword() {
    auto value = m_utility.ReadRegistryValue(kCurrentUserRoot, kProxyKey, kProxyPasswordValue);
    if (!value)
        return {};
    if (value->type == kRegBinary)
        return m_protection.Unprotect(value->bytes).value_or("");
    // The earlier scrambled string form, read as any string value is.
    std::string password =
        m_utility
            .ReadRegistryText(kCurrentUserRoot, kProxyKey, kProxyPasswordValue, kCredentialArea)
            .value_or("");
    ScrambleCredential(password);
    return password;
}

CProxyAuthenticate::~CProxyAuthenticate() {
    ForgetCredentials();
}

void CProxyAuthenticate::ForgetCredentials() {
    WipeString(m_strProxyUsername);
    WipeString(m_strProxyPassword);
}

int CProxyAuthenticate::GetProxyCredentials(bool clear) {
    ForgetCredentials();
    if (clear) {
        m_utility.WriteRegistryString(kCurrentUserRoot, kProxyKey, kProxyPasswordValue, "");
        m_utility.WriteRegistryString(kCurrentUserRoot, kProxyKey, kProxyUsernameValue, "");
    }
    m_strProxyUsername = ReadUsername();  // moved in: no copy is left behind
    m_strProxyPassword = ReadPassword();
    if (!m_strProxyUsername.empty() && !m_strProxyPassword.empty())
        return 0;

    std::string usernameEntry, passwordEntry;
    const int result = m_dialog.Show(usernameEntry, passwordEntry);
    if (!usernameEntry.empty() || !passwordEntry.empty()) {
        m_strProxyUsername = usernameEntry;
        m_strProxyPassword = passwordEntry;
        m_utility.WriteRegistryData(kCurrentUserRoot, kProxyKey, kProxyPasswordValue,
                                    m_protection.Protect(passwordEntry));
        std::string scrambled = usernameEntry;
        ScrambleCredential(scrambled);
        m_utility.WriteRegistryString(kCurrentUserRoot, kProxyKey, kProxyUsernameValue, scrambled);
    }
    WipeString(usernameEntry);
    WipeString(passwordEntry);
    return result;
}

}  // namespace zelm
