#pragma once
// The station's one live view: 256 channel slots (the matrix server's cells
// are channels 0..127), each with at most one live session (ILiveClient)
// opened through the channel's server client. Connects and disconnects run on
// the eight connect workers; decoded pictures go straight to the preview; the
// live view's thread scans every channel each 33 ms and reports lost streams,
// the first media of a connection and state changes to the screen window.
// It owns one view manager per screen, the preview, the bit-rate calculator
// and the channel event store.
//
// Start-up (the application object):
//   CLiveView liveView;                    // workers and bit-rate thread run
//   SetProcessLiveView(&liveView);         // for the LiveView* functions
//   liveView.CreateScreens(1);             // view managers and the preview
//   liveView.SetClientGUID(guid);
//   liveView.Start();                      // the scan thread
// The main window then installs the message sink, attaches its windows
// (LiveViewAttachWindow), sets the status window and, at shutdown, calls
// StopAll before the live view is destroyed.
//
// Channel states, changed only under the channel's lock:
//   idle        no live client
//   connecting  a connect worker makes the slot's live client (DESCRIBE,
//               SETUP, PLAY without the lock); a reset cancels it and waits
//               until the worker has ended it, so no session outlives a
//               reset and none ever runs without its cell
//   streaming   the slot's live client plays; only it delivers pictures
//   closing     the client was taken out of the slot and is being ended
//               without the lock; a connect waits until the channel is idle
//
// Locks: one lock per channel guards that channel's slot and server client;
// no operation holds two channel locks, and none is held while a connect
// command waits in the queue or a live client talks to its server. A live
// client's decoder thread takes no channel lock (pictures are checked against
// an atomic copy of the slot's client).
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/XaThread.h"
#include "platform/NativeWindow.h"
#include "platform/Ticks.h"
#include "station/command/CloseLanes.h"
#include "station/video/BitrateCalculator.h"
#include "station/video/ChannelEventStore.h"
#include "station/video/ConnWorker.h"
#include "station/video/ILiveView.h"
#include "station/video/LiveViewMessages.h"
#include "station/video/ViewMgr.h"
#include "station/video/XaPreview.h"

class ILiveClient;
class IXASPClient;

class CLiveView : public CXaThread, public ILiveView, private IConnCommandTarget {
public:
    static constexpr int kChannelCount = 256;
    static constexpr int kDefaultPort = 5150;
    static constexpr int kSetupTimeoutMs = 3000;
    static constexpr int kFormatRecordBytes = 128;
    static constexpr int kMaxFormatRecordSize = 100;
    // Result of a connect that got no live session.
    static constexpr int kNoConnection = 606;
    // Channel states of kMsgLiveChannelState.
    static constexpr int kStateIdle = 0;
    static constexpr int kStateConnected = 1;
    static constexpr int kStateMedia = 2;

    struct Settings {
        uint32_t scanIntervalMs = 33;
        uint32_t bitrateIntervalMs = CLiveBitrateCalculator::kIntervalMs;
        // Longest wait of DisconnectChannel for its command; a connect that
        // runs on the channel's worker may hold it up to its own time-outs.
        uint32_t disconnectWaitMs = 30000;
        // Longest wait of DisconnectAll for cancelled connects to end (a
        // cancelled TCP connect ends within the set-up time-out, 3 s); one
        // still running after it ends its client itself.
        uint32_t cancelWaitMs = 5000;
        // Longest wait of the shutdown for the sessions still being closed
        // (TEARDOWN to servers that do not answer); what is left then is
        // cancelled.
        uint32_t closeWaitMs = 2000;
        ConnWorkerSettings workers;
        // Clock of the bit-rate accounting (the multimedia clock).
        platform::TickSource ticks = platform::SystemTicks();
        // How the preview makes its outputs (tests put fakes in).
        CXaPreview::Outputs previewOutputs;
    };

    CLiveView();
    explicit CLiveView(Settings settings);
    ~CLiveView() override;

    // One view manager per screen and the preview for that many screens;
    // reads "UseOpenGL" and "DrawOpenGLMark". Only the first call acts.
    virtual void CreateScreens(int count);

    // ---- the windows
    // The owner's message sink; see LiveViewMessages.h.
    void SetMessageSink(WindowMessageSink sink) { m_poster.SetSink(std::move(sink)); }
    // The screen window that receives the channel messages; the scan runs
    // only while one is set.
    void SetStatusWindow(platform::NativeWindow window) { m_statusWindow = window; }
    // Binds the first screen to its window: the owner window gets the
    // reconnect results, the screen window's client size lays out the panes,
    // and the preview draws into it. 1, or 0 before CreateScreens.
    int AttachWindow(platform::NativeWindow screenWindow, platform::NativeWindow ownerWindow, int monitor);
    // Handed to every live client with its set-up.
    void SetClientGUID(std::string guid);

