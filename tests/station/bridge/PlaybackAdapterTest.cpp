// The playback stream adapter over a scripted recording (PlaybackFakes.h):
// packets checked by a Python reader of their own, the key-picture gate,
// audio grouping, pause, mute, format record, seeks into gaps and the queue's
// byte cap; and the client-communication map.
#include <gtest/gtest.h>

#include <QDate>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "station/bridge/AgentPlaybackStreamAdapter.h"
#include "station/bridge/XAPPClientComm.h"
#include "station/bridge/XaAgentBinding.h"
#include "station/bridge/XaAgentFacade.h"
#include "tests/station/bridge/PlaybackFakes.h"
#include "tests/support/Python.h"
#include "tests/support/TempDir.h"

using playbackfake::Media;

namespace {

// Ticks are 100 ns, so one millisecond is 10000 ticks.
constexpr int64_t kMs = 10000;
// 2022-12-14 10:00:00 in ticks since 1601.
constexpr int64_t kStart = 133155000000000000;
// One hour in ticks.
constexpr int64_t kHour = 3600 * 1000 * kMs;

// A scripted video frame `offsetMs` after kStart, holding `length` copies of `fill`.
Media Picture(int64_t offsetMs, bool key, size_t length, uint8_t fill)
{
    Media media;
    media.time = kStart + offsetMs * kMs;
    media.key = key;
    media.bytes.assign(length, fill);
    return media;
}

// A scripted audio block; the defaults, 8000 Hz, 16-bit and mono, are the format that maps to
// audio type 4097.
Media Audio(int64_t offsetMs, size_t length, int rate = 8000, int bits = 16, int channels = 1)
{
    Media media;
    media.time = kStart + offsetMs * kMs;
    media.audio = true;
    media.bytes.assign(length, 0x5A);
    media.rate = rate;
    media.bits = bits;
    media.channels = channels;
    return media;
}

// Members are built in declaration order: camera, controller, slot, adapter. The controller gets
// an already built camera, and `slot` is -1 before the adapter receives its address. The camera's
// 64-bit id 0x100000003 comes back from GetFrame as device id 3, its low 32 bits.
struct Fixture {
    explicit Fixture(std::vector<Media> recording, int kind = 0)
        : camera(7, 0x100000003ULL, "Lobby"), controller(&camera, std::move(recording)),
          adapter(kind, &slot, &camera, 7, 0)
    {
        adapter.SetController(&controller);
    }
    // The destructor body runs before any member is destroyed, so the controller's thread is
    // joined while the adapter and camera still exist.
    ~Fixture() { controller.Join(); }
    // The play range runs from kStart for `spanMs`, one hour by default.
    bool Start(int64_t spanMs = 3600 * 1000)
    {
        return adapter.StartPlayback(CFileDateTime(kStart), CFileDateTime(kStart + spanMs * kMs), clips, format);
    }

    playbackfake::Camera camera;
    playbackfake::Controller controller;
    int slot = -1;
    CPlaybackStreamClientAdapter adapter;
    std::vector<PlaybackClipEntry> clips;
    XaspStreamFormat format;
};

// Takes packets until the adapter has none; writes each packet record and
// packet to `out` for the reader.
int Drain(CPlaybackStreamClientAdapter& adapter, std::string& out, std::vector<uint32_t>& times, size_t most)
{
    std::vector<uint8_t> buffer;
    int count = 0;
    for (size_t i = 0; i < most; ++i) {
        PlaybackPacketInfo info;
        std::string name;
        uint32_t deviceId = 0;
        XaspStreamFormat format;
        if (adapter.GetFrame(buffer, info, times, name, deviceId, format) != 0)
            break;
        EXPECT_EQ(name, "Lobby");
        EXPECT_EQ(deviceId, 3u);
        uint8_t record[12];
        std::memcpy(record, &info.totalLength, 4);
        record[4] = info.videoCount;
        record[5] = info.audioCount;
        std::memcpy(record + 6, &info.reserved, 2);
        std::memcpy(record + 8, &info.time, 4);
        out.append(reinterpret_cast<const char*>(record), 12);
        out.append(reinterpret_cast<const char*>(buffer.data()), info.totalLength);
        ++count;
    }
    return count;
}

// Writes the packets to a temporary file and returns the lines that the Python reader at
// XA_PLAYBACK_PACKETS prints for it.
std::vector<std::string> ReadPackets(const std::string& bytes)
{
    xatest::TempDir dir;
    const std::string path = dir.File("packets.bin");
    xatest::WriteFile(path, bytes);
    return xatest::RunPythonLines(xatest::ReadFile(XA_PLAYBACK_PACKETS), {path});
}

} // namespace

