/*
 * Collects decoded I420 pictures per live channel from decoder threads into a shared store, and
 * draws them on a render thread to one or more screens, through either an OpenGL output or
 * renderer objects, then to the TV-out outputs. Decoders call StorePicture (copy) or TakePicture
 * (buffer swap); each stored picture bumps the channel's sequence and marks the channel dirty on
 * every screen. On each timer tick Run calls RenderTick. For every screen it asks the registered
 * layout callback for the pane table, calls the pane callback for each shown pane's zoom, uploads
 * dirty pictures (optionally post-processed) and renders. m_outputLock guards output objects, each
 * channel has its own lock, and each screen's tableLock guards its pane table.
 */
#include "station/video/XaPreview.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "common/I420Picture.h"
#include "common/Swscale.h"
#include "decoder/PictureBufferPool.h"
#include "platform/DebugOutput.h"
#include "platform/X11Display.h"
#include "renderer/XaRenderer.h"

namespace {

// No OpenGL output limits the stored width: larger than any picture.
constexpr int kUnlimitedWidth = 1000000;

// Linux has no per-thread priority classes for normal threads; a lower nice
// value of the render thread's own task comes closest. Without the right to
// raise it the thread simply runs at normal priority.
void SetRenderThreadNice(int nice)
{
    // On Linux a thread id passed with PRIO_PROCESS sets the nice value of that one thread only; a
    // failed call is ignored.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
}
// Used by Run for the first kHighPriorityMs of the render thread, after which the nice value goes
// back to 0.
constexpr int kHighestNice = -10;

// I420 black: every luma byte 0 and every chroma byte 128 (neutral colour), split at the layout's
// luma size.
void FillBlack(std::vector<uint8_t>& buffer, uint32_t width, uint32_t height)
{
    const I420Layout layout = I420LayoutOf(width, height);
    std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(layout.lumaSize), 0);
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(layout.lumaSize), buffer.end(), 128);
}

// Copies an I420 picture; with swapChroma the input's chroma planes are V, U.
void CopyPicture(const uint8_t* from, uint8_t* to, uint32_t width, uint32_t height, bool swapChroma)
{
    // Without a swap the whole buffer is one copy; with a swap the luma is copied as is and the
    // two chroma planes trade places, so the output is always Y, U, V.
    const I420Layout layout = I420LayoutOf(width, height);
    if (!swapChroma) {
        std::memcpy(to, from, layout.total);
        return;
    }
    std::memcpy(to, from, layout.lumaSize);
    std::memcpy(to + layout.lumaSize, from + (layout.lumaSize + layout.chromaSize), layout.chromaSize);
    std::memcpy(to + (layout.lumaSize + layout.chromaSize), from + layout.lumaSize, layout.chromaSize);
}

// A channel's scaler: the station's binding of the image-scaling library.
class SwscalePreviewScaler : public IPreviewScaler {
public:
    // Wraps Cswscale so the store can make scalers through m_outputs.makeScaler; the chroma order
    // is fixed when the scaler is made.
    explicit SwscalePreviewScaler(bool swapChroma) : m_scaler(swapChroma) {}
    int Scale(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination, int destinationWidth,
              int destinationHeight) override
    {
        return m_scaler.Scale(source, sourceWidth, sourceHeight, destination, destinationWidth, destinationHeight);
    }

private:
    Cswscale m_scaler;
};

} // namespace

// Per-screen state, touched mostly by the render thread; the fields commented below are also
// reached from decoder threads.
struct CXaPreview::Screen {
    std::unique_ptr<CGLSystem> gl;
    IXaRenderer* renderer = nullptr;
    platform::NativeWindow window = 0;
    PreviewLayoutProc layoutProc = nullptr;
    PreviewPaneProc paneProc = nullptr;
    void* viewContext = nullptr;

    // The pane table is replaced by the render thread and read by decoder
    // threads when a picture changes size.
    std::mutex tableLock;
    PreviewPaneTable table;
    // A new layout arrived while the window had no area: the renderer's pane
    // positions are set once it has one.
    bool positionsPending = false;

    // Set to 1 by MarkStored for every screen on each stored picture; cleared by the render thread
    // once that screen has uploaded the channel.
    std::atomic<uint8_t> dirty[kPreviewChannelCount] = {};
    // The store's sequence of the last picture drawn per channel.
    uint64_t drawnSequence[kPreviewChannelCount] = {};
    // A per-tick snapshot of dirty[] by pane, so two panes showing the same channel both draw it
    // even though the first one clears dirty[channel].
    uint8_t paneDirty[kMaxPanes] = {};

    PicturePostProcessProc postProcess = nullptr;
    void* postProcessContext = nullptr;
    // Channels whose pictures go through postProcess on this screen's renderer path; set only by
    // EnablePostProcess.
    std::atomic<bool> postProcessMark[kPreviewChannelCount] = {};

