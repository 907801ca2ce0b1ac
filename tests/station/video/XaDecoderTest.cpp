// The video decoder thread end to end: ffmpeg-made streams packed into
// payloads come out as the pictures ffmpeg itself decodes, with the turn,
// size changes, late items, key-frame rules, audio and the error log.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "decoder/DecoderErrorLog.h"
#include "decoder/DecoderSettings.h"
#include "decoder/PictureBufferPool.h"
#include "decoder/XaDecoder.h"
#include "decoder/XaMJPGDecoder.h"
#include "tests/station/video/VideoTestSupport.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tools/streampack/PayloadPacker.h"

namespace xa_decoder_test {
namespace {

using xastream::PackSubFrame;
using xatest::DecoderRun;
using xatest::GetTestStream;
using xatest::StreamKind;

constexpr uint16_t kKey = xastream::kTypeKey;
constexpr uint16_t kTurned = xastream::kTypeKeyTurned;
constexpr uint16_t kOther = xastream::kTypeOther;
constexpr uint16_t kAlaw = 0x4003; // G.711 A-law, 8 kHz mono

std::unique_ptr<CAVDecoder> NewDecoder()
{
    return std::make_unique<CXaDecoder>(3);
}

std::string Unit(const xatest::TestStream& stream, size_t i)
{
    return stream.units[i].bytes;
}

uint16_t TypeOf(const xatest::TestStream& stream, size_t i)
{
    return stream.units[i].key ? kKey : kOther;
}

TEST(XaDecoder, PicturesEqualFfmpegFramemd5)
{
    struct Case {
        StreamKind kind;
        const char* fourcc;
    };
    const Case cases[] = {
        {StreamKind::H264, "H264"},
        {StreamKind::H265, "H265"},
        {StreamKind::H265, "G265"},
        {StreamKind::Mpeg4, "XAM4"},
        {StreamKind::Mpeg4, "M4NP"},
        {StreamKind::MxpegKeys, "MXPG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fourcc);
        const auto& stream = GetTestStream(c.kind);
        DecoderRun run(NewDecoder(), c.fourcc, stream.width, stream.height);
        ASSERT_TRUE(run.opened());
        run.Start();
        run.PushUnits(stream.units, c.kind == StreamKind::MxpegKeys);
        run.Finish();
        const auto pictures = run.Pictures();
        ASSERT_EQ(pictures.size(), stream.md5s.size());
        EXPECT_EQ(run.Md5s(), stream.md5s);
        for (size_t i = 0; i < pictures.size(); ++i) {
            EXPECT_EQ(pictures[i].width, stream.width);
            EXPECT_EQ(pictures[i].height, stream.height);
            EXPECT_EQ(pictures[i].stamp, 40u * (i + 1));
            EXPECT_EQ(pictures[i].rate, 25000u);
        }
    }
}

// A stream that reorders its pictures keeps the last few in the codec until
// it ends; the drain hands them out before it returns, and the stream can go
// on from its next key picture.
TEST(XaDecoder, DrainDeliversThePicturesTheCodecHoldsBack)
{
    struct Case {
        StreamKind kind;
        const char* fourcc;
        bool allKeys;
    };
    const Case cases[] = {
        {StreamKind::H264Reordered, "H264", false},
        {StreamKind::H265Reordered, "H265", false},
        {StreamKind::H264, "H264", false},
        {StreamKind::MxpegKeys, "MXPG", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fourcc + std::string(c.kind == StreamKind::H264 ? " without B-frames" : ""));
        const auto& stream = GetTestStream(c.kind);
        DecoderRun run(NewDecoder(), c.fourcc, stream.width, stream.height);
        ASSERT_TRUE(run.opened());
        EXPECT_EQ(run.decoder().Drain(), 0) << "not started";
        run.Start();
        run.PushUnits(stream.units, c.allKeys);
        ASSERT_EQ(run.decoder().Drain(), 1);
        EXPECT_EQ(run.Md5s(), stream.md5s);
        run.PushUnits(stream.units, c.allKeys);
        ASSERT_EQ(run.decoder().Drain(), 1);
        std::vector<std::string> twice = stream.md5s;
        twice.insert(twice.end(), stream.md5s.begin(), stream.md5s.end());
        EXPECT_EQ(run.Md5s(), twice);
        run.Finish();
        EXPECT_EQ(run.Pictures().size(), twice.size());
    }
}

TEST(XaDecoder, ThreadHasAtLeastOneMiBOfStack)
{
    const auto& stream = GetTestStream(StreamKind::H264);
    DecoderRun run(NewDecoder(), "H264", stream.width, stream.height);
    std::atomic<size_t> stack{0};
    run.onDelivery = [&stack](const DecodedFrameInfo&) {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0)
            return;
        size_t size = 0;
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
        stack = size;
    };
    run.Start();
    run.PushUnits({stream.units.front()});
    run.Finish();
    EXPECT_GE(stack.load(), 1024u * 1024u);
}

// Both decoders decode below the render thread: batch scheduling, ten nice
// steps under the thread that started them (at most 19).
TEST(XaDecoder, DecoderThreadsRunBelowTheRenderPath)
{
    struct Case {
        std::unique_ptr<CAVDecoder> decoder;
        const char* fourcc;
        StreamKind kind;
    };
    Case cases[] = {{NewDecoder(), "H264", StreamKind::H264},
                    {std::make_unique<CXaMJPGDecoder>(4), "XAMJ", StreamKind::MjpegJ422}};
    errno = 0;
    const int starterNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    ASSERT_EQ(errno, 0);
    for (Case& c : cases) {
        SCOPED_TRACE(c.fourcc);
        const auto& stream = GetTestStream(c.kind);
        DecoderRun run(std::move(c.decoder), c.fourcc, stream.width, stream.height);
        std::atomic<int> policy{-1};
        std::atomic<int> nice{-100};
        run.onDelivery = [&](const DecodedFrameInfo&) {
            policy = sched_getscheduler(0);
            nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        };
        run.Start();
        run.PushUnits({stream.units.front()}, c.kind != StreamKind::H264);
        run.Finish();
        EXPECT_EQ(policy.load(), SCHED_BATCH);
        EXPECT_EQ(nice.load(), std::min(starterNice + 10, 19));
    }
}

TEST(XaDecoder, OpenTakesOnlyItsCodecs)
{
    const std::string records[] = {"XAMJ", "h264", "VP80", ""};
    for (const auto& fourcc : records) {
        CXaDecoder decoder(1);
        const std::string record = xastream::MakeFormatRecord(fourcc, 176, 144, false);
        EXPECT_EQ(decoder.Open(reinterpret_cast<const uint8_t*>(record.data()), static_cast<int>(record.size())), 0)
            << fourcc;
        EXPECT_EQ(decoder.Start(), 0);
    }
    CXaDecoder decoder(1);
    const std::string record = xastream::MakeFormatRecord("H264", 176, 144, false);
    const auto* bytes = reinterpret_cast<const uint8_t*>(record.data());
    EXPECT_EQ(decoder.Open(bytes, 9), 0); // too short to hold the height
    EXPECT_EQ(decoder.Open(bytes, static_cast<int>(record.size())), 1);
    EXPECT_EQ(decoder.Open(bytes, static_cast<int>(record.size())), 0); // has a codec binding already
    int w = 0, h = 0;
    decoder.GetVideoSize(&w, &h);
    EXPECT_EQ(w, 176);
    EXPECT_EQ(h, 144);
}

TEST(XaDecoder, TurnedKeyFrameTurnsUntilTheNextPlainKeyFrame)
{
    const auto& stream = GetTestStream(StreamKind::H264); // key pictures at 0 and 4
    const auto turned = xatest::StreamMd5s(stream, "-vf hflip,vflip");
    DecoderRun run(NewDecoder(), "H264", stream.width, stream.height);
    run.Start();
    for (size_t i = 0; i < stream.units.size(); ++i)
        run.Push(PackSubFrame(i == 0 ? kTurned : TypeOf(stream, i), 40, Unit(stream, i)), {static_cast<uint32_t>(40 * (i + 1))});
    run.Finish();
    std::vector<std::string> expected(turned.begin(), turned.begin() + 4);
    expected.insert(expected.end(), stream.md5s.begin() + 4, stream.md5s.end());
    EXPECT_EQ(run.Md5s(), expected);
}

// The codec library behind a decoder, with a record of the sessions begun.
struct BeginSpy {
    static inline std::vector<std::pair<int, int>> sizes;
    static int Begin(XA_CODEC_HANDLE handle, uint32_t type, int w, int h)
    {
        if (type == kCodecH264)
            sizes.emplace_back(w, h);
        return LinkedXaCodec().codecDecompressBegin(handle, type, w, h);
    }
    static const XaCodecEntryPoints& Entries()
    {
        static XaCodecEntryPoints entries = [] {
            XaCodecEntryPoints e = LinkedXaCodec();
            e.codecDecompressBegin = &Begin;
            return e;
        }();
        return entries;
    }
};

class SpiedDecoder : public CXaDecoder {
public:
    SpiedDecoder() : CXaDecoder(5) {}

protected:
    std::unique_ptr<CXaDecompressor> MakeBinding() override
    {
        return std::make_unique<CXaDecompressor>(BeginSpy::Entries());
    }
};

TEST(XaDecoder, KeyFrameOfAnotherSizeRestartsTheSession)
{
    const auto& large = GetTestStream(StreamKind::H264);
    const auto& small = GetTestStream(StreamKind::H264Small);
    BeginSpy::sizes.clear();
    DecoderRun run(std::make_unique<SpiedDecoder>(), "H264", large.width, large.height);
    run.Start();
    run.PushUnits(large.units);
    run.PushUnits(small.units);
    run.PushUnits(large.units);
    run.Finish();
    auto expected = large.md5s;
    expected.insert(expected.end(), small.md5s.begin(), small.md5s.end());
    expected.insert(expected.end(), large.md5s.begin(), large.md5s.end());
    EXPECT_EQ(run.Md5s(), expected);
    // Start begins with the format record's size while the session size is
    // still the initial 352 x 288, so the first key picture begins once more;
    // after that one restart per change of size, none for the same size.
    const std::vector<std::pair<int, int>> begun = {{176, 144}, {176, 144}, {128, 96}, {176, 144}};
    EXPECT_EQ(BeginSpy::sizes, begun);
    int w = 0, h = 0;
    run.decoder().GetVideoSize(&w, &h);
    EXPECT_EQ(w, 176);
    EXPECT_EQ(h, 144);
}

// Pictures handed over by exchange: the receiver takes the decoder's buffer
// and gives one of its own (filled with other bytes) in return, which the
// decoder decodes the next pictures into. Every picture, taken or left to the
// callback, equals ffmpeg's, across changes of size; MxPEG, whose codec keeps
// its buffer, delivers through the callback only.
TEST(XaDecoder, PicturesHandedOverByExchangeEqualFfmpegFramemd5)
{
    const auto& large = GetTestStream(StreamKind::H264);
    const auto& small = GetTestStream(StreamKind::H264Small);
    const auto& mxpeg = GetTestStream(StreamKind::MxpegKeys);
    struct Case {
        const char* fourcc;
        const xatest::TestStream& first;
        std::vector<const xatest::TestStream*> streams;
        bool allKeys;
        bool handsOver;
    } cases[] = {
        {"H264", large, {&large, &small, &large}, false, true},
        {"MXPG", mxpeg, {&mxpeg}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourcc);
        DecoderRun run(NewDecoder(), c.fourcc, c.first.width, c.first.height);
        ASSERT_TRUE(run.opened());
        run.TakePictures([](int offer) { return offer % 3 != 2; }); // every third left to the callback
        run.Start();
        std::vector<std::string> expected;
        for (const auto* stream : c.streams) {
            run.PushUnits(stream->units, c.allKeys);
            expected.insert(expected.end(), stream->md5s.begin(), stream->md5s.end());
        }
        run.Finish();
        EXPECT_EQ(run.Md5s(), expected);
        int handedOver = 0;
        for (const auto& picture : run.Pictures())
            handedOver += picture.handedOver ? 1 : 0;
        if (c.handsOver)
            EXPECT_EQ(handedOver, static_cast<int>(expected.size() - expected.size() / 3));
        else
            EXPECT_EQ(handedOver, 0);
    }
}

// Where the receiver keeps a picture and gives no buffer back (the store does
// while the picture it replaces is on show), the decoder takes one from the
// pool, or makes one, for its next picture: every picture still equals
// ffmpeg's, across changes of size, and none is lost.
TEST(XaDecoder, PicturesTakenWithoutABufferBackEqualFfmpegFramemd5)
{
    const auto& large = GetTestStream(StreamKind::H264);
    const auto& small = GetTestStream(StreamKind::H264Small);
    CPictureBufferPool::Shared().Clear();
    DecoderRun run(NewDecoder(), "H264", large.width, large.height);
    ASSERT_TRUE(run.opened());
    run.TakePictures([](int) { return true; });
    run.giveBack = [](int offer) { return offer % 3 == 0; };
    run.Start();
    std::vector<std::string> expected;
    for (const auto* stream : {&large, &small, &large}) {
        run.PushUnits(stream->units, false);
        expected.insert(expected.end(), stream->md5s.begin(), stream->md5s.end());
    }
    run.Finish();
    EXPECT_EQ(run.Md5s(), expected);
    for (const auto& picture : run.Pictures())
        EXPECT_TRUE(picture.handedOver);
}

// A cropped stream (coded 176x112, shown 168x100) whose pictures go by
// exchange: the buffers that come back in the shown picture's size are
// decoded into as they are, not grown (and copied) again at every key
// picture for the coded size. Each picture still equals ffmpeg's.
TEST(XaDecoder, KeyPicturesOfACroppedStreamKeepTheBuffersHandedBack)
{
    const auto& stream = GetTestStream(StreamKind::H264Cropped);
    DecoderRun run(NewDecoder(), "H264", stream.width, stream.height);
    ASSERT_TRUE(run.opened());
    run.TakePictures([](int) { return true; });
    run.Start();
    run.PushUnits(stream.units, false);
    run.PushUnits(stream.units, false);
    run.Finish();
    std::vector<std::string> expected = stream.md5s;
    expected.insert(expected.end(), stream.md5s.begin(), stream.md5s.end());
    EXPECT_EQ(run.Md5s(), expected);
    const auto& pictures = run.Pictures();
    ASSERT_EQ(pictures.size(), expected.size());
    // The first picture leaves in the decoder's own buffer; every later one
    // in a buffer the receiver gave, of exactly the shown picture's size.
    for (size_t i = 1; i < pictures.size(); ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        EXPECT_TRUE(pictures[i].handedOver);
        EXPECT_EQ(pictures[i].size, 168 * 100 * 3 / 2);
        EXPECT_EQ(pictures[i].capacity, size_t(pictures[i].size));
    }
}

// A decoder whose pictures go by exchange holds no picture buffer at rest: the
// buffer it got back goes to the program's pool after each item and comes
// back from it before the next, so the pool holds one buffer per resting
// decoder and none while a lone decoder decodes; a decoder that stops takes
// its buffer back. Pictures delivered through the callback, and MxPEG's (its
// codec keeps its buffer), lend nothing. Every picture still equals ffmpeg's.
TEST(XaDecoder, DecodersAtRestLendTheirExchangedBuffersToThePool)
{
    const auto& h264 = GetTestStream(StreamKind::H264);
    const auto& mxpeg = GetTestStream(StreamKind::MxpegKeys);
    struct Case {
        const char* fourcc;
        const xatest::TestStream& stream;
        bool exchange;
        size_t lent; // per resting decoder
    } cases[] = {
        {"H264", h264, true, 1},
        {"H264", h264, false, 0},
        {"MXPG", mxpeg, true, 0},
    };
    constexpr size_t kDecoders = 3;
    CPictureBufferPool& pool = CPictureBufferPool::Shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fourcc) + (c.exchange ? " by exchange" : " through the callback"));
        const bool allKeys = c.fourcc == std::string("MXPG");
        pool.Clear();
        std::vector<std::unique_ptr<DecoderRun>> runs;
        for (size_t i = 0; i < kDecoders; ++i) {
            runs.push_back(std::make_unique<DecoderRun>(NewDecoder(), c.fourcc, c.stream.width, c.stream.height));
            ASSERT_TRUE(runs.back()->opened());
            if (c.exchange)
                runs.back()->TakePictures([](int) { return true; });
        }
        const auto resting = [&](size_t decoders) {
            return xatest::WaitUntil([&] {
                for (size_t i = 0; i < decoders; ++i)
                    if (runs[i]->Pictures().size() < c.stream.md5s.size())
                        return false;
                return pool.KeptCount() == c.lent * decoders;
            });
        };
        std::atomic<size_t> mostKeptWhileDecoding{0};
        runs[0]->onDelivery = [&](const DecodedFrameInfo&) {
            mostKeptWhileDecoding = std::max(mostKeptWhileDecoding.load(), pool.KeptCount());
        };
        runs[0]->Start();
        runs[0]->PushUnits(c.stream.units, allKeys);
        EXPECT_TRUE(resting(1)) << pool.KeptCount();
        EXPECT_EQ(mostKeptWhileDecoding.load(), 0u);
        for (size_t i = 1; i < kDecoders; ++i) {
            runs[i]->Start();
            runs[i]->PushUnits(c.stream.units, allKeys);
        }
        EXPECT_TRUE(resting(kDecoders)) << pool.KeptCount();
        std::vector<uint8_t> buffer;
        const size_t pictureSize = size_t(c.stream.width) * c.stream.height * 3 / 2;
        if (c.lent != 0) {
            ASSERT_TRUE(pool.Take(pictureSize, buffer));
            pool.Lend(buffer);
        }
        for (auto& run : runs) {
            run->Finish();
            EXPECT_EQ(run->Md5s(), c.stream.md5s);
        }
        EXPECT_EQ(pool.KeptCount(), 0u) << "stopped decoders took their buffers back";
    }
}

