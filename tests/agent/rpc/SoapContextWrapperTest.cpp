// The call context every agent request runs through, and the agent result
// codes and log texts of a finished call.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "agent/rpc/SoapContextWrapper.h"
#include "agent/rpc/SoapResultCodes.h"
#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapTransport.h"
#include "tests/agent/soap/SoapTestSupport.h"
#include "tests/peers/soap/PythonSoapPeer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/Python.h"

namespace {

namespace ms = XavoVorunManagementService;
namespace rs = XavoVorunRecordingService;
using xaagent::SoapContextWrapper;

// Wraps a beginCommit reply carrying the given id in an envelope; 77 gives <commitId>77</commitId>
// inside the response element.
std::string BeginCommitReply(unsigned commitId)
{
    return xatest::SoapEnvelope("<np:beginCommitResponse><commitId>" + std::to_string(commitId)
                                + "</commitId></np:beginCommitResponse>");
}

// A server fault whose detail text is spliced in verbatim; an empty detail gives a fault with no
// detail element.
std::string FaultReply(const std::string& detail)
{
    return xatest::SoapEnvelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>failed"
                                "</faultstring>" + detail + "</SOAP-ENV:Fault>");
}

// Builds the expected Authorization header independently, with Python's base64 over
// "user:password". The two values go in as arguments, so nothing needs quoting inside the script;
// "u" and "p" give "Basic dTpw". No output yields "", which then fails the header comparison.
std::string BasicAuthorization(const std::string& user, const std::string& password)
{
    const auto lines = xatest::RunPythonLines("import base64, sys\nprint(base64.b64encode((sys.argv[1] + ':' + "
                                              "sys.argv[2]).encode()).decode())",
                                              {user, password});
    return lines.empty() ? "" : "Basic " + lines.front();
}

