// Prints what the configuration dialog costs with a long list: from starting `zelm /c` with 999
// entries to the dialog's first paint on screen, beside a plain Qt dialog with a list of 999
// rows (zelm_bench_qt_dialog); and one Save of 999 entries into the settings file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "config/ConfigDlg.h"
#include "platform/posix/RegFileStore.h"
#include "settings/Settings.h"

using namespace zelm;
using bench::Clock;

namespace {

constexpr int kPairs = 7;
constexpr int kEntries = 999;

// From fork/exec of argv to the dialog's first paint, in ms; -1 after 20 s. Both dialogs are
// shown centred on the screen, and the centre lies on what they paint light: zelm's page
// background, the reference's list rows. Qt gives its X windows no background, so the server
// paints nothing there at map time: the grey desktop stays until Qt's own drawing replaces it.
// A 9x9 block is read so that a glyph of a row's text cannot hide the light.
double StartToFirstPaint(bench::BenchWorld& world, const std::vector<std::string>& argv) {
    const auto start = Clock::now();
    test::BackgroundProcess program(argv, {}, test::Output::Discard);
    double ms = -1;
    while (bench::MsSince(start) < 20000) {
        if (world.CentreHasLight()) {
            ms = bench::MsSince(start);
            break;
        }
        bench::Pace();
    }
    bench::EndRun(world, program);
    return ms;
}

void DialogOpening(bench::BenchWorld& world, const std::string& zelm) {
    std::vector<std::string> list;
    for (int i = 0; i < kEntries; ++i)
        list.push_back("/home/someone/Videos/holiday/clip number " + std::to_string(i) + ".mpg");
    world.WriteSettings(list);
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::vector<std::string> zelmDialog = {zelm, "/c"};
    const std::vector<std::string> qtDialog = {self.parent_path() / "zelm_bench_qt_dialog",
                                               std::to_string(kEntries)};
    const auto [zelmMs, qtMs] = bench::WarmThenInterleave(
        kPairs, [&] { return StartToFirstPaint(world, zelmDialog); },
        [&] { return StartToFirstPaint(world, qtDialog); });
    std::printf(
        "\nDialog opening with %d list entries: fork/exec to the dialog's first paint (light "
        "pixels in a 9x9 block at the screen centre, where both dialogs show); one untimed "
        "warm-up each, then pairs:\n",
        kEntries);
    bench::PrintSide("zelm /c", zelmMs, "ms");
    bench::PrintSide("Qt-only QDialog + QListWidget of 999 rows", qtMs, "ms");
    bench::PrintRatio("ratio of medians zelm/Qt-only", zelmMs, qtMs);
}

// A list box of 999 paths for the dialog logic; nothing else is looked at by a Save.
struct ListOnlyView : IConfigView {
    std::vector<std::string> items;
    void ShowControl(int, bool) override {}
    void EnableControl(int, bool) override {}
    void SetToolTip(int, const std::string&) override {}
    std::string GetText(int) override { return "1"; }
    void SetText(int, const std::string&) override {}
    bool GetCheck(int) override { return false; }
    void SetCheck(int, bool) override {}
    void FocusText(int) override {}
    int SelectedTab() override { return 0; }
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
    void EndDialog(int) override {}
};
struct Silent : IMessageBox, IShell, IFileChooser {
    int Show(const std::string&, const std::string&, unsigned) override { return kIdNo; }
    void Open(const std::string&) override {}
    std::optional<ChosenFiles> Choose(const std::string&) override { return std::nullopt; }
    std::optional<std::string> ChooseFolder(const std::string&) override { return std::nullopt; }
    char PathSeparator() override { return '/'; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <path of zelm>\n", argv[0]);
        return 2;
    }
    bench::BenchWorld world;
    if (!world.Ok()) {
        std::fprintf(stderr, "the private Xvfb did not start\n");
        return 1;
    }
    std::printf("Xvfb %s 1920x1080x24, no window manager; play-list entries need not exist\n",
                world.Display().c_str());
    DialogOpening(world, argv[1]);

    // One Save of 999 entries through the dialog logic into the real settings file.
    RegFileStore store(world.SettingsPath());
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
        saves.push_back(bench::MsSince(start));
    }
    std::printf(
        "\nSave through the dialog logic into the settings file, %zu entries and the "
        "options:\n",
        view.items.size());
    bench::PrintSide("Save", saves, "ms");
    return 0;
}
