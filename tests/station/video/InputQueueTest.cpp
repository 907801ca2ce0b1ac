// The decoder input side: buffer pool, queue with its key-frame gates and
// lateness rule, and the push gate of the decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decoder/AVDecoder.h"
#include "decoder/DecoderSettings.h"
#include "decoder/InputDataQueue.h"
#include "decoder/XaBufferPool.h"
#include "tools/streampack/PayloadPacker.h"

namespace {

using xastream::PackSubFrame;

// Sub-frame type that the queue's key-frame trimming keeps as audio; GetFrameInfo does not report
// it as audio, since there only type 8 counts (see QueueQueriesAndOptions).
constexpr uint16_t kAudio = 0x1001;
// Sub-frame type that the queue and the decoder's push gate take as a key frame and that ends a
// wait for one.
constexpr uint16_t kKey = 1;
constexpr uint16_t kOther = 0;

// Sub-frame bytes carry their own tag so the tests can see which survived.
std::string Sub(uint16_t type, const std::string& tag, uint32_t time = 40)
{
    // The tag is packed as the sub-frame body. The default time of 40 is the per-sub-frame time
    // that the decoder's queued-video-time query adds up.
    return PackSubFrame(type, time, tag);
}

std::string Bytes(const CInputDataInfo& item)
{
    // Copies the stored bytes out of the item so tests can compare tags. The cast of size to
    // size_t assumes the item holds a non-negative size.
    return std::string(reinterpret_cast<const char*>(item.data), static_cast<size_t>(item.size));
}

// The pool keeps 4 bytes of each power-of-two block, starting at 8192. For example, 8188 fits the
// 8192 class, while 8189 needs 16384 and so gets 16380 usable bytes. A 16 MiB block is the
// largest, so one byte past its usable size is refused.
TEST(XaBufferPool, ServesPowerOfTwoBlocksUpTo16MiB)
{
    struct Case {
        size_t request;
        size_t usable; // 0: refused
    };
    const Case cases[] = {
        {1, 8192 - 4},
        {8188, 8192 - 4},
        {8189, 16384 - 4},
        {0x1000000 - 4, 0x1000000 - 4},
        {0x1000000 - 3, 0},
    };
    CXaBufferPool pool;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        uint8_t* block = pool.Acquire(c.request);
        EXPECT_EQ(block != nullptr, c.usable != 0);
        // For a refused request the block is nullptr and its capacity reads as 0; Release then
        // receives nullptr as well.
        EXPECT_EQ(pool.CapacityOf(block), c.usable);
        pool.Release(block);
    }
}

TEST(XaBufferPool, ReusesBlocksAndRunsOutAfter512)
{
    CXaBufferPool pool;
    std::vector<uint8_t*> blocks;
    // kSlotCount is 512, the bound that InUseCount reaches below.
    for (int i = 0; i < CXaBufferPool::kSlotCount; ++i)
        blocks.push_back(pool.Acquire(100));
    EXPECT_EQ(pool.InUseCount(), 512);
    // Once every slot is in use, even a small request is refused.
    EXPECT_EQ(pool.Acquire(100), nullptr);
    pool.Release(blocks[7]);
    pool.Release(blocks[7]); // twice is ignored
    uint8_t junk[16] = {};
    pool.Release(junk + 4); // not a block of this pool
    // Only the first release of block 7 counts: 512 - 1 = 511.
    EXPECT_EQ(pool.InUseCount(), 511);
    // The freed slot is handed out again for a smaller request, because 50 and 100 fall in the
    // same 8192 class.
    EXPECT_EQ(pool.Acquire(50), blocks[7]);

    // A released large block is taken again for a request of its size class
    // before a smaller one is grown.
    CXaBufferPool second;
    uint8_t* small = second.Acquire(100);
    uint8_t* large = second.Acquire(100000);
    second.Release(small);
    second.Release(large);
    // 90000 and 100000 both round up to the 131072 class, so the released large block is reused.
    EXPECT_EQ(second.Acquire(90000), large);
    // A 10-byte request falls in the 8192 class and gets back the small block.
    EXPECT_EQ(second.Acquire(10), small);
}

