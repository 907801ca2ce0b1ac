/*
 * A device implementation that works in memory. Surfaces are byte buffers in YV12, UYVY, YUY2 or
 * X8R8G8B8, and the device keeps a back and a front QImage. StretchRect only queues a stretch.
 * Queued stretches are scaled on a CScalePool and copied into the back buffer when the queue is
 * flushed: before Clear, before the back buffer is handed out for drawing, and at each present.
 * For each buffer the device records which scaled panes it holds, by content number and place, and
 * which areas were drawn over since. A pane unchanged since an earlier frame is then only repaired
 * where overlays covered it.
 */
#include "renderer/SoftwareRenderSystem.h"


#include <algorithm>
#include <atomic>
#include <cstring>

#include "renderer/RendererLog.h"
#include "renderer/SurfaceCopiers.h"

namespace xarender {

namespace {

// Rounds up to a multiple of 16: 17 becomes 32 and 16 stays 16.
int Align16(int value) { return (value + 15) & ~15; }

// Row bytes: YV12 luma is one byte per pixel, UYVY and YUY2 four bytes per two pixels (width 5
// gives 3 pairs, 12 bytes, padded to 16), other formats four bytes per pixel.
int PitchOf(uint32_t width, uint32_t format)
{
    switch (format) {
    case kFormatYV12:
        return Align16(static_cast<int>(width));
    case kFormatUYVY:
    case kFormatYUY2:
        return Align16(static_cast<int>((width + 1) / 2) * 4);
    default:
        return Align16(static_cast<int>(width) * 4);
    }
}

// YV12 adds two chroma planes of half the rows, rounded up, at the chroma pitch; every other
// format is one plane of pitch times height.
size_t BytesOf(uint32_t height, int pitch, uint32_t format)
{
    if (format == kFormatYV12)
        return size_t(pitch) * height + 2 * size_t(Yv12ChromaPitch(pitch)) * ((height + 1) / 2);
    return size_t(pitch) * height;
}

// Ids start at 1 and never repeat in the process, so a pane kept for a destroyed surface cannot
// match a new one.
uint64_t NextSurfaceId()
{
    static std::atomic<uint64_t> next{1};
    return next++;
}

// Right and bottom are exclusive, so {0, 0, width, height} passes, and an empty or reversed
// rectangle fails.
bool RectInside(const DeviceRect& rect, int width, int height)
{
    return rect.left >= 0 && rect.top >= 0 && rect.right <= width && rect.bottom <= height &&
           rect.left < rect.right && rect.top < rect.bottom;
}

} // namespace

// Storage starts zeroed, and the id is taken once here; it names the surface in the device's pane
// keys.
CSoftwareSurface::CSoftwareSurface(uint32_t width, uint32_t height, uint32_t format)
    : m_width(width), m_height(height), m_format(format), m_pitch(PitchOf(width, format)),
      m_bits(std::make_shared<std::vector<uint8_t>>(BytesOf(height, m_pitch, format), 0)), m_id(NextSurfaceId())
{
}

bool CSoftwareSurface::IsSupportedFormat(uint32_t format)
{
    return format == kFormatYV12 || format == kFormatUYVY || format == kFormatYUY2 || format == kFormatX8R8G8B8;
}

// A surface showing a shared picture gets fresh zeroed storage of its own, so the caller never
// writes into the picture's owner's memory. Otherwise the same storage is handed out again. A
// second lock before UnlockRect fails.
DeviceResult CSoftwareSurface::LockRect(LockedRect* locked, uint32_t)
{
    if (!locked || m_locked)
        return kErrInvalidCall;
    if (m_shared || !m_bits) {
        m_shared.reset();
        m_bits = std::make_shared<std::vector<uint8_t>>(BytesOf(m_height, m_pitch, m_format), 0);
    }
    m_locked = true;
    locked->bits = m_bits->data();
    locked->pitch = m_pitch;
    return kOk;
}

// Each unlock counts as a new picture: the changed generation makes the next stretch of any pane
// of this surface scale again.
DeviceResult CSoftwareSurface::UnlockRect()
{
    if (!m_locked)
        return kErrInvalidCall;
    m_locked = false;
    ++m_generation;
    return kOk;
}

// Example: a 5×3 surface needs 15 luma bytes plus two 3×2 chroma planes, 27 bytes in all; a
// shorter picture is refused.
bool CSoftwareSurface::ShareI420(std::shared_ptr<const std::vector<uint8_t>> picture)
{
    const uint64_t chroma = uint64_t((m_width + 1) / 2) * ((m_height + 1) / 2);
    if (m_format != kFormatYV12 || m_locked || !picture || picture->size() < uint64_t(m_width) * m_height + 2 * chroma)
        return false;
    m_shared = std::move(picture);
    // From now on View reads the shared picture, until LockRect allocates storage again.
    m_bits.reset();
    ++m_generation;
    return true;
}

// A shared picture is packed I420: its pitch equals the width, and U then V follow the luma at
// half width rounded up. The surface's own YV12 storage uses the padded plane offsets instead.
SurfaceView CSoftwareSurface::View() const
{
    const int width = static_cast<int>(m_width);
    const int height = static_cast<int>(m_height);
    if (m_shared) {
        const uint8_t* bits = m_shared->data();
        const int chromaPitch = (width + 1) / 2;
        const uint8_t* u = bits + size_t(width) * m_height;
        return {bits, width, width, height, m_format, u, u + size_t(chromaPitch) * ((height + 1) / 2), chromaPitch};
    }
    const uint8_t* bits = m_bits->data();
    if (m_format != kFormatYV12)
        return {bits, m_pitch, width, height, m_format};
    return {bits,
            m_pitch,
            width,
            height,
            m_format,
            bits + Yv12UOffset(m_pitch, height),
            bits + Yv12VOffset(m_pitch, height),
            Yv12ChromaPitch(m_pitch)};
}

CSoftwareDevice::CSoftwareDevice(std::unique_ptr<IPresenter> presenter, const PresentParameters& parameters)
    : m_presenter(std::move(presenter)), m_parameters(parameters)
{
    AllocateBackBuffer();
}

// A zero dimension is taken from the presenter's client size, then becomes 1. For example, width 0
// and height 480 in a window of 800×600 give 800×480.
void CSoftwareDevice::AllocateBackBuffer()
{
    uint32_t width = m_parameters.backBufferWidth;
    uint32_t height = m_parameters.backBufferHeight;
    if ((width == 0 || height == 0) && m_presenter) {
        uint32_t clientWidth = 0, clientHeight = 0;
        if (m_presenter->ClientSize(&clientWidth, &clientHeight)) {
            width = width ? width : clientWidth;
            height = height ? height : clientHeight;
        }
    }
    // A window without area still gets a one-pixel back buffer, as Direct3D does.
    width = width ? width : 1;
    height = height ? height : 1;
    m_parameters.backBufferWidth = width;
    m_parameters.backBufferHeight = height;
    m_parameters.backBufferFormat = kFormatX8R8G8B8;
    // Both buffers live as long as the size does: a frame neither allocates
    // nor faults pages in, and with a presenter they are the memory it
    // shares with the display.
    const auto makeImage = [&] {
        return m_presenter ? m_presenter->MakeImage(static_cast<int>(width), static_cast<int>(height))
                           : QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    };
    // Both old images are released before the new pair is made, so the old pair's memory can be
    // freed first.
    m_backBuffer = QImage();
    m_front = QImage();
    m_backBuffer = makeImage();
    m_backBuffer.fill(Qt::black);
    m_front = makeImage();
    m_front.fill(Qt::black);
    // Until the next present GetFrontBufferData gives a null image, and neither buffer is recorded
    // as holding any pane.
    m_presented = false;
    m_backContent.Forget();
    m_frontContent.Forget();
    m_viewport = {0, 0, width, height, 0, 1};
}

DeviceResult CSoftwareDevice::GetDeviceCaps(DeviceCaps* caps)
{
    if (!caps)
        return kErrInvalidCall;
    caps->maxTextureWidth = kMaxSurfaceSize;
    caps->maxTextureHeight = kMaxSurfaceSize;
    return kOk;
}

// The pool argument is ignored. A zero size or an unsupported format is an invalid call, while a
// side above kMaxSurfaceSize reports out of video memory.
DeviceResult CSoftwareDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                                          uint32_t, std::unique_ptr<IRenderSurface>* surface)
{
    if (!surface || width == 0 || height == 0 || !CSoftwareSurface::IsSupportedFormat(format))
        return kErrInvalidCall;
    if (width > kMaxSurfaceSize || height > kMaxSurfaceSize)
        return kErrOutOfVideoMemory;
    *surface = std::make_unique<CSoftwareSurface>(width, height, format);
    return kOk;
}

