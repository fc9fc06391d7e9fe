/*
 * Works out the size a picture is shown at: pixel shape first, then rotation.
 */
#include "player/PictureShape.h"

#include <cmath>

#include "player/PlayerProtocol.h"

namespace zelm {

namespace {

long Stretched(long side, double factor) {
    // The limit is applied while the value is still a double, since converting one too large for
    // long is undefined.
    const double stretched = std::round(static_cast<double>(side) * factor);
    const auto limit = static_cast<double>(kMaxPictureSide);
    return static_cast<long>(stretched < limit ? stretched : limit);
}

}  // namespace

void DisplaySize(const StoredPicture& stored, long& width, long& height) {
    width = stored.width;
    height = stored.height;
    const double aspect = stored.pixelAspect;
    if (aspect > 1.0 && std::isfinite(aspect))
        width = Stretched(width, aspect);
    else if (aspect > 0.0 && aspect < 1.0)
        height = Stretched(height, 1.0 / aspect);
    // The remainder keeps its sign in C++: -90 gives -90, then 270, a quarter turn.
    const long turn = ((stored.rotation % 360) + 360) % 360;
    if (turn == 90 || turn == 270) {
        const long across = width;
        width = height;
        height = across;
    }
}

}  // namespace zelm
