// The streaming engine stand-in loaded by name, its live player opening
// sessions against the fake XASP server: every picture must match ffmpeg's
// framemd5 of the served stream, in plain and scrambled media, H.264 and
// Motion JPEG, and the statuses must follow what the server does.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "agent/api/ClientEngine.h"
#include "agent/core/DynamicLibrary.h"
#include "tests/agent/support/EngineMedia.h"
#include "tests/agent/support/LoadedEngine.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/peers/xasp/XaspTestMedia.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tools/streampack/AccessUnitReader.h"
#include "tools/streampack/PayloadPacker.h"

namespace engine_live_test {
using namespace xatest;

namespace {

// Returns a const reference, so the audio test copies the media into its own XaspTestMedia before
// changing its frames; the other tests bind the reference and leave it untouched.
const XaspTestMedia& Media(const std::string& codec)
{
    return SharedTestMedia(codec);
}

// One picture as a session delivered it: the MD5 hex of its bytes, its size in pixels, and the id
// of the thread that ran the callback, which the two-session test compares between receivers.
struct Picture {
    std::string md5;
    int width = 0;
    int height = 0;
    std::thread::id thread;
};

// What a live client of the agents receives from one session.
class Receiver {
public:
    // Video callback handed to the player with this Receiver as context. Under the lock it hashes
    // the frame's bytes, keeps the frame and its size for Last, and wakes every waiter, so it can
    // run on a session's thread while the test thread reads.
    static void OnVideo(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height, int lens,
                        int sdkId, int, void* context)
    {
        auto* self = static_cast<Receiver*>(context);
        std::lock_guard lock(self->m_lock);
        self->m_pictures.push_back(
            {xastream::Md5Hex(static_cast<const uint8_t*>(frame.Data()), static_cast<size_t>(size)), width, height,
             std::this_thread::get_id()});
        // Holding the RefcntPointer keeps the last frame's buffer referenced after the callback
        // returns; the first test reads it back after the player and loader are gone.
        self->m_last = frame;
        self->m_lastSize = size;
        self->m_times.push_back(time);
        self->m_changed.notify_all();
    }
    // Audio callback: appends the raw bytes in arrival order and records each (bits, rate,
    // channels) triple. Because this is a set, blocks that all share one format leave exactly one
    // entry.
    static void OnAudio(time64_t, SysUtils::RefcntPointer data, int size, int bits, int rate, int channels,
                        void* context)
    {
        auto* self = static_cast<Receiver*>(context);
        std::lock_guard lock(self->m_lock);
        self->audio.append(static_cast<const char*>(data.Data()), static_cast<size_t>(size));
        self->audioFormats.insert({bits, rate, channels});
        self->m_changed.notify_all();
    }
    // Waits up to 30 seconds for at least bytes of audio in total. It returns false on timeout, so
    // a silent session fails its assertion instead of hanging the test.
    bool WaitForAudio(size_t bytes)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return audio.size() >= bytes; });
    }
    std::string audio;
    std::set<std::vector<int>> audioFormats;

    // Status callback: records each status in order, duplicates included, which lets the failure
    // test check that a status was told only once.
    static void OnStatus(int status, void* context)
    {
        auto* self = static_cast<Receiver*>(context);
        std::lock_guard lock(self->m_lock);
        self->m_statuses.push_back(status);
        self->m_changed.notify_all();
    }

    // The predicate is rechecked after each notify and after spurious wakeups, and pictures that
    // came before the call count at once; the result is false after 30 seconds without enough
    // pictures.
    bool WaitForPictures(size_t count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_pictures.size() >= count; });
    }
    // Succeeds once status appears anywhere in the list, not only as the most recent one, so later
    // statuses cannot hide it.
    bool WaitForStatus(int status)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] {
            for (int s : m_statuses)
                if (s == status)
                    return true;
            return false;
        });
    }
    // Returns a copy taken under the lock, so callers can iterate it while callbacks keep
    // appending.
    std::vector<Picture> Pictures()
    {
        std::lock_guard lock(m_lock);
        return m_pictures;
    }
    // Built from one Pictures snapshot, so the hashes are in arrival order, which is the order
    // media.md5s is compared in.
    std::vector<std::string> Md5s()
    {
        std::vector<std::string> md5s;
        for (const auto& p : Pictures())
            md5s.push_back(p.md5);
        return md5s;
    }
    std::vector<int> Statuses()
    {
        std::lock_guard lock(m_lock);
        return m_statuses;
    }
    // Gives the last frame and, through size, its byte count; if no picture came, these are an
    // empty pointer and 0.
    SysUtils::RefcntPointer Last(int& size)
    {
        std::lock_guard lock(m_lock);
        size = m_lastSize;
        return m_last;
    }

