// The live stream adapter against the scripted agent library (loaded by path
// as the station loads the real one): pictures reach the live view's callback
// byte for byte as ffmpeg wrote them, short and impossible pictures are
// dropped with a log line, errors post 0x8095 to the owner window, POS text of
// the camera's metadata devices becomes POS records, and attaching and
// detaching follow Play, Pause and Stop.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <stdexcept>
#include <mutex>
#include <string>
#include <vector>

#include "agent/api/ICameraAgent.h"
#include "agent/api/IDeviceManager.h"
#include "agent/api/IEventDispatcher.h"
#include "agent/api/ILiveMetadataStreamClient.h"
#include "agent/api/ILiveVideoStreamClient.h"
#include "agent/api/IMetadataAgent.h"
#include "agent/api/IXaAgentCore.h"
#include "common/I420Picture.h"
#include "common/Logger.h"
#include "station/bridge/AgentLiveStreamAdapter.h"
#include "tests/peers/xaagent/FakeXaAgentControl.h"
#include "tests/station/bridge/LiveAdapterProbe.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace agent_live_stream_adapter_test {
using namespace xatest;

namespace {

// Ids given to the scripted agent: the camera and another camera share kServer, and both POS
// devices sit on kMetadataServer.
constexpr quint64 kServer = 5;
constexpr quint64 kCamera = 13;
constexpr quint64 kPos = 40;
constexpr quint64 kPosWithoutClient = 41;
constexpr quint64 kOtherCamera = 14;
constexpr quint64 kMetadataServer = 9;
constexpr int kChannel = 3;
// Used as the owner window handle that reconnect messages are posted to.
constexpr int kOwnerWindow = 0x2a0001;

IFakeXaAgentControl& Control()
{
    // The library is loaded once per process with RTLD_LOCAL and never closed, so later
    // RTLD_NOLOAD opens find it. If loading or the lookup fails, the static stays null and every
    // call throws.
    static IFakeXaAgentControl* control = [] {
        void* library = dlopen(XA_FAKE_AGENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return static_cast<IFakeXaAgentControl*>(nullptr);
        const auto get = reinterpret_cast<GetFakeXaAgentControlFunction>(dlsym(library, "GetFakeXaAgentControl"));
        return get != nullptr ? get() : nullptr;
    }();
    if (control == nullptr)
        throw std::runtime_error("the scripted agent library did not load");
    return *control;
}

// One camera with two metadata associations that give a client (one on
// another server), one metadata device without a client, a camera and an
// unknown device: only the first two give metadata clients.
class ScriptedCamera {
public:
    ScriptedCamera()
    {
        IFakeXaAgentControl& control = Control();
        // Clears cameras, counters and login modes left over from earlier tests that share the
        // loaded library.
        control.Reset();
        // RTLD_NOLOAD only finds an already loaded library, which Control() above guarantees.
        IXaAgentCore* core = reinterpret_cast<GetXaAgentCoreFunction>(
            dlsym(dlopen(XA_FAKE_AGENT_LIBRARY, RTLD_NOW | RTLD_NOLOAD), "GetXaAgentCore"))();
        m_core = core;
        // The dispatcher fills m_dispatcher and is released in the destructor, which is why
        // copying is deleted.
        core->CreateEventDispatcher(&m_dispatcher);
        camera = control.AddCamera(kServer, kCamera, "door", "XC-1", {});
        control.AddCamera(kServer, kOtherCamera, "hall", "XC-1", {});
        // The bool chooses whether the device offers a live metadata stream client; kPos does and
        // kPosWithoutClient does not.
        pos = control.AddMetadataDevice(kMetadataServer, kPos, true);
        control.AddMetadataDevice(kMetadataServer, kPosWithoutClient, false);
        control.AssociateMetadataDevice(camera, kMetadataServer, kPos);
        control.AssociateMetadataDevice(camera, kMetadataServer, kPosWithoutClient);
        // Also associates another camera and an unknown id 999; neither gives a metadata client,
        // as the attach test checks.
        control.AssociateMetadataDevice(camera, kServer, kOtherCamera);
        control.AssociateMetadataDevice(camera, kServer, 999);
        video = camera->GetLiveVideoStreamClient(0);
        metadata = pos->GetLiveMetadataStreamClient();
    }
    ~ScriptedCamera() { m_core->ReleaseEventDispatcher(m_dispatcher); }
    ScriptedCamera(const ScriptedCamera&) = delete;
    ScriptedCamera& operator=(const ScriptedCamera&) = delete;

    IDeviceManager* Manager() const { return m_dispatcher->GetDeviceManager(); }

    std::unique_ptr<CLiveStreamClientAdapter> MakeAdapter(LiveAdapterProbe& probe) const
    {
        // The probe is passed twice: as the POS user value here and as the video and audio user
        // value in SetCallbacks.
        auto adapter = std::make_unique<CLiveStreamClientAdapter>(video, camera, Manager(),
                                                                   &LiveAdapterProbe::OnPos, &probe);
        adapter->SetChannelIndex(kChannel);
        adapter->SetOwnerData(kOwnerWindow);
        adapter->SetCallbacks(&LiveAdapterProbe::OnVideo, &LiveAdapterProbe::OnAudio, &probe);
        return adapter;
    }

    ICameraAgent* camera = nullptr;
    IMetadataAgent* pos = nullptr;
    IStreamClient* video = nullptr;
    IStreamClient* metadata = nullptr;

private:
    IXaAgentCore* m_core = nullptr;
    IEventDispatcher* m_dispatcher = nullptr;
};

} // namespace

TEST(AgentLiveStreamAdapter, PicturesFromTheAgentEqualFfmpegsAndShortOnesAreDropped)
{
    struct Case {
        int width;
        int height;
    };
    // An odd size checks the chroma planes' rounding on both sides.
    const Case cases[] = {{176, 144}, {175, 143}};
    for (const Case& c : cases) {
        // The size string is reused for ffmpeg's size option, the rawvideo input size and the
        // failure message.
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        TempDir dir;
        const std::string file = dir.File("pictures.yuv");
        ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc=size=" + size + ":rate=25 -frames:v 6 -pix_fmt yuv420p -f rawvideo " +
                              ShellQuote(file)));
        const std::vector<std::string> expected =
            FfmpegFrameMd5s("-f rawvideo -pix_fmt yuv420p -s " + size + " -i " + ShellQuote(file));
        // The md5 of each frame as ffmpeg reads back its own file gives the byte-for-byte
        // reference.
        ASSERT_EQ(expected.size(), 6u);

