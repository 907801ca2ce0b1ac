// The analytics and metadata server agents against the engine stand-in's
// metadata query object: searches run one at a time, what each end code
// tells the listeners, the record handed to the engine (read back from the
// stand-in's call journal by Python's struct), a missing query engine, the
// analytics agent's target server, and the metadata agent's logs and maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "agent/servers/IVSServerAgent.h"
#include "agent/soap/SoapBindings.h"
#include "outside/standin/StandInJournal.h"
#include "agent/servers/MetadataServerAgent.h"
#include "tests/agent/servers/QueryListeners.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"
#include "tests/support/Python.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

using namespace xatest;

namespace {

// The agent is connected under the original id, and listener lines report it. The target id is
// where event queries are sent.
constexpr quint64 kOriginalServerId = 0x61;
constexpr quint64 kTargetServerId = 0x62;
// 2024-01-01 00:00:00 UTC, and one hour later.
constexpr time64_t kStart = 133485408000000000LL;
// An hour is 3600 × 10,000,000 ticks, the same unit kStart uses.
constexpr time64_t kEnd = kStart + 3600 * 10000000LL;

// Each callback is recorded as one line, with the time relative to kStart. For example, a record
// at kStart+10 with text "<a/>" prints "metadata 10 4 <a/" because only three bytes are copied.
// Null frame data prints "-".
class MetadataListener : public IQueryMetadataListener, public CallLog {
public:
    void OnMetadata(time64_t time, SysUtils::RefcntPointer frame, int value, IPBPlayer::frameInfo,
                    qulonglong serverId) override
    {
        const auto* bytes = static_cast<const char*>(frame.Data());
        AddLine("metadata", time - kStart, value, bytes != nullptr ? std::string(bytes, 3) : "-", serverId);
    }
    void OnNoMetadata(qulonglong serverId) override { AddLine("no metadata", serverId); }
    void OnQueryFinished(int code, qulonglong serverId) override { AddLine("finished", code, serverId); }
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search resumes one past each match, so overlapping occurrences are counted too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The metadataquery sessions of the canned-data file, one port each.
std::string Session(int port, int queryKind, const std::string& records, int code)
{
    // Builds one scripted session. The fixture uses kind 1 for the search ports 8700–8706 and kind
    // 0 for the log ports 8710–8712.
    return R"({"kind": "metadataquery", "host": "127.0.0.1", "port": )" + std::to_string(port) +
           R"(, "queryKind": )" + std::to_string(queryKind) + R"(, "records": [)" + records +
           R"(], "code": )" + std::to_string(code) + "}";
}

std::string LogRecord(int device, int minute)
{
    // A log record starts minute × 600000000 ticks after kStart and lasts 600000000. For example,
    // minute 2 starts at kStart + 1200000000.
    return R"({"server": 7, "device": )" + std::to_string(device) + R"(, "start": ")" +
           std::to_string(kStart + minute * 600000000LL) + R"(", "length": 600000000})";
}

// These are two search records at kStart+10 and kStart+20 with values 4 and 5. Only the first
// carries text.
const std::string kSearchRecords =
    R"({"time": ")" + std::to_string(kStart + 10) + R"(", "value": 4, "text": "<a/>"},
       {"time": ")" + std::to_string(kStart + 20) + R"(", "value": 5})";