    // ---- connect workers
    int OnConnect(uint32_t sessionNumber, int channel, const std::string& url, int port, uint64_t serverNumber,
                  uint64_t deviceNumber, int reconnect, bool enableAudio, bool enableVideo,
                  int streamEncryptType) override;
    // 1, or 0 for a channel outside 0..255.
    int OnDisconnect(int channel, bool clearPreview) override;

    // ---- the scan (the live view's thread; exposed for tests)
    void NeedReconnect();

    // ---- callbacks of the live clients (decoder threads)
    static void OnVideoFrame(int channel, const uint8_t* picture, int width, int height, void* context);
    // The same picture handed over without a copy (the preview's TakePicture).
    static bool TakeVideoFrame(int channel, std::vector<uint8_t>& picture, int width, int height, void* context);
    // Before a decoder decodes its next picture: the preview's WaitUntilDrawn.
    static void PaceVideoFrames(int channel, void* context);
    static void OnAudioFrame(int channel, const uint8_t* data, int length, int channels, int bitsPerSample,
                             int sampleRate, void* context);

    // ---- channel event store
    static void ChannelEventProc(int code, int on, const char* text, uint32_t firstKey, uint32_t secondKey,
                                 int highlight, const std::vector<uint32_t>* values, int first, int second,
                                 int third, void* context);
    void OnChannelEvent(int code, bool on, const std::string& text, uint32_t firstKey, uint32_t secondKey,
                        bool highlight, const std::vector<uint32_t>& values, const std::array<int, 3>& extra);
    const CChannelEventStore& EventStore() const { return m_events; }

    // ---- readers
    CXaPreview* Preview() { return m_previewPtr; }
    CViewMgr* GetViewMgr(int screen);
    int GetScreenCount() const { return m_screenCount; }
    bool UsesOpenGL() const { return m_useOpenGL; }
    bool DrawsOpenGLMark() const { return m_drawOpenGLMark; }
    // Sum of the channels' rates at the last update, kbit/s.
    float GetTotalBitrate() const { return m_totalBitrate; }
    platform::NativeWindow OwnerWindow() const { return m_ownerWindow; }

    // ---- ILiveView
    int Connect(uint32_t sessionNumber, int channel, const std::string& url, int port, uint64_t serverNumber,
                uint64_t deviceNumber, int reconnect) override;
    int DisconnectChannel(int channel) override;
    int DisconnectAll() override;
    void SetChannelClient(int channel, IXASPClient* client) override;
    bool SetChannelServer(int channel, const std::string& serverType, const int version[4]) override;
    bool CheckChannelState(int channel) override;
    float GetChannelBitrate(int channel) override;
    void UpdateBitrates() override;
    void StopAll() override;
    IViewMgr* GetFirstViewMgr() override;
    int GetLayoutType(int screen) override;
    void SetScreenValue(int value) override;
    void MovePane(int screen, int sourcePane, int targetPane) override;
    int GetRecordType(uint32_t firstKey, uint32_t secondKey, int index) override;
    int PeekChannelMessage(uint32_t firstKey, uint32_t secondKey, std::string& text, std::vector<uint32_t>& values,
                           int& zeroWord, int extra[3]) override;
    void PausePreviewThread() override;
    void StartPreviewThread() override;
    void EnablePostProcess(IViewMgr* context, int channel) override;
    CCloseLanes* CloseLanes() override { return &m_closeLanes; }

protected:
    uint32_t Run() override;

private:
    enum class ChannelState { Idle, Connecting, Streaming, Closing };

    struct LiveChannelSlot {
        ChannelState state = ChannelState::Idle;
        // Connecting: a disconnect asked the connect to end.
        bool cancelled = false;
        std::string url;
        int port = kDefaultPort;
        int width = 0;
        int height = 0;
        std::array<uint8_t, kFormatRecordBytes> formatRecord{};
        int formatRecordSize = 0;
        int mediaNotified = 0;
        // Streaming: the session; connecting: the one being connected (null
        // until made); closing: null.
        ILiveClient* liveClient = nullptr;
        bool Streaming() const { return state == ChannelState::Streaming && liveClient != nullptr; }
    };
    // A live client taken out of its slot, to be ended without the lock
    // through the server client that made it.
    struct ClosingClient {
        int channel = -1;
        ILiveClient* client = nullptr;
        IXASPClient* server = nullptr;
    };