// Trace of the packets below: the non-key picture at 0 and the audio at 10 come before any key
// picture and are dropped. The key picture at 20 takes both audio blocks stamped 20. The audio at
// 45 waits and goes with the picture at 60, and the picture at 100 carries no audio. In the lines,
// pictures show as type 1 when key and type 2 otherwise.
TEST(PlaybackAdapter, PacketsCarryAudioBeforeTheirPictureWithMarkersTypesAndGaps)
{
    // Audio before the first key picture and pictures before it are not
    // queued; audio of the picture's time goes with it, later audio waits.
    Fixture f({Picture(0, false, 900, 1), Audio(10, 100), Picture(20, true, 5000, 2), Audio(20, 320),
               Audio(20, 640), Audio(45, 160), Picture(60, false, 700, 3), Picture(100, true, 800, 4)});
    ASSERT_TRUE(f.Start());
    f.controller.Join();
    // A start that found pictures leaves 1 in the slot; the empty recording below leaves 0.
    EXPECT_EQ(f.slot, 1);
    ASSERT_EQ(f.clips.size(), 1u);
    EXPECT_EQ(f.clips[0].serverType, "Brannic");
    EXPECT_EQ(f.controller.attachedProfiles, std::vector<int>{0});
    EXPECT_EQ(f.controller.stream.playerOptions, std::vector<int>{0});
    EXPECT_EQ(f.format.Fourcc(), "H264");
    EXPECT_EQ(f.format.Width(), 352);

    std::string file;
    std::vector<uint32_t> times;
    // Up to 10 packets are asked for, but only the three pictures after the gate are queued.
    ASSERT_EQ(Drain(f.adapter, file, times, 10), 3);
    EXPECT_EQ(times, (std::vector<uint32_t>{20, 60, 100}));
    const std::vector<std::string> lines = ReadPackets(file);
    ASSERT_EQ(lines.size(), 3u);
    // The 5996-byte packet: 12 + 320 + 12 + 640 + 12 + 5000, audio type 4097.
    EXPECT_EQ(lines[0].substr(0, lines[0].find(" md5")),
              "packet total=5996 audio=2 time=20 subs=4097:0:320,4097:0:640,1:0:5000");
    EXPECT_EQ(lines[1].substr(0, lines[1].find(" md5")), "packet total=884 audio=1 time=60 subs=4097:0:160,2:40:700");
    EXPECT_EQ(lines[2].substr(0, lines[2].find(" md5")), "packet total=812 audio=0 time=100 subs=1:40:800");
}

TEST(PlaybackAdapter, BufferOfNoCapacityGrowsByDoubling)
{
    Fixture f({Picture(0, true, 100, 1)});
    ASSERT_TRUE(f.Start());
    f.controller.Join();
    std::vector<uint8_t> buffer;
    PlaybackPacketInfo info;
    std::vector<uint32_t> times;
    std::string name;
    uint32_t id = 0;
    XaspStreamFormat format;
    ASSERT_EQ(f.adapter.GetFrame(buffer, info, times, name, id, format), 0);
    // The 100-byte picture and its 12-byte sub-record make 112 bytes; the empty buffer is grown to
    // 128, not to exactly 112.
    EXPECT_EQ(info.totalLength, 112u);
    EXPECT_EQ(buffer.size(), 128u);
}

