#pragma once
// The software device: surfaces in main memory, StretchRect scales and
// converts the YUV surface to BT.601 video-range RGB in a QImage back buffer
// (bilinear for the linear filter), and Present hands the back buffer to a
// presenter that puts it into the window. It is what the library draws with
// on Linux; tests build it with no presenter and a fixed size.
//
// A surface's picture is scaled into a pane once and kept: while the surface
// is not locked again, a StretchRect of the same part to a target of the same
// size copies the kept pane. StretchRect only queues its work; the first use
// of the back buffer after it (Clear, BackBufferImage, Present, PresentEx)
// scales the queued panes that need it on a few threads at once and then
// copies every queued pane in call order. The renderer stretches every
// channel and then draws over them, so nothing it sees changes.
//
// Each of the two buffers remembers which kept panes it holds where, and
// what was drawn over them since (a clear's fill, the painter's overlays as
// EndBackBufferDrawing reports them). A pane that is to be copied where the
// buffer already holds the same scaled picture gets only the parts drawn
// over rewritten; a pane that overlaps another of the frame is always copied
// whole, and drawing into BackBufferImage (nothing reported) makes the buffer
// forget what it holds.
#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "renderer/PaneScaler.h"
#include "renderer/RectList.h"
#include "renderer/RenderDevice.h"
#include "renderer/ScalePool.h"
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
    bool ShareI420(std::shared_ptr<const std::vector<uint8_t>> picture) override;

    int Pitch() const { return m_pitch; }
    SurfaceView View() const;
    // Kept by queued work, so a surface released before the queue runs
    // leaves its pixels behind until then.
    std::shared_ptr<const std::vector<uint8_t>> Storage() const
    {
        return m_shared ? m_shared : std::shared_ptr<const std::vector<uint8_t>>(m_bits);
    }
    // Unique over the process's surfaces, and a count of UnlockRect calls:
    // together they say whether a kept pane still shows the picture.
    uint64_t Id() const { return m_id; }
    uint64_t Generation() const { return m_generation; }

    static bool IsSupportedFormat(uint32_t format);

private:
    const uint32_t m_width;
    const uint32_t m_height;
    const uint32_t m_format;
    int m_pitch = 0;
    // The surface's own memory (made again when the surface is locked after
    // showing a shared picture), or the shared I420 picture it shows.
    std::shared_ptr<std::vector<uint8_t>> m_bits;
    std::shared_ptr<const std::vector<uint8_t>> m_shared;
    const uint64_t m_id;
    uint64_t m_generation = 0;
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
    QImage* BackBufferImage() override;
    QImage* BeginBackBufferDrawing() override;
    void EndBackBufferDrawing(const RectList& drawn) override;

    const PresentParameters& Parameters() const { return m_parameters; }

    static constexpr uint32_t kMaxSurfaceSize = 16384;

private:
    struct PaneKey {
        uint64_t surface;
        int left, top, right, bottom; // the part of the surface
        int width, height;            // the target's size
        bool linear;
        auto Tie() const { return std::tie(surface, left, top, right, bottom, width, height, linear); }
        bool operator<(const PaneKey& other) const { return Tie() < other.Tie(); }
    };
    struct KeptPane {
        CPaneScaler scaler;
        // Numbers every picture the device scales, so a buffer can tell
        // whether it holds this one.
        uint64_t content = 0;
        uint64_t generation = 0;
        bool scaled = false;
        uint64_t lastFrame = 0;
    };
    struct QueuedStretch {
        KeptPane* pane;
        std::shared_ptr<const std::vector<uint8_t>> storage;
        SurfaceView view;
        DeviceRect from;
        DeviceRect to;
        bool linear;
        bool rescale;
    };

    // What a back or front buffer holds: kept panes' pictures, whole apart
    // from `drawnOver` (written since by other drawing).
    struct PlacedPane {
        DeviceRect to;
        uint64_t content;
    };
    struct BufferContent {
        std::vector<PlacedPane> panes;
        RectList drawnOver;
        void Forget()
        {
            panes.clear();
            drawnOver.Clear();
        }
    };

    void AllocateBackBuffer();
    // Copies a queued pane into the back buffer, or only what was drawn over
    // it where the back buffer holds its picture already; `written`: its
    // scaling put it there.
    void CopyPane(const QueuedStretch& queued, bool overlapsAnother, bool written);
    // Writes `parts` of a queued pane the back buffer holds again.
    void RestoreParts(const QueuedStretch& queued, const RectList& parts);
    // Ends reported drawing that was never reported (m_mutex held).
    void EndUnreportedDrawing();
    // Runs a pending clear and the queued stretches into the back buffer
    // (m_mutex held).
    void FlushStretches();
    // Fills what the queued stretches leave uncovered with the clear colour.
    void ApplyClear();
    // Drops the kept panes no stretch of the frame just presented used.
    void ForgetUnusedPanes();

    std::recursive_mutex m_mutex;
    std::unique_ptr<IPresenter> m_presenter;
    PresentParameters m_parameters;
    // Declared after the presenter, so the buffers it made go first.
    QImage m_backBuffer;
    QImage m_front;
    bool m_presented = false; // m_front holds a presented picture
    Viewport m_viewport;
    bool m_inScene = false;
    // A Clear not yet written into the back buffer.
    bool m_clearPending = false;
    BufferContent m_backContent;
    BufferContent m_frontContent;
    // Scratch of the clear and the restores, kept for its memory.
    RectList m_uncovered;
    RectList m_parts;
    std::vector<std::pair<int, int>> m_rows;
    uint64_t m_nextContent = 0;
    bool m_drawing = false; // between BeginBackBufferDrawing and its end
    uint32_t m_clearColour = 0;

    std::map<PaneKey, std::unique_ptr<KeptPane>> m_panes;
    std::vector<QueuedStretch> m_queued;
    uint64_t m_frame = 0;
    CScalePool m_pool{CScalePool::DefaultHelpers()};
};

// Adapter 0 is the software rasteriser; devices present into X11 windows.
class CSoftwareRenderSystem : public IRenderSystem {
public:
    DeviceResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* identifier) override;
    DeviceResult CreateDeviceEx(uint32_t adapter, platform::NativeWindow window, uint32_t behaviourFlags,
                                PresentParameters* parameters, std::unique_ptr<IRenderDevice>* device) override;
};

} // namespace xarender
