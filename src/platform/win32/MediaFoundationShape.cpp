/*
 * Reads a picture's size, pixel shape and turn from a media type's attributes; the stream overload
 * takes the stream's current type and hands it to the type overload. Each attribute is asked for
 * on its own, so one that is missing leaves its part of the shape as it was.
 */
#include "platform/win32/MediaFoundationShape.h"

namespace zelm {

VideoShape ReadVideoShape(IMFMediaType& type) {
    VideoShape shape;
    UINT32 width = 0, height = 0;
    if (SUCCEEDED(MFGetAttributeSize(&type, MF_MT_FRAME_SIZE, &width, &height))) {
        shape.width = static_cast<long>(width);
        shape.height = static_cast<long>(height);
    }
    // A decoder's frame can be larger than the picture (1920 x 1088 for 1080 lines): the part
    // shown is its display aperture, where one is given.
    MFVideoArea area{};
    // The aperture counts only when the blob has exactly this structure's size and its area fits
    // in the frame. Without a frame size the shape is 0 x 0, so no aperture is taken either.
    UINT32 bytes = 0;
    if (SUCCEEDED(type.GetBlob(MF_MT_MINIMUM_DISPLAY_APERTURE, reinterpret_cast<UINT8*>(&area),
                               sizeof area, &bytes)) &&
        bytes == sizeof area && area.Area.cx > 0 && area.Area.cy > 0 &&
        area.Area.cx <= shape.width && area.Area.cy <= shape.height) {
        shape.width = area.Area.cx;
        shape.height = area.Area.cy;
    }
    UINT32 x = 1, y = 1;
    if (SUCCEEDED(MFGetAttributeRatio(&type, MF_MT_PIXEL_ASPECT_RATIO, &x, &y))) {
        shape.pixelAspectX = x;
        shape.pixelAspectY = y;
    }
    UINT32 rotation = 0;
    if (SUCCEEDED(type.GetUINT32(MF_MT_VIDEO_ROTATION, &rotation)))
        shape.rotation = rotation;
    return shape;
}

VideoShape ReadVideoShape(IMFStreamDescriptor& stream) {
    VideoShape shape;
    IMFMediaTypeHandler* handler = nullptr;
    IMFMediaType* type = nullptr;
    if (SUCCEEDED(stream.GetMediaTypeHandler(&handler)) &&
        SUCCEEDED(handler->GetCurrentMediaType(&type))) {
        shape = ReadVideoShape(*type);
        type->Release();
    }
    if (handler)
        handler->Release();
    return shape;
}

}  // namespace zelm
