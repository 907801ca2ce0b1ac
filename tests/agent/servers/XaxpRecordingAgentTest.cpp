// The Xaxp recording-server agent against the engine stand-in's Xaxp
// manager: what each PTZ, preset and patrol command sends (the stand-in's
// call journal, read back by Python's struct), what the reads report, and
// the failures without a manager or with an operation that answers false.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "agent/servers/RecordingServerAgentXaxp.h"
#include "tests/agent/servers/QueryListeners.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/Python.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

using namespace xatest;

namespace {

constexpr qulonglong kDevice = 200003; // channel 3
constexpr qulonglong kCamera = 3;
// 0x51 is 81, the id agentctl passes as --server. 0x52 is 82, the server id every status and
// settings signal reports.
constexpr quint64 kOriginalServerId = 0x51;
constexpr quint64 kTargetServerId = 0x52;

// Each journal line as "operation target values...": 32-bit arguments, a
// second record as UTF-8 text, a patrol record by its size and header bytes.
const char* const kJournalReader = R"(
import struct, sys
for line in open(sys.argv[1], encoding='ascii').read().split('\n')[:-1]:
    fields = line.split('\t')
    op = fields[0].split('::')[-1]
    out = [op, fields[1]]
    records = [bytes.fromhex(f) for f in fields[2:]]
    if op == 'CreateServer':
        out.append(records[0].decode())
    elif op == 'GetPatrolInfo':
        out.append('len%d' % len(records[0]))
    else:
        out += [str(v) for v in struct.unpack('<%di' % (len(records[0]) // 4), records[0])]
        out += [r.decode() for r in records[1:]]
    print(' '.join(out))
)";

// Builds one session object. keys must hold at least one JSON member, because a comma always
// precedes it.
std::string Script(int port, const std::string& keys)
{
    return R"({"kind": "xaxp", "host": "127.0.0.1", "port": )" + std::to_string(port) + ", " + keys + "}";
}

// Eighty preset numbers, 1 to 80.
std::string EightyPresets()
{
    // Yields "1,2,3" and so on up to 80.
    std::string list = "1";
    for (int i = 2; i <= 80; ++i)
        list.append(",").append(std::to_string(i));
    return list;
}

struct XaxpRecordingAgent : ::testing::Test {
    // Port 8600 answers normally with two presets, one named with a non-ASCII character, and a
    // patrol record whose header claims more patrols and presets than it lists. Port 8601 answers
    // false for the three named operations.
    XaxpRecordingAgent()
    {
        const std::string patrol =
            R"("patrol": {"doing": true, "applied": 2, "count": 6, "patrols": [
                 {"name": "Runde", "dwell": 5, "presets": [1, 2, 3]},
                 {"name": "empty", "dwell": 7, "presets": []},
                 {"name": "full", "dwell": 2, "presets": [)" + EightyPresets() + R"(], "count": 200},
                 {"name": "negative", "dwell": 1, "presets": [4], "count": -3}]})";
        WriteFile(folder.File("script.json"),
                  R"({"sessions": [)" +
                      Script(8600, R"("presets": [{"number": 1, "name": "Tür"}, {"number": 4, "name": "gate"}],
                                      "setPresetByIndex": true, )" + patrol) +
                      ", " + Script(8601, R"("fail": ["StartPatrol", "GetPresets", "SetPreset"])") + "]}");
    }