// The pacer is asked before each item while the decoder keeps up with its
// stream, and holds the decode while it waits; a decoder behind its stream
// goes straight on until it has caught up.
TEST(XaDecoder, ThePacerHoldsADecoderThatKeepsUpAndNotOneThatIsBehind)
{
    const auto& stream = GetTestStream(StreamKind::H264);
    ASSERT_GE(stream.units.size(), 8u);
    DecoderRun run(NewDecoder(), "H264", stream.width, stream.height);
    ASSERT_TRUE(run.opened());
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> queuedAtPace;
    bool hold = false;
    run.onPace = [&] {
        std::unique_lock held(lock);
        queuedAtPace.push_back(run.decoder().GetQueueCount());
        changed.notify_all();
        changed.wait(held, [&] { return !hold; });
    };
    const std::vector<xastream::AccessUnit> backlog(stream.units.begin(), stream.units.begin() + 6);
    run.PushUnits(backlog);
    run.Start();
    ASSERT_TRUE(xatest::WaitUntil([&] { return run.Pictures().size() == backlog.size(); }));
    {
        std::lock_guard held(lock);
        EXPECT_EQ(queuedAtPace, (std::vector<int>{CAVDecoder::kMaxPacedBacklog, 1}))
            << "asked only once the backlog was down to the paced limit";
        hold = true;
    }
    // Keeping up: one item at a time, held by the pacer before it is decoded.
    run.PushUnits({stream.units[6]});
    {
        std::unique_lock held(lock);
        ASSERT_TRUE(changed.wait_for(held, std::chrono::seconds(10), [&] { return queuedAtPace.size() == 3; }));
    }
    EXPECT_EQ(run.Pictures().size(), backlog.size()) << "nothing decoded while the pacer holds the thread";
    {
        std::lock_guard held(lock);
        hold = false;
    }
    changed.notify_all();
    run.PushUnits({stream.units[7]});
    run.Finish();
    const auto md5s = run.Md5s();
    EXPECT_EQ(md5s, std::vector<std::string>(stream.md5s.begin(), stream.md5s.begin() + 8));
    EXPECT_EQ(queuedAtPace.size(), 4u);
}

