/*
 * Runs the station's live channels and passes their pictures to the preview. A connect is queued
 * to the worker manager, which calls OnConnect; that opens a session through the channel's server
 * client, connects, creates the decoder and plays, and only then sets the slot to Streaming and
 * the held client, so pictures are accepted. A disconnect takes the session out of its slot under
 * the channel lock (BeginClose), then hands the teardown to a close lane (EndClosing). The Run
 * thread scans every channel and posts state changes to the status window. Free functions reach
 * the process-wide instance through g_liveView.
 */
#include "station/video/LiveView.h"

#include <cinttypes>
#include <cstdio>

#include "platform/X11Display.h"
#include "station/video/LiveViewLog.h"
#include "station/video/LiveViewRegistry.h"
#include "xasp/ILiveClient.h"
#include "xasp/IXASPClient.h"

namespace {

// The instance the free functions at the end use; SetProcessLiveView sets it, and the destructor
// clears it only if it still names the one being destroyed.
std::atomic<CLiveView*> g_liveView{nullptr};

// An address in hexadecimal without prefix (the log line has its own).
std::string Hex(const void* pointer)
{
    char text[32];
    // PRIxPTR prints plain hex digits, and 32 bytes hold the 16 digits of a 64-bit address plus
    // the terminator.
    std::snprintf(text, sizeof text, "%" PRIxPTR, reinterpret_cast<uintptr_t>(pointer));
    return text;
}

} // namespace

CLiveView::CLiveView() : CLiveView(Settings{}) {}

CLiveView::CLiveView(Settings settings)
    : m_settings(std::move(settings)),
      m_events([this](uintptr_t wParam, intptr_t lParam) { PostStatus(kMsgLiveChannelEvent, wParam, lParam); })
{
    SetThreadName("LiveView");
    // -1 marks that nothing has been posted yet; NeedReconnect posts a channel state only when it
    // differs from the value stored here.
    m_lastPostedStates.fill(-1);
    // Live clients deliver a picture only while this live view's slot of the
    // channel still holds them.
    SetLiveClientHolderCheck(&CLiveView::HoldsLiveClient);
    LiveViewLogger();
    // The workers send their commands back through this object's IConnCommandTarget side, so they
    // must not outlive it: the destructor resets them after ShutDown has stopped them.
    m_workers = std::make_unique<CConnWorkerMgr>(static_cast<IConnCommandTarget&>(*this), m_settings.workers);
    // UpdateBitrates then runs every bitrateIntervalMs until ShutDown stops the calculator.
    m_bitrate = std::make_unique<CLiveBitrateCalculator>([this] { UpdateBitrates(); }, m_settings.bitrateIntervalMs);
    m_bitrate->Start();
}

CLiveView::~CLiveView()
{
    // ShutDown detaches the preview from every view manager before they are destroyed here.
    ShutDown();
    m_viewMgrs.clear();
    m_workers.reset();
    // The holder check stays installed: it only reads the live view a live
    // client names as its context, and no live client of this one is left.
    CLiveView* self = this;
    // compare_exchange leaves g_liveView alone when another live view has been set since, so
    // destroying an old instance does not clear the new one.
    g_liveView.compare_exchange_strong(self, nullptr);
}

void CLiveView::ShutDown()
{
    // The workers go first: a command running on one of them uses the slots
    // and the preview, and no new connect may start behind the disconnects.
    m_workers->StopWorkers();
    m_bitrate->Stop();
    // Every streaming session is handed to the close lanes, every connect is cancelled, and every
    // channel forgets its server client.
    DisconnectAll();
    // The sessions being closed call back into the preview until they end.
    if (!m_closeLanes.Drain(m_settings.closeWaitMs))
        LogStream(LiveViewLogger()) << "CLiveView::ShutDown: sessions still closing after " << m_settings.closeWaitMs
                                    << " ms were cancelled";
    // No live client is left, so no decoder thread stores a picture any more.
    for (auto& viewMgr : m_viewMgrs)
        viewMgr->SetPreview(nullptr);
    // The pointer is cleared before the preview is destroyed, so a callback that loads
    // m_previewPtr finds null rather than a freed preview.
    m_previewPtr = nullptr;
    m_preview.reset();
    Stop();
}

void CLiveView::StopAll()
{
    ShutDown();
}

