#include "platform/net/CurlHttp.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <cstdlib>

namespace zelm {

namespace {
constexpr std::size_t kBodyKept = 1024;  // the one read delivers no more than this
constexpr long kConnectSeconds = 15;     // a dead server must not freeze the dialog for good
constexpr long kTotalSeconds = 30;
}  // namespace

bool CurlHttpSession::Open(const std::string& agent) {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        return false;
    m_agent = agent;
    return true;
}

bool CurlHttpSession::Connect(const std::string& host) {
    // Nothing is sent until the request: the connection is made by the first send.
    m_host = host;
    return !host.empty();
}

bool CurlHttpSession::OpenRequest(const std::string& path) {
    m_curl = curl_easy_init();
    if (!m_curl)
        return false;
    const std::string url = "http://" + m_host + "/";
    curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
    // The path goes out exactly as composed, slashes and all (a URL would be normalised). Through
    // a proxy (libcurl takes it from the lower-case http_proxy) the target is the whole address.
    const char* proxy = std::getenv("http_proxy");
    const std::string target = (proxy && *proxy) ? "http://" + m_host + path : path;
    curl_easy_setopt(m_curl, CURLOPT_REQUEST_TARGET, target.c_str());
    curl_easy_setopt(m_curl, CURLOPT_USERAGENT, m_agent.c_str());
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, kTotalSeconds);
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(m_curl, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &CurlHttpSession::Collect);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
    // Always from the server, never from a cache on the way.
    static curl_slist* noCache = curl_slist_append(
        curl_slist_append(nullptr, "Cache-Control: no-cache"), "Pragma: no-cache");
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, noCache);
    return true;
}

std::size_t CurlHttpSession::Collect(char* data, std::size_t size, std::size_t count, void* self) {
    auto* session = static_cast<CurlHttpSession*>(self);
    const std::size_t bytes = size * count;
    const std::size_t room = kBodyKept - std::min(kBodyKept, session->m_body.size());
    session->m_body.append(data, std::min(room, bytes));
    return bytes;
}

bool CurlHttpSession::Send() {
    if (!m_curl)
        return false;
    m_body.clear();
    m_status = 0;
    if (curl_easy_perform(m_curl) != CURLE_OK)
        return false;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &m_status);
    return true;
}

void CurlHttpSession::SetProxyCredentials(const std::string& user, const std::string& password) {
    if (!m_curl)
        return;
    curl_easy_setopt(m_curl, CURLOPT_PROXYUSERNAME, user.c_str());
    curl_easy_setopt(m_curl, CURLOPT_PROXYPASSWORD, password.c_str());
}

void CurlHttpSession::Close() {
    if (m_curl)
        curl_easy_cleanup(m_curl);
    m_curl = nullptr;
}

bool LinuxNetworkState::Connected() {
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return false;
    bool connected = false;
    for (ifaddrs* i = all; i; i = i->ifa_next) {
        if (i->ifa_addr && (i->ifa_flags & IFF_UP) && !(i->ifa_flags & IFF_LOOPBACK)) {
            const int family = i->ifa_addr->sa_family;
            if (family == AF_INET || family == AF_INET6)
                connected = true;
        }
    }
    freeifaddrs(all);
    return connected;
}

}  // namespace zelm
