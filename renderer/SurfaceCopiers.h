#pragma once
// Writers of an I420 picture into a locked surface of each format the
// renderer can use, the format table the renderer tries in order, and the
// BT.601 video-range conversion the X8R8G8B8 writer and the software device
// share.
#include <cstdint>

#include "renderer/RenderDevice.h"

namespace xarender {

// (I420 source, width, height, locked bits, pitch)
using SurfaceCopier = void (*)(const uint8_t* source, int width, int height, uint8_t* bits, int pitch);

struct SurfaceFormatEntry {
    uint32_t format;
    SurfaceCopier copier;
};

inline constexpr int kSurfaceFormatCount = 4;
// Index 0 YV12, 1 UYVY, 2 YUY2, 3 X8R8G8B8.
const SurfaceFormatEntry& SurfaceFormatAt(int index);

void CopyI420ToYV12(const uint8_t* source, int width, int height, uint8_t* bits, int pitch);
void CopyI420ToUYVY(const uint8_t* source, int width, int height, uint8_t* bits, int pitch);
void CopyI420ToYUY2(const uint8_t* source, int width, int height, uint8_t* bits, int pitch);
void CopyI420ToX8R8G8B8(const uint8_t* source, int width, int height, uint8_t* bits, int pitch);

// Offsets of the chroma planes inside a YV12 surface of that pitch: V first,
// then U, each with rows of (pitch + 1) / 2 bytes.
inline int Yv12ChromaPitch(int pitch) { return (pitch + 1) / 2; }
inline int64_t Yv12VOffset(int pitch, int height) { return int64_t(height) * pitch; }
inline int64_t Yv12UOffset(int pitch, int height)
{
    return Yv12VOffset(pitch, height) + int64_t(Yv12ChromaPitch(pitch)) * ((height + 1) / 2);
}

struct Rgb {
    uint8_t r, g, b;
};

// c = 298 (Y - 16), d = U - 128, e = V - 128; R = (c + 409 e + 128) >> 8,
// G = (c - 100 d - 208 e + 128) >> 8, B = (c + 516 d + 128) >> 8, clamped.
inline uint8_t Clamp255(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }
inline Rgb YuvToRgb(int y, int u, int v)
{
    const int c = 298 * y - 4768;
    const int d = u - 128;
    const int e = v - 128;
    return {Clamp255((c + 409 * e + 128) >> 8), Clamp255((c - 100 * d - 208 * e + 128) >> 8),
            Clamp255((c + 516 * d + 128) >> 8)};
}

// YuvToRgb over a row of 4:4:4 samples, written as X8R8G8B8 pixels (alpha
// 0xff); the same values as YuvToRgb, eight pixels at a time where the
// processor has SSE2.
void YuvRowToRgb32(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int width);

} // namespace xarender
