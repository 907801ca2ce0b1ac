// The recording-server agent's video-log queries against the streaming
// engine stand-in, whose video-log getter serves the canned-data file: one
// query at a time in arrival order, the entries as recording-log records with
// the hour mask in the progress line, queries dropped while not connected,
// and engines that report an error before the end or cannot serve at all.
// Times come from Python's datetime.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/agent/servers/QueryListeners.h"
#include "tests/agent/servers/RecordingTestAgent.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/agent/support/OracleScript.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/TempDir.h"

using namespace xatest;

namespace {

// Ticks of UTC date-times, as Python's datetime counts them.
std::map<std::string, time64_t> Ticks(const std::vector<std::string>& isoTimes)
{
    // The oracle prints one tick count per input time, in input order, so output line i is paired
    // with input i.
    const std::vector<std::string> lines = RunAgentOracle(XA_AGENT_ORACLES, "time64_ticks.py", isoTimes);
    std::map<std::string, time64_t> ticks;
    for (size_t i = 0; i < lines.size() && i < isoTimes.size(); ++i)
        ticks[isoTimes[i]] = std::stoll(lines[i]);
    // A short oracle output, or a repeated input time, leaves the map smaller than the input list,
    // and this check fails.
    EXPECT_EQ(ticks.size(), isoTimes.size());
    return ticks;
}

std::string Text(time64_t value)
{
    return std::to_string(value);
}

// A canned-data file with one "videologs" session of the given keys.
struct Script {
    // Members build in declaration order: folder exists before env's initializer asks it for the
    // file path, and the body writes the file once both exist.
    explicit Script(const std::string& keys)
    {
        WriteFile(folder.File("script.json"),
                  R"({"sessions": [{"kind": "videologs", "host": "127.0.0.1", "port": 80, )" + keys + "}]}");
    }
    TempDir folder;
    ScopedEnv env{"XA_ENGINE_SCRIPT", folder.File("script.json")};
};

// The start goes in as a quoted string, while server, device, length and value1 are bare JSON
// numbers.
std::string Entry(quint64 server, quint64 device, time64_t start, uint32_t length, uint32_t value1)
{
    return R"({"server": )" + std::to_string(server) + R"(, "device": )" + std::to_string(device) +
           R"(, "start": ")" + Text(start) + R"(", "length": )" + std::to_string(length) + R"(, "value1": )" +
           std::to_string(value1) + "}";
}

const std::string kOriginal = std::to_string(RecordingTestAgent::kOriginalServerId);
// The expected progress range for the entry at 13:10 ends at 13:15, so this length spans five
// minutes.
constexpr uint32_t kFiveMinutes = 3000000000u; // the longest whole minutes a 32-bit length holds

} // namespace