struct MetadataQueryAgent : ::testing::Test {
    MetadataQueryAgent()
    {
        // The search sessions end with codes 0, 0, 6, 7, 8, 3 and 6. The log sessions follow on
        // ports 8710–8712. The last entry is an events session answering only for the target
        // server.
        WriteFile(folder.File("script.json"),
                  R"({"sessions": [)" + Session(8700, 1, kSearchRecords, 0) + ", " + Session(8701, 1, "", 0) + ", " +
                      Session(8702, 1, "", 6) + ", " + Session(8703, 1, "", 7) + ", " + Session(8704, 1, "", 8) +
                      ", " + Session(8705, 1, "", 3) + ", " + Session(8706, 1, kSearchRecords, 6) + ", " +
                      Session(8710, 0, LogRecord(5, 0) + "," + LogRecord(5, 1) + "," + LogRecord(6, 2), 0) + ", " +
                      Session(8711, 0, LogRecord(5, 0), 3) + ", " +
                      Session(8712, 0, LogRecord(5, 0) + "," + LogRecord(6, 1) + "," + LogRecord(5, 2), 0) + ", " +
                      R"({"kind": "events", "host": "127.0.0.1", "server": )" + std::to_string(kTargetServerId) +
                      R"(, "outcomes": [{"at": 0, "type": 2, "records": [{"time": 1, "server": )" +
                      std::to_string(kTargetServerId) + R"(, "device": 5, "text1": "door"}]}, {"at": 0, "type": 1}]})" +
                      "]}");
    }

    template <class Agent>
    void Connect(Agent& agent, int port)
    {
        // The agent is marked connected with session 77 and no real login. The device id 9 later
        // appears in progress lines as "server id : 9".
        agent.SetDeviceId(9);
        agent.SetConnection("127.0.0.1", port, kOriginalServerId, kTargetServerId);
        agent.SetCredentials("viewer", "hidden-word");
        agent.SetSessionId(77);
        agent.SetConnectStatus(IServerAgent::Connected);
    }

    static SMetadataQueryRequest Request()
    {
        SMetadataQueryRequest request;
        request.startTime = kStart;
        request.endTime = kEnd;
        return request;
    }

    bool WaitForProgress(const std::string& text)
    {
        // Polls the accumulated progress text until it contains text or the wait gives up.
        return WaitUntil([&] { return progress.Text().find(text) != std::string::npos; }, 20000);
    }

    ProgressCapture progress;
    TempDir folder;
    ScopedEnv script{"XA_ENGINE_SCRIPT", folder.File("script.json")};
    ScopedEnv journal{"XA_STANDIN_JOURNAL", folder.File("journal.txt")};
};

// The journal's query starts: the record's fields, its devices and its
// filter block with each item's first, second and text lengths.
const char* const kStartReader = R"(
import struct, sys
for line in open(sys.argv[1], encoding='ascii').read().split('\n')[:-1]:
    fields = line.split('\t')
    if not fields[0].endswith('Start'):
        print(fields[0])
        continue
    records = [bytes.fromhex(f) for f in fields[2:]]
    (session, server, host, port, user, password, kind, start, end, count, _, _) = \
        struct.unpack('<i4xQ260si260s260si4xqqi4xQQ', records[0])
    text = lambda b: b.split(b'\0')[0].decode()
    out = ['Start', str(kind), str(session), hex(server), text(host), str(port), text(user),
           'password:' + text(password), str(start), str(end), str(count)]
    out += ['%d:%d' % pair for pair in struct.iter_unpack('<QQ', records[1])]
    if len(records) > 2:
        first, second, value, items, _ = struct.unpack('<BB2xii4xQ', records[2])
        out += ['filter', str(first), str(second), str(value), str(items)]
        for item in struct.iter_unpack('<i260si260s260s', records[3]):
            out += ['%d/%s/%d/%d/%s' % (item[0], len(text(item[1]).encode()), item[2], len(item[3].split(b'\0')[0]),
                                        text(item[4]))]
    print(' '.join(out))
)";

