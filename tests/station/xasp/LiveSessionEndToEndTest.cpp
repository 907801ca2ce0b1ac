// Live sessions end to end: the station's XASP live client against the fake
// recording server serving ffmpeg-made streams, decoded by the station's
// decoders; every picture must match ffmpeg's own framemd5 of the file.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/I420Picture.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspTestMedia.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tools/streampack/AccessUnitReader.h"
#include "xasp/XASPClient.h"
#include "xasp/XASPLiveClient.h"
#include "xasp/XASPLiveClient2.h"

using namespace xatest;

namespace {

// The key of the media cache, ordered by codec first and then by size.
struct MediaKey {
    std::string codec;
    std::string size;
    bool operator<(const MediaKey& other) const
    {
        // For example, {"h264","128x96"} sorts before {"h264","176x144"}, and both sort before
        // {"h265", anything}.
        return codec != other.codec ? codec < other.codec : size < other.size;
    }
};

// Each stream is made once per test program.
const XaspTestMedia& Media(const std::string& codec, const std::string& size = "176x144")
{
    // The statics live for the whole test program, so the made files stay in the folder, and the
    // mutex serialises lookups and creation.
    static std::mutex lock;
    static TempDir folder;
    static std::map<MediaKey, XaspTestMedia> made;
    std::lock_guard guard(lock);
    const MediaKey key{codec, size};
    auto found = made.find(key);
    // The returned reference stays valid after later insertions, because std::map never moves its
    // elements.
    if (found != made.end())
        return found->second;
    XaspTestMedia media;
    std::string error;
    // A failure to make the stream throws with the maker's error text, which fails the test that
    // asked for it.
    if (!MakeXaspTestMedia(codec, size, 12, folder.File(codec + "_" + size), media, &error, 6))
        throw std::runtime_error(error);
    // Tests compare pictures to MD5s by position, so each frame must have exactly one ffmpeg MD5.
    if (media.md5s.size() != media.segment.frames.size())
        throw std::runtime_error("ffmpeg and the stream reader disagree on " + codec);
    return made.emplace(key, std::move(media)).first->second;
}

struct Picture {
    std::string md5;
    int width;
    int height;
};

// What the live view would get: every picture, with its MD5.
class Screen {
public:
    // context is the Screen given to SetCallbacks. The MD5 covers the full I420 buffer size for
    // the reported width and height, so a wrong size changes the hash.
    static void OnVideo(int channel, const uint8_t* picture, int width, int height, void* context)
    {
        auto* screen = static_cast<Screen*>(context);
        const size_t size = GetI420BufferSize(width, height);
        std::lock_guard lock(screen->m_lock);
        screen->channel = channel;
        screen->m_pictures.push_back({xastream::Md5Hex(picture, size), width, height});
        // Notifies while holding the lock, so WaitFor sees the new count as soon as it wakes.
        screen->m_changed.notify_all();
    }
    static void OnAudio(int, const uint8_t*, int, int, int, int, void*) {}

    // Returns false on timeout. The predicate is checked first, so pictures that arrived before
    // the call count.
    bool WaitFor(size_t count, int timeoutMs = 30000)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_pictures.size() >= count; });
    }
    // Returns a copy, so callers can read it while the callback keeps appending.
    std::vector<Picture> Pictures()
    {
        std::lock_guard lock(m_lock);
        return m_pictures;
    }
    std::vector<std::string> Md5s()
    {
        std::vector<std::string> md5s;
        for (const auto& p : Pictures())
            md5s.push_back(p.md5);
        return md5s;
    }
    // The channel of the latest picture, -1 until the first one arrives.
    int channel = -1;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Picture> m_pictures;
};

// A 5000 ms reply wait and a 10 ms receiver poll.
XaspLiveClientSettings QuickSettings()
{
    XaspLiveClientSettings settings;
    settings.replyWaitMs = 5000;
    settings.receiver.pollMs = 10;
    return settings;
}