        ScriptedCamera scripted;
        LiveAdapterProbe probe;
        auto adapter = scripted.MakeAdapter(probe);
        // A return of false here means pictures are not suppressed;
        // SuppressedPicturesStillCountAsMedia shows 1 returning true.
        EXPECT_FALSE(adapter->SetSkipKeyFrameWait(0)) << "the live view's value lets pictures through";
        ASSERT_TRUE(adapter->Play());
        // No media before the first picture arrives.
        EXPECT_FALSE(adapter->HasMedia());
        EXPECT_EQ(Control().DeliverFramesFromFile(scripted.video, file, c.width, c.height, 6), 6);
        EXPECT_TRUE(adapter->HasMedia());
        EXPECT_TRUE(adapter->CheckMedia());
        EXPECT_EQ(probe.Md5s(), expected) << size;
        for (const LiveAdapterProbe::Picture& picture : probe.Pictures()) {
            EXPECT_EQ(picture.channel, kChannel);
            EXPECT_EQ(picture.width, c.width);
            EXPECT_EQ(picture.height, c.height);
        }

        // Anything shorter than the whole picture, and sizes no picture can
        // have, never reach the callback; each is logged.
        struct Bad {
            int length;
            int width;
            int height;
        };
        // The exact I420 size for this width and height; the first bad case is one byte short of
        // it.
        const int whole = static_cast<int>(GetI420BufferSize(c.width, c.height));
        // The cases are one byte short, the luma plane alone, empty, zero width, negative sizes,
        // and a side over kMaxPictureSide.
        const Bad bad[] = {{whole - 1, c.width, c.height},
                           {c.width * c.height, c.width, c.height},
                           {0, c.width, c.height},
                           {whole, 0, c.height},
                           {whole, -c.width, -c.height},
                           {whole, kMaxPictureSide + 1, 1}};
        const std::vector<uint8_t> bytes(static_cast<size_t>(whole), 0x80);
        for (const Bad& b : bad) {
            // A new capture per case, so each drop must produce its own log line.
            DebugCapture capture;
            Control().DeliverFrame(scripted.video, 0, bytes.data(), b.length, b.width, b.height);
            EXPECT_TRUE(capture.Contains("dropped")) << b.length << " bytes, " << b.width << " x " << b.height;
        }
        // Still only the six good pictures.
        EXPECT_EQ(probe.Pictures().size(), 6u);
        adapter.reset();
        // The adapter's release must hand every frame object back to the agent.
        EXPECT_EQ(Control().LiveFrameObjects(), 0) << "every picture handle was released";
    }
}

