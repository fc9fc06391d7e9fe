// Prints what the configuration dialog costs with a long list: from `zelm /c` to the dialog on
// screen with 999 entries, and one Save of 999 entries into the settings file.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "config/ConfigDlg.h"
#include "platform/posix/RegFileStore.h"
#include "settings/Settings.h"

using Clock = std::chrono::steady_clock;
using namespace zelm;

namespace {

bool WindowShown() {
    return test::RunQuietly({"xdotool", "search", "--onlyvisible", "--name", "^Lumatrope"}) == 0;
}

// A list box of 999 paths for the dialog logic; nothing else is looked at by a Save.
struct ListOnlyView : IConfigView {
    std::vector<std::string> items;
    void ShowControl(int, bool) override {}
    void EnableControl(int, bool) override {}
    int SelectedTab() override { return 0; }
    std::vector<std::string> ListItems() override { return items; }
    int ListCount() override { return static_cast<int>(items.size()); }
    int ListSelection() override { return -1; }
    void ListSelect(int) override {}
    std::string ListText(int i) override { return items[static_cast<std::size_t>(i)]; }
    void ListInsert(int, const std::string& t) override { items.push_back(t); }
    void ListDelete(int) override {}
    void ListClear() override { items.clear(); }
    int TextWidth(const std::string& t) override { return static_cast<int>(t.size()); }
    void SetListHorizontalExtent(int) override {}
    void AddTab(const std::string&) override {}
    void SetLinkUnderline(bool) override {}
    void SetSpinRange(int, int, int) override {}
    void SetSpinPosition(int, int) override {}
    void SetSliderRange(int, int) override {}
    void SetSliderPosition(int) override {}
    int SliderPosition() override { return 1000; }
    int MonitorCount() override { return 1; }
    int ScreenWidth() override { return 1280; }
    int ScreenHeight() override { return 1024; }
    bool UpdateData(bool) override { return true; }
    void EndDialog(int) override {}
};
struct Silent : IMessageBox, IShell, IFileChooser {
    int Show(const std::string&, const std::string&, unsigned) override { return kIdNo; }
    void Open(const std::string&) override {}
    std::optional<ChosenFiles> Choose(const std::string&) override { return std::nullopt; }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string zelm = argc > 1 ? argv[1] : "build/zelm";
    const std::string dir = std::filesystem::temp_directory_path() / "zelm-config-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/config/RQZ");
    std::filesystem::create_directories(dir + "/run");
    chmod((dir + "/run").c_str(), 0700);
    {
        std::ofstream reg(dir + "/config/RQZ/user.reg");
        reg << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Config]\n";
        for (int i = 0; i < 999; ++i) {
            reg << "\"FileName" << i << "\"=\"/home/someone/Videos/holiday/clip number " << i
                << ".mpg\"\n";
        }
        reg << "\"FileName999\"=\"\"\n\"NumFiles\"=dword:000003e7\n";
    }

    // A private X server for the dialog.
    const test::XvfbServer server({"-screen", "0", "1280x1024x24"});
    if (server.Display().empty())
        return 1;
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);

    std::vector<double> opens;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        test::BackgroundProcess program({zelm, "/c"}, {}, test::Output::Discard);
        while (!WindowShown() && Clock::now() - start < std::chrono::seconds(20)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        opens.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        program.Terminate();
    }
    std::sort(opens.begin(), opens.end());
    std::printf(
        "zelm /c with a 999-entry list, start to dialog on screen: median %.0f ms "
        "(min %.0f, max %.0f, 5 runs; includes xdotool's polling)\n",
        opens[2], opens.front(), opens.back());

    // One Save of 999 entries through the dialog logic into the real settings file.
    RegFileStore store(dir + "/config/RQZ/user.reg");
    CProfile profile(store, kAppName);
    profile.SetRegistryKey(kRegistryCompany);
    ListOnlyView view;
    Silent silent;
    CConfigDlg dialog(view, profile, silent, silent, silent, {});
    dialog.FillFileList();
    std::vector<double> saves;
    for (int run = 0; run < 10; ++run) {
        dialog.m_bListChanged = dialog.m_bOptionsChanged = true;
        const auto start = Clock::now();
        dialog.OnSave();
        saves.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(saves.begin(), saves.end());
    std::printf(
        "Save of %zu entries and the options: median %.2f ms (min %.2f, max %.2f, 10 runs)\n",
        view.items.size(), saves[5], saves.front(), saves.back());

    std::filesystem::remove_all(dir);
    return 0;
}