private:
    // m_lock guards every field below and the public audio fields inside the callbacks; m_changed
    // is notified after each change so that all three Wait methods recheck.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Picture> m_pictures;
    std::vector<int> m_statuses;
    std::vector<time64_t> m_times;
    SysUtils::RefcntPointer m_last;
    int m_lastSize = 0;
};

struct Engine : LoadedEngine {
    // Passes the receiver as context for the video, audio and status callbacks; the two nullptr
    // slots get no callback.
    int Open(const SConnectSessionInfo& record, Receiver& receiver)
    {
        // Starting at -1 means a player that returns a value without writing the handle shows up
        // as a mismatch in the check below.
        int handle = -1;
        const int answer = player->Open(&handle, &record, &Receiver::OnVideo, &receiver, &Receiver::OnAudio,
                                        &receiver, nullptr, nullptr, &Receiver::OnStatus, &receiver, 0);
        // The player's return value must equal the handle it writes, so a refused open yields 0
        // both ways.
        EXPECT_EQ(answer, handle);
        return handle;
    }
};

// A video session record for loopback with user admin. The password is a parameter so the failure
// test can pass a wrong one; with deviceId 1 the first test expects the SETUP url to end in
// live/1.
SConnectSessionInfo RecordFor(int port, const std::string& password = "admin")
{
    SConnectSessionInfo record;
    record.SetHostAddress("127.0.0.1");
    record.port = port;
    record.SetUserName("admin");
    record.SetPassword(password);
    record.deviceId = 1;
    record.targetServerId = 77;
    record.sessionType = kEngineSessionVideo;
    return record;
}

XaspMediaOptions Held(const XaspTestMedia& media, bool scramble)
{
    return HeldMediaOptions(media, scramble);
}

} // namespace

