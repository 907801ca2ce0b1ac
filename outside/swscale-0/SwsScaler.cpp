// The scaler object over libswscale.
#include <cstring>
#include <new>
#include <vector>

#include "outside/swscale-0/Scaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// The largest width or height Init accepts, for source and destination alike.
constexpr int kMaxSide = 16384;
// libswscale runs its vector code paths only on 16-byte aligned rows; the
// command-line tool always hands it such frames, and so do we, so that the
// result does not depend on where the caller's picture lies.
constexpr int kRowAlignment = 64;

// Rounds up to a multiple of kRowAlignment, so 100 becomes 128 while 128 stays 128.
int AlignUp(int value)
{
    return (value + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

// A scratch copy of one 4:2:0 picture whose plane rows all start on 64-byte boundaries. Scale
// copies the caller's planes into and out of it, so libswscale sees the same layout wherever the
// caller's buffers lie.
struct AlignedPicture {
    int widths[3] = {};
    int heights[3] = {};
    int strides[3] = {};
    uint8_t* planes[3] = {};
    std::vector<uint8_t> storage;

    void Prepare(int width, int height)
    {
        widths[0] = width;
        heights[0] = height;
        // Chroma planes are half the luma size, rounded up, so a 101 x 75 picture has 51 x 38
        // chroma planes.
        widths[1] = widths[2] = (width + 1) / 2;
        heights[1] = heights[2] = (height + 1) / 2;
        size_t total = 0;
        for (int p = 0; p < 3; ++p) {
            strides[p] = AlignUp(widths[p]);
            total += static_cast<size_t>(strides[p]) * heights[p];
        }
        // The extra kRowAlignment bytes leave room to shift the start to the next boundary; a
        // misalignment of 40 starts the planes 64 - 40 = 24 bytes in. assign zero-fills the stride
        // padding and may reallocate, so the plane pointers are recomputed on every Prepare.
        storage.assign(total + kRowAlignment, 0);
        const auto misalignment = reinterpret_cast<uintptr_t>(storage.data()) % kRowAlignment;
        uint8_t* at = storage.data() + (misalignment == 0 ? 0 : kRowAlignment - misalignment);
        for (int p = 0; p < 3; ++p) {
            planes[p] = at;
            at += static_cast<size_t>(strides[p]) * heights[p];
        }
    }
};

class SwsScaler final : public IScaler {
public:
    // Frees the libswscale context; the aligned buffers go with their vectors.
    ~SwsScaler() { Uninit(); }

    bool Init(int sourceWidth, int sourceHeight, int sourceFormat, int destinationWidth, int destinationHeight,
              int destinationFormat, unsigned flags) override
    {
        // Any earlier context is freed first, so a failed Init leaves no context and Scale answers
        // 0 until a later Init succeeds.
        Uninit();
        if (sourceFormat != kScalerFormatYuv420Planar || destinationFormat != kScalerFormatYuv420Planar)
            return false;
        if (!SizeAllowed(sourceWidth, sourceHeight) || !SizeAllowed(destinationWidth, destinationHeight))
            return false;
        // The CPU capability bits are masked off before the flags reach libswscale, so 0x80000004
        // is passed on as SWS_BICUBIC 0x4.
        m_context = sws_getContext(sourceWidth, sourceHeight, AV_PIX_FMT_YUV420P, destinationWidth,
                                   destinationHeight, AV_PIX_FMT_YUV420P,
                                   static_cast<int>(flags & ~kScalerCpuCapabilityBits), nullptr, nullptr, nullptr);
        if (m_context == nullptr)
            return false;
        // The buffers are laid out only after the context exists, from the same sizes it was made
        // for.
        m_source.Prepare(sourceWidth, sourceHeight);
        m_destination.Prepare(destinationWidth, destinationHeight);
        return true;
    }

    void Uninit() override
    {
        sws_freeContext(m_context);
        m_context = nullptr;
    }

    int Scale(const uint8_t* const sourcePlanes[3], const int sourceStrides[3], int sliceTop, int sliceHeight,
              uint8_t* const destinationPlanes[3], const int destinationStrides[3]) override
    {
        if (m_context == nullptr || sourcePlanes == nullptr || sourceStrides == nullptr ||
            destinationPlanes == nullptr || destinationStrides == nullptr)
            return 0;
        // Whole pictures only: the station always hands the full height.
        if (sliceTop != 0 || sliceHeight != m_source.heights[0])
            return 0;
        // Every plane must be present, and each stride must be at least that plane's width,
        // because the row copies read and write that many bytes per row.
        for (int p = 0; p < 3; ++p) {
            if (sourcePlanes[p] == nullptr || destinationPlanes[p] == nullptr ||
                sourceStrides[p] < m_source.widths[p] || destinationStrides[p] < m_destination.widths[p])
                return 0;
        }
        // The row-by-row copy drops the caller's stride padding and lands each row at its aligned
        // stride in the scratch picture.
        for (int p = 0; p < 3; ++p)
            for (int row = 0; row < m_source.heights[p]; ++row)
                std::memcpy(m_source.planes[p] + static_cast<size_t>(row) * m_source.strides[p],
                            sourcePlanes[p] + static_cast<size_t>(row) * sourceStrides[p],
                            static_cast<size_t>(m_source.widths[p]));
        // sws_scale answers the number of output rows written; zero or a negative value means no
        // usable picture, and the caller's destination is left untouched.
        const int rows = sws_scale(m_context, m_source.planes, m_source.strides, 0, m_source.heights[0],
                                   m_destination.planes, m_destination.strides);
        if (rows <= 0)
            return 0;
        // Only widths[p] bytes per row are written back, so bytes in the caller's stride padding
        // keep their old values.
        for (int p = 0; p < 3; ++p)
            for (int row = 0; row < m_destination.heights[p]; ++row)
                std::memcpy(destinationPlanes[p] + static_cast<size_t>(row) * destinationStrides[p],
                            m_destination.planes[p] + static_cast<size_t>(row) * m_destination.strides[p],
                            static_cast<size_t>(m_destination.widths[p]));
        return 1;
    }

private:
    // Each side must lie between 1 and kMaxSide inclusive.
    static bool SizeAllowed(int width, int height)
    {
        return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
    }

    SwsContext* m_context = nullptr;
    AlignedPicture m_source;
    AlignedPicture m_destination;
};

} // namespace

extern "C" {

IScaler* CreateSwscale()
{
    // Nothrow new answers null on allocation failure instead of throwing across the C boundary.
    return new (std::nothrow) SwsScaler();
}

void ReleaseSwscale(IScaler** scaler)
{
    if (scaler == nullptr || *scaler == nullptr)
        return;
    // The delete goes through SwsScaler because IScaler's destructor is protected. Clearing the
    // pointer makes a second ReleaseSwscale on it return early.
    delete static_cast<SwsScaler*>(*scaler);
    *scaler = nullptr;
}

} // extern "C"
