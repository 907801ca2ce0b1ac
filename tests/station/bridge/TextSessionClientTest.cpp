// The text session client against two independent server peers (C++ and
// Python); every scenario runs against both.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/NetHelper.h"
#include "station/bridge/TextSessionClient.h"
#include "station/bridge/TextSessionMessageQueue.h"
#include "tests/peers/textsession/ITextSessionPeer.h"
#include "tests/station/bridge/ManualClock.h"
#include "tests/support/ByteView.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/Python.h"
#include "tests/support/ThreadStats.h"
#include "tests/support/WaitUntil.h"

using xatest::ITextSessionPeer;
using xatest::TextSessionIncoming;
using xatest::TextSessionOutgoing;

namespace {

// Upper bound for every wait on the peer, the queue or the session state, and also the default
// read timeout given to the session.
constexpr int kWaitMs = 5000;
// Comes back as wParam of kicked and talk messages, in the log text "ServerID: 7" and as the
// server field of the event observer lines.
constexpr int kServerId = 7;

enum class PeerKind { Cpp, Python };

// Gives each instantiated test its suffix, so every scenario is reported once as Cpp and once as
// Python.
std::string PeerName(const testing::TestParamInfo<PeerKind>& info)
{
    return info.param == PeerKind::Cpp ? "Cpp" : "Python";
}

// Headers keep the order given. Protocol word, lz4 and the length fields keep the defaults of
// TextSessionOutgoing; tests override them per case.
TextSessionOutgoing Request(const std::string& method, std::vector<std::pair<std::string, std::string>> headers = {},
                            const std::string& body = {})
{
    TextSessionOutgoing message;
    message.method = method;
    message.headers = std::move(headers);
    message.body = body;
    return message;
}

// An acknowledgement from the server: "ACK XATEXTSESSION/1.0 200 OK" or
// "... 606 FAIL" naming the acknowledged method in its body.
TextSessionOutgoing Ack(bool ok, const std::string& method)
{
    // For example, Ack(true, "KEEPALIVE") sends method ACK, body "KEEPALIVE" and the 200 OK
    // protocol word.
    TextSessionOutgoing message = Request("ACK", {}, method);
    message.protocol = ok ? "XATEXTSESSION/1.0 200 OK" : "XATEXTSESSION/1.0 606 FAIL";
    return message;
}

// A connected session: the peer listens, a login-side socket connects and is
// handed over, the session thread runs on a clock the test moves.
struct Rig {
    // Created by Open; each scenario talks to exactly one peer.
    std::unique_ptr<ITextSessionPeer> peer;
    ManualClock clock;
    // Receives what the session posts to its owner, but only when Open installed its sink.
    CTextSessionMessageQueue queue;
    CTextSessionClient session;
    // Counted only by NextReply; tests that read with peer->Read directly see keep-alives
    // themselves and do not add to it.
    int keepAlives = 0;

    // Clock, server id, read timeout and sink are set before Start, because the session thread
    // begins handling messages as soon as it runs. Succeeds only when the local socket connects,
    // the peer sees the connection, Start takes the socket over and the state is already kRunning.
    bool Open(PeerKind kind, bool withSink = true, int readTimeoutMs = kWaitMs)
    {
        peer = kind == PeerKind::Cpp ? xatest::MakeCppTextSessionPeer() : xatest::MakePythonTextSessionPeer();
        // A port of 0 makes Open fail before any session setting is touched.
        if (peer->Port() == 0)
            return false;
        session.SetClock(clock.Source());
        session.SetServerId(kServerId);
        session.SetReadTimeout(readTimeoutMs);
        if (withSink)
            session.SetMessageSink(queue.Sink());
        CNetHelper login;
        if (!login.Connect("127.0.0.1", peer->Port()) || !peer->WaitConnected(kWaitMs))
            return false;
        return session.Start(login) && session.State() == CTextSessionClient::kRunning;
    }

    // The station's next message other than a keep-alive (counted).
    bool NextReply(TextSessionIncoming& message)
    {
        // Returns false only when a read times out; any number of keep-alives in between are
        // skipped.
        for (;;) {
            if (!peer->Read(message, kWaitMs))
                return false;
            if (message.method != "KEEPALIVE")
                return true;
            ++keepAlives;
        }
    }

    // Every message sent before has been handled once the answer to an
    // unknown method comes back.
    void Probe()
    {
        // The probe carries a header line because a request line followed directly by an empty
        // line does not end the head (see
        // ARequestLineWithoutHeaderLinesWaitsForAFurtherEmptyLine).
        ASSERT_TRUE(peer->Send(Request("PROBE", {{"X", "1"}})));
        TextSessionIncoming reply;
        ASSERT_TRUE(NextReply(reply));
        ASSERT_EQ(reply.body, "WRONGMETHOD");
    }

    // Twice: the round that handles the second probe began after the first
    // answer, so also after anything the test changed before the first.
    void Settle()
    {
        Probe();
        Probe();
    }