// The live view's calling order on a connect command, up to Play.
std::unique_ptr<ILiveClient> Open(XaspFakeServer& server, int version, Screen& screen, int encryptType = 1,
                                  XaspLiveClientSettings settings = QuickSettings())
{
    CXASPClient serverClient;
    serverClient.SetLiveClientSettings(settings);
    if (version == 2)
        serverClient.SetVersion2Server();
    // The unique_ptr owns the returned live client from here on.
    std::unique_ptr<ILiveClient> live(serverClient.OpenLiveStream(server.Url() + "/live/1", 0, 1));
    live->SetUserSessionNo(9);
    live->SetPort(server.Port());
    live->SetChannelIndex(7);
    live->SetOwnerData(0);
    live->SetCallbacks(&Screen::OnVideo, &Screen::OnAudio, &screen);
    live->EnableAudioVideo(false, true);
    live->SetSkipKeyFrameWait(0);
    live->SetSetupTimeout(3000);
    live->SetClientGUID("{E2E}");
    live->SetStreamEncryptType(encryptType);
    // EXPECT rather than ASSERT, because gtest ASSERT macros only work in functions returning
    // void. A failed connect is reported, and the client is still returned.
    EXPECT_EQ(live->Connect(server.Url() + "/live/1"), 0);
    EXPECT_TRUE(live->CreateDecoder());
    // The format record must stay within 100 bytes, the size of the buffer in the size-change
    // test.
    EXPECT_LE(live->GetFormatRecordSize(), 100);
    return live;
}

// Server media options with the given header length, 32 by default, and paceFps set to -1.
XaspMediaOptions Unpaced(int headerLength = 32)
{
    XaspMediaOptions media;
    media.paceFps = -1;
    media.headerLength = headerLength;
    return media;
}

// Segments are kept in the given order, so the server sends them back to back in one stream.
XaspFakeStream StreamOf(const std::vector<const XaspTestMedia*>& parts)
{
    XaspFakeStream stream;
    for (const auto* part : parts)
        stream.segments.push_back(part->segment);
    return stream;
}

} // namespace

TEST(LiveSessionEndToEnd, PicturesMatchFfmpegForEveryCodecAndForm)
{
    struct Case {
        const char* codec;
        int version;
        int headerLength;
        int encryptType;
        bool scrambled;
        int expectedHeader;
    };
    // A scrambled session reports a header 4 bytes longer than the one served: 32 becomes 36 and
    // 56 becomes 60. Unscrambled sessions report the served length, and the version 1 raw case
    // reports 0.
    const Case cases[] = {
        {"h264", 1, 0, 1, false, 0},   // raw media
        {"h265", 2, 32, 1, true, 36},  // scrambled behind the short header
        {"mjpeg", 2, 56, 1, true, 60}, // scrambled behind the long header
        {"mpeg4", 2, 56, 0, false, 56}, // the client offers no scrambling
        {"h264", 2, 32, 0, false, 32},
    };
    for (const auto& c : cases) {
        const XaspTestMedia& media = Media(c.codec);
        // A headerLength of 0 still serves with 32; the version 1 session reports 0 all the same.
        XaspFakeServer server(StreamOf({&media}), Unpaced(c.headerLength ? c.headerLength : 32));
        Screen screen;
        auto live = Open(server, c.version, screen, c.encryptType);
        std::string codec;
        live->GetCodecName(codec);
        EXPECT_FALSE(codec.empty()) << c.codec;
        ASSERT_TRUE(live->Play()) << c.codec;
        // Waits for as many pictures as ffmpeg listed, then compares them in order.
        ASSERT_TRUE(screen.WaitFor(media.md5s.size())) << c.codec << " v" << c.version;
        EXPECT_EQ(screen.Md5s(), media.md5s) << c.codec << " v" << c.version;
        EXPECT_EQ(screen.channel, 7);
        EXPECT_EQ(live->GetVideoSize().width, media.width);
        EXPECT_EQ(live->GetVideoSize().height, media.height);
        EXPECT_TRUE(live->CheckMedia());
        EXPECT_TRUE(live->HasMedia());
        EXPECT_FALSE(live->IsStreamLost());
        // Received bytes count only the frame payloads, summed over every frame of the segment.
        uint32_t payloadBytes = 0;
        for (const auto& frame : media.segment.frames)
            payloadBytes += static_cast<uint32_t>(frame.payload.size());
        EXPECT_EQ(live->GetReceivedBytes(), payloadBytes) << c.codec;

        live->Disconnect();
        // Waits for the server to see the media end, so its session record is complete before it
        // is read.
        ASSERT_TRUE(server.WaitForMediaEnd(1, 5000));
        const auto session = server.Sessions().at(0);
        EXPECT_EQ(session.scrambled, c.scrambled) << c.codec;
        EXPECT_EQ(session.headerLength, c.expectedHeader) << c.codec;
        // Every case expects the same four acknowledge bytes.
        EXPECT_EQ(session.acknowledge, std::string("\x0F\x00\x00\xF0", 4)) << c.codec;
        // Each case has its own server, so exactly one TEARDOWN is expected per case.
        EXPECT_EQ(server.Requests("TEARDOWN").size(), 1u);
    }
}

