#include "player/VideoShape.h"

#include <cstdint>
#include <numeric>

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

VideoShape ShapeOfPictureAspect(long width, long height, long aspectX, long aspectY) {
    VideoShape shape;
    shape.width = width;
    shape.height = height;
    if (width <= 0 || height <= 0 || aspectX <= 0 || aspectY <= 0 || width > kMaxSeenSide ||
        height > kMaxSeenSide || aspectX > kMaxSeenSide || aspectY > kMaxSeenSide) {
        return shape;
    }
    // The pixel's width to its height: the picture's aspect over the frame's.
    std::uint64_t x = static_cast<std::uint64_t>(aspectX) * static_cast<std::uint64_t>(height);
    std::uint64_t y = static_cast<std::uint64_t>(aspectY) * static_cast<std::uint64_t>(width);
    const std::uint64_t common = std::gcd(x, y);
    x /= common;
    y /= common;
    if (x <= UINT32_MAX && y <= UINT32_MAX) {
        shape.pixelAspectX = static_cast<std::uint32_t>(x);
        shape.pixelAspectY = static_cast<std::uint32_t>(y);
    }
    return shape;
}

}  // namespace zelm
