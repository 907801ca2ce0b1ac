/*
 * Scales one pane of a video surface to 32-bit pixels and puts it into the back buffer. Allocate
 * sizes an aligned buffer for each new picture, widening an odd width or some odd heights by one.
 * ScaleInto tries three paths in turn: CEvenRatioScaler straight into the target, then libswscale
 * (YUV to 4:4:4 planes that ConvertYuv444 turns into pixels, or RGB straight to BGRA), then
 * StretchSurface. m_kept says whether m_pixels holds the pane; Keep and RewriteRows rely on it and
 * scale again from the surface when it does not. The libswscale context is reused while its
 * ContextKey matches.
 */
#include "renderer/PaneScaler.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

#include "renderer/SurfaceCopiers.h"

namespace xarender {

namespace {

// Narrower or lower panes than this are not worth a scaler set-up.
constexpr int kMinSwscaleSide = 8;
// Row strides and buffer starts are rounded to this many bytes.
constexpr size_t kAlignment = 64;

} // namespace

CPaneScaler::~CPaneScaler()
{
    // sws_freeContext does nothing for a null context, so a scaler that never used libswscale is
    // freed the same way.
    sws_freeContext(m_context);
}

namespace {

// Rounds up to a multiple of 64: a 101-pixel row of 404 bytes gets a 448-byte stride.
int AlignedStride(size_t bytes) { return static_cast<int>((bytes + kAlignment - 1) / kAlignment * kAlignment); }

// Makes `storage` hold at least `bytes` (plus room to align) and returns its
// aligned start.
uint8_t* AlignedBuffer(std::unique_ptr<uint8_t[]>& storage, size_t& capacity, size_t bytes)
{
    // The buffer only grows; a smaller request reuses it. The extra kAlignment bytes leave `bytes`
    // usable after any alignment shift.
    if (!storage || bytes > capacity) {
        storage = std::make_unique<uint8_t[]>(bytes + kAlignment);
        capacity = bytes;
    }
    const auto address = reinterpret_cast<uintptr_t>(storage.get());
    // An address ending in 40 moves 24 bytes ahead; an aligned one moves 0, thanks to the outer
    // modulo.
    return storage.get() + (kAlignment - address % kAlignment) % kAlignment;
}

} // namespace

void CPaneScaler::Allocate(int width, int height, int sourceHeight)
{
    m_width = width;
    m_height = height;
    // Widths under 8 never reach libswscale, so they are not widened. A width of 101 is scaled at
    // 102.
    const bool odd = width % 2 != 0 && width >= kMinSwscaleSide;
    m_scaledWidth = odd ? width + 1 : width;
    // A pane one row short of half or a quarter of its source (a wall's cell
    // on a screen whose rectangle is aligned to even coordinates) is scaled
    // at the exact ratio and its last row left out: the chroma of a half is
    // then read as it is and the luma takes fixed weights.
    const bool oneShort = height % 2 != 0 && height >= kMinSwscaleSide &&
                          (sourceHeight == 2 * (height + 1) || sourceHeight == 4 * (height + 1));
    // A 1080-row source and a 539-row pane give 2 * 540 = 1080, so 540 rows are scaled; m_height
    // stays 539.
    m_scaledHeight = oneShort ? height + 1 : height;
    // Stride and size follow the scaled size, so the extra column and row fit in the buffer.
    m_stride = AlignedStride(size_t(m_scaledWidth) * 4);
    m_pixels = AlignedBuffer(m_storage, m_capacity, size_t(m_stride) * size_t(m_scaledHeight));
}

// Only m_width columns and m_height rows are converted, so the extra column and row are dropped
// here. With `copy`, each row also goes to the pane while it is still in cache.
void CPaneScaler::ConvertYuv444(const RowCopy* copy)
{
    for (int row = 0; row < m_height; ++row) {
        const uint8_t* y = m_planes[0] + size_t(row) * m_planeStride;
        const uint8_t* u = m_planes[1] + size_t(row) * m_planeStride;
        const uint8_t* v = m_planes[2] + size_t(row) * m_planeStride;
        uint8_t* converted = m_pixels + size_t(row) * m_stride;
        YuvRowToRgb32(y, u, v, reinterpret_cast<uint32_t*>(converted), m_width);
        if (copy)
            std::memcpy(copy->pane + row * copy->stride, converted, size_t(m_width) * 4);
    }
}

void CPaneScaler::Scale(const SurfaceView& surface, const DeviceRect& from, int width, int height, bool linear)
{
    bool copied = false;
    Allocate(width, height, from.Height());
    // Every path below leaves the pane in m_pixels.
    m_kept = true;
    if (ScaleWithSwscale(surface, from, linear, nullptr, &copied))
        return;
    // The device's own sampler, at the pane's exact size.
    m_scaledWidth = width;
    m_scaledHeight = height;
    QImage view(m_pixels, width, height, m_stride, QImage::Format_RGB32);
    StretchSurface(surface, from, view, DeviceRect{0, 0, width, height}, linear);
}

bool CPaneScaler::EvenRatioSource(const SurfaceView& surface, const DeviceRect& from, bool linear,
                                  CEvenRatioScaler::Source* source) const
{
    // The direct path needs bilinear filtering, a YV12 surface with an even start (so chroma lines
    // up), a pane at least 8 pixels each way, and a ratio that CEvenRatioScaler accepts.
    if (!linear || surface.format != kFormatYV12 || from.left % 2 != 0 || from.top % 2 != 0 ||
        m_width < kMinSwscaleSide || m_height < kMinSwscaleSide ||
        !CEvenRatioScaler::Handles(from.Width(), from.Height(), m_scaledWidth, m_scaledHeight))
        return false;
    // Chroma planes have half the resolution: a start at (10, 6) reads chroma row 3, column 5.
    const size_t chromaStart = size_t(from.top / 2) * surface.chromaPitch + size_t(from.left / 2);
    *source = {{surface.bits + size_t(from.top) * surface.pitch + size_t(from.left), surface.u + chromaStart,
                surface.v + chromaStart},
               {surface.pitch, surface.chromaPitch, surface.chromaPitch},
               from.Width(),
               from.Height()};
    return true;
}

void CPaneScaler::ScaleInto(const SurfaceView& surface, const DeviceRect& from, bool linear, uint8_t* target,
                            int64_t stride, const DeviceRect& to)
{
    uint8_t* pane = target + to.top * stride + int64_t(to.left) * 4;
    Allocate(to.Width(), to.Height(), from.Height());
    CEvenRatioScaler::Source source{};
    // Only the pane's m_width x m_height pixels are written into the target, so m_pixels is left
    // unused and the pane is not kept.
    if (EvenRatioSource(surface, from, linear, &source)) {
        m_evenRatio.ScaleRows(source, m_scaledWidth, m_scaledHeight, 0, m_height, pane, stride, m_width);
        m_kept = false;
        return;
    }
    m_kept = true;
    const RowCopy copy{pane, stride};
    bool copied = false;
    // Passing `copy` lets the YUV paths write each row straight into the target; `copied` stays
    // false for the RGB path and the sampler, which CopyTo then copies.
    if (!ScaleWithSwscale(surface, from, linear, &copy, &copied)) {
        m_scaledWidth = m_width;
        m_scaledHeight = m_height;
        QImage view(m_pixels, m_width, m_height, m_stride, QImage::Format_RGB32);
        StretchSurface(surface, from, view, DeviceRect{0, 0, m_width, m_height}, linear);
    }
    if (!copied)
        CopyTo(target, stride, to);
}

void CPaneScaler::RewriteRows(const SurfaceView& surface, const DeviceRect& from, bool linear, uint8_t* target,
                              int64_t stride, const DeviceRect& to, int rowFrom, int rowTo)
{
    // Clamps the band to the pane; an empty or inverted band writes nothing.
    rowFrom = std::max(rowFrom, 0);
    rowTo = std::min(rowTo, m_height);
    uint8_t* pane = target + to.top * stride + int64_t(to.left) * 4;
    CEvenRatioScaler::Source source{};
    // A pane that was not kept is scaled again for just this band. If the direct path no longer
    // applies, Keep scales the whole pane into m_pixels and the rows are copied from there.
    if (!m_kept && EvenRatioSource(surface, from, linear, &source)) {
        m_evenRatio.ScaleRows(source, m_scaledWidth, m_scaledHeight, rowFrom, rowTo, pane, stride, m_width);
        return;
    }
    Keep(surface, from, linear);
    for (int row = rowFrom; row < rowTo; ++row)
        std::memcpy(pane + row * stride, m_pixels + size_t(row) * m_stride, size_t(m_width) * 4);
}

void CPaneScaler::Keep(const SurfaceView& surface, const DeviceRect& from, bool linear)
{
    if (!m_kept)
        Scale(surface, from, m_width, m_height, linear);
}

bool CPaneScaler::ScaleWithSwscale(const SurfaceView& surface, const DeviceRect& from, bool linear,
                                   const RowCopy* copy, bool* copied)
{
    // Tiny panes or sources go to the device's sampler.
    if (m_width < kMinSwscaleSide || m_height < kMinSwscaleSide || from.Width() < kMinSwscaleSide ||
        from.Height() < kMinSwscaleSide)
        return false;
    // A pane as wide as its source is not scaled across: its own width.
    if (from.Width() == m_width)
        m_scaledWidth = m_width;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    const uint8_t* planes[4] = {};
    int strides[4] = {};
    switch (surface.format) {
    case kFormatYV12: {
        // The chroma samples of an odd start would sit half a pixel off.
        if (from.left % 2 != 0 || from.top % 2 != 0)
            return false;
        format = AV_PIX_FMT_YUV420P;
        const size_t chromaStart = size_t(from.top / 2) * surface.chromaPitch + size_t(from.left / 2);
        planes[0] = surface.bits + size_t(from.top) * surface.pitch + size_t(from.left);
        planes[1] = surface.u + chromaStart;
        planes[2] = surface.v + chromaStart;
        strides[0] = surface.pitch;
        strides[1] = strides[2] = surface.chromaPitch;
        // A wall's panes: half or a quarter of the picture's width.
        if (linear && CEvenRatioScaler::Handles(from.Width(), from.Height(), m_scaledWidth, m_scaledHeight)) {
            const CEvenRatioScaler::Source source{{planes[0], planes[1], planes[2]},
                                                  {strides[0], strides[1], strides[2]},
                                                  from.Width(),
                                                  from.Height()};
            m_evenRatio.ScaleRows(source, m_scaledWidth, m_scaledHeight, 0, m_scaledHeight, m_pixels, m_stride,
                                  m_scaledWidth);
            if (copy)
                CopyTo(copy->pane, copy->stride, DeviceRect{0, 0, m_width, m_height});
            *copied = copy != nullptr;
            return true;
        }
        break;
    }
    case kFormatUYVY:
    case kFormatYUY2:
        // Packed 4:2:2 shares one chroma pair between two pixels along a row only, so just the
        // column start must be even.
        if (from.left % 2 != 0)
            return false;
        format = surface.format == kFormatUYVY ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_YUYV422;
        // Two bytes a pixel.
        planes[0] = surface.bits + size_t(from.top) * surface.pitch + size_t(from.left) * 2;
        strides[0] = surface.pitch;
        break;
    case kFormatX8R8G8B8:
        format = AV_PIX_FMT_BGR0;
        planes[0] = surface.bits + size_t(from.top) * surface.pitch + size_t(from.left) * 4;
        strides[0] = surface.pitch;
        break;
    default:
        return false;
    }
    // YUV sources are scaled to 4:4:4 planes and converted by ConvertYuv444; RGB sources are
    // scaled straight into m_pixels.
    const bool yuv = format != AV_PIX_FMT_BGR0;
    const ContextKey key{from.Width(), from.Height(), format, m_scaledWidth, m_scaledHeight,
                         yuv ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_BGRA, linear ? SWS_BILINEAR : SWS_POINT};
    // A new context is made only when a size, format or filter changes.
    if (!m_context || !(key == m_contextKey)) {
        sws_freeContext(m_context);
        m_context = sws_getContext(key.sourceWidth, key.sourceHeight, format, key.width, key.height,
                                   static_cast<AVPixelFormat>(key.format), key.flags, nullptr, nullptr, nullptr);
        m_contextKey = key;
    }
    // A context that could not be made sends the pane to the sampler.
    if (!m_context)
        return false;
    if (!yuv) {
        uint8_t* destination[4] = {m_pixels, nullptr, nullptr, nullptr};
        const int destinationStrides[4] = {m_stride, 0, 0, 0};
        // sws_scale returns the rows it wrote; any count but the scaled height counts as failure
        // and falls back. This path never fills `copied`, so the caller copies.
        return sws_scale(m_context, planes, strides, 0, from.Height(), destination, destinationStrides) ==
               m_scaledHeight;
    }
    // One byte a sample; the three planes share one aligned buffer, one after another.
    m_planeStride = AlignedStride(size_t(m_scaledWidth));
    const size_t planeBytes = size_t(m_planeStride) * size_t(m_scaledHeight);
    uint8_t* base = AlignedBuffer(m_planeStorage, m_planeCapacity, 3 * planeBytes);
    for (int p = 0; p < 3; ++p)
        m_planes[p] = base + p * planeBytes;
    uint8_t* destination[4] = {m_planes[0], m_planes[1], m_planes[2], nullptr};
    const int destinationStrides[4] = {m_planeStride, m_planeStride, m_planeStride, 0};
    if (sws_scale(m_context, planes, strides, 0, from.Height(), destination, destinationStrides) != m_scaledHeight)
        return false;
    ConvertYuv444(copy);
    *copied = copy != nullptr;
    return true;
}

// Copies m_width x m_height, leaving out any extra scaled column or row.
void CPaneScaler::CopyTo(uint8_t* target, int64_t stride, const DeviceRect& to) const
{
    const size_t rowBytes = size_t(m_width) * 4;
    for (int row = 0; row < m_height; ++row)
        std::memcpy(target + (to.top + row) * stride + int64_t(to.left) * 4, m_pixels + size_t(row) * m_stride,
                    rowBytes);
}

void CPaneScaler::CopyTo(QImage& target, const DeviceRect& to) const
{
    const size_t rowBytes = size_t(m_width) * 4;
    for (int row = 0; row < m_height; ++row)
        std::memcpy(target.scanLine(to.top + row) + size_t(to.left) * 4, m_pixels + size_t(row) * m_stride,
                    rowBytes);
}

// `part` is in target coordinates: with part.left() 130 and to.left 100, each row starts 120 bytes
// into the pane. QRect's bottom is inclusive, hence <=.
void CPaneScaler::CopyTo(QImage& target, const DeviceRect& to, const QRect& part) const
{
    const size_t rowBytes = size_t(part.width()) * 4;
    const size_t column = size_t(part.left() - to.left) * 4;
    for (int y = part.top(); y <= part.bottom(); ++y)
        std::memcpy(target.scanLine(y) + size_t(part.left()) * 4,
                    m_pixels + size_t(y - to.top) * m_stride + column, rowBytes);
}

} // namespace xarender
