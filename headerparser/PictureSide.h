#pragma once
// The largest picture side any header reader here reports. Sides are computed
// in 64 bits from the header fields; a side of 0 or above this counts as a
// size that cannot be read, so a damaged header never makes a decoder
// allocate a huge picture.
#include <cstdint>

constexpr int64_t kMaxPictureSide = 16384;

inline bool IsUsablePictureSide(int64_t side)
{
    return side > 0 && side <= kMaxPictureSide;
}
