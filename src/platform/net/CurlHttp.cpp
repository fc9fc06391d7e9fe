#include "platform/net/CurlHttp.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/Wipe.h"
#include "platform/posix/Log.h"

namespace zelm {

namespace {
constexpr std::size_t kBodyKept = 1024;  // the one read delivers no more than this
constexpr long kConnectSeconds = 15;     // a dead server must not freeze the dialog for good
constexpr long kTotalSeconds = 30;
// libcurl keeps its own copies of the proxy password and of the requests that carry it, and
// frees them without clearing them: its memory is wiped as it is given back.
void WipingFree(void* block) {
    if (block) {
        WipeBytes(block, malloc_usable_size(block));
        std::free(block);
    }
}

void* WipingRealloc(void* block, std::size_t size) {
    if (!block)
        return std::malloc(size);
    void* moved = std::malloc(size ? size : 1);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, std::min(size, malloc_usable_size(block)));
    WipingFree(block);
    return moved;
}

char* CopyString(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

}  // namespace

bool CurlHttpSession::Open(const std::string& agent) {
    static const bool initialised =
        curl_global_init_mem(CURL_GLOBAL_DEFAULT, std::malloc, WipingFree, WipingRealloc,
                             CopyString, std::calloc) == CURLE_OK;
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
    // The path goes out exactly as composed, slashes and all (a URL would be normalised). Through
    // a proxy (libcurl takes it from the lower-case http_proxy) the target is the whole address.
    const char* proxy = std::getenv("http_proxy");
    const std::string target = (proxy && *proxy) ? "http://" + m_host + path : path;
    // Always from the server, never from a cache on the way.
    static curl_slist* noCache = curl_slist_append(
        curl_slist_append(nullptr, "Cache-Control: no-cache"), "Pragma: no-cache");
    // Every option counts: without the protocol limit a redirect could lead elsewhere, without
    // the time limits a dead server would hold the dialog. A request missing one is not made.
    CURLcode rc = CURLE_OK;
    auto set = [this, &rc](CURLoption option, auto value) {
        if (rc == CURLE_OK)
            rc = curl_easy_setopt(m_curl, option, value);
    };
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_REQUEST_TARGET, target.c_str());
    set(CURLOPT_USERAGENT, m_agent.c_str());
    set(CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    set(CURLOPT_TIMEOUT, kTotalSeconds);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http");
    set(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    set(CURLOPT_WRITEFUNCTION, &CurlHttpSession::Collect);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_HTTPHEADER, noCache);
    if (rc != CURLE_OK) {
        LogLine("the update check could not set up its request (%s)", curl_easy_strerror(rc));
        Close();
        return false;
    }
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
    bool sent = false;
    const auto request = [this, &sent] { sent = curl_easy_perform(m_curl) == CURLE_OK; };
    if (m_wait) {
        m_wait(request);
    } else {
        request();
    }
    if (!sent)
        return false;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &m_status);
    return true;
}

void CurlHttpSession::SetProxyCredentials(const std::string& user, const std::string& password) {
    if (!m_curl)
        return;
    // Credentials that do not take leave the request to be answered 407 again.
    if (curl_easy_setopt(m_curl, CURLOPT_PROXYUSERNAME, user.c_str()) != CURLE_OK ||
        curl_easy_setopt(m_curl, CURLOPT_PROXYPASSWORD, password.c_str()) != CURLE_OK) {
        LogLine("the update check could not hand the proxy credentials to its request");
    }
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