TEST(AgentLiveStreamAdapter, PlayPauseAndStopAttachAndDetachEveryClient)
{
    ScriptedCamera scripted;
    LiveAdapterProbe probe;
    auto adapter = scripted.MakeAdapter(probe);
    // Only the metadata device with a stream client counts.
    ASSERT_EQ(adapter->MetadataClients().size(), 1u);
    EXPECT_EQ(adapter->MetadataClients()[0], scripted.metadata);
    IFakeXaAgentControl& control = Control();

    EXPECT_EQ(adapter->Connect("xasp://anything"), 0);
    EXPECT_TRUE(adapter->CreateDecoder());
    // Connect and CreateDecoder attach nothing, and a picture delivered now is lost.
    EXPECT_EQ(control.ReceiverCount(scripted.video), 0) << "inert until Play";
    const std::vector<uint8_t> picture(GetI420BufferSize(16, 16), 1);
    control.DeliverFrame(scripted.video, 0, picture.data(), static_cast<int>(picture.size()), 16, 16);
    EXPECT_TRUE(probe.Pictures().empty());

    struct Step {
        const char* what;
        bool (CLiveStreamClientAdapter::*operation)();
        int receivers;
        int waited;
        int unwaited;
    };
    // The counts are cumulative per client. Play is idempotent; Pause detaches without waiting,
    // Stop with waiting, and each step applies to video and metadata alike.
    const Step steps[] = {
        {"Play", &CLiveStreamClientAdapter::Play, 1, 0, 0},
        {"Play again", &CLiveStreamClientAdapter::Play, 1, 0, 0},
        {"Pause", &CLiveStreamClientAdapter::Pause, 0, 0, 1},
        {"Play after Pause", &CLiveStreamClientAdapter::Play, 1, 0, 1},
        {"Stop", &CLiveStreamClientAdapter::Stop, 0, 1, 1},
    };
    for (const Step& s : steps) {
        (adapter.get()->*s.operation)();
        // Checks only the adapter's video client and its single metadata client.
        for (IStreamClient* client : {scripted.video, scripted.metadata}) {
            EXPECT_EQ(control.ReceiverCount(client), s.receivers) << s.what;
            EXPECT_EQ(control.WaitedDetachCount(client), s.waited) << s.what;
            EXPECT_EQ(control.UnwaitedDetachCount(client), s.unwaited) << s.what;
        }
    }
    adapter->Play();
    adapter->Disconnect();
    EXPECT_EQ(control.ReceiverCount(scripted.video), 0);
    // The second waited detach comes from Disconnect after Play.
    EXPECT_EQ(control.WaitedDetachCount(scripted.metadata), 2);

    // Deleting an attached adapter detaches it first: the client's signal
    // finds no receiver afterwards.
    adapter->Play();
    // Resetting while attached is enough; no Stop call is made first.
    adapter.reset();
    EXPECT_EQ(control.ReceiverCount(scripted.video), 0);
    EXPECT_EQ(control.ReceiverCount(scripted.metadata), 0);
    // With no receiver, neither the picture nor the error reaches the probe.
    control.DeliverFrame(scripted.video, 0, picture.data(), static_cast<int>(picture.size()), 16, 16);
    control.DeliverError(scripted.video, IStreamClient::ErrorStreamLost);
    EXPECT_TRUE(probe.Pictures().empty());
}