    // Polls every 5 ms for kWaitMs / 5 = 1000 rounds, so it gives up after about 5 s.
    bool WaitForState(int state)
    {
        for (int i = 0; i < kWaitMs / 5; ++i) {
            if (session.State() == state)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

// Each test gets a fresh rig opened against the peer of its parameter; if Open fails, SetUp fails
// and the test body does not run.
class TextSession : public testing::TestWithParam<PeerKind> {
protected:
    void SetUp() override { ASSERT_TRUE(rig.Open(GetParam())); }

    Rig rig;
};

} // namespace

// Runs every TEST_P of TextSession once per peer kind.
INSTANTIATE_TEST_SUITE_P(Peers, TextSession, testing::Values(PeerKind::Cpp, PeerKind::Python), PeerName);

TEST_P(TextSession, PlainAndLz4TransactionsReachThePosList)
{
    std::string receipt;
    // 40 CRLF-terminated ITEM lines plus the unterminated TOTAL line make the 41 lines checked
    // below.
    for (int i = 0; i < 40; ++i)
        receipt += "ITEM " + std::to_string(i) + "   1 x 2.50\r\n";
    receipt += "TOTAL 100.00";
    // The PosID is the largest 64-bit unsigned value, so the whole range must survive parsing.
    TextSessionOutgoing plain = Request("TEXTTRANSACTION",
                                        {{"PosID", "18446744073709551615"},
                                         {"CameraID", "11"},
                                         {"CompleteTransaction", "1"},
                                         {"DisplayTimeout", "10"},
                                         {"UseDefaultRect", "0"},
                                         {"Top", "100"},
                                         {"Bottom", "900"},
                                         {"Left", "50"},
                                         {"Right", "500"},
                                         {"Codepage", "65001"}},
                                        "A\r\nB");
    ASSERT_TRUE(rig.peer->Send(plain));
    TextSessionOutgoing packed = Request("TEXTTRANSACTION", {{"PosID", "3"}, {"CameraID", "12"}}, receipt);
    // The peer sends this body lz4-packed; the session must unpack it to the same receipt.
    packed.lz4 = true;
    ASSERT_TRUE(rig.peer->Send(packed));
    rig.Settle();

    PosTransactionInfo record;
    ASSERT_TRUE(rig.session.GetPOSSetting(11, record));
    EXPECT_EQ(record.posId, 18446744073709551615ull);
    EXPECT_EQ(record.text, "A\r\nB");
    EXPECT_EQ(record.lineCount, 2);
    EXPECT_EQ(record.complete, 1);
    // A complete transaction takes the session clock's time at handling as its completion time.
    EXPECT_EQ(record.completionTime.GetTicks(), rig.clock.Now().GetTicks());
    EXPECT_EQ(record.displayTimeout, 10);
    EXPECT_EQ(record.useDefaultRect, 0);
    EXPECT_EQ(record.top, 100);
    EXPECT_EQ(record.bottom, 900);
    EXPECT_EQ(record.left, 50);
    EXPECT_EQ(record.right, 500);
    EXPECT_EQ(record.codePage, 65001u);
    EXPECT_EQ(record.serverId, 0);  // only metadata transactions carry it
    // Both records are new at their first storing.
    EXPECT_EQ(record.newTransaction, 1);

    ASSERT_TRUE(rig.session.GetPOSSetting(12, record));
    EXPECT_EQ(record.text, receipt);
    // 40 lines ending in CRLF plus "TOTAL 100.00" give 41.
    EXPECT_EQ(record.lineCount, 41);
    EXPECT_EQ(record.complete, 0);
    // No UseDefaultRect header was sent for camera 12, and it reads back as 1.
    EXPECT_EQ(record.useDefaultRect, 1);
    // 41 lines in a pane of 10: the text scrolls one line a second.
    for (int second = 0; second < 3; ++second) {
        PosRect pane{0, 0, 320, 100};
        PosPoint origin{0, 0};
        int first = -1;
        int scrolling = -1;
        // The last argument is the pane height in lines; after 0, 1 and 2 seconds the first
        // visible line is 0, 1 and 2.
        ASSERT_TRUE(rig.session.GetPOSDisplayRect(12, first, scrolling, pane, origin, 10));
        EXPECT_EQ(first, second);
        rig.clock.AddSeconds(1);
    }
    // Moves the clock back to the completion time of camera 11, so the 10 s and 11 s steps below
    // count from completion.
    rig.clock.AddSeconds(-3);

    // The completed text goes 11 s after completion; the open one stays.
    rig.clock.AddSeconds(10);
    // Settle after moving the clock makes the session run a round that sees the new time.
    rig.Settle();
    ASSERT_TRUE(rig.session.GetPOSSetting(11, record));
    EXPECT_EQ(record.text, "A\r\nB");
    rig.clock.AddSeconds(1);
    rig.Settle();
    ASSERT_TRUE(rig.session.GetPOSSetting(11, record));
    // The expired record is still found, only its text is emptied.
    EXPECT_EQ(record.text, "");
    ASSERT_TRUE(rig.session.GetPOSSetting(12, record));
    // Camera 12 was never completed, so its text has no expiry.
    EXPECT_EQ(record.text, receipt);
}

TEST_P(TextSession, KeepAliveGoesOutAfterSixtySeconds)
{
    // At 59 s no keep-alive may be due; Settle makes sure a round ran at that time.
    rig.clock.AddSeconds(59);
    rig.Settle();
    EXPECT_EQ(rig.keepAlives, 0);
    rig.clock.AddSeconds(1);
    TextSessionIncoming message;
    // Read directly, not through NextReply, because the keep-alive itself is what is checked.
    ASSERT_TRUE(rig.peer->Read(message, kWaitMs));
    // The exact bytes: a blank follows the protocol word, and the head has no blank after the
    // colon.
    EXPECT_EQ(message.requestLine, "KEEPALIVE XATEXTSESSION/1.0 ");
    EXPECT_EQ(message.head, "Content-Length:0\r\n\r\n");
    EXPECT_EQ(message.body, "");
    // The next one is due 60 s after this one.
    rig.clock.AddSeconds(59);
    rig.Settle();
    EXPECT_EQ(rig.keepAlives, 0);
    rig.clock.AddSeconds(1);
    ASSERT_TRUE(rig.peer->Read(message, kWaitMs));
    EXPECT_EQ(message.method, "KEEPALIVE");
}

TEST_P(TextSession, AnsweredKeepAlivesKeepTheSessionForEver)
{
    // Six answered rounds cover 360 s, twice the 180 s after which unanswered keep-alives end the
    // session.
    for (int minute = 1; minute <= 6; ++minute) {
        rig.clock.AddSeconds(60);
        TextSessionIncoming message;
        ASSERT_TRUE(rig.peer->Read(message, kWaitMs));
        ASSERT_EQ(message.method, "KEEPALIVE");
        ASSERT_TRUE(rig.peer->Send(Ack(true, "KEEPALIVE")));
        rig.Settle();
    }
    EXPECT_EQ(rig.session.State(), CTextSessionClient::kRunning);
    // An empty queue means no kick was posted.
    EXPECT_EQ(rig.queue.Size(), 0u);
}

TEST_P(TextSession, UnansweredKeepAlivesLoseTheSessionAfter180Seconds)
{
    // Captures the debug output, so the kick log line can be checked below.
    xatest::DebugCapture capture;
    // Other traffic does not count as an answer.
    for (int step = 0; step < 3; ++step) {
        // Three steps of 59 s reach 177 s; the keep-alive sent at 60 s stays unanswered while only
        // transactions come in.
        rig.clock.AddSeconds(59);
        ASSERT_TRUE(rig.peer->Send(Request("TEXTTRANSACTION", {{"CameraID", "1"}}, "x")));
        rig.Settle();
    }
    // At 177 s the session must still run.
    EXPECT_EQ(rig.session.State(), CTextSessionClient::kRunning);
    rig.clock.AddSeconds(3);  // 180 s since the start
    TextSessionMessage kicked;
    ASSERT_TRUE(rig.queue.TakeMessage(TextSessionMsg::kKicked, kicked, kWaitMs));
    // wParam carries the session's server id and lParam the kick reason.
    EXPECT_EQ(kicked.wParam, static_cast<uint64_t>(kServerId));
    EXPECT_EQ(kicked.lParam, TextSessionKick::kTimeout);
    ASSERT_TRUE(rig.WaitForState(CTextSessionClient::kEnded));
    // The log names the timeout kick and the server id.
    EXPECT_TRUE(capture.Contains("[TEXTSESSION_CLIENT_LOGGER] KICKBYSERVER Reason : Kick_TextSessionTimeout ServerID: 7"));
    // The ended session keeps its connection until it is disconnected.
    rig.session.Disconnect();
    EXPECT_TRUE(rig.peer->WaitClosed(kWaitMs));
    EXPECT_EQ(rig.session.State(), CTextSessionClient::kNotStarted);
    // A second Disconnect on a session already back in kNotStarted is exercised too; the test only
    // needs it to return.
    rig.session.Disconnect();
}

// Between messages the session thread sleeps on its socket: it does not wake
// up while the server is silent and no rule is due, and a message that
// arrives then is handled at once.
TEST_P(TextSession, AnIdleSessionSleepsUntilTheServerSends)
{
    // Settle first, so the thread has handled all start-up traffic before it is measured.
    rig.Settle();
    // Exactly one thread carries the session thread's name; any other count fails here.
    const std::vector<pid_t> threads = xatest::ThreadsNamed("TextSession");
    ASSERT_EQ(threads.size(), 1u);
    // At most 3 switches are allowed while the server stays silent.
    EXPECT_LE(xatest::SwitchesWhileIdle(threads[0]), 3) << "a polling session switches about 20 times";
    // A message sent after the idle stretch is still answered.
    rig.Probe();
}

// The sleep lasts until the next rule is due by the session's clock, so time
// that merely passes (nobody announces it) still brings a POS text's end and
// the keep-alive on time. A text stored by another thread counts at once.
TEST_P(TextSession, RulesFallDueWhileTheSessionSleeps)
{
    rig.Settle();
    PosTransactionInfo record;
    // The record is stored from the test thread, not from a message.
    record.cameraId = 21;
    record.text = "RECEIPT";
    record.complete = 1;
    record.displayTimeout = 10;
    // Its 11th second after completion begins 300 ms from now.
    record.completionTime
        = CFileDateTime(rig.clock.Now().GetTicks() - 11 * kTicksPerSecond + 300 * kTicksPerMillisecond);
    // A record stored while the thread sleeps must be counted at once, or its expiry would wait
    // for the next wake-up.
    rig.session.StoreTransaction(record);
    // Moving the clock 300 ms makes the 11 s since completion pass with no message sent.
    rig.clock.PassMilliseconds(300);
    const auto cleared = [&] {
        PosTransactionInfo shown;
        return rig.session.GetPOSSetting(21, shown) && shown.text.empty();
    };
    // Polls until the text of camera 21 is empty or kWaitMs runs out.
    EXPECT_TRUE(xatest::WaitUntil(cleared, kWaitMs));

    // 59.7 s after the start a message makes the thread look at its clock;
    // the keep-alive is due 300 ms later.
    rig.clock.PassMilliseconds(59400);
    rig.Probe();
    // The probe round at 59.7 s must not send the keep-alive yet.
    EXPECT_EQ(rig.keepAlives, 0);
    // 59 700 + 300 = 60 000 ms: the keep-alive falls due with no message to wake the thread.
    rig.clock.PassMilliseconds(300);
    TextSessionIncoming message;
    ASSERT_TRUE(rig.peer->Read(message, kWaitMs));
    EXPECT_EQ(message.method, "KEEPALIVE");
}

TEST_P(TextSession, KickByServerEndsTheSessionWhateverItsProtocolWord)
{
    // The body's KickReason value becomes lParam of the kicked message.
    TextSessionOutgoing kick = Request("KICKBYSERVER", {}, "KickReason: 7\r\n");
    // A protocol word that would fail any other method does not stop the kick.
    kick.protocol = "SOMETHING/9.9";
    ASSERT_TRUE(rig.peer->Send(kick));
    TextSessionMessage kicked;
    ASSERT_TRUE(rig.queue.TakeMessage(TextSessionMsg::kKicked, kicked, kWaitMs));
    EXPECT_EQ(kicked.lParam, 7);
    ASSERT_TRUE(rig.WaitForState(CTextSessionClient::kEnded));
    // Nothing is read any more.
    ASSERT_TRUE(rig.peer->Send(Request("PROBE", {{"X", "1"}})));
    TextSessionIncoming reply;
    // A 200 ms read times out because the ended session answers nothing, not even an unknown
    // method.
    EXPECT_FALSE(rig.peer->Read(reply, 200));
}

TEST_P(TextSession, WrongProtocolOrMethodIsAnsweredWithFail)
{
    // Each case pairs a method and protocol word with the expected FAIL body.
    struct Case {
        std::string method;
        std::string protocol;
        std::string answer;
    };
    const Case cases[] = {
        {"TEXTTRANSACTION", "XATEXTSESSION/2.0", "WRONGPROTOCOLVERSION"},
        {"TEXTTRANSACTION", "XATEXTSESSION/1.0" + std::string(30, 'x'), "WRONGPROTOCOLVERSION"},
        {"ack", "XATEXTSESSION/1.0", "WRONGMETHOD"},
        {"TEXTTRANSACTIONS", "XATEXTSESSION/1.0", "WRONGMETHOD"},
        {"TEXTTRANSACTION" + std::string(17, 'X'), "XATEXTSESSION/1.0", "WRONGMETHOD"},
    };
    for (const Case& c : cases) {
        TextSessionOutgoing message = Request(c.method, {{"CameraID", "99"}});
        message.protocol = c.protocol;
        ASSERT_TRUE(rig.peer->Send(message));
        TextSessionIncoming reply;
        ASSERT_TRUE(rig.NextReply(reply)) << c.method;
        EXPECT_EQ(reply.requestLine, "ACK XATEXTSESSION/1.0 606 FAIL") << c.method;
        // The FAIL head announces the body's length, e.g. 20 for "WRONGPROTOCOLVERSION" and 11 for
        // "WRONGMETHOD".
        EXPECT_EQ(reply.head, "Content-Length:" + std::to_string(c.answer.size()) + "\r\n\r\n");
        EXPECT_EQ(reply.body, c.answer) << c.method;
    }
    PosTransactionInfo record;
    // None of the rejected messages stored camera 99.
    EXPECT_FALSE(rig.session.GetPOSSetting(99, record));
    // Wrong protocol or method only draws a FAIL answer; the session keeps running.
    EXPECT_EQ(rig.session.State(), CTextSessionClient::kRunning);
}

TEST_P(TextSession, MissingOrNegativeContentLengthIsSkippedAndZeroRunsTheHandler)
{
    TextSessionOutgoing none = Request("TEXTTRANSACTION", {{"CameraID", "1"}});
    // A message without Content-Length is skipped.
    none.omitContentLength = true;
    TextSessionOutgoing negative = Request("TEXTTRANSACTION", {{"CameraID", "2"}});
    // A negative length is skipped as well.
    negative.contentLength = -5;
    TextSessionOutgoing zero = Request("TEXTTRANSACTION", {{"CameraID", "3"}});
    ASSERT_TRUE(rig.peer->Send(none));
    ASSERT_TRUE(rig.peer->Send(negative));
    ASSERT_TRUE(rig.peer->Send(zero));
    rig.Settle();
    PosTransactionInfo record;
    EXPECT_FALSE(rig.session.GetPOSSetting(1, record));
    EXPECT_FALSE(rig.session.GetPOSSetting(2, record));
    ASSERT_TRUE(rig.session.GetPOSSetting(3, record));
    EXPECT_EQ(record.text, "");
    // An empty text still counts as one line.
    EXPECT_EQ(record.lineCount, 1);
}

TEST_P(TextSession, MessagesArrivingInPiecesAreJoined)
{
    TextSessionOutgoing message = Request("TEXTTRANSACTION", {{"CameraID", "4"}}, "PIECE\r\nBY PIECE");
    message.lz4 = true;
    const std::string wire = xatest::TextSessionPeerWire(message);
    // Cuts fall 5 bytes into the request line, between CR and LF of the first line end, between CR
    // and LF of the empty line that ends the head, and 2 bytes before the end of the body.
    const size_t cuts[] = {5, wire.find("\r\n") + 1, wire.find("\r\n\r\n") + 3, wire.size() - 2};
    size_t from = 0;
    for (const size_t cut : cuts) {
        ASSERT_TRUE(rig.peer->SendRaw(wire.substr(from, cut - from)));
        // The pause gives the session time to read each piece on its own before the next arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        from = cut;
    }
    ASSERT_TRUE(rig.peer->SendRaw(wire.substr(from)));
    rig.Settle();
    PosTransactionInfo record;
    ASSERT_TRUE(rig.session.GetPOSSetting(4, record));
    EXPECT_EQ(record.text, "PIECE\r\nBY PIECE");
}

TEST_P(TextSession, Lz4BodiesThatDoNotDecodeToRawLengthAreDropped)
{
    xatest::DebugCapture capture;
    // Raw-Length 100 is more than the packed text decodes to.
    TextSessionOutgoing tooLong = Request("TEXTTRANSACTION", {{"CameraID", "5"}}, "some text to pack");
    tooLong.lz4 = true;
    tooLong.rawLength = 100;
    TextSessionOutgoing tooShort = tooLong;
    // Raw-Length 4 is less.
    tooShort.rawLength = 4;
    TextSessionOutgoing without = tooLong;
    // A packed body without Raw-Length is dropped too.
    without.omitRawLength = true;
    // The body is not packed, yet the headers claim lz4 with Raw-Length 50, so decoding it fails.
    TextSessionOutgoing garbage = Request("TEXTTRANSACTION", {{"CameraID", "5"}}, "\xff\xff\xff\xff\xff");
    garbage.headers.push_back({"Content-Encoding", "lz4"});
    garbage.headers.push_back({"Raw-Length", "50"});
    for (const auto* message : {&tooLong, &tooShort, &without, &garbage})
        ASSERT_TRUE(rig.peer->Send(*message));
    rig.Settle();
    PosTransactionInfo record;
    EXPECT_FALSE(rig.session.GetPOSSetting(5, record));
    EXPECT_TRUE(capture.Contains("does not decode to its Raw-Length 100; message TEXTTRANSACTION dropped"));
    EXPECT_TRUE(capture.Contains("does not decode to its Raw-Length 4; message TEXTTRANSACTION dropped"));
    EXPECT_TRUE(capture.Contains("does not decode to its Raw-Length 50; message TEXTTRANSACTION dropped"));
    EXPECT_TRUE(capture.Contains("without a Raw-Length; message TEXTTRANSACTION dropped"));
    // Bodies that fail to decode are dropped one by one; the session keeps running.
    EXPECT_EQ(rig.session.State(), CTextSessionClient::kRunning);
}

TEST_P(TextSession, MessagesOverTheLimitsEndTheSession)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* log;
    };
    // Only the announced length exceeds kMaxBodyBytes; no body bytes need to follow for the
    // session to give up.
    TextSessionOutgoing bigBody = Request("TEXTTRANSACTION", {{"CameraID", "1"}});
    bigBody.contentLength = CTextSessionClient::kMaxBodyBytes + 1LL;
    TextSessionOutgoing bigRaw = Request("TEXTTRANSACTION", {{"CameraID", "1"}}, "x");
    bigRaw.lz4 = true;
    // A Raw-Length one above kMaxRawLength ends the session before any decoding.
    bigRaw.rawLength = CTextSessionClient::kMaxRawLength + 1LL;
    const Case cases[] = {
        {"body", xatest::TextSessionPeerWire(bigBody), "over the limit of its body"},
        {"raw", xatest::TextSessionPeerWire(bigRaw), "over the limit of its Raw-Length"},
        {"line", std::string(CTextSessionClient::kMaxRequestLineBytes + 1, 'A'), "request line or head over the limit"},
        {"head", "TEXTTRANSACTION XATEXTSESSION/1.0\r\n" + std::string(CTextSessionClient::kMaxHeadBytes, 'h'),
         "request line or head over the limit"},
    };
    for (const Case& c : cases) {
        xatest::DebugCapture capture;
        // Every case ends its session, so each gets a fresh rig.
        Rig rig2;
        ASSERT_TRUE(rig2.Open(GetParam())) << c.name;
        ASSERT_TRUE(rig2.peer->SendRaw(c.bytes)) << c.name;
        TextSessionMessage kicked;
        ASSERT_TRUE(rig2.queue.TakeMessage(TextSessionMsg::kKicked, kicked, kWaitMs)) << c.name;
        EXPECT_EQ(kicked.lParam, TextSessionKick::kReceiveFailed) << c.name;
        EXPECT_TRUE(capture.Contains(c.log)) << c.name;
        // Each of these ends with the failed kick and the error value 10040 in the log.
        EXPECT_TRUE(capture.Contains("Kick_TextSessionFailed ServerID: 7 Last Error: 10040")) << c.name;
        EXPECT_TRUE(rig2.WaitForState(CTextSessionClient::kEnded)) << c.name;
    }
}

TEST_P(TextSession, ADroppedConnectionEndsTheSessionWithReasonFive)
{
    xatest::DebugCapture capture;
    // Half a message, then the server goes.
    ASSERT_TRUE(rig.peer->SendRaw("TEXTTRANSACTION XATEXTSESSION/1.0\r\nContent-Length: 10\r\n\r\nabc"));
    rig.peer->Close();
    TextSessionMessage kicked;
    ASSERT_TRUE(rig.queue.TakeMessage(TextSessionMsg::kKicked, kicked, kWaitMs));
    EXPECT_EQ(kicked.wParam, static_cast<uint64_t>(kServerId));
    EXPECT_EQ(kicked.lParam, TextSessionKick::kReceiveFailed);
    // The dropped connection is logged with the error value 10054.
    EXPECT_TRUE(capture.Contains("KICKBYSERVER Reason : Kick_TextSessionFailed ServerID: 7 Last Error: 10054"));
    ASSERT_TRUE(rig.WaitForState(CTextSessionClient::kEnded));
}

TEST_P(TextSession, ARequestLineWithoutHeaderLinesWaitsForAFurtherEmptyLine)
{
    Rig quick;
    // A read timeout of 300 ms makes the session give up soon on the unfinished head.
    ASSERT_TRUE(quick.Open(GetParam(), true, 300));
    // The empty line right after the request line does not end the head, so the session waits
    // until its read timeout ends it.
    ASSERT_TRUE(quick.peer->SendRaw("TEXTTRANSACTION XATEXTSESSION/1.0\r\n\r\n"));
    TextSessionMessage kicked;
    ASSERT_TRUE(quick.queue.TakeMessage(TextSessionMsg::kKicked, kicked, kWaitMs));
    EXPECT_EQ(kicked.lParam, TextSessionKick::kReceiveFailed);
}

TEST_P(TextSession, LogoutSendsUserLogoutThenCloses)
{
    ASSERT_TRUE(rig.session.Logout());
    TextSessionIncoming message;
    ASSERT_TRUE(rig.peer->Read(message, kWaitMs));
    // Unlike the keep-alive, the logout request line has no blank after the protocol word.
    EXPECT_EQ(message.requestLine, "USERLOGOUT XATEXTSESSION/1.0");
    EXPECT_EQ(message.head, "Content-Length:0\r\n\r\n");
    EXPECT_TRUE(rig.peer->WaitClosed(kWaitMs));
    EXPECT_EQ(rig.session.State(), CTextSessionClient::kNotStarted);
    // After logout the session holds no socket and is back in kNotStarted.
    EXPECT_EQ(rig.session.Socket(), CSocketHelper::kNoSocket);
    // Our own disconnect is no failure to report.
    EXPECT_EQ(rig.queue.Size(), 0u);
    // A second logout has no connection and returns false.
    EXPECT_FALSE(rig.session.Logout());
    rig.session.Disconnect();
}

TEST_P(TextSession, WithoutAnOwnerTheSessionEndsSilently)
{
    xatest::DebugCapture capture;
    Rig silent;
    // Opened without the queue's sink, so the session has no owner to post to.
    ASSERT_TRUE(silent.Open(GetParam(), false));
    silent.peer->Close();
    ASSERT_TRUE(silent.WaitForState(CTextSessionClient::kEnded));
    // Without an owner the failure is not logged as a kick.
    EXPECT_FALSE(capture.Contains("Kick_TextSessionFailed"));
}

TEST_P(TextSession, OsdInfoSetsTheFormatAndIsAcknowledged)
{
    ASSERT_TRUE(rig.peer->Send(Request("TEXTOSDINFO", {{"Font-Name", "Times New Roman"},
                                                       {"Font-Size", "14"},
                                                       {"Is-Bold", "0"},
                                                       {"Is-Italic", "1"},
                                                       {"Is-Edge", "0"},
                                                       {"Font-Color", "255"},
                                                       {"BG-Color", "x1"},
                                                       {"BG-Opacity", "300"}})));
    TextSessionIncoming reply;
    ASSERT_TRUE(rig.NextReply(reply));
    EXPECT_EQ(reply.requestLine, "ACK XATEXTSESSION/1.0 200 OK");
    EXPECT_EQ(reply.body, "TEXTOSDINFO");
    const CXaOsdFormat format = rig.session.GetOsdFormat();
    // Only the first word of "Times New Roman" is kept as the face name.
    EXPECT_EQ(format.FaceName(), "Times");
    EXPECT_EQ(format.PointSize(), 14);
    EXPECT_EQ(format.Bold(), 0);
    EXPECT_EQ(format.Italic(), 1);
    EXPECT_EQ(format.Edge(), 0);
    EXPECT_EQ(format.TextColor(), 255u);
    // A colour that is not a number reads back as 0.
    EXPECT_EQ(format.BackgroundColor(), 0u);
    // An opacity of 300 is capped at 255.
    EXPECT_EQ(format.Opacity(), 255);

    ASSERT_TRUE(rig.peer->Send(Request("TEXTOSDINFO", {{"Font-Name", "Arial"}, {"BG-Opacity", "-5"}})));
    ASSERT_TRUE(rig.NextReply(reply));
    // A negative opacity makes the whole message fail.
    EXPECT_EQ(reply.requestLine, "ACK XATEXTSESSION/1.0 606 FAIL");
    EXPECT_EQ(reply.body, "TEXTOSDINFO");
    // After the failed message the face name is still the earlier one and the opacity reads 0.
    EXPECT_EQ(rig.session.GetOsdFormat().FaceName(), "Times");
    EXPECT_EQ(rig.session.GetOsdFormat().Opacity(), 0);
}

TEST_P(TextSession, AcknowledgementsSetTheConnectOutcomes)
{
    // Without a status nothing changes.
    ASSERT_TRUE(rig.peer->Send(Request("ACK", {}, "TEXTTESTCONNECT")));
    rig.Settle();
    EXPECT_EQ(rig.session.TestConnect(), 0);
    ASSERT_TRUE(rig.peer->Send(Ack(true, "TEXTTESTCONNECT")));
    ASSERT_TRUE(rig.peer->Send(Ack(true, "TEXTCONNECT")));
    rig.Settle();
    EXPECT_EQ(rig.session.TestConnect(), 1);
    // An OK acknowledgement sets TestConnect to 1 and ConnectState to 1.
    EXPECT_EQ(rig.session.ConnectState(), 1);
    ASSERT_TRUE(rig.peer->Send(Ack(false, "TEXTTESTCONNECT")));
    ASSERT_TRUE(rig.peer->Send(Ack(false, "TEXTCONNECT")));
    rig.Settle();
    EXPECT_EQ(rig.session.TestConnect(), 0);
    // A FAIL acknowledgement sets TestConnect to 0 and ConnectState to 2.
    EXPECT_EQ(rig.session.ConnectState(), 2);
}

TEST_P(TextSession, MetadataTransactionSplitsOffItsMultipartDocument)
{
    // The boundary line "--XYZ" splits the body into receipt text and a multipart document.
    const std::string body = "LINE 1\r\nLINE 2\r\n--XYZ\r\nContent-Type: text/xml\r\n\r\n<a/>\r\n--XYZ--";
    ASSERT_TRUE(rig.peer->Send(Request("METADATATRANSACTION",
                                       {{"CameraID", "21"}, {"Content-Type", "multipart/mixed; boundary=XYZ"}}, body)));
    ASSERT_TRUE(rig.peer->Send(Request("METADATATRANSACTION",
                                       {{"CameraID", "22"}, {"Content-Type", "multipart/mixed; boundary=NOPE"}}, body)));
    rig.Settle();
    PosTransactionInfo record;
    ASSERT_TRUE(rig.session.GetPOSSetting(21, record));
    EXPECT_EQ(record.serverId, kServerId);
    // The text is everything before the first boundary line.
    EXPECT_EQ(record.text, "LINE 1\r\nLINE 2\r\n");
    // Two CRLF-ended lines plus the empty last line give 3.
    EXPECT_EQ(record.lineCount, 3);
    // The document starts with the Content-Type header and an empty line, followed by the body
    // from the boundary on.
    EXPECT_EQ(record.multipartDocument, "Content-Type: multipart/mixed; boundary=XYZ\r\n\r\n"
                                        "--XYZ\r\nContent-Type: text/xml\r\n\r\n<a/>\r\n--XYZ--");
    ASSERT_TRUE(rig.session.GetPOSSetting(22, record));
    // With a boundary the body never contains, the whole body is text and no document is split
    // off.
    EXPECT_EQ(record.text, body);
    EXPECT_EQ(record.multipartDocument, "");
}

TEST_P(TextSession, TalkCameraPositionAndFailoverReachTheOwner)
{
    ASSERT_TRUE(rig.peer->Send(Request("TALKBYSOMEONE", {}, "operator 3 talks")));
    ASSERT_TRUE(rig.peer->Send(Request("IMVCAMERAPOSITION", {{"CameraID", "70000"}, {"CameraPosition", "2"}})));
    // Without a camera nothing is posted, so exactly three messages are expected below.
    ASSERT_TRUE(rig.peer->Send(Request("IMVCAMERAPOSITION", {{"CameraPosition", "2"}})));  // no camera: nothing
    ASSERT_TRUE(rig.peer->Send(Request("UPDATEFAILOVERINFO", {}, "FailoverIP: 10.0.0.9\r\nFailoverPort: 5220\r\n")));
    rig.Settle();
    TextSessionMessage message;
    // Messages are posted in the order the server sent them.
    ASSERT_TRUE(rig.queue.Take(message, kWaitMs));
    EXPECT_EQ(message.message, TextSessionMsg::kTalkBySomeone);
    EXPECT_EQ(message.wParam, static_cast<uint64_t>(kServerId));
    EXPECT_EQ(message.text, "operator 3 talks");
    EXPECT_EQ(rig.session.TalkText(), "operator 3 talks");
    ASSERT_TRUE(rig.queue.Take(message, kWaitMs));
    EXPECT_EQ(message.message, TextSessionMsg::kCameraPosition);
    // The server id fills the upper 16 bits and only the low 16 bits of the camera id are kept:
    // 70000 & 0xFFFF is 4464, giving 7 * 65536 + 4464 = 463216.
    EXPECT_EQ(message.wParam, (7u << 16) | (70000u & 0xFFFFu));
    EXPECT_EQ(message.lParam, 2);
    ASSERT_TRUE(rig.queue.Take(message, kWaitMs));
    EXPECT_EQ(message.message, TextSessionMsg::kFailoverInfo);
    // Address and port from the body are joined with a colon.
    EXPECT_EQ(message.text, "10.0.0.9:5220");
    EXPECT_EQ(rig.queue.Size(), 0u);
}

namespace {

// The observers run on the session thread, so every list is guarded by the mutex.
struct Observed {
    std::vector<std::string> privacyMasks;
    std::vector<std::string> ivs;
    std::vector<std::string> streamStatus;
    std::vector<std::string> connectData;
    std::mutex mutex;
};

void OnPrivacyMask(const std::string& body, void* user)
{
    auto* seen = static_cast<Observed*>(user);
    std::lock_guard lock(seen->mutex);
    seen->privacyMasks.push_back(body);
}

// Config, calibration and privilege come either all together or not at all; result and scramble do
// the same. A null pointer means that part is absent.
void OnIVS(uint32_t cameraId, int, const std::string* config, const int* calibration, const uint32_t* privilege,
           const std::string* result, const std::string* scramble, void* user)
{
    auto* seen = static_cast<Observed*>(user);
    std::string line = std::to_string(cameraId);
    if (config != nullptr)
        line += " config=" + *config + " cal=" + std::to_string(*calibration) + " priv=" + std::to_string(*privilege);
    if (result != nullptr)
        line += " result=" + *result + " scramble=" + *scramble;
    std::lock_guard lock(seen->mutex);
    seen->ivs.push_back(line);
}

void OnStreamStatus(const std::string& body, const int* serverId, void* user)
{
    auto* seen = static_cast<Observed*>(user);
    std::lock_guard lock(seen->mutex);
    seen->streamStatus.push_back(std::to_string(*serverId) + ":" + body);
}

void OnConnectData(const char* body, int length, void* user)
{
    auto* seen = static_cast<Observed*>(user);
    std::lock_guard lock(seen->mutex);
    seen->connectData.push_back(body == nullptr ? "<none>" : std::string(body, static_cast<size_t>(length)));
}

} // namespace

TEST_P(TextSession, ObserversGetTheirBodies)
{
    Observed seen;
    rig.session.SetPrivacyMaskObserver(&OnPrivacyMask, &seen);
    rig.session.SetIVSObserver(&OnIVS, &seen);
    rig.session.SetStreamStatusObserver(&OnStreamStatus, &seen);
    rig.session.SetConnectDataObserver(&OnConnectData, &seen);
    ASSERT_TRUE(rig.peer->Send(Request("PRIVACYMASKINFO", {}, "Mask-Count: 1\r\n")));
    // Two channels are announced but only channel 0000 is described.
    ASSERT_TRUE(rig.peer->Send(Request("UPDATEIVSINFO", {},
                                       "IVSInfoType: Config\r\nIVSChannelCount: 2\r\n"
                                       "IVSAssociatedCameraID0000: 4\r\nIVSSupportCalibration0000: 1\r\n"
                                       "IVSFunctionsPrivilege0000: 12\r\nIVSConfigDataLength0000: 5\r\n"
                                       "IVSConfigData0000: hello world\r\n")));
    ASSERT_TRUE(rig.peer->Send(Request("UPDATEIVSINFO", {},
                                       "IVSInfoType: Result\r\nIVSChannelCount: 1\r\n"
                                       "IVSAssociatedCameraID0000: 9\r\nIVSResultDataLength0000: 3\r\n"
                                       "IVSResultData0000: <r>\r\nIVSObjectScrambleRectDataLength0000: 2\r\n"
                                       "IVSObjectScrambleRectData0000: ab\r\n")));
    ASSERT_TRUE(rig.peer->Send(Request("UPDATESTREAMSTATUS", {}, "Stream: 1")));
    TextSessionOutgoing packed = Request("TEXTCONNECTDATA", {}, std::string("bin\0ary", 7));
    packed.lz4 = true;
    ASSERT_TRUE(rig.peer->Send(packed));
    rig.Settle();
    // Closing the peer ends the session, which reports its end as a stream status; waiting for
    // kEnded makes sure that report is in before the lists are compared.
    rig.peer->Close();
    ASSERT_TRUE(rig.WaitForState(CTextSessionClient::kEnded));
    rig.session.Disconnect();

    EXPECT_EQ(seen.privacyMasks, (std::vector<std::string>{"Mask-Count: 1\r\n"}));
    // The config data is cut to its length 5, and the undescribed second channel arrives with
    // camera id 4294967295, empty config and zeros.
    EXPECT_EQ(seen.ivs, (std::vector<std::string>{"4 config=hello cal=1 priv=12", "4294967295 config= cal=0 priv=0",
                                                  "9 result=<r> scramble=ab"}));
    // The end of the session is told as an empty stream status.
    EXPECT_EQ(seen.streamStatus, (std::vector<std::string>{"7:Stream: 1", "7:"}));
    // The packed connect data comes back with its NUL byte, all 7 bytes.
    EXPECT_EQ(seen.connectData, (std::vector<std::string>{std::string("bin\0ary", 7)}));
}

namespace {

// Writes down the camera id of each transaction that reaches the observer.
void CountTransaction(const PosTransactionInfo& record, void* user)
{
    static_cast<std::vector<uint64_t>*>(user)->push_back(record.cameraId);
}

} // namespace

TEST(TextSessionClient, ForwardedTransactionsPassTheObserverAndReachTheList)
{
    CTextSessionClient session;
    std::vector<uint64_t> seen;
    session.SetTransactionObserver(&CountTransaction, &seen);
    PosTransactionInfo record;
    record.cameraId = 42;
    record.text = "agent text";
    // Forwarding needs no running session; a null session is accepted and does nothing.
    ForwardPOSTransaction(record, &session);
    ForwardPOSTransaction(record, nullptr);
    EXPECT_EQ(seen, (std::vector<uint64_t>{42}));
    PosTransactionInfo stored;
    ASSERT_TRUE(session.GetPOSSetting(42, stored));
    EXPECT_EQ(stored.text, "agent text");
    EXPECT_EQ(session.State(), CTextSessionClient::kNotStarted);
    // A session without a client name reports the default server type.
    EXPECT_EQ(session.ServerType(), "Pallador Desk");
    session.SetClientName("");
    // An empty client name keeps the default.
    EXPECT_EQ(session.ServerType(), "Pallador Desk");
    session.SetClientName("Podline 5");
    // A non-empty client name becomes the server type.
    EXPECT_EQ(session.ServerType(), "Podline 5");
    // Nothing to disconnect, nothing to log out of.
    session.Disconnect();
    EXPECT_FALSE(session.Logout());
}

// ---- shape overlays and events ---------------------------------------------

namespace {

// Event messages carry all their fields as "Key: value" lines in the body.
TextSessionOutgoing EventInfo(const std::string& body)
{
    return Request("EVENTACTIONINFO", {}, body);
}

struct EventsSeen {
    std::mutex mutex;
    std::vector<std::string> actions;
    std::vector<std::string> enables;
};

// One line per call: type, enable, text in brackets, server, device, action, display-text,
// colour-edge, edge, then each region in angle brackets.
void OnEventAction(int type, uint32_t enable, std::string text, int server, int device, int action,
                   const std::vector<std::string>& regions, uint32_t displayText, uint32_t colorEdge, uint32_t edge,
                   void* user)
{
    auto* seen = static_cast<EventsSeen*>(user);
    std::string line = std::to_string(type) + " " + std::to_string(enable) + " [" + text + "] " +
                       std::to_string(server) + " " + std::to_string(device) + " " + std::to_string(action) + " " +
                       std::to_string(displayText) + " " + std::to_string(colorEdge) + " " + std::to_string(edge);
    for (const std::string& region : regions)
        line += " <" + region + ">";
    std::lock_guard lock(seen->mutex);
    seen->actions.push_back(line);
}

void OnEventEnable(int server, int device, uint32_t enable, void* user)
{
    auto* seen = static_cast<EventsSeen*>(user);
    std::lock_guard lock(seen->mutex);
    seen->enables.push_back(std::to_string(server) + " " + std::to_string(device) + " " + std::to_string(enable));
}

// A session whose event observers write down what they are told.
class TextSessionEvents : public TextSession {
protected:
    // The observers are set after the base SetUp has started the session.
    void SetUp() override
    {
        TextSession::SetUp();
        rig.session.SetEventActionObserver(&OnEventAction, &seen);
        rig.session.SetEventEnableObserver(&OnEventEnable, &seen);
    }

