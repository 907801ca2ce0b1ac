/*
 * Scales part of a surface into a rectangle of a 32-bit RGB image by sampling the source at each
 * destination pixel. Each call first builds per-axis tables, one for luma and one for chroma. They
 * give the two source indices and the blend weight that each destination column and row uses. The
 * row loop then blends four samples per channel. Samplers hide where a pixel's Y, U and V bytes
 * lie, so one loop serves planar 4:2:0 and both packed 4:2:2 orders. X8R8G8B8 surfaces take a loop
 * of their own.
 */
#include "renderer/SoftwareStretch.h"

#include <algorithm>
#include <vector>

#include "renderer/SurfaceCopiers.h"

namespace xarender {

namespace {

// Sample positions are in 1/256 of a source pixel.
constexpr int kOne = 256;

// For every destination index: the two source indices to blend and the
// weight of the second (0..256).
struct Axis {
    std::vector<int> first;
    std::vector<int> second;
    std::vector<int> weight;
};

// Centre of destination pixel i, in source pixels of the luma grid.
int LumaPosition(int i, int start, int sourceLength, int destinationLength)
{
    // Maps the centre of destination pixel i into the source and subtracts half a pixel, so the
    // result counts from the centre of the first sample. Example: start 0, source 4, destination 2
    // and i 0 give (1 * 4 * 256) / 4 - 128 = 128, halfway between samples 0 and 1. The product is
    // taken in 64 bits because it can exceed int range for large sizes.
    return start * kOne + static_cast<int>((int64_t(2 * i + 1) * sourceLength * kOne) / (2 * destinationLength)) -
           kOne / 2;
}

// The same point on a grid subsampled by two, its samples at the centre of
// each pair of luma samples.
int ChromaPosition(int lumaPosition) { return ((lumaPosition + kOne / 2) >> 1) - kOne / 2; }

Axis MakeAxis(int start, int sourceLength, int destinationLength, bool chroma, int low, int high, bool linear)
{
    Axis axis;
    axis.first.resize(destinationLength);
    axis.second.resize(destinationLength);
    axis.weight.resize(destinationLength);
    for (int i = 0; i < destinationLength; ++i) {
        int position = LumaPosition(i, start, sourceLength, destinationLength);
        if (chroma)
            position = ChromaPosition(position);
        if (!linear) {
            // Rounds to the closest sample and clamps to [low, high], so a position before the
            // first centre or past the last takes the edge sample.
            const int nearest = std::clamp((position + kOne / 2) >> 8, low, high);
            axis.first[i] = axis.second[i] = nearest;
            axis.weight[i] = 0;
            continue;
        }
        const int index = position >> 8; // floor, also below zero
        const int fraction = position & (kOne - 1);
        // Positions outside the first and last sample centres take the edge sample at weight 0, so
        // nothing outside [low, high] is read. An index equal to high is clamped too, since index
        // + 1 would lie outside.
        if (index < low) {
            axis.first[i] = axis.second[i] = low;
            axis.weight[i] = 0;
        } else if (index >= high) {
            axis.first[i] = axis.second[i] = high;
            axis.weight[i] = 0;
        } else {
            axis.first[i] = index;
            axis.second[i] = index + 1;
            axis.weight[i] = fraction;
        }
    }
    return axis;
}

inline int Blend(int a, int b, int c, int d, int wx, int wy)
{
    // Bilinear weights are out of 256: wx moves from a to b and from c to d, and wy moves from the
    // top pair to the bottom pair. Adding 32768 before the shift by 16 rounds to nearest. Example:
    // a 0, b 255, wx 128, wy 0 gives (32640 * 256 + 32768) >> 16 = 128.
    const int top = a * (kOne - wx) + b * wx;
    const int bottom = c * (kOne - wx) + d * wx;
    return (top * (kOne - wy) + bottom * wy + kOne * kOne / 2) >> 16;
}

inline QRgb ToPixel(int y, int u, int v)
{
    const Rgb rgb = YuvToRgb(y, u, v);
    return 0xff000000u | (uint32_t(rgb.r) << 16) | (uint32_t(rgb.g) << 8) | rgb.b;
}

// Planar 4:2:0: the chroma planes subsampled in both directions.
struct Yv12Sampler {
    const SurfaceView& s;
    const uint8_t* v;
    const uint8_t* u;
    int chromaPitch;
    explicit Yv12Sampler(const SurfaceView& view) : s(view), v(view.v), u(view.u), chromaPitch(view.chromaPitch) {}
    static constexpr bool kChromaRowsHalved = true;
    // Y takes luma coordinates and U and V take chroma coordinates. The chroma planes come from
    // the view, so either plane order in memory works.
    int Y(int x, int y) const { return s.bits[size_t(y) * s.pitch + x]; }
    int U(int x, int y) const { return u[size_t(y) * chromaPitch + x]; }
    int V(int x, int y) const { return v[size_t(y) * chromaPitch + x]; }
};

// Packed 4:2:2 (UYVY or YUY2): chroma per pair of pixels on every row.
template <int YOffset, int UOffset, int VOffset>
struct PackedSampler {
    const SurfaceView& s;
    explicit PackedSampler(const SurfaceView& view) : s(view) {}
    static constexpr bool kChromaRowsHalved = false;
    // Each 4-byte group holds two pixels that share one U and one V. The Y of pixel x sits at its
    // group's YOffset, plus 2 for the odd pixel. U and V take the group index, not a pixel index.
    int Y(int x, int y) const { return s.bits[size_t(y) * s.pitch + (x >> 1) * 4 + YOffset + (x & 1) * 2]; }
    int U(int x, int y) const { return s.bits[size_t(y) * s.pitch + x * 4 + UOffset]; }
    int V(int x, int y) const { return s.bits[size_t(y) * s.pitch + x * 4 + VOffset]; }
};

template <typename Sampler>
void StretchYuv(const Sampler& sampler, const DeviceRect& from, QImage& target, const DeviceRect& to, bool linear)
{
    const int width = to.Width();
    const int height = to.Height();
    const Axis lumaX = MakeAxis(from.left, from.Width(), width, false, from.left, from.right - 1, linear);
    const Axis lumaY = MakeAxis(from.top, from.Height(), height, false, from.top, from.bottom - 1, linear);
    // Chroma bounds are halved like the chroma grid: a part starting at column 5 starts in chroma
    // column 2. Packed formats keep chroma on every row, so their chroma rows reuse the luma
    // table.
    const Axis chromaX = MakeAxis(from.left, from.Width(), width, true, from.left / 2, (from.right - 1) / 2, linear);
    const Axis chromaY = Sampler::kChromaRowsHalved
                             ? MakeAxis(from.top, from.Height(), height, true, from.top / 2, (from.bottom - 1) / 2,
                                        linear)
                             : lumaY;
    for (int j = 0; j < height; ++j) {
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(to.top + j)) + to.left;
        const int ly0 = lumaY.first[j], ly1 = lumaY.second[j], lwy = lumaY.weight[j];
        const int cy0 = chromaY.first[j], cy1 = chromaY.second[j], cwy = chromaY.weight[j];
        for (int i = 0; i < width; ++i) {
            const int lx0 = lumaX.first[i], lx1 = lumaX.second[i], lwx = lumaX.weight[i];
            const int cx0 = chromaX.first[i], cx1 = chromaX.second[i], cwx = chromaX.weight[i];
            const int y = Blend(sampler.Y(lx0, ly0), sampler.Y(lx1, ly0), sampler.Y(lx0, ly1), sampler.Y(lx1, ly1),
                                lwx, lwy);
            const int u = Blend(sampler.U(cx0, cy0), sampler.U(cx1, cy0), sampler.U(cx0, cy1), sampler.U(cx1, cy1),
                                cwx, cwy);
            const int v = Blend(sampler.V(cx0, cy0), sampler.V(cx1, cy0), sampler.V(cx0, cy1), sampler.V(cx1, cy1),
                                cwx, cwy);
            out[i] = ToPixel(y, u, v);
        }
    }
}

void StretchRgb(const SurfaceView& s, const DeviceRect& from, QImage& target, const DeviceRect& to, bool linear)
{
    const int width = to.Width();
    const int height = to.Height();
    const Axis axisX = MakeAxis(from.left, from.Width(), width, false, from.left, from.right - 1, linear);
    const Axis axisY = MakeAxis(from.top, from.Height(), height, false, from.top, from.bottom - 1, linear);
    for (int j = 0; j < height; ++j) {
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(to.top + j)) + to.left;
        const uint8_t* row0 = s.bits + size_t(axisY.first[j]) * s.pitch;
        const uint8_t* row1 = s.bits + size_t(axisY.second[j]) * s.pitch;
        const int wy = axisY.weight[j];
        for (int i = 0; i < width; ++i) {
            // X8R8G8B8 bytes lie B, G, R, X in memory, so channel 0 is blue. The fourth byte is
            // never read, and the alpha written is always 0xff.
            const int x0 = 4 * axisX.first[i], x1 = 4 * axisX.second[i], wx = axisX.weight[i];
            int channel[3];
            for (int c = 0; c < 3; ++c)
                channel[c] = Blend(row0[x0 + c], row0[x1 + c], row1[x0 + c], row1[x1 + c], wx, wy);
            out[i] = 0xff000000u | (uint32_t(channel[2]) << 16) | (uint32_t(channel[1]) << 8) | uint32_t(channel[0]);
        }
    }
}

} // namespace

void StretchSurface(const SurfaceView& surface, const DeviceRect& from, QImage& target, const DeviceRect& to,
                    bool linear)
{
    // Any format other than the three YUV ones is read as X8R8G8B8.
    switch (surface.format) {
    case kFormatYV12:
        StretchYuv(Yv12Sampler(surface), from, target, to, linear);
        break;
    case kFormatUYVY:
        StretchYuv(PackedSampler<1, 0, 2>(surface), from, target, to, linear);
        break;
    case kFormatYUY2:
        StretchYuv(PackedSampler<0, 1, 3>(surface), from, target, to, linear);
        break;
    default:
        StretchRgb(surface, from, target, to, linear);
        break;
    }
}

} // namespace xarender