// For each codec, login version and scrambling choice, a fresh server, login service and engine
// are made, and every picture's MD5 must equal ffmpeg's framemd5 list for the served stream. The
// test then closes the session and checks that the close sent one TEARDOWN, that stale handles no
// longer answer, and that a frame kept from the callback still reads after the engine is
// destroyed.
TEST(EngineLivePlayer, PicturesMatchFfmpegAndCloseTearsDown)
{
    struct Case {
        const char* codec;
        const char* name;
        int loginVersion;
        bool scramble;
    };
    // Five cases: H.264 under login versions 2 and 1, and Motion JPEG under version 2 only, each
    // version 2 case both scrambled and plain.
    const Case cases[] = {
        {"h264", "H264", 2, true},  {"h264", "H264", 2, false}, {"h264", "H264", 1, false},
        {"mjpeg", "MJPEG", 2, true}, {"mjpeg", "MJPEG", 2, false},
    };
    for (const auto& c : cases) {
        // A label such as "h264 v1 plain", streamed into failure messages to show which case
        // broke.
        const std::string what = std::string(c.codec) + " v" + std::to_string(c.loginVersion) +
                                 (c.scramble ? " scrambled" : " plain");
        const XaspTestMedia& media = Media(c.codec);
        XaspFakeServer server(StreamOf(media), Held(media, c.scramble));
        XaspLoginOptions login;
        login.version = c.loginVersion;
        XaspLoginService logins(server, login);
        // Declared outside the inner block so the kept frame outlives the engine and receiver
        // destroyed at its end.
        SysUtils::RefcntPointer kept;
        int keptSize = 0;
        {
            Engine engine;
            ASSERT_NE(engine.player, nullptr);
            Receiver receiver;
            int handle = engine.Open(RecordFor(server.Port()), receiver);
            ASSERT_NE(handle, 0) << what;
            // Waits for as many pictures as the media has framemd5 entries, so a short delivery
            // fails here rather than in the comparison.
            ASSERT_TRUE(receiver.WaitForPictures(media.md5s.size())) << what;
            EXPECT_EQ(receiver.Md5s(), media.md5s) << what;
            EXPECT_EQ(receiver.Pictures().front().width, media.width);
            EXPECT_EQ(receiver.Pictures().front().height, media.height);
            ASSERT_FALSE(receiver.Statuses().empty());
            EXPECT_EQ(receiver.Statuses().front(), EngineStatus::kCodecKnown) << what;
            char codec[kEngineCodecNameSize];
            // Filling the buffer with 'x' first means EXPECT_STREQ passes only if GetCodecName
            // writes the name and its terminating zero inside the buffer.
            std::memset(codec, 'x', sizeof codec);
            engine.player->GetCodecName(handle, codec);
            EXPECT_STREQ(codec, c.name) << what;
            EXPECT_GT(engine.player->GetBitrate(handle), 0.0f) << what;
            EXPECT_GE(engine.player->GetFrameRate(handle), 0.0f) << what;
            EXPECT_TRUE(engine.player->SetSessionValue(handle, 3));
            // The server's session is scrambled only when scrambling was asked for and the login
            // was version 2, so the version 1 case expects plain media.
            EXPECT_EQ(server.Sessions().at(0).scrambled, c.scramble && c.loginVersion == 2) << what;
            EXPECT_EQ(server.Requests("SETUP").at(0).url, "xasp://127.0.0.1/live/1") << what;

            kept = receiver.Last(keptSize);
            // Close takes the handle by pointer and must zero it; TEARDOWN has to be on the server
            // by the time Close returns.
            engine.player->Close(&handle);
            EXPECT_EQ(handle, 0);
            EXPECT_EQ(server.Requests("TEARDOWN").size(), 1u) << what;
            // Handle 1 is queried after the close: a bit rate of 0 and a failed SetSessionValue
            // show that no open session answers to it.
            EXPECT_EQ(engine.player->GetBitrate(1), 0.0f);
            EXPECT_FALSE(engine.player->SetSessionValue(1, 3));
            // A client-side close adds no status, so kCodecKnown stays the only one.
            EXPECT_EQ(receiver.Statuses(), std::vector<int>{EngineStatus::kCodecKnown}) << what;
        }
        // The player and the loader are gone; the frame still reads.
        ASSERT_FALSE(kept.IsEmpty());
        // Hashing the kept bytes against the last expected MD5 after the engine's scope shows that
        // the frame's memory does not depend on the player staying loaded.
        EXPECT_EQ(xastream::Md5Hex(static_cast<const uint8_t*>(kept.Data()), static_cast<size_t>(keptSize)),
                  media.md5s.back())
            << what;
        logins.Stop();
    }
}

