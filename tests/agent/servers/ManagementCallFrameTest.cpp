// The 2.x management agent's call frame: the endpoint, the time-out table,
// the write transaction's modes, and the outcome of real stub calls against
// the scripted management server (success, errorData fault, refused
// credentials and session, refused port) with the texts they print.
#include <gtest/gtest.h>

#include <stdsoap2.h>

#include "agent/core/HttpAddress.h"
#include "agent/servers/ManagementCallFrame.h"
#include "agent/soap/SoapBindings.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"
#include "tests/support/LoopbackPeer.h"

namespace management_call_frame_test {
namespace {

namespace ms = XavoVorunManagementService;

// The session id the scripted server is told to accept; the frame hands it to each call through
// SessionId().
constexpr unsigned kSession = 7;

int PortOf(const std::string& endpoint)
{
    // The port follows the last colon; std::stoi stops at the first non-digit, so the "/api/RPC"
    // after it is ignored.
    const auto colon = endpoint.rfind(':');
    return std::stoi(endpoint.substr(colon + 1));
}

TEST(ManagementCallFrame, EndpointOfHostAndPort)
{
    struct Case {
        std::string host;
        int port;
        std::string endpoint;
    };
    const Case cases[] = {
        {"10.0.0.1", 80, "http://10.0.0.1:80/api/RPC"},
        {"server.example", 8080, "http://server.example:8080/api/RPC"},
        {"http://10.0.0.1", 80, "http://10.0.0.1:80/api/RPC"},
        // "http://" anywhere in the host counts; the check is case-sensitive.
        {"proxy/http://10.0.0.1", 81, "proxy/http://10.0.0.1:81/api/RPC"},
        {"HTTP://10.0.0.1", 82, "http://HTTP://10.0.0.1:82/api/RPC"},
        {"", 0, "http://:0/api/RPC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(MakeManagementEndpoint(c.host, c.port), c.endpoint);
        // The endpoint is the HTTP address of host and port with "/api/RPC" appended.
        EXPECT_EQ(MakeHttpAddress(c.host, c.port).toStdString() + "/api/RPC", c.endpoint);
        CManagementCallFrame frame({c.host, c.port, "u", "p", kSession}, CManagementCallFrame::Read, "getServerList");
        // Endpoint() returns a C string, so the contents are compared, not the pointer.
        EXPECT_STREQ(frame.Endpoint(), c.endpoint.c_str());
    }
}

TEST(ManagementCallFrame, TimeoutsPerOperationAndKind)
{
    // Fields in order: connect, receive and send time-outs, then the largest reply accepted, as
    // the checks below read them.
    const SManagementCallTimeouts normal{15, 15, 15, xaagent::kSoapReplyBytes};
    const SManagementCallTimeouts longList{15, 45, 15, xaagent::kSoapLongListReplyBytes};
    const SManagementCallTimeouts volume{15, 100, 15, xaagent::kSoapReplyBytes};
    struct Case {
        const char* operation;
        SManagementCallTimeouts read;
    };
    const Case cases[] = {
        {"getConfigDefinedByClient", normal}, {"getPresentServerBasicStatus", normal},
        {"getUsers", normal},                 {"getUserList", normal},
        {"getPanoramaList", normal},          {"getConfigRecordingSchedule", normal},
        {"getDeviceList", longList},          {"getServerList", longList},
        {"getViewTree", longList},            {"getViewProfileTree", longList},
        {"getMatrixList", longList},          {"getMatrixs", longList},
        {"getUserGroups", longList},          {"getUserGroupMapping", longList},
        {"getServerConnectionStatus", longList}, {"getCameraAssociateList", longList},
        {"getManagementVolume", volume},      {"compareUserMatrixPriority", normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(GetManagementCallTimeouts(c.operation), c.read);
        const SManagementCallTarget target{"127.0.0.1", 1, "u", "p", kSession};
        // A read frame applies the operation's entry to the soap context it builds.
        CManagementCallFrame read(target, CManagementCallFrame::Read, c.operation);
        ASSERT_TRUE(read.Context());
        EXPECT_EQ(read.Context()->connect_timeout, c.read.connect);
        EXPECT_EQ(read.Context()->recv_timeout, c.read.receive);
        EXPECT_EQ(read.Context()->send_timeout, c.read.send);
        EXPECT_EQ(read.Context()->recv_maxlength, c.read.maxReplyBytes);
        // A write transaction (np:getUsers inside the password change too)
        // runs with 15 / 15 / 15 whatever it calls.
        CManagementCallFrame write(target, CManagementCallFrame::Write, c.operation);
        ASSERT_TRUE(write.Context());
        EXPECT_EQ(write.Context()->connect_timeout, 15);
        EXPECT_EQ(write.Context()->recv_timeout, 15);
        EXPECT_EQ(write.Context()->send_timeout, 15);
    }
}

TEST(ManagementCallFrame, WritesClearKeepAliveReadsKeepTheWrappersModes)
{
    const SManagementCallTarget target{"127.0.0.1", 1, "u", "p", kSession};
    // A wrapper built with the same credentials and time-outs gives the reference modes.
    const xaagent::SoapContextWrapper plain("u", "p", 15, 15, 15);
    CManagementCallFrame read(target, CManagementCallFrame::Read, "getDeviceList");
    CManagementCallFrame write(target, CManagementCallFrame::Write, "setViewTree");
    // A read leaves the input and output modes exactly as the wrapper sets them.
    EXPECT_EQ(read.Context()->imode, plain.Context()->imode);
    EXPECT_EQ(read.Context()->omode, plain.Context()->omode);
    // A write clears keep-alive in both directions but keeps UTF-8 strings on.
    EXPECT_EQ(write.Context()->imode & SOAP_IO_KEEPALIVE, 0);
    EXPECT_EQ(write.Context()->omode & SOAP_IO_KEEPALIVE, 0);
    EXPECT_TRUE(write.Context()->imode & SOAP_C_UTFSTRING);
    EXPECT_TRUE(write.Context()->omode & SOAP_C_UTFSTRING);
}

// Real stubs against the scripted server: what the call returns, what it
// prints (begin line and failure text run together) and what the server saw.
TEST(ManagementCallFrame, OutcomesOfRealCalls)
{
    // The server listens on the loopback interface and accepts only admin with pw.
    xatest::ScriptedManagementServer server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    ASSERT_TRUE(server.IsListening());
    server.AcceptSession(kSession);
    ms::np__getPresentServerBasicStatusResponse status;
    status.cpuLoading = 0.25f;
    // The canned status reply; its cpuLoading is checked after the successful read.
    server.Fake().SetReply("getPresentServerBasicStatus", status);
    // getUserGroupList answers with a fault whose errorData carries code 1036 and the text busy.
    server.FailWith("getUserGroupList", 1036, "busy");
    // A loopback port with nothing listening, so a connect there is refused.
    xatest::ClosedPort closed;

    const int port = PortOf(server.Endpoint());
    struct Case {
        const char* name;
        SManagementCallTarget target;
        CManagementCallFrame::EKind kind;
        const char* operation;
        const char* note;
        int code;
        std::string text;
        bool reachesServer;
    };
    // Success returns 1000; a fault or unknown session returns the server's own code with its
    // info; refused credentials and a refused connect return the value printed as retCode, 401 and
    // 28. A read prints a begin line, with the note in parentheses, and any failure text follows
    // without a separator; a write prints only its failure text, and nothing on success.
    const Case cases[] = {
        {"success", {"127.0.0.1", port, "admin", "pw", kSession}, CManagementCallFrame::Read,
         "getPresentServerBasicStatus", "", 1000, "soap_call_np__getPresentServerBasicStatus begin", true},
        {"note in the begin line", {"127.0.0.1", port, "admin", "pw", kSession}, CManagementCallFrame::Read,
         "getConfigDefinedByClient", "device group", 1000,
         "soap_call_np__getConfigDefinedByClient (device group) begin", true},
        {"host already holding http://", {"http://127.0.0.1", port, "admin", "pw", kSession},
         CManagementCallFrame::Read, "getPresentServerBasicStatus", "", 1000,
         "soap_call_np__getPresentServerBasicStatus begin", true},
        {"fault with errorData", {"127.0.0.1", port, "admin", "pw", kSession}, CManagementCallFrame::Read,
         "getUserGroupList", "", 1036, "soap_call_np__getUserGroupList beginRPC Failed, error code:1036, error info:busy",
         true},
        {"session the server does not know", {"127.0.0.1", port, "admin", "pw", kSession + 1},
         CManagementCallFrame::Read, "getPresentServerBasicStatus", "", 1004,
         "soap_call_np__getPresentServerBasicStatus beginRPC Failed, error code:1004, error info:session not found", true},
        {"wrong password", {"127.0.0.1", port, "admin", "bad", kSession}, CManagementCallFrame::Read,
         "getPresentServerBasicStatus", "", 401, "soap_call_np__getPresentServerBasicStatus beginRPC Failed, retCode:401",
         true},
        {"refused port", {"127.0.0.1", closed.Port(), "admin", "pw", kSession}, CManagementCallFrame::Read,
         "getPresentServerBasicStatus", "", 28, "soap_call_np__getPresentServerBasicStatus beginRPC Failed, retCode:28",
         false},
        {"write to a refused port", {"127.0.0.1", closed.Port(), "admin", "pw", kSession},
         CManagementCallFrame::Write, "getPresentServerBasicStatus", "", 28, "RPC Failed, retCode:28", false},
        {"write", {"127.0.0.1", port, "admin", "pw", kSession}, CManagementCallFrame::Write,
         "getPresentServerBasicStatus", "", 1000, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting the server's calls before each case shows whether this case added exactly one.
        const std::size_t callsBefore = server.Calls().size();
        // The capture lives for one iteration, so each case's text starts empty.
        const xatest::ProgressCapture capture;
        CManagementCallFrame frame(c.target, c.kind, c.operation);
        int code = 0;
        if (std::string_view(c.operation) == "getConfigDefinedByClient") {
            ms::np__getConfigDefinedByClientResponse reply;
            // Call hands the lambda the frame's soap context and endpoint and returns the outcome
            // code; the note shows only in the begin line.
            code = frame.Call(
                [&](soap* ctx, const char* endpoint) {
                    // SessionId() gives the target's session id, which the server records and, for
                    // an unknown one, answers with 1004.
                    return ms::soap_call_np__getConfigDefinedByClient(ctx, endpoint, nullptr, frame.SessionId(), 1,
                                                                      nullptr, &reply);
                },
                c.note);
        } else if (std::string_view(c.operation) == "getUserGroupList") {
            ms::np__getUserGroupListResponse reply;
            code = frame.Call([&](soap* ctx, const char* endpoint) {
                return ms::soap_call_np__getUserGroupList(ctx, endpoint, nullptr, frame.SessionId(), &reply);
            });
        } else {
            ms::np__getPresentServerBasicStatusResponse reply;
            code = frame.Call([&](soap* ctx, const char* endpoint) {
                return ms::soap_call_np__getPresentServerBasicStatus(ctx, endpoint, nullptr, frame.SessionId(), 12,
                                                                     &reply);
            });
            // The reply is only filled when the call succeeded, so it is checked just then.
            if (c.code == 1000) {
                EXPECT_FLOAT_EQ(reply.cpuLoading, 0.25f);
            }
        }
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(capture.Text(), c.text);
        const auto calls = server.Calls();
        // A refused connect never reaches the server, so the count stays the same.
        ASSERT_EQ(calls.size(), callsBefore + (c.reachesServer ? 1 : 0));
        if (c.reachesServer) {
            EXPECT_EQ(calls.back().operation, c.operation);
            // Calls the server refuses, such as the unknown session or the wrong password, are
            // still recorded with the operation and session id they carried.
            EXPECT_EQ(calls.back().sessionId, c.target.sessionId);
        }
    }
}

} // namespace
}  // namespace management_call_frame_test
