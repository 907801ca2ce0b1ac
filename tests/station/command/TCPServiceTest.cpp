#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/SocketError.h"
#include "station/command/TCPService.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/WaitUntil.h"

namespace tcp_service_test {
using xatest::LoopbackConnection;
using xatest::WaitUntil;

namespace {

using Clock = std::chrono::steady_clock;

long MillisecondsSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Reads one head and answers with its length, as a protocol responder would.
class EchoResponder : public CTCPResponder {
protected:
    void Handle() override
    {
        std::string head;
        RecvHead(head);
        SendText("OK " + std::to_string(head.size()) + "\r\n\r\n");
    }
};

class TestService : public CTCPService {
public:
    ~TestService() override { Stop(); }

    bool StartOn(int port = 0)
    {
        SetPort(port);
        return Listen() && StartAccepting();
    }

    std::atomic<int> idlePasses{0};

protected:
    std::unique_ptr<CTCPResponder> CreateResponder() override { return std::make_unique<EchoResponder>(); }
    void OnIdle() override { ++idlePasses; }
};

constexpr const char* kPing = "PING XAMX/1.0\r\n\r\n";
constexpr const char* kPingReply = "OK 17\r\n\r\n";

// Sends a request from `source` and returns everything the service sent
// before it closed the connection.
xatest::ReadResult Request(int port, const std::string& source)
{
    LoopbackConnection client;
    if (!client.Connect(port, source))
        return {};
    client.Send(kPing);
    return client.ReadUntilClose(10000);
}

} // namespace

TEST(CTCPService, FilterDecidesWhichSourceAddressesAreServed)
{
    TestService service;
    ASSERT_TRUE(service.StartOn());
    const uint32_t one = MakeIPv4(127, 0, 0, 1);
    const uint32_t five = MakeIPv4(127, 0, 0, 5);
    struct Case {
        const char* name;
        IPFilterSettings settings;
        const char* source;
        bool served;
    };
    const Case cases[] = {
        {"no filter", {0, 0, {}}, "127.0.0.5", true},
        {"allowed source", {1, 0, {{one, one, 1}}}, "127.0.0.1", true},
        {"source outside the allow list", {1, 0, {{one, one, 1}}}, "127.0.0.5", false},
        {"allow mode with no ranges", {1, 0, {}}, "127.0.0.1", false},
        {"denied source", {0, 1, {{five, five, 0}}}, "127.0.0.5", false},
        {"source beside the deny range", {0, 1, {{five, five, 0}}}, "127.0.0.6", true},
    };
    for (const auto& c : cases) {
        service.SetAddressRanges(c.settings);
        const auto reply = Request(service.BoundPort(), c.source);
        EXPECT_TRUE(reply.closed) << c.name;
        EXPECT_EQ(reply.bytes, c.served ? kPingReply : "") << c.name;
    }
}

TEST(CTCPService, StalledClientIsClosedAfterTheHeadTimeOut)
{
    TestService service;
    service.SetResponderReceiveTimeout(200);
    ASSERT_TRUE(service.StartOn());

    LoopbackConnection client;
    ASSERT_TRUE(client.Connect(service.BoundPort()));
    const auto start = Clock::now();
    client.Send("PING XAM");
    const auto reply = client.ReadUntilClose(20000);
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(reply.bytes, "");
    EXPECT_GE(MillisecondsSince(start), 200);
    EXPECT_TRUE(WaitUntil([&] { return service.ResponderCount() == 0; }));

    // The service goes on serving.
    EXPECT_EQ(Request(service.BoundPort(), "127.0.0.1").bytes, kPingReply);
}

// The head time-out is a deadline from the accept, not a wait per byte: a
// client that sends a byte now and then, each well within the time-out, is
// closed all the same.
TEST(CTCPService, TricklingClientIsClosedAtTheHeadDeadline)
{
    TestService service;
    service.SetResponderReceiveTimeout(300);
    ASSERT_TRUE(service.StartOn());

    LoopbackConnection client;
    ASSERT_TRUE(client.Connect(service.BoundPort()));
    xatest::ReadResult seen;
    // Forty times the deadline: only a per-byte wait would keep it open.
    for (int byte = 0; byte < 240 && !seen.closed; ++byte) {
        client.Send("x");
        seen = client.ReadUntilClose(50);
    }
    EXPECT_TRUE(seen.closed);
    EXPECT_EQ(seen.bytes, "");
    EXPECT_TRUE(WaitUntil([&] { return service.ResponderCount() == 0; }));
    EXPECT_EQ(Request(service.BoundPort(), "127.0.0.1").bytes, kPingReply);
}

// Connections from one address hold at most half of the places: another
// address is served while they are all open, and the flooding address gets
// its places back as its connections end.
TEST(CTCPService, OneAddressCannotTakeEveryPlace)
{
    xatest::DebugCapture capture;
    TestService service;
    service.SetResponderReceiveTimeout(120000);
    ASSERT_TRUE(service.StartOn());
    const int port = service.BoundPort();
    const size_t perAddress = service.MaxRespondersPerAddress();
    ASSERT_LT(perAddress, service.MaxResponders());

    std::vector<LoopbackConnection> flood(service.MaxResponders() + 8);
    for (auto& connection : flood)
        ASSERT_TRUE(connection.Connect(port, "127.0.0.2"));
    // Those beyond the address's share are closed at once.
    EXPECT_TRUE(flood.back().ReadUntilClose(10000).closed);
    EXPECT_TRUE(WaitUntil([&] { return service.ResponderCount() == perAddress; }));
    EXPECT_TRUE(WaitUntil([&] { return capture.Contains("connections of that address are open already"); }));

    EXPECT_EQ(Request(port, "127.0.0.3").bytes, kPingReply);

    // The first ones still hold their places and are served.
    flood.front().Send(kPing);
    EXPECT_EQ(flood.front().ReadUntilClose(10000).bytes, kPingReply);
    flood.front().Close();
    EXPECT_TRUE(WaitUntil([&] { return service.ResponderCount() == perAddress - 1; }));
    EXPECT_EQ(Request(port, "127.0.0.2").bytes, kPingReply);
}

TEST(CTCPService, StopEndsOpenConnectionsPromptlyAndFreesThePort)
{
    auto service = std::make_unique<TestService>();
    // Long enough that only the stop's shutdown can end the connections.
    service->SetResponderReceiveTimeout(120000);
    service->SetStopDeadline(100);
    ASSERT_TRUE(service->StartOn());
    const int port = service->BoundPort();

    LoopbackConnection idle;
    LoopbackConnection halfway;
    ASSERT_TRUE(idle.Connect(port));
    ASSERT_TRUE(halfway.Connect(port));
    halfway.Send("SHOW XAMX/1.0\r\n");
    ASSERT_TRUE(WaitUntil([&] { return service->ResponderCount() == 2; }));

    const auto start = Clock::now();
    service->Stop();
    EXPECT_LT(MillisecondsSince(start), 20000);
    EXPECT_FALSE(service->IsRunning());
    EXPECT_EQ(service->ResponderCount(), 0u);
    EXPECT_TRUE(idle.ReadUntilClose(5000).closed);
    EXPECT_TRUE(halfway.ReadUntilClose(5000).closed);

    // A new service binds the same port at once and serves on it.
    TestService next;
    ASSERT_TRUE(next.StartOn(port));
    EXPECT_EQ(Request(port, "127.0.0.1").bytes, kPingReply);

    // The stopped one may be started again on a port of its own.
    ASSERT_TRUE(service->StartOn());
    EXPECT_EQ(Request(service->BoundPort(), "127.0.0.1").bytes, kPingReply);
}

TEST(CTCPService, StopLetsARequestThatIsBeingServedFinish)
{
    TestService service;
    service.SetResponderReceiveTimeout(120000);
    service.SetStopDeadline(5000);
    ASSERT_TRUE(service.StartOn());
    LoopbackConnection client;
    ASSERT_TRUE(client.Connect(service.BoundPort()));
    client.Send("PING XAMX/1.0\r\n");
    ASSERT_TRUE(WaitUntil([&] { return service.ResponderCount() == 1; }));

    std::thread stopper([&] { service.Stop(); });
    // The rest of the head arrives within the grace period: the reply goes out.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client.Send("\r\n");
    EXPECT_EQ(client.ReadUntilClose(10000).bytes, kPingReply);
    stopper.join();
}

TEST(CTCPService, BusyPortIsAClearErrorFromListen)
{
    TestService first;
    ASSERT_TRUE(first.StartOn());

    xatest::DebugCapture capture;
    TestService second;
    second.SetPort(first.BoundPort());
    EXPECT_FALSE(second.Listen());
    EXPECT_EQ(second.ListenError(), xanet::kWsaAddrInUse);
    EXPECT_TRUE(capture.Contains("cannot listen on port " + std::to_string(first.BoundPort())
                                 + ": the port is already in use"));
    EXPECT_FALSE(second.IsRunning());
}

TEST(CTCPService, OverlongHeadEndsTheConnectionWithALogLine)
{
    xatest::DebugCapture capture;
    TestService service;
    ASSERT_TRUE(service.StartOn());
    LoopbackConnection client;
    ASSERT_TRUE(client.Connect(service.BoundPort()));
    client.Send("SHOW XAMX/1.0\r\nName: " + std::string(CTCPService::kMaxRequestHeadBytes, 'A'));
    const auto reply = client.ReadUntilClose(20000);
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(reply.bytes, "");
    EXPECT_TRUE(WaitUntil([&] { return capture.Contains("longer than 65536 bytes"); }));

    // A head of just under the limit is served.
    LoopbackConnection big;
    ASSERT_TRUE(big.Connect(service.BoundPort()));
    const std::string head = "PING XAMX/1.0\r\nPad: " + std::string(60000, 'b') + "\r\n\r\n";
    big.Send(head);
    EXPECT_EQ(big.ReadUntilClose(20000).bytes, "OK " + std::to_string(head.size()) + "\r\n\r\n");
}

TEST(CTCPService, ResponderCapClosesExtraClientsUntilASlotIsFree)
{
    xatest::DebugCapture capture;
    TestService service;
    service.SetMaxResponders(1);
    service.SetResponderReceiveTimeout(120000);
    ASSERT_TRUE(service.StartOn());
    const int port = service.BoundPort();

    LoopbackConnection first;
    ASSERT_TRUE(first.Connect(port));
    ASSERT_TRUE(WaitUntil([&] { return service.ResponderCount() == 1; }));

    const auto extra = Request(port, "127.0.0.1");
    EXPECT_TRUE(extra.closed);
    EXPECT_EQ(extra.bytes, "");
    EXPECT_TRUE(capture.Contains("1 connections are open already"));

    first.Send(kPing);
    EXPECT_EQ(first.ReadUntilClose(10000).bytes, kPingReply);
    EXPECT_TRUE(WaitUntil([&] { return service.ResponderCount() == 0; }));
    EXPECT_EQ(Request(port, "127.0.0.1").bytes, kPingReply);
}

TEST(CTCPService, PeerThatClosesMidHeadOrBeforeTheReplyEndsQuietly)
{
    TestService service;
    ASSERT_TRUE(service.StartOn());
    const int port = service.BoundPort();
    {
        LoopbackConnection client;
        ASSERT_TRUE(client.Connect(port));
        client.Send("PING XA");
        client.CloseWithReset();
    }
    {
        // The head is complete but the client is gone before the reply.
        LoopbackConnection client;
        ASSERT_TRUE(client.Connect(port));
        client.Send(kPing);
        client.CloseWithReset();
    }
    EXPECT_TRUE(WaitUntil([&] { return service.ResponderCount() == 0; }));
    EXPECT_EQ(Request(port, "127.0.0.1").bytes, kPingReply);
}

TEST(CTCPService, AcceptLoopRunsOnIdleEvenWithoutClients)
{
    TestService service;
    ASSERT_TRUE(service.StartOn());
    EXPECT_TRUE(service.IsRunning());
    EXPECT_TRUE(WaitUntil([&] { return service.idlePasses.load() >= 2; }));
    service.Stop();
    const int passes = service.idlePasses.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(service.idlePasses.load(), passes) << "no pass after Stop";
}
}  // namespace tcp_service_test
