/*
 * Draws video channels into a window through a device made by a factory. Each channel keeps a
 * record of its position, zoom, picture-in-picture inset, aspect flag and an offscreen surface
 * sized to its last frame. Frames are copied in with the copier that belongs to the surface format
 * chosen at creation. Render clears the back buffer, stretches each channel into its rectangle,
 * lets the draw callback paint per channel area, then presents; it is called by the caller or by
 * the present thread about every 2 ms. m_deviceLock guards the device and m_channelLock the
 * records, and where both are held the device lock is taken first. The swap mode and first surface
 * format come from a settings file, and a failed stretch writes fallback values to it.
 */
#include "renderer/D3DRenderer.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdarg>

#include "common/I420Picture.h"
#include "renderer/RendererLog.h"
#include "renderer/SoftwareRenderSystem.h"

using namespace xarender;

namespace {

// Compared for equality with the adapter description. A match starts the surface formats at index
// 1.
constexpr const char* kIntelHdGraphics = "Intel(R) HD Graphics";
// The surface format index and mode written after a failed StretchRect:
// X8R8G8B8 surfaces and the copy model work on every adapter.
constexpr unsigned kFallbackFormatIndex = 3;
constexpr unsigned kFallbackMode = 0;

const char* YesNo(bool value) { return value ? "true" : "false"; }

// The value is truncated toward zero and bit 0 is cleared: 480.6 gives 480 and 361.2 gives 360.
// Source rectangle edges thus fall on even pixels.
int EvenFloor(float value)
{
    return static_cast<int>(value) & ~1;
}

} // namespace

CD3DRenderer::CD3DRenderer()
    : CD3DRenderer([] { return std::make_unique<CSoftwareRenderSystem>(); }, CRendererSettingsFile::DefaultPath())
{
}

// No device or system object is made until Init.
CD3DRenderer::CD3DRenderer(SystemFactory factory, std::string settingsPath)
    : m_factory(std::move(factory)), m_settings(std::move(settingsPath))
{
}

CD3DRenderer::~CD3DRenderer()
{
    // The present thread renders with the device: it must have ended before
    // anything it uses is released.
    m_presentStop = true;
    // The thread exists only if Init started it. Joining it first means no Render runs while the
    // steps below release things.
    if (m_presentThread.joinable())
        m_presentThread.join();
    // RemoveAllChannels takes and releases the device lock itself, so the lock is taken again for
    // the device below.
    RemoveAllChannels();
    ReleaseAllResources();
    std::lock_guard device(m_deviceLock);
    ReleaseDevice();
    // The system object goes after the device it created.
    m_d3d.reset();
}

void CD3DRenderer::Log(int line, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RendererLogV(line, format, arguments);
    va_end(arguments);
}

// ---------------------------------------------------------------- device set-up

bool CD3DRenderer::Init(platform::NativeWindow window, int indexMonitor, bool bUseThread)
{
    XAR_LOG("Init(): hWnd=%lu, indexMonitor=%d, bUseThread=%s\n", window, indexMonitor, YesNo(bUseThread));
    if (!window) {
        XAR_LOG("The input hWnd is NULL.\n");
        return false;
    }
    // A second Init opens no new window and starts no thread; SetDisplayWindow is the way to
    // change windows.
    if (m_bInit) {
        XAR_LOG("The renderer is already initialized.\n");
        return true;
    }
    {
        std::lock_guard device(m_deviceLock);
        // The system object is made once and kept across a failed Init, so a retry reuses it.
        // Without a factory, Init fails here.
        if (!m_d3d)
            m_d3d = m_factory ? m_factory() : nullptr;
        if (!m_d3d) {
            XAR_LOG("Direct3DCreate9 failed.\n");
            return false;
        }
        // CreateDevice reads the swap mode from the settings file.
        m_bInit = CreateDevice(window);
        if (m_bInit) {
            m_monitor = indexMonitor;
            // Surface width and start format are read only on a successful Init, so settings
            // written later apply to the next renderer.
            GetMaxSurfaceWidthFromDevDesc();
            m_startFormatIndex = GetStartFormatIndex();
        }
    }
    // The thread is started after the device lock is released, and at most once.
    if (m_bInit && bUseThread && !m_presentThread.joinable()) {
        m_presentStop = false;
        m_presentThread = std::thread([this] { PresentThreadLoop(); });
    }
    XAR_LOG("\tClientRect: left=%d, top=%d, right=%d, bottom=%d\n", 0, 0, int(m_backBufferWidth),
            int(m_backBufferHeight));
    XAR_LOG("\tm_bInit=%s\n", YesNo(m_bInit));
    return m_bInit;
}

