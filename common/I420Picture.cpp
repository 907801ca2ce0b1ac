#include "common/I420Picture.h"

#include <algorithm>

I420Layout I420LayoutOf(int64_t width, int64_t height)
{
    I420Layout layout;
    if (width <= 0 || height <= 0)
        return layout;
    layout.lumaSize = static_cast<size_t>(width) * static_cast<size_t>(height);
    layout.chromaWidth = static_cast<size_t>((width + 1) / 2);
    layout.chromaHeight = static_cast<size_t>((height + 1) / 2);
    layout.chromaSize = layout.chromaWidth * layout.chromaHeight;
    layout.total = layout.lumaSize + 2 * layout.chromaSize;
    return layout;
}

size_t GetI420BufferSize(int64_t width, int64_t height)
{
    return I420LayoutOf(width, height).total;
}

bool IsPictureSizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

bool TurnI420Picture180(uint8_t* picture, size_t bufferSize, int width, int height)
{
    if (picture == nullptr || !IsPictureSizeAllowed(width, height))
        return false;
    const I420Layout layout = I420LayoutOf(width, height);
    if (bufferSize < layout.total)
        return false;
    // A packed plane read backwards is the plane turned by 180 degrees, also
    // for odd sizes: every row is mirrored and the rows come in reverse order.
    uint8_t* u = picture + layout.lumaSize;
    uint8_t* v = u + layout.chromaSize;
    std::reverse(picture, u);
    std::reverse(u, v);
    std::reverse(v, v + layout.chromaSize);
    return true;
}
