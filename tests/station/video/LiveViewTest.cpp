// The live view against the fake XASP recording server on 127.0.0.1: eight
// channels connecting at once through the connect workers, pictures reaching
// the preview (checked against ffmpeg's own frame MD5s), the screen window's
// messages in their order, lost streams, reconnects, bit rates, failures and
// the bounded waits. Each test runs with an X server of its own (the preview
// binds to a real window).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "station/video/LiveView.h"
#include "station/video/LiveViewRegistry.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspTestMedia.h"
#include "tests/station/video/PreviewFakes.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/X11TestWindow.h"
#include "tools/streampack/AccessUnitReader.h"
#include "xasp/XASPClient.h"

using namespace xatest;

namespace {

constexpr platform::NativeWindow kStatusWindow = 0x5151;
constexpr platform::NativeWindow kOwnerWindow = 0x6161;
constexpr int kFrames = 12;

const XaspTestMedia& Media()
{
    static TempDir folder;
    static XaspTestMedia media;
    static std::once_flag made;
    std::call_once(made, [] {
        std::string error;
        if (!MakeXaspTestMedia("h264", "176x144", kFrames, folder.File("live.h264"), media, &error, 6))
            throw std::runtime_error(error);
    });
    return media;
}

XaspFakeStream Stream()
{
    XaspFakeStream stream;
    stream.segments.push_back(Media().segment);
    return stream;
}

uint32_t PayloadBytes(int frames)
{
    uint32_t bytes = 0;
    for (int i = 0; i < frames; ++i)
        bytes += static_cast<uint32_t>(Media().segment.frames[static_cast<size_t>(i)].payload.size());
    return bytes;
}

struct Message {
    platform::NativeWindow window;
    uint32_t id;
    uintptr_t wParam;
    intptr_t lParam;
};

// What the screen window and the main window would receive.
class MessageLog {
public:
    WindowMessageSink Sink()
    {
        return [this](platform::NativeWindow window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
            std::lock_guard lock(m_lock);
            m_messages.push_back({window, id, wParam, lParam});
        };
    }
    std::vector<Message> All()
    {
        std::lock_guard lock(m_lock);
        return m_messages;
    }
    // The messages about one channel (2124, 2125, 32977, 32917), in order.
    std::vector<Message> OfChannel(int channel)
    {
        std::vector<Message> found;
        for (const Message& m : All())
            if (m.id != kMsgLiveChannelEvent && m.wParam == static_cast<uintptr_t>(channel))
                found.push_back(m);
        return found;
    }
    std::vector<intptr_t> States(int channel)
    {
        std::vector<intptr_t> states;
        for (const Message& m : OfChannel(channel))
            if (m.id == kMsgLiveChannelState)
                states.push_back(m.lParam);
        return states;
    }
    int Count(int channel, uint32_t id)
    {
        const auto messages = OfChannel(channel);
        return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const Message& m) { return m.id == id; }));
    }
    // Position of the n-th message of that id about the channel; -1.
    int IndexOf(int channel, uint32_t id, intptr_t lParam = -1, int nth = 0)
    {
        const auto messages = OfChannel(channel);
        for (size_t i = 0; i < messages.size(); ++i)
            if (messages[i].id == id && (lParam == -1 || messages[i].lParam == lParam) && nth-- == 0)
                return static_cast<int>(i);
        return -1;
    }
    // Results of the reconnect notices (owner window) of the channel.
    std::vector<intptr_t> ReconnectResults(int channel)
    {
        std::vector<intptr_t> results;
        for (const Message& m : OfChannel(channel))
            if (m.id == kMsgLiveReconnectDone) {
                EXPECT_EQ(m.window, kOwnerWindow);
                results.push_back(m.lParam);
            }
        return results;
    }

private:
    std::mutex m_lock;
    std::vector<Message> m_messages;
};

