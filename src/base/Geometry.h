// Screen geometry in pixels: points and rectangles as the window system gives them.
#pragma once

namespace zelm {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Left and top inclusive, right and bottom exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Rect&) const = default;
};

// Where a box of this size stands centred on area, moved as little as needed to lie within
// bounds (its top-left corner within them when it is larger than they are).
inline Point CentredWithin(Rect area, Size box, Rect bounds) {
    int left = area.left + (area.right - area.left - box.width) / 2;
    int top = area.top + (area.bottom - area.top - box.height) / 2;
    if (left + box.width > bounds.right)
        left = bounds.right - box.width;
    if (top + box.height > bounds.bottom)
        top = bounds.bottom - box.height;
    return {left < bounds.left ? bounds.left : left, top < bounds.top ? bounds.top : top};
}

}  // namespace zelm
