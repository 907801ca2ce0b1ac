// The streaming engine stand-in's playback player through its exports,
// against fake_xasp_server serving an all-intra H.264 stream as a recording
// (--start-time): pictures after a seek, steps, play and pause must match
// ffmpeg's framemd5 of the served file from the sought picture on, with the
// start flag only on the first picture after an open or a seek; thumbnails
// must equal ffmpeg's scale filter of the asked picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "agent/api/ClientEngine.h"
#include "agent/core/DynamicLibrary.h"
#include "agent/core/Time64.h"
#include "tests/peers/xasp/XaspTestMedia.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"
#include "tools/streampack/AccessUnitReader.h"

namespace engine_playback_test {
using namespace xatest;

namespace {

constexpr int64_t kStart = 1700000000; // Unix seconds of picture 0
// Passed to the server as --fps; with kTicks per second, pictures are 1000000 ticks apart.
constexpr int kFps = 10;
constexpr int kFrames = 20;
constexpr int64_t kTicks = 10000000;

// For example, TimeOf(5) is 5 × 10000000 / 10 = 5000000 ticks after TimeOf(0).
time64_t TimeOf(int picture)
{
    return kTime64UnixEpoch + kStart * kTicks + picture * kTicks / kFps;
}

// One delivered picture; bytes holds its raw data only when the receiver's keepBytes is set, for
// byte-for-byte comparison with ffmpeg.
struct Picture {
    std::string md5;
    time64_t time = 0;
    bool start = false;
    int width = 0;
    int height = 0;
    std::string bytes;
};

class Receiver {
public:
    // Every picture is hashed; its bytes are copied too when keepBytes is set.
    static void OnVideo(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                        IPBPlayer::frameInfo info, void* context)
    {
        auto* self = static_cast<Receiver*>(context);
        std::lock_guard lock(self->m_lock);
        const auto* data = static_cast<const uint8_t*>(frame.Data());
        Picture picture{xastream::Md5Hex(data, static_cast<size_t>(size)), time, info.startFlag != 0, width, height,
                        {}};
        if (self->keepBytes)
            picture.bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
        self->m_pictures.push_back(std::move(picture));
        self->m_changed.notify_all();
    }
    static void OnStatus(int status, void* context)
    {
        auto* self = static_cast<Receiver*>(context);
        std::lock_guard lock(self->m_lock);
        self->m_statuses.push_back(status);
        self->m_changed.notify_all();
    }
    bool WaitForPictures(size_t count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_pictures.size() >= count; });
    }
    // Counts occurrences of one status value, so repeated error statuses can be awaited one by
    // one: the first seek outside the recording waits for 1, the second for 2.
    bool WaitForStatusCount(int status, size_t count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] {
            return static_cast<size_t>(std::count(m_statuses.begin(), m_statuses.end(), status)) >= count;
        });
    }
    std::vector<Picture> Pictures()
    {
        std::lock_guard lock(m_lock);
        return m_pictures;
    }
    std::vector<int> Statuses()
    {
        std::lock_guard lock(m_lock);
        return m_statuses;
    }
    // Read by OnVideo; the tests set it before opening the session, so it does not change while
    // callbacks run.
    bool keepBytes = false;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Picture> m_pictures;
    std::vector<int> m_statuses;
};

// The player made and released through the exports of the loaded engine.
struct Player {
    // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a constructor; a
    // missing export leaves player null, which each test checks.
    Player()
    {
        const auto create = library.Entry<CreatePlayBackPlayerFunction>(kCreatePlayBackPlayerExport);
        EXPECT_NE(create, nullptr);
        if (create != nullptr)
            player = create();
    }
    // release must null the pointer; the library member is destroyed only after this body, so the
    // export is still loaded here.
    ~Player()
    {
        const auto release = library.Entry<ReleasePlayBackPlayerFunction>(kReleasePlayBackPlayerExport);
        EXPECT_NE(release, nullptr);
        if (release != nullptr) {
            release(&player);
            EXPECT_EQ(player, nullptr);
        }
    }
    // Declared before player, so the library is loaded before the constructor body looks up the
    // export.
    CDynamicLibrary library{kEngineLibraryName};
    IPBPlayer* player = nullptr;
};

