// One X server and one wine prefix for a whole test program, made on first use: a prefix takes
// a while to make. Windows programs run in it with a null sound device and GDI rendering.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace zelm::test {

struct WineWorld {
    WineWorld();
    ~WineWorld();

    // wine with the arguments, in this prefix and on this display, and extra variables.
    ProcessResult Wine(const std::vector<std::string>& args, int timeout = 120,
                       const Environment& extra = {});
    // Imports registry-export text in UTF-8 (without its first line) the way a user's .reg
    // file is.
    bool ImportReg(const std::string& text);
    // The data column of "reg query" for one value ("0x3e8" for a dword), or nothing.
    std::optional<std::string> Query(const std::string& key, const std::string& name);
    // A string value as the registry holds it (UTF-16), in UTF-8; nothing when it is not there.
    std::optional<std::string> QueryText(const std::string& key, const std::string& name);
    // The system's proxy as a user sets it (Internet Settings): none, or host:port.
    bool UseProxy(const std::string& hostPort);
    static std::string WindowsPath(const std::string& unixPath);

    XvfbServer server{{"-screen", "0", "1280x1024x24"}};
    TempDir home;
    Environment env;
    bool ready = false;  // the server and the prefix are there
};

WineWorld& World();

inline constexpr char kConfigKey[] = "HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Config";

// The settings of one run as registry-import text (SettingsImportText): the section replaced by
// the play list (Unix paths, given to the program as Windows paths), then dword values; no
// "NumFiles" unless given; then strings.
std::string ConfigText(const std::vector<std::string>& files,
                       const std::vector<std::pair<std::string, unsigned>>& values,
                       const std::vector<std::pair<std::string, std::string>>& strings = {});

// The folder of the Windows build whose programs run: the one ZELM_WINDOWS_BUILD names when set
// (a run of the other module), else the configured one.
std::string WindowsBuild(const std::string& configured);

}  // namespace zelm::test

// The Windows build's programs, for the wine suites, which are configured with a build.
#ifdef ZELM_CONFIGURED_WINDOWS_BUILD
#define ZELM_WINDOWS_BUILD_DIR (zelm::test::WindowsBuild(ZELM_CONFIGURED_WINDOWS_BUILD))
#define ZELM_WINDOWS_MODULE (ZELM_WINDOWS_BUILD_DIR + "/Zelm.scr")
#define ZELM_WINDOWS_PREVIEW_HOST (ZELM_WINDOWS_BUILD_DIR + "/PreviewHost.exe")
#define ZELM_WINDOWS_HTTP_PROBE (ZELM_WINDOWS_BUILD_DIR + "/HttpProbe.exe")
#define ZELM_WINDOWS_MEDIA_PROBE (ZELM_WINDOWS_BUILD_DIR + "/MediaProbe.exe")
#endif