TEST_F(MetadataQueryAgent, TwoSearchesRunOneAfterTheOtherWithTheRecordAsBuilt)
{
    MetadataListener listener;
    {
        CIVSServerAgent agent;
        Connect(agent, 8700);
        agent.AddQueryListener(&listener);
        agent.AddQueryListener(nullptr); // ignored
        QPair<qulonglong, qulonglong> first(7, 5);
        QPair<qulonglong, qulonglong> second(8, 6);
        // The first string has 300 chars, and the journal shows 259 bytes, so it is cut to fit a
        // 260-byte field with its terminator. "Tür" is 4 bytes in UTF-8.
        SMetadataQueryFilter filter{3, QString(300, 'x'), 4, QString::fromUtf8("Tür"), "plain"};
        SMetadataQueryRequest request = Request();
        // The journal records a count of 2 with pairs 7:5 and 8:6, so the null entry is dropped
        // from the record.
        request.devices = {&first, nullptr, &second};
        request.firstFlag = 1;
        request.secondFlag = 2;
        request.value = -9;
        request.filters = {&filter};
        agent.StartMetadataQuery(&request);
        // The same request is started twice while the first is still running. The listener lines
        // show the second runs after the first finishes.
        agent.StartMetadataQuery(&request);
        ASSERT_TRUE(listener.WaitFor(6));
    }
    const std::string id = std::to_string(kOriginalServerId);
    // The second search's records come only after the first one finished.
    EXPECT_EQ(listener.Lines(),
              (std::vector<std::string>{"metadata 10 4 <a/ " + id, "metadata 20 5 - " + id, "finished 0 " + id,
                                        "metadata 10 4 <a/ " + id, "metadata 20 5 - " + id, "finished 0 " + id}));
    // The password field is empty in the journal line, while the user, session and times appear as
    // set.
    const std::string start = "Start 1 77 0x61 127.0.0.1 8700 viewer password: " + std::to_string(kStart) + " " +
                              std::to_string(kEnd) + " 2 7:5 8:6 filter 1 2 -9 1 3/259/4/4/plain";
    // Each search creates its query object, starts it once and releases it.
    EXPECT_EQ(RunPythonLines(kStartReader, {folder.File("journal.txt")}),
              (std::vector<std::string>{"createQueryMetadata", start, "releaseQueryMetadata", "createQueryMetadata",
                                        start, "releaseQueryMetadata"}));
    // The record carries the password to the engine; the journal never.
    EXPECT_EQ(ReadFile(folder.File("journal.txt")).find(xastandin::HexOf("hidden-word", 11)), std::string::npos);
}

TEST_F(MetadataQueryAgent, TheEndCodeDecidesWhatTheListenersAreTold)
{
    struct Case {
        int port;
        std::vector<std::string> lines;
    };
    const std::string id = std::to_string(kOriginalServerId);
    // Code 0 without records and code 8 both report "no metadata" before finishing. Codes 6 and 7
    // only finish. Code 3 tells the listeners nothing. Code 6 with records still delivers them
    // first.
    const std::vector<Case> cases = {
        {8701, {"no metadata " + id, "finished 0 " + id}},
        {8702, {"finished 6 " + id}},
        {8703, {"finished 7 " + id}},
        {8704, {"no metadata " + id, "finished 8 " + id}},
        {8705, {}},
        {8706, {"metadata 10 4 <a/ " + id, "metadata 20 5 - " + id, "finished 6 " + id}},
    };
    // The progress capture accumulates across cases, so each case must add exactly one
    // error-callback line, code 0 included.
    size_t ended = 0;
    for (const Case& c : cases) {
        MetadataListener listener;
        {
            CIVSServerAgent agent;
            Connect(agent, c.port);
            agent.AddQueryListener(&listener);
            SMetadataQueryRequest request = Request();
            agent.StartMetadataQuery(&request);
            ++ended;
            ASSERT_TRUE(WaitUntil([&] { return Count(progress.Text(), "metadata error callback. / type : 2") == ended; }))
                << c.port;
            // The run after the done callback frees the record.
            ASSERT_TRUE(WaitUntil([&] {
                return ReadFile(folder.File("journal.txt")).find("releaseQueryMetadata") != std::string::npos;
            }));
        }
        EXPECT_EQ(listener.Lines(), c.lines) << c.port;
        // Emptying the journal makes the next case wait for its own releaseQueryMetadata.
        WriteFile(folder.File("journal.txt"), "");
    }
}

// Without the engine's query object.
template <class Agent>
class NoEngineAgent : public Agent {
protected:
    // Returning null stands for an engine without a metadata query object.
    IQueryMetadata* CreateQueryObject() override { return nullptr; }
};