    // Four corners (x, y) per pane, eight values, filled by UpdateGLPanes in the order top-left,
    // top-right, bottom-right, bottom-left; texCoords holds the matching corners.
    int32_t vertices[kMaxPanes * 8] = {};
    float texCoords[kMaxPanes * 8] = {};
    int32_t drawChannels[kMaxPanes] = {};

    // Zero when the table names no valid layout or that layout has no rectangle array; otherwise
    // the layout's pane count clamped to 0..kMaxPanes, so every loop bounded by it can index the
    // per-pane arrays.
    int PaneCount()
    {
        const int layout = table.layoutIndex;
        if (layout < 0 || layout >= kLayoutTypeCount || !table.layoutRects[layout])
            return 0;
        return std::clamp(table.paneCount[layout], 0, kMaxPanes);
    }
    // Does no bounds check; callers pass a pane below PaneCount(), which also guarantees the
    // layout's rectangles exist.
    const PaneRect& PaneRectOf(int pane) { return table.layoutRects[table.layoutIndex][pane]; }
};

// Every output hook left empty is filled with the platform default, so the rest of the class calls
// them without null checks.
CXaPreview::CXaPreview(int screens, Outputs outputs)
    : m_outputs(std::move(outputs)), m_channels(std::make_unique<ChannelStore[]>(kPreviewChannelCount))
{
    SetThreadName("xa-render");
    if (!m_outputs.makeGL)
        m_outputs.makeGL = [] { return std::make_unique<CGLSystem>(kPreviewChannelCount); };
    if (!m_outputs.createRenderer)
        m_outputs.createRenderer = [] { return CreateRenderer(); };
    if (!m_outputs.releaseRenderer)
        m_outputs.releaseRenderer = [](IXaRenderer** renderer) { ReleaseRenderer(renderer); };
    if (!m_outputs.getSoundDevice)
        m_outputs.getSoundDevice = [] { return GetSoundDevice(); };
    if (!m_outputs.makeScaler)
        m_outputs.makeScaler = [](bool swapChroma) { return std::make_unique<SwscalePreviewScaler>(swapChroma); };
    if (!m_outputs.ticks)
        m_outputs.ticks = platform::SystemTicks();
    // m_glLock starts at the preview's own lock; each GL context is created with this pointer.
    m_glLock = &m_ownGLLock;
    // At least one screen exists even when `screens` is 0 or negative, so m_screens[0] is always
    // valid.
    for (int i = 0; i < std::max(screens, 1); ++i) {
        auto screen = std::make_unique<Screen>();
        screen->gl = m_outputs.makeGL();
        screen->renderer = m_outputs.createRenderer();
        m_screens.push_back(std::move(screen));
    }
    m_sound = m_outputs.getSoundDevice();
    m_tvOut = std::make_unique<TVOutOutput[]>(kTVOutOutputs);
    for (int output = 0; output < kTVOutOutputs; ++output)
        for (auto& record : m_tvOut[output].records)
            record = DefaultTVOutParam();
}

// Stop comes first so the render thread no longer draws while renderers and GL systems are
// released below.
CXaPreview::~CXaPreview()
{
    Stop();
    CScopedLock output(m_outputLock);
    for (auto& screen : m_screens) {
        if (screen->renderer)
            m_outputs.releaseRenderer(&screen->renderer);
        screen->gl.reset();
    }
    std::lock_guard sound(m_soundLock);
    if (m_sound)
        m_sound->Release();
    m_sound = nullptr;
}

// ------------------------------------------------------------ exported members

void CXaPreview::PreviewCallBackProc(int channel, unsigned char* data, int width, int height, int swapChroma,
                                     void* context)
{
    // Decoder callback; without a context the picture is dropped.
    if (context)
        static_cast<CXaPreview*>(context)->StorePicture(channel, data, width, height, swapChroma);
}

void CXaPreview::AudioPreviewCallBackProc(unsigned char* data, unsigned long length, int a, int b, int c, int reset,
                                          void* context)
{
    auto* preview = static_cast<CXaPreview*>(context);
    if (!preview)
        return;
    std::lock_guard sound(preview->m_soundLock);
    if (!preview->m_sound)
        return;
    // A reset request empties the sound device before this block is played, not instead of it.
    if (reset)
        preview->m_sound->Reset();
    preview->m_sound->Play(data, length, a, b, c);
}

// Called by a view manager to install its FillPaneTable and GetPaneZoom; taken under the output
// lock because the render thread calls both during a tick it holds that lock for. An out-of-range
// screen is ignored.
void CXaPreview::RegisterViewMgr(void* layoutProc, void* paneProc, void* context, int screen)
{
    if (!ValidScreen(screen))
        return;
    CScopedLock output(m_outputLock);
    Screen& s = *m_screens[screen];
    s.layoutProc = reinterpret_cast<PreviewLayoutProc>(layoutProc);
    s.paneProc = reinterpret_cast<PreviewPaneProc>(paneProc);
    s.viewContext = context;
}

// Both only post a command; Run picks it up before its next timer wait.
void CXaPreview::StartPreviewThread()
{
    PostCommand(kCommandRun);
}

