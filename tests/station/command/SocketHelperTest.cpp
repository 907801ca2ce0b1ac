#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "common/NetHelper.h"
#include "common/SocketError.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/LoopbackPeer.h"

namespace socket_helper_test {
using xatest::ClosedPort;
using xatest::LoopbackConnection;
using xatest::LoopbackServer;

namespace {

using Clock = std::chrono::steady_clock;

long MillisecondsSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A server that sends `bytes` to every client, then waits until the client
// closes (or the server stops).
LoopbackServer::Handler Sends(std::string bytes)
{
    return [bytes](LoopbackConnection& c) {
        c.Send(bytes);
        c.ReadUntilClose(30000);
    };
}

// Runs `receive` on a helper connected to a server that sends `bytes` (and
// then stays silent) and returns the int it throws, or -1 when none.
template <typename Receive>
int ThrownBy(const std::string& bytes, Receive receive)
{
    LoopbackServer server(Sends(bytes));
    CNetHelper client;
    EXPECT_TRUE(client.Connect("127.0.0.1", server.Port()));
    try {
        receive(client);
    } catch (int code) {
        return code;
    }
    return -1;
}

} // namespace

TEST(CSocketHelper, RecvHeadStopsAtTheEmptyLineAndLeavesTheRestInTheSocket)
{
    LoopbackServer server(Sends("PING XAMX/1.0\r\n\r\nBODY"));
    CNetHelper client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    EXPECT_TRUE(client.OwnsSocket());
    EXPECT_EQ(client.LastError(), 0);

    std::string head;
    client.RecvHead(head);
    EXPECT_EQ(head, "PING XAMX/1.0\r\n\r\n");
    EXPECT_EQ(head.size(), 17u);
    char body[4];
    client.RecvExact(body, 4, 1000);
    EXPECT_EQ(std::string(body, 4), "BODY");
}

TEST(CSocketHelper, RecvHeadAppendsToWhatTheTextHoldsAndDropsNulBytes)
{
    LoopbackServer server(Sends(std::string("A\0B\r\n\0\r\nafter", 13)));
    CNetHelper client;
    ASSERT_TRUE(client.Connect("localhost", server.Port()));
    std::string head = "pre:";
    client.RecvHead(head);
    EXPECT_EQ(head, "pre:AB\r\n\r\n");
}

TEST(CSocketHelper, ReceiveFailuresAreThrownAsWinsockNumbers)
{
    // Nothing arrives within the per-byte wait: 0.
    EXPECT_EQ(ThrownBy("PI", [](CNetHelper& c) {
                  std::string head;
                  c.RecvHeadTimeout(head, 100);
              }),
              xanet::kTimedOutThrow);
    // The peer closes in the middle of a head: 10054.
    {
        LoopbackServer server([](LoopbackConnection& c) { c.Send("PING XAM"); });
        CNetHelper client;
        ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
        std::string head = "kept";
        try {
            client.RecvHead(head);
            ADD_FAILURE() << "no throw";
        } catch (int code) {
            EXPECT_EQ(code, xanet::kWsaConnReset);
        }
        EXPECT_EQ(head, "kept") << "a partial head is not stored back";
    }
    // RecvExact: a short count then silence times out; a count of 0 reads nothing.
    EXPECT_EQ(ThrownBy("abc", [](CNetHelper& c) {
                  char buffer[8];
                  c.RecvExact(buffer, 0, 100);
                  c.RecvExact(buffer, 8, 100);
              }),
              xanet::kTimedOutThrow);
    // RecvUntil keeps what it received before the throw.
    std::string partial;
    EXPECT_EQ(ThrownBy("line without end", [&](CNetHelper& c) { c.RecvUntil(partial, "\r\n", 100); }),
              xanet::kTimedOutThrow);
    EXPECT_EQ(partial, "line without end");
}

TEST(CSocketHelper, RecvSomeTakesWhatWaitsWaitsWhenNothingDoesAndThrowsLikeRecvExact)
{
    LoopbackServer server([](LoopbackConnection& c) {
        c.Send("first");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        c.Send("later");
        c.ReadUntilClose(30000);
    });
    CNetHelper client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    char buffer[64];
    // What waits, at most the capacity, without waiting for more.
    ASSERT_TRUE(client.WaitReadable(1000));
    EXPECT_EQ(client.RecvSome(buffer, 3, 1000), 3);
    EXPECT_EQ(std::string(buffer, 3), "fir");
    EXPECT_EQ(client.RecvSome(buffer, sizeof(buffer), 1000), 2);
    EXPECT_EQ(std::string(buffer, 2), "st");
    // Nothing waits: the next bytes, after a wait.
    const auto start = Clock::now();
    const int got = client.RecvSome(buffer, sizeof(buffer), 2000);
    EXPECT_GE(MillisecondsSince(start), 50);
    EXPECT_EQ(std::string(buffer, size_t(got)), "later");

    // Silence past the wait: 0; a peer that closed: 10054.
    EXPECT_EQ(ThrownBy("", [&](CNetHelper& c) { c.RecvSome(buffer, sizeof(buffer), 100); }), xanet::kTimedOutThrow);
    LoopbackServer closing([](LoopbackConnection&) {});
    CNetHelper closed;
    ASSERT_TRUE(closed.Connect("127.0.0.1", closing.Port()));
    try {
        closed.RecvSome(buffer, sizeof(buffer), 2000);
        ADD_FAILURE() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, xanet::kWsaConnReset);
    }
}