TEST(PlaybackAdapter, PauseAnswersAtOnceAndPlayResumes)
{
    Fixture f({Picture(0, true, 100, 1), Picture(40, false, 100, 2)});
    ASSERT_TRUE(f.Start());
    f.controller.Join();
    const int plays = f.controller.plays;
    f.adapter.Pause();
    // Starting playback pauses once for its seek, so this Pause makes two. It is counted before
    // Pause returns.
    EXPECT_EQ(f.controller.pauses, 2); // the seek's and this one
    std::string file;
    std::vector<uint32_t> times;
    // While paused, GetFrame gives nothing even though a picture is queued.
    EXPECT_EQ(Drain(f.adapter, file, times, 1), 0);
    f.adapter.Play();
    EXPECT_EQ(f.controller.plays, plays + 1);
    EXPECT_EQ(Drain(f.adapter, file, times, 2), 2);
    // Past the end of the play range nothing is delivered.
    f.controller.pastEnd = true;
    // With the controller past the end of the range, GetFrame stops even with packets left.
    EXPECT_EQ(Drain(f.adapter, file, times, 1), 0);
}

TEST(PlaybackAdapter, MuteTurnsTheStreamsAudioOff)
{
    Fixture f({Picture(0, true, 100, 1)});
    // Before a start there is no stream to mute, so SetMute reports false.
    EXPECT_FALSE(f.adapter.SetMute(1)); // no stream yet
    ASSERT_TRUE(f.Start());
    EXPECT_TRUE(f.adapter.SetMute(1));
    EXPECT_EQ(f.controller.stream.audioEnabled, 0);
    EXPECT_TRUE(f.adapter.SetMute(0));
    EXPECT_EQ(f.controller.stream.audioEnabled, 1);
}

TEST(PlaybackAdapter, FormatRecordNamesTheCodecSizeAndCamera)
{
    // Names without a match, such as "H.264" and the empty name, fall back to H264; both H265 and
    // G265 give G265.
    const std::vector<std::pair<QString, std::string>> table = {
        {"H264", "H264"}, {"MPEG4", "XAM4"}, {"MJPEG", "XAMJ"}, {"MxPEG", "MXPG"},
        {"H265", "G265"}, {"G265", "G265"}, {"H.264", "H264"}, {"", "H264"}};
    for (const auto& [codec, fourcc] : table)
        EXPECT_EQ(FourccFromCodecName(codec), fourcc) << codec.toStdString();

    Fixture f({Picture(0, true, 100, 1)});
    f.controller.stream.codec = "MJPEG";
    f.controller.width = 640;
    f.controller.height = 480;
    ASSERT_TRUE(f.Start());
    f.controller.Join();
    std::vector<uint8_t> buffer(64);
    PlaybackPacketInfo info;
    std::vector<uint32_t> times;
    std::string name;
    uint32_t id = 0;
    XaspStreamFormat format;
    ASSERT_EQ(f.adapter.GetFrame(buffer, info, times, name, id, format), 0);
    EXPECT_EQ(format.Fourcc(), "XAMJ");
    // Bytes 4 and 5, read little-endian, must hold 2 for MJPEG; the camera name follows as a
    // NUL-terminated string at byte 16.
    EXPECT_EQ(format.bytes[4] | format.bytes[5] << 8, 2);
    EXPECT_EQ(format.Width(), 640);
    EXPECT_EQ(format.Height(), 480);
    EXPECT_STREQ(reinterpret_cast<const char*>(format.bytes + 16), "Lobby");
    int width = 0;
    int height = 0;
    f.adapter.GetFrameSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

TEST(PlaybackAdapter, AudioFormatsWithoutAStreamTypeAreDropped)
{
    const struct {
        int bits, rate, channels, code;
    } table[] = {{16, 8000, 1, 4097},   {8, 8000, 1, 12293},  {16, 11025, 1, 40986}, {16, 11950, 1, 40983},
                 {8, 12000, 1, 40976},  {16, 16000, 1, 40985}, {8, 24000, 1, 40978}, {8, 48000, 1, 40980},
                 {16, 32000, 2, 40987}, {16, 44100, 1, 0},    {16, 8000, 2, 0}};
    for (const auto& row : table)
        EXPECT_EQ(AudioFormatCode(row.bits, row.rate, row.channels), row.code) << row.rate;

    // The 44100 Hz block has code 0 and is dropped. Only the 300-byte block goes with the picture:
    // 12 + 300 + 12 + 100 = 424.
    Fixture f({Picture(0, true, 100, 1), Audio(0, 200, 44100), Audio(0, 300)});
    ASSERT_TRUE(f.Start());
    f.controller.Join();
    std::string file;
    std::vector<uint32_t> times;
    ASSERT_EQ(Drain(f.adapter, file, times, 1), 1);
    const std::vector<std::string> lines = ReadPackets(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, lines[0].find(" md5")), "packet total=424 audio=1 time=0 subs=4097:0:300,1:0:100");
}

