/*
 * Tests the receiver's media socket against a loopback peer that sends ready-made XASP bytes and
 * records what the receiver sends back. Each test connects a receiver with short waits, starts it,
 * and waits on a thread-safe sink for the payloads it hands on. The tests cover three things: the
 * four-byte reply that follows the first message only, and the byte counts in raw and frame-header
 * modes; failures, which end delivery and are reported once as a stream loss; and silence,
 * half-sent messages, bit rate and teardown in the middle of a read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/WaitUntil.h"
#include "xasp/LittleEndian.h"
#include "xasp/XASPReceiver.h"

namespace xasp_receiver_test {
using xatest::LoopbackConnection;
using xatest::LoopbackServer;
using xatest::MakeXaspFramedMessage;
using xatest::MakeXaspRawMessage;
using xatest::WaitUntil;

namespace {

using Clock = std::chrono::steady_clock;

// One message as the sink saw it, copied out of the callback argument so it can be checked after
// the callback returns.
struct Delivered {
    int headerLength = 0;
    uint16_t frameType = 0;
    std::string payload;
};

// Collects what the receiver hands on.
class Sink {
public:
    // Runs on the receiver's thread with the context pointer passed to SetDataCallback, so that
    // pointer must be the Sink, and the Sink must outlive the receiver.
    static void Callback(const XaspMediaMessage& message, void* context)
    {
        auto* sink = static_cast<Sink*>(context);
        Delivered d;
        d.headerLength = message.headerLength;
        d.frameType = message.FrameType();
        // Copies the payload into an owned string so the record does not point into the receiver's
        // buffer.
        d.payload.assign(reinterpret_cast<const char*>(message.payload), message.payloadLength);
        std::lock_guard lock(sink->m_lock);
        sink->m_messages.push_back(d);
        sink->m_changed.notify_all();
    }

    // The predicate also covers messages that arrived before the wait began, and it covers
    // spurious wakeups; false means fewer than count arrived within timeoutMs.
    bool WaitFor(size_t count, int timeoutMs = 5000)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_messages.size() >= count; });
    }

    // Returns a copy taken under the lock, so tests can index it while the receiver thread keeps
    // appending.
    std::vector<Delivered> Messages()
    {
        std::lock_guard lock(m_lock);
        return m_messages;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Delivered> m_messages;
};

// A media server that sends `bytes`, then hands back everything the client
// sent until it closed (or `keepOpenMs` passed).
struct MediaPeer {
    // The handler sets `answered` and `received` at most once per connection, so each MediaPeer
    // serves a single receiver.
    explicit MediaPeer(std::string bytes, bool closeAfterSending = false, int keepOpenMs = 20000)
        : server([this, bytes, closeAfterSending, keepOpenMs](LoopbackConnection& c) {
              c.Send(bytes);
              if (closeAfterSending) {
                  c.Close();
                  received.set_value({});
                  return;
              }
              // The receiver answers a stream's first message with four
              // bytes; a test that closes the receiver waits for them first,
              // since closing shuts the connection down at once.
              std::string bytesIn = c.ReadExactly(4, keepOpenMs).bytes;
              answered.set_value();
              received.set_value(bytesIn + c.ReadUntilClose(keepOpenMs).bytes);
          })
    {
    }
    // Set once four bytes came in, or the connection ended before.
    std::promise<void> answered;
    // The server is declared after both promises, so it is built after them and destroyed before
    // them; its handler sets these promises.
    std::promise<std::string> received;
    LoopbackServer server;
};

// Short waits keep a test that goes wrong from hanging: a poll of 10 and a read wait of 2000.
XaspReceiverSettings QuickSettings()
{
    XaspReceiverSettings settings;
    settings.pollMs = 10;
    settings.readWaitMs = 2000;
    return settings;
}

// Uses EXPECT rather than ASSERT, so a failed setup is reported while the receiver is still
// returned to the test.
std::unique_ptr<CXASPReceiver> Connected(int port, Sink& sink, XaspReceiverSettings settings = QuickSettings())
{
    auto receiver = std::make_unique<CXASPReceiver>(std::move(settings));
    EXPECT_EQ(receiver->SetHost("127.0.0.1"), 0);
    EXPECT_EQ(receiver->ConnectHost(port), 0);
    receiver->SetDataCallback(&Sink::Callback, &sink);
    return receiver;
}

const std::string kAcknowledge("\x0F\x00\x00\xF0", 4);

} // namespace

TEST(CXASPReceiver, RawModeHandsOnEveryMessageAndAcknowledgesTheFirstOnce)
{
    // Three raw messages in one send, with payloads of 3, 7 and 5 bytes.
    MediaPeer peer(MakeXaspRawMessage("one") + MakeXaspRawMessage("two two") + MakeXaspRawMessage("three"));
    Sink sink;
    auto receiver = Connected(peer.server.Port(), sink);
    EXPECT_EQ(receiver->GetKind(), 2);
    EXPECT_FALSE(receiver->HasMedia());
    receiver->Start();
    ASSERT_TRUE(sink.WaitFor(3));
    const auto messages = sink.Messages();
    EXPECT_EQ(messages[0].payload, "one");
    EXPECT_EQ(messages[1].payload, "two two");
    EXPECT_EQ(messages[2].payload, "three");
    EXPECT_EQ(messages[0].headerLength, 0);
    EXPECT_TRUE(receiver->HasMedia());
    // 3 + 7 + 5 = 15: only the payload bytes are counted, not the length words in front of them.
    EXPECT_EQ(receiver->GetReceivedBytes(), 3u + 7u + 5u);
    EXPECT_FALSE(receiver->IsFailed());

    // Waiting until the peer has the four reply bytes makes sure they are captured before reset
    // closes the connection.
    ASSERT_EQ(peer.answered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    receiver.reset();
    auto sent = peer.received.get_future();
    // Three messages came in, yet the peer received exactly these four bytes.
    EXPECT_EQ(sent.get(), kAcknowledge) << "0F 00 00 F0, after the first message only";
}

// The receiver takes what waits on the connection in one go: messages that
// came together are all handed on without a wait for more data (a long poll
// here), and a payload larger than what one receive takes arrives whole.
TEST(CXASPReceiver, MessagesThatCameTogetherAreHandedOnWithoutWaitingForMore)
{
    // 204800 bytes, which arrives in several receives yet must be handed on as one payload.
    const std::string large(200 * 1024, 'L');
    const struct {
        std::vector<std::string> payloads;
    } cases[] = {{{"one", "two", "three"}}, {{"small", large, "after"}}};
    for (const auto& c : cases) {
        std::string bytes;
        for (const std::string& payload : c.payloads)
            bytes += MakeXaspRawMessage(payload);
        MediaPeer peer(bytes);
        Sink sink;
        XaspReceiverSettings settings = QuickSettings();
        // With a 30 s poll and a 3 s wait below, any wait for more data between buffered messages
        // would make WaitFor time out.
        settings.pollMs = 30000;
        auto receiver = Connected(peer.server.Port(), sink, settings);
        receiver->Start();
        ASSERT_TRUE(sink.WaitFor(c.payloads.size(), 3000));
        const auto messages = sink.Messages();
        size_t bytesIn = 0;
        for (size_t i = 0; i < c.payloads.size(); ++i) {
            EXPECT_TRUE(messages[i].payload == c.payloads[i]) << "message " << i;
            bytesIn += c.payloads[i].size();
        }
        // The total equals the sum of the payload sizes, so the large payload was counted once and
        // whole.
        EXPECT_EQ(receiver->GetReceivedBytes(), bytesIn);
        ASSERT_EQ(peer.answered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
}

TEST(CXASPReceiver, FrameHeaderModeCountsPayloadsAndFormatRecordsAreNoMedia)
{
    // A framed message with a header length of 36, frame type 0x80 and 40 payload bytes.
    MediaPeer peer(MakeXaspFramedMessage(36, 0x80, std::string(40, 'R')));
    Sink sink;
    auto receiver = Connected(peer.server.Port(), sink);
    receiver->EnableFrameHeader(true);
    EXPECT_TRUE(receiver->IsFrameHeaderEnabled());
    receiver->Start();
    ASSERT_TRUE(sink.WaitFor(1));
    EXPECT_TRUE(sink.Messages()[0].frameType == 0x80);
    EXPECT_EQ(sink.Messages()[0].payload, std::string(40, 'R')) << "unscrambled";
    // 40, not 76: the frame header is not counted as received bytes.
    EXPECT_EQ(receiver->GetReceivedBytes(), 40u);
    EXPECT_FALSE(receiver->HasMedia()) << "a format record alone is no media";
    ASSERT_EQ(peer.answered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    receiver.reset();
    EXPECT_EQ(peer.received.get_future().get(), kAcknowledge) << "also after a format record";
}

TEST(CXASPReceiver, EveryFailureSignalsFailedAndLostOnceAndHandsOnNothingMore)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool frameHeaderMode;
        bool serverCloses;
    };
    const std::string good = MakeXaspRawMessage("good");
    const std::string goodFramed = MakeXaspFramedMessage(32, 1, "good");
    // The next line overwrites the little-endian word at byte offset 64 with 7, which gives the
    // case the table calls a nonzero scramble prefix.
    std::string badPrefix = MakeXaspFramedMessage(60, 1, std::string(24, 'p'));
    xasp::WriteLE32(reinterpret_cast<uint8_t*>(badPrefix.data()) + 64, 7);
    // Each case puts one good message before the bad part and, where the server does not close,
    // one after it; exactly one delivery therefore shows that nothing is handed on after the
    // failure.
    const Case cases[] = {
        {"length word 0x1000000", good + std::string("\x00\x00\x00\x01", 4) + good, false, false},
        {"frame header of 40 bytes", goodFramed + std::string("\x28\x00\x00\x00", 4) + std::string(40, '\0') +
                                         goodFramed, true, false},
        {"scramble prefix not 0", goodFramed + badPrefix + goodFramed, true, false},
        {"format record of 101 bytes", goodFramed + MakeXaspFramedMessage(32, 0x80, std::string(101, 'F')) +
                                           goodFramed, true, false},
        {"server closes", good, false, true},
    };
    for (const auto& c : cases) {
        MediaPeer peer(c.bytes, c.serverCloses);
        Sink sink;
        auto receiver = Connected(peer.server.Port(), sink);
        receiver->EnableFrameHeader(c.frameHeaderMode);
        receiver->Start();
        ASSERT_TRUE(WaitUntil([&] { return receiver->IsFailed(); })) << c.what;
        // The first query reports the loss; the next line shows that the query clears it.
        EXPECT_TRUE(receiver->IsStreamLost()) << c.what;
        EXPECT_FALSE(receiver->IsStreamLost()) << "each loss is reported once: " << c.what;
        EXPECT_TRUE(receiver->IsFailed()) << "failed is final: " << c.what;
        // ASSERT stops the loop before the indexing below if the count is wrong.
        ASSERT_EQ(sink.Messages().size(), 1u) << "nothing after the failure: " << c.what;
        EXPECT_EQ(sink.Messages()[0].payload, "good") << c.what;
    }
}

TEST(CXASPReceiver, SilenceFailsOnlyAfterMoreThanTheLimit)
{
    // A fake tick source: the receiver reads the time only through `settings.ticks`, and `looks`
    // counts those reads.
    std::atomic<uint32_t> now{1000};
    std::atomic<int> looks{0};
    XaspReceiverSettings settings = QuickSettings();
    settings.ticks = [&] {
        ++looks;
        return now.load();
    };
    MediaPeer peer("");
    Sink sink;
    auto receiver = Connected(peer.server.Port(), sink, settings);
    receiver->Start();

    // Moves the clock 45000 past its start.
    now = 1000 + 45000;
    const int before = looks;
    // Five more clock reads at the new time mean the receiver has checked the silence at 45000
    // several times before the test expects no failure.
    ASSERT_TRUE(WaitUntil([&] { return looks >= before + 5; }));
    EXPECT_FALSE(receiver->IsFailed()) << "45000 ms of silence is still within the limit";

    // One tick past the limit: silence fails only when it is strictly longer than 45000.
    now = 1000 + 45001;
    ASSERT_TRUE(WaitUntil([&] { return receiver->IsFailed(); }));
    EXPECT_TRUE(receiver->IsStreamLost());
}

TEST(CXASPReceiver, AMessageThatStopsHalfWayFailsAfterTheReadWait)
{
    // The length word declares 16 bytes, but only the 4 bytes of "half" follow, and the peer keeps
    // the connection open.
    MediaPeer peer(std::string("\x10\x00\x00\x00", 4) + "half");
    XaspReceiverSettings settings = QuickSettings();
    settings.readWaitMs = 50;
    Sink sink;
    auto receiver = Connected(peer.server.Port(), sink, settings);
    receiver->Start();
    // Only the 50 ms read wait can end this message, since no more data and no close ever come.
    ASSERT_TRUE(WaitUntil([&] { return receiver->IsFailed(); }));
    EXPECT_TRUE(receiver->IsStreamLost());
    // A message cut short is never handed on in part.
    EXPECT_TRUE(sink.Messages().empty());
}

TEST(CXASPReceiver, BitRateComesFromTheBytesSinceThePreviousCall)
{
    // Set on the server's handler thread; waiting on `connected` before using it orders the write
    // before the read.
    LoopbackConnection* media = nullptr;
    std::promise<void> connected;
    std::promise<void> done;
    auto finished = done.get_future().share();
    LoopbackServer server([&](LoopbackConnection& c) {
        media = &c;
        connected.set_value();
        finished.wait();
    });
    // Lets the server's handler end on every path out of the test.
    struct Release {
        std::promise<void>& done;
        // Declared after the server, so on any exit, including a failed ASSERT, this runs first
        // and lets the handler return before the server is destroyed.
        ~Release() { done.set_value(); }
    } release{done};
    Sink sink;
    auto receiver = Connected(server.Port(), sink);
    connected.get_future().wait();
    receiver->Start();

    // No bytes have arrived yet and no previous count exists, so the rate is 0.
    EXPECT_FLOAT_EQ(receiver->UpdateBitrate(1000), 0.0f) << "no bytes yet";
    media->Send(MakeXaspRawMessage(std::string(1000, 'a')));
    ASSERT_TRUE(sink.WaitFor(1));
    EXPECT_FLOAT_EQ(receiver->UpdateBitrate(1000), 0.0f) << "the first count only becomes the previous one";
    media->Send(MakeXaspRawMessage(std::string(3000, 'b')));
    ASSERT_TRUE(sink.WaitFor(2));
    // 3000 bytes arrived since the previous call, over 2000: 3000 / 2000 × 8 = 12.
    EXPECT_FLOAT_EQ(receiver->UpdateBitrate(2000), 3000.0f / 2000.0f * 8.0f);
    EXPECT_FLOAT_EQ(receiver->GetBitrate(), 12.0f);
    EXPECT_FLOAT_EQ(receiver->UpdateBitrate(0), 12.0f) << "no time passed: the rate stays";
    EXPECT_FLOAT_EQ(receiver->UpdateBitrate(1000), 0.0f) << "nothing new arrived";
}

TEST(CXASPReceiver, DeletingAReceiverInTheMiddleOfAReadEndsAtOnce)
{
    MediaPeer peer(std::string("\x10\x00\x00\x00", 4) + "half");
    XaspReceiverSettings settings = QuickSettings();
    // A read wait of 60 s, so a reset that waited out the read would break the 5 s limit below.
    settings.readWaitMs = 60000;
    Sink sink;
    auto receiver = Connected(peer.server.Port(), sink, settings);
    receiver->Start();
    // Gives the receiver time to take the length word and block waiting for the other 12 bytes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = Clock::now();
    receiver.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}
}  // namespace xasp_receiver_test