void CXaPreview::PausePreviewThread()
{
    PostCommand(kCommandPause);
}

// ------------------------------------------------------------ station members

IXaRenderer* CXaPreview::Renderer(int screen)
{
    return ValidScreen(screen) ? m_screens[screen]->renderer : nullptr;
}

CGLSystem* CXaPreview::GLOutput(int screen)
{
    return ValidScreen(screen) ? m_screens[screen]->gl.get() : nullptr;
}

// Only slots 0 and 1 exist; a hook runs only when both its routine and its context are non-null
// (see CallPictureHooks).
void CXaPreview::SetPictureHook(int slot, PictureStoredProc proc, void* context)
{
    if (slot < 0 || slot > 1)
        return;
    m_pictureHooks[slot] = proc;
    m_pictureHookContexts[slot] = context;
}

// Always attaches screen 0. With OpenGL, a ready context keeps its old monitor and is rebuilt on
// the new window, so `monitor` is used only for the first context. With renderers, the first call
// initializes and later calls move the renderer. Always returns 1.
int CXaPreview::AttachScreenWindow(platform::NativeWindow window, int monitor, bool first)
{
    {
        CScopedLock output(m_outputLock);
        Screen& screen = *m_screens[0];
        if (m_useOpenGL) {
            if (screen.gl->IsReady()) {
                const int kept = screen.gl->Monitor();
                screen.gl->Shutdown();
                screen.gl->CreateContext(m_glLock, window, kept);
            } else {
                screen.gl->CreateContext(m_glLock, window, monitor);
            }
        } else if (screen.renderer) {
            if (screen.renderer->IsInitialized())
                screen.renderer->SetDisplayWindow(window, monitor);
            else
                screen.renderer->Init(window, monitor, false);
        }
        screen.window = window;
    }
    // Only the first attach resets the channel store and starts the render thread; later attaches
    // just move the output.
    if (first) {
        AllocateChannelStore();
        Start();
    }
    return 1;
}

// Empties every channel's picture and spare and clears every screen's dirty flags, so nothing
// stale is drawn after a (re)start; also opens the sound device.
void CXaPreview::AllocateChannelStore()
{
    for (int c = 0; c < kPreviewChannelCount; ++c) {
        CScopedLock lock(m_channels[c].lock);
        m_channels[c].width = m_channels[c].height = 0;
        m_channels[c].picture.reset();
        m_channels[c].spare.reset();
    }
    for (auto& screen : m_screens)
        for (auto& flag : screen->dirty)
            flag = 0;
    m_channelCount = kPreviewChannelCount;
    std::lock_guard sound(m_soundLock);
    if (m_sound)
        m_sound->Open();
}

// Outputs drop the channel's frames first, then the store is emptied. undrawn is cleared so
// WaitUntilDrawn stops waiting for a picture that will never be drawn.
void CXaPreview::ClearChannel(int channel)
{
    if (channel < 0 || channel >= kPreviewChannelCount)
        return;
    {
        CScopedLock output(m_outputLock);
        for (auto& screen : m_screens) {
            if (m_useOpenGL) {
                screen->gl->ReleaseChannelTextures(channel);
                continue;
            }
            if (!screen->renderer)
                continue;
            const int panes = screen->PaneCount();
            for (int pane = 0; pane < panes; ++pane)
                if (screen->table.paneChannel[pane] == channel)
                    screen->renderer->ClearChannelFrame(pane);
        }
    }
    CScopedLock lock(m_channels[channel].lock);
    m_channels[channel].width = m_channels[channel].height = 0;
    m_channels[channel].picture.reset();
    m_channels[channel].spare.reset();
    m_channels[channel].undrawn = false;
}

// Affects screen 0 only. With OpenGL the routine goes to the GL system; otherwise the screen keeps
// it and DrawScreenPanes applies it to pictures of marked channels.
void CXaPreview::EnablePostProcess(void* context, int channel)
{
    if (channel < 0 || channel >= kPreviewChannelCount)
        return;
    Screen& screen = *m_screens[0];
    if (m_useOpenGL) {
        screen.gl->InstallPostProcess(m_postProcessRoutine, context);
        screen.gl->MarkPostProcess(channel);
        return;
    }
    CScopedLock output(m_outputLock);
    screen.postProcess = m_postProcessRoutine;
    screen.postProcessContext = context;
    screen.postProcessMark[channel] = true;
}

// ------------------------------------------------------------ the frame store

int CXaPreview::MaxStoredWidth() const
{
    // Without OpenGL the limit is kUnlimitedWidth; with it, the smallest maximum texture size of
    // the ready screens. No ready screen also means no limit.
    int maxWidth = kUnlimitedWidth;
    if (m_useOpenGL) {
        for (auto& screen : m_screens)
            if (screen->gl->IsReady())
                maxWidth = std::min(maxWidth, screen->gl->MaxTextureSize());
    }
    return maxWidth;
}