// The pool keeps the buffers lent last, one per running decoder and at least
// kMinKeptBuffers, and gives back only a buffer of the size asked for, the
// latest one first; a decoder that stops takes its share along at once.
TEST(PictureBufferPool, KeepsOneBufferPerDecoderAndGivesOnlyTheAskedSize)
{
    constexpr size_t kMin = CPictureBufferPool::kMinKeptBuffers;
    CPictureBufferPool pool;
    std::vector<uint8_t> buffer;
    pool.Lend(buffer); // an empty one is no buffer
    EXPECT_EQ(pool.KeptCount(), 0u);
    for (size_t i = 0; i < kMin + 4; ++i) {
        buffer.assign(i < 4 ? 100 : 200, static_cast<uint8_t>(i));
        pool.Lend(buffer);
        EXPECT_TRUE(buffer.empty());
    }
    EXPECT_EQ(pool.KeptCount(), kMin);
    EXPECT_FALSE(pool.Take(100, buffer)) << "the oldest, of a size not lent since, went first";
    EXPECT_FALSE(pool.Take(150, buffer));
    EXPECT_TRUE(buffer.empty());
    ASSERT_TRUE(pool.Take(200, buffer));
    EXPECT_EQ(buffer, std::vector<uint8_t>(200, static_cast<uint8_t>(kMin + 3)));
    EXPECT_EQ(pool.KeptCount(), kMin - 1);

    for (size_t i = 0; i < kMin + 8; ++i)
        pool.Join();
    EXPECT_EQ(pool.KeptLimit(), kMin + 8);
    for (size_t i = 0; i < 9; ++i) {
        buffer.assign(200, static_cast<uint8_t>(100 + i));
        pool.Lend(buffer);
    }
    EXPECT_EQ(pool.KeptCount(), kMin + 8) << "one kept for each decoder";
    for (size_t i = 0; i < 4; ++i)
        pool.Leave();
    EXPECT_EQ(pool.KeptCount(), kMin + 4);
    for (size_t i = 0; i < kMin + 8; ++i)
        pool.Leave();
    EXPECT_EQ(pool.KeptLimit(), kMin) << "more leaves than joins";
    EXPECT_EQ(pool.KeptCount(), kMin);
    ASSERT_TRUE(pool.Take(200, buffer));
    EXPECT_EQ(buffer, std::vector<uint8_t>(200, uint8_t{108}));
}