    std::vector<std::string> Actions()
    {
        std::lock_guard lock(seen.mutex);
        return seen.actions;
    }
    std::vector<std::string> Enables()
    {
        std::lock_guard lock(seen.mutex);
        return seen.enables;
    }
    void Reset()
    {
        std::lock_guard lock(seen.mutex);
        seen.actions.clear();
        seen.enables.clear();
    }
    std::vector<TextSessionMessage> Posted()
    {
        std::vector<TextSessionMessage> posted;
        TextSessionMessage message;
        // Checks Size first, so an empty queue ends the loop at once instead of waiting kWaitMs.
        while (rig.queue.Size() > 0 && rig.queue.Take(message, kWaitMs))
            posted.push_back(message);
        return posted;
    }

    EventsSeen seen;
};

INSTANTIATE_TEST_SUITE_P(Peers, TextSessionEvents, testing::Values(PeerKind::Cpp, PeerKind::Python), PeerName);

// Each entry is an 8-byte little-endian Mdx id, then the camera list and the JSON document, each
// behind a 4-byte little-endian length. Entry 5 gives cameras 12 and 34 a rectangle, entry 6 gives
// cameras 12 and 56 one line and has a non-number camera in between, and entry 7 announces 5000
// JSON bytes where only 10 follow. The body is printed as hex.
constexpr const char* kMdxBodyScript = R"(
import json, struct
def text(data): return struct.pack("<I", len(data)) + data
def entry(mdx_id, cameras, doc):
    return struct.pack("<Q", mdx_id) + text(cameras.encode()) + text(json.dumps(doc).encode())
body = entry(5, "12_34", {"rect": [{"l": 1, "t": 2, "r": 3, "b": 4}]})
body += entry(6, "12_x_56", {"lds": [{"rc": 1}]})
# Its JSON runs past the end of the body: stored with an empty text.
body += struct.pack("<Q", 7) + text(b"99") + struct.pack("<I", 5000) + b'{"lds":[]}'
print(body.hex())
)";

TEST_P(TextSession, MdxEntriesComeBackPerCamera)
{
    const std::vector<std::string> printed = xatest::AskPython(kMdxBodyScript, "");
    // The script prints a single line.
    ASSERT_EQ(printed.size(), 1u);
    const std::string body = xatest::FromHex(printed[0]);
    xatest::DebugCapture log;
    // Mdx messages are taken only while the extension is enabled.
    rig.session.SetMetadataExtension(1);
    // Ignored: version 1, no count, no entries.
    ASSERT_TRUE(rig.peer->Send(Request("METADATAEXTENSION", {{"Version", "1"}, {"NumberOfMdx", "3"}}, body)));
    ASSERT_TRUE(rig.peer->Send(Request("METADATAEXTENSION", {{"Version", "0"}}, body)));
    ASSERT_TRUE(rig.peer->Send(Request("METADATAEXTENSION", {{"Version", "0"}, {"NumberOfMdx", "0"}}, body)));
    rig.Settle();
    CMdxRecord record;
    // None of the three messages above stored anything.
    EXPECT_FALSE(rig.session.GetMdx(12, record));

    // More entries announced than the body holds: reading stops at its end.
    ASSERT_TRUE(rig.peer->Send(Request("METADATAEXTENSION", {{"Version", "0"}, {"NumberOfMdx", "1000000"}}, body)));
    rig.Settle();
    ASSERT_TRUE(rig.session.GetMdx(12, record));
    // Camera 12 collects the rectangle from entry 5 and the line from entry 6.
    EXPECT_EQ(record.rectangles.size(), 1u);
    EXPECT_EQ(record.lines.size(), 1u);
    ASSERT_TRUE(rig.session.GetMdx(56, record));
    EXPECT_TRUE(record.rectangles.empty());
    EXPECT_EQ(record.lines.size(), 1u);
    EXPECT_TRUE(rig.session.GetMdx(34, record));
    EXPECT_FALSE(rig.session.GetMdx(99, record)) << "an entry without its text draws nothing";
    // The non-number camera is logged and skipped; the other cameras of its entry are kept.
    EXPECT_TRUE(log.Contains("camera id \"x\" of Mdx 6 is not a number; skipped"));

    rig.session.SetMetadataExtension(0); // the login did not offer the extension
    // With the extension off, stored Mdx data is not returned.
    EXPECT_FALSE(rig.session.GetMdx(12, record));
}

TEST_P(TextSessionEvents, EventStartsAndEndsKeepTheActiveEventTable)
{
    // Turns on the posting of event state messages to the owner.
    rig.session.SetEventStateMessages(1);
    ASSERT_TRUE(rig.peer->Send(EventInfo("EventOccured: 1\r\nEventID: 31\r\nDateTime: 2024-03-04-05-06-07\r\nEventType: 3\r\n"
                                 "EventName: Door\r\nChannel: 2\r\nDescription: Opened\r\n")));
    ASSERT_TRUE(rig.peer->Send(EventInfo("EventOccured: 1\r\nEventID: 32\r\nDateTime: 2024-03-04 05:06:07\r\nEventType: 4\r\n"
                                 "EventName: Gate\r\nChannel: 1\r\nDescription: x\r\n")));
    ASSERT_TRUE(rig.peer->Send(EventInfo("EventOccured: 1\r\nEventType: 4\r\n"))); // no event id: nothing
    rig.Settle();
    // Two events are in the table; the one without an event id is not.
    std::map<uint32_t, CTextSessionEvent> events = rig.session.ActiveEvents();
    ASSERT_EQ(events.size(), 2u);
    const CTextSessionEvent& door = events[31];
    EXPECT_EQ(door.valid, 1);
    EXPECT_EQ(door.eventType, 3u);
    EXPECT_EQ(door.eventName, "Door");
    EXPECT_EQ(door.channel, 2);
    EXPECT_EQ(door.description, "Opened");
    EXPECT_EQ(door.serverId, kServerId);
    CFileDateTime expected;
    ASSERT_TRUE(expected.SetDateTime(2024, 3, 4, 5, 6, 7));
    ASSERT_TRUE(expected.UtcToLocal());
    // The dash-separated time is read as UTC and turned into local time.
    EXPECT_EQ(door.time.GetTicks(), expected.GetTicks());
    // A time written with a blank and colons leaves the event invalid, but it stays in the table.
    EXPECT_EQ(events[32].valid, 0) << "a time with a blank and colons";
    EXPECT_EQ(events[32].eventType, 4u);

    ASSERT_TRUE(rig.peer->Send(EventInfo("EventOccured: 0\r\nEventID: 31\r\n")));
    rig.Settle();
    events = rig.session.ActiveEvents();
    EXPECT_EQ(events.count(31), 0u);
    EXPECT_EQ(events.count(32), 1u);
    const std::vector<TextSessionMessage> posted = Posted();
    // Two starts and one end were posted; the message without an event id posted nothing.
    ASSERT_EQ(posted.size(), 3u);
    for (size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].message, TextSessionMsg::kEventState);
        EXPECT_EQ(posted[i].wParam, uint64_t(kServerId));
    }
    // lParam carries the event id, 31 for the first start and for the end.
    EXPECT_EQ(posted[0].lParam, 31);
    EXPECT_EQ(posted[2].lParam, 31);
    // Start and end messages reach neither observer.
    EXPECT_TRUE(Actions().empty());
    EXPECT_TRUE(Enables().empty());
}