void CLiveView::CreateScreens(int count)
{
    // Screens are made once: a count below 1, or a second call after screens exist, is logged and
    // changes nothing.
    if (count < 1 || m_screenCount > 0 || !m_viewMgrs.empty()) {
        LogStream(LiveViewLogger()) << "CLiveView::CreateScreens " << count << " ignored";
        return;
    }
    for (int screen = 0; screen < count; ++screen)
        m_viewMgrs.push_back(std::make_unique<CViewMgr>(screen));
    m_preview = std::make_unique<CXaPreview>(count, m_settings.previewOutputs);
    const LiveViewDisplayFlags flags = ReadLiveViewDisplayFlags();
    m_useOpenGL = flags.useOpenGL;
    m_drawOpenGLMark = flags.drawOpenGLMark;
    m_preview->SetUseOpenGL(m_useOpenGL);
    m_preview->SetDrawOpenGLMark(m_drawOpenGLMark);
    m_preview->SetOpenGLLock(&m_renderLock);
    m_preview->SetPostProcessRoutine(&CViewMgr::DewarpPostProcess);
    // Published only after the preview is fully set up; AttachWindow and the frame callbacks take
    // the preview through this pointer.
    m_previewPtr = m_preview.get();
    m_screenCount = count;
}

void CLiveView::SetClientGUID(std::string guid)
{
    CScopedLock lock(m_guidLock);
    m_clientGuid = std::move(guid);
}

CViewMgr* CLiveView::GetViewMgr(int screen)
{
    // Null for any screen out of range, and for every screen before CreateScreens, while
    // m_screenCount is still 0.
    return screen >= 0 && screen < m_screenCount ? m_viewMgrs[static_cast<size_t>(screen)].get() : nullptr;
}

IViewMgr* CLiveView::GetFirstViewMgr()
{
    return GetViewMgr(0);
}

int CLiveView::AttachWindow(platform::NativeWindow screenWindow, platform::NativeWindow ownerWindow, int monitor)
{
    CXaPreview* preview = m_previewPtr;
    // Returns 0 before CreateScreens, when there is no preview to attach to.
    if (!preview)
        return 0;
    m_ownerWindow = ownerWindow;
    m_layoutWindow = screenWindow;
    int width = 0;
    int height = 0;
    platform::X11Connection display;
    // A failed size query is only logged; the panes are then laid out with a size of 0 by 0.
    if (screenWindow == 0 || !display.Open() || !platform::QueryWindowSize(display.Get(), screenWindow, &width,
                                                                           &height))
        LogStream(LiveViewLogger()) << "LiveViewAttachWindow: no client area for window 0x" << std::hex
                                    << screenWindow;
    // exchange returns the old value and leaves false, so only the first attach of this live view
    // passes true.
    const bool first = m_firstAttach.exchange(false);
    // Only screen 0's view manager is given the preview and laid out to the window.
    if (CViewMgr* viewMgr = GetViewMgr(0)) {
        viewMgr->SetPreview(preview);
        viewMgr->LayoutPanes(width, height);
    }
    preview->AttachScreenWindow(screenWindow, monitor, first);
    return 1;
}

// ---- messages

void CLiveView::PostStatus(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    m_poster.Post(m_statusWindow, message, wParam, lParam);
}

void CLiveView::PostReconnectResult(int channel, int result)
{
    // Reconnect results go to the owner window rather than the status window.
    m_poster.Post(m_ownerWindow, kMsgLiveReconnectDone, static_cast<uintptr_t>(channel), result);
}

// ---- slots

bool CLiveView::HoldsLiveClient(void* context, int channel, const ILiveClient* client)
{
    auto* self = static_cast<CLiveView*>(context);
    // The held client is set in OnConnect just as the slot turns Streaming and cleared first thing
    // in BeginClose, so a session delivers pictures only between those two points; ValidChannel
    // keeps the index in range.
    return ValidChannel(channel) && self->m_heldClients[static_cast<size_t>(channel)].load() == client;
}

void CLiveView::DiscardClient(IXASPClient* server, ILiveClient* client)
{
    if (!client)
        return;
    // CloseLiveStream may clear the pointer; a cleared pointer means the server client has taken
    // care of the session.
    if (server) {
        server->CloseLiveStream(&client);
        if (!client)
            return;
    }
    // A session whose channel lost its server client meanwhile is still the
    // live view's to end: left alone it would keep receiving and decoding.
    delete client;
}