// A held picture's buffer reaches the shared pool when its last holder lets
// go of it, not before.
TEST(PictureBufferPool, AHeldPictureComesToThePoolWhenItsLastHolderLetsGo)
{
    CPictureBufferPool& pool = CPictureBufferPool::Shared();
    pool.Clear();
    std::vector<uint8_t> picture(300, 7);
    const uint8_t* data = picture.data();
    auto stored = CPictureBufferPool::Hold(picture);
    EXPECT_TRUE(picture.empty());
    EXPECT_EQ(stored->data(), data);
    auto shown = stored;
    stored.reset();
    EXPECT_EQ(pool.KeptCount(), 0u);
    shown.reset();
    std::vector<uint8_t> back;
    ASSERT_TRUE(pool.Take(300, back));
    EXPECT_EQ(back.data(), data);
    EXPECT_EQ(back, std::vector<uint8_t>(300, 7));
}

// A thread that does not wait (the render thread) holds its buffer back while
// a decoder holds the pool's lock, and lends it with its next Lend: none is
// lost, none is kept twice.
TEST(PictureBufferPool, AThreadThatDoesNotWaitHoldsBackAndLendsLater)
{
    CPictureBufferPool& pool = CPictureBufferPool::Shared();
    pool.Clear();
    std::atomic<bool> stop{false};
    std::thread decoder([&] {
        std::vector<uint8_t> own(50, 1);
        while (!stop) {
            pool.Lend(own);
            while (!pool.Take(50, own)) {
            }
        }
        pool.Lend(own);
    });
    size_t lent = 0, heldBack = 0;
    std::thread render([&] {
        CPictureBufferPool::DoNotWaitOnThisThread();
        std::vector<uint8_t> buffer;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (CPictureBufferPool::HeldBackOnThisThread() == 0 && std::chrono::steady_clock::now() < until) {
            buffer.assign(100, 2);
            pool.Lend(buffer);
            EXPECT_TRUE(buffer.empty());
            if (CPictureBufferPool::HeldBackOnThisThread() == 0 && !pool.Take(100, buffer)) {
                ADD_FAILURE() << "the buffer just lent is not in the pool";
                break;
            }
        }
        heldBack = CPictureBufferPool::HeldBackOnThisThread();
        lent = heldBack;
        stop = true;
        decoder.join();
        buffer.assign(100, 3);
        pool.Lend(buffer);
        ++lent;
        EXPECT_EQ(CPictureBufferPool::HeldBackOnThisThread(), 0u);
    });
    render.join();
    ASSERT_EQ(heldBack, 1u) << "the lock was never found taken";
    std::vector<uint8_t> back;
    size_t kept = 0;
    while (pool.Take(100, back))
        ++kept;
    EXPECT_EQ(kept, lent);
    EXPECT_TRUE(pool.Take(50, back)) << "the decoder's own buffer";
    pool.Clear();
}