// One engine runs two sessions against two servers at once: H.264 scrambled and Motion JPEG plain,
// each with its own receiver.
TEST(EngineLivePlayer, TwoSessionsRunAtOnceEachOnItsOwnThread)
{
    const XaspTestMedia& h264 = Media("h264");
    const XaspTestMedia& mjpeg = Media("mjpeg");
    XaspFakeServer first(StreamOf(h264), Held(h264, true));
    XaspFakeServer second(StreamOf(mjpeg), Held(mjpeg, false));
    XaspLoginService firstLogins(first, {});
    XaspLoginService secondLogins(second, {});
    Engine engine;
    Receiver a;
    Receiver b;
    int handleA = engine.Open(RecordFor(first.Port()), a);
    int handleB = engine.Open(RecordFor(second.Port()), b);
    ASSERT_NE(handleA, 0);
    ASSERT_NE(handleB, 0);
    // Two live sessions must never share a handle, or closing one would reach the other.
    EXPECT_NE(handleA, handleB);
    ASSERT_TRUE(a.WaitForPictures(h264.md5s.size()));
    ASSERT_TRUE(b.WaitForPictures(mjpeg.md5s.size()));
    EXPECT_EQ(a.Md5s(), h264.md5s);
    EXPECT_EQ(b.Md5s(), mjpeg.md5s);
    std::set<std::thread::id> threadsA;
    std::set<std::thread::id> threadsB;
    for (const auto& p : a.Pictures())
        threadsA.insert(p.thread);
    for (const auto& p : b.Pictures())
        threadsB.insert(p.thread);
    // Each session delivers all its pictures on a single thread, the two threads differ, and
    // neither is the test's own thread.
    ASSERT_EQ(threadsA.size(), 1u);
    ASSERT_EQ(threadsB.size(), 1u);
    EXPECT_NE(*threadsA.begin(), *threadsB.begin());
    EXPECT_EQ(threadsA.count(std::this_thread::get_id()), 0u);

    // The audio session moves between sessions and is cleared by 0.
    engine.player->SetAudioSession(handleA);
    // Only the session named by SetAudioSession plays audio; naming another one moves it.
    EXPECT_TRUE(engine.player->IsAudioPlaying(handleA));
    engine.player->SetAudioSession(handleB);
    EXPECT_FALSE(engine.player->IsAudioPlaying(handleA));
    EXPECT_TRUE(engine.player->IsAudioPlaying(handleB));
    engine.player->SetAudioSession(0);
    EXPECT_FALSE(engine.player->IsAudioPlaying(handleB));

    // Closing one session tears down only its own server's stream.
    engine.player->Close(&handleA);
    EXPECT_EQ(first.Requests("TEARDOWN").size(), 1u);
    EXPECT_TRUE(second.Requests("TEARDOWN").empty()) << "the other session runs on";
    engine.player->Close(&handleB);
    EXPECT_EQ(second.Requests("TEARDOWN").size(), 1u);
    firstLogins.Stop();
    secondLogins.Stop();
}

// Each video frame carries one A-law block; the audio must arrive decoded and byte for byte equal
// to ffmpeg's decoding of the same bytes.
TEST(EngineLivePlayer, TheAudioSessionsAudioArrivesDecodedWithItsFormat)
{
    // G.711 A-law beside every picture; ffmpeg decodes the same bytes.
    TempDir folder;
    // One second of an 8000 Hz tone in A-law, one byte per sample, so the file holds about 8000
    // bytes.
    const std::string alaw = folder.File("tone.alaw");
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=frequency=300:sample_rate=8000:duration=1 -c:a pcm_alaw -f alaw " +
                          ShellQuote(alaw)));
    const std::string tone = ReadFile(alaw);
    XaspTestMedia media = Media("h264");
    std::string sent;
    // Each frame gets the next 400-byte slice of the tone; sent gathers exactly the slices
    // appended, so the reference below is built from what was actually sent.
    for (size_t i = 0; i < media.segment.frames.size(); ++i) {
        const std::string block = tone.substr(i * 400, 400);
        sent += block;
        media.segment.frames[i].payload += xastream::PackSubFrame(0x4003, 50, block);
    }
    TempDir out;
    WriteFile(out.File("sent.alaw"), sent);
    std::string expected;
    // ffmpeg decodes the sent A-law as 8000 Hz mono into signed 16-bit little-endian, the bytes
    // receiver.audio must equal.
    ASSERT_TRUE(RunFfmpeg("-f alaw -ar 8000 -ac 1 -i " + ShellQuote(out.File("sent.alaw")) + " -f s16le -", &expected));

    XaspMediaOptions options;
    options.paceFps = -1;
    options.holdAfterFrames = 0; // nothing until the session is the audio session
    XaspFakeServer server(StreamOf(media), options);
    XaspLoginService logins(server, {});
    Engine engine;
    Receiver receiver;
    int handle = engine.Open(RecordFor(server.Port()), receiver);
    ASSERT_NE(handle, 0);
    // Made the audio session before ReleaseHold, so the audio of the first frame already goes to
    // the receiver and the whole tone can match.
    engine.player->SetAudioSession(handle);
    server.ReleaseHold();
    ASSERT_TRUE(receiver.WaitForPictures(media.md5s.size()));
    ASSERT_TRUE(receiver.WaitForAudio(expected.size()));
    EXPECT_EQ(receiver.Md5s(), media.md5s) << "audio beside the pictures changes none";
    EXPECT_TRUE(receiver.audio == expected) << receiver.audio.size() << " bytes against " << expected.size();
    // Each audio callback reported 16 bits, 8000 Hz and one channel; any other triple would add a
    // second set entry.
    EXPECT_EQ(receiver.audioFormats, (std::set<std::vector<int>>{{16, 8000, 1}}));
    engine.player->Close(&handle);
    logins.Stop();
}