// A live view with one screen bound to a real window, the preview paused (the
// test only looks at the stored pictures), the renderer library's output, a
// clock the test moves, and the bit-rate thread out of the way.
class LiveViewRig {
public:
    explicit LiveViewRig(uint32_t disconnectWaitMs = 30000)
    {
        SetLiveViewRegistryReader([](const std::string& name, uint32_t& value) {
            value = 0;
            return name == "UseOpenGL";
        });
        CLiveView::Settings settings;
        settings.bitrateIntervalMs = 3600 * 1000;
        settings.disconnectWaitMs = disconnectWaitMs;
        settings.workers.passMs = 5;
        settings.ticks = [this] { return clock.load(); };
        settings.previewOutputs.getSoundDevice = [this] { return &sound; };
        live = std::make_unique<CLiveView>(settings);
        live->CreateScreens(1);
        live->SetMessageSink(messages.Sink());
        live->SetStatusWindow(kStatusWindow);
        live->SetClientGUID("{LIVE-VIEW-TEST}");
        XaspLiveClientSettings quick;
        quick.replyWaitMs = 5000;
        quick.receiver.pollMs = 10;
        server.SetLiveClientSettings(quick);
    }
    ~LiveViewRig() { SetLiveViewRegistryReader(nullptr); }

    bool Attach()
    {
        if (!window.Create(640, 480))
            return false;
        live->AttachWindow(window.Id(), kOwnerWindow, 0);
        live->PausePreviewThread();
        return true;
    }
    void Connect(XaspFakeServer& fake, int channel, int reconnect = 0)
    {
        live->SetChannelClient(channel, &server);
        live->Connect(9, channel, fake.Url() + "/live/1", fake.Port(), 1, 100 + static_cast<uint64_t>(channel),
                      reconnect);
    }
    // MD5 of the channel's stored picture; empty when it holds none.
    std::string StoredMd5(int channel)
    {
        std::vector<uint8_t> picture;
        unsigned width = 0, height = 0;
        if (!live->Preview() || !live->Preview()->GetStoredPicture(channel, &picture, &width, &height))
            return {};
        return xastream::Md5Hex(picture.data(), picture.size());
    }
    // Scans (as the live view's thread would) until the condition holds.
    bool ScanUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
    {
        return WaitUntil(
            [&] {
                live->NeedReconnect();
                return condition();
            },
            timeoutMs);
    }

    std::atomic<uint32_t> clock{0};
    FakeSound sound;
    CXASPClient server;
    MessageLog messages;
    X11TestWindow window;
    std::unique_ptr<CLiveView> live;
};

XaspMediaOptions Paced(int holdAfterFrames)
{
    XaspMediaOptions options;
    options.paceFps = 50;
    options.holdAfterFrames = holdAfterFrames;
    return options;
}

// Answers every DESCRIBE only once `count` of them are open at the same time.
void DescribeTogether(XaspFakeServer& server, size_t count)
{
    server.SetHandler("DESCRIBE", [&server, count](const XaspRecordedRequest& request, LoopbackConnection& c) {
        if (!server.WaitForRequests("DESCRIBE", count, 15000)) {
            c.Close();
            return;
        }
        const std::string& record = Media().segment.formatRecord;
        c.Send(request.token + " 200 OK\r\nCSeq: " + std::to_string(request.cseq) +
               "\r\nContent-Length: " + std::to_string(record.size()) + "\r\n\r\n" + record);
    });
}

XaspMethodFault ReplyStatus(int status)
{
    XaspMethodFault fault;
    fault.status = status;
    return fault;
}

XaspMethodFault StalledReply()
{
    XaspMethodFault fault;
    fault.stallMs = -1;
    return fault;
}

} // namespace

