// The update check's HTTP on Windows: WinINet with the system's proxy settings, proxy
// credentials on the request handle, every exchange bounded in time.
#pragma once

#include <string>

#include "update/UpdateCheck.h"

namespace zelm {

class WinInetHttpSession : public IHttpSession {
  public:
    WinInetHttpSession() = default;
    ~WinInetHttpSession() override { Close(); }
    WinInetHttpSession(const WinInetHttpSession&) = delete;
    WinInetHttpSession& operator=(const WinInetHttpSession&) = delete;

    bool Open(const std::string& agent) override;
    // host: "name" or "name:port" (port 80 when none is given).
    bool Connect(const std::string& host) override;
    bool OpenRequest(const std::string& path) override;
    bool Send() override;
    std::string StatusText() override;
    void SetProxyCredentials(const std::string& user, const std::string& password) override;
    std::string Read(std::size_t size) override;
    void Close() override;

  private:
    // The Internet handles (HINTERNET), kept opaque so that this header needs no system one.
    void* m_root = nullptr;
    void* m_connection = nullptr;
    void* m_request = nullptr;
};

// "Sockets present": "WS2_32.DLL" can be loaded; "connected": the system says it is online.
class Win32NetworkState : public INetworkState {
  public:
    bool SocketsPresent() override;
    bool Connected() override;
};

}  // namespace zelm
