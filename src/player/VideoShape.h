// A picture's shape as its file describes it, and the size it is seen at. Placement works from
// the size seen: a phone clip stored on its side is seen upright, and a clip whose pixels are not
// square is seen at its meant width or height.
#pragma once

#include <cstdint>

namespace zelm {

// What a file says of its picture.
struct VideoShape {
    long width = 0, height = 0;  // the stored frame, in pixels
    // The shape of one stored pixel, width to height; 1:1 for square pixels.
    std::uint32_t pixelAspectX = 1, pixelAspectY = 1;
    // How far the stored picture is turned counter-clockwise, in degrees: 0, 90, 180 or 270.
    std::uint32_t rotation = 0;
};

struct VideoSize {
    long width = 0, height = 0;
};

// The largest side a stored or seen size may have; a shape past it is taken as stored.
inline constexpr long kMaxSeenSide = 65536;

// The size the picture is seen at. The pixels' shape widens the frame where they are wide and
// heightens it where they are tall, so that no stored pixel is lost (720 x 576 at 64:45 is
// 1024 x 576; 720 x 480 at 8:9 is 720 x 540). Width and height are then swapped for a quarter
// turn, but only where the picture on screen is turned (upright is false when whatever draws it
// cannot turn it: then it is seen on its side). A pixel shape with a zero term, a rotation that is
// not a quarter turn and a side past kMaxSeenSide count as square pixels, no turn and the stored
// size.
VideoSize SeenSize(const VideoShape& shape, bool upright);

// A width x height frame meant to be seen at the picture aspect aspectX:aspectY (as DirectShow's
// renderers say it, 16:9 for a 720 x 576 frame of wide pixels): its pixels' shape, reduced.
// Square pixels where a term is not positive or the reduced shape does not fit 32 bits.
VideoShape ShapeOfPictureAspect(long width, long height, long aspectX, long aspectY);

// A width x height frame whose pixels' shape is given as a number, their width over their height
// (as libmpv gives it): that shape to within 1/65536, reduced. Square pixels where the number is
// not positive and finite or the shape does not fit 32 bits.
VideoShape ShapeOfPixelAspect(long width, long height, double pixelAspect);

}  // namespace zelm