TEST(LiveSessionEndToEnd, ANewPictureSizeMidStreamRestartsTheDecoder)
{
    const XaspTestMedia& large = Media("h264", "176x144");
    const XaspTestMedia& small = Media("h264", "128x96");
    XaspMediaOptions options = Unpaced(32);
    // The second record waits until every picture of the first size is on the
    // screen: a restarted decoder drops what its predecessor had queued.
    options.holdAfterFrames = static_cast<int>(large.segment.frames.size());
    XaspFakeServer server(StreamOf({&large, &small}), options);
    Screen screen;
    auto live = Open(server, 2, screen);
    ASSERT_TRUE(live->Play());
    ASSERT_TRUE(screen.WaitFor(large.md5s.size()));
    // Only now may the second, smaller segment and its format record be sent.
    server.ReleaseHold();
    ASSERT_TRUE(screen.WaitFor(large.md5s.size() + small.md5s.size()));

    auto expected = large.md5s;
    expected.insert(expected.end(), small.md5s.begin(), small.md5s.end());
    EXPECT_EQ(screen.Md5s(), expected);
    // The last picture has the width of the second segment.
    EXPECT_EQ(screen.Pictures().back().width, 128);
    // The stored format record is the second segment's, so the new record replaced the first.
    EXPECT_EQ(live->GetFormatRecordSize(), static_cast<int>(small.segment.formatRecord.size()));
    char record[100] = {};
    live->CopyFormatRecord(record, sizeof(record));
    EXPECT_EQ(std::string(record, small.segment.formatRecord.size()), small.segment.formatRecord);
}

TEST(LiveSessionEndToEnd, BitRateCountsTheBytesBetweenTwoCalls)
{
    const XaspTestMedia& media = Media("h264");
    XaspMediaOptions options = Unpaced();
    // The server stops after 4 frames, so the byte count can be sampled at a known point.
    options.holdAfterFrames = 4;
    XaspFakeServer server(StreamOf({&media}), options);
    Screen screen;
    auto live = Open(server, 1, screen);
    // Before Play no bytes have arrived, so the first call reads 0.
    EXPECT_FLOAT_EQ(live->UpdateBitrate(1000), 0.0f);
    ASSERT_TRUE(live->Play());

    uint32_t firstBytes = 0;
    for (int i = 0; i < 4; ++i)
        firstBytes += static_cast<uint32_t>(media.segment.frames[static_cast<size_t>(i)].payload.size());
    uint32_t allBytes = 0;
    for (const auto& frame : media.segment.frames)
        allBytes += static_cast<uint32_t>(frame.payload.size());

    const auto waitForBytes = [&](uint32_t bytes) {
        WaitUntil([&] { return live->GetReceivedBytes() >= bytes; });
        // The count is waited for and then checked for equality, so with the hold in place no
        // extra bytes slipped in.
        return live->GetReceivedBytes() == bytes;
    };
    ASSERT_TRUE(waitForBytes(firstBytes));
    EXPECT_FLOAT_EQ(live->UpdateBitrate(500), 0.0f) << "the first count only becomes the previous one";
    server.ReleaseHold();
    ASSERT_TRUE(waitForBytes(allBytes));
    // The bytes since the previous call, divided by 2000 and multiplied by 8; for example, 5000
    // bytes give 20.0.
    const float expected = static_cast<float>(allBytes - firstBytes) / 2000.0f * 8.0f;
    EXPECT_FLOAT_EQ(live->UpdateBitrate(2000), expected);
    EXPECT_FLOAT_EQ(live->GetBitrate(), expected);
}