TEST(AgentLiveStreamAdapter, AnErrorPostsTheReconnectMessageAndThePictureAfterItClearsTheFailure)
{
    ScriptedCamera scripted;
    LiveAdapterProbe probe;
    // Captures posted window messages instead of sending them. The sink is static, so the test
    // clears it at the end.
    probe.InstallMessageSink();
    auto adapter = scripted.MakeAdapter(probe);
    adapter->Play();
    const std::vector<uint8_t> picture(GetI420BufferSize(16, 16), 1);
    Control().DeliverFrame(scripted.video, 0, picture.data(), static_cast<int>(picture.size()), 16, 16);
    EXPECT_FALSE(adapter->IsReceiverFailed());

    Control().DeliverError(scripted.video, IStreamClient::ErrorStreamLost);
    EXPECT_TRUE(adapter->IsReceiverFailed());
    EXPECT_FALSE(adapter->IsStreamLost()) << "the adapter reports failures only as the receiver's state";
    ASSERT_EQ(probe.Messages().size(), 1u);
    const LiveAdapterProbe::Message message = probe.Messages()[0];
    EXPECT_EQ(message.window, static_cast<platform::NativeWindow>(kOwnerWindow));
    EXPECT_EQ(message.id, 0x8095u);
    EXPECT_EQ(message.wParam, static_cast<uintptr_t>(kChannel));
    // wParam carries the channel index and lParam is -1.
    EXPECT_EQ(message.lParam, -1);

    // A metadata client's error changes nothing.
    Control().DeliverError(scripted.metadata, IStreamClient::ErrorStreamLost);
    EXPECT_EQ(probe.Messages().size(), 1u);

    // The next good picture clears the failed state.
    Control().DeliverFrame(scripted.video, 0, picture.data(), static_cast<int>(picture.size()), 16, 16);
    EXPECT_FALSE(adapter->IsReceiverFailed());
    Control().DeliverError(scripted.video, IStreamClient::ErrorConnectFailed);
    EXPECT_TRUE(adapter->IsReceiverFailed());
    // Play clears both the failed state and the media flag.
    adapter->Play();
    EXPECT_FALSE(adapter->IsReceiverFailed()) << "Play starts afresh";
    EXPECT_FALSE(adapter->HasMedia());
    // Resets the static sink so later tests do not post into this probe.
    CLiveStreamClientAdapter::SetMessageSink({});
}

TEST(AgentLiveStreamAdapter, SuppressedPicturesStillCountAsMedia)
{
    ScriptedCamera scripted;
    LiveAdapterProbe probe;
    auto adapter = scripted.MakeAdapter(probe);
    EXPECT_TRUE(adapter->SetSkipKeyFrameWait(1));
    adapter->Play();
    const std::vector<uint8_t> picture(GetI420BufferSize(16, 16), 1);
    // A suppressed picture still sets HasMedia, but it does not reach the callback.
    Control().DeliverFrame(scripted.video, 0, picture.data(), static_cast<int>(picture.size()), 16, 16);
    EXPECT_TRUE(adapter->HasMedia());
    EXPECT_TRUE(probe.Pictures().empty());
    // The return value reads the same as for the initial value in the first test.
    EXPECT_FALSE(adapter->SetSkipKeyFrameWait(0));
    Control().DeliverFrame(scripted.video, 0, picture.data(), static_cast<int>(picture.size()), 16, 16);
    EXPECT_EQ(probe.Pictures().size(), 1u);
}