void CLiveView::SetState(int channel, ChannelState state)
{
    m_slots[static_cast<size_t>(channel)].state = state;
    // Only these two states wake WaitUntilSettled; every caller shown holds the channel's lock
    // while the state changes.
    if (state == ChannelState::Idle || state == ChannelState::Streaming)
        m_channelSettled.notify_all();
}

bool CLiveView::BeginClose(int channel, ClosingClient& closing, bool forgetServer)
{
    const auto index = static_cast<size_t>(channel);
    LiveChannelSlot& slot = m_slots[index];
    bool begun = false;
    switch (slot.state) {
    // The held client is cleared before the slot is reset, so pictures stop being accepted before
    // the session leaves the slot; only this case returns true and fills closing.
    case ChannelState::Streaming:
        m_heldClients[index] = nullptr;
        closing = ClosingClient{channel, slot.liveClient, m_serverClients[index]};
        slot = LiveChannelSlot{};
        SetState(channel, ChannelState::Closing);
        begun = true;
        break;
    case ChannelState::Connecting:
        // A connect in progress is only flagged; OnConnect sees the flag and ends its own client.
        CancelConnecting(slot);
        break;
    case ChannelState::Idle:
    case ChannelState::Closing:
        break;
    }
    // With forgetServer the channel drops its server client whatever its state, even when Idle.
    if (forgetServer)
        m_serverClients[index] = nullptr;
    return begun;
}

void CLiveView::CancelConnecting(LiveChannelSlot& slot)
{
    if (slot.state != ChannelState::Connecting)
        return;
    // The worker ends its client once the request in progress fails.
    slot.cancelled = true;
    // liveClient is set only once OpenLiveStream has returned, so before that the flag alone stops
    // the connect, at one of OnConnect's checks.
    if (slot.liveClient)
        slot.liveClient->CancelConnect();
}

void CLiveView::EndClosing(const ClosingClient& closing)
{
    // Nothing of the session reaches the channel after this, so the channel
    // may clear its picture and take a new session at once.
    closing.client->PrepareClose();
    {
        CScopedLock lock(m_channelLocks[static_cast<size_t>(closing.channel)]);
        // Idle wakes an OnConnect waiting in WaitUntilSettled for this channel.
        SetState(closing.channel, ChannelState::Idle);
    }
    // The TEARDOWN waits for the server's reply: on the lane of the server
    // client, beside the other sessions it closes, before its logout.
    ILiveClient* client = closing.client;
    IXASPClient* server = closing.server;
    CCloseLanes::Job job;
    job.work = [client] { client->Disconnect(); };
    job.cancel = [client] { client->CancelConnect(); };
    job.release = [server, client] {
        // Sends nothing more: the session ended above.
        client->CancelConnect();
        DiscardClient(server, client);
    };
    job.sideBySide = true;
    // Sessions of one server client share its lane; a session without a server client gets a lane
    // keyed by its own address.
    m_closeLanes.Post(server != nullptr ? static_cast<const void*>(server) : client, std::move(job));
}

bool CLiveView::WaitUntilSettled(int channel, std::unique_lock<CCriticalSectionObject>& lock,
                                 std::chrono::steady_clock::time_point deadline)
{
    const LiveChannelSlot& slot = m_slots[static_cast<size_t>(channel)];
    // The caller must hold the channel lock in lock. The result is false when the deadline passes
    // while the channel is still Connecting or Closing.
    return m_channelSettled.wait_until(lock, deadline, [&] {
        return slot.state != ChannelState::Connecting && slot.state != ChannelState::Closing;
    });
}

void CLiveView::ClearChannelOnScreens(int channel)
{
    if (CXaPreview* preview = m_previewPtr)
        preview->ClearChannel(channel);
}

void CLiveView::SetChannelClient(int channel, IXASPClient* client)
{
    if (!ValidChannel(channel))
        return;
    CScopedLock lock(m_channelLocks[static_cast<size_t>(channel)]);
    // Stored under the channel lock because OnConnect reads it under the same lock; a null client
    // makes later connects fail with no server client.
    m_serverClients[static_cast<size_t>(channel)] = client;
}

bool CLiveView::SetChannelServer(int, const std::string&, const int*)
{
    // Accepts any server and reports success.
    return true;
}

// ---- connect and disconnect

int CLiveView::Connect(uint32_t sessionNumber, int channel, const std::string& url, int port,
                       uint64_t serverNumber, uint64_t deviceNumber, int reconnect)
{
    LogStream(LiveViewLogger()) << "CLiveView::Connect [" << channel << "] " << url;
    // Only queues the connect for the workers and returns 0 at once; the connect's own result is
    // not reported here.
    m_workers->ConnectCmd(sessionNumber, channel, url, port, serverNumber, deviceNumber, nullptr, reconnect);
    return 0;
}