TEST(LiveView, EightChannelsConnectTogetherAndTheirPicturesReachThePreview)
{
    XaspFakeServer fake(Stream(), Paced(6));
    DescribeTogether(fake, 8);
    LiveViewRig rig;
    ASSERT_TRUE(rig.Attach());
    rig.live->NeedReconnect();
    for (int channel = 0; channel < 8; ++channel)
        rig.Connect(fake, channel, 1);

    ASSERT_TRUE(WaitUntil([&] {
        for (int channel = 0; channel < 8; ++channel)
            if (rig.messages.ReconnectResults(channel).empty())
                return false;
        return true;
    }, 20000)) << "every connect reports to the main window";
    for (int channel = 0; channel < 8; ++channel)
        EXPECT_EQ(rig.messages.ReconnectResults(channel), std::vector<intptr_t>{0}) << channel;

    const auto& md5s = Media().md5s;
    ASSERT_TRUE(rig.ScanUntil([&] {
        for (int channel = 0; channel < 8; ++channel)
            if (rig.StoredMd5(channel) != md5s[5] || rig.messages.States(channel).back() != 2)
                return false;
        return true;
    })) << "the sixth picture of every channel, as ffmpeg decodes it";

    // Bit rates: the first update only remembers the byte counts.
    rig.clock = 1000;
    rig.live->UpdateBitrates();
    EXPECT_EQ(rig.live->GetTotalBitrate(), 0.0f);
    fake.ReleaseHold();
    ASSERT_TRUE(rig.ScanUntil([&] {
        for (int channel = 0; channel < 8; ++channel)
            if (rig.StoredMd5(channel) != md5s.back())
                return false;
        return true;
    }));
    rig.clock = 3000;
    rig.live->UpdateBitrates();
    const float perChannel = static_cast<float>(PayloadBytes(kFrames) - PayloadBytes(6)) / 2000.0f * 8.0f;
    EXPECT_NEAR(rig.live->GetTotalBitrate(), 8 * perChannel, 0.01);
    for (int channel = 0; channel < 8; ++channel)
        EXPECT_NEAR(rig.live->GetChannelBitrate(channel), perChannel, 0.001) << channel;
    EXPECT_EQ(rig.live->GetChannelBitrate(8), 0.0f);

    // First media once per channel, before the state that says so; nothing lost.
    for (int channel = 0; channel < 8; ++channel) {
        EXPECT_EQ(rig.messages.States(channel), (std::vector<intptr_t>{0, 1, 2})) << channel;
        EXPECT_EQ(rig.messages.Count(channel, kMsgLiveFirstMedia), 1) << channel;
        EXPECT_EQ(rig.messages.Count(channel, kMsgLiveStreamLost), 0) << channel;
        EXPECT_LT(rig.messages.IndexOf(channel, kMsgLiveFirstMedia),
                  rig.messages.IndexOf(channel, kMsgLiveChannelState, 2));
        EXPECT_TRUE(rig.live->CheckChannelState(channel));
    }
    EXPECT_EQ(rig.messages.States(8), std::vector<intptr_t>{0});
    for (const XaspRecordedRequest& setup : fake.Requests("SETUP"))
        EXPECT_EQ(setup.Header("Client-GUID"), "{LIVE-VIEW-TEST}") << setup.head;

    // A disconnect ends the session and clears the channel's picture.
    EXPECT_EQ(rig.live->DisconnectChannel(0), 1);
    EXPECT_TRUE(rig.StoredMd5(0).empty());
    EXPECT_FALSE(rig.live->CheckChannelState(0));
    rig.live->NeedReconnect();
    EXPECT_EQ(rig.messages.States(0).back(), 0);

    rig.live->StopAll();
    EXPECT_TRUE(fake.WaitForMediaEnd(8, 10000)) << "every session ends at shutdown";
    EXPECT_EQ(rig.live->Preview(), nullptr);
}

TEST(LiveView, ALostStreamIsReportedOnce)
{
    XaspMediaOptions options = Paced(3);
    options.fault = XaspMediaFault::CloseConnection;
    options.faultAtFrame = 4;
    XaspFakeServer fake(Stream(), options);
    LiveViewRig rig;
    ASSERT_TRUE(rig.Attach());
    rig.Connect(fake, 3);
    ASSERT_TRUE(rig.ScanUntil([&] {
        const auto states = rig.messages.States(3);
        return !states.empty() && states.back() == 2 && rig.StoredMd5(3) == Media().md5s[2];
    }));
    fake.ReleaseHold();
    ASSERT_TRUE(rig.ScanUntil([&] { return rig.messages.Count(3, kMsgLiveStreamLost) > 0; }));
    for (int scan = 0; scan < 20; ++scan)
        rig.live->NeedReconnect();

    EXPECT_EQ(rig.messages.Count(3, kMsgLiveStreamLost), 1);
    EXPECT_EQ(rig.messages.Count(3, kMsgLiveFirstMedia), 1);
    EXPECT_LT(rig.messages.IndexOf(3, kMsgLiveFirstMedia), rig.messages.IndexOf(3, kMsgLiveStreamLost));
    // The loss shows as "connected" on its scan; the slot stays connected
    // until the matrix server reconnects or disconnects the cell.
    EXPECT_EQ(rig.messages.States(3), (std::vector<intptr_t>{0, 1, 2, 1, 2}));
    // The decoder may still be finishing the last picture the server sent
    // when the loss is seen; it arrives and stays.
    EXPECT_TRUE(WaitUntil([&] { return rig.StoredMd5(3) == Media().md5s[3]; })) << "the last picture stays";
    for (const Message& m : rig.messages.All())
        EXPECT_EQ(m.window, kStatusWindow);
}

