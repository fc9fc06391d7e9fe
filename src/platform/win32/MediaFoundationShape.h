// What a Media Foundation media type says of the picture's shape, for the logic that places it.
#pragma once

#include "platform/win32/MediaFoundationEntries.h"
#include "player/VideoShape.h"

namespace zelm {

// The stored frame (MF_MT_FRAME_SIZE, or the part of it shown, MF_MT_MINIMUM_DISPLAY_APERTURE,
// where the type gives one), the pixels' shape (MF_MT_PIXEL_ASPECT_RATIO, square when
// not given) and the turn (MF_MT_VIDEO_ROTATION: counter-clockwise degrees, none when not given).
// A type without a frame size gives a shape of 0 x 0.
VideoShape ReadVideoShape(IMFMediaType& type);
// The shape of a source's stream, from its current type.
VideoShape ReadVideoShape(IMFStreamDescriptor& stream);

}  // namespace zelm