int CLiveView::DisconnectChannel(int channel)
{
    if (!ValidChannel(channel))
        return 0;
    // A connect running on the channel (a server that does not answer its
    // DESCRIBE) ends now: the disconnect waits for the channel's worker, and
    // the caller is the command queue.
    {
        CScopedLock lock(m_channelLocks[static_cast<size_t>(channel)]);
        CancelConnecting(m_slots[static_cast<size_t>(channel)]);
    }
    // The waiter is shared, so a worker may still signal it after this call has given up; the
    // result is 1 either way.
    auto waiter = std::make_shared<ConnCommandWaiter>();
    m_workers->DisconnectCmd(channel, waiter);
    if (!waiter->done.Wait(m_settings.disconnectWaitMs))
        LogStream(LiveViewLogger()) << "LiveViewDisconnectChannel [" << channel << "] not done after "
                                    << m_settings.disconnectWaitMs << " ms; it stays queued";
    return 1;
}

int CLiveView::OnConnect(uint32_t sessionNumber, int channel, const std::string& url, int port,
                         uint64_t serverNumber, uint64_t deviceNumber, int reconnect, bool enableAudio,
                         bool enableVideo, int streamEncryptType)
{
    LogStream(LiveViewLogger()) << "CLiveView::OnConnect [" << channel << "] " << url;
    if (!ValidChannel(channel))
        return kNoConnection;
    const auto index = static_cast<size_t>(channel);
    // A reconnect keeps the channel's last picture on screen.
    OnDisconnect(channel, !reconnect);

    IXASPClient* server = nullptr;
    {
        std::unique_lock lock(m_channelLocks[index]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_settings.cancelWaitMs);
        // Waits at most cancelWaitMs for an earlier close or connect to settle. A channel left
        // Streaming by another connect that finished meanwhile is refused too.
        if (!WaitUntilSettled(channel, lock, deadline) || m_slots[index].state != ChannelState::Idle) {
            LogStream(LiveViewLogger()) << "CLiveView::OnConnect [" << channel << "] " << url
                                        << ", the channel is still being closed";
            return kNoConnection;
        }
        server = m_serverClients[index];
        // A fresh slot also clears a cancelled flag left by an earlier connect.
        m_slots[index] = LiveChannelSlot{};
        SetState(channel, ChannelState::Connecting);
    }
    // Opened without the lock; a disconnect arriving meanwhile can only set the cancelled flag,
    // which the next block checks.
    ILiveClient* client = server ? server->OpenLiveStream(url, serverNumber, deviceNumber) : nullptr;
    {
        CScopedLock lock(m_channelLocks[index]);
        LiveChannelSlot& slot = m_slots[index];
        if (!client || slot.cancelled) {
            LogStream(LiveViewLogger()) << "CLiveView::OnConnect [" << channel << "] " << url
                                        << (!server ? ", no server client"
                                                    : !client ? ", no live client" : ", cancelled");
            // The server client is read again here; after DisconnectAll has cleared it,
            // DiscardClient deletes the client itself.
            DiscardClient(m_serverClients[index], client);
            SetState(channel, ChannelState::Idle);
            return kNoConnection;
        }
        // Where a disconnect finds it to cancel it.
        slot.liveClient = client;
    }
    std::string guid;
    {
        CScopedLock lock(m_guidLock);
        guid = m_clientGuid;
    }
    client->SetUserSessionNo(sessionNumber);
    client->SetPort(port);
    client->SetChannelIndex(channel);
    client->SetOwnerData(static_cast<int>(m_ownerWindow.load()));
    // Every callback gets this live view as its context; the static functions below cast it back.
    client->SetCallbacks(&CLiveView::OnVideoFrame, &CLiveView::OnAudioFrame, this);
    client->SetVideoTaker(&CLiveView::TakeVideoFrame);
    client->SetVideoPacer(&CLiveView::PaceVideoFrames);
    client->EnableAudioVideo(enableAudio, enableVideo);
    client->SetSkipKeyFrameWait(m_skipKeyFrameWait);
    client->SetSetupTimeout(kSetupTimeoutMs);
    client->SetClientGUID(guid);
    client->SetStreamEncryptType(streamEncryptType);

    const int result = client->Connect(url);
    if (result != 0) {
        LogStream(LiveViewLogger()) << "CLiveView::OnConnect [" << channel << "] " << url << ", Setup Fail";
        // stop is false on a failed setup, so Stop is not called; the true cases call Stop unless
        // a disconnect has cancelled the connect.
        AbandonConnect(channel, client, false);
        return result;
    }
    // A format record larger than kMaxFormatRecordSize is refused along with a failed decoder, and
    // reported as Error 606.
    if (!client->CreateDecoder() || client->GetFormatRecordSize() > kMaxFormatRecordSize) {
        LogStream(LiveViewLogger()) << "CLiveView::OnConnect [" << channel << "] " << url << ", Error 606";
        AbandonConnect(channel, client, true);
        return kNoConnection;
    }
    // PLAY without the lock: a reset cancels it like the requests before.
    // Pictures wait for the slot to hold the client. A failed PLAY leaves
    // the session to the scan, which sees no media come.
    client->Play();
    {
        CScopedLock lock(m_channelLocks[index]);
        LiveChannelSlot& slot = m_slots[index];
        // A disconnect during PLAY flags the slot; the session is then abandoned instead of
        // becoming Streaming.
        if (!slot.cancelled) {
            slot.formatRecordSize = client->GetFormatRecordSize();
            // The client copies its format record into the slot's buffer of kFormatRecordBytes.
            client->CopyFormatRecord(slot.formatRecord.data(), kFormatRecordBytes);
            const LiveVideoSize size = client->GetVideoSize();
            slot.width = size.width;
            slot.height = size.height;
            slot.url = url;
            slot.port = port;
            m_heldClients[index] = client;
            SetState(channel, ChannelState::Streaming);
            LogStream(LiveViewLogger()) << "CLiveView::OnConnect [" << channel << "] " << url << ", End";
            return 0;
        }
    }
    LogStream(LiveViewLogger()) << "CLiveView::OnConnect [" << channel << "] " << url << ", cancelled";
    AbandonConnect(channel, client, true);
    return kNoConnection;
}

