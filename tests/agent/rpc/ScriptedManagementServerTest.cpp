// The scriptable management server the agent tests talk to: the agents' call
// context against its credential and session checks, scripted answers and
// its call log.
#include <gtest/gtest.h>

#include "agent/rpc/SoapContextWrapper.h"
#include "agent/rpc/SoapResultCodes.h"
#include "agent/soap/SoapBindings.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"

namespace {

namespace ms = XavoVorunManagementService;

TEST(ScriptedManagementServer, ChecksCredentialsAndSessionsAndLogsEveryCall)
{
    // The password differs from the one in the wrong-password case below by a single letter, ä
    // against a.
    xatest::ScriptedManagementServer server({"127.0.0.2", "admin", "pässwort"});
    ASSERT_TRUE(server.IsListening());
    // rfind at position 0 checks that the endpoint starts with the scheme and address; the test
    // does not fix the port.
    EXPECT_EQ(server.Endpoint().rfind("http://127.0.0.2:", 0), 0u);
    // Only session 7 is accepted, so the case with session 8 gets 1004, "session not found".
    server.AcceptSession(7);
    ms::np__beginCommitResponse reply;
    // 4000000000 lies above the signed 32-bit range, so the check in the first case fails if the
    // id is narrowed on either side.
    reply.commitId = 4000000000u;
    server.Fake().SetReply("beginCommit", reply);
    // The angle brackets in the fault text must survive XML escaping to come back unchanged as the
    // error info.
    server.FailWith("endCommit", 1036, "commit <busy>");

    const struct {
        const char* name;
        const char* user;
        const char* password;
        const char* op;
        unsigned session;
        int code;
        std::string text;
    } cases[] = {
        {"right login and session", "admin", "pässwort", "beginCommit", 7, 1000, "RPC OK"},
        {"wrong password", "admin", "passwort", "beginCommit", 7, 401, "RPC Failed, retCode:401"},
        {"no credentials", "", "", "beginCommit", 7, 401, "RPC Failed, retCode:401"},
        {"unknown session", "admin", "pässwort", "beginCommit", 8, 1004,
         "RPC Failed, error code:1004, error info:session not found"},
        {"scripted fault", "admin", "pässwort", "endCommit", 7, 1036,
         "RPC Failed, error code:1036, error info:commit <busy>"},
        {"no session in the request", "admin", "pässwort", "confirm", 0, 1000, "RPC OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xaagent::SoapContextWrapper wrapper(c.user, c.password, 5, 5, 5);
        int rc = SOAP_OK;
        const std::string op = c.op;
        // The case's op string picks the stub, and with it the operation name the server logs.
        if (op == "beginCommit") {
            ms::np__beginCommitResponse response;
            rc = ms::soap_call_np__beginCommit(wrapper.soapCtx, server.Endpoint().c_str(), nullptr, c.session,
                                               &response);
            if (rc == SOAP_OK) {
                EXPECT_EQ(response.commitId, 4000000000u);
            }
        } else if (op == "endCommit") {
            ms::np__endCommitResponse response;
            // 99 is the commit id the log is checked for below.
            rc = ms::soap_call_np__endCommit(wrapper.soapCtx, server.Endpoint().c_str(), nullptr, c.session, 99,
                                             &response);
        } else {
            ms::np__managementServiceAddressConfirmResponse response;
            rc = ms::soap_call_np__managementServiceAddressConfirm(wrapper.soapCtx, server.Endpoint().c_str(),
                                                                   nullptr, &response);
        }
        EXPECT_EQ(xaagent::GetSoapCallResultCode(wrapper.soapCtx, rc), c.code);
        EXPECT_EQ(xaagent::FormatSoapCallResult(wrapper.soapCtx, rc), c.text);
    }

    const auto calls = server.Calls();
    // Every call, refused ones included, adds one log entry in call order, so entry i belongs to
    // case i.
    ASSERT_EQ(calls.size(), std::size(cases));
    EXPECT_EQ(calls[0].operation, "beginCommit");
    EXPECT_EQ(calls[0].sessionId, 7u);
    // beginCommit carries no commit id, so none is logged for it.
    EXPECT_FALSE(calls[0].commitId);
    EXPECT_NE(calls[0].request.find("<sessionId>7</sessionId>"), std::string::npos) << calls[0].request;
    EXPECT_EQ(calls[3].sessionId, 8u);
    EXPECT_EQ(calls[4].operation, "endCommit");
    EXPECT_EQ(calls[4].commitId, 99u);
    EXPECT_EQ(calls[5].operation, "managementServiceAddressConfirm");
    // The address confirmation takes no session id at all, which is why its case passes with
    // session 0.
    EXPECT_FALSE(calls[5].sessionId);
}

} // namespace
