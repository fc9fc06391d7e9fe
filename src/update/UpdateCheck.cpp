/*
 * Runs one update check from the button press to the message box that ends it. The outcome number
 * of the check picks the report shown to the user. In between, two small text files, first the
 * version number and then the message, are fetched one after the other through the same zeroed
 * buffer, and the number is compared with the program's own. A failed fetch is not signalled
 * directly: it leaves the buffer as it was, and the caller judges by the contents. The credentials
 * flag is the owner's and carries over from one fetch, and one check, to the next.
 */
#include "update/UpdateCheck.h"

#include <cstdio>
#include <cstring>

#include "settings/Settings.h"

namespace zelm {

namespace {
constexpr unsigned kInformation = kMbOk | kMbIconAsterisk | kMbSystemModal | kMbSetForeground;
constexpr unsigned kStop = kMbOk | kMbIconHand | kMbSystemModal | kMbSetForeground;
constexpr unsigned kQuestion = kMbYesNo | kMbIconQuestion | kMbSystemModal | kMbSetForeground;

// The shown version: R / 1000 in double precision, kept in single precision.
float ShownVersion(int published) {
    return static_cast<float>(static_cast<double>(published) / 1000.0);
}

// The text of a fetched buffer: up to its first zero byte.
std::string TextOf(const std::string& buffer) {
    return std::string(buffer.c_str());
}
}  // namespace

UpdateAddresses UpdateAddressesFor(const CProfile& profile, const UpdateAddresses& built) {
    // Filled by position, so the order must follow the members of UpdateAddresses.
    return {profile.GetProfileString(kUpdateSection, "Host", built.updateHost),
            profile.GetProfileString(kUpdateSection, "DownloadPage", built.downloadPage),
            profile.GetProfileString(kUpdateSection, "WebSite", built.webSite)};
}

std::string VersionDigits(const std::string& dotted) {
    std::string digits;
    for (char c : dotted) {
        if (c != '.')
            digits += c;
    }
    return digits;
}

int LeadingInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The cap is one above the int maximum so that "-2147483648" still comes out exact; the
        // positive case is brought down to 2147483647 after the sign is applied. Further digits
        // only hit the cap again.
        value = value * 10 + (text[i] - '0');
        if (value > 2147483647LL)
            value = 2147483648LL;  // saturate rather than overflow
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        value = 2147483647LL;
    return static_cast<int>(value);
}

std::string OfferCaption(int published) {
    // Room for the longest int: 2147483647 prints as "2147483.750", making 26 characters and the
    // ending zero.
    char caption[30];
    std::snprintf(caption, sizeof caption, "Get ZELM V%.3f now?",
                  static_cast<double>(ShownVersion(published)));
    return caption;
}

std::string OfferText(int published) {
    char text[80];
    std::snprintf(text, sizeof text,
                  "Version %.3f of ZELM is available\rDo you want to download it now?\r",
                  static_cast<double>(ShownVersion(published)));
    return text;
}

CUpdateCheck::CUpdateCheck(IHttpSession& http, INetworkState& network, IMessageBox& messages,
                           IShell& shell, CProxyAuthenticate& proxy, bool& credentialsSent,
                           UpdateAddresses addresses, std::string ownVersion)
    : m_http(http),
      m_network(network),
      m_messages(messages),
      m_shell(shell),
      m_proxy(proxy),
      m_bCredentialsSent(credentialsSent),
      m_addresses(std::move(addresses)),
      m_ownVersion(std::move(ownVersion)) {}

void CUpdateCheck::OnCheckForUpdate() {
    if (!m_network.SocketsPresent()) {
        m_messages.Show(
            "You do not have Winsock2 installed.\rYou can download it from the "
            "Lumatrope site\r\r" +
                m_addresses.webSite,
            "Winsock2 not found", kStop);
        return;
    }
    ReportUpdateCheck();
}

