#include "player/VideoShape.h"

#include <cstdint>

namespace zelm {

namespace {

// a * num / den, rounded to the nearest; 0 when past kMaxSeenSide.
long Scaled(long a, std::uint32_t num, std::uint32_t den) {
    const std::uint64_t value = (static_cast<std::uint64_t>(a) * num + den / 2) / den;
    return value > static_cast<std::uint64_t>(kMaxSeenSide) ? 0 : static_cast<long>(value);
}

}  // namespace

VideoSize SeenSize(const VideoShape& shape, bool upright) {
    VideoSize seen{shape.width, shape.height};
    if (shape.width <= 0 || shape.height <= 0 || shape.width > kMaxSeenSide ||
        shape.height > kMaxSeenSide) {
        return seen;
    }
    const std::uint32_t x = shape.pixelAspectX, y = shape.pixelAspectY;
    if (x > 0 && y > 0) {
        if (x > y) {
            if (const long w = Scaled(shape.width, x, y))
                seen.width = w;
        } else if (y > x) {
            if (const long h = Scaled(shape.height, y, x))
                seen.height = h;
        }
    }
    if (upright && (shape.rotation == 90 || shape.rotation == 270))
        seen = {seen.height, seen.width};
    return seen;
}

}  // namespace zelm