    // Device id and connected status are set before any command. The signal lambdas have no
    // context object, so Qt runs them on the emitting thread; that is why Add takes the lock.
    void Connect(CRecordingServerAgentXaxp& agent, int port)
    {
        agent.SetDeviceId(9);
        agent.SetConnection("127.0.0.1", port, kOriginalServerId, kTargetServerId);
        agent.SetCredentials("admin", "secret-word");
        agent.SetConnectStatus(IServerAgent::Connected);
        QObject::connect(&agent, &IServerAgent::GetPresetsFinished, [this](int c) { Add("presets " + std::to_string(c)); });
        QObject::connect(&agent, &IServerAgent::SetPresetsFinished, [this](int c) { Add("set " + std::to_string(c)); });
        QObject::connect(&agent, &IServerAgent::RemovePresetsFinished,
                         [this](int c) { Add("remove " + std::to_string(c)); });
        QObject::connect(&agent, &IServerAgent::StartPatrolFinished, [this](int c) { Add("start " + std::to_string(c)); });
        QObject::connect(&agent, &IServerAgent::StopPatrolFinished, [this](int c) { Add("stop " + std::to_string(c)); });
        QObject::connect(&agent, &IServerAgent::GetPatrolStatusFinished,
                         [this](int c, qulonglong server, qulonglong device, SPatrolStatus s) {
                             Add("status " + std::to_string(c) + " " + std::to_string(server) + " " +
                                 std::to_string(device) + " " + std::to_string(s.doingPatrol) + " " +
                                 std::to_string(s.appliedPatrolIndex));
                         });
        // Each patrol prints its name, auto-continue flag, idle time and preset count, and, when
        // it has presets, the last preset's number and duration.
        QObject::connect(&agent, &IServerAgent::GetPatrolSettingsFinished,
                         [this](int c, qulonglong server, qulonglong device, SPatrolSettings settings) {
                             std::ostringstream text;
                             text << "settings " << c << " " << server << " " << device;
                             for (const SPatrolItem& item : settings.patrols) {
                                 text << " [" << item.name.toStdString() << " " << item.autoContinue << " "
                                      << item.idleTime << " " << item.presets.size();
                                 if (!item.presets.isEmpty())
                                     text << " " << item.presets.last().presetNo << "/"
                                          << item.presets.last().presetDuration;
                                 text << "]";
                             }
                             Add(text.str());
                         });
    }
    void Add(const std::string& line)
    {
        const std::lock_guard lock(mutex);
        reports.push_back(line);
    }
    // Returns a copy taken under the lock, so the caller can read it while signals still arrive.
    std::vector<std::string> Signals()
    {
        const std::lock_guard lock(mutex);
        return reports;
    }
    bool WaitForSignals(size_t count)
    {
        // Polls until at least count lines have arrived, giving up at the 20000 limit. Callers
        // assert on the result.
        return WaitUntil([&] { return Signals().size() >= count; }, 20000);
    }
    std::vector<std::string> Journal() { return RunPythonLines(kJournalReader, {folder.File("journal.txt")}); }

    ProgressCapture progress;
    TempDir folder;
    // Declared after folder, so both variables are built once the temporary folder exists.
    ScopedEnv script{"XA_ENGINE_SCRIPT", folder.File("script.json")};
    ScopedEnv journal{"XA_STANDIN_JOURNAL", folder.File("journal.txt")};
    std::mutex mutex;
    std::vector<std::string> reports;
};

