/*
 * Turns requests and answers into single packets and back by copying fixed structures byte for
 * byte, so both ends must share one memory layout. A request is a header followed by the raw path,
 * whose length is not sent but follows from the packet's size; an answer is one structure of fixed
 * size. The socket must keep message boundaries, since each send and each receive stands for one
 * whole packet. No state is kept between calls.
 */
#include "platform/player/PlayerProtocol.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace zelm {

namespace {

// The fixed part of each packet; a request's path follows its header.
struct RequestHeader {
    std::uint32_t op;
    std::uint32_t graph;
    std::int64_t values[4];
    double seconds;
};

struct AnswerPacket {
    std::uint32_t ok;
    // Fills the gap that aligning the 64-bit values would otherwise leave, so that every byte sent
    // is a set one.
    std::uint32_t reserved;
    std::int64_t values[2];
    double seconds;
};

bool SendPacket(int fd, const void* data, std::size_t size, int flags) {
    ssize_t sent;
    while ((sent = send(fd, data, size, MSG_NOSIGNAL | flags)) < 0 && errno == EINTR) {
    }
    // A full socket under MSG_DONTWAIT ends here as false too, with -1 sent.
    return sent == static_cast<ssize_t>(size);
}

// One packet of at most largest bytes into buffer (resized to what arrived); false on the end
// or an error. One byte more is asked for, so that a longer packet shows as too long.
bool ReceivePacket(int fd, std::vector<char>& buffer, std::size_t largest) {
    // For an answer of 32 bytes 33 are asked for: a packet of 50 arrives cut to 33, and the
    // caller's size check refuses it.
    buffer.resize(largest + 1);
    ssize_t got;
    while ((got = recv(fd, buffer.data(), buffer.size(), 0)) < 0 && errno == EINTR) {
    }
    if (got <= 0)
        return false;
    buffer.resize(static_cast<std::size_t>(got));
    return true;
}

}  // namespace

bool SendRequest(int fd, const PlayerRequest& request) {
    if (request.path.size() > kMaxPlayerPath)
        return false;
    RequestHeader header{
        static_cast<std::uint32_t>(request.op), request.graph, {}, request.seconds};
    std::memcpy(header.values, request.values, sizeof header.values);
    std::vector<char> packet(sizeof header + request.path.size());
    std::memcpy(packet.data(), &header, sizeof header);
    std::memcpy(packet.data() + sizeof header, request.path.data(), request.path.size());
    return SendPacket(fd, packet.data(), packet.size(), MSG_DONTWAIT);
}

bool SendAnswer(int fd, const PlayerAnswer& answer) {
    AnswerPacket packet{answer.ok ? 1u : 0u, 0, {}, answer.seconds};
    std::memcpy(packet.values, answer.values, sizeof packet.values);
    return SendPacket(fd, &packet, sizeof packet, 0);
}

std::optional<PlayerRequest> ReceiveRequest(int fd) {
    std::vector<char> buffer;
    if (!ReceivePacket(fd, buffer, sizeof(RequestHeader) + kMaxPlayerPath) ||
        buffer.size() < sizeof(RequestHeader) ||
        buffer.size() > sizeof(RequestHeader) + kMaxPlayerPath) {
        return std::nullopt;
    }
    RequestHeader header;
    std::memcpy(&header, buffer.data(), sizeof header);
    PlayerRequest request;
    request.op = static_cast<PlayerOp>(header.op);
    request.graph = header.graph;
    std::memcpy(request.values, header.values, sizeof request.values);
    request.seconds = header.seconds;
    // With a header of 48 bytes, a packet of 58 carries a path of 10; one of exactly 48 gives an
    // empty path.
    request.path.assign(buffer.data() + sizeof header, buffer.size() - sizeof header);
    return request;
}

std::optional<PlayerAnswer> ReceiveAnswer(int fd) {
    std::vector<char> buffer;
    if (!ReceivePacket(fd, buffer, sizeof(AnswerPacket)) || buffer.size() != sizeof(AnswerPacket))
        return std::nullopt;
    AnswerPacket packet;
    std::memcpy(&packet, buffer.data(), sizeof packet);
    PlayerAnswer answer;
    answer.ok = packet.ok != 0;
    std::memcpy(answer.values, packet.values, sizeof answer.values);
    answer.seconds = packet.seconds;
    return answer;
}

}  // namespace zelm