TEST(PlaybackAdapter, StartWithoutPicturesClearsTheSlotAndOtherKindsDoNothing)
{
    // Nothing recorded and no logs: the start still answers true.
    Fixture empty({});
    // An empty recording still answers true; it leaves 0 in the slot and returns no clips.
    ASSERT_TRUE(empty.Start());
    EXPECT_EQ(empty.slot, 0);
    EXPECT_TRUE(empty.clips.empty());
    EXPECT_EQ(empty.controller.steps.size(), 200u);
    EXPECT_EQ(empty.controller.steps.front(), 77);

    // Kind 2 answers true but attaches no profile and never writes the slot, which stays -1.
    Fixture kind2({Picture(0, true, 100, 1)}, 2);
    EXPECT_TRUE(kind2.Start());
    EXPECT_TRUE(kind2.controller.attachedProfiles.empty());
    EXPECT_EQ(kind2.slot, -1);

    // Without controller or camera.
    CPlaybackStreamClientAdapter bare(0, nullptr, nullptr, 7, 0);
    std::vector<PlaybackClipEntry> clips;
    XaspStreamFormat format;
    EXPECT_FALSE(bare.StartPlayback(CFileDateTime(kStart), CFileDateTime(kStart + kHour), clips, format));
    int64_t ms = 5;
    EXPECT_FALSE(bare.SeekToTime(ms));
    EXPECT_EQ(bare.CameraDeviceId(), 0u);
    EXPECT_EQ(bare.CameraName(), "");
}

// The range starts at time 0 and the request is 0 ms into it, so no seek reaches the controller
// and the call reports false.
TEST(PlaybackAdapter, SeekToTimeZeroAtRangeStartZeroDoesNotSeek)
{
    Fixture f({Picture(0, true, 100, 1)});
    f.controller.SetTimeRange(true, 0, kHour);
    int64_t ms = 0;
    EXPECT_FALSE(f.adapter.SeekToTime(ms));
    EXPECT_TRUE(f.controller.seeks.empty());
}