void CLiveView::AbandonConnect(int channel, ILiveClient* client, bool stop)
{
    bool cancelled = false;
    {
        CScopedLock lock(m_channelLocks[static_cast<size_t>(channel)]);
        LiveChannelSlot& slot = m_slots[static_cast<size_t>(channel)];
        // Read under the lock, because it decides both whether Stop is called and whether a lost
        // stream is reported.
        cancelled = slot.cancelled;
        // A cancelled client sends nothing more; its connections close.
        if (stop && !cancelled)
            client->Stop();
        DiscardClient(m_serverClients[static_cast<size_t>(channel)], client);
        slot = LiveChannelSlot{};
        // Idle, with the slot reset, lets a waiting connect or DisconnectAll go on.
        SetState(channel, ChannelState::Idle);
    }
    // A cancelled connect was the station's own doing: nothing was lost.
    if (!cancelled)
        PostStatus(kMsgLiveStreamLost, static_cast<uintptr_t>(channel), 0);
}

int CLiveView::OnDisconnect(int channel, bool clearPreview)
{
    // Returns 0 only for an invalid channel and 1 otherwise, whether or not anything was closed.
    if (!ValidChannel(channel))
        return 0;
    const auto index = static_cast<size_t>(channel);
    ClosingClient closing;
    bool begun = false;
    ChannelState state = ChannelState::Idle;
    {
        CScopedLock lock(m_channelLocks[index]);
        state = m_slots[index].state;
        begun = BeginClose(channel, closing, false);
    }
    // A connecting channel has only been flagged as cancelled, and an idle or closing one is left
    // as it is; neither waits here.
    if (!begun) {
        LogStream(LiveViewLogger()) << "CLiveView::OnDisconnect [" << channel << "] state "
                                    << static_cast<int>(state);
        return 1;
    }
    LogStream(LiveViewLogger()) << "CLiveView::OnDisconnect [" << channel << "] 0x" << Hex(closing.client);
    EndClosing(closing);
    // The picture is cleared after the teardown is queued, when nothing of the session reaches the
    // channel any more.
    if (clearPreview)
        ClearChannelOnScreens(channel);
    LogStream(LiveViewLogger()) << "CLiveView::OnDisconnect [" << channel << "] End";
    return 1;
}

