// The server agents' event and log queries against the streaming engine
// stand-in, whose event querier plays the outcomes of the canned-data file:
// one query at a time in arrival order, dropped queries while not connected,
// the outcomes and what each listener kind is told, progress, event items
// read from the engine's records, and cancelling.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "agent/core/Time64.h"
#include "agent/servers/ServerAgent.h"
#include "tests/agent/servers/QueryListeners.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

using namespace xatest;

namespace {

constexpr quint64 kOwnServerId = 77;
// 2024-01-01 00:00:00 UTC, and one hour later.
constexpr time64_t kStart = 133485408000000000LL;
constexpr time64_t kSecond = 10000000LL;
constexpr time64_t kEnd = kStart + 3600 * kSecond;

class QueryAgent : public CServerAgent {
public:
    QueryAgent() { SetConnectStatus(Connected); }
    ~QueryAgent() override { StopAgentThread(); }

    quint64 GetOriginalServerId() const override { return kOwnServerId; }
    quint64 GetTargetServerId() const override { return kOwnServerId; }
    std::string GetHostAddress() const override { return "127.0.0.1"; }
    int GetPort() const override { return 80; }
    QString GetDisplayName() const override { return "server"; }
    std::string GetUserName() const override { return "u"; }
    std::string GetPassword() const override { return "p"; }
    int GetDeviceKind() const override { return 2; }
    quint64 GetDeviceId() const override { return 42; }
    quint64 GetParentId() const override { return 0; }
    bool HasChildren() const override { return false; }
    void RefreshServerBasicStatus() override {}
    // Mapped ids are told apart from the engine's.
    quint64 MapEventSourceId(quint64 id) override { return id + 1000; }