TEST(PlaybackAdapter, SeekIntoAGapMovesToTheNextLoggedRecording)
{
    // Recorded from 10 min on; the request starts at 0 and the logs of the
    // day say so (another camera's log and a period past the range are not
    // taken).
    const int64_t recorded = 10 * 60 * 1000;
    Fixture f({Picture(recorded, true, 100, 1), Picture(recorded + 40, false, 100, 2)});
    const QDate day(2022, 12, 14);
    SRecordingLogEntry otherCamera;
    otherCamera.start = kStart + 5 * 60 * 1000 * kMs;
    // The camera id here is 99, not the fixture's 0x100000003, so these logs are ignored.
    f.adapter.OnRecordingLogsReceived(7, 99, day, {otherCamera});
    SRecordingLogEntry before;
    before.start = kStart - kMs;
    SRecordingLogEntry period;
    period.start = kStart + recorded * kMs;
    SRecordingLogEntry late;
    late.start = kStart + 2 * kHour;
    // "before" starts ahead of the range and "late" two hours past kStart, outside the one-hour
    // span. Only "period", at the 10-minute mark, is a place to move to.
    f.adapter.OnRecordingLogsReceived(7, 0x100000003ULL, day, {before, period, late});

    ASSERT_TRUE(f.Start());
    EXPECT_EQ(f.slot, 1);
    ASSERT_GE(f.controller.seeks.size(), 2u);
    // The last seek goes to the start of the logged recording, not to the requested kStart.
    EXPECT_EQ(f.controller.seeks.back(), kStart + recorded * kMs);
    f.controller.Join();
    std::string file;
    std::vector<uint32_t> times;
    EXPECT_EQ(Drain(f.adapter, file, times, 5), 2);
    EXPECT_EQ(times, (std::vector<uint32_t>{static_cast<uint32_t>(recorded), static_cast<uint32_t>(recorded + 40)}));

    // A seek of the caller into the gap writes back the recording's offset.
    int64_t ms = 1000;
    // 1000 ms lies in the gap, so the seek moves on and writes the recording's offset, 600000 ms,
    // back into `ms`.
    EXPECT_TRUE(f.adapter.SeekToTime(ms));
    EXPECT_EQ(ms, recorded);
    // Emptied logs: nothing to move to (after the bounded log wait).
    f.adapter.ResetLogs();
    ms = 1000;
    EXPECT_FALSE(f.adapter.SeekToTime(ms));
    EXPECT_EQ(ms, 1000);
}

TEST(PlaybackAdapter, DestructionDetachesWaitingAndStopsTheController)
{
    playbackfake::Camera camera(7, 3, "Lobby");
    playbackfake::Controller controller(&camera, {Picture(0, true, 100, 1)});
    {
        // The adapter lives only inside this block; leaving it runs the destructor that the checks
        // below observe.
        CPlaybackStreamClientAdapter adapter(1, nullptr, &camera, 7, 0);
        adapter.SetController(&controller);
        std::vector<PlaybackClipEntry> clips;
        XaspStreamFormat format;
        ASSERT_TRUE(adapter.StartPlayback(CFileDateTime(kStart), CFileDateTime(kStart + kHour), clips, format));
        controller.Join();
    }
    // The destructor detaches the stream once, waiting, and stops the controller once.
    EXPECT_EQ(controller.stream.waitedDetaches, 1);
    EXPECT_EQ(controller.stops, 1);
}

TEST(PlaybackFrameQueue, ByteCapDropsWholeGroupsFromTheOldestKeyPicture)
{
    PlaybackFrameQueue queue;
    // Each push below, though only 10 bytes, counts as one kBufferUnit, as the check after the
    // fifth push shows.
    queue.SetByteCap(5 * PlaybackFrameQueue::kBufferUnit);
    const uint8_t bytes[10] = {};
    queue.PushVideo(0, 1, 1, true, bytes, 10);
    queue.PushAudio(0, 4097, 16, 8000, 1, bytes, 10);
    queue.PushVideo(10, 1, 1, false, bytes, 10);
    queue.PushVideo(20, 1, 1, true, bytes, 10);
    queue.PushVideo(30, 1, 1, false, bytes, 10);
    EXPECT_EQ(queue.QueuedBytes(), 5 * PlaybackFrameQueue::kBufferUnit);
    // The sixth buffer drops the first group: its two pictures and its audio.
    queue.PushVideo(40, 1, 1, false, bytes, 10);
    EXPECT_EQ(queue.PictureCount(), 3u);
    EXPECT_EQ(queue.AudioCount(), 0u);
    const QueuedVideoFrame* picture = nullptr;
    std::vector<const QueuedAudioPacket*> audio;
    ASSERT_TRUE(queue.PopVideo(picture, audio));
    EXPECT_EQ(picture->time, 20);
    EXPECT_EQ(picture->key, 1);

    // One group larger than the cap: dropped whole, and the queue waits for
    // a key picture again.
    queue.SetByteCap(2 * PlaybackFrameQueue::kBufferUnit);
    queue.PushVideo(50, 1, 1, false, bytes, 10);
    EXPECT_EQ(queue.PictureCount(), 0u);
    queue.PushVideo(60, 1, 1, false, bytes, 10);
    EXPECT_EQ(queue.PictureCount(), 0u);
    queue.PushVideo(70, 1, 1, true, bytes, 10);
    EXPECT_EQ(queue.PictureCount(), 1u);
}

