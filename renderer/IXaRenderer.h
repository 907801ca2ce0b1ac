#pragma once
// The renderer library's channel interface: YUV channels drawn into one
// window, each with a position (fractions of the window), a zoomed part of
// its picture, an aspect option and a picture-in-picture view of the whole
// picture while zoomed. Rectangles are four floats in the order left, right,
// top, bottom, as fractions 0..1 of the area they refer to.
//
// Channels are 0 to kRendererMaxChannel; other numbers are refused (no record
// is made), so a caller's bad index cannot grow the channel map without end.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/NativeWindow.h"

class IGraphicsPainter;

inline constexpr int kRendererMaxChannel = 255;

// Passed to the draw callback for each channel area after the video of a render.
struct RendererDrawInfo {
    int monitor = 0;
    int channel = 0;
    int left = 0; // back-buffer pixels
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Runs inside Render between the painter's BeginScene and EndScene, with the
// viewport set to the channel's area, holding none of the renderer's locks.
using RendererDrawProc = void (*)(IGraphicsPainter* painter, const RendererDrawInfo* info, void* context);

class IXaRenderer {
public:
    virtual ~IXaRenderer() = default;
    virtual bool Init(platform::NativeWindow window, int indexMonitor, bool bUseThread) = 0;
    virtual bool SetDisplayWindow(platform::NativeWindow window, int indexMonitor) = 0;
    virtual bool IsInitialized() = 0;
    virtual bool RemoveAllChannels() = 0;
    virtual void WindowResized() = 0;
    virtual void UpdateChannelFrame(int channel, const uint8_t* i420, int width, int height) = 0;
    // UpdateChannelFrame for a packed I420 picture the caller keeps and does
    // not write again while the renderer holds it: the renderer may show it
    // without a copy.
    virtual void UpdateChannelPicture(int channel, std::shared_ptr<const std::vector<uint8_t>> i420, int width,
                                      int height)
    {
        // A buffer shorter than the picture it claims to hold is not read.
        if (!i420 || width <= 0 || height <= 0)
            return;
        const size_t chroma = size_t((width + 1) / 2) * size_t((height + 1) / 2);
        if (i420->size() >= size_t(width) * size_t(height) + 2 * chroma)
            UpdateChannelFrame(channel, i420->data(), width, height);
    }
    virtual void ClearChannelFrame(int channel) = 0;
    virtual void Render(int unused) = 0;
    virtual bool SetChannelPos(int channel, const float rect[4]) = 0;
    virtual bool GetChannelPos(int channel, float rect[4]) = 0;
    virtual bool SetPIPViewEnabled(int channel, bool enable) = 0;
    virtual bool IsPIPViewEnabled(int channel) = 0;
    virtual bool SetPIPViewPos(int channel, const float rect[4]) = 0;
    virtual bool GetPIPViewPos(int channel, float rect[4]) = 0;
    virtual bool SetZooming(int channel, const float rect[4]) = 0;
    virtual bool ResetZooming(int channel) = 0;
    virtual bool SetChannelOption(int channel, bool keepAspect) = 0;
    virtual bool GetChannelOption(int channel) = 0;
    virtual platform::NativeWindow GetDisplayWindow() = 0;
    virtual int GetFrameWidth(int channel) = 0;
    virtual int GetFrameHeight(int channel) = 0;
    virtual unsigned GetMaxSurfaceWidth() = 0;
    virtual void SetDrawCallback(RendererDrawProc proc, void* context) = 0;
};
