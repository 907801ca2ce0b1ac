#pragma once
// The renderer behind IXaRenderer: one device on one window, one offscreen
// surface per channel filled from I420 pictures, every channel stretched into
// the back buffer with its position, zoom, aspect option and picture-in-
// picture, then the draw callback per channel, then Present.
//
// Lock order: the device lock (device, present parameters, back-buffer size),
// then the channel lock (channel records and their surfaces). The draw-
// callback lock is only held to read or write the callback pair. The library-
// wide settings lock is taken alone.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "renderer/IXaRenderer.h"
#include "renderer/ImagePainter.h"
#include "renderer/RenderDevice.h"
#include "renderer/RendererSettings.h"
#include "renderer/SurfaceCopiers.h"

class CD3DRenderer : public IXaRenderer {
public:
    // Direct3DCreate9Ex: makes the system the renderer creates devices with.
    using SystemFactory = std::function<std::unique_ptr<xarender::IRenderSystem>()>;

    // The software system presenting into X11 windows, settings in the data folder.
    CD3DRenderer();
    CD3DRenderer(SystemFactory factory, std::string settingsPath);
    ~CD3DRenderer() override;

    bool Init(platform::NativeWindow window, int indexMonitor, bool bUseThread) override;
    bool SetDisplayWindow(platform::NativeWindow window, int indexMonitor) override;
    bool IsInitialized() override;
    bool RemoveAllChannels() override;
    void WindowResized() override;
    void UpdateChannelFrame(int channel, const uint8_t* i420, int width, int height) override;
    void UpdateChannelPicture(int channel, std::shared_ptr<const std::vector<uint8_t>> i420, int width,
                              int height) override;
    void ClearChannelFrame(int channel) override;
    void Render(int unused) override;
    bool SetChannelPos(int channel, const float rect[4]) override;
    bool GetChannelPos(int channel, float rect[4]) override;
    bool SetPIPViewEnabled(int channel, bool enable) override;
    bool IsPIPViewEnabled(int channel) override;
    bool SetPIPViewPos(int channel, const float rect[4]) override;
    bool GetPIPViewPos(int channel, float rect[4]) override;
    bool SetZooming(int channel, const float rect[4]) override;
    bool ResetZooming(int channel) override;
    bool SetChannelOption(int channel, bool keepAspect) override;
    bool GetChannelOption(int channel) override;
    platform::NativeWindow GetDisplayWindow() override;
    int GetFrameWidth(int channel) override;
    int GetFrameHeight(int channel) override;
    unsigned GetMaxSurfaceWidth() override;
    void SetDrawCallback(RendererDrawProc proc, void* context) override;

    // Releases every channel surface and every cached painter resource.
    void ReleaseAllResources();

    // The library's log writer: "[XaRenderer]:%04d " and the message.
    static void Log(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));

    // State for diagnostics and tests.
    int CurrentMode();
    unsigned StartFormatIndex();
    bool IsSettingsKnown() const { return m_settingsKnown; }
    uint32_t ChannelSurfaceFormat(int channel);
    bool HasChannelRecord(int channel);
    // The last presented picture (empty before the first Present).
    bool ReadBack(QImage* image);

protected:
    // For a drawer built on the renderer, inside its draw callback: the
    // painter and the back buffer being drawn (null outside a render).
    IGraphicsPainter& Painter() { return m_painter; }
    QImage* DrawingBackBuffer() { return m_device ? m_device->BackBufferImage() : nullptr; }
    // Width and height of the back buffer (0 before a device exists).
    void BackBufferSize(int& width, int& height);

private:
    struct Rect4 {
        float left, right, top, bottom; // fractions
    };
    struct RendererChannel {
        Rect4 position{0, 1, 0, 1};
        Rect4 pip{0, 1, 0, 1};
        Rect4 zoom{0, 1, 0, 1};
        bool keepAspect = false;
        bool pipEnabled = false;
        int frameWidth = 0;
        int frameHeight = 0;
        uint32_t format = xarender::kFormatYV12;
        std::unique_ptr<xarender::IRenderSurface> surface;
        xarender::SurfaceCopier copier = &xarender::CopyI420ToYV12;
    };
    struct DrawArea {
        int channel;
        Rect4 position;
    };

    static bool ValidChannel(int channel) { return channel >= 0 && channel <= kRendererMaxChannel; }
    RendererChannel& Record(int channel); // creates with defaults; channel lock held
    RendererChannel* FindRecord(int channel);

    bool CreateDevice(platform::NativeWindow window);
    bool TryCreateDevice(platform::NativeWindow window);
    int GetMode();
    unsigned GetStartFormatIndex();
    void GetMaxSurfaceWidthFromDevDesc();
    bool DoCreateTexture(RendererChannel& record, int width, int height, int channel);
    // The channel's surface for a picture of that size (made anew for another
    // size), or null; device and channel locks held.
    xarender::IRenderSurface* ChannelSurface(RendererChannel& record, int width, int height, int channel);
    // Copies a packed I420 picture into the channel's surface; the caller holds the device and channel locks.
    void CopyChannelFrame(RendererChannel& record, xarender::IRenderSurface& surface, const uint8_t* i420, int width,
                          int height, int channel);
    void ReadBackBufferSize();
    void WriteFallbackSettings();
    void StretchChannel(RendererChannel& record, int width, int height);
    void DrawCallbacks(const std::vector<DrawArea>& areas, int width, int height);
    void ReleaseDevice();
    void PresentThreadLoop();

    SystemFactory m_factory;
    xarender::CRendererSettingsFile m_settings;

    std::recursive_mutex m_deviceLock;
    std::unique_ptr<xarender::IRenderSystem> m_d3d;
    std::unique_ptr<xarender::IRenderDevice> m_device;
    xarender::PresentParameters m_presentParameters;
    int m_mode = 1; // 1: flip model, PresentEx; 0: copy model, Present
    unsigned m_startFormatIndex = 0;
    std::atomic<bool> m_settingsKnown{false};
    unsigned m_MaxSurfaceWidth = 2048;
    uint32_t m_backBufferWidth = 0;
    uint32_t m_backBufferHeight = 0;
    std::atomic<bool> m_bInit{false};
    platform::NativeWindow m_window = 0;
    int m_monitor = 0;

    std::recursive_mutex m_channelLock;
    std::map<int, RendererChannel> m_channels;

    // The painter handed to the draw callback; used by the rendering thread
    // under the device lock.
    CImagePainter m_painter;
    xarender::RectList m_drawn; // what the painter drew at the last tick
    std::vector<DrawArea> m_areas; // the panes of the last tick

    std::mutex m_drawCallbackLock;
    RendererDrawProc m_drawProc = nullptr;
    void* m_drawContext = nullptr;

    std::thread m_presentThread;
    std::atomic<bool> m_presentStop{false};
};