// Decoder path that copies the picture; invalid input or a failed resize stores nothing and marks
// nothing dirty.
void CXaPreview::StorePicture(int channel, const uint8_t* data, int width, int height, int swapChroma)
{
    if (!data || !IsPictureSizeAllowed(width, height) || !ValidChannel(channel))
        return;
    if (!CopyPictureToStore(channel, data, width, height, swapChroma, MaxStoredWidth()))
        return;
    MarkStored(channel);
}

// Decoder path that trades buffers instead of copying. True for invalid size or channel (nothing
// stored, buffer untouched). False when the picture must be scaled for OpenGL or the buffer's size
// is not the I420 size of width x height; the buffer is then untouched.
bool CXaPreview::TakePicture(int channel, std::vector<uint8_t>& picture, int width, int height)
{
    if (!IsPictureSizeAllowed(width, height) || !ValidChannel(channel))
        return true;
    if (MaxStoredWidth() < width || picture.size() != GetI420BufferSize(width, height))
        return false;
    // Made before the channel lock, which the render thread takes every
    // tick: the heap's locks are shared with every decoder thread.
    std::vector<uint8_t> none;
    std::shared_ptr<std::vector<uint8_t>> holder = CPictureBufferPool::Hold(none);
    {
        ChannelStore& store = m_channels[channel];
        CScopedLock lock(store.lock);
        if (!SetPictureSize(channel, width, height))
            return true;
        if (store.picture.use_count() > 1) {
            // An output shows the stored picture without a copy: the new one
            // takes its place, and the shown one's buffer goes to the
            // decoders' pool once the output lets go of it.
            holder->swap(picture);
            store.picture.swap(holder);
        } else {
            // The store's buffer (one nobody else reads) goes to the caller.
            store.picture->swap(picture);
        }
        PictureStored(channel, store);
    }
    // After the lock: the shown picture's reference, or the unused holder.
    holder.reset();
    MarkStored(channel);
    return true;
}

// Counts the picture for statistics and marks it dirty on every screen, so each screen uploads it
// once.
void CXaPreview::MarkStored(int channel)
{
    ++m_storedPictures;
    for (auto& screen : m_screens)
        screen->dirty[channel] = 1;
}

// The store's lock is held across resizing, copying and the hooks, so the render thread (which
// only try-locks) skips this channel for a tick rather than drawing half a picture.
bool CXaPreview::CopyPictureToStore(int channel, const uint8_t* data, int width, int height, int swapChroma,
                                    int maxWidth)
{
    ChannelStore& store = m_channels[channel];
    CScopedLock lock(store.lock);
    if (maxWidth < width) {
        // Too wide for the OpenGL output's textures: stored scaled down once.
        const int scaledHeight = static_cast<int>(int64_t(height) * maxWidth / width);
        if (!SetPictureSize(channel, maxWidth, scaledHeight))
            return false;
        // The scaler is made once per channel, with the chroma order of the first picture that
        // needed scaling.
        if (!store.scaler)
            store.scaler = m_outputs.makeScaler(swapChroma != 0);
        if (store.scaler)
            store.scaler->Scale(data, width, height, WritablePicture(store), maxWidth, scaledHeight);
    } else {
        if (!SetPictureSize(channel, width, height))
            return false;
        CopyPicture(data, WritablePicture(store), width, height, swapChroma != 0);
    }
    PictureStored(channel, store);
    return true;
}

// Run under the channel lock: the new sequence is what CountDrawn compares against, and undrawn is
// what WaitUntilDrawn waits on.
void CXaPreview::PictureStored(int channel, ChannelStore& store)
{
    ++store.sequence;
    store.undrawn = true;
    CallPictureHooks(channel, store);
}

// Returns a buffer that no other holder reads. With an extra reference on the current picture, an
// unshared spare of the same size is swapped in; otherwise the current picture becomes the spare,
// which keeps it alive for its reader, and a new buffer of its size is allocated.
uint8_t* CXaPreview::WritablePicture(ChannelStore& store)
{
    std::shared_ptr<std::vector<uint8_t>>& picture = store.picture;
    if (picture.use_count() > 1) {
        // An output still shows it: the spare takes the picture if nobody
        // holds it any longer, else a new buffer.
        if (store.spare && store.spare.use_count() == 1 && store.spare->size() == picture->size())
            std::swap(picture, store.spare);
        else {
            store.spare = picture;
            picture = std::make_shared<std::vector<uint8_t>>(store.spare->size());
        }
    }
    // Whoever let go of this buffer has finished reading it.
    std::atomic_thread_fence(std::memory_order_acquire);
    return picture->data();
}

// Called with the channel's lock held, so a hook must not take that lock through the preview
// again.
void CXaPreview::CallPictureHooks(int channel, ChannelStore& store)
{
    // The second slot first: the first one applies the mosaic regions, after
    // whatever the other hook looked at.
    for (int slot : {1, 0}) {
        if (m_pictureHooks[slot] && m_pictureHookContexts[slot])
            m_pictureHooks[slot](channel, 0, store.picture->data(), store.width, store.height,
                                 m_pictureHookContexts[slot]);
    }
}

