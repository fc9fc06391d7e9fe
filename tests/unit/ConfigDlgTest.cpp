/*
 * Drives the configuration dialog through fakes for its view, registry, message boxes, shell and
 * file chooser, and checks what it shows, asks and stores. The view, message boxes and shell
 * append to one shared log, so a single comparison fixes the order of events across them; registry
 * writes are recorded separately, in the store. A test usually sets the view's state and scripts
 * the answers, calls a handler, then compares the log, the store and the dialog's pending fields.
 * Splitting an open-file result and building the filter text are tested on their own, without a
 * dialog.
 */
#include "config/ConfigDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "FakeConfigView.h"
#include "FakeRegistryStore.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

using test::FakeView;
using test::Log;
using test::RecordingShell;
using test::ScriptedChooser;
using test::ScriptedMessages;

// The frame's tests look at when the dialog exchanges its data, not at what it moves
// (ConfigExchangeTest does): each exchange is logged, and succeeds as the view says.
struct LoggedExchangeDlg : CConfigDlg {
    LoggedExchangeDlg(FakeView& view, CProfile& profile, IMessageBox& messages, IShell& shell,
                      IFileChooser& chooser, ConfigAddresses addresses)
        : CConfigDlg(view, profile, messages, shell, chooser, std::move(addresses)), m_view(view) {}
    // Logs "UpdateData 1" for a pull and "UpdateData 0" for a push and moves no field, so tests on
    // this dialog set the m_ fields by hand. A false result from the pull in OnOK is what keeps
    // the dialog open.
    bool DoDataExchange(bool pull) override {
        m_view.log.push_back(std::string("UpdateData ") + (pull ? "1" : "0"));
        return m_view.valid;
    }
    // Only a reference, so the view must outlive the dialog; the fixture sees to that by declaring
    // view before dialog.
    FakeView& m_view;
};

// Declaration order matters here: the fakes are built on log, profile on store, and dialog on all
// the rest, so dialog comes last and is destroyed first. GoogleTest builds a new fixture for each
// test, so state carries over only between the cases of a loop inside one test.
class ConfigFrame : public ::testing::Test {
  protected:
    // The body runs after the members are built, so the key is set once the dialog exists but
    // before a test body touches the profile.
    ConfigFrame() { profile.SetRegistryKey(kRegistryCompany); }
    // Looks in the store's document rather than through profile, so a test sees the stored type
    // (String or Dword) as well as the value. Null means nothing is stored under that name, which
    // tests use to show that a save did not happen.
    const RegValue* Stored(const std::string& name) {
        return store.document.Find(test::kConfigPath, name);
    }

    Log log;
    test::FakeRegistryStore store;
    CProfile profile{store, kAppName};
    FakeView view{log};
    ScriptedMessages messages{log};
    RecordingShell shell{log};
    ScriptedChooser chooser;
    LoggedExchangeDlg dialog{view,     profile,
                             messages, shell,
                             chooser,  {"https://zelm.example/donate", "support@zelm.example"}};
};

TEST_F(ConfigFrame, EachTabShowsExactlyItsControls) {
    // Start with every page control shown, so the first tab change has to hide the other pages
    // itself instead of finding them hidden.
    for (int id : PageControlsHideOrder())
        view.ShowControl(id, true);
    const std::set<int> allPageControls(PageControlsHideOrder().begin(),
                                        PageControlsHideOrder().end());
    // The set drops repeats, so this counts distinct ids, not the length of the hide order.
    EXPECT_EQ(allPageControls.size(), 33u);
    for (int tab = 0; tab < 4; ++tab) {
        SCOPED_TRACE(tab);
        view.tab = tab;
        // showOrder gathers ids across calls and is cleared for each tab. shown is left alone: the
        // controls of the previous tab must be gone because the dialog hid them.
        view.showOrder.clear();
        dialog.OnTabSelChange();
        const auto& page = ConfigPages()[static_cast<std::size_t>(tab)].controls;
        EXPECT_EQ(view.showOrder, page);
        EXPECT_EQ(view.shown, std::set<int>(page.begin(), page.end()));
        EXPECT_EQ(view.shown.count(kCtlSave), tab == 2 ? 1u : 0u);  // Save on "File List" only
    }
    // 7 lies past the four tabs: the old page is still hidden, and nothing is shown in its place.
    view.tab = 7;
    dialog.OnTabSelChange();
    EXPECT_TRUE(view.shown.empty());
}