// Stretches queued before this call are drawn first, and with them any earlier pending clear. The
// new clear then only fills what the stretches queued after it leave free.
DeviceResult CSoftwareDevice::Clear(uint32_t colour)
{
    std::lock_guard lock(m_mutex);
    FlushStretches();
    // Filled when the frame's stretches are drawn, around the panes they
    // cover: a wall of panes is not written twice a frame.
    m_clearPending = true;
    // The alpha byte is forced opaque: 0x00102030 is stored as 0xff102030.
    m_clearColour = QColor::fromRgb(colour | 0xff000000u).rgb();
    return kOk;
}

// Flushes first, so queued panes are in place before the caller draws over them.
QImage* CSoftwareDevice::BackBufferImage()
{
    std::lock_guard lock(m_mutex);
    FlushStretches();
    // Whoever draws here does not say where.
    m_backContent.Forget();
    return &m_backBuffer;
}

QImage* CSoftwareDevice::BeginBackBufferDrawing()
{
    std::lock_guard lock(m_mutex);
    FlushStretches();
    // m_drawing marks drawing that has not been reported. If a present comes before
    // EndBackBufferDrawing, both buffers' records are forgotten.
    m_drawing = true;
    return &m_backBuffer;
}

void CSoftwareDevice::EndBackBufferDrawing(const RectList& drawn)
{
    std::lock_guard lock(m_mutex);
    m_drawing = false;
    // These rectangles are where kept panes must later be repaired.
    m_backContent.drawnOver.Add(drawn);
}

