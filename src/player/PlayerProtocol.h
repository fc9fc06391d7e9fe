// What a program and its player process say to each other over a local packet socket: one
// request, one answer, each a single packet, answered in order. The program asks; the player
// plays each request on a media service of its own (see PlayerServer) and answers.
//
// Each operation is described once, in the table of PlayerProtocol.cpp: what its request
// carries, what its answer carries, and what the player does with it. Both sides go through the
// table: requests and answers that do not fit their operation are refused when they are read.
// The bytes are turned into requests and answers here, apart from the socket, so that what a
// media process sends can be checked on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "player/GraphInterfaces.h"
#include "player/VideoShape.h"

namespace zelm {

// The descriptors the player finds its socket and the write end of its pipe of notices on.
inline constexpr int kPlayerSocketFd = 3;
inline constexpr int kPlayerNoticeFd = 4;

// One request per call of the media-graph interfaces a program uses.
enum class PlayerOp : std::uint32_t {
    Create = 1,
    Render,
    VideoSize,
    Owner,
    Style,
    Position,
    Visible,
    HideCursor,
    Volume,
    Run,
    Stop,
    CurrentPosition,
    StopTime,
    Seek,
    Release,
    KeepPicture,
    NoSound,
};

struct PlayerRequest {
    PlayerOp op = PlayerOp::Create;
    std::uint32_t graph = 0;
    std::int64_t values[4] = {0, 0, 0, 0};
    double seconds = 0.0;
    std::string path;
};

struct PlayerAnswer {
    bool ok = false;
    std::int64_t values[2] = {0, 0};
    double seconds = 0.0;
};

// What a request carries besides its operation and graph.
enum class Carries {
    Nothing,
    Window,   // values[0]: a window id
    Number,   // values[0]: any number (a style, an attenuation)
    Flag,     // values[0]: 0 or 1
    Box,      // values[0..3]: left, top, width, height
    Seconds,  // seconds: a position
    Path,     // path: a file's full path, of at most kMaxPlayerPath bytes
};

// What an answer carries besides ok.
enum class Answers {
    Done,     // nothing: ok says whether the request was played
    Graph,    // values[0]: the new graph's number (1 or more), when ok
    Size,     // values[0], values[1]: the picture's width and height, when ok
    Seconds,  // seconds: a position or a length
};

// Where a request is played: on the service, on a new graph, on a graph, or the graph's end.
enum class Target { Service, NewGraph, Graph, EndGraph };

struct PlayerOperation {
    PlayerOp op;
    std::string_view name;
    Target target;
    Carries carries;
    Answers answers;
    // Plays a Graph request on the graph's interfaces and fills in its answer (ok is already
    // true); a service's or graph's own operation has none.
    void (*play)(GraphInterfaces& graph, const PlayerRequest& request, PlayerAnswer& answer);
    // Plays a Service request on the media service.
    void (*serve)(IMediaService& media) = nullptr;
};

// The operation's description; null for a number that names none.
const PlayerOperation* FindPlayerOperation(std::uint32_t op);

inline PlayerRequest MakeRequest(PlayerOp op, std::uint32_t graph = 0) {
    PlayerRequest request;
    request.op = op;
    request.graph = graph;
    return request;
}

// Longer paths than this cannot be opened anywhere; a request with one is refused.
inline constexpr std::size_t kMaxPlayerPath = 32768;
// The largest side of a picture an answer may report (the largest a picture is seen at); a
// larger one is malformed.
inline constexpr std::int64_t kMaxPictureSide = kMaxSeenSide;
// Sizes of the packets: a request is its header and its path.
inline constexpr std::size_t kRequestHeaderBytes = 48;
inline constexpr std::size_t kAnswerBytes = 32;

// The packet for a request or an answer. A request that does not fit its operation (a path
// where none is carried, a path too long) gives nothing.
std::optional<std::string> EncodeRequest(const PlayerRequest& request);
std::string EncodeAnswer(const PlayerAnswer& answer);
// A request or the answer to a request for op read from a packet; nothing when the packet does
// not fit: a wrong size, an unknown operation, values its operation does not allow.
std::optional<PlayerRequest> DecodeRequest(std::string_view packet);
std::optional<PlayerAnswer> DecodeAnswer(PlayerOp op, std::string_view packet);

}  // namespace zelm
