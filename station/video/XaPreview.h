#pragma once
// The station's render scheduler. It keeps the latest decoded picture of each
// of the 256 live channels (the frame store), and its render thread draws
// every pane of every screen every 33 ms, with OpenGL (one CGLSystem per
// screen) or with the renderer library (one IXaRenderer per screen). The view
// manager of each screen says through two callbacks which channel each pane
// shows, where the panes lie and how each is zoomed. The preview also owns
// the station's sound output device.
//
// Threads: decoder threads store pictures; the render thread draws; the live
// view and the UI attach windows and clear channels.
// Lock order: the output lock (a whole tick, AttachScreenWindow, the first
// part of ClearChannel), then one channel lock (a stored picture and its
// scaler), then a screen's table lock (its pane table), then the locks inside
// an output (the renderer's channel lock, the OpenGL lock). Decoder threads
// take a channel lock and then an output's inner lock, never the output lock.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "common/XaThread.h"
#include "outside/Ampora/Ampora.h"
#include "platform/NativeWindow.h"
#include "platform/Ticks.h"
#include "platform/WaitWord.h"
#include "renderer/IXaRenderer.h"
#include "station/video/GLSystem.h"
#include "station/video/PreviewScaler.h"
#include "station/video/PreviewTypes.h"
#include "station/video/RenderTimer.h"
#include "station/video/TVOutParam.h"

// The members an outside TV-out manager calls are exported by the program.
#define XA_PREVIEW_EXPORT __attribute__((visibility("default")))

class CXaPreview : public CXaThread {
public:
    // Commands of the render thread.
    static constexpr int kCommandStop = 0;
    static constexpr int kCommandPause = 1;
    static constexpr int kCommandRun = 2;
    static constexpr uint32_t kTickMs = 33;
    static constexpr uint32_t kHighPriorityMs = 180000;

    // How the preview makes its outputs, scalers and sound device; the
    // station uses the defaults (CGLSystem, the renderer library's
    // CreateRenderer/ReleaseRenderer, Cswscale, Ampora's GetSoundDevice, the
    // system clock). Tests put fakes in.
    struct Outputs {
        std::function<std::unique_ptr<CGLSystem>()> makeGL;
        std::function<IXaRenderer*()> createRenderer;
        std::function<void(IXaRenderer**)> releaseRenderer;
        std::function<IPlaySound*()> getSoundDevice;
        PreviewScalerFactory makeScaler;
        platform::TickSource ticks;
    };

    explicit CXaPreview(int screens, Outputs outputs = {});
    ~CXaPreview() override;

    // ---- exported to outside consumers
    // Same as StorePicture on the preview given as context.
    static void PreviewCallBackProc(int channel, unsigned char* data, int width, int height, int swapChroma,
                                    void* context);
    // Resets the sound device when `reset` is non-zero, then plays the block.
    // a, b, c: channel count, bits per sample, sample rate.
    static void AudioPreviewCallBackProc(unsigned char* data, unsigned long length, int a, int b, int c, int reset,
                                         void* context);
    void RegisterViewMgr(void* layoutProc, void* paneProc, void* context, int screen);
    void StartPreviewThread(); // command 2: run
    void PausePreviewThread(); // command 1: pause
    // TV-out: an outside manager registers, per output 0-3, a picture and an
    // end callback (TVOutPictureProc, TVOutEndProc) and sets up to four
    // records; every tick each enabled record is composed from the stored
    // pictures and delivered. Outputs and records outside 0-3 are ignored.
    XA_PREVIEW_EXPORT void RegisterTVOutMgrCallback(void* pictureProc, void* context, int output);
    XA_PREVIEW_EXPORT void RegisterTVOutMgrCallbackEnd(void* endProc, void* context, int output);
    XA_PREVIEW_EXPORT void SetTVOutParam(unsigned long output, unsigned long record, _TVOUT_PARAM* param);

    // ---- used inside the station
    // Set by the live view before the first attach ("UseOpenGL",
    // "DrawOpenGLMark", and the lock all OpenGL outputs share).
    void SetUseOpenGL(bool use) { m_useOpenGL = use; }
    void SetDrawOpenGLMark(bool mark) { m_drawMark = mark; }
    void SetOpenGLLock(CCriticalSectionObject* lock) { m_glLock = lock; }
    bool UsesOpenGL() const { return m_useOpenGL; }