TEST(AgentLiveStreamAdapter, PosTextOfTheAssociatedMetadataDeviceBecomesPosRecords)
{
    ScriptedCamera scripted;
    LiveAdapterProbe probe;
    auto adapter = scripted.MakeAdapter(probe);
    adapter->Play();
    struct Case {
        const char* text;
        const char* display;
        int newTransaction;
        int complete;
        int lines;
    };
    // lines counts the display text's lines, including the leading empty line after a start marker
    // and the trailing empty line.
    const Case cases[] = {
        // The splitter's display text: a start marker opens with an empty
        // line, a text ending in a line end gets an empty last line.
        {"[# Start #]Coffee 2.50\r\n", "\r\nCoffee 2.50\r\n\r\n", 1, 1, 4},
        {"Tea 1.90\r\nCake 3.10\r\n", "Tea 1.90\r\nCake 3.10\r\n\r\n", 0, 0, 4},
        {"Total 7.50\r\n[# End #]", "Total 7.50\r\n", 0, 1, 2},
        {"", "", 0, 0, 1},
    };
    // Incremented before each delivery so every record gets a new time.
    time64_t time = 133000000000000000;
    for (const Case& c : cases) {
        probe.ClearPos();
        Control().DeliverMetadata(scripted.metadata, ++time, c.text);
        const std::vector<PosTransactionInfo> records = probe.PosRecords();
        ASSERT_EQ(records.size(), 1u) << c.text;
        const PosTransactionInfo& record = records[0];
        EXPECT_EQ(record.text, c.display) << c.text;
        EXPECT_EQ(record.posId, kPos);
        EXPECT_EQ(record.secondId, kMetadataServer);
        EXPECT_EQ(record.cameraId, kCamera);
        EXPECT_EQ(record.serverId, 0);
        EXPECT_EQ(record.newTransaction, c.newTransaction) << c.text;
        EXPECT_EQ(record.complete, c.complete) << c.text;
        // The completion time is valid and non-zero exactly when the record is complete.
        EXPECT_EQ(record.completionTime.GetStatus() == DateTimeStatus::Valid && record.completionTime.GetTicks() != 0,
                  c.complete == 1)
            << c.text;
        EXPECT_EQ(record.lineCount, c.lines) << c.text;
        EXPECT_EQ(record.displayTimeout, 10);
        EXPECT_EQ(record.useDefaultRect, 1);
        // Only the sum is checked; with the default rectangle the four values add to zero.
        EXPECT_EQ(record.top + record.bottom + record.left + record.right, 0);
    }
    EXPECT_EQ(Control().LiveFrameObjects(), 0);

    // Without a POS user value nothing is built; a camera without metadata
    // devices gives an adapter without metadata clients.
    CLiveStreamClientAdapter silent(scripted.video, scripted.camera, scripted.Manager(), &LiveAdapterProbe::OnPos,
                                    nullptr);
    silent.Play();
    probe.ClearPos();
    Control().DeliverMetadata(scripted.metadata, ++time, "[# Start #]x\r\n");
    EXPECT_EQ(probe.PosRecords().size(), 1u) << "only the adapter with a user value reports";
    ICameraAgent* bare = Control().AddCamera(kServer, 77, "bare", "XC-2", {});
    CLiveStreamClientAdapter lonely(bare->GetLiveVideoStreamClient(0), bare, scripted.Manager(),
                                    &LiveAdapterProbe::OnPos, &probe);
    EXPECT_TRUE(lonely.MetadataClients().empty());
    // Without a metadata device the record has no POS or second id; it keeps the camera id.
    const PosTransactionInfo record = lonely.MakePOSTransaction(time, "a\r\n", 3);
    EXPECT_EQ(record.posId, 0u);
    EXPECT_EQ(record.secondId, 0u);
    EXPECT_EQ(record.cameraId, 77u);
}

