/*
 * Runs HTTP GET exchanges over WinINet through three nested handles: root, connection and request.
 * The calls depend on each other in that order: Open makes the root, Connect needs it, OpenRequest
 * needs the connection, and sending, status, credentials and reading need the request. A step
 * whose handle is missing gives its failure value or does nothing, without calling the system. Two
 * further checks tell whether sockets and a network connection are there.
 */
#include "platform/win32/WinInetHttp.h"

#include "platform/win32/Win32Api.h"

#include <wininet.h>

#include <algorithm>
#include <charconv>

namespace zelm {

namespace {
// A dead or silent server must not freeze the dialog: each phase of an exchange is bounded.
constexpr DWORD kConnectMilliseconds = 15000;
constexpr DWORD kSendMilliseconds = 30000;
constexpr DWORD kReceiveMilliseconds = 30000;
// Always from the server and never kept: the published version must be the current one.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_KEEP_CONNECTION;

// Applies the three limits to one handle and stops at the first one refused; Open and OpenRequest
// both treat false as their own failure.
bool SetTimeouts(HINTERNET handle) {
    const struct {
        DWORD option;
        DWORD milliseconds;
    } limits[] = {
        {INTERNET_OPTION_CONNECT_TIMEOUT, kConnectMilliseconds},
        {INTERNET_OPTION_SEND_TIMEOUT, kSendMilliseconds},
        {INTERNET_OPTION_RECEIVE_TIMEOUT, kReceiveMilliseconds},
    };
    for (const auto& limit : limits) {
        DWORD value = limit.milliseconds;
        if (!InternetSetOptionA(handle, limit.option, &value, sizeof value))
            return false;
    }
    return true;
}

// Takes the member by reference so that it is null afterwards: a second close does nothing, and
// later calls see that the handle is gone.
void CloseHandleOf(void*& handle) {
    if (handle)
        InternetCloseHandle(static_cast<HINTERNET>(handle));
    handle = nullptr;
}
}  // namespace

bool WinInetHttpSession::Open(const std::string& agent) {
    // Opening again first drops the handles of an earlier session.
    Close();
    // The proxy, if any, is the one the user set for the whole system.
    m_root = InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!m_root)
        return false;
    // A root without its time limits would let a dead server hold the dialog: not used.
    if (!SetTimeouts(static_cast<HINTERNET>(m_root))) {
        Close();
        return false;
    }
    return true;
}

bool WinInetHttpSession::Connect(const std::string& host) {
    if (!m_root || host.empty())
        return false;
    std::string name = host;
    INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
    const std::size_t colon = host.rfind(':');
    if (colon != std::string::npos) {
        name = host.substr(0, colon);
        const char* first = host.data() + colon + 1;
        const char* last = host.data() + host.size();
        unsigned value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        // The whole text after the last colon must be a port from 1 to 65535: "host:8080" gives
        // the name "host" and port 8080, while "host:", "host:80x" and "host:70000" are refused.
        if (error != std::errc() || end != last || first == last || value == 0 || value > 65535)
            return false;
        port = static_cast<INTERNET_PORT>(value);
    }
    if (name.empty())
        return false;
    m_connection = InternetConnectA(static_cast<HINTERNET>(m_root), name.c_str(), port, nullptr,
                                    nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    return m_connection != nullptr;
}

bool WinInetHttpSession::OpenRequest(const std::string& path) {
    if (!m_connection)
        return false;
    m_request = HttpOpenRequestA(static_cast<HINTERNET>(m_connection), "GET", path.c_str(),
                                 "HTTP/1.1", nullptr, nullptr, kRequestFlags, 0);
    if (!m_request)
        return false;
    // The request takes its limits from the root on some systems only: set them here too.
    if (!SetTimeouts(static_cast<HINTERNET>(m_request))) {
        CloseHandleOf(m_request);
        return false;
    }
    return true;
}

bool WinInetHttpSession::Send() {
    if (!m_request)
        return false;
    // True means that an answer came, whatever its status: a 404 or 407 counts as sent, and
    // StatusText tells them apart.
    return HttpSendRequestA(static_cast<HINTERNET>(m_request), nullptr, 0, nullptr, 0) != FALSE;
}

std::string WinInetHttpSession::StatusText() {
    if (!m_request)
        return "0";
    char text[16] = {};
    DWORD size = sizeof text;
    if (!HttpQueryInfoA(static_cast<HINTERNET>(m_request), HTTP_QUERY_STATUS_CODE, text, &size,
                        nullptr)) {
        return "0";
    }
    // On success the size is the text's length without its terminator, so "407" gives three
    // characters.
    return std::string(text, std::min<std::size_t>(size, sizeof text - 1));
}

// The credentials belong to the request handle, so this comes after OpenRequest and before the
// Send that is to use them.
void WinInetHttpSession::SetProxyCredentials(const std::string& user, const std::string& password) {
    if (!m_request)
        return;
    // Credentials that do not take leave the next send to be answered 407 again.
    const auto request = static_cast<HINTERNET>(m_request);
    InternetSetOptionA(request, INTERNET_OPTION_PROXY_USERNAME, const_cast<char*>(user.c_str()),
                       static_cast<DWORD>(user.size() + 1));
    InternetSetOptionA(request, INTERNET_OPTION_PROXY_PASSWORD, const_cast<char*>(password.c_str()),
                       static_cast<DWORD>(password.size() + 1));
}

std::string WinInetHttpSession::Read(std::size_t size) {
    if (!m_request || size == 0)
        return {};
    // One read gives at most the size asked for and may give less: with 4096 asked and 1200
    // delivered, the body shrinks to 1200 bytes. An empty result stands for the end of the body
    // and for a failed read alike.
    std::string body(size, '\0');
    DWORD read = 0;
    if (!InternetReadFile(static_cast<HINTERNET>(m_request), body.data(),
                          static_cast<DWORD>(std::min<std::size_t>(size, 0x7fffffff)), &read)) {
        return {};
    }
    body.resize(std::min<std::size_t>(read, size));
    return body;
}

void WinInetHttpSession::Close() {
    // Children are closed before the handles they were made from.
    CloseHandleOf(m_request);
    CloseHandleOf(m_connection);
    CloseHandleOf(m_root);
}

bool Win32NetworkState::SocketsPresent() {
    // Loaded only to see whether it can be; the reference is given back at once.
    HMODULE library = LoadSystemLibrary("WS2_32.DLL");
    if (!library)
        return false;
    FreeLibrary(library);
    return true;
}

bool Win32NetworkState::Connected() {
    DWORD flags = 0;
    return InternetGetConnectedState(&flags, 0) != FALSE;
}

}  // namespace zelm
