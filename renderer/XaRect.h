#pragma once
// A rectangle in pixels as Windows' RECT lays it out: left, top, right,
// bottom, with right and bottom exclusive. Pane rectangles, the painter's
// rectangles and the device's source and destination rectangles are all one.
#include <cstdint>

struct XaRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};