bool CD3DRenderer::SetDisplayWindow(platform::NativeWindow window, int indexMonitor)
{
    XAR_LOG("SetDisplayWindow(): hWnd=%lu, indexMonitor=%d\n", window, indexMonitor);
    if (!m_bInit) {
        XAR_LOG("Initialization should be done first.\n");
        return false;
    }
    if (!window) {
        XAR_LOG("The input hWnd is NULL.\n");
        return false;
    }
    std::lock_guard device(m_deviceLock);
    // The same window and monitor change nothing.
    if (window == m_window && indexMonitor == m_monitor)
        return true;
    // With the same window and only a new monitor, CreateDevice returns at once. If both device
    // attempts fail, the old device is already gone, and Render and frame updates then do nothing.
    if (!CreateDevice(window))
        return false;
    m_monitor = indexMonitor;
    // Channel surfaces and painter resources are dropped; each channel's surface is made again at
    // its next frame.
    ReleaseAllResources();
    return true;
}

void CD3DRenderer::ReleaseDevice()
{
    // Surfaces belong to the device that made them.
    {
        // Callers hold the device lock here, so this keeps the device-then-channel order.
        std::lock_guard channels(m_channelLock);
        for (auto& [channel, record] : m_channels) {
            record.surface.reset();
            // A zero size makes ChannelSurface build a new surface for the next frame.
            record.frameWidth = record.frameHeight = 0;
        }
    }
    m_device.reset();
}

bool CD3DRenderer::TryCreateDevice(platform::NativeWindow window)
{
    // The parameters start fresh on each attempt, so a failed flip-model try leaves nothing behind
    // for the copy-model retry.
    m_presentParameters = PresentParameters{};
    m_presentParameters.swapEffect = m_mode == 1 ? kSwapEffectFlipEx : kSwapEffectCopy;
    m_presentParameters.deviceWindow = window;
    // Both modes create a multithreaded device that preserves the FPU state. Mode 1 adds the flip
    // swap effect and hardware vertex processing; any other mode gets the copy effect and software
    // vertex processing.
    uint32_t behaviour = kCreateMultithreaded | kCreateFpuPreserve;
    if (m_mode == 1) {
        XAR_LOG("Use D3DSWAPEFFECT_FLIPEX=%d\n", int(kSwapEffectFlipEx));
        XAR_LOG("Use D3DCREATE_HARDWARE_VERTEXPROCESSING=0x%08X\n", kCreateHardwareVertexProcessing);
        behaviour |= kCreateHardwareVertexProcessing;
    } else {
        XAR_LOG("Use D3DSWAPEFFECT_COPY=%d\n", int(kSwapEffectCopy));
        XAR_LOG("Use D3DCREATE_SOFTWARE_VERTEXPROCESSING=0x%08X\n", kCreateSoftwareVertexProcessing);
        behaviour |= kCreateSoftwareVertexProcessing;
    }
    std::unique_ptr<IRenderDevice> created;
    const DeviceResult result = m_d3d->CreateDeviceEx(0, window, behaviour, &m_presentParameters, &created);
    if (Failed(result) || !created) {
        XAR_LOG("D3D device creation failed. m_mode=%d, m_pDirect3DDevice=%p, (hr = %x)\n", m_mode,
                static_cast<void*>(created.get()), unsigned(result));
        return false;
    }
    // m_device changes only on success; ReleaseDevice has already cleared it before this call.
    m_device = std::move(created);
    return true;
}

