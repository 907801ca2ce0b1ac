// The server-wide operations of every management agent against the scripted
// management server: the matrix-priority comparison with another session and
// the server migration (request text, fail list order, keep-alive off,
// failures reported through the signal only).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/agent/servers/TwoXReadFixture.h"
#include "tests/agent/support/ProgressCapture.h"

namespace xatest {
namespace {

// One recorded finished signal. For comparison results, failed stays empty because that signal
// carries no list.
struct Finished {
    bool success = false;
    int code = 0;
    std::vector<std::string> failed;  // "type:id:code"
};

// Each finished signal is recorded into compared or migrated. The connections are direct, so the
// lambdas run on the emitting thread, and the tests read the vectors only after Drain.
class ServerWideTest : public TwoXReadTest {
protected:
    ServerWideTest()
    {
        QObject::connect(
            &agent, &IServerAgent::CompareUserMatrixPriorityFinished, &agent,
            [this](bool success, int code) { compared.push_back({success, code, {}}); }, Qt::DirectConnection);
        QObject::connect(
            &agent, &IServerAgent::MigrateServerFinished, &agent,
            [this](bool success, int code, QList<FailServer> list) {
                Finished done{success, code, {}};
                // Each FailServer becomes one string in signal order, with the id printed in
                // decimal. For example, type 1, id 0x200000002 and code 1101 become
                // "1:8589934594:1101".
                for (const FailServer& f : list)
                    done.failed.push_back(std::to_string(f.type) + ":" + std::to_string(f.id) + ":" +
                                          std::to_string(f.errorCode));
                migrated.push_back(done);
            },
            Qt::DirectConnection);
    }

    // The tests read results right after this call, so they rely on it returning only after the
    // work queued earlier on the agent thread has run.
    void Drain() { agent.RunOnAgentThread([] {}); }

    // Builds one fail-list entry for a scripted reply. It is value-initialized, so the fields not
    // set here are zero.
    static ms::FailConfigItem6 Fail(unsigned type, ULONG64 id, unsigned code)
    {
        ms::FailConfigItem6 item{};
        item.serverId.type = type;
        item.serverId.id = id;
        item.errorCode = code;
        return item;
    }

