// A small web server on 127.0.0.1 for the update check's tests: serves the files below a
// folder, logs each request target, and can act as a proxy that wants Basic credentials.
#pragma once

#include <memory>
#include <string>

#include "TestSupport.h"

namespace zelm::test {

class LocalServer {
  public:
    // challenge: 0, or 401/407 until "Proxy-Authorization: Basic <wanted>" comes; wanted is
    // "user:password", or "b64:" and its Basic form (a test that must not hold the password).
    LocalServer(const std::string& folder, int challenge, const std::string& wanted);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
    // Stops the server and returns the request targets it received, one "PATH ..." a line.
    std::string Requests();

  private:
    std::unique_ptr<BackgroundProcess> m_server;
    int m_port = 0;
    int m_out = -1;
    int m_err = -1;
};

}  // namespace zelm::test
