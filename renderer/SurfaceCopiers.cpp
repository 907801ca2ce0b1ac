#include "renderer/SurfaceCopiers.h"

#include <cstring>

#include "station/video/I420Picture.h"

namespace xarender {

namespace {

const SurfaceFormatEntry kFormats[kSurfaceFormatCount] = {
    {kFormatYV12, &CopyI420ToYV12},
    {kFormatUYVY, &CopyI420ToUYVY},
    {kFormatYUY2, &CopyI420ToYUY2},
    {kFormatX8R8G8B8, &CopyI420ToX8R8G8B8},
};

// Packed 4:2:2 from I420: chroma of row y comes from chroma row y / 2. An odd
// last pixel repeats its luma in the pair's second slot.
template <int Y0, int U, int Y1, int V>
void CopyPacked(const uint8_t* source, int width, int height, uint8_t* bits, int pitch)
{
    const I420Layout layout = I420LayoutOf(width, height);
    const uint8_t* lumaPlane = source;
    const uint8_t* uPlane = source + layout.lumaSize;
    const uint8_t* vPlane = source + (layout.lumaSize + layout.chromaSize);
    const int chromaWidth = static_cast<int>(layout.chromaWidth);
    for (int y = 0; y < height; ++y) {
        const uint8_t* luma = lumaPlane + size_t(y) * width;
        const uint8_t* u = uPlane + size_t(y / 2) * chromaWidth;
        const uint8_t* v = vPlane + size_t(y / 2) * chromaWidth;
        uint8_t* out = bits + size_t(y) * pitch;
        for (int pair = 0; pair < chromaWidth; ++pair) {
            const int x = 2 * pair;
            out[4 * pair + Y0] = luma[x];
            out[4 * pair + U] = u[pair];
            out[4 * pair + Y1] = luma[x + 1 < width ? x + 1 : x];
            out[4 * pair + V] = v[pair];
        }
    }
}

} // namespace

const SurfaceFormatEntry& SurfaceFormatAt(int index)
{
    return kFormats[index < 0 ? 0 : index >= kSurfaceFormatCount ? kSurfaceFormatCount - 1 : index];
}

void CopyI420ToYV12(const uint8_t* source, int width, int height, uint8_t* bits, int pitch)
{
    const I420Layout layout = I420LayoutOf(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bits + size_t(y) * pitch;
        std::memcpy(row, source + size_t(y) * width, width);
        std::memset(row + width, 0, pitch - width);
    }
    const int chromaPitch = Yv12ChromaPitch(pitch);
    const int chromaWidth = static_cast<int>(layout.chromaWidth);
    const int chromaHeight = static_cast<int>(layout.chromaHeight);
    // YV12 keeps V before U.
    struct Plane {
        const uint8_t* from;
        uint8_t* to;
    } planes[2] = {{source + (layout.lumaSize + layout.chromaSize), bits + Yv12VOffset(pitch, height)},
                   {source + layout.lumaSize, bits + Yv12UOffset(pitch, height)}};
    for (const Plane& plane : planes) {
        for (int y = 0; y < chromaHeight; ++y) {
            uint8_t* row = plane.to + size_t(y) * chromaPitch;
            std::memcpy(row, plane.from + size_t(y) * chromaWidth, chromaWidth);
            std::memset(row + chromaWidth, 128, chromaPitch - chromaWidth);
        }
    }
}

void CopyI420ToUYVY(const uint8_t* source, int width, int height, uint8_t* bits, int pitch)
{
    CopyPacked<1, 0, 3, 2>(source, width, height, bits, pitch);
}

void CopyI420ToYUY2(const uint8_t* source, int width, int height, uint8_t* bits, int pitch)
{
    CopyPacked<0, 1, 2, 3>(source, width, height, bits, pitch);
}

void CopyI420ToX8R8G8B8(const uint8_t* source, int width, int height, uint8_t* bits, int pitch)
{
    const I420Layout layout = I420LayoutOf(width, height);
    const uint8_t* uPlane = source + layout.lumaSize;
    const uint8_t* vPlane = source + (layout.lumaSize + layout.chromaSize);
    const int chromaWidth = static_cast<int>(layout.chromaWidth);
    for (int y = 0; y < height; ++y) {
        const uint8_t* luma = source + size_t(y) * width;
        const uint8_t* u = uPlane + size_t(y / 2) * chromaWidth;
        const uint8_t* v = vPlane + size_t(y / 2) * chromaWidth;
        uint8_t* out = bits + size_t(y) * pitch;
        for (int x = 0; x < width; ++x) {
            const Rgb rgb = YuvToRgb(luma[x], u[x / 2], v[x / 2]);
            // Stored B, G, R; the fourth byte is left as it is.
            out[4 * x] = rgb.b;
            out[4 * x + 1] = rgb.g;
            out[4 * x + 2] = rgb.r;
        }
    }
}

} // namespace xarender