    std::vector<Finished> compared;
    std::vector<Finished> migrated;
};

TEST_F(ServerWideTest, CompareUserMatrixPriority)
{
    // A session of 0 is the case with no login. There the agent reports success with code 0 and
    // sends no request.
    struct Case {
        const char* name;
        unsigned session;
        std::optional<int> result;  // the server's "result"; none: a fault with errorData 1047
        bool success;
        int code;
        bool called;
    };
    const Case cases[] = {
        {"no login session", 0, 5, true, 0, false},
        {"higher or equal", 7, 1, true, 1000, true},
        {"lower", 7, 0, true, 1000, true},
        {"refused with -1", 7, -1, false, 1000, true},
        {"server error", 7, std::nullopt, false, 1047, true},
    };
    // Calls are counted relative to callsBefore because the scripted server's call list keeps
    // growing across cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t callsBefore = server.Calls().size();
        compared.clear();
        agent.SetSessionId(static_cast<int32_t>(c.session));
        if (c.result) {
            // A failure scripted for this operation would otherwise stay in force. Clearing it
            // lets the scripted reply through.
            server.Fake().ClearFault("compareUserMatrixPriority");
            ms::np__compareUserMatrixPriorityResponse reply{};
            reply.result = *c.result;
            server.Fake().SetReply("compareUserMatrixPriority", reply);
        } else {
            // The agent then reports failure with the server's error number as its code, instead
            // of the 1000 that answered cases expect.
            server.FailWith("compareUserMatrixPriority", 1047, "busy");
        }
        // The request must carry 42 in the seccondSessionId element, spelled as the test expects.
        agent.CompareUserMatrixPriority(42);
        Drain();
        ASSERT_EQ(compared.size(), 1u);
        EXPECT_EQ(compared[0].success, c.success);
        EXPECT_EQ(compared[0].code, c.code);
        const auto calls = server.Calls();
        ASSERT_EQ(calls.size() - callsBefore, c.called ? 1u : 0u);
        if (c.called) {
            EXPECT_EQ(calls.back().operation, "compareUserMatrixPriority");
            EXPECT_EQ(calls.back().sessionId, std::optional<unsigned>(7));
            EXPECT_NE(calls.back().request.find("<seccondSessionId>42</seccondSessionId>"), std::string::npos)
                << calls.back().request;
        }
    }
}

TEST_F(ServerWideTest, MigrateServerSendsPairsAndListsFailedSourcesFirst)
{
    ms::np__migrateServerResponse reply;
    // The reply lists the targets first, but the expected list puts the failed sources first, then
    // the targets.
    reply.failTargetList.item = {Fail(1, 0x200000002ULL, 1101)};
    reply.failSourceList.item = {Fail(1, 11, 1100), Fail(4, 12, 1102)};
    server.Fake().SetReply("migrateServer", reply);

    // Sources and targets pair by position: (1,11) goes to (1,21), and (4,12) goes to
    // (1,0x200000002).
    agent.MigrateServer({{1, 11}, {4, 12}}, {{1, 21}, {1, 0x200000002ULL}});
    Drain();
    ASSERT_EQ(migrated.size(), 1u);
    EXPECT_TRUE(migrated[0].success);
    EXPECT_EQ(migrated[0].code, 1000);
    EXPECT_EQ(migrated[0].failed, (std::vector<std::string>{"1:11:1100", "4:12:1102", "1:8589934594:1101"}));

    const auto calls = server.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "migrateServer");
    EXPECT_EQ(calls[0].sessionId, std::optional<unsigned>(7));
    // Keep-alive is off: the server is told to close the connection.
    EXPECT_EQ(calls[0].connectionHeader, "close");
    const std::string& text = calls[0].request;
    const size_t first = text.find("<source><type>1</type><id>11</id></source><target><type>1</type><id>21</id>");
    const size_t second =
        text.find("<source><type>4</type><id>12</id></source><target><type>1</type><id>8589934594</id>");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second);

    // Two empty lists still ask the server, with no items.
    agent.MigrateServer({}, {});
    Drain();
    ASSERT_EQ(server.Calls().size(), 2u);
    EXPECT_EQ(server.Calls()[1].request.find("<item>"), std::string::npos);
    ASSERT_EQ(migrated.size(), 2u);
    EXPECT_TRUE(migrated[1].success);
}

TEST_F(ServerWideTest, MigrateServerWithUnequalListsDoesNothing)
{
    // The lists are 3 against 2 here, then 0 against 1. Neither call sends a request or emits a
    // finished signal.
    agent.MigrateServer({{1, 1}, {1, 2}, {1, 3}}, {{1, 4}, {1, 5}});
    agent.MigrateServer({}, {{1, 4}});
    Drain();
    EXPECT_TRUE(migrated.empty());
    EXPECT_TRUE(server.Calls().empty());
}

TEST_F(ServerWideTest, FailedMigrationReportsTheCodeAndPrintsTheResultText)
{
    ms::np__migrateServerResponse reply;
    reply.failSourceList.item = {Fail(1, 11, 1100)};
    server.Fake().SetReply("migrateServer", reply);
    // FailWith overrides the scripted reply, so its fail list must not reach the signal.
    server.FailWith("migrateServer", 1050, "not now");
    ProgressCapture progress;
    agent.MigrateServer({{1, 11}}, {{1, 21}});
    Drain();
    ASSERT_EQ(migrated.size(), 1u);
    EXPECT_FALSE(migrated[0].success);
    EXPECT_EQ(migrated[0].code, 1050);
    EXPECT_TRUE(migrated[0].failed.empty());
    const std::string printed = progress.Text();
    EXPECT_FALSE(printed.empty());
    // The printed result text is non-empty and does not end with a newline.
    EXPECT_NE(printed.back(), '\n');
}

} // namespace
} // namespace xatest
