/*
 * Tests CXASPClient's request and reply exchange against loopback peers. Each test builds a
 * command with Query, aims a fresh client at a local port and runs Execute. It then checks the
 * transport outcome, the parsed status, head and body, and how the CSeq counter advances.
 * XaspFakeServer records every request it receives and can be given canned replies and faults per
 * method. LoopbackServer runs a handler that scripts raw bytes, for replies the fake server cannot
 * produce. No server or client is shared between tests.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>

#include "common/NetHelper.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/station/xasp/XaspTestClient.h"
#include "tests/support/LoopbackPeer.h"
#include "xasp/ILiveClient.h"
#include "xasp/XASPClient.h"

namespace xasp_client_test {
using xatest::ClosedPort;
using xatest::LoopbackConnection;
using xatest::LoopbackServer;
using xatest::XaspCannedReply;
using xatest::XaspFakeServer;
using xatest::XaspMethodFault;

using namespace std::string_literals;

namespace {

// The version defaults to kXaspVersion1 and decides which reply token the client accepts as
// carrying a status, as the token cases below show.
XaspCommand Query(const std::string& url, std::string version = kXaspVersion1)
{
    XaspCommand command;
    command.method = "QUERYTEST";
    command.url = url;
    command.version = std::move(version);
    return command;
}

// Thin wrapper so every test aims its client through the same helper.
void Aim(CXASPClient& client, int port)
{
    AimXaspClient(client, port);
}

// A server that answers every connection with `bytes` and closes.
LoopbackServer::Handler Answers(std::string bytes)
{
    // The bytes are captured by value so the handler outlives the argument. The whole request
    // head, up to the blank line, is read first (5 s wait) so the reply never races the client's
    // write.
    return [bytes](LoopbackConnection& c) {
        c.ReadUntil("\r\n\r\n", 5000);
        c.Send(bytes);
    };
}

} // namespace

TEST(CXASPClient, SendsTheRequestHeadAndBodyAndReadsTheReply)
{
    XaspFakeServer server;
    // The reply carries two headers and a ten-byte body; GetXaspInt later looks up Camera-Count by
    // its key including the colon.
    server.SetReply("QUERYTEST", {200, "", {{"Camera-Count", "2"}, {"Name", "Gate"}}, "body bytes"});
    CXASPClient client;
    Aim(client, server.Port());

    XaspCommand command = Query(server.Url() + "/live/3");
    // Caller headers follow the CSeq line in the order given, as the expected head below shows.
    command.headers = {{"User-Session-No", "77"}, {"Content-Length", "4"}};
    command.body = "data";
    XaspReply reply;
    ASSERT_EQ(client.Execute(command, reply), XaspTransport::Replied);
    EXPECT_TRUE(reply.IsOk());
    // CSeq starts at 0 and grows by one per sent request, so the second Execute of the same
    // command sees 1.
    EXPECT_EQ(reply.cseq, 0) << "the first request of a new client";
    EXPECT_EQ(reply.body, "body bytes");
    int count = 0;
    EXPECT_TRUE(GetXaspInt(reply.head, "Camera-Count:", count));
    EXPECT_EQ(count, 2);

    ASSERT_EQ(client.Execute(command, reply), XaspTransport::Replied);
    EXPECT_EQ(reply.cseq, 1);

    const auto requests = server.Requests("QUERYTEST");
    ASSERT_EQ(requests.size(), 2u);
    // The request line keeps the url with its path, CSeq is written before the caller's headers,
    // and the body follows the blank line unchanged.
    EXPECT_EQ(requests[0].head, "QUERYTEST xasp://127.0.0.1/live/3 XASP/1.0\r\nCSeq: 0\r\nUser-Session-No: 77\r\n"
                                "Content-Length: 4\r\n\r\n");
    EXPECT_EQ(requests[0].body, "data");
    EXPECT_EQ(requests[1].cseq, 1);
    EXPECT_EQ(client.RequestCounter(), 2);
    // The client remembers the last command's url and takes the host from it.
    EXPECT_EQ(client.GetServerUrl(), "xasp://127.0.0.1/live/3");
    EXPECT_EQ(client.Host(), "127.0.0.1");
}

TEST(CXASPClient, AFailedConnectSendsNothingAndCostsNoSequenceNumber)
{
    ClosedPort closed;
    XaspFakeServer server;
    server.SetReply("QUERYTEST", {});
    // Both a 3000 ms time-out and 0 are tried, each with a fresh client, so the counter starts at
    // 0 in both passes.
    for (int timeout : {3000, 0}) {
        CXASPClient client;
        Aim(client, closed.Port());
        client.SetConnectTimeout(timeout);
        XaspReply reply;
        EXPECT_EQ(client.Execute(Query("xasp://127.0.0.1"), reply), XaspTransport::NoConnection) << timeout;
        // Even aimed at the live server, a url without "://" fails before any connect, so the host
        // stays empty and no CSeq is spent.
        client.SetCommandPort(server.Port());
        EXPECT_EQ(client.Execute(Query("127.0.0.1"), reply), XaspTransport::NoConnection) << "no \"://\"";
        EXPECT_EQ(client.Host(), "");
        EXPECT_EQ(client.GetServerUrl(), "127.0.0.1") << "the url is remembered before the connect";
        EXPECT_EQ(client.RequestCounter(), 0);

        // A connect time-out of 0 connects blocking; the first CSeq is still 0.
        ASSERT_EQ(client.Execute(Query(server.Url()), reply), XaspTransport::Replied) << timeout;
        EXPECT_EQ(reply.cseq, 0);
    }
    // Only the one successful request of each of the two passes reached the server.
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(CXASPClient, OnlyTheExpectedTokenCarriesTheStatus)
{
    struct Case {
        const char* what;
        std::string reply;
        std::string version;
        bool hasStatus;
        int status;
    };
    // The status is taken only when the reply's first token matches the command's version; a
    // foreign or mismatched token leaves hasStatus false and status 0 even with 200. The last case
    // uses s literals so the embedded NULs survive into the reply.
    const Case cases[] = {
        {"v1 reply to v1", "XASP/1.0 200 OK\r\n\r\n", kXaspVersion1, true, 200},
        {"v2 reply to a v1 method", "XASP/2.0 200 OK\r\n\r\n", kXaspVersion1, false, 0},
        {"v1 reply to a v2 method", "XASP/1.0 200 OK\r\n\r\n", kXaspVersion2, false, 0},
        {"200 without a token", "HTTP/1.0 200 OK\r\n\r\n", kXaspVersion1, false, 0},
        {"error status", "XASP/2.0 401 Unauthorized\r\n\r\n", kXaspVersion2, true, 401},
        {"NUL bytes in the head are dropped", "XASP/1.0 2\0"s "00 OK\r\n\0\r\n"s "\r\n", kXaspVersion1, true, 200},
    };
    for (const auto& c : cases) {
        LoopbackServer server(Answers(c.reply));
        CXASPClient client;
        Aim(client, server.Port());
        XaspReply reply;
        ASSERT_EQ(client.Execute(Query("xasp://127.0.0.1", c.version), reply), XaspTransport::Replied) << c.what;
        EXPECT_EQ(reply.hasStatus, c.hasStatus) << c.what;
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_EQ(reply.IsOk(), c.hasStatus && c.status == 200) << c.what;
    }
}

TEST(CXASPClient, BrokenRepliesAreSocketErrors)
{
    struct Case {
        const char* what;
        XaspMethodFault fault;
    };
    // Each fault breaks the reply at a different point; with both waits cut to 200 ms, the silent
    // case fails quickly.
    XaspMethodFault midBody;
    midBody.closeMidBody = true;
    XaspMethodFault negative;
    negative.contentLength = "-5";
    XaspMethodFault oversized;
    oversized.contentLength = "2147483647";
    XaspMethodFault shortBody;
    shortBody.contentLength = "999";
    XaspMethodFault silent;
    silent.stallMs = -1;
    XaspMethodFault closes;
    closes.closeWithoutReply = true;
    const Case cases[] = {
        {"peer closes while the body is read", midBody},
        {"negative Content-Length", negative},
        {"Content-Length above the cap", oversized},
        {"body shorter than announced", shortBody},
        {"no reply within the head wait", silent},
        {"connection closed without a reply", closes},
    };
    for (const auto& c : cases) {
        XaspFakeServer server;
        server.SetReply("QUERYTEST", {200, "", {}, "twelve bytes"});
        server.SetFault("QUERYTEST", c.fault);
        CXASPClient client;
        Aim(client, server.Port());
        XaspReplyWaits waits;
        waits.headMs = 200;
        waits.bodyMs = 200;
        client.SetReplyWaits(waits);
        XaspReply reply;
        EXPECT_EQ(client.Execute(Query(server.Url()), reply), XaspTransport::SocketError) << c.what;
        // Every case fails after the request went out, so the counter is 1 each time.
        EXPECT_EQ(client.RequestCounter(), 1) << "a request that was sent keeps its sequence number: " << c.what;
    }
}

TEST(CXASPClient, AnEndlessReplyHeadIsCutAtItsCap)
{
    // A status line and then up to 100 header lines of 1012 bytes each, about 101 KB, with no
    // blank line. The loop stops early once Send fails after the client has given up at its head
    // cap.
    LoopbackServer server([](LoopbackConnection& c) {
        c.ReadUntil("\r\n\r\n", 5000);
        c.Send("XASP/1.0 200 OK\r\n");
        const std::string line = "X-Filler: " + std::string(1000, 'f') + "\r\n";
        for (int i = 0; i < 100 && c.Send(line); ++i) {
        }
    });
    CXASPClient client;
    Aim(client, server.Port());
    XaspReply reply;
    EXPECT_EQ(client.Execute(Query("xasp://127.0.0.1"), reply), XaspTransport::SocketError);
}

TEST(CXASPClient, AReplyConnectionCanBeHandedOver)
{
    std::promise<std::string> after;
    LoopbackServer server([&](LoopbackConnection& c) {
        c.ReadUntil("\r\n\r\n", 5000);
        c.Send("XASP/1.0 200 OK\r\n\r\n");
        // The promise hands what the server read after its reply back to the test thread.
        after.set_value(c.ReadUntil("\n", 5000).bytes);
    });
    CXASPClient client;
    Aim(client, server.Port());
    CNetHelper kept;
    XaspReply reply;
    // Passing a CNetHelper makes Execute leave the reply connection open in it; the line written
    // through kept reaches the server.
    ASSERT_EQ(client.Execute(Query("xasp://127.0.0.1"), reply, &kept), XaspTransport::Replied);
    ASSERT_TRUE(kept.IsValid());
    kept.SendText("still open\n");
    EXPECT_EQ(after.get_future().get(), "still open\n");
}

// A new client reports port 5150, a 3000 ms connect time-out, no version-2 server and an empty
// url.
TEST(CXASPClient, InterfaceOperationsWithoutARequest)
{
    CXASPClient client;
    EXPECT_FALSE(client.IsVersion2Server());
    EXPECT_EQ(client.CommandPort(), 5150);
    EXPECT_EQ(client.ConnectTimeout(), 3000);
    EXPECT_EQ(client.GetServerUrl(), "");
    client.SetClientGUID("{guid}");
    EXPECT_EQ(client.ClientGUID(), "{guid}");

    ILiveClient* none = nullptr;
    // Closing through a pointer to a null stream, or through a null pointer, has no effect.
    client.CloseLiveStream(&none);
    EXPECT_EQ(none, nullptr);
    client.CloseLiveStream(nullptr);

    // The reserved operations send no request, so the counter stays 0.
    EXPECT_FALSE(client.ReservedQuery50(1, 2, 3, 4));
    client.ReservedOp58(99);
    EXPECT_EQ(client.RequestCounter(), 0);
}
}  // namespace xasp_client_test
