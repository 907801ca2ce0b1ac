#pragma once
// The software device: surfaces in main memory, StretchRect samples the YUV
// surface per destination pixel (bilinear for the linear filter) and writes
// BT.601 video-range RGB into a QImage back buffer, and Present hands the
// back buffer to a presenter that puts it into the window. It is what the library
// draws with on Linux; tests build it with no presenter and a fixed size.
#include <QImage>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "renderer/RenderDevice.h"
#include "renderer/SoftwareStretch.h"
#include "renderer/WindowPresenter.h"

namespace xarender {

class CSoftwareSurface : public IRenderSurface {
public:
    CSoftwareSurface(uint32_t width, uint32_t height, uint32_t format);

    uint32_t Width() const override { return m_width; }
    uint32_t Height() const override { return m_height; }
    uint32_t Format() const override { return m_format; }
    DeviceResult LockRect(LockedRect* locked, uint32_t flags) override;
    DeviceResult UnlockRect() override;

    int Pitch() const { return m_pitch; }
    SurfaceView View() const;

    static bool IsSupportedFormat(uint32_t format);

private:
    const uint32_t m_width;
    const uint32_t m_height;
    const uint32_t m_format;
    int m_pitch = 0;
    std::vector<uint8_t> m_bits;
    bool m_locked = false;
};

class CSoftwareDevice : public IRenderDevice {
public:
    // Without a presenter the back buffer has the size the parameters give
    // and Present only keeps the picture for GetFrontBufferData.
    CSoftwareDevice(std::unique_ptr<IPresenter> presenter, const PresentParameters& parameters);

    DeviceResult GetDeviceCaps(DeviceCaps* caps) override;
    DeviceResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                             std::unique_ptr<IRenderSurface>* surface) override;
    DeviceResult Clear(uint32_t colour) override;
    DeviceResult GetBackBufferSize(uint32_t* width, uint32_t* height) override;
    DeviceResult StretchRect(IRenderSurface* source, const DeviceRect* sourceRect, const DeviceRect* destinationRect,
                             uint32_t filter) override;
    DeviceResult GetViewport(Viewport* viewport) override;
    DeviceResult SetViewport(const Viewport& viewport) override;
    DeviceResult BeginScene() override;
    DeviceResult EndScene() override;
    DeviceResult Present() override;
    DeviceResult PresentEx(uint32_t flags) override;
    DeviceResult Reset(PresentParameters* parameters) override;
    DeviceResult GetFrontBufferData(QImage* image) override;
    QImage* BackBufferImage() override { return &m_backBuffer; }

    const PresentParameters& Parameters() const { return m_parameters; }

    static constexpr uint32_t kMaxSurfaceSize = 16384;

private:
    void AllocateBackBuffer();
    DeviceResult PresentBackBuffer();

    std::recursive_mutex m_mutex;
    std::unique_ptr<IPresenter> m_presenter;
    PresentParameters m_parameters;
    QImage m_backBuffer;
    QImage m_front;
    Viewport m_viewport;
    bool m_inScene = false;
};

// Adapter 0 is the software rasteriser; devices present into X11 windows.
class CSoftwareRenderSystem : public IRenderSystem {
public:
    DeviceResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* identifier) override;
    DeviceResult CreateDeviceEx(uint32_t adapter, platform::NativeWindow window, uint32_t behaviourFlags,
                                PresentParameters* parameters, std::unique_ptr<IRenderDevice>* device) override;
};

} // namespace xarender