TEST(VideoLogQueryTest, TwoQueriesRunInOrderAndHandEntriesPerDeviceAndDayWithTheHourMask)
{
    auto t = Ticks({"2024-03-10T00:00:00", "2024-03-10T00:30:00", "2024-03-10T00:50:00", "2024-03-10T13:10:00",
                    "2024-03-11T02:00:00", "2024-03-11T23:59:59", "2024-03-12T00:00:00", "2024-03-12T05:00:00",
                    "2024-03-12T23:00:00", "2024-03-20T00:00:00"});
    const time64_t q1Start = t["2024-03-10T00:00:00"], q1End = t["2024-03-11T23:59:59"];
    const time64_t q2Start = t["2024-03-12T00:00:00"], q2End = t["2024-03-12T23:00:00"];
    const time64_t e1 = t["2024-03-10T00:30:00"], e2 = t["2024-03-10T00:50:00"], e3 = t["2024-03-10T13:10:00"];
    const time64_t e4 = t["2024-03-11T02:00:00"], e5 = t["2024-03-12T05:00:00"];
    // Query one asks for server 7, device 5 over two days, and entries 1 to 4 fall inside it.
    // Entry 6 lies outside the range and entry 7 belongs to device 8, so neither shows up. Entry 5
    // is for the second query's server 9, device 6.
    const Script script(R"("entries": [)" + Entry(7, 5, e1, kFiveMinutes, 1) + ", " + Entry(7, 5, e2, kFiveMinutes, 2) +
                        ", " + Entry(7, 5, e3, kFiveMinutes, 3) + ", " + Entry(7, 5, e4, kFiveMinutes, 4) + ", " +
                        Entry(9, 6, e5, kFiveMinutes, 5) + ", " +
                        Entry(7, 5, t["2024-03-20T00:00:00"], kFiveMinutes, 6) + ", " +
                        Entry(7, 8, e1, kFiveMinutes, 7) + "]");
    ProgressCapture progress;
    RecordingLogListener listener;
    {
        RecordingTestAgent agent;
        agent.AddLogListener(&listener);
        agent.QueryRecordingLogs({{7, 5}}, q1Start, q1End, 3);
        agent.QueryRecordingLogs({{9, 6}}, q2Start, q2End, 3);
        // Five calls are awaited: two blocks and an end for the first query, then one block and an
        // end for the second. The second query's lines come only after the first query's end, so
        // queries run one at a time in arrival order.
        ASSERT_TRUE(listener.WaitFor(5));
    }
    // Each record reads " server/start/length/value1/value2". The server is the agent's original
    // server id, not the entry's server 7, and value2 is 0 because no entry sets it.
    const auto record = [](time64_t start, int value) {
        return " " + kOriginal + "/" + Text(start) + "/" + std::to_string(kFiveMinutes) + "/" + std::to_string(value) +
               "/0";
    };
    // Entries 1 to 3 share 2024-03-10 and come in one block. Entry 4, on the next day, opens a
    // second block.
    EXPECT_EQ(listener.Lines(),
              (std::vector<std::string>{
                  "recording logs 7 5 2024-03-10" + record(e1, 1) + record(e2, 2) + record(e3, 3),
                  // Every block is dated by the query's start.
                  "recording logs 7 5 2024-03-10" + record(e4, 4),
                  "log finished " + kOriginal + " 1 " + Text(q1Start) + " " + Text(q1End),
                  "recording logs 9 6 2024-03-12" + record(e5, 5),
                  "log finished " + kOriginal + " 1 " + Text(q2Start) + " " + Text(q2End),
              }));
    const std::string text = progress.Text();
    // Each hour mask has 24 characters, one per UTC hour. Entries at 0:30, 0:50 and 13:10 set
    // indexes 0 and 13, and the one at 2:00 sets index 2. Each range runs from the first start to
    // the last start plus the length, for example 13:10 + 5 min = 13:15.
    const std::vector<std::string> expected = {
        "(UTC) get_videolog / server id : 42, device num : 1, 2024/3/10 0:0:0.0 ~ 2024/3/11 23:59:59.0",
        "(UTC) host server id : 7, target server id : 42, device id : 5, RequestType_GetLogs(video log), size : 3, "
        "2024/3/10 0:30:0.0 ~ 2024/3/10 13:15:0.0, 100000000000010000000000",
        "(UTC) host server id : 7, target server id : 42, device id : 5, RequestType_GetLogs(video log), size : 1, "
        "2024/3/11 2:0:0.0 ~ 2024/3/11 2:5:0.0, 001000000000000000000000",
        "GetVideoLog succeeds. server id : 42, device num : 1, 2024/3/10 0:0:0.0 ~ 2024/3/11 23:59:59.0",
        "(UTC) get_videolog / server id : 42, device num : 1, 2024/3/12 0:0:0.0 ~ 2024/3/12 23:0:0.0",
        "GetVideoLog succeeds. server id : 42, device num : 1, 2024/3/12 0:0:0.0 ~ 2024/3/12 23:0:0.0",
    };
    // Each expected line must appear after the end of the previous match, and other progress lines
    // may sit between them. The check therefore neither requires nor forbids a host-server line
    // for the second query.
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << line << "\nin: " << text;
        at = found + line.size();
    }
}

TEST(VideoLogQueryTest, QueriesWhileNotConnectedFinishAtOnceWithLogTypeOne)
{
    auto t = Ticks({"2024-03-10T00:00:00", "2024-03-10T06:00:00", "2024-03-11T00:00:00"});
    const Script script(R"("entries": [)" + Entry(7, 5, t["2024-03-10T06:00:00"], kFiveMinutes, 1) + "]");
    ProgressCapture progress;
    RecordingLogListener listener;
    {
        // With the false argument, both queries end right away with no blocks. The first query is
        // logged as dropped with its two devices.
        RecordingTestAgent agent(false);
        agent.AddLogListener(&listener);
        agent.QueryRecordingLogs({{7, 5}, {7, 6}}, t["2024-03-10T00:00:00"], t["2024-03-11T00:00:00"], 3);
        agent.QueryRecordingLogs({{7, 5}}, t["2024-03-10T06:00:00"], t["2024-03-11T00:00:00"], 3);
        // Only the two end calls are awaited, since a dropped query delivers no block.
        ASSERT_TRUE(listener.WaitFor(2));
    }
    EXPECT_EQ(listener.Lines(), (std::vector<std::string>{
                                    "log finished " + kOriginal + " 1 " + Text(t["2024-03-10T00:00:00"]) + " " +
                                        Text(t["2024-03-11T00:00:00"]),
                                    "log finished " + kOriginal + " 1 " + Text(t["2024-03-10T06:00:00"]) + " " +
                                        Text(t["2024-03-11T00:00:00"]),
                                }));
    // "device num" counts the query's device pairs: the first query passed two, devices 5 and 6 on
    // server 7.
    EXPECT_NE(progress.Text().find("(UTC) drop get_videolog request / server id : 42, device num : 2, "
                                   "2024/3/10 0:0:0.0 ~ 2024/3/11 0:0:0.0"),
              std::string::npos)
        << progress.Text();
}