void CSoftwareDevice::EndUnreportedDrawing()
{
    if (!m_drawing)
        return;
    // Drawing still going on at a present may reach either buffer.
    m_drawing = false;
    m_backContent.Forget();
    m_frontContent.Forget();
}

DeviceResult CSoftwareDevice::GetBackBufferSize(uint32_t* width, uint32_t* height)
{
    if (!width || !height)
        return kErrInvalidCall;
    std::lock_guard lock(m_mutex);
    *width = static_cast<uint32_t>(m_backBuffer.width());
    *height = static_cast<uint32_t>(m_backBuffer.height());
    return kOk;
}

// Only surfaces of this device's own kind are accepted. Nothing is drawn here: the stretch is
// queued under a pane record and drawn at the next flush.
DeviceResult CSoftwareDevice::StretchRect(IRenderSurface* source, const DeviceRect* sourceRect,
                                          const DeviceRect* destinationRect, uint32_t filter)
{
    auto* surface = dynamic_cast<CSoftwareSurface*>(source);
    if (!surface)
        return kErrInvalidCall;
    const int sw = static_cast<int>(surface->Width());
    const int sh = static_cast<int>(surface->Height());
    const DeviceRect from = sourceRect ? *sourceRect : DeviceRect{0, 0, sw, sh};
    std::lock_guard lock(m_mutex);
    const DeviceRect to =
        destinationRect ? *destinationRect : DeviceRect{0, 0, m_backBuffer.width(), m_backBuffer.height()};
    // Direct3D refuses rectangles that leave either surface or are empty.
    if (!RectInside(from, sw, sh) || !RectInside(to, m_backBuffer.width(), m_backBuffer.height()))
        return kErrInvalidCall;
    const bool linear = filter == kFilterLinear;
    // The destination position is not part of the key, only its size, so a pane moved elsewhere
    // reuses its scaler without scaling again.
    const PaneKey key{surface->Id(), from.left, from.top, from.right, from.bottom, to.Width(), to.Height(), linear};
    std::unique_ptr<KeptPane>& pane = m_panes[key];
    if (!pane)
        pane = std::make_unique<KeptPane>();
    // A second stretch of the same pane in one frame copies what the first
    // one scales.
    const bool rescale = !pane->scaled || pane->generation != surface->Generation();
    if (rescale)
        pane->content = ++m_nextContent;
    pane->scaled = true;
    pane->generation = surface->Generation();
    pane->lastFrame = m_frame;
    // The surface was written again since an earlier queued stretch of this
    // pane: it shares the surface's memory, so both show the new picture,
    // scaled once.
    if (rescale)
        for (QueuedStretch& queued : m_queued)
            if (queued.pane == pane.get())
                queued.rescale = false;
    m_queued.push_back({pane.get(), surface->Storage(), surface->View(), from, to, linear, rescale});
    return kOk;
}

