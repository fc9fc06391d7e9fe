// The player protocol's packets on a local packet socket (SOCK_SEQPACKET): one packet a request
// or an answer. What the packets hold is the protocol's (player/PlayerProtocol.h).
#pragma once

#include <optional>

#include "player/PlayerProtocol.h"

namespace zelm {

// Each sends one packet; false when the other side is gone or the request does not fit its
// operation. Never raises SIGPIPE. A request never waits: a player so far behind that its
// socket is full has failed.
bool SendRequest(int fd, const PlayerRequest& request);
bool SendAnswer(int fd, const PlayerAnswer& answer);
// Each reads one packet; nothing when the other side is gone or sent something malformed (for
// an answer: one that does not fit the request for op).
std::optional<PlayerRequest> ReceiveRequest(int fd);
std::optional<PlayerAnswer> ReceiveAnswer(int fd, PlayerOp op);

}  // namespace zelm