TEST(LiveView, AReconnectKeepsThePictureAndAPlainConnectClearsIt)
{
    XaspFakeServer fake(Stream(), Paced(-1));
    LiveViewRig rig;
    ASSERT_TRUE(rig.Attach());
    rig.Connect(fake, 4);
    ASSERT_TRUE(rig.ScanUntil([&] { return rig.StoredMd5(4) == Media().md5s.back(); }));

    // A reconnect that fails keeps the old picture and reports the failure.
    fake.SetFault("DESCRIBE", ReplyStatus(404));
    rig.Connect(fake, 4, 1);
    ASSERT_TRUE(WaitUntil([&] { return !rig.messages.ReconnectResults(4).empty(); }));
    EXPECT_EQ(rig.messages.ReconnectResults(4), std::vector<intptr_t>{606});
    EXPECT_EQ(rig.StoredMd5(4), Media().md5s.back());
    EXPECT_FALSE(rig.live->CheckChannelState(4));

    // A reconnect that works: first media is reported again for it.
    fake.SetFault("DESCRIBE", {});
    rig.Connect(fake, 4, 1);
    ASSERT_TRUE(rig.ScanUntil([&] {
        return rig.messages.Count(4, kMsgLiveFirstMedia) == 2 && rig.messages.ReconnectResults(4).size() == 2;
    }));
    EXPECT_EQ(rig.messages.ReconnectResults(4), (std::vector<intptr_t>{606, 0}));

    // A connect without the reconnect flag clears the channel first.
    fake.SetFault("DESCRIBE", ReplyStatus(404));
    rig.Connect(fake, 4);
    ASSERT_TRUE(WaitUntil([&] { return rig.StoredMd5(4).empty(); }));
    ASSERT_TRUE(WaitUntil([&] { return fake.Requests("DESCRIBE").size() == 4; }));
    EXPECT_EQ(rig.messages.ReconnectResults(4).size(), 2u) << "no notice without the flag";
}

// A reset while a channel connects (its server answers DESCRIBE 4 s late):
// DisconnectAll cancels the connect and returns once it has ended, so the
// server gets no SETUP, no stream runs without its cell, and the server
// client the reset then retires may go at once. A second reset finds
// nothing to close, and the channel connects again afterwards.
TEST(LiveView, DisconnectAllCancelsAConnectInProgress)
{
    XaspFakeServer late(Stream(), Paced(-1));
    XaspMethodFault lateReply;
    lateReply.stallMs = 4000;
    late.SetFault("DESCRIBE", lateReply);
    LiveViewRig rig;
    ASSERT_TRUE(rig.Attach());
    auto retired = std::make_unique<CXASPClient>();
    XaspLiveClientSettings quick;
    quick.replyWaitMs = 10000;
    retired->SetLiveClientSettings(quick);
    rig.live->SetChannelClient(4, retired.get());
    rig.live->Connect(9, 4, late.Url() + "/live/1", late.Port(), 1, 104, 1);
    ASSERT_TRUE(late.WaitForRequests("DESCRIBE", 1, 10000));

    EXPECT_EQ(rig.live->DisconnectAll(), 1);
    retired.reset();  // what the matrix server's reaper does 10 s later
    ASSERT_TRUE(WaitUntil([&] { return !rig.messages.ReconnectResults(4).empty(); }, 10000));
    EXPECT_EQ(rig.messages.ReconnectResults(4), std::vector<intptr_t>{606});
    EXPECT_TRUE(late.Requests("SETUP").empty());
    EXPECT_TRUE(late.Sessions().empty());
    EXPECT_EQ(rig.messages.Count(4, kMsgLiveStreamLost), 0) << "a cancel loses no stream";
    EXPECT_FALSE(rig.live->CheckChannelState(4));
    EXPECT_EQ(rig.live->DisconnectAll(), 1);

    XaspFakeServer fake(Stream(), Paced(-1));
    rig.Connect(fake, 4);
    ASSERT_TRUE(rig.ScanUntil([&] { return rig.StoredMd5(4) == Media().md5s.back(); }));
    EXPECT_EQ(rig.live->DisconnectAll(), 1);
    EXPECT_TRUE(fake.WaitForMediaEnd(1, 10000)) << "the reset ends the stream";
}