// fake_xasp_server serving `file` as a recording from kStart.
struct Server {
    explicit Server(const std::string& file)
    {
        // The server's arguments: the file, its frame rate and the Unix second of picture 0, which
        // TimeOf also uses.
        EXPECT_TRUE(child.Start({XA_FAKE_XASP_SERVER, "--file", file, "--fps", std::to_string(kFps), "--start-time",
                                 std::to_string(kStart), "--until-stdin-closes"}));
        std::string line;
        EXPECT_TRUE(child.ReadLine(line, 30000));
        EXPECT_EQ(line.rfind("port ", 0), 0u) << line;
        // The first line must be "port N"; the number after its five characters "port " is the
        // port to connect to. Startup gets up to 30 s.
        port = std::atoi(line.substr(5).c_str());
        // The second line is read and dropped.
        child.ReadLine(line, 5000); // "serving ..."
    }
    ChildProcess child;
    int port = 0;
};

// A video session for device 1 on localhost; the thumbnail and RecordCommand tests change copies
// of it.
SConnectSessionInfo RecordFor(int port)
{
    SConnectSessionInfo record;
    record.SetHostAddress("127.0.0.1");
    record.port = port;
    record.SetUserName("admin");
    record.SetPassword("admin");
    record.deviceId = 1;
    record.targetServerId = 5;
    record.originalServerId = 5;
    record.sessionType = kEngineSessionVideo;
    return record;
}

// All-intra H.264, made once per process.
const XaspTestMedia& IntraMedia(std::string& file)
{
    // Statics keep the file and its md5s for the whole process, so every test shares one encode.
    static TempDir folder;
    static XaspTestMedia media;
    static std::string path;
    // path is set before the build, so a failed build is not retried: later calls get the same
    // path and whatever media holds, and the callers' md5 count checks fail.
    if (path.empty()) {
        path = folder.File("intra.h264");
        std::string error;
        if (!MakeXaspTestMedia("h264", "176x144", kFrames, path, media, &error, 1))
            ADD_FAILURE() << error;
    }
    file = path;
    return media;
}

} // namespace