// Fills only what no queued stretch covers; for example, in an 800×600 buffer with one pane at
// (0,0)–(400,600) only the right half is filled. That area is then marked drawn over, because it
// no longer shows any pane.
void CSoftwareDevice::ApplyClear()
{
    m_clearPending = false;
    RectList& uncovered = m_uncovered;
    uncovered.Clear();
    uncovered.Add(QRect(0, 0, m_backBuffer.width(), m_backBuffer.height()));
    for (const QueuedStretch& queued : m_queued)
        uncovered.Subtract(QRect(queued.to.left, queued.to.top, queued.to.Width(), queued.to.Height()));
    for (const QRect& rect : uncovered) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(m_backBuffer.scanLine(y)) + rect.left();
            std::fill(row, row + rect.width(), m_clearColour);
        }
    }
    m_backContent.drawnOver.Add(uncovered);
}

namespace {

QRect ToQRect(const DeviceRect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }

} // namespace

// Repairs the parts of a placed pane that were drawn over. If the scaler kept a scaled picture
// they are copied from it; otherwise only the affected rows are scaled again.
void CSoftwareDevice::RestoreParts(const QueuedStretch& queued, const RectList& parts)
{
    CPaneScaler& scaler = queued.pane->scaler;
    if (scaler.Kept()) {
        for (const QRect& part : parts)
            scaler.CopyTo(m_backBuffer, queued.to, part);
        return;
    }
    // Whole rows of the pane, scaled again from the same picture: the rest
    // of each row shows the pane already. The parts' rows, each band once.
    std::vector<std::pair<int, int>>& rows = m_rows;
    rows.clear();
    for (const QRect& part : parts)
        rows.emplace_back(part.top(), part.bottom());
    std::sort(rows.begin(), rows.end());
    uint8_t* bits = m_backBuffer.bits();
    const int64_t stride = m_backBuffer.bytesPerLine();
    for (size_t i = 0; i < rows.size();) {
        const int top = rows[i].first;
        int bottom = rows[i].second;
        // Row spans that overlap or touch are merged, so rows 10–20 and 21–30 become one band,
        // 10–30, and no row is scaled twice.
        for (++i; i < rows.size() && rows[i].first <= bottom + 1; ++i)
            bottom = std::max(bottom, rows[i].second);
        // The band is passed relative to the pane's top row, with an exclusive end.
        scaler.RewriteRows(queued.view, queued.from, queued.linear, bits, stride, queued.to, top - queued.to.top,
                           bottom + 1 - queued.to.top);
    }
}