TEST(AgentLiveStreamAdapter, AudioAndStreamPropertiesComeFromTheVideoClient)
{
    ScriptedCamera scripted;
    LiveAdapterProbe probe;
    auto adapter = scripted.MakeAdapter(probe);
    adapter->Play();
    const uint8_t block[6] = {1, 2, 3, 4, 5, 6};
    // The arguments after the bytes are bits per sample, sample rate and channel count, in the
    // order the probe reports them below.
    Control().DeliverAudio(scripted.video, 0, block, 6, 16, 8000, 1);
    ASSERT_EQ(probe.AudioBlocks().size(), 1u);
    const LiveAdapterProbe::Audio audio = probe.AudioBlocks()[0];
    EXPECT_EQ(audio.channel, kChannel);
    EXPECT_EQ(audio.bytes, std::string("\1\2\3\4\5\6", 6));
    EXPECT_EQ(audio.channels, 1);
    EXPECT_EQ(audio.bitsPerSample, 16);
    EXPECT_EQ(audio.sampleRate, 8000);

    EXPECT_TRUE(adapter->EnableAudio(true));
    EXPECT_TRUE(Control().AudioEnabled(scripted.video));
    adapter->EnableAudio(false);
    EXPECT_FALSE(Control().AudioEnabled(scripted.video));

    Control().SetStreamProperties(scripted.video, "H264", 704, 480, 2048000.0, 25.0);
    // The client's bits per second are divided by 1000.
    EXPECT_FLOAT_EQ(adapter->GetBitrate(), 2048.0f);
    EXPECT_FLOAT_EQ(adapter->GetFrameRate(), 25.0f);
    // UpdateBitrate returns 0 here, and the counters below read as zero or false.
    EXPECT_FLOAT_EQ(adapter->UpdateBitrate(1000), 0.0f);
    EXPECT_EQ(adapter->GetVideoSize().width, 704);
    EXPECT_EQ(adapter->GetVideoSize().height, 480);
    EXPECT_EQ(adapter->GetReceivedBytes(), 0u);
    EXPECT_EQ(adapter->GetFormatRecordSize(), 0);
    EXPECT_FALSE(adapter->IsDecoderBuffering());
    EXPECT_FALSE(adapter->IsFrameDue(0));

    // Codec names are compared exactly; an unknown one gives an empty name
    // and the debug line.
    TempDir dir;
    // BLOG5=1 turns on the debug output in which the unknown-codec line appears.
    WriteFile(dir.File("blog.txt"), "BLOG5=1\n");
    SetDebugSwitchFile(dir.File("blog.txt"));
    struct Case {
        const char* codec;
        const char* name;
    };
    const Case cases[] = {{"H264", "H.264"}, {"MPEG4", "MPEG4"}, {"MJPEG", "MJPEG"}, {"MxPEG", "MxPEG"},
                          {"H265", "H.265"}, {"G265", "H.265"},  {"h264", ""},       {"", ""}};
    for (const Case& c : cases) {
        Control().SetStreamProperties(scripted.video, c.codec, 704, 480, 0, 0);
        DebugCapture capture;
        // Pre-filled, so the test checks that an unknown codec overwrites the name with an empty
        // one.
        std::string name = "stale";
        adapter->GetCodecName(name);
        EXPECT_EQ(name, c.name) << c.codec;
        EXPECT_EQ(capture.Contains(std::string("Unknown codec: ") + c.codec), *c.name == '\0') << c.codec;
    }
    // Points the switch at a file the test never writes.
    SetDebugSwitchFile(dir.File("none.txt"));
}

