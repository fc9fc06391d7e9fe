// The player protocol: each operation played on a graph's interfaces, and the packets a
// program and its player refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "FakePlayback.h"
#include "player/PlayerProtocol.h"

namespace zelm {
namespace {

using test::CallLog;

// Builds a request with the fixed second argument 7; values not listed keep what MakeRequest gave
// them. The copy loop checks no bound, so a list must not be longer than request.values. The
// longest here is Position's, with four.
PlayerRequest Request(PlayerOp op, std::initializer_list<std::int64_t> values = {},
                      double seconds = 0.0, std::string path = {}) {
    PlayerRequest request = MakeRequest(op, 7);
    std::size_t i = 0;
    for (std::int64_t value : values)
        request.values[i++] = value;
    request.seconds = seconds;
    request.path = std::move(path);
    return request;
}

// Lays an answer out byte by byte instead of calling EncodeAnswer, so that a test can put in an ok
// of 2 or a set reserved word. The fields are two 4-byte words at 0 and 4, two 8-byte integers at
// 8 and 16 and a double at 24, so kAnswerBytes must be at least 32.
std::string AnswerPacket(std::uint32_t ok, std::uint32_t reserved, std::int64_t a, std::int64_t b,
                         double seconds) {
    std::string packet(kAnswerBytes, '\0');
    std::memcpy(packet.data(), &ok, 4);
    std::memcpy(packet.data() + 4, &reserved, 4);
    std::memcpy(packet.data() + 8, &a, 8);
    std::memcpy(packet.data() + 16, &b, 8);
    std::memcpy(packet.data() + 24, &seconds, 8);
    return packet;
}

class PlayerProtocol : public ::testing::Test {
  protected:
    void SetUp() override {
        graph.m_pGraphBuilder = media.CreateFilterGraph();
        ASSERT_TRUE(graph.QueryInterfaces());
        // Drops whatever setting up the graph logged, so that a test's log holds its own calls
        // alone.
        log.clear();
    }
    // googletest runs this even when the assertion in SetUp fails, so ReleaseInterfaces also has
    // to cope with a graph whose query did not succeed.
    void TearDown() override { graph.ReleaseInterfaces(); }

    // The request as the player reads it, played on the graph.
    PlayerAnswer Play(const PlayerRequest& sent) {
        const auto packet = EncodeRequest(sent);
        EXPECT_TRUE(packet);
        // value_or hands the decoder an empty packet when encoding failed, instead of reading an
        // empty optional.
        const auto request = DecodeRequest(packet.value_or(""));
        EXPECT_TRUE(request);
        // EXPECT_TRUE lets the function go on after a failure, so the return below keeps an empty
        // request from being dereferenced; the caller then gets a default answer.
        PlayerAnswer answer;
        if (!request)
            return answer;
        // The result is used without a null check, so a test may pass only operations that the
        // table holds.
        const PlayerOperation* operation = FindPlayerOperation(static_cast<std::uint32_t>(sent.op));
        EXPECT_EQ(operation->target, Target::Graph);
        // Success is assumed before the call, and an operation reports failure by clearing ok. The
        // empty Render path and the bad picture sizes rely on this.
        answer.ok = true;
        operation->play(graph, *request, answer);
        return answer;
    }

