/*
 * Turns media-graph calls into byte packets and back, and checks their contents at both ends. One
 * table drives it: each row ties an operation to its target, to what its request carries and its
 * answer returns, and, for most, to the function that performs it. Encoding and decoding a request
 * find the row by number and apply the same check. An answer does not name its operation, so
 * DecodeAnswer has to be told which request it belongs to.
 */
#include "player/PlayerProtocol.h"

#include <cstring>
#include <iterator>

namespace zelm {

namespace {

// Shorthands for the table's players.
long Value(const PlayerRequest& request, int index) {
    return static_cast<long>(request.values[index]);
}

// Create and release have no function here, because they make and end the graph that the other
// rows work on. The graph functions use their interface pointers without a null check, so apart
// from render, which needs just the builder, they may run only after QueryInterfaces has
// succeeded.
constexpr PlayerOperation kOperations[] = {
    {PlayerOp::Create, "create", Target::NewGraph, Carries::Nothing, Answers::Graph, nullptr},
    {PlayerOp::Render, "render", Target::Graph, Carries::Path, Answers::Done,
     [](GraphInterfaces& g, const PlayerRequest& r, PlayerAnswer& a) {
         a.ok = g.m_pGraphBuilder->RenderFile(r.path);
     }},
    {PlayerOp::VideoSize, "video size", Target::Graph, Carries::Nothing, Answers::Size,
     [](GraphInterfaces& g, const PlayerRequest&, PlayerAnswer& a) {
         // GetVideoSize leaves both numbers alone when there is no video, so starting at -1 tells
         // "no video" (ok stays false) from a real size of 0.
         long width = -1, height = -1;
         g.m_pBasicVideo->GetVideoSize(width, height);
         a.ok = width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide;
         a.values[0] = a.ok ? width : 0;
         a.values[1] = a.ok ? height : 0;
     }},
    {PlayerOp::Owner, "owner", Target::Graph, Carries::Window, Answers::Done,
     [](GraphInterfaces& g, const PlayerRequest& r, PlayerAnswer&) {
         g.m_pVideoWindow->put_Owner(static_cast<WindowHandle>(r.values[0]));
     }},
    {PlayerOp::Style, "style", Target::Graph, Carries::Number, Answers::Done,
     [](GraphInterfaces& g, const PlayerRequest& r, PlayerAnswer&) {
         g.m_pVideoWindow->put_WindowStyle(Value(r, 0));
     }},
    {PlayerOp::Position, "position", Target::Graph, Carries::Box, Answers::Done,
     [](GraphInterfaces& g, const PlayerRequest& r, PlayerAnswer&) {
         g.m_pVideoWindow->SetWindowPosition(Value(r, 0), Value(r, 1), Value(r, 2), Value(r, 3));
     }},
    {PlayerOp::Visible, "visible", Target::Graph, Carries::Flag, Answers::Done,
     [](GraphInterfaces& g, const PlayerRequest& r, PlayerAnswer&) {
         g.m_pVideoWindow->put_Visible(r.values[0] != 0);
     }},
    {PlayerOp::HideCursor, "hide cursor", Target::Graph, Carries::Flag, Answers::Done,
     [](GraphInterfaces& g, const PlayerRequest& r, PlayerAnswer&) {
         g.m_pVideoWindow->HideCursor(r.values[0] != 0);
     }},
    {PlayerOp::Volume, "volume", Target::Graph, Carries::Number, Answers::Done,
     [](GraphInterfaces& g, const PlayerRequest& r, PlayerAnswer&) {
         g.m_pBasicAudio->put_Volume(Value(r, 0));
     }},
    {PlayerOp::Run, "run", Target::Graph, Carries::Nothing, Answers::Done,
     [](GraphInterfaces& g, const PlayerRequest&, PlayerAnswer&) { g.m_pMediaControl->Run(); }},
    {PlayerOp::Stop, "stop", Target::Graph, Carries::Nothing, Answers::Done,
     [](GraphInterfaces& g, const PlayerRequest&, PlayerAnswer&) { g.m_pMediaControl->Stop(); }},
    {PlayerOp::CurrentPosition, "current position", Target::Graph, Carries::Nothing,
     Answers::Seconds,
     [](GraphInterfaces& g, const PlayerRequest&, PlayerAnswer& a) {
         // Seconds travel unchecked in both directions, so special values get through, such as the
         // infinite stop time of a stream whose length is unknown.
         a.seconds = g.m_pMediaPosition->get_CurrentPosition();
     }},
    {PlayerOp::StopTime, "stop time", Target::Graph, Carries::Nothing, Answers::Seconds,
     [](GraphInterfaces& g, const PlayerRequest&, PlayerAnswer& a) {
         a.seconds = g.m_pMediaPosition->get_StopTime();
     }},
    {PlayerOp::Seek, "seek", Target::Graph, Carries::Seconds, Answers::Done,
     [](GraphInterfaces& g, const PlayerRequest& r, PlayerAnswer&) {
         g.m_pMediaPosition->put_CurrentPosition(r.seconds);
     }},
    {PlayerOp::Release, "release", Target::EndGraph, Carries::Nothing, Answers::Done, nullptr},
    // The service's: the current picture stays until the next file shows.
    {PlayerOp::KeepPicture, "keep picture", Target::Service, Carries::Nothing, Answers::Done,
     nullptr, [](IMediaService& m) { m.KeepPictureForNextFile(); }},
    // The service's: the graphs from now on open no sound output.
    {PlayerOp::NoSound, "no sound", Target::Service, Carries::Nothing, Answers::Done, nullptr,
     [](IMediaService& m) { m.PlayWithoutSound(); }},
};

// The table is in the operations' order, so that an operation's number finds its entry.
constexpr bool InOrder() {
    // Operation numbers start at 1 and run without gaps. A row moved, or inserted out of step with
    // the enum, stops the build instead of sending calls to the wrong function.
    std::uint32_t expected = 1;
    for (const PlayerOperation& operation : kOperations) {
        if (static_cast<std::uint32_t>(operation.op) != expected++)
            return false;
    }
    return true;
}
static_assert(InOrder());

// The fixed part of each packet, in the machine's own byte order: both ends are one build.
struct RequestHeader {
    // The two 32-bit fields come first so that the 64-bit ones after them are aligned without
    // padding: 4 + 4 + 32 + 8 = 48 bytes. Changing a field changes the packet for both ends.
    std::uint32_t op;
    std::uint32_t graph;
    std::int64_t values[4];
    double seconds;
};
static_assert(sizeof(RequestHeader) == kRequestHeaderBytes);

struct AnswerPacket {
    std::uint32_t ok;
    // Fills the gap that alignment would otherwise leave before the 64-bit values, so no unset
    // bytes are sent. It goes out as 0, and DecodeAnswer refuses anything else.
    std::uint32_t reserved;
    std::int64_t values[2];
    double seconds;
};
static_assert(sizeof(AnswerPacket) == kAnswerBytes);

// What a request's values may be for what it carries; values it does not carry may be anything
// (they are not read).
bool FitsCarried(Carries carries, const PlayerRequest& request) {
    // DecodeRequest takes whatever follows the header as the path, so this also refuses stray
    // bytes after an operation that carries none.
    if (carries != Carries::Path && !request.path.empty())
        return false;
    const std::int64_t* v = request.values;
    switch (carries) {
        case Carries::Flag:
            return v[0] == 0 || v[0] == 1;
        case Carries::Path:
            return request.path.size() <= kMaxPlayerPath;
        default:
            return true;
    }
}

bool FitsAnswered(Answers answers, const PlayerAnswer& answer) {
    // A failed answer is accepted whatever its values hold, so callers must look at ok before
    // reading them.
    if (!answer.ok)
        return true;
    const std::int64_t* v = answer.values;
    switch (answers) {
        case Answers::Graph:
            // A graph's number has to fit the 32-bit graph field of later requests, and 0 is never
            // a valid one.
            return v[0] >= 1 && v[0] <= static_cast<std::int64_t>(UINT32_MAX);
        case Answers::Size:
            return v[0] >= 0 && v[1] >= 0 && v[0] <= kMaxPictureSide && v[1] <= kMaxPictureSide;
        default:
            return true;
    }
}

}  // namespace

const PlayerOperation* FindPlayerOperation(std::uint32_t op) {
    // The number may come straight from a packet, so it is checked before it is used as an index.
    // Operation 1 is at index 0.
    if (op < 1 || op > std::size(kOperations))
        return nullptr;
    return &kOperations[op - 1];
}

std::optional<std::string> EncodeRequest(const PlayerRequest& request) {
    const PlayerOperation* operation = FindPlayerOperation(static_cast<std::uint32_t>(request.op));
    // The sender applies the receiver's own check, so a request that would be refused there is
    // reported here and never sent.
    if (!operation || !FitsCarried(operation->carries, request))
        return std::nullopt;
    RequestHeader header{
        static_cast<std::uint32_t>(request.op), request.graph, {}, request.seconds};
    std::memcpy(header.values, request.values, sizeof header.values);
    std::string packet(reinterpret_cast<const char*>(&header), sizeof header);
    // No length is written: the path is simply the rest of the packet, so whatever carries packets
    // must keep their boundaries.
    packet += request.path;
    return packet;
}

std::string EncodeAnswer(const PlayerAnswer& answer) {
    AnswerPacket packet{answer.ok ? 1u : 0u, 0, {}, answer.seconds};
    std::memcpy(packet.values, answer.values, sizeof packet.values);
    return std::string(reinterpret_cast<const char*>(&packet), sizeof packet);
}

std::optional<PlayerRequest> DecodeRequest(std::string_view packet) {
    if (packet.size() < sizeof(RequestHeader))
        return std::nullopt;
    RequestHeader header;
    // Copied out instead of read in place, because the packet's bytes need not be aligned for
    // 64-bit fields.
    std::memcpy(&header, packet.data(), sizeof header);
    const PlayerOperation* operation = FindPlayerOperation(header.op);
    if (!operation)
        return std::nullopt;
    PlayerRequest request;
    request.op = operation->op;
    request.graph = header.graph;
    std::memcpy(request.values, header.values, sizeof request.values);
    request.seconds = header.seconds;
    request.path.assign(packet.substr(sizeof header));
    if (!FitsCarried(operation->carries, request))
        return std::nullopt;
    return request;
}

std::optional<PlayerAnswer> DecodeAnswer(PlayerOp op, std::string_view packet) {
    const PlayerOperation* operation = FindPlayerOperation(static_cast<std::uint32_t>(op));
    // An answer has no variable part, so its size must match exactly, whereas a request may be
    // longer than its header.
    if (!operation || packet.size() != sizeof(AnswerPacket))
        return std::nullopt;
    AnswerPacket raw;
    std::memcpy(&raw, packet.data(), sizeof raw);
    // Only 0 and 1 are ever written for ok, so another number means the bytes are not an answer
    // from EncodeAnswer.
    if (raw.ok > 1 || raw.reserved != 0)
        return std::nullopt;
    PlayerAnswer answer;
    answer.ok = raw.ok != 0;
    std::memcpy(answer.values, raw.values, sizeof answer.values);
    answer.seconds = raw.seconds;
    if (!FitsAnswered(operation->answers, answer))
        return std::nullopt;
    return answer;
}

}  // namespace zelm
