#pragma once
// The one picture layout of the station: packed planar 4:2:0 (I420), a luma
// plane of w x h bytes, then U and V planes of ((w + 1) / 2) x ((h + 1) / 2)
// bytes each. Decoders, scaler, dewarpers, preview and renderers all use it.
#include <cstddef>
#include <cstdint>

static_assert(sizeof(size_t) >= 8, "picture sizes are computed in 64 bits");

// Pictures wider or taller than this are refused everywhere: nothing the
// station shows comes near it, and the buffers stay far below 2 GiB.
inline constexpr int kMaxPictureSide = 16384;

// Size of a w x h picture; 0 when a side is not positive.
size_t GetI420BufferSize(int64_t width, int64_t height);

// Both sides between 1 and kMaxPictureSide.
bool IsPictureSizeAllowed(int64_t width, int64_t height);

struct I420Layout {
    size_t lumaSize = 0;
    size_t chromaWidth = 0;
    size_t chromaHeight = 0;
    size_t chromaSize = 0;
    size_t total = 0;
};
I420Layout I420LayoutOf(int64_t width, int64_t height);

// Turns a picture by 180 degrees in place: each plane is reversed end for end.
// False, and nothing changed, when the size is not allowed or the buffer is
// smaller than the picture.
bool TurnI420Picture180(uint8_t* picture, size_t bufferSize, int width, int height);