TEST(SoapContextWrapper, ContextCarriesCredentialsTimeOutsAndCaps)
{
    struct Case {
        const char* name;
        std::function<SoapContextWrapper*()> make;
        const char* user;
        const char* password;
        int connect, receive, send;
        std::uint64_t maxReply;
    };
    // Null credentials must come out as empty strings, since EXPECT_STREQ treats a null pointer
    // and "" as different.
    const Case cases[] = {
        {"default", [] { return new SoapContextWrapper(); }, "", "", 15, 15, 15, xaagent::kSoapReplyBytes},
        {"request", [] { return new SoapContextWrapper("admin", "pa:ss", 15, 45, 15); }, "admin", "pa:ss", 15, 45,
         15, xaagent::kSoapReplyBytes},
        {"long list",
         [] { return new SoapContextWrapper("u", "p", 15, 100, 15, xaagent::kSoapLongListReplyBytes); }, "u", "p",
         15, 100, 15, xaagent::kSoapLongListReplyBytes},
        {"null credentials", [] { return new SoapContextWrapper(nullptr, nullptr, 2, 2, 2); }, "", "", 2, 2, 2,
         xaagent::kSoapReplyBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SoapContextWrapper> wrapper(c.make());
        // The second round checks the same settings after Reset, so a reset must restore
        // credentials, time-outs and the reply cap.
        for (int round = 0; round < 2; ++round) {
            soap* s = wrapper->soapCtx;
            ASSERT_TRUE(s);
            EXPECT_STREQ(s->userid, c.user);
            EXPECT_STREQ(s->passwd, c.password);
            EXPECT_EQ(s->connect_timeout, c.connect);
            EXPECT_EQ(s->recv_timeout, c.receive);
            EXPECT_EQ(s->send_timeout, c.send);
            // Only required to be positive here; the exact transfer time-out shows in the
            // slow-reply test.
            EXPECT_GT(s->transfer_timeout, 0);
            EXPECT_EQ(s->recv_maxlength, c.maxReply);
            EXPECT_GT(s->maxlength, 0);
            EXPECT_GT(s->maxlevel, 0u);
            // UTF-8 string mode both ways, so non-ASCII text passes through unconverted.
            EXPECT_TRUE(s->imode & SOAP_C_UTFSTRING);
            EXPECT_TRUE(s->omode & SOAP_C_UTFSTRING);
            wrapper->Reset();  // the same again after a reset
        }
    }
}

// Two requests over one wrapper, with a reset between them, as the Python
// peer sees them: Basic credentials on both, UTF-8 text unchanged.
TEST(SoapContextWrapper, CredentialsGoWithEveryRequestAndResetAllowsASecond)
{
    xatest::PythonSoapPeer peer;
    ASSERT_NE(peer.Port(), 0);
    // The peer answers requests with its queued replies in order: the commit reply first, then the
    // OEM string.
    ASSERT_TRUE(peer.Reply(200, BeginCommitReply(77)));
    ASSERT_TRUE(peer.Reply(200, xatest::SoapEnvelope("<np:getSyncOEMStringResponse><syncOEMString>Überwachung "
                                                     "監視</syncOEMString></np:getSyncOEMStringResponse>")));

    const std::string user = "opérateur";
    // The colon sits in the password; Basic credentials split at the first colon, and the user has
    // none.
    const std::string password = "pässwörd:1";
    SoapContextWrapper wrapper(user.c_str(), password.c_str(), 15, 15, 15);
    ms::np__beginCommitResponse commit;
    const int rc = ms::soap_call_np__beginCommit(wrapper.soapCtx, peer.Endpoint().c_str(), nullptr, 5, &commit);
    EXPECT_EQ(xaagent::GetSoapCallResultCode(wrapper.soapCtx, rc), 1000);
    // 77 comes from the first queued reply, so the response was read from the peer.
    EXPECT_EQ(commit.commitId, 77u);

    // The second request runs on the same context after Reset, and its header is still checked
    // below.
    wrapper.Reset();
    ms::np__getSyncOEMStringResponse oem;
    ms::OEMStringCodeList codes;
    // Non-ASCII request text, looked for byte for byte in the body the peer received.
    codes.code = {"ÄÖ-1"};
    const int rc2 = ms::soap_call_np__getSyncOEMString(wrapper.soapCtx, peer.Endpoint().c_str(), nullptr, codes, &oem);
    EXPECT_EQ(xaagent::FormatSoapCallResult(wrapper.soapCtx, rc2), "RPC OK");
    EXPECT_EQ(oem.syncOEMString, "Überwachung 監視");

    const std::string expected = BasicAuthorization(user, password);
    for (int i = 0; i < 2; ++i) {
        // Requests are indexed in arrival order: 0 is the commit, 1 the OEM string query.
        auto request = peer.Request(i);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->Header("Authorization").value_or(""), expected) << i;
    }
    auto second = peer.Request(1);
    ASSERT_TRUE(second);
    EXPECT_NE(second->body.find("ÄÖ-1"), std::string::npos);
}