TEST(XaDecoder, NothingIsDecodedBeforeTheFirstKeyFrame)
{
    const auto& stream = GetTestStream(StreamKind::H264);
    DecoderRun run(NewDecoder(), "H264", stream.width, stream.height);
    run.decoder().SetSkipKeyFrameWait(true);
    run.Start();
    const std::string audio = PackSubFrame(kAlaw, 40, std::string(80, '\xD5'));
    // Audio in front keeps the payload in the queue; its picture goes.
    run.Push(audio + PackSubFrame(kOther, 40, Unit(stream, 1)), {40});
    run.Push(PackSubFrame(kKey, 40, Unit(stream, 4)), {80});
    run.Push(PackSubFrame(kOther, 40, Unit(stream, 5)), {120});
    run.Finish();
    EXPECT_EQ(run.Md5s(), std::vector<std::string>(stream.md5s.begin() + 4, stream.md5s.begin() + 6));
    EXPECT_EQ(run.Audio().size(), 1u);
}

TEST(XaDecoder, KeyFramesOnlyDecodesKeyFrames)
{
    const auto& stream = GetTestStream(StreamKind::H264);
    DecoderRun run(NewDecoder(), "H264", stream.width, stream.height);
    run.decoder().SetKeyFramesOnly(true);
    run.Start();
    run.PushUnits(stream.units);
    run.Finish();
    const auto pictures = run.Pictures();
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].md5, stream.md5s[0]);
    EXPECT_EQ(pictures[1].md5, stream.md5s[4]);
    EXPECT_EQ(pictures[1].stamp, 200u);
}