TEST(LiveView, FailedConnectsReportTheirResults)
{
    DebugCapture log;
    XaspFakeServer fake(Stream(), Paced(-1));
    fake.SetFault("SETUP", ReplyStatus(453));
    LiveViewRig rig;
    ASSERT_TRUE(rig.Attach());
    rig.Connect(fake, 1, 1);
    // No server client for the channel.
    rig.live->Connect(9, 2, fake.Url() + "/live/1", fake.Port(), 1, 2, 1);
    ASSERT_TRUE(WaitUntil([&] {
        return !rig.messages.ReconnectResults(1).empty() && !rig.messages.ReconnectResults(2).empty();
    }));
    EXPECT_EQ(rig.messages.ReconnectResults(1), std::vector<intptr_t>{453});
    EXPECT_EQ(rig.messages.Count(1, kMsgLiveStreamLost), 1) << "the cell is marked for reconnection";
    EXPECT_TRUE(log.Contains("[LIVEVIEWE_CONN_LOGGER] CLiveView::OnConnect [1] xasp://127.0.0.1/live/1, Setup Fail"));
    EXPECT_EQ(rig.messages.ReconnectResults(2), std::vector<intptr_t>{606});
    EXPECT_EQ(rig.messages.Count(2, kMsgLiveStreamLost), 0);

    // Channels above 255 and URLs that do not fit are refused before queuing.
    EXPECT_EQ(rig.live->Connect(9, 256, fake.Url() + "/live/1", fake.Port(), 1, 2, 1), 0);
    EXPECT_EQ(rig.live->Connect(9, 5, fake.Url() + "/" + std::string(239, 'x'), fake.Port(), 1, 2, 1), 0);
    EXPECT_TRUE(log.Contains("refused, URL of 256 bytes"));
    EXPECT_EQ(rig.live->DisconnectChannel(256), 0);
    EXPECT_FALSE(rig.live->CheckChannelState(256));
    EXPECT_EQ(rig.live->GetChannelBitrate(300), 0.0f);
    EXPECT_EQ(rig.live->DisconnectChannel(5), 1);
    EXPECT_TRUE(rig.messages.OfChannel(256).empty());
    EXPECT_TRUE(rig.messages.ReconnectResults(5).empty());
    EXPECT_EQ(fake.Requests("DESCRIBE").size(), 1u);
}

// A server that never answers: a disconnect of the channel whose connect
// waits for it ends that connect at once (606, without its reply wait); a
// disconnect that waits behind other channels' connects (all eight workers
// busy) gives up at its own bound.
TEST(LiveView, ConnectsToASilentServerAreCancelledAndWaitsAreBounded)
{
    DebugCapture log;
    XaspFakeServer fake(Stream(), Paced(-1));
    fake.SetFault("DESCRIBE", StalledReply());
    LiveViewRig rig(300);
    XaspLiveClientSettings slow;
    slow.replyWaitMs = 2500;
    rig.server.SetLiveClientSettings(slow);
    ASSERT_TRUE(rig.Attach());
    rig.Connect(fake, 6, 1);
    ASSERT_TRUE(fake.WaitForRequests("DESCRIBE", 1, 10000));

    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(rig.live->DisconnectChannel(6), 1);
    ASSERT_TRUE(WaitUntil([&] { return !rig.messages.ReconnectResults(6).empty(); }, 10000));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(2400))
        << "the connect waited out its reply wait";
    EXPECT_EQ(rig.messages.ReconnectResults(6), std::vector<intptr_t>{606});
    EXPECT_EQ(rig.messages.Count(6, kMsgLiveStreamLost), 0) << "a cancelled connect lost nothing";
    EXPECT_FALSE(log.Contains("not done after"));

    for (int channel = 10; channel < 10 + CConnWorkerMgr::kWorkerCount; ++channel)
        rig.Connect(fake, channel, 1);
    ASSERT_TRUE(fake.WaitForRequests("DESCRIBE", 1 + CConnWorkerMgr::kWorkerCount, 10000));
    begin = std::chrono::steady_clock::now();
    EXPECT_EQ(rig.live->DisconnectChannel(20), 1);
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_LT(waited, std::chrono::milliseconds(2400)) << "the disconnect gave up before the connects ended";
    EXPECT_TRUE(log.Contains("LiveViewDisconnectChannel [20] not done after 300 ms"));
}

