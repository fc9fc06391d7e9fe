/*
 * Checks how a stored video frame's size becomes the size a viewer sees, once the pixel shape and
 * a quarter turn are applied. Each test walks a table of cases and compares the result as text.
 * The first feeds shapes straight to SeenSize; the other two first build the shape from a picture
 * aspect or a decimal pixel aspect, then pass it through SeenSize too. Unusable input is expected
 * to fall back to square pixels.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "player/VideoShape.h"

namespace zelm {
namespace {

// Joins both sides into one string, so a single comparison covers the pair and a failure prints
// both numbers.
std::string Text(VideoSize size) {
    return std::to_string(size.width) + " " + std::to_string(size.height);
}

TEST(VideoShape, TheSizeSeenFromTheStoredFrameThePixelShapeAndTheTurn) {
    // With upright false the turn is ignored and the sides keep their places; the pixel shape
    // still counts.
    struct Case {
        const char* what;
        VideoShape shape;
        bool upright;
        const char* seen;
    };
    // The pixel shape applies before the turn: 720x576 at 64:45 widens to 720 * 64 / 45 = 1024,
    // then a quarter turn gives 576x1024. Turning first would stretch the wrong side. A turn of
    // 450 is not wrapped round to 90, and a stored side past the bound comes back neither scaled
    // nor turned.
    const Case cases[] = {
        {"square pixels, no turn", {640, 360, 1, 1, 0}, true, "640 360"},
        {"a phone clip turned a quarter", {640, 360, 1, 1, 90}, true, "360 640"},
        {"the other quarter", {640, 360, 1, 1, 270}, true, "360 640"},
        {"upside down keeps its shape", {640, 360, 1, 1, 180}, true, "640 360"},
        {"a turn the renderer cannot make", {640, 360, 1, 1, 90}, false, "640 360"},
        {"wide pixels widen (PAL 16:9)", {720, 576, 64, 45, 0}, true, "1024 576"},
        {"tall pixels heighten (NTSC 4:3)", {720, 480, 8, 9, 0}, true, "720 540"},
        {"rounded to the nearest", {720, 576, 12, 11, 0}, true, "785 576"},  // 785.45
        {"the shape before the turn", {720, 576, 64, 45, 90}, true, "576 1024"},
        {"the shape without the turn", {720, 576, 64, 45, 90}, false, "1024 576"},
        {"a zero term is square", {640, 360, 0, 1, 0}, true, "640 360"},
        {"a zero term is square, the turn still counts", {640, 360, 3, 0, 90}, true, "360 640"},
        {"a turn that is no quarter", {640, 360, 1, 1, 45}, true, "640 360"},
        {"a turn of a full circle and more", {640, 360, 1, 1, 450}, true, "640 360"},
        {"a wide shape past the bound", {640, 360, 0xffffffffu, 1, 0}, true, "640 360"},
        {"a tall shape past the bound", {640, 360, 1, 0xffffffffu, 0}, true, "640 360"},
        {"no picture", {0, 0, 64, 45, 90}, true, "0 0"},
        {"a stored side past the bound", {100000, 10, 2, 1, 90}, true, "100000 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Text(SeenSize(c.shape, c.upright)), c.seen);
    }
}

// DirectShow's renderers give the picture's aspect, not the pixels'.
TEST(VideoShape, ThePixelShapeOfAFrameMeantForAPictureAspect) {
    struct Case {
        long width, height, aspectX, aspectY;
        const char* shape;
        const char* seen;
    };
    // The pixel shape is aspectX * height : aspectY * width in lowest terms: 16 * 576 : 9 * 720 is
    // 9216:6480, which divided by 144 is 64:45.
    const Case cases[] = {
        {720, 576, 16, 9, "64:45", "1024 576"},
        {720, 480, 4, 3, "8:9", "720 540"},
        {640, 480, 4, 3, "1:1", "640 480"},
        {640, 360, 640, 360, "1:1", "640 360"},  // a renderer that gives the frame itself
        {720, 576, 0, 9, "1:1", "720 576"},
        {720, 576, -16, 9, "1:1", "720 576"},
        {0, 576, 16, 9, "1:1", "0 576"},
        {720, 576, 100000, 9, "1:1", "720 576"},
        {65536, 65535, 65535, 65536, "1:1", "65536 65535"},  // past 32 bits once reduced
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        const VideoShape shape = ShapeOfPictureAspect(c.width, c.height, c.aspectX, c.aspectY);
        // The ratio is compared exactly, since rounding in the seen size could hide a small error
        // in it.
        EXPECT_EQ(std::to_string(shape.pixelAspectX) + ":" + std::to_string(shape.pixelAspectY),
                  c.shape);
        EXPECT_EQ(Text(SeenSize(shape, true)), c.seen);
    }
}

// libmpv gives the pixels' shape as a number.
TEST(VideoShape, ThePixelShapeGivenAsANumber) {
    struct Case {
        double pixelAspect;
        const char* seen;
    };
    // NaN compares false with every number, so a plain test for zero or less does not catch it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {1.0, "720 576"},         {64.0 / 45.0, "1024 576"},  // PAL 16:9
        {16.0 / 15.0, "768 576"},                             // PAL 4:3
        {8.0 / 9.0, "720 648"},                               // tall pixels heighten
        {0.0, "720 576"},         {-2.0, "720 576"},
        {nan, "720 576"},         {std::numeric_limits<double>::infinity(), "720 576"},
        {1e12, "720 576"},  // past 32 bits: square, never overflowing
        {1e-12, "720 576"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixelAspect);
        EXPECT_EQ(Text(SeenSize(ShapeOfPixelAspect(720, 576, c.pixelAspect), true)), c.seen);
    }
}

}  // namespace
}  // namespace zelm