    // The decoders' frame store: copies an I420 picture (with swapChroma
    // non-zero: Y, V, U) into the channel's store and marks it for drawing.
    // Channels outside 0-255, sides of 0 or above 16384 and pictures that
    // arrive before the first window attach are dropped.
    void StorePicture(int channel, const uint8_t* data, int width, int height, int swapChroma);
    // The same without a copy: `picture` (packed I420 of exactly this size,
    // Y, U, V) becomes the channel's stored picture and `picture` receives in
    // exchange a buffer of the same size that nobody else holds, for the
    // caller's next picture, or is left empty where the picture it replaces
    // is on show: an output reads that one without a copy, and its buffer
    // goes to the decoders' pool (decoder/PictureBufferPool.h) once
    // the output lets go of it. False, with `picture` untouched, where only the
    // copy serves (a picture the OpenGL output stores scaled down, a buffer
    // of another size); the caller then stores it with StorePicture. A
    // picture StorePicture drops is dropped here too (true).
    bool TakePicture(int channel, std::vector<uint8_t>& picture, int width, int height);
    // Paces a decoder thread that would run ahead of the drawing: while the
    // channel's stored picture has not been drawn yet and a pane showed the
    // channel at the last ticks, waits until a tick draws it, at most
    // kPaceWaitMs. Returns at once while the render thread is paused or
    // stopped. Without it a decoder that got the processor late decodes two
    // pictures back to back, and the first is replaced unseen.
    void WaitUntilDrawn(int channel);
    static constexpr uint32_t kPaceWaitMs = 2 * kTickMs;
    // Binds screen 0 to a window; with `first` the store is allocated, the
    // sound device opened and the render thread started. Returns 1.
    int AttachScreenWindow(platform::NativeWindow window, int monitor, bool first);
    // A channel disconnected: its panes are cleared and its picture dropped.
    void ClearChannel(int channel);
    // Dewarping: the view manager's post-process routine (SetPostProcessRoutine)
    // with `context` runs over the channel's pictures.
    void EnablePostProcess(void* context, int channel);
    void SetPostProcessRoutine(PicturePostProcessProc routine) { m_postProcessRoutine = routine; }
    // The main dialog's two picture hooks (slot 0 and 1); a hook runs when
    // both its function and context are set.
    void SetPictureHook(int slot, PictureStoredProc proc, void* context);

    // The main dialog holds this while it registers its draw callback.
    CCriticalSectionObject& OutputLock() { return m_outputLock; }
    IXaRenderer* Renderer(int screen);
    CGLSystem* GLOutput(int screen);
    IPlaySound* SoundDevice() { return m_sound; }

    // One tick of the render thread (both paths, then the TV-out pass); the
    // thread calls it every 33 ms. Exposed so that tests and the benchmark
    // can drive ticks.
    void RenderTick();
    // Ticks drawn so far by the render thread (not counting paused ticks).
    uint64_t DrawnTicks() const { return m_drawnTicks; }
    // Pictures stored by the decoders so far, and how many of them reached a
    // pane: a picture replaced in the store before the next tick is never
    // drawn. A picture in two panes of a screen counts once, on two screens
    // twice.
    uint64_t StoredPictures() const { return m_storedPictures; }
    uint64_t DrawnPictures() const { return m_drawnPictures; }
    // Every `ms` (0: never) the render thread writes the three counters as
    // one debug-output line "Render statistics: ms=%u ticks=%llu stored=%llu
    // drawn=%llu channels=C:S/D,..." (ms: the millisecond clock; then, for
    // every channel that stored a picture, its own stored and drawn counts),
    // for measuring a running wall and how evenly its panes lose pictures.
    void SetStatisticsInterval(uint32_t ms) { m_statisticsMs = ms; }
    // A copy of the stored picture; false when the channel holds none.
    bool GetStoredPicture(int channel, std::vector<uint8_t>* picture, unsigned* width, unsigned* height);

protected:
    uint32_t Run() override;
    void OnCommandPosted() override { m_timer.Wake(); }

private:
    struct ChannelStore {
        CCriticalSectionObject lock;
        uint32_t width = 0;
        uint32_t height = 0;
        // The stored picture (null: none). The renderer library may hold it
        // to show it without a copy; a picture held by anyone else is never
        // written: the next one goes into the spare or a new buffer.
        std::shared_ptr<std::vector<uint8_t>> picture;
        std::shared_ptr<std::vector<uint8_t>> spare;
        // Pictures stored so far, and of them the pictures that reached a
        // pane; written under the lock, read by the statistics without it.
        std::atomic<uint64_t> sequence{0};
        std::atomic<uint64_t> drawn{0};
        // The stored picture has reached no pane yet.
        std::atomic<bool> undrawn{false};
        // The tick (m_drawnTicks + 1 while it runs) that last had the channel
        // in a pane; 0: none yet.
        std::atomic<uint64_t> shownAtTick{0};
        std::unique_ptr<IPreviewScaler> scaler;
        std::vector<uint8_t> scaleBuffer; // TV-out cells; grows, never shrinks
    };
    struct Screen;

