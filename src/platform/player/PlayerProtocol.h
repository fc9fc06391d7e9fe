// What the saver and its player process say to each other over a local packet socket: one
// request, one answer, each a single packet. The saver asks; the player answers each request
// in order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zelm {

// One request per call of the media-graph interfaces the saver uses.
enum class PlayerOp : std::uint32_t {
    Create = 1,  // answer: values[0] is the new graph's number
    Render,      // path; answer: ok
    VideoSize,   // answer: values[0], values[1] (ok false: no size)
    Owner,       // values[0]: window
    Style,       // values[0]: style bits
    Position,    // values[0..3]: left, top, width, height
    Visible,     // values[0]: 0 or 1
    HideCursor,  // values[0]: 0 or 1
    Volume,      // values[0]: attenuation
    Run,
    Stop,
    CurrentPosition,  // answer: seconds
    StopTime,         // answer: seconds
    Seek,             // seconds
    Release,
    KeepPicture,  // the service's: the current picture stays until the next file shows
};

struct PlayerRequest {
    PlayerOp op = PlayerOp::Create;
    std::uint32_t graph = 0;
    std::int64_t values[4] = {0, 0, 0, 0};
    double seconds = 0.0;
    std::string path;
};

inline PlayerRequest MakeRequest(PlayerOp op, std::uint32_t graph = 0) {
    PlayerRequest request;
    request.op = op;
    request.graph = graph;
    return request;
}

struct PlayerAnswer {
    bool ok = false;
    std::int64_t values[2] = {0, 0};
    double seconds = 0.0;
};

// Longer paths than this cannot be opened anywhere; a request with one is refused.
inline constexpr std::size_t kMaxPlayerPath = 32768;

// Each sends one packet; false when the other side is gone. Never raises SIGPIPE. A request
// never waits: a player so far behind that its socket is full has failed.
bool SendRequest(int fd, const PlayerRequest& request);
bool SendAnswer(int fd, const PlayerAnswer& answer);
// Each reads one packet; nothing when the other side is gone or sent something malformed.
std::optional<PlayerRequest> ReceiveRequest(int fd);
std::optional<PlayerAnswer> ReceiveAnswer(int fd);

}  // namespace zelm