// Puts one flushed stretch into the back buffer and updates its record of whole panes. written
// means the pool has already scaled the pane straight into place.
void CSoftwareDevice::CopyPane(const QueuedStretch& queued, bool overlapsAnother, bool written)
{
    const QRect rect = ToQRect(queued.to);
    const uint64_t content = queued.pane->content;
    CPaneScaler& scaler = queued.pane->scaler;
    const auto holds = [&](const BufferContent& buffer) {
        return std::any_of(buffer.panes.begin(), buffer.panes.end(), [&](const PlacedPane& placed) {
            return placed.content == content && ToQRect(placed.to) == rect;
        });
    };
    std::vector<PlacedPane>& panes = m_backContent.panes;
    // The back buffer already shows this content at this place from an earlier frame, so only the
    // parts drawn over since are repaired.
    if (!written && !overlapsAnother && holds(m_backContent)) {
        m_backContent.drawnOver.IntersectedInto(rect, m_parts);
        RestoreParts(queued, m_parts);
    } else {
        if (written) {
            // Scaled into place.
        } else if (!scaler.Kept() && !overlapsAnother && holds(m_frontContent) && m_front.size() == m_backBuffer.size()) {
            // The pane was scaled into the other buffer only: copied from
            // there, apart from what was drawn over it there.
            const size_t rowBytes = size_t(rect.width()) * 4;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                std::memcpy(m_backBuffer.scanLine(y) + size_t(rect.left()) * 4,
                            m_front.constScanLine(y) + size_t(rect.left()) * 4, rowBytes);
            m_frontContent.drawnOver.IntersectedInto(rect, m_parts);
            RestoreParts(queued, m_parts);
        } else {
            // Otherwise the scaled picture is kept in the scaler and copied whole, which lets
            // later frames repair parts from it.
            scaler.Keep(queued.view, queued.from, queued.linear);
            scaler.CopyTo(m_backBuffer, queued.to);
        }
        // Panes partly covered now are not whole any more.
        std::erase_if(panes, [&](const PlacedPane& placed) { return ToQRect(placed.to).intersects(rect); });
        // A pane that overlaps another may be partly covered by a later one, so it is never
        // recorded as whole.
        if (!overlapsAnother)
            panes.push_back({queued.to, content});
    }
    // The pane's area now shows the pane itself and no longer counts as drawn over.
    m_backContent.drawnOver.Subtract(rect);
}

void CSoftwareDevice::FlushStretches()
{
    if (m_clearPending)
        ApplyClear();
    if (m_queued.empty())
        return;
    const size_t count = m_queued.size();
    std::vector<char> overlaps(count, 0);
    // Pairwise test of destination rectangles; the inner loop stops at the first overlap found.
    for (size_t i = 0; i < count; ++i) {
        const QRect rect = ToQRect(m_queued[i].to);
        for (size_t j = 0; j < count && !overlaps[i]; ++j)
            overlaps[i] = j != i && rect.intersects(ToQRect(m_queued[j].to));
    }
    // A pane that overlaps none of the frame's others goes straight into the
    // back buffer as it is scaled (copies in any order give the same frame);
    // the others are copied afterwards in call order.
    std::vector<size_t> jobs;
    for (size_t i = 0; i < count; ++i)
        if (m_queued[i].rescale)
            jobs.push_back(i);
    // Helpers scale non-overlapping panes straight into separate areas of the back buffer.
    // Overlapping ones scale into their scaler's own picture, so the order of the copies can still
    // follow the calls.
    uint8_t* bits = m_backBuffer.bits();
    const int64_t stride = m_backBuffer.bytesPerLine();
    m_pool.Run(jobs.size(), [&](size_t index) {
        const QueuedStretch& job = m_queued[jobs[index]];
        if (overlaps[jobs[index]])
            job.pane->scaler.Scale(job.view, job.from, job.to.Width(), job.to.Height(), job.linear);
        else
            job.pane->scaler.ScaleInto(job.view, job.from, job.linear, bits, stride, job.to);
    });
    // Every queued stretch passes through CopyPane, rescaled or not; written is true only for
    // panes the pool already drew in place.
    for (size_t i = 0; i < count; ++i)
        CopyPane(m_queued[i], overlaps[i] != 0, m_queued[i].rescale && !overlaps[i]);
    m_queued.clear();
}

// Panes not stretched in the frame now ending are dropped with their scalers, then the frame
// counter advances. A pane must be stretched every frame to stay kept.
void CSoftwareDevice::ForgetUnusedPanes()
{
    std::erase_if(m_panes, [this](const auto& entry) { return entry.second->lastFrame != m_frame; });
    ++m_frame;
}

DeviceResult CSoftwareDevice::GetViewport(Viewport* viewport)
{
    if (!viewport)
        return kErrInvalidCall;
    std::lock_guard lock(m_mutex);
    *viewport = m_viewport;
    return kOk;
}

DeviceResult CSoftwareDevice::SetViewport(const Viewport& viewport)
{
    std::lock_guard lock(m_mutex);
    m_viewport = viewport;
    return kOk;
}

DeviceResult CSoftwareDevice::BeginScene()
{
    std::lock_guard lock(m_mutex);
    if (m_inScene)
        return kErrInvalidCall;
    m_inScene = true;
    return kOk;
}