    using CServerAgent::DevicesWithLogs;
    using CServerAgent::StopAgentThread;
};

// A canned-data file with one events session per entry, each given as
// the JSON text of its keys after "kind".
struct Script {
    explicit Script(const std::vector<std::string>& sessions)
    {
        std::string text = R"({"sessions": [{"kind": "metadata", "blocks": []})";
        for (const std::string& session : sessions)
            text += R"(, {"kind": "events", )" + session + "}";
        text += "]}";
        WriteFile(folder.File("script.json"), text);
    }
    TempDir folder;
    ScopedEnv env{"XA_ENGINE_SCRIPT", folder.File("script.json")};
};

std::string Ticks(time64_t value)
{
    return std::to_string(value);
}

// Ticks as the script takes them: a text of digits.
std::string Json(time64_t value)
{
    return '"' + std::to_string(value) + '"';
}

SEventQueryParameter Parameter(QList<quint64> devices = {5})
{
    SEventQueryParameter parameter;
    parameter.startTime = kStart;
    parameter.endTime = kEnd;
    parameter.deviceIds = std::move(devices);
    parameter.eventKinds = {1, 2};
    return parameter;
}

// Number of times `part` occurs in `text`.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

// Each outcome sequence of a listener query and what the listener is told.
TEST(EventQuery, ListenerQueryOutcomes)
{
    struct Case {
        const char* name;
        std::string outcomes;
        std::vector<std::string> calls;
        std::string printed;
    };
    const std::string half = Json(kStart + 1800 * kSecond);
    const std::vector<Case> cases = {
        {"no data", R"([{"at": 0, "type": 0}, {"at": 5, "type": 1}])", {"no data"},
         "QueryEvent succeeds -> no data. server id : 42, device num : 1, 2024/1/1 0:0:0.0 ~ 2024/1/1 1:0:0.0"},
        {"data then finished",
         R"([{"at": 0, "type": 2, "records": [{"time": )" + half + R"(}]}, {"at": 5, "type": 1}])",
         {"events 1 50", "events 0 100", "finished"}, "QueryEvent succeeds. server id : 42"},
        {"empty batch is no data", R"([{"at": 0, "type": 2, "records": []}, {"at": 5, "type": 1}])", {"no data"},
         "no data"},
        {"before the start",
         R"([{"at": 0, "type": 2, "records": [{"time": 0}, {"time": )" + Json(kStart - kSecond) +
             R"(}]}, {"at": 1, "type": 1}])",
         {"events 2 0", "events 0 100", "finished"}, ""},
        {"after the end",
         R"([{"at": 0, "type": 2, "records": [{"time": )" + Json(kEnd + kSecond) + R"(}]}, {"at": 1, "type": 1}])",
         {"events 1 99", "events 0 100", "finished"}, ""},
        {"http error", R"([{"at": 0, "type": 3, "code": 404}])", {"failed 404", "events 0 100"},
         "QueryEvent http error. code = 404, server id : 42"},
        {"failed without result", R"([{"at": 0, "type": 4}])", {"failed 0", "events 0 100"},
         "QueryEvent failed. code = -1, server id : 42"},
        {"other type logged only", R"([{"at": 0, "type": 7}, {"at": 1, "type": 1}])", {"no data"},
         "server id : 42, error code : 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script script({R"("host": "127.0.0.1", "port": 80, "outcomes": )" + c.outcomes});
        ProgressCapture progress;
        RecordingEventQueryListener listener;
        QueryAgent agent;
        agent.AddEventQueryListener(&listener);
        agent.QueryEvents(Parameter());
        ASSERT_TRUE(listener.WaitFor(c.calls.size()));
        EXPECT_TRUE(WaitUntil([&] { return progress.Text().find(c.printed) != std::string::npos; }))
            << progress.Text();
        agent.StopAgentThread();
        EXPECT_EQ(listener.Lines(), c.calls);
        EXPECT_NE(progress.Text().find("(UTC) query_event. server id : 42, device num : 1, "), std::string::npos);
    }
}

// Event items: times with their milliseconds, mapped server ids, device 0
// reported as the source server, texts read within their fields.
TEST(EventQuery, EventItemsFromEngineRecords)
{
    const std::string longText(300, 'a');
    const std::string longestText(1100, 'b');
    Script script({R"("outcomes": [{"at": 0, "type": 2, "records": [
        {"time": )" + Json(kStart) + R"(, "ms": 250, "type": 9, "server": 3, "device": 5,
         "text1": "Tür", "text2": "two", "text3": "three", "text4": "vier ✓"},
        {"time": )" + Json(kStart + kSecond) + R"(, "server": 3, "device": 0,
         "text1": ")" + longText + R"(", "text4": ")" + longestText + R"("}]},
        {"at": 1, "type": 1}])"});
    RecordingEventQueryListener listener;
    QueryAgent agent;
    agent.AddEventQueryListener(&listener);
    agent.QueryEvents(Parameter());
    ASSERT_TRUE(listener.WaitFor(3));
    const std::vector<EventItem> items = listener.Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].time, kStart + 250 * 10000);
    EXPECT_EQ(items[0].serverId, 1003u);
    EXPECT_EQ(items[0].deviceId, 5u);
    EXPECT_EQ(items[0].eventType, 9);
    EXPECT_EQ(items[0].text1, QString::fromUtf8("Tür"));
    EXPECT_EQ(items[0].text2, "two");
    EXPECT_EQ(items[0].text3, "three");
    EXPECT_EQ(items[0].text4, QString::fromUtf8("vier ✓"));
    EXPECT_EQ(items[1].deviceId, 3u); // the unmapped source server id
    EXPECT_EQ(items[1].text1.toStdString(), longText.substr(0, 256));
    EXPECT_EQ(items[1].text4.toStdString(), longestText.substr(0, 1024));
}

// Event-log queries: logs grouped per device in ascending order with the
// day of the query's start; the end goes to OnGetLogFinished.
TEST(EventQuery, EventLogQueryGroupsPerDevice)
{
    const std::string t1 = Ticks(kStart + kSecond);
    const std::string t2 = Ticks(kStart + 2 * kSecond);
    Script script({R"("outcomes": [{"at": 0, "type": 0}, {"at": 0, "type": 2, "records": [
        {"time": ")" + t2 + R"(", "ms": 5, "type": 4, "server": 3, "device": 9},
        {"time": ")" + t1 + R"(", "type": 6, "server": 8, "device": 2},
        {"time": ")" + t1 + R"(", "type": 7, "server": 3, "device": 9}]}, {"at": 1, "type": 1}])"});
    ProgressCapture progress;
    RecordingLogListener logs;
    QueryAgent agent;
    agent.AddLogListener(&logs);
    agent.QueryEventLogs({SDeviceIDItem{0, 2}, SDeviceIDItem{3, 9}}, kStart, kEnd, 3);
    ASSERT_TRUE(logs.WaitFor(3));
    agent.StopAgentThread();
    const std::string own = std::to_string(kOwnServerId);
    EXPECT_EQ(logs.Lines(), (std::vector<std::string>{
                                "logs 1003 2 2024-01-01 " + own + "/" + t1 + "/6",
                                "logs 1003 9 2024-01-01 " + own + "/" + t2 + "/4 " + own + "/" + t1 + "/7",
                                "log finished " + own + " 2 " + Ticks(kStart) + " " + Ticks(kEnd),
                            }));
    EXPECT_EQ(agent.DevicesWithLogs(), (std::vector<SDeviceIDItem>{{1003, 2}, {1003, 9}}));
    const std::string text = progress.Text();
    EXPECT_NE(text.find("QueryEvent starts. server id : 42, device num : 2"), std::string::npos);
    EXPECT_NE(text.find("(UTC) server id : 1003, device id : 9, RequestType_GetLogs(event log) / size : 2, "
                        "2024/1/1 0:0:2.0 ~ 2024/1/1 0:0:1.0"),
              std::string::npos)
        << text;
}