int CLiveView::DisconnectAll()
{
    // Every channel first: streams are taken out of their slots and connects
    // cancelled together, so the waits below overlap.
    std::vector<ClosingClient> closing;
    std::vector<int> cancelled;
    // Each channel's lock is held only while its slot is taken; a connecting slot ends up with its
    // cancelled flag set and is remembered for the wait below.
    for (int channel = 0; channel < kChannelCount; ++channel) {
        CScopedLock lock(m_channelLocks[static_cast<size_t>(channel)]);
        ClosingClient taken;
        if (BeginClose(channel, taken, true))
            closing.push_back(taken);
        else if (m_slots[static_cast<size_t>(channel)].cancelled)
            cancelled.push_back(channel);
    }
    for (const ClosingClient& taken : closing) {
        EndClosing(taken);
        ClearChannelOnScreens(taken.channel);
    }
    // The server clients the connects were made through are retired by the
    // caller once this returns: a connect still running after the wait ends
    // its client without them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_settings.cancelWaitMs);
    for (int channel : cancelled) {
        {
            std::unique_lock lock(m_channelLocks[static_cast<size_t>(channel)]);
            if (!WaitUntilSettled(channel, lock, deadline))
                LogStream(LiveViewLogger()) << "CLiveView::DisconnectAll [" << channel
                                            << "] still connecting after " << m_settings.cancelWaitMs
                                            << " ms; it ends by itself";
        }
        ClearChannelOnScreens(channel);
    }
    return 1;
}

// ---- the scan

uint32_t CLiveView::Run()
{
    for (;;) {
        // Each pass scans every channel once, then checks for a command, giving IsCommandPending
        // scanIntervalMs; a command with code 0 ends the thread, any other is acknowledged and the
        // scan goes on.
        NeedReconnect();
        if (IsCommandPending(m_settings.scanIntervalMs)) {
            const int code = CommandCode();
            Acknowledge(0);
            if (code == 0)
                return 0;
        }
    }
}

int CLiveView::ScanChannel(int channel)
{
    // Called with the channel lock held, from NeedReconnect.
    LiveChannelSlot& slot = m_slots[static_cast<size_t>(channel)];
    if (!slot.Streaming())
        return kStateIdle;
    ILiveClient& client = *slot.liveClient;
    // A lost stream is checked before media, so it reports Connected and posts kMsgLiveStreamLost
    // on every scan until the session is replaced.
    if (client.IsStreamLost()) {
        LogStream(LiveViewLogger()) << "CLiveView::NeedReconnect [" << channel << "]";
        PostStatus(kMsgLiveStreamLost, static_cast<uintptr_t>(channel), 0);
        return kStateConnected;
    }
    if (slot.mediaNotified)
        return kStateMedia;
    // First media: scan 1 posts kMsgLiveFirstMedia and still returns Connected; scan 2 returns
    // Media, so NeedReconnect posts the change to Media one scan later.
    if (client.CheckMedia()) {
        PostStatus(kMsgLiveFirstMedia, static_cast<uintptr_t>(channel), 0);
        slot.mediaNotified = 1;
    }
    return kStateConnected;
}

void CLiveView::NeedReconnect()
{
    // Without a status window nothing is scanned or posted, so mediaNotified stays unset.
    if (m_statusWindow == 0)
        return;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        CScopedLock lock(m_channelLocks[static_cast<size_t>(channel)]);
        const int state = ScanChannel(channel);
        int& last = m_lastPostedStates[static_cast<size_t>(channel)];
        if (state != last) {
            PostStatus(kMsgLiveChannelState, static_cast<uintptr_t>(channel), state);
            last = state;
        }
    }
}

bool CLiveView::CheckChannelState(int channel)
{
    if (!ValidChannel(channel))
        return false;
    CScopedLock lock(m_channelLocks[static_cast<size_t>(channel)]);
    LiveChannelSlot& slot = m_slots[static_cast<size_t>(channel)];
    if (!slot.Streaming())
        return false;
    // Once media has been reported, HasMedia alone answers; until then each call asks CheckMedia
    // again.
    if (slot.liveClient->HasMedia() && slot.mediaNotified)
        return true;
    if (!slot.liveClient->CheckMedia())
        return false;
    // The first media is posted once, and only when a status window is set; with none it is
    // checked again on every call.
    if (!slot.mediaNotified && m_statusWindow != 0) {
        PostStatus(kMsgLiveFirstMedia, static_cast<uintptr_t>(channel), 0);
        slot.mediaNotified = 1;
    }
    return true;
}

// ---- pictures