// The same size with an existing picture changes nothing and returns 1. Otherwise the picture is
// replaced by a black buffer of the new size, the spare is dropped because its size no longer
// fits, and every output drops the channel's old frames.
int CXaPreview::SetPictureSize(int channel, int width, int height)
{
    if (!ValidChannel(channel) || !IsPictureSizeAllowed(width, height))
        return 0;
    ChannelStore& store = m_channels[channel];
    CScopedLock lock(store.lock);
    if (store.width == uint32_t(width) && store.height == uint32_t(height) && store.picture)
        return 1;
    store.picture = std::make_shared<std::vector<uint8_t>>(GetI420BufferSize(width, height), 0);
    store.spare.reset();
    store.width = width;
    store.height = height;
    FillBlack(*store.picture, store.width, store.height);
    for (int s = 0; s < static_cast<int>(m_screens.size()); ++s) {
        Screen& screen = *m_screens[s];
        if (m_useOpenGL) {
            screen.gl->ClearChannelTextures(channel);
            continue;
        }
        if (!screen.renderer)
            continue;
        // The panes are gathered under tableLock and cleared after it is released, because
        // ApplyPaneZoom takes tableLock itself.
        std::vector<int> panes;
        {
            std::lock_guard table(screen.tableLock);
            const int count = screen.PaneCount();
            for (int pane = 0; pane < count; ++pane)
                if (screen.table.paneChannel[pane] == channel)
                    panes.push_back(pane);
        }
        for (int pane : panes) {
            screen.renderer->ClearChannelFrame(pane);
            ApplyPaneZoom(s, pane);
        }
    }
    return 1;
}

// Copies the whole picture under the channel's lock; null output pointers are skipped, and false
// means no picture has been stored.
bool CXaPreview::GetStoredPicture(int channel, std::vector<uint8_t>* picture, unsigned* width, unsigned* height)
{
    if (channel < 0 || channel >= kPreviewChannelCount)
        return false;
    ChannelStore& store = m_channels[channel];
    CScopedLock lock(store.lock);
    if (!store.picture)
        return false;
    if (picture)
        *picture = *store.picture;
    if (width)
        *width = store.width;
    if (height)
        *height = store.height;
    return true;
}

// ------------------------------------------------------------ the render thread

uint32_t CXaPreview::Run()
{
    // The render thread starts at high priority and drops to normal after kHighPriorityMs (checked
    // on each loop pass below).
    SetRenderThreadNice(kHighestNice);
    // Shown pictures go back to the decoders' pool from here; a decoder that
    // holds the pool's lock must not hold up a tick.
    CPictureBufferPool::DoNotWaitOnThisThread();
    const uint32_t start = m_outputs.ticks();
    bool highPriority = true;
    bool paused = false;
    uint32_t lastReport = start;
    m_timer.Start(kTickMs);
    SetDrawing(true);
    for (;;) {
        // A pending command is handled before the timer is waited on, so Stop and Pause take
        // effect at once.
        if (IsCommandPending(0)) {
            const int code = CommandCode();
            if (code == kCommandStop)
                break;
            // Unknown codes leave the paused state as it was, but are still acknowledged.
            paused = code == kCommandPause ? true : code == kCommandRun ? false : paused;
            SetDrawing(!paused);
            Acknowledge(0);
            continue;
        }
        // While paused, ticks still wake the loop (so the priority drop still happens) but draw
        // nothing.
        if (m_timer.Wait() == CRenderTimer::Wakeup::Tick && !paused) {
            RenderTick();
            ++m_drawnTicks;
            // Wakes decoders blocked in WaitUntilDrawn so they re-check whether their picture was
            // drawn.
            m_tickEnded.Advance();
            ReportStatistics(m_outputs.ticks(), lastReport);
        }
        if (highPriority && platform::TicksSince(start, m_outputs.ticks()) >= kHighPriorityMs) {
            SetRenderThreadNice(0);
            highPriority = false;
        }
    }
    // After Stop: drawing is marked off before the acknowledgement, so no decoder waits on a
    // thread that has ended; then the GL contexts are shut down under the output lock.
    SetDrawing(false);
    Acknowledge(0);
    m_timer.Stop();
    CScopedLock output(m_outputLock);
    for (auto& screen : m_screens)
        screen->gl->Shutdown();
    return 0;
}

// Advancing the tick counter lets waiters see the change of m_drawing without waiting for a tick.
void CXaPreview::SetDrawing(bool drawing)
{
    m_drawing = drawing;
    m_tickEnded.Advance();
}