    static bool ValidChannel(int channel) { return channel >= 0 && channel < kChannelCount; }
    static bool HoldsLiveClient(void* context, int channel, const ILiveClient* client);
    void PostReconnectResult(int channel, int result) override;
    void PostStatus(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Under the channel lock: takes a streaming client out of its slot
    // (state closing) for EndClosing, or asks a connect to end; false when
    // there is nothing to close. `forgetServer` drops the channel's server
    // client too (a reset retires them all).
    bool BeginClose(int channel, ClosingClient& closing, bool forgetServer);
    // Under the channel lock: a connect in progress fails at once.
    static void CancelConnecting(LiveChannelSlot& slot);
    // Without the lock: the taken client delivers nothing more and the
    // channel is idle; its session ends on the close lane of its server
    // client, so a server that does not answer holds no caller.
    void EndClosing(const ClosingClient& closing);
    // Under the channel lock: waits, the lock released meanwhile, until the
    // channel is neither connecting nor closing, at most until `deadline`.
    bool WaitUntilSettled(int channel, std::unique_lock<CCriticalSectionObject>& lock,
                          std::chrono::steady_clock::time_point deadline);
    void SetState(int channel, ChannelState state);
    // Ends a live client through the server client that made it, or
    // directly when the channel has none any more.
    static void DiscardClient(IXASPClient* server, ILiveClient* client);
    // A connect that failed or was cancelled: ends the new live client
    // (stopping it first once its decoder was asked for), the channel is
    // idle; a failure (not a cancel) is reported as a lost stream.
    void AbandonConnect(int channel, ILiveClient* client, bool stop);
    void ClearChannelOnScreens(int channel);
    int ScanChannel(int channel);
    void ShutDown();

    Settings m_settings;
    WindowMessagePoster m_poster;
    std::atomic<platform::NativeWindow> m_statusWindow{0};
    std::atomic<platform::NativeWindow> m_ownerWindow{0};
    std::atomic<platform::NativeWindow> m_layoutWindow{0};
    std::atomic<bool> m_firstAttach{true};

    std::array<LiveChannelSlot, kChannelCount> m_slots;          // under m_channelLocks
    std::array<IXASPClient*, kChannelCount> m_serverClients{};   // under m_channelLocks
    std::array<CCriticalSectionObject, kChannelCount> m_channelLocks;
    // Signalled when a channel leaves connecting or closing.
    std::condition_variable_any m_channelSettled;
    // Copy of each slot's live client for the decoder threads' check.
    std::array<std::atomic<const ILiveClient*>, kChannelCount> m_heldClients{};
    std::array<int, kChannelCount> m_lastPostedStates{};        // the scan thread only

    CCriticalSectionObject m_guidLock;
    std::string m_clientGuid;
    const int m_skipKeyFrameWait = 0;
    bool m_useOpenGL = false;
    bool m_drawOpenGLMark = false;
    CCriticalSectionObject m_renderLock;

    std::vector<std::unique_ptr<CViewMgr>> m_viewMgrs;
    std::atomic<int> m_screenCount{0};
    std::unique_ptr<CXaPreview> m_preview;
    std::atomic<CXaPreview*> m_previewPtr{nullptr};

    CChannelEventStore m_events;
    std::atomic<uint32_t> m_lastBitrateUpdate{0};
    std::atomic<float> m_totalBitrate{0.0f};

    // The sessions being closed; their clients call back into everything
    // above until they have ended.
    CCloseLanes m_closeLanes;

    // Last: they call back into everything above.
    std::unique_ptr<CConnWorkerMgr> m_workers;
    std::unique_ptr<CLiveBitrateCalculator> m_bitrate;
};

// The process-wide live view the LiveView* functions act on (set by the
// application object before CreateScreens; null clears it).
void SetProcessLiveView(CLiveView* liveView);
CLiveView* GetProcessLiveView();

bool LiveViewCheckChannelState(int channel);
int LiveViewGetLayoutType(int screen);
int LiveViewDisconnectChannel(int channel);
void LiveViewSetScreenValue(int ignored, int value);
int LiveViewAttachWindow(platform::NativeWindow screenWindow, platform::NativeWindow ownerWindow, int ignored,
                         int monitor);
void LiveViewMovePane(int screen, int sourcePane, int targetPane);
bool LiveViewSetChannelServer(int channel, const std::string& serverType, const int version[4]);
float LiveViewGetChannelBitrate(int channel);
int LiveViewGetRecordType(uint32_t firstKey, uint32_t secondKey, int index);
int LiveViewPeekChannelMessage(uint32_t firstKey, uint32_t secondKey, std::string& text,
                               std::vector<uint32_t>& values, int& zeroWord, int extra[3]);
CViewMgr* LiveViewGetFirstViewMgr();