TEST_P(TextSessionEvents, EventActionsReachTheObserversAndTheOwner)
{
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> actions;
        std::vector<std::string> enables;
    };
    // 150 regions announced, only index 00 present; each missing region repeats the previous one,
    // up to the cap checked at the end.
    std::string manyRegions = "EventType: 1000\r\nActionType: 0\r\nMarkRegionCount: 150\r\nMarkRegion_00: z\r\n";
    const Case cases[] = {
        {"analytics rule", "EventType: 105\r\nEventEnable: 1\r\nActionType: 1\r\n", {"105 1 [] 7 -1 1 0 0 0"}, {}},
        {"not a number after EventOccured is an action", "EventOccured: x\r\nEventType: 1\r\nActionType: 0\r\n",
         {"1 0 [Digital input triggered] 7 0 0 1 0 0"}, {"7 0 0"}},
        // Keys at line start: the device id is 7, not the 1 of IsEventDeviceID.
        {"device key inside a longer key", "EventType: 2\r\nIsEventDeviceID: 1\r\nDeviceID: 7\r\nEventEnable: 4\r\n",
         {}, {"7 7 4"}},
        {"regions, a missing one repeats the previous",
         "EventType: 1000\r\nEventMsg: Fence\r\nActionType: 1\r\nDeviceID: 3\r\nMarkRegionCount: 3\r\n"
         "MarkRegion_00: a\r\nMarkRegion_02: c\r\nDisplayText: x\r\nDisplayColorEdge: 2\r\nEdgeColor: 255\r\n",
         {"1000 0 [Fence] 7 3 1 1 2 255 <a> <a> <c>"}, {"7 3 0"}},
        {"pair text of type 60", "EventType: 60\r\nEventEnable: 1\r\nEventMsg: 3_9\r\nActionType: 0\r\n",
         {"60 1 [Event 3, object 9] 7 0 0 1 0 0"}, {"7 0 1"}},
        {"named type takes its name", "EventType: 5\r\nEventName: Glass\r\nActionType: 0\r\n",
         {"5 0 [Glass] 7 0 0 1 0 0"}, {"7 0 0"}},
        {"sensor number", "EventType: 307\r\nActionType: 0\r\n", {"307 0 [Sensor 3 triggered] 7 0 0 1 0 0"},
         {"7 0 0"}},
        {"rule range takes the name", "EventType: 12000\r\nEventName: Rule A\r\nActionType: 0\r\n",
         {"12000 0 [Rule A] 7 0 0 1 0 0"}, {"7 0 0"}},
        {"other action types call nothing", "EventType: 1\r\nActionType: 4\r\n", {}, {"7 0 0"}},
    };
    for (const Case& c : cases) {
        // Each case runs on the same session, with both lists emptied before it.
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_TRUE(rig.peer->Send(EventInfo(c.body)));
        rig.Settle();
        EXPECT_EQ(Actions(), c.actions);
        EXPECT_EQ(Enables(), c.enables);
    }
    const std::vector<TextSessionMessage> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, TextSessionMsg::kEventAction);
    // wParam is the event type 105 and lParam the server id.
    EXPECT_EQ(posted[0].wParam, 105u);
    EXPECT_EQ(posted[0].lParam, kServerId);

    Reset();
    ASSERT_TRUE(rig.peer->Send(EventInfo(manyRegions)));
    rig.Settle();
    ASSERT_EQ(Actions().size(), 1u);
    size_t regions = 0;
    // Counts the "<z>" regions in the single action line.
    for (size_t at = Actions()[0].find("<z>"); at != std::string::npos; at = Actions()[0].find("<z>", at + 1))
        ++regions;
    // The 150 announced regions are capped at kMaxMarkRegions.
    EXPECT_EQ(regions, size_t(CTextSessionClient::kMaxMarkRegions));
}

