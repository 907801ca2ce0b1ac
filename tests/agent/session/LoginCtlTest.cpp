// `xaagentctl login` as a person runs it: every signal of the session as a
// JSON line, then the end with the login state and the server type.
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/agent/support/AgentCtl.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"
#include "tests/support/TempDir.h"

namespace {

// Collects the "signal" field of each JSON line in output order. A line without one contributes an
// empty string.
std::vector<std::string> Signals(const xatest::CtlRun& run)
{
    std::vector<std::string> names;
    for (const QJsonObject& line : run.lines)
        names.push_back(line["signal"].toString().toStdString());
    return names;
}

// Membership test only; the order of signals is not checked here.
bool Has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(LoginCtl, LogsInWithABackgroundLoginAndReportsAFailedOne)
{
    xatest::ScriptedManagementServer server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    // The server hands out session 7 on login; the engine script's session property uses the same
    // value.
    server.AcceptSession(7);
    const std::string endpoint = server.Endpoint();
    // Port is the text after the last colon. stoi stops at the first non-digit, so an endpoint
    // such as "…:4567/api" gives "4567".
    const std::string port = std::to_string(std::stoi(endpoint.substr(endpoint.rfind(':') + 1)));
    xatest::TempDir folder;
    const std::string script = folder.File("engine.json");
    // Engine script with one event session pointed at the same host and port as the login.
    xatest::WriteFile(script, R"({"sessions": [{"kind": "eventsession", "host": "127.0.0.1", "port": )" + port +
                                  R"(, "properties": {"0x10001": 7}}]})");

    const xatest::CtlRun ok = xatest::RunAgentCtl(
        XA_AGENTCTL, {"login", "--address", "127.0.0.1", "--port", port, "--user", "admin", "--password", "pw",
                      "--engine-script", script, "--bg", "--seconds", "60"});
    // A login with a background login exits 0. Its signals include both LoggedIn and BgLoggedIn,
    // and the final End line carries login state 2 and server type 1.
    EXPECT_EQ(ok.status, 0);
    const std::vector<std::string> names = Signals(ok);
    EXPECT_TRUE(Has(names, "LoggedIn"));
    EXPECT_TRUE(Has(names, "BgLoggedIn"));
    ASSERT_FALSE(ok.lines.empty());
    EXPECT_EQ(ok.lines.back()["signal"].toString(), "End");
    EXPECT_EQ(ok.lines.back()["loginState"].toInt(), 2);
    EXPECT_EQ(ok.lines.back()["serverType"].toInt(), 1);

    // A server type no agent exists for.
    const xatest::CtlRun bad = xatest::RunAgentCtl(
        XA_AGENTCTL, {"login", "--address", "127.0.0.1", "--port", port, "--user", "admin", "--password", "pw",
                      "--type", "9", "--seconds", "60"});
    // An unknown --type exits 1, and the first JSON line is the error with its code in hex.
    EXPECT_EQ(bad.status, 1);
    ASSERT_GE(bad.lines.size(), 2u);
    EXPECT_EQ(bad.lines[0]["signal"].toString(), "ErrorOccurred");
    EXPECT_EQ(bad.lines[0]["codeHex"].toString(), "0x10001001");

    // Usage errors.
    EXPECT_EQ(xatest::RunAgentCtl(XA_AGENTCTL, {"login", "--port", port}).status, 64);
}

} // namespace