// A backlog's blocks go back as the queue drains, all but a few, which
// steady streaming then reuses without allocating.
TEST(XaBufferPool, KeepsOnlyAFewFreeBlocksAfterABacklogDrains)
{
    // 20000 + 4 is above 16384, so each payload takes a 32768-byte block.
    constexpr size_t kPayload = 20000; // a 32 KiB block
    constexpr size_t kBlock = 32768;
    CXaBufferPool pool;
    std::vector<uint8_t*> backlog;
    for (int i = 0; i < 300; ++i)
        backlog.push_back(pool.Acquire(kPayload));
    // HeldBytes counts whole blocks, so it holds 300 × 32768 while the backlog is out.
    EXPECT_EQ(pool.HeldBytes(), 300 * kBlock);
    for (uint8_t* block : backlog)
        pool.Release(block);
    EXPECT_EQ(pool.HeldBytes(), CXaBufferPool::kKeptFreeBlocks * kBlock);

    // Steady streaming: a few payloads queued at a time, then taken out.
    std::vector<uint8_t*> queued;
    for (int i = 0; i < 4; ++i)
        queued.push_back(pool.Acquire(kPayload));
    const size_t held = pool.HeldBytes();
    // If kKeptFreeBlocks is at least 4, the four payloads come from kept blocks. Otherwise the
    // pool grows to exactly four blocks.
    EXPECT_EQ(held, std::max<size_t>(4, CXaBufferPool::kKeptFreeBlocks) * kBlock);
    // Each round releases one block before acquiring one, so the freed block serves the next
    // acquire and the held total stays fixed.
    for (int round = 0; round < 50; ++round) {
        pool.Release(queued.front());
        queued.erase(queued.begin());
        queued.push_back(pool.Acquire(kPayload));
        ASSERT_NE(queued.back(), nullptr);
    }
    EXPECT_EQ(pool.HeldBytes(), held) << "no block was made anew";
    EXPECT_EQ(pool.InUseCount(), 4);
}

struct QueueFixture : testing::Test {
    uint32_t now = 1000;
    CXaBufferPool pool;
    // The queue reads the time through this callback, so the tests move `now` to control lateness.
    CInputDataQueue queue{[this] { return now; }};

    // The queue's Push is called with the queue's lock held. A payload stamped {0} by default
    // counts as one item.
    void Push(const std::string& payload, std::vector<uint32_t> stamps = {0})
    {
        CScopedLock lock(queue.Lock());
        queue.Push(reinterpret_cast<const uint8_t*>(payload.data()), static_cast<int>(payload.size()), 1, stamps,
                   &pool, true);
    }
    // Returns the stored items in queue order, each as its bytes.
    std::vector<std::string> Contents()
    {
        std::vector<std::string> out;
        for (const auto& item : queue.Items())
            out.push_back(Bytes(item));
        return out;
    }
};

// While waiting, each payload is cut to begin at its first audio or key sub-frame, and a payload
// with neither is dropped. Only a key sub-frame ends the wait. For example, p1 + a stores just a,
// while a + p1 is kept whole.
TEST_F(QueueFixture, WaitingForAKeyFrameTrimsPayloadsToTheirAudio)
{
    struct Case {
        std::string payload;
        std::vector<std::string> stored;
        bool stillWaiting;
    };
    const std::string p1 = Sub(kOther, "P1"), p2 = Sub(kOther, "P2"), a = Sub(kAudio, "A"), k = Sub(kKey, "K");
    const Case cases[] = {
        {p1 + a, {a}, true},
        {a + p1, {a + p1}, true},
        {p1, {}, true},
        {p1 + p2, {}, true},
        {p1 + k + p2, {k + p2}, false},
        {a + k, {a + k}, false},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty queue that is waiting again, because a key frame in the
        // previous case cleared the flag.
        queue.Clear();
        queue.waitForKeyFrame = true;
        Push(c.payload);
        EXPECT_EQ(Contents(), c.stored);
        EXPECT_EQ(queue.waitForKeyFrame, c.stillWaiting);
    }
}

// The first item taken sets the base: time 1000 for stamp 100. An item stamped 140 is then due at
// 1040 and counts as late once the clock is 5000 ms or more past that, so 6039 is on time and 6040
// is late.
TEST_F(QueueFixture, ItemsLateByFiveSecondsOrMore)
{
    queue.waitForKeyFrame = false;
    const std::string p = Sub(kOther, "P");
    CInputDataInfo own;
    auto take = [&] {
        CScopedLock lock(queue.Lock());
        // PeekHead copies the head into `own` and returns its lateness verdict; PopHead then
        // removes the head.
        const int r = queue.PeekHead(own);
        queue.PopHead();
        return r;
    };
    Push(p, {100});
    EXPECT_EQ(take(), CInputDataQueue::kOnTime); // sets the base: 1000 ms, stamp 100
    Push(p, {140});
    now = 1000 + 40 + 4999;
    EXPECT_EQ(take(), CInputDataQueue::kOnTime);
    Push(p, {140});
    now = 1000 + 40 + 5000;
    EXPECT_EQ(take(), CInputDataQueue::kLate);
    // With lateDrop off, the same lateness reports on time and the item's bytes still come
    // through.
    queue.lateDrop = false;
    Push(p, {140});
    EXPECT_EQ(take(), CInputDataQueue::kOnTime);
    EXPECT_EQ(Bytes(own), p);

    // After a reset of the timing the next item sets a new base.
    queue.lateDrop = true;
    // After resetTiming, the next item taken rebases at stamp 200, so the 100000 ms jump is not
    // counted against it.
    queue.resetTiming = true;
    Push(p, {200});
    now += 100000;
    EXPECT_EQ(take(), CInputDataQueue::kOnTime);
    Push(p, {200});
    EXPECT_EQ(take(), CInputDataQueue::kOnTime);
}

