/*
 * Starts a virtual X server and a wine prefix in a temporary home, then runs Windows programs
 * there and reads or writes the prefix's registry. Construction goes display, environment, prefix,
 * renderer setting, and `ready` turns true only when each step has worked. The registry helpers
 * and the proxy switch go through Wine(), which adds the shared `env` to each run. Text crosses
 * into and out of the registry as UTF-16 files in that home folder, converted here.
 */
#include "WineWorld.h"

#include <iconv.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "SettingsFile.h"

namespace zelm::test {

namespace {
// A variable that is set but empty counts as unset.
std::string EnvironmentOr(const char* name, const std::string& otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? value : otherwise;
}
}  // namespace

WineWorld::WineWorld() {
    if (server.Display().empty())
        return;
    // No sound device here: the default ALSA device is a null one, so clips with sound render
    // whole.
    WriteFile(home / ".asoundrc", "pcm.!default { type null }\nctl.!default { type null }\n");
    // Filled only once there is a display: the destructor takes an empty `env` to mean that no
    // wine was started.
    env = {{"DISPLAY", server.Display()},
           {"HOME", home.Path()},
           {"WINEPREFIX", home / "prefix"},
           {"WINEDEBUG", "-all"},
           // No downloads of wine's .NET and HTML engines.
           {"WINEDLLOVERRIDES", "mscoree,mshtml="},
           // A 32-bit module's run asks for a 32-bit prefix.
           {"WINEARCH", EnvironmentOr("WINEARCH", "win64")},
           // Only the registry's proxy settings count.
           {"http_proxy", ""},
           {"HTTP_PROXY", ""},
           {"no_proxy", ""}};
    if (Wine({"wineboot", "--init"}, 300).exitCode != 0)
        return;
    // DirectShow draws into our child window only with the GDI renderer.
    ready = ImportReg("[HKEY_CURRENT_USER\\Software\\Wine\\Direct3D]\n\"renderer\"=\"gdi\"\n");
}

// This body runs before the members are destroyed, so the prefix's processes are ended while their
// home folder and X server still exist.
WineWorld::~WineWorld() {
    if (!env.empty())
        RunProcess({"wineserver", "-k"}, env, 30);
}

ProcessResult WineWorld::Wine(const std::vector<std::string>& args, int timeout,
                              const Environment& extra) {
    // Works on a copy, so `extra` wins over the shared variables for this run only.
    Environment all = env;
    for (const auto& [name, value] : extra)
        all[name] = value;
    std::vector<std::string> argv = {"wine"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, all, timeout);
}

namespace {

// Text from one encoding to another (iconv's names); empty when it does not convert.
std::string Convert(const std::string& text, const char* from, const char* to) {
    iconv_t convert = iconv_open(to, from);
    if (convert == reinterpret_cast<iconv_t>(-1))
        return {};
    // Four bytes for each input byte is ample both ways: UTF-8 to UTF-16 at most doubles the size,
    // and two bytes of UTF-16 become at most three of UTF-8.
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* at = out.data();
    std::size_t outLeft = out.size();
    const bool whole = iconv(convert, &in, &inLeft, &at, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(convert);
    out.resize(whole ? out.size() - outLeft : 0);
    return out;
}

}  // namespace

// The byte order mark is part of the text because iconv adds none for "UTF-16LE", which names its
// byte order.
bool WineWorld::ImportReg(const std::string& text) {
    // The registry editor's wide form, so that names in any script arrive as they are.
    const std::string wide =
        Convert("\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n" + text, "UTF-8", "UTF-16LE");
    if (wide.empty())
        return false;
    WriteFile(home / "import.reg", wide);
    return Wine({"regedit", "/S", WindowsPath(home / "import.reg")}).exitCode == 0;
}

std::optional<std::string> WineWorld::QueryText(const std::string& key, const std::string& name) {
    // Exported, not queried: "reg query" prints in the console's code page.
    const std::string file = home / "export.reg";
    // An earlier export must not be read as this key's if no new file is written.
    unlink(file.c_str());
    if (Wine({"reg", "export", key, WindowsPath(file), "/y"}).exitCode != 0)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    const std::string text =
        Convert(std::string(std::istreambuf_iterator<char>(in), {}), "UTF-16LE", "UTF-8");
    const std::string start = "\"" + name + "\"=\"";
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The extra length check rejects a line that is only `"name"="`, whose last quote is the
        // opening one. Other types, such as `"name"=dword:`, do not match.
        if (line.rfind(start, 0) != 0 || line.size() < start.size() + 1 || line.back() != '"')
            continue;
        std::string value;
        // Stops before the closing quote and drops the backslash of each escape: `C:\\a` in the
        // export gives `C:\a`.
        for (std::size_t i = start.size(); i + 1 < line.size(); ++i) {
            if (line[i] == '\\' && i + 2 < line.size())
                ++i;
            value += line[i];
        }
        return value;
    }
    return std::nullopt;
}

std::optional<std::string> WineWorld::Query(const std::string& key, const std::string& name) {
    const auto result = Wine({"reg", "query", key, "/v", name});
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word, type, data;
        // The words are split at white space, so `name` must be a single word; the key's own line
        // and blank lines fail the match.
        if (words >> word >> type >> data && word == name)
            return data;
    }
    return std::nullopt;
}

bool WineWorld::UseProxy(const std::string& hostPort) {
    return ImportReg(
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet "
        "Settings]\n\"ProxyEnable\"=dword:" +
        std::string(hostPort.empty() ? "00000000" : "00000001") + "\n\"ProxyServer\"=\"" +
        hostPort + "\"\n");
}

std::string WineWorld::WindowsPath(const std::string& unixPath) {
    // Wine maps Z: to the root folder, so the path must be absolute: /tmp/a.mp4 becomes
    // Z:\tmp\a.mp4.
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        c = c == '/' ? '\\' : c;
    return path;
}

std::string ConfigText(const std::vector<std::string>& files,
                       const std::vector<std::pair<std::string, unsigned>>& values,
                       const std::vector<std::pair<std::string, std::string>>& strings) {
    ConfigSettings settings{{}, {}, false, strings};
    for (const std::string& file : files)
        settings.files.push_back(WineWorld::WindowsPath(file));
    for (const auto& [name, v] : values)
        settings.dwords.emplace_back(name, static_cast<std::int32_t>(v));
    return SettingsImportText(settings);
}

std::string WindowsBuild(const std::string& configured) {
    return EnvironmentOr("ZELM_WINDOWS_BUILD", configured);
}

WineWorld& World() {
    // Built by the first caller and kept until the program exits; a failed setup is not tried
    // again, so callers look at `ready`.
    static const std::unique_ptr<WineWorld> world = std::make_unique<WineWorld>();
    return *world;
}

}  // namespace zelm::test