TEST_F(MetadataQueryAgent, WithoutAQueryEngineEveryWaitingRecordEnds)
{
    MetadataListener listener;
    RecordingLogListener logs;
    {
        NoEngineAgent<CMetadataServerAgent> agent;
        Connect(agent, 8700);
        agent.AddQueryListener(&listener);
        agent.AddLogListener(&logs);
        SMetadataQueryRequest request = Request();
        agent.StartMetadataQuery(&request);
        // The log read is queued between the two searches. Each search finishes with 1001, and the
        // log read only prints "GetLogs fails.".
        agent.QueryRecordingLogs({}, kStart, kEnd, CMetadataServerAgent::kKindMetadataLog);
        agent.StartMetadataQuery(&request);
        ASSERT_TRUE(listener.WaitFor(2));
        ASSERT_TRUE(WaitForProgress("GetLogs fails."));
    }
    const std::string id = std::to_string(kOriginalServerId);
    EXPECT_EQ(listener.Lines(), (std::vector<std::string>{"finished 1001 " + id, "finished 1001 " + id}));
    EXPECT_TRUE(logs.Lines().empty());
}

TEST_F(MetadataQueryAgent, AnalyticsEventQueriesGoToTheTargetAndComeBackUnderTheOriginalId)
{
    RecordingEventQueryListener listener;
    CIVSServerAgent agent;
    Connect(agent, 8700);
    EXPECT_FALSE(agent.IsEventQuerySupported());
    // Only the target id maps back to the original, and any other id is returned unchanged.
    EXPECT_EQ(agent.MapEventSourceId(kTargetServerId), kOriginalServerId);
    EXPECT_EQ(agent.MapEventSourceId(5), 5u);
    agent.AddEventQueryListener(&listener);
    SEventQueryParameter parameter;
    parameter.startTime = kStart;
    parameter.endTime = kEnd;
    parameter.serverId = kOriginalServerId; // replaced by the target
    parameter.deviceIds = {5};
    agent.QueryEvents(parameter);
    ASSERT_TRUE(listener.WaitFor(3));
    // The canned session answers only queries for the target server.
    EXPECT_EQ(listener.Lines(), (std::vector<std::string>{"events 1 0", "events 0 100", "finished"}));
    ASSERT_EQ(listener.Items().size(), 1u);
    EXPECT_EQ(listener.Items()[0].serverId, kOriginalServerId);
    agent.StopMetadataQuery(); // nothing runs: nothing happens
    // The journal stays empty because no metadata query object was ever created.
    EXPECT_EQ(ReadFile(folder.File("journal.txt")), "");
}

TEST_F(MetadataQueryAgent, MetadataLogsReachTheLogListenersGroupedByDevice)
{
    RecordingLogListener logs;
    {
        CMetadataServerAgent agent;
        Connect(agent, 8710);
        agent.AddLogListener(&logs);
        QPair<qulonglong, qulonglong> a(7, 5);
        QPair<qulonglong, qulonglong> b(7, 6);
        // Session 8710 holds device 5 at minutes 0 and 1 and device 6 at minute 2. These arrive as
        // one delivery per device.
        agent.QueryRecordingLogs({&a, &b}, kStart, kEnd, CMetadataServerAgent::kKindMetadataLog);
        ASSERT_TRUE(logs.WaitFor(3));
    }
    const auto entry = [](int minute) {
        // An entry is server/start/length/0/0 for one log record.
        return " 7/" + std::to_string(kStart + minute * 600000000LL) + "/600000000/0/0";
    };
    const std::vector<std::string> lines = logs.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // The finished notice comes from the engine's thread, the deliveries from
    // the agent's: only the deliveries keep an order.
    std::vector<std::string> deliveries;
    // A line that is not a delivery must be the finished notice, carrying the original id, 1,
    // start and end.
    for (const std::string& line : lines)
        if (line.rfind("recording logs", 0) == 0)
            deliveries.push_back(line);
        else
            EXPECT_EQ(line, "log finished " + std::to_string(kOriginalServerId) + " 1 " + std::to_string(kStart) +
                                " " + std::to_string(kEnd));
    EXPECT_EQ(deliveries, (std::vector<std::string>{"recording logs 7 5 2024-01-01" + entry(0) + entry(1),
                                                    "recording logs 7 6 2024-01-01" + entry(2)}));
    // The first record's window prints in UTC, from minute 0 to minute 1.
    EXPECT_NE(progress.Text().find("(UTC) server id : 7 / device id : 5 / RequestType_GetLogs(metadata log) / "
                                   "2024 / 1 / 1 0 : 0 : 0 ~ 2024 / 1 / 1 0 : 1 : 0"),
              std::string::npos);
}