TEST(EnginePlaybackPlayer, SeekStepsPlayAndPauseFollowTheRecording)
{
    std::string file;
    const XaspTestMedia& media = IntraMedia(file);
    ASSERT_EQ(media.md5s.size(), static_cast<size_t>(kFrames));
    Server server(file);
    Player engine;
    ASSERT_NE(engine.player, nullptr);
    IPBPlayer& player = *engine.player;
    Receiver receiver;
    const SConnectSessionInfo record = RecordFor(server.port);
    int handle = 0;
    ASSERT_TRUE(player.Open(&handle, &record, &Receiver::OnVideo, &receiver, nullptr, nullptr, &Receiver::OnStatus,
                            &receiver));
    ASSERT_NE(handle, 0);
    EXPECT_EQ(player.GetSessionCount(), 1);
    // The codec name is read only after the session reports the codec as known.
    ASSERT_TRUE(receiver.WaitForStatusCount(EngineStatus::kCodecKnown, 1));
    char codec[kEngineCodecNameSize];
    player.GetCodecName(handle, codec);
    EXPECT_STREQ(codec, "H264");

    // Paused, a seek shows the sought picture; steps go one picture on.
    player.Seek(TimeOf(10));
    // Paused, the seek alone delivers picture 10.
    ASSERT_TRUE(receiver.WaitForPictures(1));
    player.StepForward();
    ASSERT_TRUE(receiver.WaitForPictures(2));
    // The overload taking the handle steps the same session, to picture 12.
    player.StepForward(handle);
    ASSERT_TRUE(receiver.WaitForPictures(3));
    // Played to the end, fast.
    player.SetSpeed(16);
    // GetSpeed reports the speed just set.
    EXPECT_EQ(player.GetSpeed(), 16.0f);
    player.Play();
    // Ten in all: pictures 10, 11 and 12 already shown, then 13 to 19 while playing, where the
    // recording ends.
    ASSERT_TRUE(receiver.WaitForPictures(10));
    player.Pause();
    // Play stops at the last picture, 19, so the play time is its time.
    EXPECT_EQ(player.GetPlayTime(), TimeOf(kFrames - 1));
    // A seek between pictures goes to the next one; a step back to the one
    // before.
    player.Seek(TimeOf(5) - kTicks / 50);
    ASSERT_TRUE(receiver.WaitForPictures(11));
    player.StepBackward();
    ASSERT_TRUE(receiver.WaitForPictures(12));
    player.StepForward();
    ASSERT_TRUE(receiver.WaitForPictures(13));

    std::vector<int> expected;
    for (int k = 10; k < kFrames; ++k)
        expected.push_back(k);
    // After 10 to 19 come 5 (the seek), 4 (the step back) and 5 (the step forward): 13 deliveries.
    expected.insert(expected.end(), {5, 4, 5});
    const auto pictures = receiver.Pictures();
    ASSERT_EQ(pictures.size(), expected.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "delivery " << i << ", picture " << expected[i]);
        EXPECT_EQ(pictures[i].md5, media.md5s[static_cast<size_t>(expected[i])]);
        EXPECT_EQ(pictures[i].time, TimeOf(expected[i]));
        // Start is set only at delivery 0 (the first seek after the open) and 10 (the seek to 5);
        // steps and play never set it.
        EXPECT_EQ(pictures[i].start, i == 0 || i == 10);
        EXPECT_EQ(pictures[i].width, media.width);
        EXPECT_EQ(pictures[i].height, media.height);
    }
    EXPECT_EQ(player.GetPlayTime(), TimeOf(5));
    // The test expects this value to equal the number of pictures delivered so far, 13.
    EXPECT_EQ(player.GetPlayerValue28(), static_cast<int64_t>(expected.size()));

    // Outside the recording, before and after: the stream's error status,
    // and no picture.
    player.Seek(TimeOf(kFrames) + kTicks);
    ASSERT_TRUE(receiver.WaitForStatusCount(PlaybackStatus::kStreamError, 1));
    player.Seek(TimeOf(0) - kTicks);
    ASSERT_TRUE(receiver.WaitForStatusCount(PlaybackStatus::kStreamError, 2));
    // Back inside, the stream plays again from there.
    player.Seek(TimeOf(2));
    ASSERT_TRUE(receiver.WaitForPictures(14));
    // After the errors the session still works, and the first picture after the seek carries the
    // start flag again.
    EXPECT_EQ(receiver.Pictures().back().md5, media.md5s[2]);
    EXPECT_TRUE(receiver.Pictures().back().start);

    // Backward from picture 3: 2, 1, 0, and there it stays.
    player.Seek(TimeOf(3));
    ASSERT_TRUE(receiver.WaitForPictures(15));
    // From picture 3, reverse play gives 2, 1 and 0, deliveries 15 to 17.
    player.PlayReverse();
    ASSERT_TRUE(receiver.WaitForPictures(18));
    player.Pause();
    const auto backward = receiver.Pictures();
    for (int i = 0; i < 4; ++i) {
        // Delivery 14 is the seek's picture 3, flagged as a start; 15 to 17 are 2, 1 and 0 without
        // the flag.
        EXPECT_EQ(backward[14 + static_cast<size_t>(i)].md5, media.md5s[static_cast<size_t>(3 - i)]) << i;
        EXPECT_EQ(backward[14 + static_cast<size_t>(i)].start, i == 0) << i;
    }

    EXPECT_TRUE(player.Close(&handle));
    EXPECT_EQ(handle, 0);
    // Close zeroed the handle, so closing again with it fails.
    EXPECT_FALSE(player.Close(&handle));
    EXPECT_EQ(player.GetSessionCount(), 0);
    // Still 18 in total: reverse play stopped at picture 0 instead of repeating it.
    EXPECT_EQ(receiver.Pictures().size(), 18u);
}

