// Helpers of the integration tests: private folders, child processes with their own
// environment and captured output.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zelm::test {

// A fresh folder under the temporary folder, removed with its content at destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

struct ProcessResult {
    int exitCode = -1;  // -1 when killed by a signal or not started
    std::string out;
    std::string err;
};

// Runs argv with the given variables set (an empty value removes the variable), waits at most
// timeoutSeconds, and returns its status and output.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env, int timeoutSeconds = 30);

// A process left running while the test drives it; killed at destruction if still running.
class BackgroundProcess {
  public:
    BackgroundProcess(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;
    // The exit status once it has ended within timeoutSeconds; -1 for a signal, -2 for a
    // process still running (which is then killed).
    int Wait(int timeoutSeconds);
    // True when the process is still running after the given time.
    bool Alive(int milliseconds);
    int Pid() const { return m_pid; }

  private:
    bool Reap(bool block);  // true once the process has ended and its status is kept
    int m_pid = -1;
    int m_exitCode = -1;
};

// A private X server (Xvfb) for the length of a test; Display() is empty when it could not start.
class XvfbServer {
  public:
    explicit XvfbServer(std::vector<std::string> extraArgs = {"-screen", "0", "640x480x24"});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    const std::string& Display() const { return m_display; }

  private:
    int m_pid = -1;
    std::string m_display;
};

// A real X server with two 640 x 480 monitors side by side (Xorg's dummy driver with Xinerama),
// for what Xvfb cannot show: Xvfb puts its screens on top of each other.
class TwoMonitorServer {
  public:
    TwoMonitorServer();
    ~TwoMonitorServer();
    TwoMonitorServer(const TwoMonitorServer&) = delete;
    TwoMonitorServer& operator=(const TwoMonitorServer&) = delete;
    const std::string& Display() const { return m_display; }

  private:
    int m_pid = -1;
    std::string m_display;
    std::string m_folder;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace zelm::test