bool CD3DRenderer::CreateDevice(platform::NativeWindow window)
{
    // With the same window and a live device nothing is redone, and the settings file is not read.
    if (window == m_window && m_device)
        return true;
    // The mode is read again each time a device is made.
    m_mode = GetMode();
    // The old device and its channel surfaces go before the new device is created.
    ReleaseDevice();
    if (!TryCreateDevice(window)) {
        if (m_mode == 0)
            return false;
        // The flip model needs a driver that supports it; the copy model is
        // the one every adapter offers. The fallback is not written to the
        // settings file.
        XAR_LOG("Change mode to 0\n");
        // m_mode stays 0 in memory. Because GetMode starts from m_mode, later devices also use 0
        // unless the file names a mode.
        m_mode = 0;
        if (!TryCreateDevice(window))
            return false;
    }
    const PresentParameters& p = m_presentParameters;
    XAR_LOG("\tCreateDevice(): BackBufferCount=%u, SwapEffect=%d, BackBufferFormat=%d, BackBufferWidth=%u, "
            "BackBufferHeight=%u\n",
            p.backBufferCount, int(p.swapEffect), int(p.backBufferFormat), p.backBufferWidth, p.backBufferHeight);
    // Render scales every channel rectangle by this stored size.
    ReadBackBufferSize();
    XAR_LOG("\t\tchange hWnd from %lu to %lu\n", m_window, window);
    // m_window changes only on success. After a failure it keeps the old window with no device.
    m_window = window;
    return true;
}

void CD3DRenderer::ReadBackBufferSize()
{
    uint32_t width = 0, height = 0;
    // On failure the previous size is kept.
    if (!Failed(m_device->GetBackBufferSize(&width, &height))) {
        m_backBufferWidth = width;
        m_backBufferHeight = height;
    }
    XAR_LOG("\t\tm_sizeBackbuffer.cx=%d, m_sizeBackbuffer.cy=%d\n", int(m_backBufferWidth), int(m_backBufferHeight));
}

void CD3DRenderer::WindowResized()
{
    XAR_LOG("WindowResized(): hWnd=%lu, indexMonitor=%d\n", m_window, m_monitor);
    std::lock_guard device(m_deviceLock);
    if (!m_device)
        return;
    m_presentParameters.backBufferWidth = 0;
    m_presentParameters.backBufferHeight = 0;
    const DeviceResult result = m_device->Reset(&m_presentParameters);
    if (Failed(result)) {
        XAR_LOG("D3D device reset failed.  (hr = %x)\n", unsigned(result));
        return;
    }
    // The new size is read back only after a successful reset.
    ReadBackBufferSize();
}

int CD3DRenderer::GetMode()
{
    XAR_LOG("GetMode()\n");
    // The current mode is the default when the file gives none.
    int mode = m_mode;
    unsigned index = 0, fileMode = 0;
    // Both values must be read and the mode must be 0 or 1: for a file holding 1 and 5 the mode
    // stays as it was.
    if (m_settings.Read(&index, &fileMode) == 2 && fileMode < 2) {
        XAR_LOG("\tUse Mode from XaRenderer.cfg\n");
        mode = static_cast<int>(fileMode);
        // A value from the file stops WriteFallbackSettings from overwriting the file.
        m_settingsKnown = true;
    }
    XAR_LOG("\tmode=%d\n", mode);
    return mode;
}

unsigned CD3DRenderer::GetStartFormatIndex()
{
    XAR_LOG("GetStartFormatIndex()\n");
    unsigned index = 0;
    AdapterIdentifier adapter;
    // The adapter lookup uses adapter 0 with no flags. On failure the index stays 0.
    const DeviceResult result = m_d3d->GetAdapterIdentifier(0, 0, &adapter);
    if (Failed(result)) {
        XAR_LOG("\tGetAdapterIdentifier() failed, hr=0x%x\n", unsigned(result));
    } else {
        XAR_LOG("\tDriver=%s\n", adapter.driver.c_str());
        XAR_LOG("\tDescription=%s\n", adapter.description.c_str());
        XAR_LOG("\tDeviceName=%s\n", adapter.deviceName.c_str());
        XAR_LOG("\tDriverVersion=%llu\n", static_cast<unsigned long long>(adapter.driverVersion));
        XAR_LOG("\tVendorId=%u\n", adapter.vendorId);
        XAR_LOG("\tDeviceId=%u\n", adapter.deviceId);
        XAR_LOG("\tSubSysId=%u\n", adapter.subSysId);
        XAR_LOG("\tRevision=%u\n", adapter.revision);
        // That adapter family shows YV12 surfaces wrongly; UYVY works.
        if (adapter.description == kIntelHdGraphics) {
            XAR_LOG("\tR2 detected\n");
            index = 1;
        }
    }
    unsigned fileIndex = 0;
    // Here the index alone is enough, and an index past the format table is ignored. For a file
    // holding 1 and 5, GetMode ignores the 5 but the index 1 is used.
    if (m_settings.Read(&fileIndex, nullptr) >= 1 && fileIndex < kSurfaceFormatCount) {
        XAR_LOG("\tUse StartFormatIndex from XaRenderer.cfg\n");
        index = fileIndex;
        m_settingsKnown = true;
    }
    XAR_LOG("\tstart_format_index=%d\n", int(index));
    return index;
}

