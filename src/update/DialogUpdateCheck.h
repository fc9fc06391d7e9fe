// The update check as the configuration dialog runs it: with its proxy-credential holder over
// the user's settings, and the flag of credentials just sent, which lives as long as the dialog
// (it starts set, so the first challenge after the dialog opens always asks).
#pragma once

#include <string>
#include <utility>

#include "settings/UtilityClass.h"
#include "update/UpdateCheck.h"

namespace zelm {

// The platform's share of an update check.
struct UpdateCheckPlatform {
    IHttpSession& http;
    INetworkState& network;
    IMessageBox& messages;
    IShell& shell;
    IDataProtection& protection;
    IProxyDialog& proxyDialog;
};

class CDialogUpdateCheck {
  public:
    CDialogUpdateCheck(UpdateCheckPlatform platform, IRegistryStore& store,
                       UpdateAddresses addresses, std::string ownVersion)
        : m_utility(store),
          m_proxy(m_utility, platform.protection, platform.proxyDialog),
          m_check(platform.http, platform.network, platform.messages, platform.shell, m_proxy,
                  m_bCredentialsSent, std::move(addresses), std::move(ownVersion)) {}

    void OnCheckForUpdate() { m_check.OnCheckForUpdate(); }

  private:
    CUtilityClass m_utility;
    CProxyAuthenticate m_proxy;
    bool m_bCredentialsSent = true;
    CUpdateCheck m_check;
};

}  // namespace zelm