// While a paced stream runs, the bit rate and the frame rate answer.
TEST(EngineLivePlayer, RatesAnswerWhileTheStreamRuns)
{
    const XaspTestMedia& media = Media("h264");
    XaspMediaOptions options;
    // Paced at 25 frames per second so the rates can be read while frames still flow.
    options.paceFps = 25;
    options.repeat = 0;
    XaspFakeServer server(StreamOf(media), options);
    XaspLoginService logins(server, {});
    Engine engine;
    Receiver receiver;
    int handle = engine.Open(RecordFor(server.Port()), receiver);
    ASSERT_NE(handle, 0);
    // Polls until the player reports a positive frame rate; the check below bounds it under 100
    // for a stream paced at 25.
    EXPECT_TRUE(WaitUntil([&] { return engine.player->GetFrameRate(handle) > 0.0f; }, 30000, 20));
    EXPECT_LT(engine.player->GetFrameRate(handle), 100.0f);
    EXPECT_GT(engine.player->GetBitrate(handle), 0.0f);
    engine.player->Close(&handle);
    // After the close the rates read 0 for handle 1.
    EXPECT_EQ(engine.player->GetFrameRate(1), 0.0f);
    logins.Stop();
}

// A receiver may close its session from its own callback: the handle is 0
// at once, nothing more arrives, and the session still ends on the server.
TEST(EngineLivePlayer, ASessionClosedFromItsOwnCallbackEndsCleanly)
{
    // Checks that a session can close itself from its own video callback: the handle is 0 at once,
    // only one picture arrives, and the server still sees the session end.
    const XaspTestMedia& media = Media("h264");
    XaspFakeServer server(StreamOf(media), Held(media, true));
    XaspLoginService logins(server, {});
    Engine engine;
    struct Closer {
        ILiveViewPlayer* player = nullptr;
        int handle = 0;
        std::mutex lock;
        int pictures = 0;
        int handleAfterClose = -1;
        // Counts the picture, closes its own session from inside the callback and records the
        // handle that Close left behind.
        static void OnVideo(time64_t, SysUtils::RefcntPointer, int, int, int, int, int, int, void* context)
        {
            auto* self = static_cast<Closer*>(context);
            std::lock_guard guard(self->lock);
            ++self->pictures;
            self->player->Close(&self->handle);
            self->handleAfterClose = self->handle;
        }
    } closer;
    closer.player = engine.player;
    SConnectSessionInfo record = RecordFor(server.Port());
    {
        // The lock is held across Open, so a callback that fires before Open returns blocks until
        // closer.handle has been written and does not close with a handle of 0.
        std::lock_guard guard(closer.lock);
        engine.player->Open(&closer.handle, &record, &Closer::OnVideo, &closer, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, 0);
        ASSERT_NE(closer.handle, 0);
    }
    // Waits for the server to see both the TEARDOWN and the end of the media before reading what
    // the callback recorded.
    ASSERT_TRUE(server.WaitForRequests("TEARDOWN", 1, 30000));
    ASSERT_TRUE(server.WaitForMediaEnd(1, 30000));
    std::lock_guard guard(closer.lock);
    // Exactly one picture shows that no callback ran after the close made inside the first one.
    EXPECT_EQ(closer.pictures, 1);
    EXPECT_EQ(closer.handleAfterClose, 0);
    logins.Stop();
}