void CD3DRenderer::GetMaxSurfaceWidthFromDevDesc()
{
    DeviceCaps caps;
    // On failure the previous width is kept.
    if (!Failed(m_device->GetDeviceCaps(&caps)))
        m_MaxSurfaceWidth = caps.maxTextureWidth;
    XAR_LOG("GetMaxSurfaceWidthFromDevDesc(): m_MaxSurfaceWidth=%u\n", m_MaxSurfaceWidth);
}

bool CD3DRenderer::DoCreateTexture(RendererChannel& record, int width, int height, int channel)
{
    XAR_LOG("DoCreateTexture(): ch=%d, width=%d, height=%d\n", channel, width, height);
    DeviceResult result = kErrFail;
    // Formats are tried from the start index upward, and the first one the device creates wins.
    // Its copier is stored with it, so frames are converted to that format. A start index at or
    // past the table size tries nothing and logs kErrFail.
    for (unsigned index = m_startFormatIndex; index < kSurfaceFormatCount; ++index) {
        const SurfaceFormatEntry& entry = SurfaceFormatAt(static_cast<int>(index));
        std::unique_ptr<IRenderSurface> surface;
        result = m_device->CreateOffscreenPlainSurface(width, height, entry.format, kPoolDefault, &surface);
        if (Failed(result) || !surface)
            continue;
        XAR_LOG("\tCreateOffscreenPlainSurface(): index=%u, format=%u\n", index, entry.format);
        record.frameWidth = width;
        record.frameHeight = height;
        record.format = entry.format;
        record.surface = std::move(surface);
        record.copier = entry.copier;
        return true;
    }
    XAR_LOG("CreateOffscreenPlainSurface failed.  (hr = 0x%x)\n", unsigned(result));
    return false;
}

void CD3DRenderer::WriteFallbackSettings()
{
    // Checked once without the lock, then again after taking the process-wide lock that serialises
    // writes to the settings file.
    if (m_settingsKnown)
        return;
    std::lock_guard lock(CRendererSettingsFile::GlobalLock());
    if (m_settingsKnown)
        return;
    // If the write fails, the flag stays false and the next failed StretchRect tries again.
    if (m_settings.Write(kFallbackFormatIndex, kFallbackMode)) {
        XAR_LOG("\tFlush StartFormatIndex=%d, Mode=%d into XaRenderer.cfg\n", int(kFallbackFormatIndex),
                int(kFallbackMode));
        m_settingsKnown = true;
    }
}