TEST_F(MetadataQueryAgent, AFailedLogQueryIsOnlyWrittenButItsEntriesStillArrive)
{
    RecordingLogListener logs;
    {
        CMetadataServerAgent agent;
        Connect(agent, 8711);
        agent.AddLogListener(&logs);
        agent.QueryRecordingLogs({}, kStart, kEnd, CMetadataServerAgent::kKindMetadataLog);
        ASSERT_TRUE(logs.WaitFor(1));
        // Session 8711 ends with code 3. The failure is only printed, while its one record still
        // reaches the listener.
        ASSERT_TRUE(WaitForProgress("server id : 9 / GetLogs fails.\n"));
    }
    EXPECT_EQ(logs.Lines(), (std::vector<std::string>{"recording logs 7 5 2024-01-01 7/" + std::to_string(kStart) +
                                                      "/600000000/0/0"}));
}

// A metadata server agent whose request thread stays in the run that
// started the first query until released.
class HeldMetadataAgent : public CMetadataServerAgent {
public:
    void Release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    void HandleRequest(SServerAgentRequest request) override
    {
        // The type is read before the request is moved into the base call.
        const bool run = request.type == kRequestMetadataQuery;
        CMetadataServerAgent::HandleRequest(std::move(request));
        if (!run)
            return;
        std::unique_lock lock(m_mutex);
        // Only a metadata query request holds the request thread here. Other requests return at
        // once.
        m_changed.wait(lock, [&] { return m_released; });
    }

    // True once the engine's done callback has handed over its last list.
    bool WaitForQueryDone()
    {
        std::unique_lock lock(m_mutex);
        // Returns false if the done callback has not finished within 10 s.
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_queryDone; });
    }

protected:
    void AfterQueryDone() override
    {
        // The base runs first, so m_queryDone turns true only after the base's done handling has
        // finished.
        CMetadataServerAgent::AfterQueryDone();
        const std::lock_guard lock(m_mutex);
        m_queryDone = true;
        m_changed.notify_all();
    }

private:
    // These are shared by the request thread, the engine's callback thread and the test thread,
    // always under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    bool m_queryDone = false;
};

TEST_F(MetadataQueryAgent, ALogListStillWaitingIsAddedToNotReplaced)
{
    RecordingLogListener logs;
    {
        HeldMetadataAgent agent;
        Connect(agent, 8712);
        agent.AddLogListener(&logs);
        // Devices A, B, A: the first A list still waits when the second comes.
        agent.QueryRecordingLogs({}, kStart, kEnd, CMetadataServerAgent::kKindMetadataLog);
        // Released only after the done callback's last flush: the lists
        // of A then both wait for the one delivery.
        ASSERT_TRUE(agent.WaitForQueryDone());
        agent.Release();
        ASSERT_TRUE(logs.WaitFor(3));
    }
    std::vector<std::string> deliveries;
    for (const std::string& line : logs.Lines())
        if (line.rfind("recording logs", 0) == 0)
            deliveries.push_back(line);
    const auto entry = [](int minute) {
        return " 7/" + std::to_string(kStart + minute * 600000000LL) + "/600000000/0/0";
    };
    EXPECT_EQ(deliveries, (std::vector<std::string>{"recording logs 7 5 2024-01-01" + entry(0) + entry(2),
                                                    "recording logs 7 6 2024-01-01" + entry(1)}));
}