// Queries run one at a time in arrival order: the second starts only after
// the first ended, whether it finished, failed or met an HTTP error.
TEST(EventQuery, QueriesRunOneAtATimeInOrder)
{
    for (const char* end : {R"({"at": 100, "type": 1})", R"({"at": 100, "type": 3, "code": 500})",
                            R"({"at": 100, "type": 4, "code": 2})"}) {
        SCOPED_TRACE(end);
        Script script({std::string(R"("outcomes": [{"at": 0, "type": 0}, )") + end + "]"});
        ProgressCapture progress;
        RecordingEventQueryListener listener;
        RecordingLogListener logs;
        QueryAgent agent;
        agent.AddEventQueryListener(&listener);
        agent.AddLogListener(&logs);
        agent.QueryEventLogs({SDeviceIDItem{3, 9}}, kStart, kEnd, 3);
        agent.QueryEvents(Parameter());
        agent.QueryEventLogs({SDeviceIDItem{3, 9}}, kStart + 1, kEnd, 3);
        ASSERT_TRUE(logs.WaitFor(2));
        ASSERT_TRUE(listener.WaitFor(1));
        agent.StopAgentThread();
        const std::string text = progress.Text();
        EXPECT_EQ(Count(text, "(UTC) query_event."), 3u);
        // Every start comes after the end of the query before it.
        size_t at = 0;
        for (int query = 0; query < 3; ++query) {
            const size_t started = text.find("(UTC) query_event.", at);
            ASSERT_NE(started, std::string::npos);
            const size_t ended = text.find("QueryEvent ", text.find("QueryEvent starts", started) + 1);
            ASSERT_NE(ended, std::string::npos);
            at = ended;
        }
        EXPECT_EQ(logs.Lines()[0], "log finished 77 2 " + Ticks(kStart) + " " + Ticks(kEnd));
        EXPECT_EQ(logs.Lines()[1], "log finished 77 2 " + Ticks(kStart + 1) + " " + Ticks(kEnd));
    }
}

// Not connected: every query is dropped at once, listeners told as for a
// failure, and nothing reaches the engine.
TEST(EventQuery, NotConnectedDropsEveryQuery)
{
    Script script({R"("outcomes": [{"at": 0, "type": 1}])"});
    ProgressCapture progress;
    RecordingEventQueryListener listener;
    RecordingLogListener logs;
    QueryAgent agent;
    agent.SetConnectStatus(IServerAgent::NotConnected);
    agent.AddEventQueryListener(&listener);
    agent.AddLogListener(&logs);
    agent.QueryEvents(Parameter({5, 6}));
    agent.QueryEventLogs({SDeviceIDItem{3, 9}}, kStart, kEnd, 3);
    ASSERT_TRUE(listener.WaitFor(2));
    ASSERT_TRUE(logs.WaitFor(1));
    agent.StopAgentThread();
    EXPECT_EQ(listener.Lines(), (std::vector<std::string>{"failed 0", "events 0 100"}));
    EXPECT_EQ(logs.Lines(), (std::vector<std::string>{"log finished 77 2 " + Ticks(kStart) + " " + Ticks(kEnd)}));
    const std::string text = progress.Text();
    EXPECT_EQ(Count(text, "(UTC) drop query_event request. server id : 42, device num : "), 2u);
    EXPECT_NE(text.find("device num : 2, 2024/1/1 0:0:0.0 ~ 2024/1/1 1:0:0.0"), std::string::npos);
    EXPECT_EQ(Count(text, "(UTC) query_event."), 0u);
}

