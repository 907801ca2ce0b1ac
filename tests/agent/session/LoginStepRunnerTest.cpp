// The login step runners: their order, their stop at a failing step and the
// resume there, Stop, the requests each step code makes, the event lists for
// every event id; against a recording remote-info getter, and end to end
// through the 2.x management agent against the scripted management server.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "agent/devices/DeviceAgent.h"
#include "agent/servers/ServerAgent.h"
#include "agent/session/LoginStepRunner.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/agent/support/FakeDeviceManager.h"
#include "tests/agent/support/TwoXTestAgent.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"

namespace {

// Records every read as "R code server [ids]" or "G code" and answers what
// the test scripted per code (1000 when nothing is scripted).
class RecordingGetter : public IRemoteInfoGetter {
public:
    // Every read in call order: "R code id [ids]" for RequestRemoteInfo, "G code" for
    // GetRemoteInfo.
    std::vector<std::string> calls;
    // Scripted answers per step code, used front first. Once a code's queue is empty it answers
    // 1000.
    std::map<int, std::deque<int>> results;
    // Called on every read after the call is recorded, so a test can act in the middle of a run,
    // such as calling Stop.
    std::function<void()> onRead;

    int RequestRemoteInfo(SRemoteInfoRequest request) override
    {
        std::ostringstream line;
        line << "R " << request.code << " " << request.id << " [";
        for (std::size_t i = 0; i < request.ids.size(); ++i)
            line << (i ? "," : "") << request.ids[i];
        line << "]";
        calls.push_back(line.str());
        return Answer(request.code);
    }
    int GetRemoteInfo(int code) override
    {
        calls.push_back("G " + std::to_string(code));
        return Answer(code);
    }

private:
    // results[code] creates an empty queue for a code never scripted, which then gives the 1000
    // default.
    int Answer(int code)
    {
        if (onRead)
            onRead();
        std::deque<int>& queue = results[code];
        if (queue.empty())
            return 1000;
        const int result = queue.front();
        queue.pop_front();
        return result;
    }
};

// Test server agent with a fixed id. The destructor stops its agent thread, and the status refresh
// is a no-op.
class Server : public CServerAgent {
public:
    explicit Server(quint64 id) { SetDeviceId(id); }
    ~Server() override { StopAgentThread(); }
    void RefreshServerBasicStatus() override {}
};

// Device agent with an id and a parent id. The event cases use the parents (3 and 4) of devices 12
// and 13.
class Device : public CDeviceAgent {
public:
    Device(quint64 id, quint64 parent)
    {
        SetDeviceId(id);
        SetParentId(parent);
    }
};

// Builds a step with every field given explicitly. Defaults mean no id, no items, no servers and
// not master-only.
SProtocolStep S(int code, quint64 id = 0, std::vector<quint64> itemIds = {}, std::vector<quint64> serverIds = {},
                bool masterOnly = false)
{
    SProtocolStep step;
    step.code = code;
    step.id = id;
    step.itemIds = std::move(itemIds);
    step.serverIds = std::move(serverIds);
    step.masterOnly = masterOnly;
    return step;
}

// Step codes of a runner's list in order, for comparing whole lists.
std::vector<int> Codes(const CProtocolHandler& runner)
{
    std::vector<int> codes;
    for (const SProtocolStep& step : runner.Steps())
        codes.push_back(step.code);
    return codes;
}

// Three server agents with ids 1, 5 and 7. allServerAgents keeps that order, which is why
// per-server reads appear as 1, 5, 7.
class StepRunners : public ::testing::Test {
protected:
    StepRunners()
    {
        manager.allServerAgents = {&management, &recording, &metadata};
        manager.serverAgents = {{1, &management}, {5, &recording}, {7, &metadata}};
    }