TEST(MetadataServerAgent, InformationMaps)
{
    CMetadataServerAgent agent;
    agent.SetSourceNodeTags("b", {{"car", 1}});
    agent.SetSourceNodeTags("a", {{"person", -1}, {"bag", 0}});
    agent.SetSourceNodeTags("c", {{"old", 1}});
    agent.SetSourceNodeTags("c", {}); // replaced
    // The empty key merges every node's tags in key order a, b, c. Node c adds nothing after being
    // set to an empty list.
    EXPECT_EQ(agent.GetSourceNodeTags(""), (SourceNodeTagList{{"person", -1}, {"bag", 0}, {"car", 1}}));
    EXPECT_EQ(agent.GetSourceNodeTags("b"), (SourceNodeTagList{{"car", 1}}));
    EXPECT_TRUE(agent.GetSourceNodeTags("absent").isEmpty());

    agent.SetDisplayOptions("lpr", {{"plate", "on"}, {"color", "off"}});
    EXPECT_EQ(agent.GetDisplayOptions("lpr"), (DisplayOptionList{{"plate", "on"}, {"color", "off"}}));
    EXPECT_TRUE(agent.GetDisplayOptions("absent").empty());

    agent.SetPluginInfoMap({{"lpr", "plate reader"}, {"old", "x"}});
    // Each call replaces the whole map, so "old" from the first call is gone.
    agent.SetPluginInfoMap({{"lpr", "plate reader"}, {"people", "counter"}});
    EXPECT_EQ(agent.FindPluginInfo("lpr"), "plate reader");
    EXPECT_EQ(agent.FindPluginInfo("old"), "");
    EXPECT_TRUE(agent.HasPluginInfo("people"));
    EXPECT_FALSE(agent.HasPluginInfo("old"));
}

} // namespace