TEST(CSocketHelper, HeadLimitEndsAnEndlessHeadWithALogLine)
{
    xatest::DebugCapture capture;
    std::string head;
    EXPECT_EQ(ThrownBy(std::string(64, 'A'), [&](CNetHelper& c) {
                  c.SetMaxHeadBytes(16);
                  c.RecvHead(head);
              }),
              xanet::kWsaMsgSize);
    EXPECT_TRUE(capture.Contains("longer than 16 bytes"));
    // NUL bytes count against the limit although they are dropped.
    EXPECT_EQ(ThrownBy(std::string(64, '\0'), [&](CNetHelper& c) {
                  c.SetMaxHeadBytes(16);
                  c.RecvHead(head);
              }),
              xanet::kWsaMsgSize);
    // A head that fits is received whole.
    EXPECT_EQ(ThrownBy("0123456789\r\n\r\n", [&](CNetHelper& c) {
                  c.SetMaxHeadBytes(14);
                  c.RecvHead(head);
              }),
              -1);
    EXPECT_EQ(head, "0123456789\r\n\r\n");
}

TEST(CSocketHelper, SendToAGonePeerThrowsInsteadOfRaisingSigpipe)
{
    LoopbackServer server([](LoopbackConnection& c) { c.CloseWithReset(); });
    CNetHelper client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    const std::string block(1 << 20, 'x');
    int thrown = -1;
    // The first sends may still land in the socket buffer; once the reset
    // has arrived every send fails. Without MSG_NOSIGNAL the process dies.
    for (int i = 0; i < 64 && thrown < 0; ++i) {
        try {
            client.SendStdString(block);
        } catch (int code) {
            thrown = code;
        }
    }
    EXPECT_EQ(thrown, xanet::kWsaConnReset);
}

TEST(CSocketHelper, SendTextStopsAtTheFirstNulAndSendAllIgnoresEmptyBuffers)
{
    std::promise<std::string> received;
    LoopbackServer server([&](LoopbackConnection& c) { received.set_value(c.ReadUntilClose(10000).bytes); });
    CNetHelper client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    client.SendAll("ignored", 0);
    client.SendAll("ignored", -3);
    client.SendText(std::string("AB\0CD", 5));
    client.SendStdString(std::string("E\0F", 3));
    client.Close();
    EXPECT_EQ(received.get_future().get(), std::string("ABE\0F", 5));
}

TEST(CSocketHelper, WaitReadableReportsDataTimeOutAndFailure)
{
    LoopbackServer server([](LoopbackConnection& c) {
        c.ReadUntil("go", 5000);
        c.Send("x");
        c.ReadUntilClose(5000);
    });
    CNetHelper client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    bool failed = true;
    int code = 99;
    EXPECT_FALSE(client.WaitReadable(50, &failed, &code));
    EXPECT_FALSE(failed);
    EXPECT_EQ(code, 0);
    client.SendText("go");
    EXPECT_TRUE(client.WaitReadable(5000, &failed, &code));

    // A descriptor that is no open socket: the wait fails with its code.
    CNetHelper stale;
    stale.Attach(1 << 20);
    EXPECT_FALSE(stale.WaitReadable(0, &failed, &code));
    EXPECT_TRUE(failed);
    EXPECT_EQ(code, xanet::kWsaNotSocket);
}

