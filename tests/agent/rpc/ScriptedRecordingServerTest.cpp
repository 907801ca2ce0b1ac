// The scriptable recording server the agent tests talk to: the agents' call
// context against its credential and session checks, scripted answers and
// faults, and its call log.
#include <gtest/gtest.h>

#include "agent/rpc/SoapContextWrapper.h"
#include "agent/rpc/SoapResultCodes.h"
#include "agent/soap/SoapBindings.h"
#include "tests/peers/soapmgmt/ScriptedRecordingServer.h"

namespace {

namespace rs = XavoVorunRecordingService;

TEST(ScriptedRecordingServer, ChecksCredentialsAndSessionsAndLogsEveryCall)
{
    xatest::ScriptedRecordingServer server({"127.0.0.3", "admin", "pässwort"});
    ASSERT_TRUE(server.IsListening());
    EXPECT_EQ(server.Endpoint().rfind("http://127.0.0.3:", 0), 0u);
    // Only session 7 is accepted; the unknown-session case sends 8.
    server.AcceptSession(7);
    xatest::FakeRecordingReplies replies;
    // 2^40 needs more than 32 bits, so the reply check fails if the size is narrowed anywhere
    // between the script and the response.
    replies.queryBackupDataSize.size = 1ull << 40;
    // The whole reply set is installed at once; operations not set here keep the values of a
    // default FakeRecordingReplies.
    server.Fake().SetReplies(replies);
    // An operation without a response body of its own is scripted as well.
    server.FailWith("startRecording", 1036, "camera <busy>");

    const struct {
        const char* name;
        const char* user;
        const char* password;
        const char* op;
        unsigned session;
        int code;
        std::string text;
    } cases[] = {
        {"right login and session", "admin", "pässwort", "queryBackupDataSize", 7, 1000, "RPC OK"},
        {"address confirmation", "admin", "pässwort", "AddressConfirm", 7, 1000, "RPC OK"},
        {"wrong password", "admin", "passwort", "queryBackupDataSize", 7, 401, "RPC Failed, retCode:401"},
        {"no credentials", "", "", "AddressConfirm", 7, 401, "RPC Failed, retCode:401"},
        {"unknown session", "admin", "pässwort", "AddressConfirm", 8, 1004,
         "RPC Failed, error code:1004, error info:session not found"},
        {"scripted fault", "admin", "pässwort", "startRecording", 7, 1036,
         "RPC Failed, error code:1036, error info:camera <busy>"},
    };
    // Only the top bit, 2^63, which prints as 9223372036854775808 only while the id stays an
    // unsigned 64-bit value; the request check below looks for that text.
    constexpr ULONG64 kServer = 1ull << 63;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh context per case, so one case's credentials never carry into the next.
        xaagent::SoapContextWrapper wrapper(c.user, c.password, 5, 5, 5);
        const std::string endpoint = server.Endpoint();
        const std::string op = c.op;
        int rc = SOAP_OK;
        if (op == "queryBackupDataSize") {
            rs::DeviceIDItem_NotAttribute camera;
            camera.server = kServer;
            camera.device = 6;
            rs::np__queryBackupDataSizeResponse response;
            rc = rs::soap_call_np__queryBackupDataSize(wrapper.soapCtx, endpoint.c_str(), nullptr, c.session, kServer,
                                                       camera, -5, 10, &response);
            // Only a successful call fills the response, so the size is checked only then.
            if (rc == SOAP_OK) {
                EXPECT_EQ(response.size, 1ull << 40);
            }
        } else if (op == "AddressConfirm") {
            rs::np__AddressConfirmResponse response;
            rc = rs::soap_call_np__AddressConfirm(wrapper.soapCtx, endpoint.c_str(), nullptr, c.session, kServer,
                                                  &response);
        } else {
            rs::DeviceIDItem camera;
            camera.server = kServer;
            camera.device = 4;
            rs::np__startRecordingResponse response;
            rc = rs::soap_call_np__startRecording(wrapper.soapCtx, endpoint.c_str(), nullptr, c.session, kServer,
                                                  camera, &response);
        }
        EXPECT_EQ(xaagent::GetSoapCallResultCode(wrapper.soapCtx, rc), c.code);
        EXPECT_EQ(xaagent::FormatSoapCallResult(wrapper.soapCtx, rc), c.text);
    }

    // Refused calls are logged too.
    const auto calls = server.Calls();
    ASSERT_EQ(calls.size(), std::size(cases));
    for (size_t i = 0; i < calls.size(); ++i) {
        // The logged names are the wire operation names, which the case op strings equal. The
        // session id is recorded even for calls refused for credentials or session.
        EXPECT_EQ(calls[i].operation, cases[i].op);
        EXPECT_EQ(calls[i].sessionId, cases[i].session);
    }
    // The first call's raw request must show the 2^63 server id in full.
    EXPECT_NE(calls[0].request.find("<serverId>9223372036854775808</serverId>"), std::string::npos)
        << calls[0].request;
    // The faulted startRecording still logs its whole request.
    EXPECT_NE(calls[5].request.find("<sessionId>7</sessionId>"), std::string::npos) << calls[5].request;

    // A cleared fault gives the scripted reply again.
    server.Fake().ClearFault("startRecording");
    xaagent::SoapContextWrapper wrapper("admin", "pässwort", 5, 5, 5);
    rs::DeviceIDItem camera;
    rs::np__startRecordingResponse response;
    // Right credentials and session 7 with the fault gone, so this call now ends with 1000.
    const int rc = rs::soap_call_np__startRecording(wrapper.soapCtx, server.Endpoint().c_str(), nullptr, 7, kServer,
                                                    camera, &response);
    EXPECT_EQ(xaagent::GetSoapCallResultCode(wrapper.soapCtx, rc), 1000);
}

} // namespace
