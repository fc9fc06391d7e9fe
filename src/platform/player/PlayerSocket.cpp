#include "platform/player/PlayerSocket.h"

#include <sys/socket.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace zelm {

namespace {

bool SendPacket(int fd, std::string_view packet, int flags) {
    ssize_t sent;
    while ((sent = send(fd, packet.data(), packet.size(), MSG_NOSIGNAL | flags)) < 0 &&
           errno == EINTR) {
    }
    return sent == static_cast<ssize_t>(packet.size());
}

// One packet of at most largest bytes; nothing on the end or an error. One byte more is asked
// for, so that a longer packet shows as too long.
std::optional<std::string> ReceivePacket(int fd, std::size_t largest) {
    std::string buffer(largest + 1, '\0');
    ssize_t got;
    while ((got = recv(fd, buffer.data(), buffer.size(), 0)) < 0 && errno == EINTR) {
    }
    if (got <= 0 || static_cast<std::size_t>(got) > largest)
        return std::nullopt;
    buffer.resize(static_cast<std::size_t>(got));
    return buffer;
}

}  // namespace

bool SendRequest(int fd, const PlayerRequest& request) {
    const std::optional<std::string> packet = EncodeRequest(request);
    return packet && SendPacket(fd, *packet, MSG_DONTWAIT);
}

bool SendAnswer(int fd, const PlayerAnswer& answer) {
    return SendPacket(fd, EncodeAnswer(answer), 0);
}

std::optional<PlayerRequest> ReceiveRequest(int fd) {
    const auto packet = ReceivePacket(fd, kRequestHeaderBytes + kMaxPlayerPath);
    return packet ? DecodeRequest(*packet) : std::nullopt;
}

std::optional<PlayerAnswer> ReceiveAnswer(int fd, PlayerOp op) {
    const auto packet = ReceivePacket(fd, kAnswerBytes);
    return packet ? DecodeAnswer(op, *packet) : std::nullopt;
}

}  // namespace zelm