TEST(ScriptedAgentLibrary, LoginsEndAsScriptedAndTheSecondBuildLacksTheEntry)
{
    IFakeXaAgentControl& control = Control();
    control.Reset();
    const auto getCore = reinterpret_cast<GetXaAgentCoreFunction>(
        dlsym(dlopen(XA_FAKE_AGENT_LIBRARY, RTLD_NOW | RTLD_NOLOAD), "GetXaAgentCore"));
    ASSERT_NE(getCore, nullptr);
    IXaAgentCore* core = getCore();
    struct Case {
        int mode;
        int code;
        const char* signal; // the one that came, null for none
        int state;
    };
    const Case cases[] = {
        {IFakeXaAgentControl::kLoginAnswered, 0, "LoggedIn", IEventDispatcher::kLoggedIn},
        {IFakeXaAgentControl::kLoginNeverAnswered, 0, nullptr, IEventDispatcher::kLoggingIn},
        {IFakeXaAgentControl::kLoginError, 606, "ErrorOccurred 606", IEventDispatcher::kLoggedOut},
    };
    int logins = 0;
    for (const Case& c : cases) {
        IEventDispatcher* dispatcher = nullptr;
        ASSERT_TRUE(core->CreateEventDispatcher(&dispatcher));
        // Exactly one dispatcher is alive per case, because each is released before the next is
        // created.
        EXPECT_EQ(control.LiveDispatcherCount(), 1);
        std::mutex lock;
        std::vector<std::string> heard;
        // Direct connections run the slots on the thread that emits, which may be the answer
        // thread; the mutex guards heard.
        QObject::connect(dispatcher, &IEventDispatcher::LoggedIn, dispatcher, [&](std::string address, int port) {
            std::lock_guard guard(lock);
            heard.push_back("LoggedIn");
            EXPECT_EQ(address, "127.0.0.9");
            EXPECT_EQ(port, 7001);
        }, Qt::DirectConnection);
        QObject::connect(dispatcher, &IEventDispatcher::ErrorOccurred, dispatcher,
                         [&](std::string, int, int code) {
                             std::lock_guard guard(lock);
                             heard.push_back("ErrorOccurred " + std::to_string(code));
                         },
                         Qt::DirectConnection);
        control.SetLoginMode(c.mode, c.code);
        dispatcher->LogIn("127.0.0.9", 7001, "admin", "secret", SClientIdentity{}, -1, "", "", false, "", true, 0);
        EXPECT_EQ(control.LoginCount(), ++logins);
        EXPECT_EQ(control.LastLoginUser(), "admin");
        // Releasing waits for the answer thread.
        if (c.signal != nullptr) {
            // Answered and failed logins finish on another thread, so the state is polled until it
            // arrives.
            EXPECT_TRUE(WaitUntil([&] { return dispatcher->GetLogInState() == c.state; }));
        } else {
            // A login that is never answered stays in the logging-in state.
            EXPECT_EQ(dispatcher->GetLogInState(), c.state);
        }
        // Release waits for the answer thread, so heard is complete when it is compared below.
        core->ReleaseEventDispatcher(dispatcher);
        EXPECT_EQ(control.LiveDispatcherCount(), 0);
        EXPECT_EQ(heard, c.signal != nullptr ? std::vector<std::string>{c.signal} : std::vector<std::string>{})
            << c.mode;
    }

    // A separate build exporting only the control entry; loading it must still succeed.
    void* noEntry = dlopen(XA_FAKE_AGENT_LIBRARY_NO_ENTRY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(noEntry, nullptr) << dlerror();
    EXPECT_EQ(dlsym(noEntry, "GetXaAgentCore"), nullptr);
    EXPECT_NE(dlsym(noEntry, "GetFakeXaAgentControl"), nullptr);
    dlclose(noEntry);
}
}  // namespace agent_live_stream_adapter_test