DeviceResult CSoftwareDevice::EndScene()
{
    std::lock_guard lock(m_mutex);
    if (!m_inScene)
        return kErrInvalidCall;
    m_inScene = false;
    return kOk;
}

DeviceResult CSoftwareDevice::Present()
{
    // Copy model: the back buffer keeps its picture after the present.
    std::lock_guard lock(m_mutex);
    FlushStretches();
    // Unreported drawing is settled after the last flush, so both records are forgotten before
    // they are copied or swapped.
    EndUnreportedDrawing();
    ForgetUnusedPanes();
    // The presenter's result is returned, but the front copy is made even when the present failed.
    const DeviceResult result = m_presenter ? m_presenter->Present(m_backBuffer) : kOk;
    const size_t rowBytes = size_t(m_backBuffer.width()) * 4;
    for (int y = 0; y < m_backBuffer.height(); ++y)
        std::memcpy(m_front.scanLine(y), m_backBuffer.constScanLine(y), rowBytes);
    // After the copy both buffers hold the same pixels, so they share one record of panes and
    // drawn-over areas.
    m_frontContent = m_backContent;
    m_presented = true;
    return result;
}

DeviceResult CSoftwareDevice::PresentEx(uint32_t)
{
    // Flip model: the presented buffer becomes the front one and the old
    // front the next back buffer, whose content is then undefined (the
    // renderer clears it every frame).
    std::lock_guard lock(m_mutex);
    FlushStretches();
    EndUnreportedDrawing();
    ForgetUnusedPanes();
    const DeviceResult result = m_presenter ? m_presenter->Present(m_backBuffer) : kOk;
    // The records are swapped with the images, so each stays with its buffer. A pane presented two
    // frames ago can then still be repaired in the new back buffer.
    std::swap(m_backBuffer, m_front);
    std::swap(m_backContent, m_frontContent);
    m_presented = true;
    return result;
}

// Queued stretches, kept panes and drawing state are dropped, and the buffers are rebuilt from the
// new parameters. The caller gets back the size the device took.
DeviceResult CSoftwareDevice::Reset(PresentParameters* parameters)
{
    if (!parameters)
        return kErrInvalidCall;
    std::lock_guard lock(m_mutex);
    m_queued.clear();
    m_panes.clear();
    m_clearPending = false;
    m_drawing = false;
    m_parameters = *parameters;
    AllocateBackBuffer();
    *parameters = m_parameters;
    return kOk;
}

DeviceResult CSoftwareDevice::GetFrontBufferData(QImage* image)
{
    if (!image)
        return kErrInvalidCall;
    std::lock_guard lock(m_mutex);
    // A copy of its own: the front buffer is drawn into again after the next
    // flip, and it may be memory the presenter shares with the display.
    *image = m_presented ? m_front.copy() : QImage();
    return kOk;
}

// Only adapter 0 exists; its identifier is fixed text describing the software device.
DeviceResult CSoftwareRenderSystem::GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* identifier)
{
    if (adapter != 0 || !identifier)
        return kErrInvalidCall;
    identifier->driver = "xa-software";
    identifier->description = "Software rasteriser";
    identifier->deviceName = "X11";
    identifier->driverVersion = 1;
    return kOk;
}

DeviceResult CSoftwareRenderSystem::CreateDeviceEx(uint32_t adapter, platform::NativeWindow window,
                                                   uint32_t, PresentParameters* parameters,
                                                   std::unique_ptr<IRenderDevice>* device)
{
    // A null window is refused. If no presenter can be made for the window, the reason is logged
    // and the call gives kErrNotAvailable.
    if (adapter != 0 || !parameters || !device || !window)
        return kErrInvalidCall;
    std::string error;
    auto presenter = CreateX11Presenter(window, &error);
    if (!presenter) {
        XAR_LOG("Cannot present into window %lu: %s\n", window, error.c_str());
        return kErrNotAvailable;
    }
    auto created = std::make_unique<CSoftwareDevice>(std::move(presenter), *parameters);
    *parameters = created->Parameters();
    *device = std::move(created);
    return kOk;
}

} // namespace xarender