// Paces a decoder: waits at most kPaceWaitMs while the channel's last picture is undrawn and a
// pane showed the channel recently. For example, marked shown (11) during tick 11 (m_drawnTicks
// 10), it waits until m_drawnTicks reaches 13. A channel no pane showed (shown 0) never waits.
void CXaPreview::WaitUntilDrawn(int channel)
{
    if (!ValidChannel(channel) || !m_drawing.load())
        return;
    ChannelStore& store = m_channels[channel];
    const auto waiting = [&] {
        const uint64_t shown = store.shownAtTick.load();
        // Shown at the tick running now, the last one or the one before.
        return m_drawing.load() && store.undrawn.load() && shown != 0 && shown + 2 > m_drawnTicks.load();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPaceWaitMs);
    for (;;) {
        // The counter is read before the check, so a tick that ends between the check and the wait
        // still wakes the waiter.
        const uint32_t seen = m_tickEnded.Load();
        if (!waiting())
            return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        m_tickEnded.WaitWhile(seen, static_cast<uint32_t>(left.count()));
    }
}

// m_statisticsMs of 0 turns reports off. Channels that never stored a picture are left out; each
// other one appears as channel:stored/drawn.
void CXaPreview::ReportStatistics(uint32_t now, uint32_t& lastReport)
{
    const uint32_t every = m_statisticsMs;
    if (every == 0 || platform::TicksSince(lastReport, now) < every)
        return;
    lastReport = now;
    std::string line = "Render statistics: ms=" + std::to_string(now) +
                       " ticks=" + std::to_string(m_drawnTicks.load()) +
                       " stored=" + std::to_string(m_storedPictures.load()) +
                       " drawn=" + std::to_string(m_drawnPictures.load()) + " channels=";
    const char* separator = "";
    for (int channel = 0; channel < m_channelCount; ++channel) {
        // Without the channel's lock: a decoder that holds it may wait for a
        // processor, and the counts need not agree to the picture.
        const ChannelStore& store = m_channels[channel];
        const uint64_t stored = store.sequence.load(std::memory_order_relaxed);
        if (stored == 0)
            continue;
        line.append(separator).append(std::to_string(channel)).append(":");
        line.append(std::to_string(stored)).append("/").append(
            std::to_string(store.drawn.load(std::memory_order_relaxed)));
        separator = ",";
    }
    platform::DebugOutput(line);
}

// Counts a stored picture at most once per screen however many panes show it, by comparing its
// sequence with the last one this screen drew.
void CXaPreview::CountDrawn(Screen& screen, int channel, ChannelStore& store)
{
    if (screen.drawnSequence[channel] == store.sequence)
        return;
    screen.drawnSequence[channel] = store.sequence;
    store.undrawn = false;
    ++m_drawnPictures;
    ++store.drawn;
}

void CXaPreview::RenderTick()
{
    if (m_useOpenGL)
        RenderAllGL();
    else
        RenderAllRenderers();
    RenderTVOut();
}

// Opens its own X connection for each query; false without a window or when the query fails.
bool CXaPreview::WindowClientSize(platform::NativeWindow window, int* width, int* height)
{
    platform::X11Connection display;
    return window && display.Open() && platform::QueryWindowSize(display.Get(), window, width, height);
}

// Renderer positions are fractions of the client area in the order left, right, top, bottom. For
// example, a pane from x 320 to 640 in a window 1280 wide gets 0.25 and 0.5. Without an area the
// work is put off until a later tick.
void CXaPreview::PlaceRendererPanes(Screen& screen)
{
    int width = 0, height = 0;
    if (!screen.window || !WindowClientSize(screen.window, &width, &height) || width <= 0 || height <= 0) {
        screen.positionsPending = true;
        return;
    }
    screen.positionsPending = false;
    screen.renderer->RemoveAllChannels();
    const int panes = screen.PaneCount();
    for (int pane = 0; pane < panes; ++pane) {
        const PaneRect& rect = screen.PaneRectOf(pane);
        const float position[4] = {float(rect.left) / width, float(rect.right) / width, float(rect.top) / height,
                                   float(rect.bottom) / height};
        screen.renderer->SetChannelPos(pane, position);
    }
}

// Returns false, so the screen is not drawn this tick, when no layout callback is installed or the
// table's layout index is out of range.
bool CXaPreview::RefreshScreenLayout(int index)
{
    Screen& screen = *m_screens[index];
    if (!screen.layoutProc)
        return false;
    const PreviewPaneTable old = screen.table;
    PreviewPaneTable filled = screen.table;
    // Channels are preset to -1 because the callback fills channels only for panes that have one.
    std::fill(std::begin(filled.paneChannel), std::end(filled.paneChannel), -1);
    // A non-zero result means the panes changed; only then is the filled table published, under
    // tableLock because decoder threads read it in SetPictureSize.
    if (screen.layoutProc(&filled, index, screen.viewContext)) {
        {
            std::lock_guard table(screen.tableLock);
            screen.table = filled;
        }
        if (!m_useOpenGL && screen.renderer) {
            // Same layout with positions already placed: only panes whose channel changed drop
            // their old frame. A new layout, or positions still pending, re-places every pane.
            if (filled.layoutIndex == old.layoutIndex && !screen.positionsPending) {
                const int panes = screen.PaneCount();
                for (int pane = 0; pane < panes; ++pane)
                    if (filled.paneChannel[pane] != old.paneChannel[pane])
                        screen.renderer->ClearChannelFrame(pane);
            } else {
                PlaceRendererPanes(screen);
            }
        }
    } else if (!m_useOpenGL && screen.renderer && screen.positionsPending) {
        PlaceRendererPanes(screen);
    }
    return screen.table.layoutIndex >= 0 && screen.table.layoutIndex < kLayoutTypeCount;
}