TEST(EngineLivePlayer, BadRecordsAreRefusedWithHandleZero)
{
    Engine engine;
    struct Case {
        const char* what;
        void (*change)(SConnectSessionInfo&);
    };
    // Each case changes one field of an otherwise valid record; Open must return 0 and overwrite
    // the 99 in handle with 0.
    const Case cases[] = {
        {"empty host", [](SConnectSessionInfo& r) { r.SetHostAddress(""); }},
        {"port 0", [](SConnectSessionInfo& r) { r.port = 0; }},
        {"port 65536", [](SConnectSessionInfo& r) { r.port = 65536; }},
        {"port -1", [](SConnectSessionInfo& r) { r.port = -1; }},
        {"session type 0", [](SConnectSessionInfo& r) { r.sessionType = 0; }},
        {"session type 9", [](SConnectSessionInfo& r) { r.sessionType = 9; }},
        {"host with a line end", [](SConnectSessionInfo& r) { r.SetHostAddress("127.0.0.1\r\nX: y"); }},
        {"path with a space", [](SConnectSessionInfo& r) { r.SetStreamPath("live/1 XASP/1.0"); }},
        {"host without a zero in its width", [](SConnectSessionInfo& r) {
             // Fills the whole host array so it has no terminating zero, with a space at index 5.
             std::memset(r.hostAddress, 'h', sizeof r.hostAddress);
             r.hostAddress[5] = ' ';
         }},
    };
    for (const auto& c : cases) {
        SConnectSessionInfo record = RecordFor(5150);
        c.change(record);
        Receiver receiver;
        int handle = 99;
        EXPECT_EQ(engine.player->Open(&handle, &record, &Receiver::OnVideo, &receiver, nullptr, nullptr, nullptr,
                                      nullptr, &Receiver::OnStatus, &receiver, 0),
                  0)
            << c.what;
        EXPECT_EQ(handle, 0) << c.what;
    }
    // Closing handle 0 and querying handle 0 must be harmless and report nothing playing.
    int none = 0;
    engine.player->Close(&none);
    EXPECT_EQ(engine.player->GetFrameRate(0), 0.0f);
    EXPECT_FALSE(engine.player->IsAudioPlaying(0));
}

// Each failure must arrive as a status, exactly once, after Open has returned a handle.
TEST(EngineLivePlayer, FailuresArriveAsStatusesOnce)
{
    const XaspTestMedia& media = Media("h264");
    struct Case {
        const char* what;
        int status;
        void (*prepare)(XaspFakeServer&);
        const char* password;
        XaspMediaFault fault;
        bool closedPort;
    };
    // Each case triggers one failure: a wrong password, a port nothing listens on, a refused
    // DESCRIBE or SETUP, or a media fault injected at frame 3.
    const Case cases[] = {
        {"wrong password", EngineStatus::kConnectFailed, nullptr, "wrong", XaspMediaFault::None, false},
        {"nothing listening", EngineStatus::kConnectFailed, nullptr, "admin", XaspMediaFault::None, true},
        {"DESCRIBE answered 404", EngineStatus::kSessionRefused,
         [](XaspFakeServer& s) {
             XaspMethodFault fault;
             fault.status = 404;
             s.SetFault("DESCRIBE", fault);
         },
         "admin", XaspMediaFault::None, false},
        {"SETUP answered 503", EngineStatus::kSessionRefused,
         [](XaspFakeServer& s) {
             XaspMethodFault fault;
             fault.status = 503;
             s.SetFault("SETUP", fault);
         },
         "admin", XaspMediaFault::None, false},
        {"media connection closed", EngineStatus::kStreamLost, nullptr, "admin", XaspMediaFault::CloseConnection,
         false},
        {"broken frame header", EngineStatus::kStreamLost, nullptr, "admin", XaspMediaFault::UnknownHeaderLength,
         false},
    };
    for (const auto& c : cases) {
        XaspMediaOptions options;
        options.paceFps = -1;
        options.fault = c.fault;
        options.faultAtFrame = 3;
        XaspFakeServer server(StreamOf(media), options);
        XaspLoginService logins(server, {});
        if (c.prepare != nullptr)
            c.prepare(server);
        ClosedPort closed;
        Engine engine;
        Receiver receiver;
        int handle = engine.Open(RecordFor(c.closedPort ? closed.Port() : server.Port(), c.password), receiver);
        // Open still returns a nonzero handle for a session that will fail; the failure comes
        // later as a status.
        ASSERT_NE(handle, 0) << c.what;
        ASSERT_TRUE(receiver.WaitForStatus(c.status)) << c.what;
        // Once the close returns the session's thread is gone: what came is
        // all that came, and a failure (a loss too) is told once.
        engine.player->Close(&handle);
        EXPECT_EQ(handle, 0);
        std::vector<int> expected;
        // Stream-loss faults hit at frame 3, after media has started, so kCodecKnown comes first;
        // connect and refusal failures report only the failure.
        if (c.status == EngineStatus::kStreamLost)
            expected.push_back(EngineStatus::kCodecKnown);
        expected.push_back(c.status);
        EXPECT_EQ(receiver.Statuses(), expected) << c.what;
        logins.Stop();
    }
}

