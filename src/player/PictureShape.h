// The size a picture is seen at, from the size its file stores it at.
#pragma once

namespace zelm {

// A video stream as a file stores it: its decoded size, the shape of one pixel (its width over
// its height; 1 for square pixels) and the turn, in degrees clockwise, that stands it upright.
struct StoredPicture {
    long width = 0;
    long height = 0;
    double pixelAspect = 1.0;
    long rotation = 0;
};

// The picture as it is meant to be seen: widened (or heightened) to square pixels, and with
// width and height exchanged when it is turned by a quarter either way. Wide pixels stretch
// the width and tall pixels the height, so that no line of the stored picture is lost. A
// pixel shape that is not a positive number counts as square; a stretched side is at most
// kMaxPictureSide.
void DisplaySize(const StoredPicture& stored, long& width, long& height);

}  // namespace zelm