TEST(XaDecoder, StampsFollowThePicturesOfAPayload)
{
    const auto& stream = GetTestStream(StreamKind::H264);
    const std::string audio = PackSubFrame(kAlaw, 40, std::string(80, '\xD5'));
    DecoderRun run(NewDecoder(), "H264", stream.width, stream.height);
    run.Start();
    // Two pictures, two stamps; audio between them takes the next picture's
    // stamp and does not count as a picture.
    run.Push(PackSubFrame(kKey, 40, Unit(stream, 0)) + audio + PackSubFrame(kOther, 40, Unit(stream, 1)), {100, 200});
    // Two pictures, one stamp: both carry it.
    run.Push(PackSubFrame(kOther, 40, Unit(stream, 2)) + PackSubFrame(kOther, 40, Unit(stream, 3)), {300});
    run.Finish();
    std::vector<uint32_t> stamps;
    for (const auto& picture : run.Pictures())
        stamps.push_back(picture.stamp);
    EXPECT_EQ(stamps, std::vector<uint32_t>({100, 200, 300, 300}));
    EXPECT_EQ(run.Md5s(), std::vector<std::string>(stream.md5s.begin(), stream.md5s.begin() + 4));
    const auto audioBlocks = run.Audio();
    ASSERT_EQ(audioBlocks.size(), 1u);
    EXPECT_EQ(audioBlocks[0].stamp, 200u);
}