void CLiveView::OnVideoFrame(int channel, const uint8_t* picture, int width, int height, void* context)
{
    auto* self = static_cast<CLiveView*>(context);
    // After ShutDown the pointer is null and pictures are dropped.
    if (CXaPreview* preview = self ? self->m_previewPtr.load() : nullptr)
        preview->StorePicture(channel, picture, width, height, 0);
}

bool CLiveView::TakeVideoFrame(int channel, std::vector<uint8_t>& picture, int width, int height, void* context)
{
    auto* self = static_cast<CLiveView*>(context);
    CXaPreview* preview = self ? self->m_previewPtr.load() : nullptr;
    // Without a preview it returns true; with one, the preview's answer.
    return preview == nullptr || preview->TakePicture(channel, picture, width, height);
}

void CLiveView::PaceVideoFrames(int channel, void* context)
{
    auto* self = static_cast<CLiveView*>(context);
    // Waits until the preview has drawn the channel, and does not wait at all without a preview.
    if (CXaPreview* preview = self ? self->m_previewPtr.load() : nullptr)
        preview->WaitUntilDrawn(channel);
}

void CLiveView::OnAudioFrame(int, const uint8_t*, int, int, int, int, void*)
{
    // The live view plays no sound.
}

// ---- bit rates

void CLiveView::UpdateBitrates()
{
    const uint32_t now = m_settings.ticks();
    // Each streaming client is given the ticks elapsed since the previous update and returns its
    // rate; the sum becomes the total.
    const uint32_t elapsed = platform::TicksSince(m_lastBitrateUpdate, now);
    float total = 0.0f;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        CScopedLock lock(m_channelLocks[static_cast<size_t>(channel)]);
        const LiveChannelSlot& slot = m_slots[static_cast<size_t>(channel)];
        if (slot.Streaming())
            total += slot.liveClient->UpdateBitrate(elapsed);
    }
    // The time is stored after the loop, so the next call measures from the end of this update.
    m_lastBitrateUpdate.exchange(now);
    m_totalBitrate.exchange(total);
}

float CLiveView::GetChannelBitrate(int channel)
{
    if (!ValidChannel(channel))
        return 0.0f;
    CScopedLock lock(m_channelLocks[static_cast<size_t>(channel)]);
    const LiveChannelSlot& slot = m_slots[static_cast<size_t>(channel)];
    // Zero for a channel that is not streaming, as for an invalid one.
    return slot.Streaming() ? slot.liveClient->GetBitrate() : 0.0f;
}

// ---- screens

int CLiveView::GetLayoutType(int screen)
{
    CViewMgr* viewMgr = GetViewMgr(screen);
    // kNoLayout for a screen that does not exist.
    return viewMgr ? viewMgr->GetLayoutType() : kNoLayout;
}

void CLiveView::SetScreenValue(int value)
{
    // Only screen 0 takes the value.
    if (CViewMgr* viewMgr = GetViewMgr(0))
        viewMgr->SetSuspend(value);
}

void CLiveView::MovePane(int screen, int sourcePane, int targetPane)
{
    CViewMgr* viewMgr = GetViewMgr(screen);
    if (!viewMgr)
        return;
    const int count = LayoutPaneCount(viewMgr->GetLayoutType());
    // Both panes must lie within the layout's pane count and differ; with a count of 4, pane 4 is
    // already out of range.
    if (sourcePane < 0 || sourcePane >= count || targetPane < 0 || targetPane >= count || sourcePane == targetPane)
        return;
    const int record = viewMgr->GetPaneChannel(sourcePane);
    // A negative channel marks an empty source pane, which has nothing to move.
    if (record < 0)
        return;
    viewMgr->MoveChannel(viewMgr->GetScreenLayout(), record, targetPane);
}

void CLiveView::PausePreviewThread()
{
    if (CXaPreview* preview = m_previewPtr)
        preview->PausePreviewThread();
}

void CLiveView::StartPreviewThread()
{
    if (CXaPreview* preview = m_previewPtr)
        preview->StartPreviewThread();
}

void CLiveView::EnablePostProcess(IViewMgr* context, int channel)
{
    // Only contexts that are CViewMgr objects are passed on, and only once a preview exists.
    auto* viewMgr = dynamic_cast<CViewMgr*>(context);
    CXaPreview* preview = m_previewPtr;
    if (viewMgr && preview)
        preview->EnablePostProcess(viewMgr, channel);
}

// ---- channel event store