// DropToNextKeyFrame drops the pictures ahead of the next key frame, but keeps any audio cut out
// of those payloads. The head item goes even when it is a key frame. When no later key frame
// exists, the queue waits for one again.
TEST_F(QueueFixture, DropToNextKeyFrameKeepsAudioAndTheKeyFrame)
{
    const std::string a = Sub(kAudio, "A"), k1 = Sub(kKey, "K1"), k2 = Sub(kKey, "K2"), p1 = Sub(kOther, "P1"),
                      p2 = Sub(kOther, "P2"), p3 = Sub(kOther, "P3");
    struct Case {
        std::vector<std::string> queued;
        std::vector<std::string> left;
        bool waitsForKey;
    };
    const Case cases[] = {
        {{p1, p2 + a, k1, p3}, {a, k1, p3}, false},
        // The very first picture goes even when it is a key picture.
        {{k1, p1, k2}, {k2}, false},
        // A trailing picture stays with the audio in front of it.
        {{a + p1, p2}, {a + p1}, true},
        {{p1, p2 + k1 + p3}, {k1 + p3}, false},
    };
    for (const auto& c : cases) {
        queue.Clear();
        queue.waitForKeyFrame = false;
        for (const auto& payload : c.queued)
            Push(payload);
        {
            CScopedLock lock(queue.Lock());
            queue.DropToNextKeyFrame();
        }
        EXPECT_EQ(Contents(), c.left);
        EXPECT_EQ(queue.waitForKeyFrame, c.waitsForKey);
    }
}

// Empty stamp lists are skipped. Span is 420 - 300 = 120. After popping the empty item and {300,
// 340}, it becomes 420 - 380 = 40.
TEST_F(QueueFixture, SpanIsLastStampMinusFirst)
{
    queue.waitForKeyFrame = false;
    Push(Sub(kOther, "P"), {});
    Push(Sub(kOther, "P"), {300, 340});
    Push(Sub(kOther, "P"), {380, 420});
    Push(Sub(kOther, "P"), {});
    EXPECT_EQ(queue.span, 120u);
    CScopedLock lock(queue.Lock());
    queue.PopHead();
    queue.PopHead();
    EXPECT_EQ(queue.span, 40u);
}

// A decoder without codec: its queue and options only.
class QueueOnlyDecoder : public CAVDecoder {
public:
    QueueOnlyDecoder() : CAVDecoder(7, "QueueOnly", 16) {}
    int Open(const uint8_t*, int) override { return 1; }
    int Start() override { return 1; }

protected:
    // Decodes nothing, so pushed items stay queued for the counting checks.
    void DecodeItem(CInputDataInfo&, int) override {}
};

// Every payload is pushed with the single stamp 40. PushData returns 1 when it queues the payload
// and 0 when it refuses it.
int PushPayload(CAVDecoder& decoder, const std::string& payload)
{
    return decoder.PushData(reinterpret_cast<const uint8_t*>(payload.data()), static_cast<int>(payload.size()), 1,
                            {40}, true);
}

TEST(AVDecoder, PushGateWaitsForAKeyFrame)
{
    const std::string a = Sub(kAudio, "A"), k = Sub(kKey, "K"), p = Sub(kOther, "P");
    QueueOnlyDecoder decoder;
    // Unlike the queue's trimming, the decoder's gate refuses a payload that begins with audio
    // while it waits for a key frame.
    EXPECT_EQ(PushPayload(decoder, a + k), 0); // audio first: dropped while waiting
    EXPECT_EQ(PushPayload(decoder, p), 0);
    EXPECT_EQ(PushPayload(decoder, "\x01"), 0); // too short for a sub-frame
    EXPECT_EQ(PushPayload(decoder, k), 1);
    EXPECT_EQ(PushPayload(decoder, p), 1);
    // Only the key frame and the picture after it were queued.
    EXPECT_EQ(decoder.GetQueueCount(), 2);

    QueueOnlyDecoder skipping;
    // With the wait skipped, the same audio-first payload is accepted.
    skipping.SetSkipKeyFrameWait(true);
    EXPECT_EQ(PushPayload(skipping, a + k), 1);
}