TEST_F(ConfigFrame, SaveWritesTheListThenTheOptionsInOrder) {
    // A list of three saved over a list of five.
    for (int i = 0; i < 5; ++i) {
        profile.WriteProfileString(kConfigSection, FileNameKey(i), "/old/" + std::to_string(i));
    }
    // The five writes above are recorded too; drop them so that writes holds what OnSave does and
    // nothing else.
    store.writes.clear();
    view.items = {"/v/a.mp4", "/v/b.mp4", "/v/c.mp4"};
    view.slider = 2500;
    dialog.m_bListChanged = dialog.m_bOptionsChanged = true;
    dialog.m_bSpanMonitors = 1;
    dialog.m_nPasswordDelay = 15;
    dialog.m_nMouseSensitivity = 30;
    dialog.m_nVideoSize = 640;
    dialog.m_nVideoSizeNum = 1;
    dialog.m_bMaintainAspect = 1;
    dialog.OnSave();
    // List first, then options. Three rows give FileName0 to FileName2, then an empty FileName3 as
    // the end mark, then the count. Names and order are both compared, so a setting that is added
    // or moved in the save must be changed here too.
    EXPECT_EQ(store.writes,
              (std::vector<std::string>{"FileName0", "FileName1", "FileName2", "FileName3",
                                        "NumFiles", "Volume", "MMonitors", "Random", "Mute",
                                        "PasswordDelay", "MouseSensitivity", "VideoSize",
                                        "VideoSizeNum", "MaintainAspect"}));
    // Filling the list stops at the first empty entry, so this one keeps the leftover FileName4
    // from being read back.
    EXPECT_EQ(*Stored("FileName3"), RegValue::String(""));
    EXPECT_EQ(*Stored("FileName4"), RegValue::String("/old/4"));  // left as it was
    EXPECT_EQ(*Stored("NumFiles"), RegValue::Dword(3));
    EXPECT_EQ(*Stored("Volume"), RegValue::Dword(2500));
    EXPECT_EQ(*Stored("VideoSize"), RegValue::Dword(640));
    EXPECT_FALSE(dialog.m_bListChanged || dialog.m_bOptionsChanged);
    // This is the whole log: OnSave disables Save and exchanges no data, so it stores the m_
    // fields as they stand.
    EXPECT_EQ(log, Log{"Enable 1003 0"});
    // List and options share one batch. The count is not reset after the setup, so the five single
    // writes there add nothing to it.
    EXPECT_EQ(store.batches, 1);

    // Nothing changed: nothing written, Save disabled all the same.
    store.writes.clear();
    log.clear();
    dialog.OnSave();
    EXPECT_TRUE(store.writes.empty());
    EXPECT_EQ(log, Log{"Enable 1003 0"});
}

TEST_F(ConfigFrame, AnEmptyListSavesAnEmptyFirstEntry) {
    // view.items is empty, so the end mark falls on FileName0 and an older first entry would not
    // be read back.
    dialog.m_bListChanged = true;
    dialog.OnSave();
    EXPECT_EQ(*Stored("FileName0"), RegValue::String(""));
    EXPECT_EQ(*Stored("NumFiles"), RegValue::Dword(0));
}