namespace {

TEST_F(MetadataQueryAgent, AgentCtlPrintsEveryListenerCallOfOneQuery)
{
    struct Case {
        std::vector<std::string> options;
        int status;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> common = {"--server", "97", "--target", "98", "--device", "7:5,7:6",
                                             "--from", "2024-01-01T00:00:00Z", "--to", "2024-01-01T01:00:00Z"};
    // Exit status 1 pairs with failing end codes. Asking analytics for logs, or the archive kind,
    // ends with 64, like the bad device pair below.
    const std::vector<Case> cases = {
        {{"--server-kind", "analytics", "--port", "8700"}, 0, {"OnMetadata", "OnMetadata", "OnQueryFinished"}},
        {{"--server-kind", "metadata", "--port", "8701"}, 0, {"OnNoMetadata", "OnQueryFinished"}},
        // The engine's code 3 tells the listeners nothing.
        {{"--server-kind", "analytics", "--port", "8705"}, 1, {}},
        {{"--server-kind", "metadata", "--port", "8710", "--logs"},
         0,
         {"OnGetLogFinished", "OnRecordingLogsReceived", "OnRecordingLogsReceived"}},
        {{"--server-kind", "metadata", "--port", "8711", "--logs"}, 1, {"OnRecordingLogsReceived"}},
        {{"--server-kind", "analytics", "--port", "8700", "--logs"}, 64, {}},
        {{"--server-kind", "archive", "--port", "8700"}, 64, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"metadata-query"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // Arguments are the subcommand, then the case options, then the common options, so
        // options[1] and options[3] are the kind and port.
        args.insert(args.end(), common.begin(), common.end());
        const CtlRun run = RunAgentCtl(XA_AGENTCTL, args);
        EXPECT_EQ(run.status, c.status) << c.options[1] << " " << c.options[3];
        std::vector<std::string> calls;
        for (const QJsonObject& line : run.lines)
            calls.push_back(line["call"].toString().toStdString());
        // The finished notice of a log read comes from the engine's thread,
        // the deliveries from the agent's.
        std::sort(calls.begin(), calls.end());
        std::vector<std::string> expected = c.calls;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(calls, expected) << c.options[1] << " " << c.options[3];
    }
    // A bad device pair is a usage error.
    EXPECT_EQ(RunAgentCtl(XA_AGENTCTL, {"metadata-query", "--server-kind", "analytics", "--server", "1", "--target",
                                        "2", "--device", "7-5", "--from", "2024-01-01T00:00:00Z", "--to",
                                        "2024-01-01T01:00:00Z"})
                  .status,
              64);
}

} // namespace

namespace {

namespace ms = XavoVorunManagementService;

// The basic status over the basic recording service: the analytics agent
// asks for its target server, the metadata agent for its own.
TEST(MetadataQueryAgentBasicStatusTest, AskedForTheRightServerAndFilledFromTheReply)
{
    // A server of its own for each agent: a fault, once scripted, stays.
    const auto ask = [&](CMetadataQueryAgent& agent, quint64 expectedServer) {
        // The agent connects with the same user and password the server accepts, and with session
        // 7 from AcceptSession.
        ScriptedManagementServer server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
        server.AcceptSession(7);
        ms::np__getPresentServerBasicStatusResponse status;
        status.validBitMask = 0x3f;
        status.dlBitrate1 = 300;
        status.cpuLoading = 12.0f;
        ms::VolumeCapacityItem volume;
        volume.index = 2;
        volume.capacity = 900;
        status.volumeCapacityList.item.push_back(volume);
        server.Fake().SetReply("getPresentServerBasicStatus", status);
        const std::string endpoint = server.Endpoint();
        // The port is the text after the last colon of the endpoint.
        const int port = std::stoi(endpoint.substr(endpoint.rfind(':') + 1));
        agent.SetDeviceId(9);
        agent.SetConnection("127.0.0.1", port, kOriginalServerId, kTargetServerId);
        agent.SetCredentials("admin", "pw");
        agent.SetSessionId(7);
        // The connection is direct, so the assertions after RefreshServerBasicStatus expect the
        // signal to have been emitted before it returns.
        std::vector<std::pair<int, stArchiveBasicStatus>> arrivals;
        QObject::connect(&agent, &IServerAgent::ArchiveBasicStatusArrival, &agent,
                         [&](int code, const stArchiveBasicStatus& record) { arrivals.emplace_back(code, record); },
                         Qt::DirectConnection);
        agent.RefreshServerBasicStatus();
        ASSERT_EQ(arrivals.size(), 1u);
        EXPECT_EQ(arrivals[0].first, 1000);
        // The record's serverId is 9, the agent's device id, not the server that was asked for.
        EXPECT_EQ(arrivals[0].second.serverId, 9u);
        EXPECT_EQ(arrivals[0].second.validBitMask, 0x3fu);
        EXPECT_EQ(arrivals[0].second.dlBitrate1, 300u);
        EXPECT_EQ(arrivals[0].second.cpuLoading, 12);
        ASSERT_EQ(arrivals[0].second.volumes.size(), 1);
        EXPECT_EQ(arrivals[0].second.volumes[0].capacity, 900u);
        // The request names the target for the analytics agent and the original id for the
        // metadata agent.
        EXPECT_NE(server.Fake().LastRequest("getPresentServerBasicStatus")
                      .find("<serverId>" + std::to_string(expectedServer) + "</serverId>"),
                  std::string::npos);

        // The failure code passes through unchanged, and the record's serverId stays 0.
        server.FailWith("getPresentServerBasicStatus", 1017, "busy");
        agent.RefreshServerBasicStatus();
        ASSERT_EQ(arrivals.size(), 2u);
        EXPECT_EQ(arrivals[1].first, 1017);
        EXPECT_EQ(arrivals[1].second.serverId, 0u);
    };
    ProgressCapture progress;
    CIVSServerAgent analytics;
    ask(analytics, kTargetServerId);
    CMetadataServerAgent metadata;
    ask(metadata, kOriginalServerId);
}

} // namespace