// An engine that reports an error and then the end, one that cannot serve
// the query, and one with nothing to report: each query ends once, the next
// one still runs, and the last line says how the query went.
TEST(VideoLogQueryTest, EveryQueryEndsOnceWhateverTheEngineReports)
{
    auto t = Ticks({"2024-03-10T00:00:00", "2024-03-11T00:00:00", "2024-03-12T00:00:00"});
    const time64_t a = t["2024-03-10T00:00:00"], b = t["2024-03-11T00:00:00"], c = t["2024-03-12T00:00:00"];
    struct Case {
        std::string keys; // empty: no canned-data file at all
        std::vector<std::string> lines;
    };
    // Error type 3 is reported as an HTTP error with its code, and type 4 as a plain failure with
    // its code. Without a file the failure code is -1, and an empty entry list succeeds with no
    // data. In every case both queries still end with log type 1.
    const std::vector<Case> cases = {
        {R"("entries": [], "error": {"type": 3, "code": 404})",
         {"GetLogs http error. code = 404, server id : 42", "GetVideoLog fails. server id : 42"}},
        {R"("entries": [], "error": {"type": 4, "code": 7})",
         {"GetLogs failed. code = 7, server id : 42", "GetVideoLog fails. server id : 42"}},
        {"", {"GetLogs failed. code = -1, server id : 42", "GetVideoLog fails. server id : 42"}},
        {R"("entries": [])", {"GetVideoLog succeeds -> no data. server id : 42"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.keys);
        std::unique_ptr<Script> script = test.keys.empty() ? nullptr : std::make_unique<Script>(test.keys);
        // With a file, this sets the variable to the same path again; for the case without keys,
        // it names no file.
        const ScopedEnv noFile("XA_ENGINE_SCRIPT", test.keys.empty() ? "" : script->folder.File("script.json"));
        ProgressCapture progress;
        RecordingLogListener listener;
        {
            RecordingTestAgent agent;
            agent.AddLogListener(&listener);
            agent.QueryRecordingLogs({{7, 5}}, a, b, 3);
            agent.QueryRecordingLogs({{7, 5}}, b, c, 3);
            ASSERT_TRUE(listener.WaitFor(2));
        }
        // The agent is gone: nothing more can come.
        EXPECT_EQ(listener.Lines(), (std::vector<std::string>{
                                        "log finished " + kOriginal + " 1 " + Text(a) + " " + Text(b),
                                        "log finished " + kOriginal + " 1 " + Text(b) + " " + Text(c),
                                    }));
        const std::string text = progress.Text();
        // Each line must appear twice, the second search starting past the first match, one per
        // query. This shows the second query still ran after the first one failed.
        for (const std::string& line : test.lines) {
            const size_t first = text.find(line);
            EXPECT_NE(first, std::string::npos) << line << "\nin: " << text;
            EXPECT_NE(text.find(line, first + line.size()), std::string::npos) << "second query: " << line;
        }
    }
}

TEST(VideoLogQueryTest, AgentCtlRunsOneQueryAndPrintsEachListenerCall)
{
    auto t = Ticks({"2024-03-10T00:30:00", "2024-03-10T13:10:00", "2024-03-10T00:00:00", "2024-03-10T23:00:00"});
    const Script script(R"("entries": [)" + Entry(7, 5, t["2024-03-10T00:30:00"], kFiveMinutes, 1) + ", " +
                        Entry(7, 5, t["2024-03-10T13:10:00"], kFiveMinutes, 2) + ", " +
                        Entry(7, 6, t["2024-03-10T13:10:00"], kFiveMinutes, 3) + "]");
    // agentctl runs one query for server 7, device 5 and prints one JSON object per listener call.
    const CtlRun run = RunAgentCtl(XA_AGENTCTL, {"video-logs", "--server", "7", "--device", "5", "--from",
                                                 "2024-03-10T00:00:00Z", "--to", "2024-03-10T23:00:00Z"});
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> lines;
    // Compact output of a QJsonObject lists keys in sorted order, which is why the expected
    // strings are alphabetical.
    for (const QJsonObject& line : run.lines)
        lines.push_back(QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString());
    // In the printed entries, length, server and start are strings, while value1 and value2 are
    // numbers. The server shown is the queried 7.
    const auto entry = [&](const char* iso, int value) {
        return R"({"length":")" + std::to_string(kFiveMinutes) + R"(","server":"7","start":")" + Text(t[iso]) +
               R"(","value1":)" + std::to_string(value) + R"(,"value2":0})";
    };
    // Entry 3 belongs to device 6 and stays out. Both device-5 entries fall in one block dated
    // 2024-03-10, followed by the end call with log type 1.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"({"call":"OnRecordingLogsReceived","date":"2024-03-10","device":"5","entries":[)" +
                             entry("2024-03-10T00:30:00", 1) + "," + entry("2024-03-10T13:10:00", 2) +
                             R"(],"server":"7"})",
                         R"({"call":"OnGetLogFinished","end":")" + Text(t["2024-03-10T23:00:00"]) +
                             R"(","logType":1,"server":"7","start":")" + Text(t["2024-03-10T00:00:00"]) + R"("})",
                     }));
    // Bad input is a usage error.
    EXPECT_EQ(RunAgentCtl(XA_AGENTCTL, {"video-logs", "--server", "7", "--device", "5", "--from", "yesterday",
                                        "--to", "2024-03-10T23:00:00Z"})
                  .status,
              64);
}