TEST(CSocketHelper, ConnectFailuresLeaveNoSocketAndSayWhy)
{
    ClosedPort port;
    CNetHelper blocking;
    EXPECT_FALSE(blocking.Connect("127.0.0.1", port.Port()));
    EXPECT_FALSE(blocking.IsValid());
    EXPECT_EQ(blocking.LastError(), xanet::kWsaConnRefused);

    // Linux reports the refusal before the time-out runs out.
    CNetHelper timed;
    const auto start = Clock::now();
    EXPECT_FALSE(timed.ConnectWithTimeout("127.0.0.1", port.Port(), 20000));
    EXPECT_LT(MillisecondsSince(start), 10000);
    EXPECT_FALSE(timed.IsValid());
    EXPECT_EQ(timed.LastError(), xanet::kWsaConnRefused);

    CNetHelper invalid;
    EXPECT_FALSE(invalid.Connect("127.0.0.1", 70000));
    EXPECT_FALSE(invalid.IsValid());
}

TEST(CSocketHelper, ConnectWithTimeoutGivesUpWith10060WhenNobodyAnswers)
{
    // A listener whose accept queue is full drops further connection requests,
    // so the next connect gets no answer at all.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);

    // Fill the queue until a connect goes unanswered.
    std::vector<LoopbackConnection> fillers(8);
    for (auto& filler : fillers) {
        if (!filler.Connect(port, "127.0.0.1", 200))
            break;
    }

    CNetHelper client;
    const auto start = Clock::now();
    EXPECT_FALSE(client.ConnectWithTimeout("127.0.0.1", port, 300));
    EXPECT_GE(MillisecondsSince(start), 290);
    EXPECT_FALSE(client.IsValid());
    EXPECT_EQ(client.LastError(), xanet::kWsaTimedOut);
    ::close(listener);
}

TEST(CSocketHelper, ConnectWithTimeoutGivesABlockingOwnedSocket)
{
    LoopbackServer server([](LoopbackConnection& c) {
        const auto got = c.ReadUntil("\r\n\r\n", 5000);
        c.Send("echo " + got.bytes);
    });
    CNetHelper client;
    ASSERT_TRUE(client.ConnectWithTimeout("127.0.0.1", server.Port(), 5000));
    EXPECT_TRUE(client.OwnsSocket());
    EXPECT_EQ(client.LastError(), 0);
    client.SendText("HI\r\n\r\n");
    std::string head;
    client.RecvHead(head);
    EXPECT_EQ(head, "echo HI\r\n\r\n");
}

TEST(CSocketHelper, ListenOnABusyPortFailsAndKeepsTheEarlierSocket)
{
    CNetHelper first;
    ASSERT_TRUE(first.Listen(0));
    const int busy = first.LocalPort();
    ASSERT_NE(busy, 0);

    CNetHelper second;
    ASSERT_TRUE(second.Listen(0));
    const int earlierSocket = second.Socket();
    const int earlierPort = second.LocalPort();
    EXPECT_FALSE(second.Listen(busy));
    EXPECT_EQ(second.LastError(), xanet::kWsaAddrInUse);
    EXPECT_EQ(second.Socket(), earlierSocket);
    EXPECT_EQ(second.LocalPort(), earlierPort);

    // The earlier socket still accepts clients.
    LoopbackConnection client;
    EXPECT_TRUE(client.Connect(earlierPort));
    EXPECT_FALSE(second.Listen(-1));
    EXPECT_EQ(second.LastError(), xanet::kWsaInvalid);
}

TEST(CSocketHelper, HandOverMovesOwnershipOfTheSocket)
{
    std::promise<bool> peerSawClose;
    LoopbackServer server([&](LoopbackConnection& c) {
        c.Send("X\r\n\r\n");
        peerSawClose.set_value(c.ReadUntilClose(10000).closed);
    });
    CNetHelper login;
    ASSERT_TRUE(login.Connect("127.0.0.1", server.Port()));
    const int socket = login.Socket();
    {
        CNetHelper session;
        login.HandOverTo(session);
        EXPECT_TRUE(session.OwnsSocket());
        EXPECT_EQ(session.Socket(), socket);
        EXPECT_FALSE(login.OwnsSocket());
        std::string head;
        session.RecvHead(head);
        EXPECT_EQ(head, "X\r\n\r\n");
    }
    // The session closed the connection when it went; the login holder only
    // kept the value.
    auto closed = peerSawClose.get_future();
    ASSERT_EQ(closed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(closed.get());
    EXPECT_EQ(login.Socket(), socket);
    login.Close();
    EXPECT_FALSE(login.IsValid());
}
}  // namespace socket_helper_test