// The callback writes the pane's zoom offset and factor into the table, so it runs under
// tableLock, where SetPictureSize and ApplyPaneZoom read them.
void CXaPreview::CallPaneProc(Screen& screen, int screenIndex, int pane, int channel, const ChannelStore& store)
{
    if (!screen.paneProc)
        return;
    std::lock_guard table(screen.tableLock);
    screen.paneProc(screenIndex, channel, store.width, store.height, screen.table.zoomOffset[pane],
                    &screen.table.zoomFactor[pane], screen.table.layoutIndex, pane, screen.viewContext);
}

// The renderer gets the visible part as fractions of the picture: left x/w, right x/w + 1/zoom,
// and the same for y. For example, 1920 wide, offset 480, zoom 2 gives 0.25 to 0.75. A zero or
// negative zoom leaves the renderer's zoom unchanged.
void CXaPreview::ApplyPaneZoom(int index, int pane)
{
    Screen& screen = *m_screens[index];
    int channel = -1;
    float zoom = 0;
    int x = 0, y = 0;
    {
        std::lock_guard table(screen.tableLock);
        channel = screen.table.paneChannel[pane];
        zoom = screen.table.zoomFactor[pane];
        x = screen.table.zoomOffset[pane][0];
        y = screen.table.zoomOffset[pane][1];
    }
    if (!ValidChannel(channel) || !screen.renderer)
        return;
    ChannelStore& store = m_channels[channel];
    CScopedLock lock(store.lock);
    const float w = static_cast<float>(store.width);
    const float h = static_cast<float>(store.height);
    if (store.width == 0 || store.height == 0 || !(zoom > 0))
        return;
    const float rect[4] = {x / w, x / w + 1 / zoom, y / h, y / h + 1 / zoom};
    screen.renderer->SetZooming(pane, rect);
}

// Marks each shown channel's tick before try-locking, so WaitUntilDrawn keeps pacing even on a
// tick this pane was skipped. TryEnter keeps the render thread from blocking on a decoder that
// holds the channel; the adopted guard releases the lock after perPane.
template <typename PerPane>
void CXaPreview::ForEachShownPane(Screen& screen, PerPane&& perPane)
{
    const int panes = screen.PaneCount();
    for (int pane = 0; pane < panes; ++pane) {
        const int channel = screen.table.paneChannel[pane];
        if (!ValidChannel(channel))
            continue;
        ChannelStore& store = m_channels[channel];
        store.shownAtTick = m_drawnTicks.load() + 1;
        if (!store.lock.TryEnter())
            continue;
        std::lock_guard held(store.lock, std::adopt_lock);
        perPane(pane, channel, store);
    }
}

// Draws each dirty pane of a renderer screen.
void CXaPreview::DrawScreenPanes(int index)
{
    Screen& screen = *m_screens[index];
    const int panes = screen.PaneCount();
    for (int pane = 0; pane < panes; ++pane) {
        const int channel = screen.table.paneChannel[pane];
        screen.paneDirty[pane] = ValidChannel(channel) ? screen.dirty[channel].load() : 0;
    }
    ForEachShownPane(screen, [&](int pane, int channel, ChannelStore& store) {
        const float zoomBefore = screen.table.zoomFactor[pane];
        CallPaneProc(screen, index, pane, channel, store);
        if (screen.paneDirty[pane] && store.picture) {
            const uint8_t* picture = nullptr;
            std::vector<uint8_t> processed;
            // Only the first kPostProcessPanes panes have a post-process id; later panes never get
            // post-processed pictures.
            const int postId = pane < kPostProcessPanes ? screen.table.postProcessId[pane] : -1;
            if (screen.postProcess && screen.postProcessMark[channel] && postId != -1) {
                // The routine works on a copy, so the store and other screens keep the unprocessed
                // picture; when it returns 0 the stored picture is drawn as it is.
                processed = *store.picture;
                if (screen.postProcess(postId, processed.data(), store.width, store.height,
                                       screen.postProcessContext, static_cast<int>(processed.size()))) {
                    picture = processed.data();
                    // Panes with the same dewarp view show the same picture.
                    for (int later = pane + 1; later < std::min(panes, kPostProcessPanes); ++later) {
                        if (screen.paneDirty[later] && screen.table.postProcessId[later] == postId) {
                            screen.renderer->UpdateChannelFrame(later, picture, store.width, store.height);
                            screen.paneDirty[later] = 0;
                        }
                    }
                }
            }
            if (picture)
                screen.renderer->UpdateChannelFrame(pane, picture, store.width, store.height);
            else
                screen.renderer->UpdateChannelPicture(pane, store.picture, store.width, store.height);
            CountDrawn(screen, channel, store);
            screen.dirty[channel] = 0;
            screen.paneDirty[pane] = 0;
        }
        // The pane callback may change the zoom factor; the renderer's zoom rectangle is
        // recomputed only then.
        if (screen.table.zoomFactor[pane] != zoomBefore)
            ApplyPaneZoom(index, pane);
        screen.renderer->SetChannelOption(pane, false);
    });
}

