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
    const CallLog firstOnly = {
        "CoInitialize",        "CoInitialize",        "CreateFilterGraph",
        "RenderFile /v/a.mp4", "Query IBasicVideo",   "Query IVideoWindow",
        "Query IBasicAudio",   "Query IMediaControl", "Query IMediaPosition"};
    const CallLog secondAfterARefusal = {
        "CoInitialize",        "CoInitialize",          "CreateFilterGraph",
        "RenderFile /v/a.mp4", "Release IGraphBuilder", "CreateFilterGraph",
        "RenderFile /v/a.mp4", "Query IBasicVideo",     "Query IVideoWindow",
        "Query IBasicAudio",   "Query IMediaControl",   "Query IMediaPosition"};
    const CallLog secondWithoutAFirstGraph = {
        "CoInitialize",        "CoInitialize",        "CreateFilterGraph",  "CreateFilterGraph",
        "RenderFile /v/a.mp4", "Query IBasicVideo",   "Query IVideoWindow", "Query IBasicAudio",
        "Query IMediaControl", "Query IMediaPosition"};
    const CallLog neither = {"CoInitialize",        "CoInitialize",          "CreateFilterGraph",
                             "RenderFile /v/a.mp4", "Release IGraphBuilder", "CreateFilterGraph",
                             "RenderFile /v/a.mp4", "Release IGraphBuilder"};
    const struct {
        const char* what;
        bool firstCreateFails, firstRenderFails, secondRenderFails;
        bool built;
        const CallLog& calls;
        int firstHeld, secondHeld;  // references while the file plays
    } cases[] = {
        {"the first plays it", false, false, false, true, firstOnly, 6, 0},
        {"the first refuses it", false, true, false, true, secondAfterARefusal, 0, 6},
        {"the first has no graph", true, false, false, true, secondWithoutAFirstGraph, 0, 6},
        {"neither plays it", false, true, true, false, neither, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CallLog log;
        test::FakeMedia first(log), second(log);
        first.script.createFails = c.firstCreateFails;
        first.script.renderFails = c.firstRenderFails;
        second.script.renderFails = c.secondRenderFails;
        FallbackMediaService media(first, second);
        test::FakeRegistryStore store;
        CProfile profile(store, kAppName);
        test::FakeHost host(log);
        test::ScriptedRandom random;
        test::FakeFolders folders;
        CSharedFunctions player({media, profile, random, host, folders});

        EXPECT_EQ(player.BuildGraph("/v/a.mp4"), c.built);
        EXPECT_EQ(log, c.calls);
        EXPECT_EQ(first.liveReferences, c.firstHeld);
        EXPECT_EQ(second.liveReferences, c.secondHeld);

        log.clear();
        player.ReleaseGraph();
        EXPECT_EQ(first.liveReferences, 0);
        EXPECT_EQ(second.liveReferences, 0);
        EXPECT_EQ(log.back(), "CoUninitialize");
        EXPECT_EQ(std::count(log.begin(), log.end(), "CoUninitialize"), 2);
    }
}

TEST(FallbackMedia, AGraphPlaysOneFileAndAKeptPictureIsAskedOfBoth) {
    CallLog log;
    test::FakeMedia first(log), second(log);
    FallbackMediaService media(first, second);
    IGraphBuilder* graph = media.CreateFilterGraph();
    ASSERT_TRUE(graph->RenderFile("/v/a.mp4"));
    EXPECT_FALSE(graph->RenderFile("/v/b.mp4"));
    graph->Release();
    EXPECT_EQ(first.liveReferences, 0);

    log.clear();
    media.KeepPictureForNextFile();
    EXPECT_EQ(log, (CallLog{"KeepPictureForNextFile", "KeepPictureForNextFile"}));
}

}  // namespace
}  // namespace zelm
