/*
 * Checks a media service that puts two others behind one interface and picks, file by file, which
 * of them plays. The first test goes through the player's BuildGraph and ReleaseGraph and compares
 * the whole call log; the others call the pair directly and take its graph through RenderFile and
 * Release. Scripts set on the two fakes decide who fails, and their reference counts tell whose
 * graph is alive. The service keeps what it learned about file types, so in the second test the
 * order of the files is part of the check.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeFolders.h"
#include "FakePlayback.h"
#include "FakeRegistryStore.h"
#include "player/FallbackMedia.h"
#include "player/SharedFunctions.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

using test::CallLog;

// Playback's own build and release through the pair, each service scripted to fail or not. Both
// fakes write to one log, so the order across them shows; their reference counts show whose
// interfaces playback holds.
TEST(FallbackMedia, EachFileIsBuiltByTheFirstServiceThatCan) {
    // Both services are initialized up front, hence two CoInitialize, but only one graph is
    // created: when the first plays the file, the second is not asked for a graph at all.
    const CallLog firstOnly = {
        "CoInitialize",        "CoInitialize",        "CreateFilterGraph",
        "RenderFile /v/a.mp4", "Query IBasicVideo",   "Query IVideoWindow",
        "Query IBasicAudio",   "Query IMediaControl", "Query IMediaPosition"};
    // The refused graph is released before the second service creates its own, so two graphs for
    // one file do not exist side by side.
    const CallLog secondAfterARefusal = {
        "CoInitialize",        "CoInitialize",          "CreateFilterGraph",
        "RenderFile /v/a.mp4", "Release IGraphBuilder", "CreateFilterGraph",
        "RenderFile /v/a.mp4", "Query IBasicVideo",     "Query IVideoWindow",
        "Query IBasicAudio",   "Query IMediaControl",   "Query IMediaPosition"};
    // Two CreateFilterGraph calls in a row with no Release between them: the first call gave no
    // graph, so there is nothing to give back and the file is opened once only.
    const CallLog secondWithoutAFirstGraph = {
        "CoInitialize",        "CoInitialize",        "CreateFilterGraph",  "CreateFilterGraph",
        "RenderFile /v/a.mp4", "Query IBasicVideo",   "Query IVideoWindow", "Query IBasicAudio",
        "Query IMediaControl", "Query IMediaPosition"};
    // After both refusals both graphs are released and no interface is queried, which leaves
    // nothing held although BuildGraph failed.
    const CallLog neither = {"CoInitialize",        "CoInitialize",          "CreateFilterGraph",
                             "RenderFile /v/a.mp4", "Release IGraphBuilder", "CreateFilterGraph",
                             "RenderFile /v/a.mp4", "Release IGraphBuilder"};
    // The first's graph plays only some streams: it goes before the second opens the file.
    const CallLog secondWithAPicture = {
        "CoInitialize",        "CoInitialize",          "CreateFilterGraph",
        "RenderFile /v/a.mp4", "Release IGraphBuilder", "CreateFilterGraph",
        "RenderFile /v/a.mp4", "Query IBasicVideo",     "GetVideoSize",
        "Release IBasicVideo", "Query IBasicVideo",     "Query IVideoWindow",
        "Query IBasicAudio",   "Query IMediaControl",   "Query IMediaPosition"};
    // The third graph comes from the first service again. Its partial graph was already released
    // to let the second try, so the file has to be rendered anew; playing some streams is better
    // than playing none.
    const CallLog partAgainAfterARefusal = {
        "CoInitialize",        "CoInitialize",          "CreateFilterGraph",
        "RenderFile /v/a.mp4", "Release IGraphBuilder", "CreateFilterGraph",
        "RenderFile /v/a.mp4", "Release IGraphBuilder", "CreateFilterGraph",
        "RenderFile /v/a.mp4", "Query IBasicVideo",     "Query IVideoWindow",
        "Query IBasicAudio",   "Query IMediaControl",   "Query IMediaPosition"};
    // Here the second does render the file, but its picture has width 0. The size query and its
    // IBasicVideo are released, then the second's graph, and the first service builds its partial
    // graph once more.
    const CallLog partAgainWithoutASecondPicture = {
        "CoInitialize",        "CoInitialize",          "CreateFilterGraph",
        "RenderFile /v/a.mp4", "Release IGraphBuilder", "CreateFilterGraph",
        "RenderFile /v/a.mp4", "Query IBasicVideo",     "GetVideoSize",
        "Release IBasicVideo", "Release IGraphBuilder", "CreateFilterGraph",
        "RenderFile /v/a.mp4", "Query IBasicVideo",     "Query IVideoWindow",
        "Query IBasicAudio",   "Query IMediaControl",   "Query IMediaPosition"};
    // The calls member refers to the logs above instead of copying them. A playing file holds 6
    // references on one service: the graph builder and the five interfaces queried from it. The
    // other service must stand at 0.
    const struct {
        const char* what;
        bool firstCreateFails, firstRenderFails, firstInPart, secondRenderFails;
        long secondWidth;
        bool built;
        const CallLog& calls;
        int firstHeld, secondHeld;  // references while the file plays
    } cases[] = {
        {"the first plays it", false, false, false, false, 640, true, firstOnly, 6, 0},
        {"the first refuses it", false, true, false, false, 640, true, secondAfterARefusal, 0, 6},
        {"the first has no graph", true, false, false, false, 640, true, secondWithoutAFirstGraph,
         0, 6},
        {"neither plays it", false, true, false, true, 640, false, neither, 0, 0},
        {"the first plays a part, the second all", false, false, true, false, 640, true,
         secondWithAPicture, 0, 6},
        {"the first plays a part, the second nothing", false, false, true, true, 640, true,
         partAgainAfterARefusal, 6, 0},
        {"the first plays a part, the second no picture", false, false, true, false, 0, true,
         partAgainWithoutASecondPicture, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CallLog log;
        test::FakeMedia first(log), second(log);
        // The scripts are set before BuildGraph, since the choice between the services is made
        // while the graph is built.
        first.script.createFails = c.firstCreateFails;
        first.script.renderFails = c.firstRenderFails;
        first.script.renderInPart = c.firstInPart;
        second.script.renderFails = c.secondRenderFails;
        second.script.videoWidth = c.secondWidth;
        FallbackMediaService media(first, second);
        test::FakeRegistryStore store;
        CProfile profile(store, kAppName);
        test::FakeHost host(log);
        test::ScriptedRandom random;
        test::FakeFolders folders;
        CSharedFunctions player({media, profile, random, host, folders});

        EXPECT_EQ(player.BuildGraph("/v/a.mp4"), c.built);
        // The logs are compared whole, so an extra, absent or reordered call fails the case, not
        // just a wrong service.
        EXPECT_EQ(log, c.calls);
        EXPECT_EQ(first.liveReferences, c.firstHeld);
        EXPECT_EQ(second.liveReferences, c.secondHeld);

        // Emptied here so that the checks below see only what ReleaseGraph does.
        log.clear();
        player.ReleaseGraph();
        EXPECT_EQ(first.liveReferences, 0);
        EXPECT_EQ(second.liveReferences, 0);
        EXPECT_EQ(log.back(), "CoUninitialize");
        // One CoUninitialize for each service, matching the two CoInitialize. This holds for the
        // failed build too, so ReleaseGraph has to balance the initialization even when no graph
        // exists.
        EXPECT_EQ(std::count(log.begin(), log.end(), "CoUninitialize"), 2);
    }
}

// One service's life: a type the first could not build and the second could is not asked of
// the first again; nothing else is remembered.
TEST(FallbackMedia, ATypeOnlyTheSecondBuiltGoesToItFirstForTheRestOfTheRun) {
    enum Builder { kNone, kFirst, kSecond };
    // The steps run in order against one service and depend on each other: the fourth counts on
    // the type learned in the first. A step put in between or moved can change the counts expected
    // after it.
    const struct {
        const char* path;
        bool firstFails, firstInPart, secondFails;
        int firstAsked, secondAsked;  // RenderFile calls
        Builder built;
    } steps[] = {
        {"/v/a.MP4", true, false, false, 1, 1, kSecond},   // remembered: mp4
        {"/v/b.mp4", false, false, false, 0, 1, kSecond},  // whatever the first could do now
        {"/v/c.avi", false, false, false, 1, 0, kFirst},   // another type
        {"/v/d.mp4", false, false, true, 1, 1, kFirst},    // the second fails: the first again
        {"/v/e.mp4", true, false, false, 0, 1, kSecond},   // still the second's
        {"/v/f.mkv", true, false, true, 1, 1, kNone},      // a bad file, not a type
        {"/v/g.mkv", false, false, false, 1, 0, kFirst},
        {"/v/h.avi", false, true, false, 1, 1, kSecond},  // a part: the first keeps the type
        {"/v/i.avi", false, false, false, 1, 0, kFirst},
        {"/v.d/clip", true, false, false, 1, 1, kSecond},  // no extension: nothing to remember
        {"/v.d/more", false, false, false, 1, 0, kFirst},
    };
    // Separate logs, because an entry does not say which service wrote it and here the calls are
    // counted for each one.
    CallLog firstLog, secondLog;
    test::FakeMedia first(firstLog), second(secondLog);
    FallbackMediaService media(first, second);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.path);
        firstLog.clear();
        secondLog.clear();
        first.script.renderFails = step.firstFails;
        first.script.renderInPart = step.firstInPart;
        second.script.renderFails = step.secondFails;
        const std::string render = std::string("RenderFile ") + step.path;
        // CreateFilterGraph is given no path, so the type can steer the choice only once
        // RenderFile is called.
        IGraphBuilder* graph = media.CreateFilterGraph();
        EXPECT_EQ(graph->RenderFile(step.path), step.built != kNone);
        EXPECT_EQ(std::count(firstLog.begin(), firstLog.end(), render), step.firstAsked);
        EXPECT_EQ(std::count(secondLog.begin(), secondLog.end(), render), step.secondAsked);
        // Just 1 reference, not 6 as in playback: the graph is used directly and no further
        // interfaces are queried from it.
        EXPECT_EQ(first.liveReferences, step.built == kFirst ? 1 : 0);
        EXPECT_EQ(second.liveReferences, step.built == kSecond ? 1 : 0);
        graph->Release();
        EXPECT_EQ(first.liveReferences + second.liveReferences, 0);
    }
}

// The second RenderFile is refused although neither fake is scripted to fail: a graph that already
// plays a file does not take another.
TEST(FallbackMedia, AGraphPlaysOneFileAndAKeptPictureIsAskedOfBoth) {
    CallLog log;
    test::FakeMedia first(log), second(log);
    FallbackMediaService media(first, second);
    IGraphBuilder* graph = media.CreateFilterGraph();
    ASSERT_TRUE(graph->RenderFile("/v/a.mp4"));
    EXPECT_FALSE(graph->RenderFile("/v/b.mp4"));
    graph->Release();
    // The refused second file must not leave a reference behind either.
    EXPECT_EQ(first.liveReferences, 0);

    log.clear();
    media.KeepPictureForNextFile();
    // Two entries, one from each service, since which of them builds the next file is settled only
    // when that file is opened.
    EXPECT_EQ(log, (CallLog{"KeepPictureForNextFile", "KeepPictureForNextFile"}));
}

}  // namespace
}  // namespace zelm