void CD3DRenderer::PresentThreadLoop()
{
    // The stop flag is read once per turn, so the destructor waits at most one Render plus 2 ms.
    while (!m_presentStop) {
        Render(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// ---------------------------------------------------------------- channels

CD3DRenderer::RendererChannel& CD3DRenderer::Record(int channel)
{
    // The caller must hold m_channelLock. operator[] creates a default record on first use, so
    // even a getter such as IsPIPViewEnabled adds a channel that Render then includes in its draw
    // areas.
    return m_channels[channel];
}

CD3DRenderer::RendererChannel* CD3DRenderer::FindRecord(int channel)
{
    // Unlike Record, this never creates a record.
    const auto found = m_channels.find(channel);
    return found == m_channels.end() ? nullptr : &found->second;
}

bool CD3DRenderer::IsInitialized()
{
    return m_bInit;
}

bool CD3DRenderer::RemoveAllChannels()
{
    // Device lock first, then channel lock, the same order as the frame updates.
    std::lock_guard device(m_deviceLock);
    {
        std::lock_guard channels(m_channelLock);
        m_channels.clear();
    }
    if (m_device)
        m_device->Clear(0);
    return true;
}

void CD3DRenderer::ReleaseAllResources()
{
    std::lock_guard channels(m_channelLock);
    for (auto& [channel, record] : m_channels) {
        record.surface.reset();
        record.frameWidth = record.frameHeight = 0;
    }
    m_painter.ReleaseResources();
}

IRenderSurface* CD3DRenderer::ChannelSurface(RendererChannel& record, int width, int height, int channel)
{
    // A frame of a new size drops the old surface.
    if (record.frameWidth != width || record.frameHeight != height) {
        record.surface.reset();
        record.frameWidth = record.frameHeight = 0;
    }
    // On failure the size stays zero, so the next frame tries again and Render skips the record
    // meanwhile.
    if (!record.surface && !DoCreateTexture(record, width, height, channel)) {
        record.frameWidth = record.frameHeight = 0;
        return nullptr;
    }
    return record.surface.get();
}

void CD3DRenderer::UpdateChannelPicture(int channel, std::shared_ptr<const std::vector<uint8_t>> i420, int width,
                                        int height)
{
    // A buffer shorter than the picture it claims to hold is refused, never read past its end.
    if (!m_bInit || !i420 || width <= 0 || height <= 0 || !ValidChannel(channel) ||
        i420->size() < I420LayoutOf(width, height).total)
        return;
    {
        // Device lock, then channel lock: the order used wherever both are held.
        std::lock_guard device(m_deviceLock);
        if (!m_device)
            return;
        std::lock_guard channels(m_channelLock);
        RendererChannel& record = Record(channel);
        IRenderSurface* surface = ChannelSurface(record, width, height, channel);
        if (!surface)
            return;
        // The software device's YV12 surface reads the caller's planes as they are.
        if (record.format == kFormatYV12 && surface->ShareI420(i420))
            return;
        // Any other format, or a surface that declines sharing, gets a copy through the format's
        // copier.
        CopyChannelFrame(record, *surface, i420->data(), width, height, channel);
    }
}

void CD3DRenderer::UpdateChannelFrame(int channel, const uint8_t* i420, int width, int height)
{
    // The pointer carries no size, so the caller must pass at least I420LayoutOf(width,
    // height).total bytes.
    if (!m_bInit || !i420 || width <= 0 || height <= 0 || !ValidChannel(channel))
        return;
    std::lock_guard device(m_deviceLock);
    if (!m_device)
        return;
    std::lock_guard channels(m_channelLock);
    RendererChannel& record = Record(channel);
    if (IRenderSurface* surface = ChannelSurface(record, width, height, channel))
        CopyChannelFrame(record, *surface, i420, width, height, channel);
}

void CD3DRenderer::CopyChannelFrame(RendererChannel& record, IRenderSurface& surface, const uint8_t* i420,
                                    int width, int height, int channel)
{
    LockedRect locked;
    // A discard lock keeps none of the old content. The copier writes the whole frame at the
    // surface's pitch, which may be wider than a row.
    const DeviceResult result = surface.LockRect(&locked, kLockDiscard);
    if (Failed(result)) {
        XAR_LOG("!!! LockRect() is failed: ch=%d, hr=0x%x\n", channel, unsigned(result));
        return;
    }
    record.copier(i420, width, height, locked.bits, locked.pitch);
    surface.UnlockRect();
}

void CD3DRenderer::ClearChannelFrame(int channel)
{
    // The size is read under the channel lock alone and the lock is released before
    // UpdateChannelFrame. That call takes the device lock and then the channel lock, so holding
    // the channel lock here would reverse the order.
    int width = 0, height = 0;
    {
        std::lock_guard channels(m_channelLock);
        const RendererChannel* record = ValidChannel(channel) ? FindRecord(channel) : nullptr;
        // Nothing is drawn when the channel has no record or has had no frame yet.
        if (!record || record->frameWidth <= 0 || record->frameHeight <= 0)
            return;
        width = record->frameWidth;
        height = record->frameHeight;
    }
    const I420Layout layout = I420LayoutOf(width, height);
    // Luma 0 with chroma at the neutral 128 gives a black picture.
    std::vector<uint8_t> black(layout.total, 128);
    std::fill(black.begin(), black.begin() + static_cast<std::ptrdiff_t>(layout.lumaSize), 0);
    UpdateChannelFrame(channel, black.data(), width, height);
}

bool CD3DRenderer::SetChannelPos(int channel, const float rect[4])
{
    // The rect array is left, right, top, bottom, the order GetChannelPos hands back, as fractions
    // of the back buffer.
    if (!ValidChannel(channel) || !rect)
        return false;
    XAR_LOG("SetChannelPos(): ch=%d, (left=%f,top=%f,right=%f,bottom=%f\n", channel, rect[0], rect[2], rect[1],
            rect[3]);
    std::lock_guard channels(m_channelLock);
    Record(channel).position = {rect[0], rect[1], rect[2], rect[3]};
    return true;
}

bool CD3DRenderer::GetChannelPos(int channel, float rect[4])
{
    if (!rect || !ValidChannel(channel))
        return false;
    std::lock_guard channels(m_channelLock);
    // Asking for a channel's position creates its record if there is none.
    const Rect4& position = Record(channel).position;
    rect[0] = position.left;
    rect[1] = position.right;
    rect[2] = position.top;
    rect[3] = position.bottom;
    return true;
}

bool CD3DRenderer::SetPIPViewEnabled(int channel, bool enable)
{
    if (!ValidChannel(channel))
        return false;
    XAR_LOG("SetPIPViewEnabled(): ch=%d, enable=%s\n", channel, YesNo(enable));
    std::lock_guard channels(m_channelLock);
    Record(channel).pipEnabled = enable;
    return true;
}

bool CD3DRenderer::IsPIPViewEnabled(int channel)
{
    if (!ValidChannel(channel))
        return false;
    std::lock_guard channels(m_channelLock);
    return Record(channel).pipEnabled;
}

bool CD3DRenderer::SetPIPViewPos(int channel, const float rect[4])
{
    if (!ValidChannel(channel) || !rect)
        return false;
    XAR_LOG("SetPIPViewPos(): ch=%d, (left=%f,top=%f,right=%f,bottom=%f\n", channel, rect[0], rect[2], rect[1],
            rect[3]);
    std::lock_guard channels(m_channelLock);
    // The inset is given in fractions of the channel's target rectangle. It is drawn only while
    // the channel is zoomed.
    Record(channel).pip = {rect[0], rect[1], rect[2], rect[3]};
    return true;
}

bool CD3DRenderer::GetPIPViewPos(int channel, float rect[4])
{
    if (!rect || !ValidChannel(channel))
        return false;
    std::lock_guard channels(m_channelLock);
    const Rect4& pip = Record(channel).pip;
    rect[0] = pip.left;
    rect[1] = pip.right;
    rect[2] = pip.top;
    rect[3] = pip.bottom;
    return true;
}

bool CD3DRenderer::SetZooming(int channel, const float rect[4])
{
    if (!ValidChannel(channel) || !rect)
        return false;
    std::lock_guard channels(m_channelLock);
    // Fractions of the frame, not range-checked. StretchChannel floors each edge to an even pixel.
    Record(channel).zoom = {rect[0], rect[1], rect[2], rect[3]};
    return true;
}

bool CD3DRenderer::ResetZooming(int channel)
{
    if (!ValidChannel(channel))
        return false;
    XAR_LOG("ResetZooming(): ch=%d, (left=%f,top=%f,right=%f,bottom=%f\n", channel, 0.0, 0.0, 1.0, 1.0);
    std::lock_guard channels(m_channelLock);
    // {0, 1, 0, 1} is the whole frame, and with a zoom width of 1 the inset is no longer drawn.
    Record(channel).zoom = {0, 1, 0, 1};
    return true;
}

bool CD3DRenderer::SetChannelOption(int channel, bool keepAspect)
{
    if (!ValidChannel(channel))
        return false;
    std::lock_guard channels(m_channelLock);
    // Keeps the frame's proportions, centred inside the channel rectangle.
    Record(channel).keepAspect = keepAspect;
    return true;
}

bool CD3DRenderer::GetChannelOption(int channel)
{
    if (!ValidChannel(channel))
        return false;
    std::lock_guard channels(m_channelLock);
    return Record(channel).keepAspect;
}

platform::NativeWindow CD3DRenderer::GetDisplayWindow()
{
    std::lock_guard device(m_deviceLock);
    return m_window;
}

int CD3DRenderer::GetFrameWidth(int channel)
{
    std::lock_guard channels(m_channelLock);
    const RendererChannel* record = FindRecord(channel);
    // 0 when there is no record or no surface yet.
    return record ? record->frameWidth : 0;
}

int CD3DRenderer::GetFrameHeight(int channel)
{
    std::lock_guard channels(m_channelLock);
    const RendererChannel* record = FindRecord(channel);
    return record ? record->frameHeight : 0;
}

unsigned CD3DRenderer::GetMaxSurfaceWidth()
{
    return m_MaxSurfaceWidth;
}

void CD3DRenderer::SetDrawCallback(RendererDrawProc proc, void* context)
{
    // Procedure and context change together under this lock; DrawCallbacks copies both under it.
    std::lock_guard lock(m_drawCallbackLock);
    m_drawProc = proc;
    m_drawContext = context;
}

// ---------------------------------------------------------------- rendering

void CD3DRenderer::StretchChannel(RendererChannel& record, int width, int height)
{
    const int fw = record.frameWidth;
    const int fh = record.frameHeight;
    const Rect4& zoom = record.zoom;
    // The zoom fractions are scaled by the frame size and each edge floored to even. Zoom {0.25,
    // 0.75, 0.25, 0.75} on 1920x1080 gives {480, 270, 1440, 810}.
    const DeviceRect source{EvenFloor(zoom.left * fw), EvenFloor(zoom.top * fh), EvenFloor(fw * zoom.right),
                            EvenFloor(fh * zoom.bottom)};
    const Rect4& position = record.position;
    // The position fractions are scaled by the back buffer size and truncated.
    DeviceRect target{static_cast<int>(position.left * width), static_cast<int>(position.top * height),
                      static_cast<int>(width * position.right), static_cast<int>(height * position.bottom)};
    if (record.keepAspect) {
        const int boxWidth = target.Width();
        const int boxHeight = target.Height();
        int newWidth = boxWidth;
        int newHeight = boxHeight;
        // The aspect ratios are compared by cross-multiplying in 64 bits, with no division. For a
        // 1920x1080 frame in a 1000x1000 box, 1920*1000 > 1000*1080, so the height shrinks to
        // 1000*1080/1920 = 562.
        if (int64_t(fw) * boxHeight <= int64_t(boxWidth) * fh) {
            newWidth = static_cast<int>(int64_t(boxHeight) * fw / fh);
        } else {
            newHeight = static_cast<int>(int64_t(boxWidth) * fh / fw);
        }
        // The frame is centred: for that box at the origin, top = 500 - 281 = 219 and bottom =
        // 781.
        target.left = boxWidth / 2 + target.left - newWidth / 2;
        target.top = boxHeight / 2 + target.top - newHeight / 2;
        target.right = target.left + newWidth;
        target.bottom = target.top + newHeight;
    }
    DeviceResult result = m_device->StretchRect(record.surface.get(), &source, &target, kFilterLinear);
    if (Failed(result)) {
        XAR_LOG("StretchRect failed.  (hr = 0x%x)\n", unsigned(result));
        // The fallback values take effect only the next time the mode and start index are read.
        WriteFallbackSettings();
    }
    // The inset is drawn only when enabled and the zoom is narrower than the full width; the zoom
    // height is not checked.
    if (!record.pipEnabled || !(zoom.right - zoom.left < 1.0f))
        return;
    const int targetWidth = target.Width();
    const int targetHeight = target.Height();
    const Rect4& pip = record.pip;
    // The inset is relative to the final target: a 1000-pixel-wide target at 0 with pip left 0.7
    // and right 0.95 gives x from 700 to 950.
    const DeviceRect inset{static_cast<int>(target.left + pip.left * targetWidth),
                           static_cast<int>(target.top + pip.top * targetHeight),
                           static_cast<int>(target.left + pip.right * targetWidth),
                           static_cast<int>(target.top + pip.bottom * targetHeight)};
    // A null source stretches the whole frame, so the inset shows the full picture while the main
    // view is zoomed.
    result = m_device->StretchRect(record.surface.get(), nullptr, &inset, kFilterLinear);
    if (Failed(result))
        XAR_LOG("Subvideo StretchRect failed.  (hr = 0x%x)\n", unsigned(result));
}

void CD3DRenderer::DrawCallbacks(const std::vector<DrawArea>& areas, int width, int height)
{
    // The pair is copied under its lock and the callback runs outside it, so SetDrawCallback never
    // waits for a drawing in progress.
    RendererDrawProc proc = nullptr;
    void* context = nullptr;
    {
        std::lock_guard lock(m_drawCallbackLock);
        proc = m_drawProc;
        context = m_drawContext;
    }
    if (!proc)
        return;
    Viewport saved;
    // The caller's viewport is restored afterwards, so the per-area viewports do not carry into
    // the next frame's stretches.
    m_device->GetViewport(&saved);
    m_device->BeginScene();
    m_painter.Begin(m_device->BeginBackBufferDrawing(), m_device.get());
    for (const DrawArea& area : areas) {
        const int left = static_cast<int>(area.position.left * width);
        const int top = static_cast<int>(area.position.top * height);
        const int right = static_cast<int>(area.position.right * width);
        const int bottom = static_cast<int>(area.position.bottom * height);
        Viewport viewport;
        viewport.x = static_cast<uint32_t>(left);
        viewport.y = static_cast<uint32_t>(top);
        viewport.width = static_cast<uint32_t>(right - left);
        viewport.height = static_cast<uint32_t>(bottom - top);
        m_device->SetViewport(viewport);
        m_painter.SetViewport({left, top, right, bottom});
        // The callback receives the monitor, the channel and the area in back-buffer pixels.
        const RendererDrawInfo info{m_monitor, area.channel, left, top, right, bottom};
        proc(&m_painter, &info, context);
    }
    // The drawn items are taken from the painter before End and handed to the device with the end
    // of back-buffer drawing.
    m_painter.TakeDrawn(m_drawn);
    m_painter.End();
    m_device->EndBackBufferDrawing(m_drawn);
    m_device->EndScene();
    m_device->SetViewport(saved);
}

void CD3DRenderer::Render(int)
{
    // This is a check without the lock; the device itself is checked again under the lock.
    if (!m_bInit)
        return;
    std::lock_guard device(m_deviceLock);
    if (!m_device)
        return;
    m_device->Clear(0);
    uint32_t backWidth = 0, backHeight = 0;
    // Only success is checked. The channel rectangles use the size stored by ReadBackBufferSize.
    const DeviceResult backBuffer = m_device->GetBackBufferSize(&backWidth, &backHeight);
    if (Failed(backBuffer)) {
        XAR_LOG("GetBackBuffer() failed, hr = 0x%x\n", unsigned(backBuffer));
        return;
    }
    const int width = static_cast<int>(m_backBufferWidth);
    const int height = static_cast<int>(m_backBufferHeight);
    // Kept from tick to tick for its memory.
    std::vector<DrawArea>& areas = m_areas;
    areas.clear();
    {
        std::lock_guard channels(m_channelLock);
        areas.reserve(m_channels.size());
        for (auto& [channel, record] : m_channels) {
            // Every record gets a draw area, even one with no frame yet, so callbacks can paint
            // channels that are not being fed.
            areas.push_back({channel, record.position});
            if (record.surface && record.frameWidth > 0 && record.frameHeight > 0)
                StretchChannel(record, width, height);
        }
    }
    DrawCallbacks(areas, width, height);
    // Mode 1 presents with PresentEx, matching the flip swap effect chosen at creation.
    if (m_mode == 1) {
        const DeviceResult result = m_device->PresentEx(0);
        if (Failed(result))
            XAR_LOG("PresentEx() failed, hr=0x%x\n", unsigned(result));
    } else {
        const DeviceResult result = m_device->Present();
        if (Failed(result))
            XAR_LOG("Present() failed, hr=0x%x\n", unsigned(result));
    }
}

// ---------------------------------------------------------------- diagnostics

int CD3DRenderer::CurrentMode()
{
    std::lock_guard device(m_deviceLock);
    // Read under the device lock because CreateDevice changes the mode.
    return m_mode;
}

unsigned CD3DRenderer::StartFormatIndex()
{
    std::lock_guard device(m_deviceLock);
    return m_startFormatIndex;
}

uint32_t CD3DRenderer::ChannelSurfaceFormat(int channel)
{
    std::lock_guard channels(m_channelLock);
    const RendererChannel* record = FindRecord(channel);
    // A format is reported only while the surface exists; otherwise the answer is kFormatUnknown.
    return record && record->surface ? record->format : kFormatUnknown;
}

bool CD3DRenderer::HasChannelRecord(int channel)
{
    std::lock_guard channels(m_channelLock);
    return FindRecord(channel) != nullptr;
}

void CD3DRenderer::BackBufferSize(int& width, int& height)
{
    std::lock_guard device(m_deviceLock);
    width = static_cast<int>(m_backBufferWidth);
    height = static_cast<int>(m_backBufferHeight);
}

bool CD3DRenderer::ReadBack(QImage* image)
{
    std::lock_guard device(m_deviceLock);
    if (!image || !m_device)
        return false;
    // A null or empty image after the copy counts as failure.
    return !Failed(m_device->GetFrontBufferData(image)) && !image->isNull();
}