TEST(LiveSessionEndToEnd, FrameRateFollowsTheDecodedPictures)
{
    const XaspTestMedia& media = Media("h264");
    XaspFakeServer server(StreamOf({&media}), Unpaced());
    // A clock that moves 100 ms for every picture: the 12th closes a window of
    // 1100 ms with 12 pictures.
    XaspLiveClientSettings settings = QuickSettings();
    auto calls = std::make_shared<std::atomic<uint32_t>>(0);
    // Each call to the clock advances it by 100, starting at 200000. The shared_ptr keeps the
    // counter alive inside the copied lambda.
    settings.ticks = [calls] { return 200000u + 100u * calls->fetch_add(1); };
    Screen screen;
    auto live = Open(server, 1, screen, 1, settings);
    ASSERT_TRUE(live->Play());
    ASSERT_TRUE(screen.WaitFor(media.md5s.size()));
    // A picture is counted right after it was handed to the screen; the rate
    // changes from 0 only when the 12th closes the first full window.
    WaitUntil([&] { return live->GetFrameRate() != 0.0f; });
    // 12 pictures over 1100 ms, about 10.909 per second.
    EXPECT_FLOAT_EQ(live->GetFrameRate(), 12.0f * 1000.0f / 1100.0f);
}

TEST(LiveSessionEndToEnd, PicturesOfAChannelTheLiveViewGaveAwayAreDropped)
{
    const XaspTestMedia& media = Media("h264");
    XaspFakeServer server(StreamOf({&media}), Unpaced());
    DebugCapture capture;
    // Refuses every picture; the previous check is kept so it can be put back.
    const auto previous = SetLiveClientHolderCheck([](void*, int, const ILiveClient*) { return false; });
    Screen screen;
    auto live = Open(server, 1, screen);
    ASSERT_TRUE(live->Play());
    // No picture reaches the screen, so the test waits for what the server sent instead.
    ASSERT_TRUE(server.WaitForFramesSent(static_cast<int>(media.segment.frames.size()), 5000));
    // The check stays refusing until every picture was decoded and dropped:
    // restored after the first drop, it would let the later ones through.
    const std::string dropped = "channel 07: the live client does not match";
    const auto drops = [&] {
        size_t count = 0;
        for (const auto& line : capture.Lines())
            count += line.find(dropped) != std::string::npos ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(WaitUntil([&] { return drops() >= media.md5s.size(); }));
    // Put back whether or not the wait succeeded, since EXPECT does not end the test.
    SetLiveClientHolderCheck(previous);
    EXPECT_EQ(drops(), media.md5s.size());
    // None of the dropped pictures reached the screen.
    EXPECT_TRUE(screen.Pictures().empty());
}

TEST(LiveSessionEndToEnd, AServerThatGoesAwayIsReportedLostOnceThenFailed)
{
    const XaspTestMedia& media = Media("h264");
    XaspMediaOptions options = Unpaced();
    options.fault = XaspMediaFault::CloseConnection;
    // The server closes the connection at frame 6.
    options.faultAtFrame = 6;
    XaspFakeServer server(StreamOf({&media}), options);
    Screen screen;
    auto live = Open(server, 2, screen);
    ASSERT_TRUE(live->Play());
    // Exactly the six pictures sent before the close are expected; the last line checks their
    // order and that no more came.
    ASSERT_TRUE(screen.WaitFor(6));
    WaitUntil([&] { return live->IsReceiverFailed(); });
    // The loss is reported true once and false on the next call, while the receiver stays failed.
    EXPECT_TRUE(live->IsStreamLost());
    EXPECT_FALSE(live->IsStreamLost());
    EXPECT_TRUE(live->IsReceiverFailed());
    EXPECT_EQ(screen.Md5s(), std::vector<std::string>(media.md5s.begin(), media.md5s.begin() + 6));
}