// Every way a call ends, as a result code and a log text.
TEST(SoapCallResult, OneTableOfOutcomes)
{
    xatest::PythonSoapPeer peer;
    ASSERT_NE(peer.Port(), 0);
    // Nothing listens on this port, so connecting is refused.
    xatest::ClosedPort closed;
    // Accepts each connection and closes it at once, so the client reads end of file.
    xatest::LoopbackServer acceptAndClose([](xatest::LoopbackConnection& c) { c.Close(); });
    ASSERT_TRUE(acceptAndClose.IsListening());
    const auto endpointOf = [](int port) { return "http://127.0.0.1:" + std::to_string(port) + "/api/RPC"; };

    struct Case {
        const char* name;
        int status;             // of the peer's reply; 0: the endpoint below answers
        std::string reply;      // body
        std::string endpoint;   // when status is 0
        bool nullContext;       // results read with a null context
        int forcedResult;       // >= 0: the call result handed to the helpers instead of the stub's
        int code;
        std::string text;
    };
    // A detail with errorData: the helpers take 1036 and "x" from it in place of the gSOAP code.
    const std::string detail1036 = "<detail><errorData><errorCode>1036</errorCode><errorInfo>x</errorInfo>"
                                   "</errorData></detail>";
    // The texts carry the raw gSOAP number, so SOAP_SVR_FAULT logs as retCode:2 and SOAP_TCP_ERROR
    // as retCode:28.
    const Case cases[] = {
        {"success", 200, BeginCommitReply(3), "", false, -1, 1000, "RPC OK"},
        {"fault with errorData", 500, FaultReply(detail1036), "", false, -1, 1036,
         "RPC Failed, error code:1036, error info:x"},
        {"fault without detail", 500, FaultReply(""), "", false, -1, SOAP_SVR_FAULT, "RPC Failed, retCode:2"},
        {"detail of an unknown element", 500, FaultReply("<detail><other>1</other></detail>"), "", false, -1,
         SOAP_SVR_FAULT, "RPC Failed, retCode:2"},
        // The errorData wins over the call result, even a zero one; the log
        // text still says the call went through.
        {"errorData with call result 0", 500, FaultReply(detail1036), "", false, 0, 1036, "RPC OK"},
        {"wrong reply element", 200, xatest::SoapEnvelope("<np:endCommitResponse/>"), "", false, -1,
         SOAP_TAG_MISMATCH, "RPC Failed, retCode:3"},
        {"HTTP 401", 401, "", "", false, -1, 401, "RPC Failed, retCode:401"},
        {"refused port", 0, "", endpointOf(closed.Port()), false, -1, SOAP_TCP_ERROR, "RPC Failed, retCode:28"},
        {"accepted and closed", 0, "", endpointOf(acceptAndClose.Port()), false, -1, SOAP_EOF,
         "RPC Failed, retCode:-1"},
        {"null context, call result 0", 200, BeginCommitReply(3), "", true, 0, SOAP_ERR,
         "Wrong argument. soapCtx is NULL"},
        {"null context, call result 28", 200, BeginCommitReply(3), "", true, 28, 28,
         "Wrong argument. soapCtx is NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string endpoint = c.endpoint;
        // A non-zero status queues a reply on the peer and calls it; status 0 calls the case's own
        // endpoint instead.
        if (c.status != 0) {
            // An empty body, as in the 401 case, is sent as HTML rather than XML.
            ASSERT_TRUE(peer.Reply(c.status, c.reply, c.reply.empty() ? "text/html" : "text/xml"));
            endpoint = peer.Endpoint();
        }
        SoapContextWrapper wrapper("u", "p", 5, 5, 5);
        ms::np__beginCommitResponse response;
        // The real call always runs, so even the null-context cases consume their queued reply
        // before the helpers see a null context.
        int rc = ms::soap_call_np__beginCommit(wrapper.soapCtx, endpoint.c_str(), nullptr, 9, &response);
        if (c.forcedResult >= 0)
            rc = c.forcedResult;
        // With a null context the helpers see only rc: 0 becomes SOAP_ERR, other values such as 28
        // come back unchanged, and the text is fixed.
        soap* ctx = c.nullContext ? nullptr : wrapper.soapCtx;
        EXPECT_EQ(xaagent::GetSoapCallResultCode(ctx, rc), c.code);
        EXPECT_EQ(xaagent::FormatSoapCallResult(ctx, rc), c.text);
    }
}

// The recording service's confirmation and the management service's
// address confirmation through the same helpers.
TEST(SoapCallResult, AddressConfirmationsOfBothServices)
{
    xatest::PythonSoapPeer peer;
    ASSERT_NE(peer.Port(), 0);
    // Two replies for two calls in order: success for the management confirmation, then fault 1004
    // for the recording one.
    ASSERT_TRUE(peer.Reply(200, xatest::SoapEnvelope("<np:managementServiceAddressConfirmResponse/>")));
    ASSERT_TRUE(peer.Reply(500, FaultReply("<detail><errorData><errorCode>1004</errorCode><errorInfo>no session"
                                           "</errorInfo></errorData></detail>")));
    SoapContextWrapper wrapper;
    ms::np__managementServiceAddressConfirmResponse confirm;
    int rc = ms::soap_call_np__managementServiceAddressConfirm(wrapper.soapCtx, peer.Endpoint().c_str(), nullptr,
                                                               &confirm);
    EXPECT_EQ(xaagent::GetSoapCallResultCode(wrapper.soapCtx, rc), 1000);

    SoapContextWrapper second;
    rs::np__AddressConfirmResponse answer;
    // 0x8000000000000001 is 2^63 + 1, which the request must carry as 9223372036854775809.
    rc = rs::soap_call_np__AddressConfirm(second.soapCtx, peer.Endpoint().c_str(), nullptr, 4, 0x8000000000000001ull,
                                          &answer);
    EXPECT_EQ(xaagent::GetSoapCallResultCode(second.soapCtx, rc), 1004);
    EXPECT_EQ(xaagent::FormatSoapCallResult(second.soapCtx, rc), "RPC Failed, error code:1004, error info:no session");

    // Request 1 is the recording service's confirmation.
    auto request = peer.Request(1);
    ASSERT_TRUE(request);
    // The script takes the envelope's last child, the body, then its first child, the operation.
    // It prints the operation's local name and each child as name=value in document order, so the
    // check below also fixes the parameter order.
    const auto lines = xatest::AskPython(R"(
import sys, xml.etree.ElementTree as ET
body = ET.parse(sys.argv[1]).getroot()[-1]
op = body[0]
print(op.tag.split('}')[1], ' '.join(f'{m.tag}={m.text}' for m in op))
)", request->body);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "AddressConfirm sessionId=4 serverId=9223372036854775809");
}

// Replies that are too large, too deep or too slow fail the call with their
// gSOAP code; none hangs it or fills memory.
TEST(SoapContextWrapper, OversizedDeepAndSlowRepliesFail)
{
    // Connection: close and no Content-Length, so a reply ends only when the server closes the
    // connection.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n";
    // The envelope up to and including the opening response tag, so the flood starts inside a
    // well-formed reply.
    const std::string open = BeginCommitReply(1).substr(0, BeginCommitReply(1).find("<np:beginCommitResponse>"))
                             + "<np:beginCommitResponse>";
    auto serve = [](std::function<void(xatest::LoopbackConnection&)> reply) {
        // Each server first reads the whole request, up to the closing envelope tag or 5 s, so the
        // client has finished sending before any reply bytes arrive.
        return std::make_unique<xatest::LoopbackServer>([reply](xatest::LoopbackConnection& c) {
            c.ReadUntil("</SOAP-ENV:Envelope>", 5000);
            reply(c);
        });
    };
    auto flooding = serve([&](xatest::LoopbackConnection& c) {
        if (!c.Send(head + open + "<pad>"))
            return;
        const std::string chunk(1 << 20, 'a');
        // Up to 40 chunks of 1 MiB, 41943040 bytes in all, well past the cap; it stops early once
        // a send fails after the client hangs up.
        for (int i = 0; i < 40 && c.Send(chunk); ++i) {
        }
    });
    // A view tree of 600 folders: two element levels per folder.
    auto deep = serve([&](xatest::LoopbackConnection& c) {
        std::string nested = "<viewFolder>";
        // index, name and expanded close in each round, but viewFolderList and item stay open; 600
        // rounds leave 1200 unclosed levels that are never closed.
        for (int i = 0; i < 600; ++i)
            nested += "<index>1</index><name>f</name><expanded>false</expanded><viewFolderList><item>";
        c.Send(head + BeginCommitReply(1).substr(0, BeginCommitReply(1).find("<np:beginCommitResponse>"))
               + "<np:getViewTreeResponse>" + nested);
    });
    // Sends nothing and waits up to 30 s for the client to close, so only the receive time-out can
    // end the call.
    auto silent = serve([&](xatest::LoopbackConnection& c) { c.ReadUntilClose(30000); });
    auto trickling = serve([&](xatest::LoopbackConnection& c) {
        const std::string reply = head + BeginCommitReply(1);
        for (char byte : reply) {
            if (!c.Send(std::string(1, byte)))
                return;
            // A byte every 400 ms keeps each wait under the 1 s receive time-out, so only the 3 s
            // transfer time-out can end the exchange.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
    });
    // The HTTP head at once, then the body a byte at a time: gSOAP makes the
    // cut an HTTP 200 without the response element.
    auto tricklingBody = serve([&](xatest::LoopbackConnection& c) {
        if (!c.Send(head))
            return;
        for (char byte : BeginCommitReply(1)) {
            // Sleeps before each byte, so the head arrives at once and only the body is slow.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            if (!c.Send(std::string(1, byte)))
                return;
        }
    });
    // Half the body, then silence on an open connection.
    auto stalling = serve([&](xatest::LoopbackConnection& c) {
        const std::string body = BeginCommitReply(1);
        // Half the body arrives, then nothing while the connection stays open, so the 1 s receive
        // time-out ends the call.
        if (c.Send(head + body.substr(0, body.size() / 2)))
            c.ReadUntilClose(30000);
    });

    const struct {
        const char* name;
        xatest::LoopbackServer& server;
        int receiveTimeout;
        int code;
        const char* end;  // how the call ended, as xasoap::DescribeSoapTransportEnd names it
    } cases[] = {
        {"larger than the cap", *flooding, 15, SOAP_EOF, "reply larger than 16777216 bytes"},
        {"no answer within the receive time-out", *silent, 1, SOAP_EOF, "time-out: no reply data for 1 s"},
        {"an answer that trickles past the transfer time-out", *trickling, 1, SOAP_EOF,
         "time-out: the exchange took longer than 3 s"},
        {"a body that trickles past the transfer time-out", *tricklingBody, 1, SOAP_EOF,
         "time-out: the exchange took longer than 3 s"},
        {"a body that stops halfway", *stalling, 1, SOAP_EOF, "time-out: no reply data for 1 s"},
    };
    struct Outcome {
        int code = 0;
        std::string end;
        std::uint64_t received = 0;
    };
    // The calls run side by side: together they take as long as the longest.
    std::vector<std::future<Outcome>> outcomes;
    for (const auto& c : cases)
        outcomes.push_back(std::async(std::launch::async, [port = c.server.Port(), receive = c.receiveTimeout] {
            // Connect and send time-outs are 1 s; only the receive time-out differs per case.
            SoapContextWrapper wrapper("u", "p", 1, receive, 1);
            ms::np__beginCommitResponse response;
            const int rc = ms::soap_call_np__beginCommit(
                wrapper.soapCtx, ("http://127.0.0.1:" + std::to_string(port) + "/api/RPC").c_str(), nullptr, 1,
                &response);
            // The transport end is read from the context after the call, together with the bytes
            // it received.
            return Outcome{xaagent::GetSoapCallResultCode(wrapper.soapCtx, rc),
                           xasoap::DescribeSoapTransportEnd(wrapper.soapCtx), wrapper.soapCtx->count};
        }));
    for (size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Outcome outcome = outcomes[i].get();
        EXPECT_EQ(outcome.code, cases[i].code);
        EXPECT_EQ(outcome.end, cases[i].end);
        // Received bytes may pass the reply cap by at most 65536, so the flood is cut near the cap
        // instead of read in full.
        EXPECT_LE(outcome.received, xaagent::kSoapReplyBytes + (1u << 16));
    }

    // Run apart with the default wrapper; the nesting limit, not a time-out, must end this call
    // with SOAP_LEVEL.
    SoapContextWrapper wrapper;
    ms::np__getViewTreeResponse tree;
    const int rc = ms::soap_call_np__getViewTree(
        wrapper.soapCtx, ("http://127.0.0.1:" + std::to_string(deep->Port()) + "/api/RPC").c_str(), nullptr, 1, 0,
        &tree);
    EXPECT_EQ(xaagent::GetSoapCallResultCode(wrapper.soapCtx, rc), SOAP_LEVEL) << "deeper than the cap";
}

TEST(OneXRpcResult, MapsAndFormatsTheLibraryCodes)
{
    const struct {
        int result;
        int code;
        const char* text;
    } cases[] = {
        {0, 1000, "RPC OK"},
        {10001, 1001, "RPC Failed, retCode:10001"},
        {10002, 2, "RPC Failed, retCode:10002"},
        {10003, 1027, "RPC Failed, retCode:10003"},
        {10004, 1036, "RPC Failed, retCode:10004"},
        {5, 5, "RPC Failed, retCode:5"},
        {10005, 10005, "RPC Failed, retCode:10005"},
        {-1, -1, "RPC Failed, retCode:-1"},
    };
    for (const auto& c : cases) {
        // 0 maps to 1000 and 10001 to 10004 map to the listed codes, while others such as 5, 10005
        // and -1 pass through unchanged. The text always shows the raw result, so 10004 maps to
        // 1036 but logs retCode:10004.
        EXPECT_EQ(xaagent::MapOneXRpcResultCode(c.result), c.code) << c.result;
        EXPECT_EQ(xaagent::FormatOneXRpcResult(c.result), c.text) << c.result;
    }
}

} // namespace