// OnOK asks about the donation first, and Yes there ends the call with the dialog open. After No
// it asks about saving, but only if the list changed, then saves, pulls the data and closes. The
// save comes before the pull, so in the last case the options are stored although validation fails
// and the dialog stays open.
TEST_F(ConfigFrame, AcceptPaths) {
    struct Case {
        const char* name;
        bool list, options;
        // One answer per expected question, in order. The first case needs a single one, because
        // changed options alone raise no save question.
        std::deque<int> answers;
        bool valid;
        Log expected;
        bool listSaved, optionsSaved;
    };
    // The log prints a message box's style as a decimal number, so the expected text is built from
    // the same flags.
    const std::string q = std::to_string(kMbYesNo | kMbIconQuestion);
    const Case cases[] = {
        {"options only: saved silently",
         false,
         true,
         {kIdNo},
         true,
         {"Ask Make a donation " + q, "Enable 1003 0", "UpdateData 1", "EndDialog 1"},
         false,
         true},
        {"list changed, Yes",
         true,
         true,
         {kIdNo, kIdYes},
         true,
         {"Ask Make a donation " + q, "Ask Save Changes? " + q, "Enable 1003 0", "UpdateData 1",
          "EndDialog 1"},
         true,
         true},
        {"list changed, No: nothing saved",
         true,
         true,
         {kIdNo, kIdNo},
         true,
         {"Ask Make a donation " + q, "Ask Save Changes? " + q, "UpdateData 1", "EndDialog 1"},
         false,
         false},
        {"donation Yes: page opened, stays open",
         true,
         true,
         {kIdYes},
         true,
         {"Ask Make a donation " + q, "Open https://zelm.example/donate"},
         false,
         false},
        {"validation fails: stays open",
         false,
         true,
         {kIdNo},
         false,
         {"Ask Make a donation " + q, "Enable 1003 0", "UpdateData 1"},
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the store in place, so profile keeps referring to the same object. Without this,
        // Volume saved by the first case would still be found in the third, which expects nothing
        // saved.
        store = test::FakeRegistryStore();
        log.clear();
        view.items = {"/v/a.mp4"};
        view.valid = c.valid;
        messages.answers = c.answers;
        // Set anew for each case, since a save in an earlier one clears both flags.
        dialog.m_bListChanged = c.list;
        dialog.m_bOptionsChanged = c.options;
        dialog.OnOK();
        EXPECT_EQ(log, c.expected);
        // NumFiles is written by the list half of a save and Volume by the options half, so each
        // stands for its half.
        EXPECT_EQ(Stored("NumFiles") != nullptr, c.listSaved);
        EXPECT_EQ(Stored("Volume") != nullptr, c.optionsSaved);
    }
    // The log holds only the title and style of a question; its wording is kept in texts, which is
    // not cleared between cases, so the front is the first question of all.
    EXPECT_EQ(messages.texts.front(), kDonationQuestion);
}

TEST_F(ConfigFrame, CancelForgetsOptionChanges) {
    dialog.m_bOptionsChanged = true;
    messages.answers = {kIdYes};
    // The mark is dropped even though the answer Yes keeps the dialog open, so what a later OnOK
    // saves depends on changes made after this point.
    dialog.OnCancel();  // donation: stays open, options no longer marked
    EXPECT_EQ(log.back(), "Open https://zelm.example/donate");
    EXPECT_FALSE(dialog.m_bOptionsChanged);

    log.clear();
    messages.answers = {kIdNo};
    dialog.OnOK();  // saves none of the options changed before that Cancel
    EXPECT_EQ(Stored("Volume"), nullptr);

    log.clear();
    messages.answers = {kIdNo};
    dialog.OnCancel();
    // 2 is the result for Cancel, against 1 when OnOK closes the dialog.
    EXPECT_EQ(log.back(), "EndDialog 2");
}

TEST_F(ConfigFrame, SupportMail) {
    messages.answers = {kIdOk};
    dialog.OnSupportMail();
    EXPECT_EQ(log.back(), "Open mailto:support@zelm.example?subject=ZELM Response");
    EXPECT_EQ(messages.texts.back(), kSupportMailText);
    log.clear();
    messages.answers = {kIdCancel};
    dialog.OnSupportMail();
    EXPECT_EQ(log.size(), 1u);  // only the question
}

TEST(OpenFileResult, SplitsOneOrSeveralFilesAndDriveRoots) {
    using std::string;
    using Paths = std::vector<string>;
    // The length is passed explicitly because a string built from the bare literal would end at
    // the first null. The number is the offset of the first file name: here index 10 is the "a"
    // after the backslash.
    EXPECT_EQ(SplitOpenFileResult(string("C:\\Videos\\a.mpg\0\0", 18), 10),
              Paths{"C:\\Videos\\a.mpg"});
    // Several files: the folder, then the names, each ended by a null. The offset is 10 again, but
    // index 9 now holds a null instead of a backslash.
    EXPECT_EQ(SplitOpenFileResult(string("C:\\Videos\0b.avi\0a.mpg\0c.mov\0\0", 28), 10),
              (Paths{"C:\\Videos\\b.avi", "C:\\Videos\\a.mpg", "C:\\Videos\\c.mov"}));
    // A drive root already ends in a backslash, so the names are joined without adding another:
    // "D:\" and "a.mpg" give "D:\a.mpg".
    EXPECT_EQ(SplitOpenFileResult(string("D:\\\0a.mpg\0b.mpg\0\0", 17), 4),
              (Paths{"D:\\a.mpg", "D:\\b.mpg"}));
    EXPECT_EQ(SplitOpenFileResult(string("D:\\a.mpg\0\0", 10), 3), Paths{"D:\\a.mpg"});
    // An empty result gives no paths at all, not one empty path.
    EXPECT_TRUE(SplitOpenFileResult(string("\0", 1), 0).empty());
}

// The open-file dialog names a media pattern as the original list was shown; the original
// pattern gives the original text.
TEST(MediaFilter, TheTextNamesEachPatternOfItsList) {
    // EXPECT_STREQ compares up to the first null, so this checks the visible text and nothing
    // behind it. Semicolons in the pattern become commas, and the text ends in a space.
    EXPECT_STREQ(MediaFilterText("*.a").data(), "Media Files *.a ");
    EXPECT_STREQ(MediaFilterText("*.mpg;*.avi;*.dat;*.mpeg;*.mov;*.mp3").data(),
                 "Media Files *.mpg,*.avi,*.dat,*.mpeg,*.mov,*.mp3 ");
}

TEST_F(ConfigFrame, FillStopsAtTheFirstEmptyEntry) {
    // The gap at 2 hides the entry at 3, although it is stored and not empty.
    for (const auto& [i, path] : std::vector<std::pair<int, std::string>>{
             {0, "/v/a.mp4"}, {1, "/v/much-longer-name.mp4"}, {2, ""}, {3, "/v/d.mp4"}}) {
        profile.WriteProfileString(kConfigSection, FileNameKey(i), path);
    }
    dialog.FillFileList();
    EXPECT_EQ(view.items, (std::vector<std::string>{"/v/a.mp4", "/v/much-longer-name.mp4"}));
    // The extent follows the longest row: "/v/much-longer-name.mp4" has 23 characters, at 7 each,
    // which makes 161.
    EXPECT_EQ(view.extent, 23 * 7);
    // The four writes are the ones made by the setup loop.
    EXPECT_TRUE(store.writes.size() == 4u);  // filling writes nothing
}

TEST_F(ConfigFrame, AddAppendsTheChosenFilesAndRemembersTheFolder) {
    dialog.OnAdd();  // cancelled
    // With no folder remembered yet, the chooser opens in "\".
    EXPECT_EQ(chooser.folders, std::vector<std::string>{"\\"});
    EXPECT_TRUE(view.items.empty());
    EXPECT_EQ(Stored("Last Directory"), nullptr);
    EXPECT_FALSE(dialog.m_bListChanged);

    view.items = {"/v/a.mp4"};
    // One of the two files is listed already; it is appended again, and the chooser's order is
    // kept.
    chooser.answer = ChosenFiles{{"/v/b.mp4", "/v/a.mp4"}, "/v"};
    dialog.OnAdd();
    EXPECT_EQ(view.items, (std::vector<std::string>{"/v/a.mp4", "/v/b.mp4", "/v/a.mp4"}));
    EXPECT_EQ(*Stored("Last Directory"), RegValue::String("/v"));
    EXPECT_TRUE(dialog.m_bListChanged);
    EXPECT_EQ(log.back(), "Enable 1003 1");
    dialog.OnAdd();
    // The second Add opens in the folder that the first one stored.
    EXPECT_EQ(chooser.folders.back(), "/v");
}

TEST_F(ConfigFrame, DeleteAndClearAllAskFirst) {
    view.items = {"a", "b", "c"};
    view.selection = 1;
    messages.answers = {kIdNo};
    dialog.OnDelete();
    EXPECT_EQ(view.items.size(), 3u);
    EXPECT_FALSE(dialog.m_bListChanged);

    messages.answers = {kIdYes};
    dialog.OnDelete();
    EXPECT_EQ(view.items, (std::vector<std::string>{"a", "c"}));
    // After a removal nothing is selected, so the next Delete has no row to act on.
    EXPECT_EQ(view.selection, -1);
    EXPECT_TRUE(dialog.m_bListChanged);

    // Nothing selected: still asks, removes nothing, marks the list changed.
    dialog.m_bListChanged = false;
    messages.answers = {kIdYes};
    dialog.OnDelete();
    EXPECT_EQ(view.items.size(), 2u);
    EXPECT_TRUE(dialog.m_bListChanged);
    EXPECT_EQ(messages.texts.back(), kConfirmText);

    // Clear All saves at once, pending options included.
    dialog.m_bOptionsChanged = true;
    messages.answers = {kIdYes};
    dialog.OnClearAll();
    EXPECT_TRUE(view.items.empty());
    EXPECT_EQ(*Stored("FileName0"), RegValue::String(""));
    EXPECT_EQ(*Stored("NumFiles"), RegValue::Dword(0));
    // Nothing earlier in this test writes Volume, so its presence shows that Clear All ran the
    // options half of the save as well.
    EXPECT_NE(Stored("Volume"), nullptr);
    EXPECT_FALSE(dialog.m_bListChanged || dialog.m_bOptionsChanged);
    EXPECT_EQ(log.back(), "Enable 1003 0");
}

TEST_F(ConfigFrame, MovesAtTheEndsChangeNothing) {
    view.items = {"a", "b", "c"};
    struct Case {
        bool up;
        int selection;
        std::vector<std::string> items;
        int selectedAfter;
        bool changed;
    };
    // The first four cases change nothing: the top row up, the bottom row down, and no selection
    // (-1) either way. In the last two the selection follows the moved row: "c" going up from 2
    // gives a, c, b with row 1 selected.
    const Case cases[] = {
        {true, 0, {"a", "b", "c"}, 0, false},  {true, -1, {"a", "b", "c"}, -1, false},
        {false, 2, {"a", "b", "c"}, 2, false}, {false, -1, {"a", "b", "c"}, -1, false},
        {true, 2, {"a", "c", "b"}, 1, true},   {false, 0, {"b", "a", "c"}, 1, true},
    };
    for (const auto& c : cases) {
        view.items = {"a", "b", "c"};
        view.selection = c.selection;
        dialog.m_bListChanged = false;
        log.clear();
        c.up ? dialog.OnMoveUp() : dialog.OnMoveDown();
        EXPECT_EQ(view.items, c.items);
        EXPECT_EQ(view.selection, c.selectedAfter);
        // A real move still sets the flag, so OnOK will ask whether to save the new order.
        EXPECT_EQ(dialog.m_bListChanged, c.changed);
        EXPECT_TRUE(log.empty());  // moves never enable Save
    }
}

TEST_F(ConfigFrame, OpensWithTheDefaultsOfAnEmptyStore) {
    dialog.OnInitDialog("2100");
    EXPECT_EQ(view.tabs,
              (std::vector<std::string>{"General", "Video Size", "File List", "Volume"}));
    EXPECT_FALSE(view.linkUnderlined);
    EXPECT_TRUE(view.items.empty());
    EXPECT_EQ(view.slider, 1000);
    EXPECT_EQ(view.sliderRange, (std::pair{0, 7000}));
    EXPECT_EQ(view.spinPosition[kCtlPasswordDelaySpin], 10);
    EXPECT_EQ(view.spinPosition[kCtlMouseSensitivitySpin], 25);
    EXPECT_EQ(dialog.m_nVideoSizeNum, 7);  // "Full Screen"
    EXPECT_EQ(dialog.m_bMaintainAspect, 1);
    // One check for three flags: for values of 0 or 1, a sum of 0 means all are off.
    EXPECT_EQ(dialog.m_bSpanMonitors + dialog.m_bRandom + dialog.m_bMute, 0);
    EXPECT_EQ(dialog.m_strVersion, "2100");
    // Filling the controls on opening must not count as a change, or OnOK would ask to save a list
    // nobody touched.
    EXPECT_FALSE(dialog.m_bOptionsChanged || dialog.m_bListChanged);
    // One monitor: "Span All Monitors" stays disabled, and the record is written.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Enable 1008 1"), 0);
    EXPECT_EQ(*Stored("MMonitors"), RegValue::Dword(0));
    EXPECT_EQ(*Stored("NumMonitors"), RegValue::Dword(1));
    EXPECT_EQ(Stored("Volume"), nullptr);  // the default is not written

    // Opens the same dialog again with a second monitor. The log is cleared first, so the one
    // enabling counted below belongs to this opening.
    view.monitors = 2;
    log.clear();
    dialog.OnInitDialog("2100");
    EXPECT_EQ(std::count(log.begin(), log.end(), "Enable 1008 1"), 1);
}

TEST_F(ConfigFrame, StoredValuesOutOfRange) {
    profile.WriteProfileInt(kConfigSection, "PasswordDelay", 100);
    // One past the slider's maximum of 7000. Unlike the delay, it is not cut to the nearest limit
    // but replaced by the default of 1000, which is also written back.
    profile.WriteProfileInt(kConfigSection, "Volume", 7001);
    dialog.OnInitDialog("2100");
    EXPECT_EQ(view.spinPosition[kCtlPasswordDelaySpin], 60);  // shown within the range
    EXPECT_EQ(dialog.m_nPasswordDelay, 100);                  // kept as stored
    EXPECT_EQ(view.slider, 1000);
    EXPECT_EQ(*Stored("Volume"), RegValue::Dword(1000));  // repaired at once
}

TEST_F(ConfigFrame, SizeButtonsThatDoNotFitTheScreen) {
    struct Case {
        int width, height, videoSize, storedIndex, expectedIndex;
        std::vector<int> disabled;
    };
    // Button ids run from 1024 in index order. On a 1024 wide screen a stored 1280 falls back to
    // index 3, the widest size that fits. On 1280x960 index 5 stays selected though its button is
    // disabled. A 300 wide screen is narrower than the smallest size, 320, so the choice becomes
    // 6, the original size. The stored 1 with index 7 is a mode, not a width, and is kept.
    const Case cases[] = {
        {1024, 768, 1280, 5, 3, {1028, 1029}},
        {1280, 960, 1280, 5, 5, {1029}},  // widths alone decide whether to fall back
        {800, 600, 1152, 4, 2, {1027, 1028, 1029}},
        {300, 200, 640, 1, 6, {1024, 1025, 1026, 1027, 1028, 1029}},
        {1024, 768, 1, 7, 7, {1028, 1029}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(FallbackSizeIndex(c.videoSize, c.storedIndex, c.width, c.height),
                  c.expectedIndex);
        store = test::FakeRegistryStore();
        profile.WriteProfileInt(kConfigSection, "VideoSize", c.videoSize);
        profile.WriteProfileInt(kConfigSection, "VideoSizeNum", c.storedIndex);
        view.width = c.width;
        view.height = c.height;
        log.clear();
        dialog.OnInitDialog("2100");
        std::vector<int> disabled;
        // These are the nine size buttons. Opening logs other events too, so the disabled ones are
        // picked out by id instead of comparing the whole log.
        for (int id = 1024; id <= 1032; ++id) {
            if (std::count(log.begin(), log.end(), "Enable " + std::to_string(id) + " 0")) {
                disabled.push_back(id);
            }
        }
        EXPECT_EQ(disabled, c.disabled);
        EXPECT_EQ(dialog.m_nVideoSizeNum, c.expectedIndex);
        EXPECT_EQ(dialog.m_nVideoSize, c.videoSize);  // unchanged until a click
        // 1033 is the aspect check box; it is disabled when the original size ends up selected,
        // here only in the 300x200 case.
        EXPECT_EQ(std::count(log.begin(), log.end(), "Enable 1033 0"),
                  c.expectedIndex == 6 ? 1 : 0);
    }
}

TEST_F(ConfigFrame, SizeRadioSideEffects) {
    struct Case {
        int index;
        int videoSize;
        int aspectBefore, aspectAfter;
        bool aspectEnabled;
    };
    // Indexes 0 to 5 store a width, while 6, 7 and 8 store the modes 0, 1 and 2. 320 and 640
    // switch the aspect flag on; the other cases leave it as it was. 6 and 8 disable its check box
    // without clearing the flag.
    const Case cases[] = {{0, 320, 0, 1, true},  {1, 640, 0, 1, true}, {2, 800, 0, 0, true},
                          {5, 1280, 1, 1, true}, {6, 0, 1, 1, false},  {7, 1, 0, 0, true},
                          {8, 2, 0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        dialog.m_bMaintainAspect = c.aspectBefore;
        dialog.m_bOptionsChanged = false;
        log.clear();
        dialog.OnSizeRadio(c.index);
        EXPECT_EQ(dialog.m_nVideoSizeNum, c.index);
        EXPECT_EQ(dialog.m_nVideoSize, c.videoSize);
        EXPECT_EQ(dialog.m_bMaintainAspect, c.aspectAfter);
        EXPECT_TRUE(dialog.m_bOptionsChanged);
        // The pull comes first so that input not read yet reaches the fields; otherwise the
        // closing push would overwrite it with old values.
        EXPECT_EQ(log, (Log{"UpdateData 1", c.aspectEnabled ? "Enable 1033 1" : "Enable 1033 0",
                            "UpdateData 0"}));
    }
}

TEST_F(ConfigFrame, UpDownsSetThePendingValuesAndTheSliderIsReadAtSave) {
    dialog.OnVScroll(kCtlPasswordDelaySpin, 33);
    dialog.OnVScroll(kCtlMouseSensitivitySpin, 7);
    dialog.OnVScroll(kCtlVolume, 1234);  // stores nothing: read from the slider at save
    EXPECT_EQ(dialog.m_nPasswordDelay, 33);
    EXPECT_EQ(dialog.m_nMouseSensitivity, 7);
    EXPECT_TRUE(dialog.m_bOptionsChanged);
    // Differs from the 1234 passed above, so the 0 stored below can only come from the slider
    // itself.
    view.slider = 0;
    dialog.OnSave();
    EXPECT_EQ(*Stored("Volume"), RegValue::Dword(0));  // top of the slider: no attenuation
    EXPECT_EQ(*Stored("PasswordDelay"), RegValue::Dword(33));

    // The save has just cleared the flag, so it is this call that sets it again.
    dialog.OnOptionCheck();
    EXPECT_TRUE(dialog.m_bOptionsChanged);
}

}  // namespace
}  // namespace zelm
