// The update check's HTTP on Linux: libcurl, the system's proxy from the environment, proxy
// credentials on the handle, every request bounded in time.
#pragma once

#include <functional>
#include <string>

#include "update/UpdateCheck.h"

typedef void CURL;

namespace zelm {

class CurlHttpSession : public IHttpSession {
  public:
    // Runs a request on the wire and returns when it is done. The dialog's keeps the dialog
    // painting and shows the busy pointer meanwhile; by default the request runs in place.
    using RequestWait = std::function<void(const std::function<void()>& request)>;

    explicit CurlHttpSession(RequestWait wait = {}) : m_wait(std::move(wait)) {}
    ~CurlHttpSession() override { Close(); }
    CurlHttpSession(const CurlHttpSession&) = delete;
    CurlHttpSession& operator=(const CurlHttpSession&) = delete;

    bool Open(const std::string& agent) override;
    bool Connect(const std::string& host) override;
    bool OpenRequest(const std::string& path) override;
    bool Send() override;
    std::string StatusText() override { return std::to_string(m_status); }
    void SetProxyCredentials(const std::string& user, const std::string& password) override;
    std::string Read(std::size_t size) override { return m_body.substr(0, size); }
    void Close() override;

  private:
    static std::size_t Collect(char* data, std::size_t size, std::size_t count, void* self);

    RequestWait m_wait;
    CURL* m_curl = nullptr;
    std::string m_agent;
    std::string m_host;
    long m_status = 0;
    std::string m_body;
};

// "Connected": an interface other than loopback is up and has an address.
class LinuxNetworkState : public INetworkState {
  public:
    bool SocketsPresent() override { return true; }
    bool Connected() override;
};

}  // namespace zelm