TEST(EnginePlaybackPlayer, RecordCommandMovesASessionToAnotherServerAtTheNextPicture)
{
    std::string file;
    const XaspTestMedia& media = IntraMedia(file);
    // The folder lives for the whole process; the other recording is encoded again each time this
    // test runs.
    static TempDir folder;
    XaspTestMedia other;
    std::string error;
    const std::string otherFile = folder.File("other.h264");
    // The other recording is 160x120, so a picture from it differs from the first server's in
    // width as well as md5.
    ASSERT_TRUE(MakeXaspTestMedia("h264", "160x120", kFrames, otherFile, other, &error, 1)) << error;
    Server first(file);
    Server second(otherFile);
    Player engine;
    ASSERT_NE(engine.player, nullptr);
    Receiver receiver;
    const SConnectSessionInfo record = RecordFor(first.port);
    int handle = 0;
    ASSERT_TRUE(engine.player->Open(&handle, &record, &Receiver::OnVideo, &receiver, nullptr, nullptr,
                                    &Receiver::OnStatus, &receiver));
    engine.player->Seek(TimeOf(4));
    ASSERT_TRUE(receiver.WaitForPictures(1));
    SExportItem item;
    item.session = RecordFor(second.port);
    item.session.targetServerId = 9;
    // An unknown handle is refused.
    EXPECT_FALSE(engine.player->RecordCommand(handle + 100, item, 0, 0, 0, 0, 0));
    // The item's session points at the second server, with target server id 9.
    ASSERT_TRUE(engine.player->RecordCommand(handle, item, 0, 0, 0, 0, 0));
    ASSERT_TRUE(receiver.WaitForPictures(2));
    engine.player->StepForward();
    ASSERT_TRUE(receiver.WaitForPictures(3));
    const auto pictures = receiver.Pictures();
    EXPECT_EQ(pictures[0].md5, media.md5s[4]);
    // The move takes effect at the next picture: after picture 4 from the first server comes
    // picture 5 from the second, flagged as a start.
    EXPECT_EQ(pictures[1].md5, other.md5s[5]);
    EXPECT_EQ(pictures[1].width, 160);
    EXPECT_TRUE(pictures[1].start);
    EXPECT_EQ(pictures[2].md5, other.md5s[6]);
    // Stepping after the move goes on with the second server's picture 6, without the start flag.
    EXPECT_FALSE(pictures[2].start);
    EXPECT_TRUE(engine.player->Close(&handle));
}

TEST(EnginePlaybackPlayer, ThumbnailEqualsFfmpegScaleOfTheAskedPicture)
{
    std::string file;
    const XaspTestMedia& media = IntraMedia(file);
    Server server(file);
    Player engine;
    ASSERT_NE(engine.player, nullptr);
    Receiver receiver;
    receiver.keepBytes = true;
    SConnectSessionInfo record = RecordFor(server.port);
    // The asked thumbnail size; the delivered picture must have these dimensions, not the
    // recording's 176x144.
    record.thumbnailWidth = 320;
    record.thumbnailHeight = 240;
    record.thumbnailFlag = 1;
    int handle = 0;
    // Without a thumbnail session nothing is asked.
    EXPECT_FALSE(engine.player->RequestThumbnail(TimeOf(7)));
    ASSERT_TRUE(engine.player->OpenThumbnail(&handle, &record, &Receiver::OnVideo, &receiver, &Receiver::OnStatus,
                                             &receiver));
    ASSERT_NE(handle, 0);
    // With a thumbnail session open, a request is accepted and delivers one picture, stamped with
    // the asked time.
    EXPECT_TRUE(engine.player->RequestThumbnail(TimeOf(7)));
    ASSERT_TRUE(receiver.WaitForPictures(1));
    const Picture picture = receiver.Pictures().front();
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 240);
    EXPECT_EQ(picture.time, TimeOf(7));

    std::string expected;
    // select=eq(n,7) keeps decoded picture 7 (the comma is escaped for the filter graph), then
    // scales it with fast_bilinear to the thumbnail size.
    const std::string filter = "select=eq(n\\,7),scale=320:240:flags=fast_bilinear";
    ASSERT_TRUE(RunFfmpeg("-i " + ShellQuote(file) + " -vf " + ShellQuote(filter) +
                              " -frames:v 1 -f rawvideo -pix_fmt yuv420p -",
                          &expected));
    // yuv420p at 320x240 is 76800 luma bytes plus two 19200-byte chroma planes: 115200 = 76800 × 3
    // / 2.
    ASSERT_EQ(expected.size(), 320u * 240u * 3 / 2);
    // Compared byte for byte, since keepBytes holds the raw picture.
    EXPECT_TRUE(picture.bytes == expected);
    EXPECT_EQ(media.md5s.size(), static_cast<size_t>(kFrames));

    // Outside the recording: the error status, no picture.
    EXPECT_TRUE(engine.player->RequestThumbnail(TimeOf(kFrames + 5)));
    ASSERT_TRUE(receiver.WaitForStatusCount(PlaybackStatus::kStreamError, 1));
    EXPECT_EQ(receiver.Pictures().size(), 1u);
    EXPECT_TRUE(engine.player->Close(&handle));
}