// ---------------------------------------------------------------------------
// The client-communication map

namespace {

// A client that only counts its own destruction in the shared counter, so the tests can see when
// the map deletes clients. Its GetFrame always reports no frame.
class CountingClient : public IRPBClient {
public:
    explicit CountingClient(int& deleted) : m_deleted(deleted) {}
    ~CountingClient() override { ++m_deleted; }
    void GetFrameSize(int&, int&) override {}
    void SetStreamValue(int) override {}
    bool StartPlayback(const CFileDateTime&, const CFileDateTime&, std::vector<PlaybackClipEntry>&,
                       XaspStreamFormat&) override
    {
        return true;
    }
    int GetFrame(std::vector<uint8_t>&, PlaybackPacketInfo&, std::vector<uint32_t>&, std::string&, uint32_t&,
                 XaspStreamFormat&) override
    {
        return 1;
    }
    bool SeekToTime(int64_t&) override { return false; }
    void Play() override {}
    void Pause() override {}
    bool SetMute(int) override { return false; }

private:
    int& m_deleted;
};

// Only CreateClient does real work: it counts each creation, and when `refuse` is set it returns
// null instead.
class CountingComm : public XAPPClientComm {
public:
    void SetCommandPort(int) override {}
    void SetConnectTimeout(int) override {}
    void SetClientGUID(std::string) override {}
    bool ListCameras(std::vector<std::string>&, std::vector<uint32_t>&) override { return false; }
    int SendPlaybackCommand(const XAPPClientKey&, const CFileDateTime&, const CFileDateTime&,
                            std::vector<PlaybackClipEntry>&, XaspStreamFormat&) override
    {
        return 0;
    }
    bool LogoutXAPP() override { return false; }
    bool HasPlaybackSlot(int, int&) override { return false; }
    bool GetPlaybackCapability(int&) override { return false; }

    int created = 0;
    int deleted = 0;
    bool refuse = false;

protected:
    IRPBClient* CreateClient(const XAPPClientKey&) override
    {
        if (refuse)
            return nullptr;
        ++created;
        return new CountingClient(deleted);
    }
};

// Whether another thread can take the map's lock now.
bool MapIsFree(XAPPClientComm& comm)
{
    bool free = false;
    std::thread([&] { free = comm.HasSavedClients() || true; }).join();
    return free;
}

} // namespace

TEST(ClientMap, GetClientTwiceGivesOneClientAndLeasesHoldTheMap)
{
    CountingComm comm;
    const XAPPClientKey key{1, 7, 3, 0};
    ClientLease first = comm.GetClient(key);
    ASSERT_TRUE(first);
    IRPBClient* client = first.get();
    // The same thread can take a second lease while holding the first, and both point to the one
    // client.
    ClientLease second = comm.GetClient(key); // the same thread enters again
    EXPECT_EQ(second.get(), client);
    EXPECT_EQ(comm.created, 1);
    // While leased, another thread waits for the map.
    std::atomic<bool> entered{false};
    // While any lease is held, KeyCount on another thread has to wait for the map.
    std::thread other([&] {
        comm.KeyCount();
        entered = true;
    });
    // The 50 ms gives the other thread time to block; the map frees only after both leases are
    // released.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered);
    comm.ReleaseClient(first);
    EXPECT_FALSE(first);
    second.Release();
    other.join();
    EXPECT_TRUE(entered);

    // Keys differing only in the unsigned fields are different clients.
    ClientLease high = comm.GetClient({1, 7, 3, -1});
    ASSERT_TRUE(high);
    EXPECT_NE(high.get(), client);
    high.Release();
    EXPECT_EQ(comm.KeyCount(), 2u);
    // CloseClients deletes both clients.
    comm.CloseClients();
    EXPECT_EQ(comm.deleted, 2);
}