TEST_F(XaxpRecordingAgent, CommandsReachTheControlOperationsOnTheirChannels)
{
    {
        CRecordingServerAgentXaxp agent;
        Connect(agent, 8600);
        agent.PtzJoystick(kDevice, 0, kCamera, 0, 99, -99, 50);
        agent.PtzMove(kDevice, 0, kCamera, 0, 1, -1, 0, 1);
        agent.PtzStop(kDevice, 0, kCamera, 0, true, false, true, false);
        agent.PtzHome(kDevice, 0, kCamera, 0);
        agent.PtzAutoFocus(kDevice, 0, kCamera, 0);
        agent.GotoPreset(kDevice, 0, kCamera, 0, 4);
        agent.SetPreset(kDevice, 0, kCamera, 0, 4, QString::fromUtf8("Tür"));
        agent.PtzAreaZoom(kDevice, 0, kCamera, 0, 640, 480, 10, 20); // returns at once
        // Waiting for "set 1000" here lets the control list below expect SetPreset ahead of
        // GetPresets.
        ASSERT_TRUE(WaitForSignals(1));
        // The preset list is read on the device's channel and cached.
        const SPresetList presets = agent.GetPresets(kDevice, true);
        EXPECT_EQ(presets, (SPresetList{true, {{1, QString::fromUtf8("Tür")}, {4, "gate"}}}));
        agent.StartPatrol(kDevice, 0, kCamera, 0, 2);
        agent.StopPatrol(kDevice, 0, kCamera, 0);
        // Six signals: set, presets, then start and stop, each followed by a status read. That is
        // why GetPatrolInfo follows both StartPatrol and StopPatrol in the journal.
        ASSERT_TRUE(WaitForSignals(6));
    }
    // The status lines report target server 82, the full device id, and the session's patrol
    // state: doing 1, applied index 2.
    EXPECT_EQ(Signals(), (std::vector<std::string>{"set 1000", "presets 1000", "start 1000", "status 1000 82 200003 1 2",
                                                   "stop 1000", "status 1000 82 200003 1 2"}));
    std::vector<std::string> control;
    for (const std::string& line : Journal())
        if (line.rfind("CreateServer", 0) != 0)
            control.push_back(line);
        else
            EXPECT_EQ(line, "CreateServer 127.0.0.1:8600 admin");
    // Joystick speeds 99, -99 and 50 arrive as 9, -9 and 4. Stop and home go out as Move calls
    // with other flag values, and the area zoom leaves no line. Every entry names channel 3, not
    // the full device id.
    EXPECT_EQ(control, (std::vector<std::string>{
                           "Joystick 3 9 -9 4",
                           "Move 3 0 1 1 -1 0 1",
                           "Move 3 0 0 1 0 1 0",
                           "Move 3 1 0 0 0 0 0",
                           "AutoFocus 3",
                           "GotoPreset 3 4",
                           "SetPreset 3 4 Tür",
                           "GetPresets 3",
                           "StartPatrol 3 2",
                           "GetPatrolInfo 3 len1616",
                           "StopPatrol 3",
                           "GetPatrolInfo 3 len1616",
                       }));
    // The password never reaches the journal, in text or in hex.
    const std::string written = ReadFile(folder.File("journal.txt"));
    EXPECT_EQ(written.find("secret"), std::string::npos);
    EXPECT_EQ(written.find("7365637265742d776f7264"), std::string::npos);
}

TEST_F(XaxpRecordingAgent, VideoLogQueriesCarryTheAgentsLoginBlock)
{
    // Replaces the fixture's file with a single video-log session on the same port before the
    // agent is made.
    WriteFile(folder.File("script.json"),
              R"({"sessions": [{"kind": "videologs", "host": "127.0.0.1", "port": 8600, "entries": []}]})");
    RecordingLogListener logs;
    {
        CRecordingServerAgentXaxp agent;
        Connect(agent, 8600);
        agent.AddLogListener(&logs);
        auto* query = new SVideoLogQuery();
        // The query's block is filled with 0xAB, so a zero block in the journal can only come from
        // the agent. Thirty-two hex zeros there are sixteen zero bytes.
        std::fill(std::begin(query->loginBlock), std::end(query->loginBlock), uint8_t{0xAB});
        agent.AddVideoLogQuery(query, 3);
        ASSERT_TRUE(logs.WaitFor(1));
    }
    // The agent's block is zero: nothing fills it.
    EXPECT_NE(ReadFile(folder.File("journal.txt")).find("IVideoLogGetter::Start\t0\t" + std::string(32, '0') + "\n"),
              std::string::npos);
}

TEST_F(XaxpRecordingAgent, AgentCtlRunsOneOperationOnTheXaxpVariant)
{
    // One run with the xaxp variant: StartPatrol on device 200003, channel 3, patrol index 2.
    const CtlRun run = RunAgentCtl(XA_AGENTCTL, {"recording", "--variant", "xaxp", "--host", "127.0.0.1", "--port",
                                                 "8600", "--session", "1", "--server", "81", "--user", "admin",
                                                 "StartPatrol", "200003", "0", "3", "0", "2"});
    EXPECT_EQ(run.status, 0);
    // The process opens the server again for the status read after the start. The journal
    // therefore holds two CreateServer lines, one before each operation.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"CreateServer 127.0.0.1:8600 admin", "StartPatrol 3 2",
                                                   "CreateServer 127.0.0.1:8600 admin", "GetPatrolInfo 3 len1616"}));
}

