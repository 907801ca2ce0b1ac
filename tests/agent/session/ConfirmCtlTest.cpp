// `xaagentctl confirm` as a person runs it: the reports and the record as
// JSON lines, and the exit status.
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/agent/support/AgentCtl.h"
#include "tests/peers/soap/FakeManagementServer.h"

namespace {

// Prepends the subcommand, so each test passes only the options; the tool's path comes from
// XA_AGENTCTL.
xatest::CtlRun Confirm(const std::vector<std::string>& arguments)
{
    std::vector<std::string> args{"confirm"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return xatest::RunAgentCtl(XA_AGENTCTL, args);
}

TEST(ConfirmCtl, ReportsAndTheRecord)
{
    xatest::FakeManagementServer lan("127.0.0.1");
    ASSERT_TRUE(lan.IsListening());
    const std::string endpoint = lan.Endpoint();
    const std::string port = endpoint.substr(17, endpoint.find("/api/RPC") - 17);
    const xatest::CtlRun run = Confirm({"--lan", "127.0.0.1:" + port, "--wan", "127.0.0.2:1", "--user", "admin",
                                        "--password", "secret", "--seconds", "20"});
    EXPECT_EQ(run.status, 0);
    // Every line but the last carries a report and the last carries the record, so a run needs at
    // least one report plus the record.
    ASSERT_GE(run.lines.size(), 2u);
    bool confirmed = false;
    // Stops before the last line, which is the record and has no "report".
    for (size_t i = 0; i + 1 < run.lines.size(); ++i) {
        const QJsonObject report = run.lines[i]["report"].toObject();
        if (report["confirmed"].toBool()) {
            confirmed = true;
            EXPECT_EQ(report["kind"].toInt(), 1);
            EXPECT_EQ(report["serverType"].toInt(), 1);
            EXPECT_EQ(report["address"].toString(), "127.0.0.1");
        }
    }
    EXPECT_TRUE(confirmed);
    const QJsonObject record = run.lines.back()["record"].toObject();
    EXPECT_EQ(record["overall"].toInt(), 1);
    // The record's states are keyed by the LAN URL, built here the same way as the endpoint's
    // prefix.
    EXPECT_EQ(record["states"].toObject()[QString::fromStdString("http://127.0.0.1:" + port)].toInt(), 1);
}

TEST(ConfirmCtl, Usage)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--lan", "127.0.0.1:80", "--user", "admin"},
        {"--lan", "127.0.0.1", "--wan", "127.0.0.2:80", "--user", "a"},
        {"--lan", "127.0.0.1:80", "--wan", "127.0.0.2:80"},
        {"--lan", "h:80", "--wan", "h:80", "--user", "a", "--seconds", "0"},
        {"--lan", "h:80", "--wan", "h:80", "--user", "a", "--session", "-1"},
    };
    // Each argument set must be refused with status 64; the size streamed on failure helps tell
    // the failing set apart.
    for (const std::vector<std::string>& arguments : cases)
        EXPECT_EQ(Confirm(arguments).status, 64) << arguments.size();
}

} // namespace