// The session block carries the parameter's server id, or the agent's own
// when the parameter has 0 (the engine's script answers by that id).
TEST(EventQuery, SessionBlockServerId)
{
    Script script({R"("server": 77, "outcomes": [{"at": 0, "type": 4, "code": 77}])",
                   R"("server": 12, "outcomes": [{"at": 0, "type": 4, "code": 12}])"});
    RecordingEventQueryListener listener;
    QueryAgent agent;
    agent.AddEventQueryListener(&listener);
    agent.QueryEvents(Parameter());
    SEventQueryParameter other = Parameter();
    other.serverId = 12;
    agent.QueryEvents(other);
    ASSERT_TRUE(listener.WaitFor(4));
    agent.StopAgentThread();
    EXPECT_EQ(listener.Lines(), (std::vector<std::string>{"failed 77", "events 0 100", "failed 12", "events 0 100"}));
}

// Cancelling touches listener queries only: with an event-log query
// running it removes the first pending listener query without a word and
// leaves event-log queries alone; a running listener query is cancelled in
// the engine, which reports it failed.
TEST(EventQuery, CancelTouchesListenerQueriesOnly)
{
    Script script({R"("server": 5, "outcomes": [{"at": 0, "type": 0}, {"at": 2000, "type": 1}])",
                   R"("server": 6, "outcomes": [{"at": 0, "type": 0}, {"at": 0, "type": 1}])",
                   R"("server": 77, "outcomes": [{"at": 0, "type": 0}, {"at": 60000, "type": 1}])"});
    ProgressCapture progress;
    RecordingEventQueryListener listener;
    RecordingLogListener logs;
    QueryAgent agent;
    agent.AddEventQueryListener(&listener);
    agent.AddLogListener(&logs);

    agent.QueryEventLogs({SDeviceIDItem{0, 1}, SDeviceIDItem{5, 9}}, kStart, kEnd, 3);
    agent.QueryEventLogs({SDeviceIDItem{6, 9}}, kStart + 1, kEnd, 3);
    ASSERT_TRUE(WaitUntil([&] { return Count(progress.Text(), "QueryEvent starts") == 1; }));
    agent.CancelEventQuery(); // only an event-log query is pending: nothing
    agent.QueryEvents(Parameter());
    agent.CancelEventQuery(); // removes that listener query
    agent.QueryEvents(Parameter());
    ASSERT_TRUE(logs.WaitFor(2));
    ASSERT_TRUE(WaitUntil([&] { return Count(progress.Text(), "QueryEvent starts") == 3; }, 20000));
    agent.CancelEventQuery(); // the running listener query
    ASSERT_TRUE(listener.WaitFor(2));
    agent.StopAgentThread();
    EXPECT_EQ(logs.Lines(), (std::vector<std::string>{"log finished 77 2 " + Ticks(kStart) + " " + Ticks(kEnd),
                                                      "log finished 77 2 " + Ticks(kStart + 1) + " " + Ticks(kEnd)}));
    EXPECT_EQ(listener.Lines(), (std::vector<std::string>{"failed 0", "events 0 100"}));
    EXPECT_EQ(Count(progress.Text(), "(UTC) query_event."), 3u);
}

// A listener told of a dropped query on the agent thread may queue the next
// query from inside the notification; it is dropped in its turn.
TEST(EventQuery, ListenerMayQueueFromADropNotification)
{
    Script script({R"("outcomes": [{"at": 0, "type": 1}])"});
    class Requeuing : public RecordingEventQueryListener {
    public:
        void OnEventQueryFailed(qint32 code, IServerAgent* agent) override
        {
            RecordingEventQueryListener::OnEventQueryFailed(code, agent);
            if (!requeued.exchange(true))
                agent->QueryEvents(Parameter());
        }
        std::atomic<bool> requeued{false};
    } listener;
    QueryAgent agent;
    agent.SetConnectStatus(IServerAgent::NotConnected);
    agent.AddEventQueryListener(&listener);
    agent.QueryEvents(Parameter());
    ASSERT_TRUE(listener.WaitFor(4));
    agent.StopAgentThread();
    EXPECT_EQ(listener.Lines(), (std::vector<std::string>{"failed 0", "events 0 100", "failed 0", "events 0 100"}));
}