    // Members are built in this order and destroyed in reverse, so the log outlives the fake media
    // that was given it.
    CallLog log;
    test::FakeMedia media{log};
    GraphInterfaces graph;
};

// The expected strings follow the fake's own formats: the owner is logged in decimal, so 0x1c00005
// appears as 29360133, while the style stays in hexadecimal and seconds get six decimals.
TEST_F(PlayerProtocol, EachGraphOperationReachesItsCallWithItsValues) {
    media.script.stopTime = 12.5;
    const struct {
        PlayerRequest request;
        std::string call;
    } cases[] = {
        {Request(PlayerOp::Render, {}, 0, "/media/a \"b\"\\c.mp4"),
         "RenderFile /media/a \"b\"\\c.mp4"},
        {Request(PlayerOp::VideoSize), "GetVideoSize"},
        {Request(PlayerOp::Owner, {0x1c00005}), "put_Owner 29360133"},
        {Request(PlayerOp::Style, {0x44000000}), "put_WindowStyle 0x44000000"},
        {Request(PlayerOp::Position, {-5, 32, 1280, 960}), "SetWindowPosition -5 32 1280 960"},
        {Request(PlayerOp::Visible, {1}), "put_Visible 1"},
        {Request(PlayerOp::HideCursor, {0}), "HideCursor 0"},
        {Request(PlayerOp::Volume, {-10000}), "put_Volume -10000"},
        {Request(PlayerOp::Run), "Run"},
        {Request(PlayerOp::Stop), "Stop"},
        {Request(PlayerOp::CurrentPosition), "get_CurrentPosition"},
        {Request(PlayerOp::StopTime), "get_StopTime"},
        {Request(PlayerOp::Seek, {}, 3.25), "put_CurrentPosition 3.250000"},
    };
    for (const auto& c : cases) {
        // Clearing for each case and comparing the whole log shows that an operation makes its one
        // call and no other.
        log.clear();
        Play(c.request);
        EXPECT_EQ(log, CallLog{c.call}) << c.call;
    }
    // The scripted 12.5 has to come back in the answer's seconds, while a picture's size comes
    // back as width in values[0] and height in values[1].
    EXPECT_EQ(Play(Request(PlayerOp::StopTime)).seconds, 12.5);
    const PlayerAnswer size = Play(Request(PlayerOp::VideoSize));
    EXPECT_TRUE(size.ok);
    EXPECT_EQ(size.values[0], 640);
    EXPECT_EQ(size.values[1], 480);
    EXPECT_FALSE(Play(Request(PlayerOp::Render, {}, 0, "")).ok);  // the fake fails an empty path
}

TEST_F(PlayerProtocol, APictureWithoutASizeOrTooLargeIsNoSize) {
    // Just the width is changed, so one bad side is enough to fail the answer. The values lie
    // directly outside the range at its upper end, kMaxPictureSide + 1, and below zero at the
    // other.
    for (long side : {-1L, static_cast<long>(kMaxPictureSide) + 1}) {
        media.script.videoWidth = side;
        EXPECT_FALSE(Play(Request(PlayerOp::VideoSize)).ok) << side;
    }
}

TEST(PlayerPackets, RequestsThatDoNotFitTheirOperationAreRefused) {
    // Writes the operation at byte 0 and the first value at byte 8, and leaves the rest zero, so a
    // case differs from a valid header only in what it sets.
    auto header = [](std::uint32_t op, std::int64_t value) {
        std::string packet(kRequestHeaderBytes, '\0');
        std::memcpy(packet.data(), &op, 4);
        std::memcpy(packet.data() + 8, &value, 8);
        return packet;
    };
    // The plain header must pass first; otherwise the refusals below could all come from a fault
    // in the helper.
    EXPECT_TRUE(DecodeRequest(header(static_cast<std::uint32_t>(PlayerOp::Run), 0)));
    // NoSound + 1 counts on NoSound being the last operation: one added after it would make that
    // packet name a real operation. Likewise 47 must stay below kRequestHeaderBytes.
    const struct {
        const char* what;
        std::string packet;
    } refused[] = {
        {"no operation 0", header(0, 0)},
        {"no operation past the last",
         header(static_cast<std::uint32_t>(PlayerOp::NoSound) + 1, 0)},
        {"a short header", header(static_cast<std::uint32_t>(PlayerOp::Run), 0).substr(0, 47)},
        {"a path where none is carried",
         header(static_cast<std::uint32_t>(PlayerOp::Run), 0) + "x"},
        {"a flag of 2", header(static_cast<std::uint32_t>(PlayerOp::Visible), 2)},
        {"a path too long", header(static_cast<std::uint32_t>(PlayerOp::Render), 0) +
                                std::string(kMaxPlayerPath + 1, 'a')},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(DecodeRequest(c.packet)) << c.what;
    // The sending side keeps the same path rules as the receiving side. A path of exactly
    // kMaxPlayerPath characters still passes, and one more is refused.
    EXPECT_FALSE(EncodeRequest(Request(PlayerOp::Stop, {}, 0, "/a.mp4")));
    EXPECT_FALSE(
        EncodeRequest(Request(PlayerOp::Render, {}, 0, std::string(kMaxPlayerPath + 1, 'a'))));
    EXPECT_TRUE(EncodeRequest(Request(PlayerOp::Render, {}, 0, std::string(kMaxPlayerPath, 'a'))));
}

TEST(PlayerPackets, AnswersThatDoNotFitTheirRequestAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values are judged by the operation asked, and only when ok is 1: Create refuses 0 and 1LL <<
    // 32, the first number needing a 33rd bit, yet accepts -9 beside an ok of 0.
    const struct {
        const char* what;
        PlayerOp op;
        std::string packet;
        bool accepted;
    } cases[] = {
        {"a new graph", PlayerOp::Create, AnswerPacket(1, 0, 1, 0, 0), true},
        {"graph number 0", PlayerOp::Create, AnswerPacket(1, 0, 0, 0, 0), false},
        {"a graph number past 32 bits", PlayerOp::Create, AnswerPacket(1, 0, 1LL << 32, 0, 0),
         false},
        {"no graph, whatever its values", PlayerOp::Create, AnswerPacket(0, 0, -9, 0, 0), true},
        {"a size", PlayerOp::VideoSize, AnswerPacket(1, 0, 1920, 1080, 0), true},
        {"a negative size", PlayerOp::VideoSize, AnswerPacket(1, 0, -1, 1080, 0), false},
        {"a size too large", PlayerOp::VideoSize, AnswerPacket(1, 0, 1, kMaxPictureSide + 1, 0),
         false},
        {"a position that is not a number", PlayerOp::CurrentPosition,
         AnswerPacket(1, 0, 0, 0, nan), true},
        {"ok that is neither 0 nor 1", PlayerOp::Run, AnswerPacket(2, 0, 0, 0, 0), false},
        {"the reserved word set", PlayerOp::Run, AnswerPacket(1, 5, 0, 0, 0), false},
        {"a short packet", PlayerOp::Run, AnswerPacket(1, 0, 0, 0, 0).substr(1), false},
        {"a long packet", PlayerOp::Run, AnswerPacket(1, 0, 0, 0, 0) + "x", false},
    };
    for (const auto& c : cases) {
        const auto answer = DecodeAnswer(c.op, c.packet);
        EXPECT_EQ(answer.has_value(), c.accepted) << c.what;
        if (answer) {
            // Encoding an accepted answer must give back the same bytes, so the -9 of a failed
            // Create has to survive decoding. Comparing bytes also works for the NaN position,
            // which would never compare equal as a double.
            EXPECT_EQ(EncodeAnswer(*answer), c.packet) << c.what;
        }
    }
}

}  // namespace
}  // namespace zelm