// fake_xasp_server --stream: one camera's two profiles at two picture sizes,
// each session getting its own path's pictures; a profile no stream was
// given for is refused by the server.
TEST(EngineLivePlayer, TheServerProgramServesAStreamPerPath)
{
    // Two H.264 streams of 8 pictures at two sizes, whose framemd5 lists the sessions are checked
    // against.
    TempDir folder;
    XaspTestMedia big;
    XaspTestMedia small;
    std::string error;
    ASSERT_TRUE(MakeXaspTestMedia("h264", "640x360", 8, folder.File("big.h264"), big, &error, 4)) << error;
    ASSERT_TRUE(MakeXaspTestMedia("h264", "320x180", 8, folder.File("small.h264"), small, &error, 4)) << error;
    ChildProcess server;
    // Serves the big stream at live/1 and the small one at live/1?profile=1, unpaced, once each,
    // until its stdin is closed.
    ASSERT_TRUE(server.Start({XA_FAKE_XASP_SERVER, "--stream", "live/1=" + folder.File("big.h264"), "--stream",
                              "live/1?profile=1=" + folder.File("small.h264"), "--fps", "0", "--repeat", "1",
                              "--until-stdin-closes"}));
    std::string line;
    ASSERT_TRUE(server.ReadLine(line, 30000));
    // The program's first line must be "port N"; rfind at position 0 tests the prefix, and
    // substr(5) leaves the number.
    ASSERT_EQ(line.rfind("port ", 0), 0u) << line;
    const int port = std::stoi(line.substr(5));
    ASSERT_TRUE(server.ReadLine(line, 5000));
    EXPECT_EQ(line, "serving H264 640x360, 8 pictures, at xasp://127.0.0.1/live/1; H264 320x180, 8 pictures, at "
                    "xasp://127.0.0.1/live/1?profile=1");

    Engine engine;
    struct Case {
        int profile;
        const XaspTestMedia* media;
    };
    // Profile 0 must get the big pictures and profile 1 the small ones, each on its own session
    // and closed before the next.
    for (const Case& c : {Case{0, &big}, Case{1, &small}}) {
        SConnectSessionInfo record = RecordFor(port);
        // Given with a leading slash here and without one for the missing profile below; both name
        // live/1.
        record.SetStreamPath("/live/1");
        record.streamProfile = c.profile;
        Receiver receiver;
        int handle = engine.Open(record, receiver);
        ASSERT_NE(handle, 0);
        ASSERT_TRUE(receiver.WaitForPictures(c.media->md5s.size())) << c.profile;
        EXPECT_EQ(receiver.Md5s(), c.media->md5s) << c.profile;
        EXPECT_EQ(receiver.Pictures().front().width, c.media->width);
        EXPECT_EQ(receiver.Pictures().front().height, c.media->height);
        engine.player->Close(&handle);
    }
    // Profile 2 was given no stream, so the server refuses it and the session reports
    // kSessionRefused.
    SConnectSessionInfo missing = RecordFor(port);
    missing.SetStreamPath("live/1");
    missing.streamProfile = 2;
    Receiver receiver;
    int handle = engine.Open(missing, receiver);
    ASSERT_TRUE(receiver.WaitForStatus(EngineStatus::kSessionRefused));
    engine.player->Close(&handle);
    // Finish must report 0 within its 20000 limit, showing the program ended normally.
    EXPECT_EQ(server.Finish(20000), 0);
}
}  // namespace engine_live_test