TEST(XaDecoder, AudioEqualsFfmpegAndSurvivesDontDecodeVideo)
{
    xatest::TempDir dir;
    const std::string alaw = dir.File("tone.alaw");
    ASSERT_TRUE(xatest::RunFfmpeg("-f lavfi -i sine=frequency=300:sample_rate=8000:duration=0.2 -c:a pcm_alaw -f alaw " +
                                  xatest::ShellQuote(alaw)));
    std::string expected;
    ASSERT_TRUE(xatest::RunFfmpeg("-f alaw -ar 8000 -ac 1 -i " + xatest::ShellQuote(alaw) + " -f s16le -", &expected));
    const std::string tone = xatest::ReadFile(alaw);
    const auto& stream = GetTestStream(StreamKind::H264);

    for (bool videoOff : {false, true}) {
        SCOPED_TRACE(videoOff);
        SetDecoderRegistryReader([videoOff](const std::string& name, uint32_t& value) {
            value = videoOff ? 1 : 0;
            return name == "DontDecodeVideo";
        });
        DecoderRun run(NewDecoder(), "H264", stream.width, stream.height);
        SetDecoderRegistryReader(nullptr);
        run.Start();
        for (size_t i = 0; i < 4; ++i) {
            const std::string sound = tone.substr(i * 400, 400);
            run.Push(PackSubFrame(TypeOf(stream, i), 40, Unit(stream, i)) + PackSubFrame(kAlaw, 50, sound),
                     {static_cast<uint32_t>(40 * (i + 1))});
        }
        run.Finish();
        EXPECT_EQ(run.Pictures().size(), videoOff ? 0u : 4u);
        std::string decoded;
        for (const auto& block : run.Audio()) {
            EXPECT_EQ(block.channels, 1);
            EXPECT_EQ(block.rate, 8000);
            EXPECT_EQ(block.bits, 16u);
            decoded += block.bytes;
        }
        EXPECT_TRUE(decoded == expected) << decoded.size() << " bytes against " << expected.size();
    }
}

TEST(XaDecoder, AudioIsSkippedWhenSwitchedOff)
{
    const auto& stream = GetTestStream(StreamKind::H264);
    DecoderRun run(NewDecoder(), "H264", stream.width, stream.height);
    run.decoder().SetDecodeAudio(false);
    run.Start();
    run.Push(PackSubFrame(kKey, 40, Unit(stream, 0)) + PackSubFrame(kAlaw, 50, std::string(400, '\xD5')), {40});
    run.Finish();
    EXPECT_EQ(run.Pictures().size(), 1u);
    EXPECT_TRUE(run.Audio().empty());
}

TEST(XaDecoder, LateItemIsDecodedAndTheQueueDropsToTheNextKeyFrame)
{
    const auto& stream = GetTestStream(StreamKind::H264); // key pictures at 0 and 4
    DecoderRun run(NewDecoder(), "H264", stream.width, stream.height);
    // After the first picture the clock jumps 100 s ahead: every item behind
    // it is late.
    run.onDelivery = [&run](const DecodedFrameInfo&) { run.clock = 100000; };
    run.PushUnits(stream.units);
    run.Start();
    run.Finish();
    std::vector<uint32_t> stamps;
    for (const auto& picture : run.Pictures())
        stamps.push_back(picture.stamp);
    // 40 sets the timing base; 80 is late: decoded, then 120 and 160 go up to
    // the key picture at 200; 200 is late too: decoded, and the rest goes.
    EXPECT_EQ(stamps, std::vector<uint32_t>({40, 80, 200}));
}

TEST(XaDecoder, AverageKeyFrameIntervalOfTheLastFour)
{
    const auto& stream = GetTestStream(StreamKind::H264);
    DecoderRun run(NewDecoder(), "H264", stream.width, stream.height);
    EXPECT_EQ(run.decoder().GetAverageFrameInterval(), 1000);
    run.Start();
    const uint32_t keyStamps[] = {40, 200, 400, 700, 1100};
    for (uint32_t stamp : keyStamps)
        run.Push(PackSubFrame(kKey, 40, Unit(stream, 0)), {stamp});
    run.Finish();
    EXPECT_EQ(run.decoder().GetAverageFrameInterval(), (160 + 200 + 300 + 400 + 3) / 4);
}

TEST(XaDecoder, InterlacedStreamsAreDeinterlaced)
{
    const auto& stream = GetTestStream(StreamKind::H264Interlaced);
    const auto blended = xatest::StreamMd5s(stream, "-vf pp=lb");
    for (bool interlace : {false, true}) {
        SCOPED_TRACE(interlace);
        DecoderRun run(NewDecoder(), "H264", stream.width, stream.height, interlace);
        run.Start();
        run.PushUnits(stream.units);
        run.Finish();
        EXPECT_EQ(run.Md5s(), interlace ? blended : stream.md5s);
    }
}