    xatest::FakeDeviceManager manager;
    RecordingGetter getter;
    Server management{1};
    Server recording{5};
    Server metadata{7};
};

TEST_F(StepRunners, ListsRunInOrderAndEmptyListsFinishAtOnce)
{
    CPostLogInProtocolHandler post(&manager, &getter);
    // Index 10 of the post-login list is step 19, the one marked master-only.
    EXPECT_EQ(Codes(post), (std::vector<int>{7, 8, 1, 6, 9, 10, 11, 12, 13, 18, 19, 20, 24, 25, 30, 32}));
    EXPECT_TRUE(post.Steps()[10].masterOnly);
    CBgLogInProtocolHandler background(&manager, &getter);
    EXPECT_EQ(Codes(background), (std::vector<int>{27, 28, 2, 4, 5, 14, 15, 19, 21, 22, 16, 17}));

    CProtocolHandler empty(&manager, &getter);
    // An empty list returns 1000 without reading anything and reports that no step succeeded.
    EXPECT_EQ(empty.RunSteps(), 1000);
    EXPECT_FALSE(empty.AnyStepSucceeded());
    EXPECT_TRUE(getter.calls.empty());

    EXPECT_EQ(background.RunSteps(), 1000);
    EXPECT_TRUE(background.AnyStepSucceeded());
    // Steps 2 and 19 read once per known server (ids 1, 5, 7); every other background step makes a
    // single G read.
    EXPECT_EQ(getter.calls,
              (std::vector<std::string>{"G 27", "G 28", "R 2 1 []", "R 2 5 []", "R 2 7 []", "G 4", "G 5", "G 14",
                                        "G 15", "R 19 1 []", "R 19 5 []", "R 19 7 []", "G 21", "G 22", "G 16",
                                        "G 17"}));
    // After a complete run the current step code is back to 0.
    EXPECT_EQ(background.GetCurrentStepCode(), 0);
}

TEST_F(StepRunners, AFailingStepIsWhereTheNextRunStarts)
{
    CPostLogInProtocolHandler runner(&manager, &getter);
    getter.results[1] = {1017};
    // Steps 7 and 8 succeed, then step 1 answers 1017. The run stops there, returns that code and
    // leaves step 1 as current.
    EXPECT_EQ(runner.RunSteps(), 1017);
    EXPECT_TRUE(runner.AnyStepSucceeded());
    EXPECT_EQ(runner.GetCurrentStepCode(), 1);
    EXPECT_EQ(getter.calls, (std::vector<std::string>{"G 7", "G 8", "R 1 0 []"}));

    getter.calls.clear();
    getter.results[6] = {28};
    // The second run starts again at step 1 rather than at 7. Step 1's queue is now empty, so it
    // answers 1000, and step 6 then fails with 28.
    EXPECT_EQ(runner.RunSteps(), 28);
    EXPECT_EQ(getter.calls, (std::vector<std::string>{"R 1 0 []", "R 6 0 []"}));
    EXPECT_EQ(runner.GetCurrentStepCode(), 6);

    // A run whose only step fails again tells that no step succeeded.
    getter.calls.clear();
    getter.results[6] = {28};
    EXPECT_EQ(runner.RunSteps(), 28);
    EXPECT_FALSE(runner.AnyStepSucceeded());

    getter.calls.clear();
    // Resuming at 6, the thirteen steps from 6 through 32 make one read each, including the
    // master-only step 19.
    EXPECT_EQ(runner.RunSteps(), 1000);
    ASSERT_FALSE(getter.calls.empty());
    EXPECT_EQ(getter.calls.front(), "R 6 0 []");
    EXPECT_EQ(getter.calls.back(), "G 32");
    EXPECT_EQ(getter.calls.size(), 13u);
}

TEST_F(StepRunners, StopEndsTheRunAfterTheStepInProgress)
{
    CBgLogInProtocolHandler runner(&manager, &getter);
    // Stops the runner while the second read (step 28) is in progress. That step finishes, the run
    // returns 1000, and no further step runs.
    getter.onRead = [&] {
        if (getter.calls.size() == 2)
            runner.Stop();
    };
    EXPECT_EQ(runner.RunSteps(), 1000);
    EXPECT_TRUE(runner.IsStopped());
    EXPECT_EQ(getter.calls, (std::vector<std::string>{"G 27", "G 28"}));
    EXPECT_EQ(runner.GetCurrentStepCode(), 28);
}

TEST_F(StepRunners, StepCodesMakeTheirRequests)
{
    CProtocolHandler runner(&manager, &getter);
    struct Case {
        SProtocolStep step;
        std::vector<std::string> calls;
        int result = 1000;
    };
    // Codes 0, 35 and -3 return 1001 with no read. Step 6 reads id 0 whatever the step's id, step
    // 2 with an id reads only that server, and step 3 without one reads all three. Step 33 makes a
    // plain G read even with item ids.
    const std::vector<Case> cases = {
        {S(0), {}, 1001},
        {S(35), {}, 1001},
        {S(-3), {}, 1001},
        {S(1, 0, {5, 9}), {"R 1 0 [5,9]"}},
        {S(6, 4, {3}), {"R 6 0 [3]"}},
        {S(2, 9), {"R 2 9 []"}},
        // Unknown servers are skipped by the device-list step only.
        {S(2, 0, {2}, {5, 99, 7}), {"R 2 5 [2]", "R 2 7 [2]"}},
        {S(19, 0, {}, {5, 99}), {"R 19 5 []", "R 19 99 []"}},
        {S(19, 7), {"R 19 7 []"}},
        {S(3), {"R 3 1 []", "R 3 5 []", "R 3 7 []"}},
        {S(3, 5, {40}), {"R 3 5 [40]"}},
        {S(33, 0, {1}), {"G 33"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step.code);
        getter.calls.clear();
        EXPECT_EQ(runner.ExecuteStep(c.step), c.result);
        EXPECT_EQ(getter.calls, c.calls);
    }

    // The management server itself for a master-only step.
    xatest::FakeDeviceManager withManagement;
    // A management agent with id 11. The master-only step then reads only that server, not the
    // three in allServerAgents.
    xatest::TwoXTestAgent agent(&withManagement);
    agent.SetDeviceId(11);
    withManagement.managementAgent = &agent;
    CProtocolHandler master(&withManagement, &getter);
    getter.calls.clear();
    EXPECT_EQ(master.ExecuteStep(S(19, 0, {}, {}, true)), 1000);
    EXPECT_EQ(getter.calls, (std::vector<std::string>{"R 19 11 []"}));

    // The first failure of a per-server step ends it.
    getter.calls.clear();
    // Step 2 scripted 1000 then 1017: server 1 succeeds, server 5 fails, and server 7 is never
    // asked.
    getter.results[2] = {1000, 1017};
    EXPECT_EQ(runner.ExecuteSingleStep(2), 1017);
    EXPECT_EQ(getter.calls, (std::vector<std::string>{"R 2 1 []", "R 2 5 []"}));
    getter.calls.clear();
    // The second argument aims a per-server step at one server (5). A plain step such as 8 makes
    // its single read.
    EXPECT_EQ(runner.ExecuteSingleStep(19, 5), 1000);
    EXPECT_EQ(runner.ExecuteSingleStep(8), 1000);
    EXPECT_EQ(getter.calls, (std::vector<std::string>{"R 19 5 []", "G 8"}));
}

TEST_F(StepRunners, EventsChooseTheirSteps)
{
    Device known(12, 3);
    Device other(13, 4);
    // Device agents keyed by (server id, device id), so events on server 5 naming 12 and 13 find
    // parents 3 and 4.
    manager.deviceAgents = {{{5, 12}, &known}, {{5, 13}, &other}};
    const std::map<int, std::string> names = {{1, "DeviceGroups"}, {2, "WebBookmarks"}, {3, "APPLaunchers"}};
    struct Case {
        int eventId;
        std::vector<SProtocolStep> steps;
    };
    auto plain = [](std::initializer_list<int> codes) {
        std::vector<SProtocolStep> steps;
        for (int code : codes)
            steps.push_back(S(code));
        return steps;
    };
    auto with = [](std::vector<SProtocolStep> head, const std::vector<SProtocolStep>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Device-change events read server 5's device list for the parents {3, 4} of the named
    // devices, then steps 4, 5, 19, 21 and 22.
    const std::vector<SProtocolStep> deviceChange =
        with({S(2, 5, {3, 4})}, plain({4, 5, 19, 21, 22}));
    // Ids the runner does not handle, such as 6999 and 0, give an empty list.
    std::vector<Case> cases = {
        {4000, deviceChange}, {6035, deviceChange}, {6036, deviceChange}, {6038, deviceChange},
        {6039, deviceChange}, {6000, plain({21})}, {6001, plain({19})}, {6066, plain({19})},
        {6002, plain({13})}, {6003, plain({9})}, {6004, plain({10})}, {6005, plain({11})},
        {6006, plain({12})}, {6013, plain({8})}, {6014, plain({8})}, {6017, plain({8})},
        {6018, plain({8})}, {6022, plain({8})},
        {6026, {S(6, 0, {12, 13})}}, {6027, {S(6, 0, {12, 13})}},
        {6028, {S(6, 0, {12, 13})}},
        {6033, with(with({S(1, 0, {12, 13})}, plain({27, 28})),
                    with({S(2, 0, {}, {12, 13})}, plain({4, 5, 18, 19, 20, 21})))},
        {6037, with({S(2, 5)}, plain({5}))}, {6040, plain({5})},
        {6048, plain({27, 28, 2})}, {6049, plain({27, 28})}, {6052, plain({4})}, {6053, plain({15})},
        {6055, plain({14})}, {6056, plain({16})}, {6057, plain({17})}, {6072, plain({22})},
        {7000, plain({25})}, {7001, plain({25})}, {6999, {}}, {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eventId);
        SEventInfo event;
        event.eventId = c.eventId;
        event.serverId = 5;
        event.ids = {12, 13};
        CEventProtocolHandler runner(&manager, event, names, &getter);
        EXPECT_EQ(runner.Steps(), c.steps);
        EXPECT_EQ(runner.Event().eventId, c.eventId);
    }

    // One device the device manager does not know: the whole list is read.
    SEventInfo unknown;
    unknown.eventId = 6035;
    unknown.serverId = 5;
    unknown.ids = {12, 77};
    // Device 77 is not in deviceAgents, so the first step reads server 5's whole device list with
    // no item ids.
    CEventProtocolHandler partial(&manager, unknown, names, &getter);
    ASSERT_FALSE(partial.Steps().empty());
    EXPECT_EQ(partial.Steps()[0], S(2, 5));

    // Client-defined settings by the names the event carries.
    const std::vector<std::pair<std::vector<std::string>, std::vector<int>>> settings = {
        {{"WebBookmarks"}, {33}},
        {{"APPLaunchers", "Unknown", "DeviceGroups"}, {34, 32}},
        {{}, {}},
    };
    for (const auto& [texts, codes] : settings) {
        SEventInfo event;
        event.eventId = 6069;
        event.texts = texts;
        EXPECT_EQ(Codes(CEventProtocolHandler(&manager, event, names, &getter)), codes);
        event.eventId = 6068;
        EXPECT_EQ(Codes(CEventProtocolHandler(&manager, event, names, &getter)), codes);
    }
}

// The post-login and background lists through the 2.x agent: every step
// reads (or answers 1000 for a read it does not make) and the runner finds
// the agent through the device manager.
TEST(StepRunnersEndToEnd, PostLoginAndBackgroundListsRunAgainstTheServer)
{
    xatest::ScriptedManagementServer server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    server.AcceptSession(7);
    xatest::FakeDeviceManager manager;
    xatest::TwoXTestAgent agent(&manager);
    agent.ConnectTo(server.Endpoint());
    manager.managementAgent = &agent;
    manager.allServerAgents = {&agent};
    manager.serverAgents = {{1, &agent}};

    // No getter is passed here; the runner reaches the 2.x agent through the device manager's
    // agents.
    CPostLogInProtocolHandler post(&manager);
    EXPECT_EQ(post.RunSteps(), 1000);
    EXPECT_TRUE(post.AnyStepSucceeded());
    CBgLogInProtocolHandler background(&manager);
    EXPECT_EQ(background.RunSteps(), 1000);
    std::vector<std::string> operations;
    for (const auto& call : server.Calls())
        operations.push_back(call.operation);
    // Each of these operations must have reached the scripted server at least once across both
    // runs.
    for (const char* read : {"getServerList", "getViewTree", "getViewProfileTree", "getEMapTreeList"})
        EXPECT_NE(std::find(operations.begin(), operations.end(), read), operations.end()) << read;

    // A read the server refuses stops the list there; the next run resumes.
    server.FailWith("getViewTree", 1017, "busy");
    CPostLogInProtocolHandler again(&manager);
    // getViewTree is read by step 9, so the list stops there with the server's 1017.
    EXPECT_EQ(again.RunSteps(), 1017);
    EXPECT_EQ(again.GetCurrentStepCode(), 9);
    server.Fake().ClearFault("getViewTree");
    const std::size_t before = server.Calls().size();
    EXPECT_EQ(again.RunSteps(), 1000);
    ASSERT_GT(server.Calls().size(), before);
    // With the fault cleared, the first new call is getViewTree: the run resumed at step 9, not at
    // the start.
    EXPECT_EQ(server.Calls()[before].operation, "getViewTree");
}

// xaagentctl steps prints each step's code and result; an event list runs
// just that event's steps, and a failing step ends the list.
TEST(StepRunnersEndToEnd, AgentCtlPrintsEachStep)
{
    xatest::ScriptedManagementServer server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    server.AcceptSession(7);
    const std::string endpoint = server.Endpoint();
    const std::string port = std::to_string(std::stoi(endpoint.substr(endpoint.rfind(':') + 1)));
    // Shared arguments for each run. Every JSON line becomes a (step, result) pair, returned
    // together with the exit status.
    auto run = [&](const std::string& list, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"steps", "--list", list,   "--address", "127.0.0.1", "--port",    port,
                                         "--user", "admin", "--password", "pw", "--session", "7", "--server", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        const xatest::CtlRun ran = xatest::RunAgentCtl(XA_AGENTCTL, args);
        std::vector<std::pair<int, int>> lines;
        for (const QJsonObject& line : ran.lines)
            lines.emplace_back(line["step"].toInt(), line["result"].toInt());
        return std::make_pair(ran.status, lines);
    };
    const auto post = run("post-login");
    EXPECT_EQ(post.first, 0);
    std::vector<std::pair<int, int>> expected;
    for (int code : {7, 8, 1, 6, 9, 10, 11, 12, 13, 18, 19, 20, 24, 25, 30, 32})
        expected.emplace_back(code, 1000);
    EXPECT_EQ(post.second, expected);

    // Event 6068 with these texts runs step 33 then step 32, both answering 1000.
    EXPECT_EQ(run("event:6068", {"--texts", "WebBookmarks,DeviceGroups"}).second,
              (std::vector<std::pair<int, int>>{{33, 1000}, {32, 1000}}));
    server.FailWith("getViewTree", 1017, "busy");
    // Event 6003 is step 9 alone. The refused getViewTree ends it with 1017, and the tool exits 1.
    EXPECT_EQ(run("event:6003"), std::make_pair(1, std::vector<std::pair<int, int>>{{9, 1017}}));
    // Event 12 selects no steps: no lines and exit 0.
    EXPECT_EQ(run("event:12"), std::make_pair(0, std::vector<std::pair<int, int>>{}));
    // A list name the tool does not recognise exits 64.
    EXPECT_EQ(run("everything").first, 64);
}

} // namespace
