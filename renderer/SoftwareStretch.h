#pragma once
// StretchRect of the software device: samples a YUV (or X8R8G8B8) surface at
// each destination pixel and writes BT.601 video-range RGB into the back
// buffer. Working per destination pixel keeps the cost to the size of the
// panes, not of the pictures: sixteen 1080p channels in a 1080p window cost
// one window's worth of pixels.
#include <QImage>

#include <cstdint>

#include "renderer/RenderDevice.h"

namespace xarender {

// A surface's pixels. For YV12 the chroma planes are given on their own:
// the surface's own memory has them after the luma rows (V, then U), a
// shared I420 picture packed (U, then V).
struct SurfaceView {
    const uint8_t* bits = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    uint32_t format = kFormatUnknown;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    int chromaPitch = 0;
};

// `from` lies inside the surface and `to` inside `target` (Format_RGB32).
// linear: bilinear filtering (chroma sited at the centre of its luma block);
// otherwise the nearest sample.
void StretchSurface(const SurfaceView& surface, const DeviceRect& from, QImage& target, const DeviceRect& to,
                    bool linear);

} // namespace xarender
