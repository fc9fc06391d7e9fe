#include "platform/win32/MediaFoundationShape.h"

namespace zelm {

VideoShape ReadVideoShape(IMFMediaType& type) {
    VideoShape shape;
    UINT32 width = 0, height = 0;
    if (SUCCEEDED(MFGetAttributeSize(&type, MF_MT_FRAME_SIZE, &width, &height))) {
        shape.width = static_cast<long>(width);
        shape.height = static_cast<long>(height);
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
