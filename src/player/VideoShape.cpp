/*
 * Works out the size a picture is seen at when its pixels are not square or it is turned on its
 * side. Two functions reduce a picture or pixel aspect to a whole-number ratio in a VideoShape,
 * and SeenSize applies it. Input they cannot use leaves the ratio as it was.
 */
#include "player/VideoShape.h"

#include <cmath>
#include <cstdint>
#include <numeric>

namespace zelm {

namespace {

// x:y reduced into shape; left square when either term does not fit 32 bits.
void SetPixelAspect(VideoShape& shape, std::uint64_t x, std::uint64_t y) {
    // Both callers pass terms of at least 1, so the divisor is never zero.
    const std::uint64_t common = std::gcd(x, y);
    x /= common;
    y /= common;
    if (x <= UINT32_MAX && y <= UINT32_MAX) {
        shape.pixelAspectX = static_cast<std::uint32_t>(x);
        shape.pixelAspectY = static_cast<std::uint32_t>(y);
    }
}

// a * num / den, rounded to the nearest; 0 when past kMaxSeenSide.
long Scaled(long a, std::uint32_t num, std::uint32_t den) {
    // Adding half of den rounds: 100 * 5 / 3 gives (500 + 1) / 3 = 167.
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
        // One side is stretched and the other kept, so neither shrinks: 720x576 at 64:45 becomes
        // 1024x576, and 720x480 at 8:9 becomes 720x540.
        if (x > y) {
            if (const long w = Scaled(shape.width, x, y))
                seen.width = w;
        } else if (y > x) {
            if (const long h = Scaled(shape.height, y, x))
                seen.height = h;
        }
    }
    // Swapped last, because the pixel aspect applies to the frame before it is turned.
    if (upright && (shape.rotation == 90 || shape.rotation == 270))
        seen = {seen.height, seen.width};
    return seen;
}

VideoShape ShapeOfPictureAspect(long width, long height, long aspectX, long aspectY) {
    VideoShape shape;
    shape.width = width;
    shape.height = height;
    // For 720x576 shown at 16:9, the terms below are 9216 and 6480, which reduce to 64:45.
    if (width <= 0 || height <= 0 || aspectX <= 0 || aspectY <= 0 || width > kMaxSeenSide ||
        height > kMaxSeenSide || aspectX > kMaxSeenSide || aspectY > kMaxSeenSide) {
        return shape;
    }
    // The pixel's width to its height: the picture's aspect over the frame's.
    SetPixelAspect(shape, static_cast<std::uint64_t>(aspectX) * static_cast<std::uint64_t>(height),
                   static_cast<std::uint64_t>(aspectY) * static_cast<std::uint64_t>(width));
    return shape;
}

VideoShape ShapeOfPixelAspect(long width, long height, double pixelAspect) {
    VideoShape shape;
    shape.width = width;
    shape.height = height;
    constexpr double kUnit = 65536;
    constexpr double kLargest = UINT32_MAX;
    if (!std::isfinite(pixelAspect) || pixelAspect <= 0)
        return shape;
    if (pixelAspect >= 1) {
        // The smaller term stays 65536, so 1.5 gives 98304:65536, or 3:2, and 0.5 gives 1:2. The
        // limit is tested before the cast, which is undefined for a double out of range.
        const double x = std::round(pixelAspect * kUnit);
        if (x <= kLargest)
            SetPixelAspect(shape, static_cast<std::uint64_t>(x), 65536);
    } else {
        const double y = std::round(kUnit / pixelAspect);
        if (y <= kLargest)
            SetPixelAspect(shape, 65536, static_cast<std::uint64_t>(y));
    }
    return shape;
}

}  // namespace zelm
