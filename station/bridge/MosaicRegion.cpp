/*
 * Hides the analytics scramble areas in a picture by pixelating its luminance plane in place.
 * PixelateScrambleAreas drives the work: each record's packed centre and size go through
 * NormalizedRectToPixels to give a pixel rectangle. MosaicRegion then fills that rectangle cell by
 * cell, with a cell size from MosaicBlockSize based on the larger of the stride and the height.
 */
#include "station/bridge/MosaicRegion.h"

#include <algorithm>

#include "station/overlay/IMatrixIVSDataManager.h"

namespace {

// A normalised coordinate of 65535 maps to the last pixel, not one past it.
constexpr int64_t kNormalisedMax = 65535;

int32_t Scale(int64_t value, int extent)
{
    // The product is computed in 64 bits so it cannot overflow. For example, 32767 on a 1920-wide
    // picture (extent 1919) gives 62879873 / 65535 = 959.
    return static_cast<int32_t>(value * extent / kNormalisedMax);
}

} // namespace

void NormalizedRectToPixels(int frameWidth, int frameHeight, uint32_t packedCentre, uint32_t packedSize,
                            XaRect& out)
{
    const int64_t x = packedCentre & 0xFFFF;
    const int64_t y = packedCentre >> 16;
    // The halves round down, so a width of 101 gives 50 on each side of the centre.
    const int64_t halfWidth = (packedSize & 0xFFFF) / 2;
    const int64_t halfHeight = (packedSize >> 16) / 2;
    const int maxX = frameWidth - 1;
    const int maxY = frameHeight - 1;
    // A centre closer to the edge than half the size gives a negative product, which is clamped to
    // 0.
    out.left = std::max(0, Scale(x - halfWidth, maxX));
    out.top = std::max(0, Scale(y - halfHeight, maxY));
    // The centre plus half the size can exceed 65535 and so scale past the last pixel. The min
    // cuts it back to the picture.
    out.right = std::min(maxX, Scale(x + halfWidth, maxX));
    out.bottom = std::min(maxY, Scale(y + halfHeight, maxY));
}

int MosaicBlockSize(int stride, int frameHeight)
{
    const int larger = std::max(stride, frameHeight);
    // Example: a larger side of 400 keeps 4. A side of 1000 becomes 8, then 16, because 800 < 1000
    // and 1600 >= 1000.
    int block = 4;
    if (larger > 400) {
        block *= 2;
        while (block * 100 < larger)
            block *= 2;
    }
    return block;
}

void MosaicRegion(uint8_t* plane, int stride, int left, int top, int right, int bottom, int frameHeight)
{
    // Without a plane or with an empty one, there is no cell size to compute or memory to touch.
    if (plane == nullptr || stride <= 0 || frameHeight <= 0)
        return;
    const int block = MosaicBlockSize(stride, frameHeight);
    // Whatever the caller computed, nothing outside the plane is touched.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, stride - 1);
    bottom = std::min(bottom, frameHeight - 1);
    // Cells start at the top-left corner and step by the block size. The last row and column of
    // cells are cut at bottom and right. If the clamps leave left > right or top > bottom, nothing
    // happens.
    for (int y = top; y <= bottom; y += block) {
        const int rowEnd = std::min(y + block - 1, bottom);
        for (int x = left; x <= right; x += block) {
            const int columnEnd = std::min(x + block - 1, right);
            // Each cell takes its top-left pixel's value before any pixel of the cell is
            // overwritten.
            const uint8_t value = plane[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)];
            for (int row = y; row <= rowEnd; ++row) {
                uint8_t* line = plane + static_cast<size_t>(row) * static_cast<size_t>(stride);
                std::fill(line + x, line + columnEnd + 1, value);
            }
        }
    }
}

void PixelateScrambleAreas(uint8_t* picture, int width, int height, const IVSScrambleRecord* records, size_t count)
{
    if (picture == nullptr || records == nullptr || width <= 0 || height <= 0)
        return;
    for (size_t i = 0; i < count; ++i) {
        XaRect area;
        NormalizedRectToPixels(width, height, records[i].first, records[i].second, area);
        // The width is passed as the stride, so the plane must have no row padding.
        MosaicRegion(picture, width, area.left, area.top, area.right, area.bottom, height);
    }
}
