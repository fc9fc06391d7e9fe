// Proxy credentials for the update check: kept between runs (the user name scrambled, the
// password protected for this user), handed to the fetch, asked for when none are stored.
#pragma once

#include <optional>
#include <string>

#include "settings/UtilityClass.h"

namespace zelm {

inline constexpr char kProxyKey[] = "Software\\RQZ\\Proxy\\";
inline constexpr char kProxyUsernameValue[] = "ProxyUsername";
inline constexpr char kProxyPasswordValue[] = "ProxyPassword";

// XOR with the fixed 26-byte key, in place, up to the first zero byte; the same call undoes it.
// The string is then cut at its first zero byte, as a stored string value would be.
void ScrambleCredential(std::string& text);

// The platform's per-user data protection.
class IDataProtection {
  public:
    virtual ~IDataProtection() = default;
    virtual std::string Protect(const std::string& plain) = 0;
    // Nothing when the data cannot be turned back (tampered, another user or machine).
    virtual std::optional<std::string> Unprotect(const std::string& data) = 0;
};

// The credentials dialog: shown modally; 0 for OK, 1 for Cancel. The entries hold what was
// typed, whichever way it ended.
class IProxyDialog {
  public:
    virtual ~IProxyDialog() = default;
    virtual int Show(std::string& usernameEntry, std::string& passwordEntry) = 0;
};

class CProxyAuthenticate {
  public:
    CProxyAuthenticate(CUtilityClass& utility, IDataProtection& protection, IProxyDialog& dialog)
        : m_utility(utility), m_protection(protection), m_dialog(dialog) {}
    ~CProxyAuthenticate();
    CProxyAuthenticate(const CProxyAuthenticate&) = delete;
    CProxyAuthenticate& operator=(const CProxyAuthenticate&) = delete;

    // 0 when a complete stored pair was found without asking, else the dialog's result.
    int GetProxyCredentials(bool clear);
    // Wipes the pair held in memory once it has been handed on; the stored one stays.
    void ForgetCredentials();

    std::string m_strProxyPassword;
    std::string m_strProxyUsername;

  private:
    std::string ReadUsername();
    std::string ReadPassword();

    CUtilityClass& m_utility;
    IDataProtection& m_protection;
    IProxyDialog& m_dialog;
};

}  // namespace zelm