// An H.265 key picture without parameter sets measures 0 x 0: the session's
// size stands in and the picture is decoded.
std::string WithoutParameterSets(const std::string& unit)
{
    std::string out;
    size_t at = unit.find(std::string("\0\0\1", 3));
    while (at != std::string::npos) {
        const size_t start = at + 3;
        size_t next = unit.find(std::string("\0\0\1", 3), start);
        size_t end = next == std::string::npos ? unit.size() : next;
        if (next != std::string::npos && unit[next - 1] == '\0')
            --end; // a four-byte start code begins one byte earlier
        const int type = (static_cast<unsigned char>(unit[start]) >> 1) & 0x3F;
        if (type < 32 || type > 34)
            out += std::string("\0\0\0\1", 4) + unit.substr(start, end - start);
        at = next;
    }
    return out;
}

TEST(XaDecoder, H265KeyFrameWithoutSizeUsesTheSessionSize)
{
    const auto& stream = GetTestStream(StreamKind::H265);
    DecoderRun run(NewDecoder(), "H265", stream.width, stream.height);
    run.Start();
    for (size_t i = 0; i < stream.units.size(); ++i) {
        const std::string unit = i == 4 ? WithoutParameterSets(Unit(stream, i)) : Unit(stream, i);
        ASSERT_NE(unit.size(), 0u);
        run.Push(PackSubFrame(TypeOf(stream, i), 40, unit), {static_cast<uint32_t>(40 * (i + 1))});
    }
    run.Finish();
    EXPECT_EQ(run.Md5s(), stream.md5s);
}

struct ErrorLogFixture : testing::Test {
    xatest::TempDir dir;
    xatest::ScopedEnv dataDir{"XA_DATA_DIR", dir.Path().string()};
    std::string Log() { return xatest::ReadFile(dir.File("decerr.log")); }
};

TEST_F(ErrorLogFixture, UnreadableKeyFrameIsLoggedAndSkipped)
{
    const auto& stream = GetTestStream(StreamKind::H264);
    // An SPS that ends after its profile byte, then an IDR slice.
    const std::string broken("\0\0\0\1\x67\x64\0\0\1\x65\x88\x84\x21\xA0", 14);
    DecoderRun run(NewDecoder(), "H264", stream.width, stream.height);
    run.Start();
    run.Push(PackSubFrame(kKey, 40, broken), {40});
    run.PushUnits({stream.units.begin() + 4, stream.units.end()});
    run.Finish();
    EXPECT_EQ(run.Md5s(), std::vector<std::string>(stream.md5s.begin() + 4, stream.md5s.end()));
    const std::regex entry(R"(\[\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}\] )"
                           R"(Parsing video \(H264\) resolution Error>>XaD:p_sz=14,p_type=1,time=40,f_rate=25000,bKey=1)"
                           "\n00 00 00 01 67 64 00 00 01 65 88 84 21 A0 \n");
    EXPECT_TRUE(std::regex_match(Log(), entry)) << Log();
}

TEST_F(ErrorLogFixture, SubFrameRunningPastThePayloadEndsTheWalk)
{
    const auto& stream = GetTestStream(StreamKind::H264);
    std::string overrun = PackSubFrame(kOther, 40, Unit(stream, 1));
    overrun[8] = static_cast<char>(overrun[8] + 1); // one byte more than there is
    DecoderRun run(NewDecoder(), "H264", stream.width, stream.height);
    run.Start();
    run.Push(PackSubFrame(kKey, 40, Unit(stream, 0)) + overrun, {40, 80});
    run.Push(PackSubFrame(kKey, 40, Unit(stream, 0)) + std::string(5, '\0'), {120});
    run.Finish();
    EXPECT_EQ(run.Md5s(), std::vector<std::string>({stream.md5s[0], stream.md5s[0]}));
    const std::string log = Log();
    EXPECT_NE(log.find("Sub-frame runs past the payload>>XaD:p_sz="), std::string::npos) << log;
    EXPECT_NE(log.find("Sub-frame header cut short>>XaD:left=5,bKey=1"), std::string::npos) << log;
}

TEST_F(ErrorLogFixture, FullLogMovesAside)
{
    SetDecoderErrorLogCap(200);
    for (int i = 0; i < 6; ++i)
        WriteDecoderErrorLog("\x01\x02", 2, "entry %d %s\n", i, "%s%n");
    SetDecoderErrorLogCap(kDecoderErrorLogDefaultCap);
    const std::string current = Log();
    const std::string old = xatest::ReadFile(dir.File("decerr.log.1"));
    EXPECT_FALSE(old.empty());
    // The log quotes stream bytes: only the station's user may read it.
    for (const char* name : {"decerr.log", "decerr.log.1"})
        EXPECT_EQ(std::filesystem::status(dir.File(name)).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << name;
    EXPECT_LT(current.size(), 200u + 80u);
    EXPECT_NE(current.find("entry 5 %s%n\n01 02 \n"), std::string::npos) << current;
}

} // namespace
}  // namespace xa_decoder_test