// A "Podline" server: event actions are told twice (the second time without
// a device), enable notices of action 9 are posted, the enable observer only
// hears devices the server names.
TEST_P(TextSessionEvents, PodlineServersGetTheirOwnNotices)
{
    // This client name changes how event actions and enable notices are delivered.
    rig.session.SetClientName("Podline");
    ASSERT_TRUE(rig.peer->Send(EventInfo("EventType: 2\r\nDeviceID: 4\r\nActionType: 1\r\nEventMsg: Lost\r\n")));
    ASSERT_TRUE(rig.peer->Send(EventInfo("EventType: 200\r\nDeviceID: 4\r\nActionType: 9\r\nEventEnable: 1\r\n")));
    ASSERT_TRUE(rig.peer->Send(EventInfo("EventType: 3\r\nDeviceID: 4\r\nActionType: 9\r\nEventEnable: 1\r\n")));
    rig.Settle();
    // The action is told twice, the second time with device -1.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"2 0 [Lost] 7 4 1 1 0 0", "2 0 [Lost] 7 -1 1 1 0 0"}));
    EXPECT_TRUE(Enables().empty());
    const std::vector<TextSessionMessage> posted = Posted();
    // Only one of the two action-9 messages is posted to the owner.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, TextSessionMsg::kEventEnable);
    EXPECT_EQ(posted[0].record.serverId, kServerId);
    EXPECT_EQ(posted[0].record.deviceId, 4);
    EXPECT_EQ(posted[0].record.eventEnable, 1);
}

} // namespace