void CLiveView::ChannelEventProc(int code, int on, const char* text, uint32_t firstKey, uint32_t secondKey,
                                 int highlight, const std::vector<uint32_t>* values, int first, int second,
                                 int third, void* context)
{
    auto* self = static_cast<CLiveView*>(context);
    if (!self)
        return;
    // Adapts the plain callback: a null text becomes an empty string, null values an empty list,
    // the int flags become bools and the three trailing ints one array.
    self->OnChannelEvent(code, on != 0, text ? std::string(text) : std::string(), firstKey, secondKey,
                         highlight != 0, values ? *values : std::vector<uint32_t>{}, {first, second, third});
}

void CLiveView::OnChannelEvent(int code, bool on, const std::string& text, uint32_t firstKey, uint32_t secondKey,
                               bool highlight, const std::vector<uint32_t>& values, const std::array<int, 3>& extra)
{
    m_events.OnChannelEvent(code, on, text, firstKey, secondKey, highlight, values, extra);
}

int CLiveView::GetRecordType(uint32_t firstKey, uint32_t secondKey, int index)
{
    return m_events.GetRecordType(firstKey, secondKey, index);
}

int CLiveView::PeekChannelMessage(uint32_t firstKey, uint32_t secondKey, std::string& text,
                                  std::vector<uint32_t>& values, int& zeroWord, int extra[3])
{
    // The store's bool becomes the 1 or 0 of the plain interface.
    return m_events.PeekChannelMessage(firstKey, secondKey, text, values, zeroWord, extra) ? 1 : 0;
}

// ---- the process-wide live view

void SetProcessLiveView(CLiveView* liveView)
{
    // Each function below loads this pointer once into a local, so the check and the call use the
    // same instance.
    g_liveView = liveView;
}

CLiveView* GetProcessLiveView()
{
    return g_liveView;
}

bool LiveViewCheckChannelState(int channel)
{
    CLiveView* liveView = g_liveView;
    return liveView && liveView->CheckChannelState(channel);
}

int LiveViewGetLayoutType(int screen)
{
    CLiveView* liveView = g_liveView;
    return liveView ? liveView->GetLayoutType(screen) : kNoLayout;
}

int LiveViewDisconnectChannel(int channel)
{
    CLiveView* liveView = g_liveView;
    return liveView ? liveView->DisconnectChannel(channel) : 0;
}

void LiveViewSetScreenValue(int, int value)
{
    if (CLiveView* liveView = g_liveView)
        liveView->SetScreenValue(value);
}

int LiveViewAttachWindow(platform::NativeWindow screenWindow, platform::NativeWindow ownerWindow, int,
                         int monitor)
{
    CLiveView* liveView = g_liveView;
    return liveView ? liveView->AttachWindow(screenWindow, ownerWindow, monitor) : 0;
}

void LiveViewMovePane(int screen, int sourcePane, int targetPane)
{
    if (CLiveView* liveView = g_liveView)
        liveView->MovePane(screen, sourcePane, targetPane);
}

bool LiveViewSetChannelServer(int channel, const std::string& serverType, const int version[4])
{
    CLiveView* liveView = g_liveView;
    // With no live view the answer is true, the same answer as SetChannelServer gives.
    return liveView ? liveView->SetChannelServer(channel, serverType, version) : true;
}

float LiveViewGetChannelBitrate(int channel)
{
    CLiveView* liveView = g_liveView;
    return liveView ? liveView->GetChannelBitrate(channel) : 0.0f;
}

int LiveViewGetRecordType(uint32_t firstKey, uint32_t secondKey, int index)
{
    CLiveView* liveView = g_liveView;
    // With no live view the type is kRecordTypeFirst.
    return liveView ? liveView->GetRecordType(firstKey, secondKey, index) : CChannelEventStore::kRecordTypeFirst;
}

int LiveViewPeekChannelMessage(uint32_t firstKey, uint32_t secondKey, std::string& text,
                               std::vector<uint32_t>& values, int& zeroWord, int extra[3])
{
    CLiveView* liveView = g_liveView;
    if (!liveView) {
        // With no live view only zeroWord is set; the other outputs are left as the caller passed
        // them.
        zeroWord = 0;
        return 0;
    }
    return liveView->PeekChannelMessage(firstKey, secondKey, text, values, zeroWord, extra);
}

CViewMgr* LiveViewGetFirstViewMgr()
{
    CLiveView* liveView = g_liveView;
    return liveView ? liveView->GetViewMgr(0) : nullptr;
}