    bool ValidScreen(int screen) const { return screen >= 0 && screen < static_cast<int>(m_screens.size()); }
    bool ValidChannel(int channel) const { return channel >= 0 && channel < m_channelCount.load(); }

    void AllocateChannelStore();
    bool CopyPictureToStore(int channel, const uint8_t* data, int width, int height, int swapChroma,
                            int maxWidth);
    // The widest picture the outputs store as it is.
    int MaxStoredWidth() const;
    // After a picture went into the store (channel lock held): hooks, counters.
    void PictureStored(int channel, ChannelStore& store);
    // The counters and the screens' marks of a stored picture.
    void MarkStored(int channel);
    int SetPictureSize(int channel, int width, int height);
    // The store's picture, made one that nobody else holds (channel lock held).
    static uint8_t* WritablePicture(ChannelStore& store);
    void CallPictureHooks(int channel, ChannelStore& store);
    // A stored picture goes into a pane: counted once per picture.
    void CountDrawn(Screen& screen, int channel, ChannelStore& store);
    void ReportStatistics(uint32_t now, uint32_t& lastReport);
    // Render thread: wakes the paced decoders when it starts, pauses or
    // stops drawing.
    void SetDrawing(bool drawing);

    bool RefreshScreenLayout(int screen);
    void PlaceRendererPanes(Screen& screen);
    void DrawScreenPanes(int screen);
    void ApplyPaneZoom(int screen, int pane);
    void RenderAllRenderers();
    void RenderAllGL();
    void UpdateGLPanes(int screen);
    void SyncChannelTextures(int channel);
    void CallPaneProc(Screen& screen, int screenIndex, int pane, int channel, const ChannelStore& store);
    // Runs perPane(pane, channel, store) for every pane of the screen's layout
    // that shows a channel, under that channel's lock. A channel whose lock a
    // decoder thread holds right now is passed over: the decoders run below
    // the render thread, and one put aside while it stores a picture would
    // hold the whole tick until it gets a processor again. The pane keeps
    // its mark and is drawn at the next tick.
    template <typename PerPane>
    void ForEachShownPane(Screen& screen, PerPane&& perPane);
    bool WindowClientSize(platform::NativeWindow window, int* width, int* height);
    // TV-out pass of one tick, under the output lock.
    void RenderTVOut();
    // Composes one record of a layout with cells into its buffer.
    void ComposeTVOut(int output, int record, const _TVOUT_PARAM& param, int panes);
    void ComposeTVOutCell(int channel, const _TVOUT_PARAM& param, const XaRect& cell, std::vector<uint8_t>& picture);

    Outputs m_outputs;
    std::vector<std::unique_ptr<Screen>> m_screens;
    std::unique_ptr<ChannelStore[]> m_channels;
    std::atomic<int> m_channelCount{0};

    CCriticalSectionObject m_outputLock;
    CCriticalSectionObject m_ownGLLock; // used when the live view supplies none
    CCriticalSectionObject* m_glLock = nullptr;
    std::atomic<bool> m_useOpenGL{false};
    std::atomic<bool> m_drawMark{false};

    PictureStoredProc m_pictureHooks[2] = {};
    void* m_pictureHookContexts[2] = {};
    PicturePostProcessProc m_postProcessRoutine = nullptr;

    IPlaySound* m_sound = nullptr;
    std::mutex m_soundLock;

    // TV-out. The TV-out lock guards the callbacks and records and is held
    // with no other lock; the buffers and the tick counter belong to the
    // render thread.
    struct TVOutOutput {
        TVOutPictureProc picture = nullptr;
        void* pictureContext = nullptr;
        TVOutEndProc end = nullptr;
        void* endContext = nullptr;
        _TVOUT_PARAM records[kTVOutRecords];
        std::vector<uint8_t> buffers[kTVOutRecords];
    };
    std::mutex m_tvOutLock;
    std::unique_ptr<TVOutOutput[]> m_tvOut;
    int m_tvOutTick = 0;

    CRenderTimer m_timer;
    std::atomic<uint64_t> m_drawnTicks{0};
    std::atomic<uint64_t> m_storedPictures{0};
    std::atomic<uint64_t> m_drawnPictures{0};
    std::atomic<uint32_t> m_statisticsMs{0};
    // Decoders waiting in WaitUntilDrawn sleep on it; it changes at the end
    // of every tick and when the thread pauses or stops.
    platform::WaitWord m_tickEnded;
    std::atomic<bool> m_drawing{false}; // the render thread runs unpaused
};