TEST(LiveView, ScreensAndTheProcessWideFunctions)
{
    LiveViewRig rig;
    EXPECT_FALSE(rig.live->UsesOpenGL());
    ASSERT_TRUE(rig.Attach());
    SetProcessLiveView(rig.live.get());
    EXPECT_EQ(LiveViewGetLayoutType(-1), 19);
    EXPECT_EQ(LiveViewGetLayoutType(1), 19);
    EXPECT_EQ(LiveViewGetLayoutType(0), 0);
    CViewMgr* view = LiveViewGetFirstViewMgr();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(static_cast<IViewMgr*>(view), rig.live->GetFirstViewMgr());

    // The window's client size laid out the panes.
    view->SetLayout(1);
    EXPECT_EQ(LiveViewGetLayoutType(0), 1);
    EXPECT_EQ(view->GetPaneAt(639, 479), 3);
    EXPECT_EQ(view->GetPaneAt(640, 0), -1);

    auto record = std::make_unique<ViewChannelInfo>();
    record->deviceId.Set("cam", 1, 2);
    view->AddChannel(std::move(record));
    view->AssignRecordToPane(1, 0, 0);
    LiveViewMovePane(0, 0, 3);
    EXPECT_EQ(view->GetPaneChannel(3), 0);
    EXPECT_EQ(view->GetPaneChannel(0), -1);
    LiveViewMovePane(0, 1, 2);
    LiveViewMovePane(0, 3, 4);
    EXPECT_EQ(view->GetPaneChannel(3), 0);

    LiveViewSetScreenValue(0, 1);
    EXPECT_EQ(view->GetSuspend(), 1);
    EXPECT_TRUE(LiveViewSetChannelServer(3, "Vorun/Brannic", std::array<int, 4>{1, 2, 3, 4}.data()));
    EXPECT_EQ(LiveViewDisconnectChannel(7), 1) << "nothing to disconnect";
    EXPECT_FALSE(LiveViewCheckChannelState(7));

    // Channel events reach the store and the screen window.
    const std::vector<uint32_t> values = {5};
    CLiveView::ChannelEventProc(7, 1, "Alarm", 3, 4, 0, &values, 1, 2, 3, rig.live.get());
    CLiveView::ChannelEventProc(501, 1, "1", 3, 4, 0, nullptr, 0, 0, 0, rig.live.get());
    std::string text;
    std::vector<uint32_t> got;
    int zero = -1;
    int extra[3] = {};
    EXPECT_EQ(LiveViewPeekChannelMessage(3, 4, text, got, zero, extra), 1);
    EXPECT_EQ(text, "Alarm");
    EXPECT_EQ(extra[1], 2);
    EXPECT_EQ(LiveViewGetRecordType(3, 4, 1), 501);
    const auto all = rig.messages.All();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().id, kMsgLiveChannelEvent);
    EXPECT_EQ(all.back().lParam, (4 << 16) | 3);
    SetProcessLiveView(nullptr);
    EXPECT_EQ(LiveViewGetLayoutType(0), 19);

    // The live view's own thread scans: every channel's first state.
    ASSERT_TRUE(rig.live->Start());
    EXPECT_TRUE(WaitUntil([&] { return rig.messages.States(255) == std::vector<intptr_t>{0}; }));
}