TEST_F(XaxpRecordingAgent, JoystickSpeedsScaleTowardZero)
{
    struct Case {
        int in;
        int out;
    };
    // The cases fit truncating division by 11: 50/11 gives 4 and 10/11 gives 0, while negative
    // speeds mirror positive ones.
    for (const Case& c : {Case{99, 9}, Case{-99, -9}, Case{50, 4}, Case{-50, -4}, Case{10, 0}, Case{11, 1},
                          Case{0, 0}, Case{-11, -1}})
        EXPECT_EQ(CRecordingServerAgentXaxp::ScaleJoystick(c.in), c.out) << c.in;
}

TEST_F(XaxpRecordingAgent, PatrolSettingsAreReadFromTheRecordWithinWhatItHolds)
{
    {
        CRecordingServerAgentXaxp agent;
        Connect(agent, 8600);
        // A single settings request gives one signal and, in the journal, one patrol read of 1616
        // bytes.
        agent.GetPatrolSettings(kDevice);
        ASSERT_TRUE(WaitForSignals(1));
    }
    // The header claims six patrols and one patrol 200 presets: the record
    // holds four of 80; a negative count reads as none.
    EXPECT_EQ(Signals(), (std::vector<std::string>{"settings 1000 82 200003 [Runde 1 1 3 3/5] [empty 1 1 0] "
                                                   "[full 1 1 80 80/2] [negative 1 1 0]"}));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"CreateServer 127.0.0.1:8600 admin", "GetPatrolInfo 3 len1616"}));
}

TEST_F(XaxpRecordingAgent, FailuresReport1001AndAFailedStartReadsNoStatus)
{
    {
        CRecordingServerAgentXaxp agent;
        // Port 8601 fails StartPatrol, GetPresets and SetPreset, but not StopPatrol.
        Connect(agent, 8601);
        agent.StartPatrol(kDevice, 0, kCamera, 0, 1);
        agent.SetPreset(kDevice, 0, kCamera, 0, 4, "x");
        // The fetch fails: the cache stays as it was.
        EXPECT_EQ(agent.GetPresets(kDevice, true), SPresetList{});
        // The stop still succeeds, and its status read reports 0 0, since this session lists no
        // patrol.
        agent.StopPatrol(kDevice, 0, kCamera, 0);
        // Five signals in all: the failed start reads no status, so only the stop adds a status
        // line.
        ASSERT_TRUE(WaitForSignals(5));
    }
    EXPECT_EQ(Signals(), (std::vector<std::string>{"start 1001", "set 1001", "presets 1001", "stop 1000",
                                                   "status 1000 82 200003 0 0"}));
}

TEST_F(XaxpRecordingAgent, WithoutAManagerEveryReportingOperationSays1001)
{
    {
        CRecordingServerAgentXaxp agent([] { return nullptr; });
        Connect(agent, 8600);
        agent.PtzJoystick(kDevice, 0, kCamera, 0, 99, 99, 99); // silent
        agent.SetPreset(kDevice, 0, kCamera, 0, 4, "x");
        agent.RemovePreset(kDevice, 0, kCamera, 0, 4);
        agent.StartPatrol(kDevice, 0, kCamera, 0, 1);
        agent.StopPatrol(kDevice, 0, kCamera, 0);
        agent.GetPatrolStatus(kDevice);
        agent.GetPatrolSettings(kDevice);
        // Seven signals come from six reporting calls, because the removal also yields a presets
        // report, and the joystick adds none. Without a manager, status reads 0 0 and settings
        // list no patrols.
        ASSERT_TRUE(WaitForSignals(7));
    }
    // RemovePreset refetches the presets.
    EXPECT_EQ(Signals(), (std::vector<std::string>{"set 1001", "remove 1001", "presets 1001", "start 1001", "stop 1001",
                                                   "status 1001 82 200003 0 0", "settings 1001 82 200003"}));
    EXPECT_EQ(ReadFile(folder.File("journal.txt")), "");
}

} // namespace
