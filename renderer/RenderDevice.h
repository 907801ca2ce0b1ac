#pragma once
// The small device interface the renderer draws through, in place of the
// Direct3D 9Ex object and device. It keeps Direct3D's shape (result codes,
// present parameters, offscreen plain surfaces, StretchRect into the back
// buffer, Present and PresentEx) so that the renderer's set-up and fallback
// logic reads as it does against the real API. The library's own system is
// the software device (SoftwareRenderSystem.h); tests supply a fake one with
// failure injection.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/NativeWindow.h"
#include "renderer/XaRect.h"

class QImage;

namespace xarender {

class RectList;

// Direct3D-style results: 0 success, negative (high bit set) failure.
using DeviceResult = int32_t;
inline constexpr DeviceResult kOk = 0;
inline constexpr DeviceResult kErrFail = static_cast<DeviceResult>(0x80004005u);
inline constexpr DeviceResult kErrInvalidCall = static_cast<DeviceResult>(0x8876086Cu);
inline constexpr DeviceResult kErrNotAvailable = static_cast<DeviceResult>(0x8876086Au);
inline constexpr DeviceResult kErrOutOfVideoMemory = static_cast<DeviceResult>(0x8876017Cu);
inline constexpr DeviceResult kErrDeviceLost = static_cast<DeviceResult>(0x88760868u);
inline constexpr bool Failed(DeviceResult result) { return result < 0; }

// Surface formats (FOURCC codes and the Direct3D number of X8R8G8B8).
enum SurfaceFormat : uint32_t {
    kFormatUnknown = 0,
    kFormatX8R8G8B8 = 22,
    kFormatYV12 = 0x32315659,
    kFormatUYVY = 0x59565955,
    kFormatYUY2 = 0x32595559,
};

inline constexpr uint32_t kSwapEffectCopy = 3;
inline constexpr uint32_t kSwapEffectFlipEx = 5;
inline constexpr uint32_t kCreateSoftwareVertexProcessing = 0x20;
inline constexpr uint32_t kCreateHardwareVertexProcessing = 0x40;
inline constexpr uint32_t kCreateMultithreaded = 0x4;
inline constexpr uint32_t kCreateFpuPreserve = 0x2;
inline constexpr uint32_t kPresentFlagVideo = 0x10;
inline constexpr uint32_t kPresentIntervalOne = 0x1;
inline constexpr uint32_t kPoolDefault = 0;
inline constexpr uint32_t kLockDiscard = 0x2000;
inline constexpr uint32_t kFilterPoint = 1;
inline constexpr uint32_t kFilterLinear = 2;

struct PresentParameters {
    uint32_t backBufferWidth = 0; // 0: the window's client size
    uint32_t backBufferHeight = 0;
    uint32_t backBufferFormat = kFormatUnknown;
    uint32_t backBufferCount = 1;
    uint32_t multiSampleType = 0;
    uint32_t swapEffect = kSwapEffectFlipEx;
    platform::NativeWindow deviceWindow = 0;
    bool windowed = true;
    bool enableAutoDepthStencil = false;
    uint32_t flags = kPresentFlagVideo;
    uint32_t refreshRate = 0;
    uint32_t presentationInterval = kPresentIntervalOne;
};

struct AdapterIdentifier {
    std::string driver;
    std::string description;
    std::string deviceName;
    uint64_t driverVersion = 0;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t subSysId = 0;
    uint32_t revision = 0;
};

struct DeviceCaps {
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
};

using DeviceRect = XaRect;

struct Viewport {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0;
    float maxZ = 1;
};

struct LockedRect {
    int pitch = 0;
    uint8_t* bits = nullptr;
};

class IRenderSurface {
public:
    virtual ~IRenderSurface() = default;
    virtual uint32_t Width() const = 0;
    virtual uint32_t Height() const = 0;
    virtual uint32_t Format() const = 0;
    virtual DeviceResult LockRect(LockedRect* locked, uint32_t flags) = 0;
    virtual DeviceResult UnlockRect() = 0;
    // Beyond Direct3D: a YV12 surface of the software device shows a packed
    // I420 picture of its size (luma, U and V planes one after the other)
    // without copying it; it keeps the picture until it is locked or given
    // another one, and the owner does not write the picture while anyone
    // else holds it. False (nothing changed) where the surface cannot: the
    // caller copies the picture in through LockRect.
    virtual bool ShareI420(std::shared_ptr<const std::vector<uint8_t>> /*picture*/) { return false; }
};

// One device on one window. Created multithreaded: every operation may be
// called from any thread.
class IRenderDevice {
public:
    virtual ~IRenderDevice() = default;
    virtual DeviceResult GetDeviceCaps(DeviceCaps* caps) = 0;
    virtual DeviceResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                                     std::unique_ptr<IRenderSurface>* surface) = 0;
    virtual DeviceResult Clear(uint32_t colour) = 0;
    // Size of back buffer 0 (its description).
    virtual DeviceResult GetBackBufferSize(uint32_t* width, uint32_t* height) = 0;
    // Stretches (part of) a surface into the back buffer; null source = the
    // whole surface.
    virtual DeviceResult StretchRect(IRenderSurface* source, const DeviceRect* sourceRect,
                                     const DeviceRect* destinationRect, uint32_t filter) = 0;
    virtual DeviceResult GetViewport(Viewport* viewport) = 0;
    virtual DeviceResult SetViewport(const Viewport& viewport) = 0;
    virtual DeviceResult BeginScene() = 0;
    virtual DeviceResult EndScene() = 0;
    virtual DeviceResult Present() = 0;                 // copy model
    virtual DeviceResult PresentEx(uint32_t flags) = 0; // flip model
    virtual DeviceResult Reset(PresentParameters* parameters) = 0;
    // The last presented picture (what the window shows).
    virtual DeviceResult GetFrontBufferData(QImage* image) = 0;
    // The back buffer as a picture the renderer's painter draws overlays into
    // between BeginScene and EndScene (Direct3D drew them with the device);
    // null for a device that keeps none.
    virtual QImage* BackBufferImage() { return nullptr; }
    // The same for a caller that says afterwards which pixels it wrote
    // (EndBackBufferDrawing, back-buffer coordinates): a device that keeps
    // what its buffers hold then rewrites only those.
    virtual QImage* BeginBackBufferDrawing() { return BackBufferImage(); }
    virtual void EndBackBufferDrawing(const RectList& /*drawn*/) {}
};

// The Direct3D 9Ex object: adapter 0 and device creation.
class IRenderSystem {
public:
    virtual ~IRenderSystem() = default;
    virtual DeviceResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* identifier) = 0;
    // On success the parameters are updated as the device took them (the
    // back-buffer size filled in).
    virtual DeviceResult CreateDeviceEx(uint32_t adapter, platform::NativeWindow window, uint32_t behaviourFlags,
                                        PresentParameters* parameters, std::unique_ptr<IRenderDevice>* device) = 0;
};

} // namespace xarender