// A recording with B-frames: the decoder gives each picture out only after
// the next few have come, so the last ones come only when the stream is
// drained at the recording's end. Played to the end, and as thumbnails, they
// must all be there.
TEST(EnginePlaybackPlayer, TheLastPicturesOfARecordingWithBFramesAreShown)
{
    TempDir folder;
    const std::string file = folder.File("bframes.h264");
    // A key picture at every second, where a seek starts the stream.
    ASSERT_EQ(MakeTestVideo("176x144", kFrames,
                            "-c:v libx264 -bf 3 -x264-params keyint=" + std::to_string(kFps) + ":min-keyint=" +
                                std::to_string(kFps) + ":scenecut=0 -pix_fmt yuv420p -f h264",
                            file),
              0);
    const std::vector<std::string> md5s = FileFrameMd5s(file, "-pix_fmt yuv420p");
    ASSERT_EQ(md5s.size(), static_cast<size_t>(kFrames));
    Server server(file);
    Player engine;
    ASSERT_NE(engine.player, nullptr);
    IPBPlayer& player = *engine.player;
    Receiver receiver;
    const SConnectSessionInfo record = RecordFor(server.port);
    int handle = 0;
    ASSERT_TRUE(player.Open(&handle, &record, &Receiver::OnVideo, &receiver, nullptr, nullptr, &Receiver::OnStatus,
                            &receiver));
    // The seek lands on key picture 10, so decoding needs nothing from before it.
    player.Seek(TimeOf(10));
    ASSERT_TRUE(receiver.WaitForPictures(1));
    player.SetSpeed(16);
    player.Play();
    // Ten pictures, 10 to 19; the last few come only if the decoder is drained at the recording's
    // end.
    ASSERT_TRUE(receiver.WaitForPictures(kFrames - 10)) << receiver.Pictures().size() << " pictures";
    player.Pause();
    const auto pictures = receiver.Pictures();
    ASSERT_EQ(pictures.size(), static_cast<size_t>(kFrames - 10));
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "picture " << 10 + i);
        EXPECT_EQ(pictures[i].md5, md5s[10 + i]);
        EXPECT_EQ(pictures[i].time, TimeOf(static_cast<int>(10 + i)));
    }
    EXPECT_EQ(player.GetPlayTime(), TimeOf(kFrames - 1));
    EXPECT_TRUE(player.Close(&handle));

    Receiver thumbnails;
    thumbnails.keepBytes = true;
    SConnectSessionInfo thumbnailRecord = RecordFor(server.port);
    thumbnailRecord.thumbnailWidth = 320;
    thumbnailRecord.thumbnailHeight = 240;
    thumbnailRecord.thumbnailFlag = 1;
    // Close zeroed handle, so it is reused for the thumbnail session.
    ASSERT_TRUE(player.OpenThumbnail(&handle, &thumbnailRecord, &Receiver::OnVideo, &thumbnails, &Receiver::OnStatus,
                                     &thumbnails));
    // Asks for the last picture, 19, which the decoder gives out only when it is drained.
    EXPECT_TRUE(player.RequestThumbnail(TimeOf(kFrames - 1)));
    ASSERT_TRUE(thumbnails.WaitForPictures(1)) << "statuses " << thumbnails.Statuses().size();
    EXPECT_EQ(thumbnails.Pictures().front().time, TimeOf(kFrames - 1));
    std::string expected;
    // The same filter as in the thumbnail test, applied to picture 19.
    const std::string filter =
        "select=eq(n\\," + std::to_string(kFrames - 1) + "),scale=320:240:flags=fast_bilinear";
    ASSERT_TRUE(RunFfmpeg("-i " + ShellQuote(file) + " -vf " + ShellQuote(filter) +
                              " -frames:v 1 -f rawvideo -pix_fmt yuv420p -",
                          &expected));
    EXPECT_TRUE(thumbnails.Pictures().front().bytes == expected);
    EXPECT_TRUE(player.Close(&handle));
}
}  // namespace engine_playback_test
