// The update check: the published version and message fetched over HTTP, compared with the
// program's own version, and the outcome told to the user.
#pragma once

#include <string>

#include "base/MessageBox.h"
#include "base/Shell.h"
#include "settings/Profile.h"
#include "update/ProxyCredentials.h"

namespace zelm {

// One HTTP exchange at a time, with the handles of the Internet client service it stands in
// for: each Open/Connect/OpenRequest returns false on failure; Close closes what is open, the
// request first, then the connection, then the root.
class IHttpSession {
  public:
    virtual ~IHttpSession() = default;
    virtual bool Open(const std::string& agent) = 0;
    virtual bool Connect(const std::string& host) = 0;
    virtual bool OpenRequest(const std::string& path) = 0;
    virtual bool Send() = 0;
    virtual std::string StatusText() = 0;  // the status code as decimal text
    virtual void SetProxyCredentials(const std::string& user, const std::string& password) = 0;
    // One read of at most size bytes of the response body.
    virtual std::string Read(std::size_t size) = 0;
    virtual void Close() = 0;
};

class INetworkState {
  public:
    virtual ~INetworkState() = default;
    virtual bool SocketsPresent() = 0;  // Winsock 2 on the platform it was written for
    virtual bool Connected() = 0;
};

struct UpdateAddresses {
    std::string updateHost;
    std::string downloadPage;
    std::string webSite;
};

// The build's addresses, each replaced by the user's own where the settings name one (section
// "Update": "Host", "DownloadPage", "WebSite"); the tests point the check at a local server.
inline constexpr char kUpdateSection[] = "Update";
UpdateAddresses UpdateAddressesFor(const CProfile& profile, const UpdateAddresses& built);

// A dotted version run together: "2100" for 2.1.0.0.
std::string VersionDigits(const std::string& dotted);

enum UpdateOutcome : int {
    kNoConnection = 0,
    kDownloadOpened = 1,
    kUpToDate = 2,
    kOfferDeclined = 3,
    kVersionError = 4,
    kNothingFetched = 5,
};

inline constexpr char kUpdateAgent[] = "ZELM";
inline constexpr char kUpdateFolder[] = "//ftp";
inline constexpr char kVersionFile[] = "//zelmfullversion.txt";
inline constexpr char kMessageFile[] = "//zelmfullmessage.txt";
inline constexpr std::size_t kFetchBufferSize = 1024;
inline constexpr std::size_t kMessageShown = 1021;
inline constexpr unsigned kMbSystemModal = 0x1000;
inline constexpr unsigned kMbSetForeground = 0x10000;

// The leading integer of a text, read the way atoi reads it.
int LeadingInteger(const std::string& text);

// The offer's caption and text for a published number (2104 is shown as 2.104).
std::string OfferCaption(int published);
std::string OfferText(int published);

class CUpdateCheck {
  public:
    CUpdateCheck(IHttpSession& http, INetworkState& network, IMessageBox& messages, IShell& shell,
                 CProxyAuthenticate& proxy, bool& credentialsSent, UpdateAddresses addresses,
                 std::string ownVersion);

    void OnCheckForUpdate();
    void ReportUpdateCheck();
    int CheckForUpdate();
    // One GET of "/" + folder + "/" + file; the buffer changes only once the read is reached.
    void FetchUpdateFile(const std::string& host, const std::string& file,
                         const std::string& folder, std::string& buffer);

  private:
    IHttpSession& m_http;
    INetworkState& m_network;
    IMessageBox& m_messages;
    IShell& m_shell;
    CProxyAuthenticate& m_proxy;
    bool& m_bCredentialsSent;
    UpdateAddresses m_addresses;
    std::string m_ownVersion;
};

}  // namespace zelm