void CUpdateCheck::ReportUpdateCheck() {
    struct Report {
        const char* text;
        const char* caption;
        unsigned flags;
    };
    // Indexed by UpdateOutcome, so the rows must keep the order of its values. The empty row is
    // kDownloadOpened, where the opened page is answer enough.
    static const Report reports[] = {
        {"ZELM could not establish an internet connection!", "No Connection?", kInformation},
        {nullptr, nullptr, 0},
        {"Your current version is up to date.", "You're up to date!", kInformation},
        {"Update request cancelled.", "Cancellation", kInformation},
        {"Your version may be hacked, its version number is in error.", "BEWARE - Version Error!",
         kInformation},
        {"Error fetching data, your connection may be filtered.", "Error!", kStop},
    };
    const int outcome = CheckForUpdate();
    const Report& report = reports[outcome];
    if (report.text)
        m_messages.Show(report.text, report.caption, report.flags);
}

int CUpdateCheck::CheckForUpdate() {
    std::string buffer(kFetchBufferSize, '\0');
    if (!m_network.Connected())
        return kNoConnection;
    FetchUpdateFile(m_addresses.updateHost, kVersionFile, kUpdateFolder, buffer);
    // Taken out before the second fetch reuses the buffer. "2104\n" gives 2104; a buffer still
    // zeroed after a failed fetch gives 0, which ends below as kNothingFetched.
    const int published = LeadingInteger(TextOf(buffer));
    FetchUpdateFile(m_addresses.updateHost, kMessageFile, kUpdateFolder, buffer);
    if (buffer[0] == '\0' || published == 0)
        return kNothingFetched;
    const int own = LeadingInteger(m_ownVersion);
    if (published > own) {
        const std::string message =
            TextOf(buffer).substr(0, kMessageShown) + "\r\r" + OfferText(published);
        if (m_messages.Show(message, OfferCaption(published), kQuestion) == kIdYes) {
            m_shell.Open(m_addresses.downloadPage);
            return kDownloadOpened;
        }
        return kOfferDeclined;
    }
    return published == own ? kUpToDate : kVersionError;
}

void CUpdateCheck::FetchUpdateFile(const std::string& host, const std::string& file,
                                   const std::string& folder, std::string& buffer) {
    if (!m_http.Open(kUpdateAgent))
        return;
    // The constants bring slashes of their own, so the version file is asked for as
    // "///ftp///zelmfullversion.txt".
    const std::string path = "/" + folder + "/" + file;
    if (!m_http.Connect(host) || !m_http.OpenRequest(path) || !m_http.Send()) {
        m_http.Close();
        return;
    }
    for (;;) {
        const int status = LeadingInteger(m_http.StatusText());
        if (status != 401 && status != 407)
            break;
        // A challenge while the flag is set means the pair just sent was refused, so the stored
        // one is erased and the user is asked. With the flag clear, the stored pair is tried
        // first, which spares the user a second dialog for the message file.
        const bool clear = m_bCredentialsSent;
        m_bCredentialsSent = false;
        if (m_proxy.GetProxyCredentials(clear) == 1) {
            m_messages.Show("Error Proxy credentials request cancelled by user.", kAppName, kMbOk);
            m_http.Close();
            return;
        }
        m_http.SetProxyCredentials(m_proxy.m_strProxyUsername, m_proxy.m_strProxyPassword);
        m_proxy.ForgetCredentials();  // the next challenge reads the stored pair again
        m_bCredentialsSent = true;
        if (!m_http.Send()) {
            m_http.Close();
            return;
        }
    }
    m_bCredentialsSent = false;
    // Without this, a message "x" read over "2104\n" would come out as "x104\n".
    buffer.assign(buffer.size(), '\0');
    const std::string body = m_http.Read(buffer.size());
    // A body that fills the buffer leaves no zero in it; TextOf then stops at the terminator
    // std::string keeps after its last character.
    std::memcpy(buffer.data(), body.data(), std::min(body.size(), buffer.size()));
    m_http.Close();
}

}  // namespace zelm
