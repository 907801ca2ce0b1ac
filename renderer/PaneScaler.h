#pragma once
// One pane's picture as the software device last scaled it, once per new
// picture; every frame copies the kept pane into the back buffer.
//
// libswscale scales a YUV picture to 4:4:4 at the pane's size (bilinear, the
// chroma interpolated with the luma) and the device converts that with its
// own BT.601 video-range formula. (Its fast bilinear filter would halve the
// cost of quarter-size panes but strays three to four steps from ffmpeg's
// bilinear scaling.) libswscale's direct conversion to BGRA is
// about a third cheaper but repeats each chroma sample over two pixels and
// ends up to four steps away from ffmpeg's interpolated conversion; asked to
// interpolate (full_chroma_int) it costs three times as much as this. RGB
// surfaces are scaled to BGRA directly.
//
// libswscale is more than three times slower for an odd destination width,
// so such a pane is scaled one column wider and the last column is left out;
// a pane one row short of half or a quarter of its source's height is scaled
// one row taller (the exact ratio is cheaper) and its last row left out.
// What libswscale is not given (odd chroma offsets, panes of a few pixels)
// goes through the device's own sampler. A 4:2:0 picture two to eight times
// as wide as its pane (a wall's cells) goes through CEvenRatioScaler, the
// same filter without libswscale's gathers.
#include <QImage>

#include <cstdint>
#include <memory>

#include "renderer/EvenRatioScaler.h"
#include "renderer/RenderDevice.h"
#include "renderer/SoftwareStretch.h"

struct SwsContext;

namespace xarender {

class CPaneScaler {
public:
    CPaneScaler() = default;
    ~CPaneScaler();
    CPaneScaler(const CPaneScaler&) = delete;
    CPaneScaler& operator=(const CPaneScaler&) = delete;

    // Scales `from` of the surface to width x height (X8R8G8B8 pixels).
    void Scale(const SurfaceView& surface, const DeviceRect& from, int width, int height, bool linear);
    // Scales `from` into `target` (the first pixel of a picture of `stride`
    // bytes a row) at `to`. A wall's pane (CEvenRatioScaler) is converted
    // straight into the target and not kept: writing it once more costs
    // about as much as copying it. Others are kept as Scale keeps them.
    void ScaleInto(const SurfaceView& surface, const DeviceRect& from, bool linear, uint8_t* target,
                   int64_t stride, const DeviceRect& to);
    // Whether the pane's pixels are kept (else it shows only where
    // ScaleInto put it, and the surface is needed to show it again).
    bool Kept() const { return m_kept; }
    // Scales the pane again to keep it, if it is not kept.
    void Keep(const SurfaceView& surface, const DeviceRect& from, bool linear);
    // Writes pane rows rowFrom to rowTo - 1 into `target` at `to` again:
    // from the kept pane, or for a pane not kept scaled again from the
    // surface's same picture (a band of rows costs what they do).
    void RewriteRows(const SurfaceView& surface, const DeviceRect& from, bool linear, uint8_t* target,
                     int64_t stride, const DeviceRect& to, int rowFrom, int rowTo);
    // Copies the kept pane into `target` (Format_RGB32) at `to`, whose size is
    // the one last scaled to (only a kept pane).
    void CopyTo(QImage& target, const DeviceRect& to) const;
    // Only `part` of it (target coordinates, inside `to`).
    void CopyTo(QImage& target, const DeviceRect& to, const QRect& part) const;

private:
    // Where ConvertYuv444 copies each row as well: the pane's first pixel.
    struct RowCopy {
        uint8_t* pane;
        int64_t stride;
    };
    bool ScaleWithSwscale(const SurfaceView& surface, const DeviceRect& from, bool linear, const RowCopy* copy,
                          bool* copied);
    bool EvenRatioSource(const SurfaceView& surface, const DeviceRect& from, bool linear,
                         CEvenRatioScaler::Source* source) const;
    void CopyTo(uint8_t* target, int64_t stride, const DeviceRect& to) const;
    void Allocate(int width, int height, int sourceHeight);
    void ConvertYuv444(const RowCopy* copy);

    CEvenRatioScaler m_evenRatio;
    SwsContext* m_context = nullptr;
    // What m_context was made for (libswscale adjusts the flags it keeps, so
    // its own cached-context check would make a new one every time).
    struct ContextKey {
        int sourceWidth, sourceHeight, sourceFormat, width, height, format, flags;
        bool operator==(const ContextKey&) const = default;
    };
    ContextKey m_contextKey{};
    int m_width = 0;        // the pane's width
    int m_height = 0;
    int m_scaledWidth = 0;  // the width libswscale writes (even)
    int m_scaledHeight = 0; // the rows scaled (one more where that makes an exact ratio)
    bool m_kept = false;    // m_pixels holds the pane
    int m_stride = 0;
    size_t m_capacity = 0;
    std::unique_ptr<uint8_t[]> m_storage;
    uint8_t* m_pixels = nullptr; // m_storage, aligned for libswscale's vector code
    // The 4:4:4 planes of a YUV surface's scaled picture, each m_planeStride
    // bytes a row, aligned like m_pixels.
    int m_planeStride = 0;
    size_t m_planeCapacity = 0;
    std::unique_ptr<uint8_t[]> m_planeStorage;
    uint8_t* m_planes[3] = {};
};

} // namespace xarender
