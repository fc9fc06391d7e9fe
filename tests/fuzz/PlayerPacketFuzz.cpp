// What a media process sends the lock: any packet, read as the answer to any request, and as a
// request. Whatever is accepted fits its operation and is the packet it was read from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "player/PlayerProtocol.h"

using namespace zelm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte names the request answered; the rest is the packet.
    const auto op = static_cast<PlayerOp>(data[0]);
    const std::string_view packet(reinterpret_cast<const char*>(data + 1), size - 1);
    const PlayerOperation* operation = FindPlayerOperation(data[0]);

    if (const auto answer = DecodeAnswer(op, packet)) {
        FUZZ_REQUIRE(operation != nullptr);
        FUZZ_REQUIRE(EncodeAnswer(*answer) == packet);
        if (answer->ok && operation->answers == Answers::Graph)
            FUZZ_REQUIRE(answer->values[0] >= 1 && answer->values[0] <= UINT32_MAX);
        if (answer->ok && operation->answers == Answers::Size) {
            for (std::int64_t side : answer->values)
                FUZZ_REQUIRE(side >= 0 && side <= kMaxPictureSide);
        }
    }
    if (const auto request = DecodeRequest(packet)) {
        const PlayerOperation* asked = FindPlayerOperation(static_cast<std::uint32_t>(request->op));
        FUZZ_REQUIRE(asked != nullptr);
        FUZZ_REQUIRE(request->path.size() <= kMaxPlayerPath);
        FUZZ_REQUIRE(asked->carries == Carries::Path || request->path.empty());
        FUZZ_REQUIRE(EncodeRequest(*request) == std::string(packet));
    }
    return 0;
}