TEST(ClientMap, SaveRestoreAndCloseAsDescribed)
{
    CountingComm comm;
    const XAPPClientKey key{0, 7, 3, 1};
    // The lease is released at the end of this statement; only the pointer is kept, for comparing
    // later.
    IRPBClient* saved = comm.GetClient(key).get();
    // Saving moves the clients out of the map, so the next GetClient for the same key creates a
    // new client.
    comm.SaveClients();
    EXPECT_TRUE(comm.HasSavedClients());
    EXPECT_EQ(comm.KeyCount(), 0u);
    IRPBClient* fresh = comm.GetClient(key).get();
    EXPECT_EQ(comm.created, 2);
    EXPECT_EQ(comm.deleted, 0);
    // A second save keeps the current clients where they are.
    comm.SaveClients();
    EXPECT_EQ(comm.KeyCount(), 1u);
    // Restoring deletes the current client (`fresh`) and puts the saved one back under its key.
    comm.RestoreClients();
    EXPECT_EQ(comm.deleted, 1); // the fresh one
    EXPECT_FALSE(comm.HasSavedClients());
    EXPECT_EQ(comm.GetClient(key).get(), saved);
    (void)fresh;
    comm.RestoreClients(); // nothing saved: nothing happens
    EXPECT_EQ(comm.deleted, 1);

    // Closing deletes the clients and keeps the keys; a refused creation
    // leaves the map free.
    comm.CloseClients();
    EXPECT_EQ(comm.deleted, 2);
    EXPECT_EQ(comm.KeyCount(), 1u);
    comm.refuse = true;
    EXPECT_FALSE(comm.GetClient({0, 8, 8, 0}));
    EXPECT_EQ(comm.KeyCount(), 2u);
    EXPECT_TRUE(MapIsFree(comm));
}

TEST(ClientMap, FacadeWithoutLibraryGivesKindTwoNoSlot)
{
    // No agent library, whatever the program's folder holds.
    XaAgentBinding::SetLibraryPath("/nonexistent/libXaAgent.so");
    CXaAgentFacde facade;
    int capability = 0;
    // With no library, the facade still reports success and capability 7, but listing cameras
    // fails.
    EXPECT_TRUE(facade.GetPlaybackCapability(capability));
    EXPECT_EQ(capability, 7);
    std::vector<std::string> names;
    std::vector<uint32_t> ids;
    EXPECT_FALSE(facade.ListCameras(names, ids));
    std::vector<PlaybackClipEntry> clips;
    XaspStreamFormat format;
    // A key whose device is no camera gets an adapter, which cannot play.
    for (int kind : {0, 1, 2}) {
        ClientLease client = facade.GetClient({0, 7, 3, kind});
        ASSERT_TRUE(client);
        auto* adapter = dynamic_cast<CPlaybackStreamClientAdapter*>(client.get());
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(adapter->Controller(), nullptr);
        client.Release();
        // Only kind 2 gets 1 from SendPlaybackCommand; kinds 0 and 1 get 0, because the adapter
        // has no controller.
        EXPECT_EQ(facade.SendPlaybackCommand({0, 7, 3, kind}, CFileDateTime(kStart), CFileDateTime(kStart + kHour),
                                             clips, format),
                  kind == 2 ? 1 : 0);
        int has = 0;
        EXPECT_FALSE(facade.HasPlaybackSlot(kind, has));
    }
    // Unlike CloseClients above, CloseAllClients also removes the keys.
    facade.CloseAllClients();
    EXPECT_EQ(facade.KeyCount(), 0u);
}