TEST(AVDecoder, MoreThan384QueuedItemsDropAndWaitForAKeyFrame)
{
    const std::string k = Sub(kKey, "K"), p = Sub(kOther, "P");
    QueueOnlyDecoder decoder;
    // The first payload is the key frame that opens the gate; the rest are plain pictures.
    for (int i = 0; i < 385; ++i)
        ASSERT_EQ(PushPayload(decoder, i == 0 ? k : p), 1) << i;
    // At 385 queued items the gate refuses further payloads, key frames included, and waits for a
    // key frame again.
    EXPECT_EQ(PushPayload(decoder, k), 0);
    EXPECT_EQ(decoder.GetQueueCount(), 385);
    // Flush empties the queue, but the gate still waits, so only a key frame gets through.
    decoder.Flush();
    EXPECT_EQ(PushPayload(decoder, p), 0); // waiting for a key frame again
    EXPECT_EQ(PushPayload(decoder, k), 1);

    // With the gate off nothing is refused.
    QueueOnlyDecoder open;
    open.SetWaitForKeyFrame(false);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(PushPayload(open, p), 1);
}

TEST(AVDecoder, QueueQueriesAndOptions)
{
    QueueOnlyDecoder decoder;
    decoder.SetSkipKeyFrameWait(true);
    PushPayload(decoder, Sub(kKey, "K", 40));
    // One payload holds two sub-frames: audio at time 20 and a picture at time 40.
    PushPayload(decoder, Sub(kAudio, "A", 20) + Sub(kOther, "P", 40));
    PushPayload(decoder, Sub(kOther, "P", 33));
    PushPayload(decoder, Sub(8, "A8", 20));
    int audio = 0, video = 0;
    EXPECT_TRUE(decoder.CountQueuedFrames(&audio, &video));
    EXPECT_EQ(audio, 2);
    EXPECT_EQ(video, 2);
    int count = 0;
    // Two queued pictures' times add up to 73 (40 + 33).
    EXPECT_EQ(decoder.GetQueuedVideoTime(&count), 73u);
    EXPECT_EQ(count, 2);

    PayloadFrameInfo info;
    const std::string a8 = Sub(8, "A8", 20), a = Sub(kAudio, "A", 25);
    EXPECT_EQ(decoder.GetFrameInfo(reinterpret_cast<const uint8_t*>(a8.data()), static_cast<int>(a8.size()), &info), 1);
    EXPECT_EQ(info.time, 20u);
    EXPECT_TRUE(info.isAudio);
    EXPECT_EQ(info.count, 1);
    decoder.GetFrameInfo(reinterpret_cast<const uint8_t*>(a.data()), static_cast<int>(a.size()), &info);
    EXPECT_FALSE(info.isAudio); // only type 8 counts as audio here
    // 11 bytes are fewer than the 12-byte sub-frame header, so no frame info is read.
    EXPECT_EQ(decoder.GetFrameInfo(reinterpret_cast<const uint8_t*>(a.data()), 11, &info), 0);

    EXPECT_EQ(decoder.SetOption("interlace", 1), 0);
    // Option names match case-sensitively: only "Interlace" is recognised.
    EXPECT_EQ(decoder.SetOption("Interlace", 1), 1);
    EXPECT_EQ(decoder.GetAverageFrameInterval(), 1000);
    EXPECT_EQ(decoder.GetSubFrameHeaderSize(), 12);
    EXPECT_EQ(decoder.GetSubFrameMarker(), 0x01FF);
    // Flush empties the queue, which also resets its span to 0.
    EXPECT_EQ(decoder.Flush(), 1);
    EXPECT_EQ(decoder.GetQueueCount(), 0);
    EXPECT_EQ(decoder.GetQueueSpan(), 0u);
    // No codec binding: nothing to stop or close.
    EXPECT_EQ(decoder.StopDecoding(), 0);
    EXPECT_EQ(decoder.Close(), 0);
}

// Only a stored DontDecodeVideo of 1 turns video decoding off; a missing value or any other value
// leaves it on. The value is read when the decoder is constructed, so the reader must be set
// beforehand.
TEST(AVDecoder, DontDecodeVideoIsReadAtConstruction)
{
    struct Case {
        bool present;
        uint32_t value;
        bool videoOn;
    };
    const Case cases[] = {{false, 0, true}, {true, 1, false}, {true, 2, true}, {true, 0, true}};
    for (const auto& c : cases) {
        SetDecoderRegistryReader([&c](const std::string& name, uint32_t& value) {
            if (!c.present || name != "DontDecodeVideo")
                return false;
            value = c.value;
            return true;
        });
        QueueOnlyDecoder decoder;
        EXPECT_EQ(decoder.IsVideoDecodingOn(), c.videoOn);
    }
    SetDecoderRegistryReader(nullptr);
    QueueOnlyDecoder decoder;
    EXPECT_TRUE(decoder.IsVideoDecodingOn());
}

} // namespace