// The whole tick runs under the output lock; screens whose renderer is missing or not initialized
// are skipped.
void CXaPreview::RenderAllRenderers()
{
    CScopedLock output(m_outputLock);
    for (int index = 0; index < static_cast<int>(m_screens.size()); ++index) {
        Screen& screen = *m_screens[index];
        if (!screen.renderer || !screen.renderer->IsInitialized())
            continue;
        if (!RefreshScreenLayout(index))
            continue;
        DrawScreenPanes(index);
        screen.renderer->Render(1);
    }
}

// A channel's textures are resized on every ready screen whose texture size differs from the
// stored picture, not only on the screen being drawn.
void CXaPreview::SyncChannelTextures(int channel)
{
    const ChannelStore& store = m_channels[channel];
    for (auto& screen : m_screens) {
        if (!screen->gl->IsReady())
            continue;
        int width = 0, height = 0;
        screen->gl->GetChannelTextureSize(channel, &width, &height);
        if (width != int(store.width) || height != int(store.height))
            screen->gl->RecreateChannelTextures(channel, store.width, store.height);
    }
}

// Channels past the pane count are set to -1, so the GL draw ignores leftovers of a larger
// previous layout.
void CXaPreview::UpdateGLPanes(int index)
{
    Screen& screen = *m_screens[index];
    const int panes = screen.PaneCount();
    for (int pane = 0; pane < kMaxPanes; ++pane)
        screen.drawChannels[pane] = pane < panes ? screen.table.paneChannel[pane] : -1;
    // The corners need no channel: a pane passed over this tick is still
    // drawn in its place (with the texture coordinates of the last tick).
    for (int pane = 0; pane < panes; ++pane) {
        const PaneRect& rect = screen.PaneRectOf(pane);
        const int32_t corners[8] = {rect.left, rect.top, rect.right, rect.top,
                                    rect.right, rect.bottom, rect.left, rect.bottom};
        std::copy(corners, corners + 8, screen.vertices + 8 * pane);
    }
    ForEachShownPane(screen, [&](int pane, int channel, ChannelStore& store) {
        CallPaneProc(screen, index, pane, channel, store);
        if (screen.dirty[channel] && store.picture) {
            SyncChannelTextures(channel);
            screen.gl->UploadPicture(channel, store.picture->data(), store.picture->size(), store.width,
                                     store.height);
            CountDrawn(screen, channel, store);
            screen.dirty[channel] = 0;
        }
        float left = 0, top = 0, right = 1, bottom = 1;
        const float zoom = screen.table.zoomFactor[pane];
        const int w = static_cast<int>(store.width);
        const int h = static_cast<int>(store.height);
        if (w > 0 && h > 0 && zoom > 0) {
            const int x = screen.table.zoomOffset[pane][0];
            const int y = screen.table.zoomOffset[pane][1];
            // Texture coordinates cover the whole picture unless the zoom shows less than its
            // width. For example, 1920 wide, zoom 2 and offset 480 gives visibleWidth 960, so u
            // runs from 0.25 to 0.75; a zoom of 1 or below keeps 0 to 1.
            const int visibleWidth = static_cast<int>(w / zoom);
            const int visibleHeight = static_cast<int>(h / zoom);
            if (visibleWidth < w) {
                left = float(x) / w;
                right = left + float(visibleWidth) / w;
                top = float(y) / h;
                bottom = top + float(visibleHeight) / h;
            }
        }
        const float uv[8] = {left, top, right, top, right, bottom, left, bottom};
        std::copy(uv, uv + 8, screen.texCoords + 8 * pane);
    });
}

// Draws each ready GL screen whose layout is valid.
void CXaPreview::RenderAllGL()
{
    CScopedLock output(m_outputLock);
    for (int index = 0; index < static_cast<int>(m_screens.size()); ++index) {
        Screen& screen = *m_screens[index];
        if (!screen.gl->IsReady())
            continue;
        if (!RefreshScreenLayout(index))
            continue;
        UpdateGLPanes(index);
        const int drawn = screen.gl->DrawPanes(screen.PaneCount(), screen.drawChannels, screen.vertices,
                                               screen.texCoords, 0, m_drawMark, screen.table.postProcessId);
        // On a failed draw the context is rebuilt on the same monitor, using the GL system's
        // window or else the screen's attached window.
        if (!drawn) {
            // A failed draw: the context is made anew on the same window.
            const int monitor = screen.gl->Monitor();
            const platform::NativeWindow window = screen.gl->Window();
            screen.gl->Shutdown();
            screen.gl->CreateContext(m_glLock, window ? window : screen.window, monitor);
        }
    }
}
