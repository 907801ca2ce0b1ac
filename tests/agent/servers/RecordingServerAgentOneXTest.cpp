// The 1.x recording-server agent against the 1.x protocol library's
// stand-in: the journal of the calls it received (read by Python's struct,
// oracles/onex_journal.py) shows the set-up before every call and each
// record byte for byte; the fixtures answer, result codes included; the
// basic status comes from a fake SOAP recording server.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QDate>

#include "agent/servers/RecordingServerAgentOneX.h"
#include "tests/agent/support/OracleScript.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/peers/soap/FakeSoapServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

using Lines = std::vector<std::string>;

// The high 32 bits are 1 and the low 32 bits are 5. Journal lines show only the 5 ("ptzControl
// 5"), while signals carry the full value, which kDev spells out in decimal.
constexpr qulonglong kDevice = 0x100000005ull;  // sensor 5
const std::string kDev = std::to_string(kDevice);
// MakeAgent passes this as both the original and the target server id, so it is the server id in
// every signal, e.g. "ControlDigitalOutputFinished(77,...)".
constexpr qulonglong kTargetServer = 77;
// The port names the fixture file and appears in the expected setServerAddress line of every
// set-up.
constexpr int kPort = 8080;

// Each patrol becomes "[name,autoContinue,idleTime," followed by "no:duration " per preset and
// then "]". For example "[North,1,30,1:5 2:6 ]", where the last preset also gets a trailing space.
std::string Join(const QList<SPatrolItem>& patrols)
{
    std::ostringstream text;
    for (const SPatrolItem& patrol : patrols) {
        text << '[' << patrol.name.toStdString() << ',' << patrol.autoContinue << ',' << patrol.idleTime << ',';
        for (const SPatrolPresetItem& preset : patrol.presets)
            text << preset.presetNo << ':' << preset.presetDuration << ' ';
        text << ']';
    }
    return text.str();
}

// The nine limits are joined with commas in this fixed order. A fixture array [1..9] therefore
// reads back as "1,2,3,4,5,6,7,8,9", and the defaults string in the patrol test follows the same
// order.
std::string Join(const SPatrolConstraints& c)
{
    return std::to_string(c.maxPatrolNameLength) + "," + std::to_string(c.maxPatrolAmount) + "," +
           std::to_string(c.maxPresetAmountPerPatrol) + "," + std::to_string(c.maxPresetDuration) + "," +
           std::to_string(c.minPresetDuration) + "," + std::to_string(c.defaultPresetDuration) + "," +
           std::to_string(c.maxPatrolIdleTime) + "," + std::to_string(c.minPatrolIdleTime) + "," +
           std::to_string(c.defaultPatrolIdleTime);
}

std::string Join(const stArchiveBasicStatus& s)
{
    // std::to_string prints the float members with six decimals, e.g. 45.5 becomes "45.500000".
    std::string text = s.displayName.toStdString() + "," + std::to_string(s.serverId) + "," + s.hostAddress + "," +
                       s.timeZoneText.toStdString() + "," + std::to_string(s.bitrateUnit) + "," +
                       std::to_string(s.validBitMask) + "," + std::to_string(s.ulBitrate1) + "," +
                       std::to_string(s.dlBitrate1) + "," + std::to_string(s.ulBitrate2) + "," +
                       std::to_string(s.dlBitrate2) + "," + std::to_string(s.cpuTemperature) + "," +
                       std::to_string(s.systemTemperature) + "," + std::to_string(s.cpuFanSpeed) + "," +
                       std::to_string(s.systemFanSpeed) + "," + std::to_string(s.cpuLoading) + ",";
    // Each volume is written as "volume:capacity " with a trailing space, so an empty volume list
    // leaves the text ending in the comma before it.
    for (const SVolumeCapacity& volume : s.volumes)
        text += std::to_string(volume.volume) + ":" + std::to_string(volume.capacity) + " ";
    return text;
}

// Every signal the agent emits, as one line each, in order.
class SignalLog {
public:
    // The handlers are connected without a context object, so Qt runs them directly on whatever
    // thread emits, usually the agent thread. They capture this, so the log must outlive the
    // agent; the fixture owns it, and agents are locals of each test.
    void Connect(CRecordingServerAgentOneX& agent)
    {
        QObject::connect(&agent, &IServerAgent::ControlDigitalOutputFinished,
                         [this](qulonglong s, qulonglong d, bool on, bool ok, int code) {
                             Add("ControlDigitalOutputFinished(" + std::to_string(s) + "," + std::to_string(d) +
                                 "," + std::to_string(on) + "," + std::to_string(ok) + "," + std::to_string(code) + ")");
                         });
        QObject::connect(&agent, &IServerAgent::GetPresetsFinished,
                         [this](int code) { Add("GetPresetsFinished(" + std::to_string(code) + ")"); });
        QObject::connect(&agent, &IServerAgent::StartPatrolFinished,
                         [this](int code) { Add("StartPatrolFinished(" + std::to_string(code) + ")"); });
        QObject::connect(&agent, &IServerAgent::StopPatrolFinished,
                         [this](int code) { Add("StopPatrolFinished(" + std::to_string(code) + ")"); });
        QObject::connect(&agent, &IServerAgent::StartAutoPanFinished,
                         [this](int code) { Add("StartAutoPanFinished(" + std::to_string(code) + ")"); });
        QObject::connect(&agent, &IServerAgent::StopAutoPanFinished,
                         [this](int code) { Add("StopAutoPanFinished(" + std::to_string(code) + ")"); });
        QObject::connect(&agent, &IServerAgent::GetPTZSpeedParameterFinished,
                         [this](int code, qulonglong s, qulonglong d, qulonglong c, uint p, QString text) {
                             Add("GetPTZSpeedParameterFinished(" + std::to_string(code) + "," + std::to_string(s) +
                                 "," + std::to_string(d) + "," + std::to_string(c) + "," + std::to_string(p) + "," +
                                 text.toStdString() + ")");
                         });
        QObject::connect(&agent, &IServerAgent::SetPTZSpeedParameterFinished,
                         [this](int code, qulonglong s, qulonglong d, qulonglong c, uint p) {
                             Add("SetPTZSpeedParameterFinished(" + std::to_string(code) + "," + std::to_string(s) +
                                 "," + std::to_string(d) + "," + std::to_string(c) + "," + std::to_string(p) + ")");
                         });
        QObject::connect(&agent, &IServerAgent::SetPTZControlLockFinished,
                         [this](qulonglong s, qulonglong d, bool locked, QString text, bool owner) {
                             Add("SetPTZControlLockFinished(" + std::to_string(s) + "," + std::to_string(d) + "," +
                                 std::to_string(locked) + "," + text.toStdString() + "," + std::to_string(owner) +
                                 ")");
                         });
        QObject::connect(&agent, &IServerAgent::GetPatrolConstraintsFinished,
                         [this](int code, qulonglong s, qulonglong d, SPatrolConstraints c) {
                             Add("GetPatrolConstraintsFinished(" + std::to_string(code) + "," + std::to_string(s) +
                                 "," + std::to_string(d) + "," + Join(c) + ")");
                         });
        QObject::connect(&agent, &IServerAgent::GetPatrolStatusFinished,
                         [this](int code, qulonglong s, qulonglong d, SPatrolStatus status) {
                             Add("GetPatrolStatusFinished(" + std::to_string(code) + "," + std::to_string(s) + "," +
                                 std::to_string(d) + "," + std::to_string(status.doingPatrol) + "," +
                                 std::to_string(status.appliedPatrolIndex) + ")");
                         });
        QObject::connect(&agent, &IServerAgent::GetPatrolSettingsFinished,
                         [this](int code, qulonglong s, qulonglong d, SPatrolSettings settings) {
                             Add("GetPatrolSettingsFinished(" + std::to_string(code) + "," + std::to_string(s) +
                                 "," + std::to_string(d) + "," + Join(settings.patrols) + ")");
                         });
        QObject::connect(&agent, &IServerAgent::SetPatrolSettingsFinished,
                         [this](int code, qulonglong s, qulonglong d) {
                             Add("SetPatrolSettingsFinished(" + std::to_string(code) + "," + std::to_string(s) +
                                 "," + std::to_string(d) + ")");
                         });
        QObject::connect(&agent, &IServerAgent::ArchiveBasicStatusArrival,
                         [this](int code, stArchiveBasicStatus status) {
                             Add("ArchiveBasicStatusArrival(" + std::to_string(code) + "," + Join(status) + ")");
                         });
        QObject::connect(&agent, &IServerAgent::RecordingDatesArrival,
                         [this](qulonglong s, qulonglong d, QDate month, QString dates) {
                             Add("RecordingDatesArrival(" + std::to_string(s) + "," + std::to_string(d) + "," +
                                 month.toString(Qt::ISODate).toStdString() + "," + dates.toStdString() + ")");
                         });
    }

    // The lines so far, taken.
    Lines Take()
    {
        const std::lock_guard lock(m_mutex);
        Lines lines;
        // Swapping hands over every line and leaves the log empty, so the next Take sees only
        // newer signals.
        lines.swap(m_lines);
        return lines;
    }
    bool Has(const std::string& line)
    {
        const std::lock_guard lock(m_mutex);
        return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
    }

private:
    void Add(std::string line)
    {
        const std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }

    // This lock guards the lines against the agent thread appending while the test thread takes or
    // searches.
    std::mutex m_mutex;
    Lines m_lines;
};

class OneXAgentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_dir.Path() / "fixtures");
        // The two variables are held in unique_ptr so that they are set in SetUp, after m_dir has
        // been created, and live as long as the fixture does.
        m_fixtures = std::make_unique<xatest::ScopedEnv>("XA_VORUN1X_FIXTURES", (m_dir.Path() / "fixtures").string());
        m_journal = std::make_unique<xatest::ScopedEnv>("XA_STANDIN_JOURNAL", JournalPath());
    }

    std::string JournalPath() const { return m_dir.File("journal.txt"); }

    // The server's fixture: the account admin/secret and `more` (JSON members).
    void WriteFixture(const std::string& more, int port = kPort)
    {
        std::ofstream(m_dir.Path() / "fixtures" / ("127.0.0.1:" + std::to_string(port) + ".json"))
            << R"({"accounts": [{"user": "admin", "password": "secret"}])" << (more.empty() ? "" : ", ") << more
            << "}";
    }

    // The device id 42 and display name set here reappear in the basic-status line. The connection
    // state is set to Connected before any request, and the signal log is hooked up before the
    // agent is returned.
    std::unique_ptr<CRecordingServerAgentOneX> MakeAgent(int port = kPort,
                                                         const char* library = "Vorun1XRPCProtocol")
    {
        auto agent = std::make_unique<CRecordingServerAgentOneX>(library);
        agent->SetDeviceId(42);
        agent->SetDisplayName("old recorder");
        agent->SetConnection("127.0.0.1", port, kTargetServer, kTargetServer);
        agent->SetCredentials("admin", "secret");
        agent->SetTimeZone(480, 0);
        agent->SetConnectStatus(IServerAgent::Connected);
        m_signals.Connect(*agent);
        return agent;
    }

    // Waits until every request queued so far has run (the auto-pan start is
    // answered on the agent thread without a call) and takes the signals.
    Lines Drain(CRecordingServerAgentOneX& agent)
    {
        agent.StartAutoPan(kDevice, 0, 0, 0);
        // The auto-pan start is queued behind every earlier request, so seeing its answer means
        // all of them have run. WaitUntil is called without an explicit limit here.
        EXPECT_TRUE(xatest::WaitUntil([&] { return m_signals.Has("StartAutoPanFinished(1000)"); }));
        Lines lines = m_signals.Take();
        // This drops the auto-pan marker, the last line signalled, so only the lines of the
        // requests under test are returned.
        lines.pop_back();
        return lines;
    }

    // The journal's calls, taken; each must follow the set-up for the
    // agent's server (and only the calls are returned).
    Lines Calls(int port = kPort)
    {
        if (!std::filesystem::exists(JournalPath()))
            return {};
        // The journal is decoded by the Python oracle and then deleted, so the next Calls sees
        // only entries written after this one.
        const Lines journal = xatest::RunAgentOracle(XA_AGENT_ORACLES, "onex_journal.py", {JournalPath()});
        std::filesystem::remove(JournalPath());
        // Six set-up lines precede every call: three timeouts of 15, the address with this port,
        // the user and the password. The password appears only as "(fields: 0)".
        const Lines setUp = {"setTimeoutA - 15", "setTimeoutB - 15", "setTimeoutC - 15",
                             "setServerAddress - http://127.0.0.1:" + std::to_string(port), "setUserName - admin",
                             "setPassword - (fields: 0)"};
        Lines calls;
        // The loop steps seven lines at a time: six of set-up and one call. A 14-line journal, for
        // example, yields the calls at indices 6 and 13. A group that is cut short fails the
        // comparison with setUp.
        for (size_t i = 0; i < journal.size(); i += setUp.size() + 1) {
            const Lines group(journal.begin() + static_cast<long>(i),
                              journal.begin() + static_cast<long>(std::min(journal.size(), i + setUp.size())));
            EXPECT_EQ(group, setUp) << "before call " << calls.size();
            // A trailing set-up with no call after it is checked but adds nothing.
            if (i + setUp.size() < journal.size())
                calls.push_back(journal[i + setUp.size()]);
        }
        return calls;
    }

    xatest::TempDir m_dir;
    std::unique_ptr<xatest::ScopedEnv> m_fixtures;
    std::unique_ptr<xatest::ScopedEnv> m_journal;
    SignalLog m_signals;
};

TEST_F(OneXAgentTest, PtzCommandsAreSentAsTheirRecordsByteForByte)
{
    WriteFixture("");
    auto agent = MakeAgent();
    xatest::ProgressCapture progress;
    struct Case {
        const char* name;
        std::function<void(CRecordingServerAgentOneX&)> call;
        Lines calls;
        Lines emitted;
    };
    // Each case lists the journal calls and the signals it alone produces. The loop below drains
    // and takes the journal after every case, so nothing carries over into the next one.
    const Case cases[] = {
        {"joystick at rest", [](auto& a) { a.PtzJoystick(kDevice, 1, 2, 3, 0, 0, 0); },
         {"ptzControl 5 kind=14 axes=1/0/0,1/1/0,1/1/0,0/0/0 zero"}, {}},
        {"joystick", [](auto& a) { a.PtzJoystick(kDevice, 1, 2, 3, 7, 9, -3); },
         {"ptzControl 5 kind=14 axes=1/1/7,1/0/9,1/1/3,0/0/0 zero"}, {}},
        {"pan -4 alone at the default level", [](auto& a) { a.PtzMove(kDevice, 1, 2, 3, -4, 0, 0, 0); },
         {"ptzControl 5 kind=1 axes=1/0/50,0/0/0,0/1/0,0/0/0 zero"}, {}},
        {"area zoom", [](auto& a) { a.PtzAreaZoomInView(kDevice, 1, 2, 3, 640, 480, 10, 20, 1, 1); },
         {"ptzControl 5 kind=5 area=640,480,10,20,1,1,50 zero"}, {}},
        {"move at the stored level",
         [](auto& a) {
             // The stored level 20 replaces the default 50 that the pan-alone case shows, in each
             // axis that moves.
             a.SetPtzSpeedLevel(kDevice, 20);
             a.PtzMove(kDevice, 1, 2, 3, 0, -1, 2, -3);
         },
         {"ptzControl 5 kind=1 axes=0/0/0,1/1/20,1/0/20,1/1/20 zero"}, {}},
        {"stop", [](auto& a) { a.PtzStop(kDevice, 1, 2, 3, true, false, true, false); },
         {"ptzControl 5 kind=2 stop=1,0,1,0 zero"}, {}},
        {"auto focus", [](auto& a) { a.PtzAutoFocus(kDevice, 1, 2, 3); }, {"ptzControl 5 kind=3 zero"}, {}},
        {"home", [](auto& a) { a.PtzHome(kDevice, 1, 2, 3); }, {"ptzControl 5 kind=4 zero"}, {}},
        {"go to preset", [](auto& a) { a.GotoPreset(kDevice, 1, 2, 3, 3); }, {"ptzControl 5 kind=8 value=3 zero"},
         {}},
        {"set preset", [](auto& a) { a.SetPreset(kDevice, 1, 2, 3, 4, QString::fromUtf8("T\u00fcr 4")); },
         {"ptzControl 5 kind=9 value=4 zero name=T\u00fcr 4"}, {}},
        {"remove preset", [](auto& a) { a.RemovePreset(kDevice, 1, 2, 3, 5); },
         {"ptzControl 5 kind=10 value=5 zero", "getPtzPreset 5"}, {"GetPresetsFinished(1000)"}},
        {"start patrol", [](auto& a) { a.StartPatrol(kDevice, 1, 2, 3, 2); }, {"ptzControl 5 kind=6 value=2 zero"},
         {"StartPatrolFinished(1000)"}},
        {"stop patrol", [](auto& a) { a.StopPatrol(kDevice, 1, 2, 3); }, {"ptzControl 5 kind=7 zero"},
         {"StopPatrolFinished(1000)"}},
        {"recording", [](auto& a) {
             // Starting and stopping are two separate records, "startRecording 5" and
             // "stopRecording 5", in call order.
             a.StartRecording(kDevice, true);
             a.StartRecording(kDevice, false);
         },
         {"startRecording 5", "stopRecording 5"}, {}},
        {"relay", [](auto& a) { a.ControlDigitalOutput(kDevice, true); }, {"outputRelayControl 5 1"},
         {"ControlDigitalOutputFinished(77," + kDev + ",1,1,1000)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drain comes before Calls, so the journal is read only after the agent thread has
        // finished this case's requests.
        c.call(*agent);
        EXPECT_EQ(Drain(*agent), c.emitted);
        EXPECT_EQ(Calls(), c.calls);
    }
    // The progress text gathers everything printed during the test. For a successful joystick
    // command, the begin and "Finished" lines appear back to back.
    const std::string text = progress.Text();
    EXPECT_NE(text.find("[PTZ CMD] Send joystick request to server. x: 7. y: 9. z: -3."
                        "[PTZ CMD] Send joystick request to server. Finished. x: 7. y: 9. z: -3."),
              std::string::npos);
    EXPECT_NE(text.find("[PTZ CMD] Send ptz request to server.[PTZ CMD] Send ptz request in server. Finished."),
              std::string::npos);
    // No fixture result is scripted in this test, so no call may report a failure.
    EXPECT_EQ(text.find("RPC Failed"), std::string::npos);
}

TEST_F(OneXAgentTest, LibraryResultsAreMappedAndFailuresWritten)
{
    // These codes show the mappings: the relay's 10003 is signalled as 1027 with ok false, the
    // patrol commands pass 4711 through unchanged, and the backup query's 10002 comes back as code
    // 2.
    WriteFixture(R"("results": {"outputRelayControl": 10003, "ptzControl": 4711, "queryBackupDataSize": 10002})");
    auto agent = MakeAgent();
    xatest::ProgressCapture progress;
    agent->ControlDigitalOutput(kDevice, false);
    agent->StartPatrol(kDevice, 1, 2, 3, 1);
    agent->StopPatrol(kDevice, 1, 2, 3);
    // Failed set-preset, clear-preset and joystick commands signal nothing.
    agent->SetPreset(kDevice, 1, 2, 3, 4, "four");
    agent->RemovePreset(kDevice, 1, 2, 3, 4);
    agent->PtzJoystick(kDevice, 1, 2, 3, 1, 1, 1);
    // The last line comes from the preset re-read that follows the removal, as in the first test;
    // getPtzPreset has no scripted result, so it answers 1000.
    EXPECT_EQ(Drain(*agent), (Lines{"ControlDigitalOutputFinished(77," + kDev + ",0,0,1027)",
                                    "StartPatrolFinished(4711)", "StopPatrolFinished(4711)",
                                    "GetPresetsFinished(1000)"}));
    int code = 0;
    // A failed backup query returns 0 and reports the failure only through `code`.
    EXPECT_EQ(agent->QueryBackupDataSize({1, kDevice}, 1, 2, code), 0u);
    EXPECT_EQ(code, 2);
    const std::string text = progress.Text();
    EXPECT_NE(text.find("RPC Failed, retCode:10003"), std::string::npos);
    EXPECT_NE(text.find("[PTZ CMD] Send joystick request to server. x: 1. y: 1. z: 1.RPC Failed, retCode:4711"),
              std::string::npos);
    // After a failed joystick call, no "Finished" line is printed.
    EXPECT_EQ(text.find("Finished. x: 1"), std::string::npos);
    EXPECT_NE(text.find("RPC Failed, retCode:10002"), std::string::npos);

    // A refused login and a server out of reach come back as the library's codes.
    struct Case {
        const char* password;
        int port;
        int expected;
    };
    // The wrong password is refused with 401. Port 9999 has no fixture file, and its failure comes
    // back as 1027.
    for (const Case& c : {Case{"wrong", kPort, 401}, Case{"secret", 9999, 1027}}) {
        agent->SetCredentials("admin", c.password);
        // The connection is reset for every case, so the second case runs with the correct
        // password again.
        agent->SetConnection("127.0.0.1", c.port, kTargetServer, kTargetServer);
        EXPECT_EQ(agent->QueryBackupDataSize({1, kDevice}, 1, 2, code), 0u);
        EXPECT_EQ(code, c.expected);
    }
}

TEST_F(OneXAgentTest, PresetsAreFetchedAsByIndexLists)
{
    std::string many;
    // This builds 5000 entries numbered 1 to 5000 for sensor 7, more than the cap the agent
    // applies.
    for (int i = 1; i <= 5000; ++i) {
        if (i > 1)
            many += ',';
        many.append(R"({"number": )").append(std::to_string(i)).append(R"(, "name": "p"})");
    }
    WriteFixture(R"("presets": {"5": [{"number": 1, "name": "Door"}, {"number": 7, "name": "Gat\u00e9"}],
                                "7": [)" + many + "]}");
    auto agent = MakeAgent();
    SPresetList expected;
    expected.setPresetByIndex = true;
    expected.presets = {{1, "Door"}, {7, QString::fromUtf8("Gat\u00e9")}};
    EXPECT_EQ(agent->GetPresets(kDevice, true), expected);
    // No record: an empty list, still by index.
    EXPECT_EQ(agent->GetPresets(6, true), (SPresetList{true, {}}));
    // At most 4096 entries are read from a list.
    const SPresetList capped = agent->GetPresets(0x300000007ull, true);
    ASSERT_EQ(capped.presets.size(), 4096);
    EXPECT_EQ(capped.presets.back().presetNo, 4096);
    // Each fetch signals once, and the journal names each device by its low 32 bits.
    EXPECT_EQ(Drain(*agent), Lines(3, "GetPresetsFinished(1000)"));
    EXPECT_EQ(Calls(), (Lines{"getPtzPreset 5", "getPtzPreset 6", "getPtzPreset 7"}));

    // A failed fetch empties the cached list, by index.
    WriteFixture(R"("results": {"getPtzPreset": 10003})");
    EXPECT_EQ(agent->GetPresets(kDevice, true), (SPresetList{true, {}}));
    EXPECT_EQ(Drain(*agent), Lines{"GetPresetsFinished(1027)"});
}

TEST_F(OneXAgentTest, AutoPanSpeedParametersAndLockAreAnsweredWithoutACall)
{
    WriteFixture("");
    auto agent = MakeAgent();
    // None of these four operations reaches the library; each is answered with 1000 and with no
    // journal entry.
    agent->StopAutoPan(kDevice, 1, 2, 3);
    agent->GetPTZSpeedParameter(kDevice, 11, 2);
    agent->SetPTZSpeedParameter(kDevice, 11, 2, "fast");
    agent->SetPTZControlLock(kDevice, true);
    EXPECT_EQ(Drain(*agent), (Lines{"StopAutoPanFinished(1000)",
                                    "GetPTZSpeedParameterFinished(1000,77," + kDev + ",11,2,)",
                                    "SetPTZSpeedParameterFinished(1000,77," + kDev + ",11,2)",
                                    "SetPTZControlLockFinished(77," + kDev + ",0,,0)"}));
    // The vector starts with two nodes so the test can show that the call clears it.
    std::vector<SDeviceStatusNode> nodes(2);
    EXPECT_TRUE(agent->FetchDeviceStatus({kDevice}, nodes));
    EXPECT_TRUE(nodes.empty());
    EXPECT_TRUE(agent->FetchStorageModuleStatus());
    EXPECT_EQ(Calls(), Lines{});
}

TEST_F(OneXAgentTest, PatrolsAreReadAndWritten)
{
    WriteFixture(R"("patrolLimits": {"5": [1, 2, 3, 4, 5, 6, 7, 8, 9]},
                    "patrolStatus": {"5": {"doingPatrol": true, "index": 2}},
                    "patrols": {"5": [{"name": "North", "autoContinue": true, "idleTime": 30,
                                       "presets": [{"number": 1, "duration": 5}, {"number": 2, "duration": 6}]},
                                      {"name": "S\u00fcd", "autoContinue": false, "idleTime": 10, "presets": []}]})");
    auto agent = MakeAgent();
    // These are the constraints signalled when no record exists or the read fails, in the field
    // order of Join(SPatrolConstraints).
    const std::string defaults = "64,4,32,99,1,3,600,10,30";
    agent->GetPatrolConstraints(kDevice);
    agent->GetPatrolStatus(kDevice);
    agent->GetPatrolSettings(kDevice);
    // Sensor 6 has no records: the defaults, not patrolling, no patrols.
    agent->GetPatrolConstraints(6);
    agent->GetPatrolStatus(6);
    agent->GetPatrolSettings(6);
    SPatrolSettings two;
    // The members are given in order: name, autoContinue, idleTime, then the presets as number and
    // duration pairs.
    two.patrols.append(SPatrolItem{"A", true, 30, {{1, 5}, {2, 6}, {3, 7}}});
    two.patrols.append(SPatrolItem{QString::fromUtf8("B\u00e4"), false, 0, {}});
    agent->SetPatrolSettings(kDevice, two);
    // Empty settings are still written, as "setPtzPatrol 5 count=0".
    agent->SetPatrolSettings(kDevice, SPatrolSettings{});
    const std::string s = "77," + kDev;
    EXPECT_EQ(Drain(*agent),
              (Lines{"GetPatrolConstraintsFinished(1000," + s + ",1,2,3,4,5,6,7,8,9)",
                     "GetPatrolStatusFinished(1000," + s + ",1,2)",
                     "GetPatrolSettingsFinished(1000," + s + ",[North,1,30,1:5 2:6 ][S\u00fcd,0,10,])",
                     "GetPatrolConstraintsFinished(1000,77,6," + defaults + ")",
                     "GetPatrolStatusFinished(1000,77,6,0,0)", "GetPatrolSettingsFinished(1000,77,6,)",
                     "SetPatrolSettingsFinished(1000," + s + ")", "SetPatrolSettingsFinished(1000," + s + ")"}));
    EXPECT_EQ(Calls(), (Lines{"getPtzPatrolParameterLimit 5", "getPtzPatrolStatus 5", "getPtzPatrol 5",
                              "getPtzPatrolParameterLimit 6", "getPtzPatrolStatus 6", "getPtzPatrol 6",
                              "setPtzPatrol 5 count=2 [A auto=1 idle=30 presets=1:5,2:6,3:7] "
                              "[B\u00e4 auto=0 idle=0 presets=]",
                              "setPtzPatrol 5 count=0"}));

    // Failed reads signal the defaults with the code.
    WriteFixture(R"("results": {"getPtzPatrolParameterLimit": 10003, "getPtzPatrolStatus": 4711,
                                "getPtzPatrol": 4711, "setPtzPatrol": 10004},
                    "patrolLimits": {"5": [1, 2, 3, 4, 5, 6, 7, 8, 9]})");
    agent->GetPatrolConstraints(kDevice);
    agent->GetPatrolStatus(kDevice);
    agent->GetPatrolSettings(kDevice);
    agent->SetPatrolSettings(kDevice, two);
    EXPECT_EQ(Drain(*agent), (Lines{"GetPatrolConstraintsFinished(1027," + s + "," + defaults + ")",
                                    "GetPatrolStatusFinished(4711," + s + ",0,0)",
                                    "GetPatrolSettingsFinished(4711," + s + ",)",
                                    "SetPatrolSettingsFinished(1036," + s + ")"}));
}

TEST_F(OneXAgentTest, PatrolListsAreCappedAt4096Entries)
{
    std::string presets;
    for (int i = 0; i < 5000; ++i)
        presets += std::string(i > 0 ? "," : "") + R"({"number": 1, "duration": 1})";
    std::string patrols;
    for (int i = 0; i < 5000; ++i)
        patrols += std::string(i > 0 ? "," : "") + R"({"name": "p", "presets": [)" + (i == 0 ? presets : "") + "]}";
    WriteFixture(R"("patrols": {"5": [)" + patrols + "]}");
    auto agent = MakeAgent();
    // The handler runs on the agent thread, so both values are atomics. The value -1 means that no
    // signal has arrived yet.
    std::atomic<qsizetype> count{-1};
    std::atomic<qsizetype> firstPresets{-1};
    QObject::connect(agent.get(), &IServerAgent::GetPatrolSettingsFinished,
                     [&](int, qulonglong, qulonglong, SPatrolSettings settings) {
                         // value(0) yields a default item when the list is empty, so an empty
                         // result reads as 0 presets instead of failing.
                         firstPresets = settings.patrols.value(0).presets.size();
                         count = settings.patrols.size();
                     });
    agent->GetPatrolSettings(kDevice);
    ASSERT_TRUE(xatest::WaitUntil([&] { return count >= 0; }));
    // Both levels are capped: 5000 patrols become 4096, and the first patrol's 5000 presets become
    // 4096.
    EXPECT_EQ(count, 4096);
    EXPECT_EQ(firstPresets, 4096);
}

TEST_F(OneXAgentTest, BasicStatusComesFromTheServer)
{
    xatest::FakeBasicStatus canned;
    canned.bitrateUnit = 2;
    canned.validBitMask = 0x7ff;
    canned.ulBitrate1 = 1000;
    canned.dlBitrate1 = 2000;
    canned.ulBitrate2 = 3000;
    canned.dlBitrate2 = 4000;
    canned.cpuTemperature = 45.5f;
    canned.systemTemperature = 38.25f;
    canned.cpuFanSpeed = 65535;
    canned.systemFanSpeed = 1200;
    canned.cpuLoading = 75.0f;
    canned.volumeCapacities = {{0, 100}, {255, 4000000000u}};
    xatest::FakeSoapServer server("recording", canned);
    ASSERT_TRUE(server.IsListening());
    WriteFixture("", server.Port());
    auto agent = MakeAgent(server.Port());
    agent->RequestBasicStatus();
    // The display name and device 42 come from MakeAgent and the host from the connection. The
    // time zone of 480 minutes is shown as "UTC + 08 : 00", and the mask 0x7ff as 2047.
    EXPECT_EQ(Drain(*agent), Lines{"ArchiveBasicStatusArrival(1000,old recorder,42,127.0.0.1,UTC + 08 : 00,2,2047,"
                                   "1000,2000,3000,4000,45.500000,38.250000,65535,1200,75,0:100 255:4000000000 )"});
    // The fake SOAP server received exactly one request for the first status read.
    EXPECT_EQ(server.Requests().size(), 1u);

    // A failure signals the code with an empty record.
    WriteFixture(R"("results": {"getPresentServerBasicStatus": 10003})", server.Port());
    agent->RequestBasicStatus();
    // A failed read signals 1027 and a default record: empty texts, zero numbers and no volumes.
    EXPECT_EQ(Drain(*agent),
              Lines{"ArchiveBasicStatusArrival(1027,,0,,,0,0,0,0,0,0,0.000000,0.000000,0,0,0,)"});
    // The journal holds both status requests; Calls is given the SOAP port because the expected
    // set-up address includes it.
    EXPECT_EQ(Calls(server.Port()), Lines(2, "getPresentServerBasicStatus -"));
}

TEST_F(OneXAgentTest, RecordingDatesWriteTheirBeginAndEndLines)
{
    WriteFixture(R"("recordingDates": {"900": "1,2,3,31", "901": ""})");
    // The oracle converts the two UTC instants into time64 ticks. At UTC+8 (480 minutes),
    // 2021-02-28 16:00 and 2021-03-31 16:00 UTC are midnight of March 1 and of April 1 local time.
    const Lines ticks = xatest::RunAgentOracle(XA_AGENT_ORACLES, "time64_ticks.py",
                                               {"2021-02-28T16:00:00", "2021-03-31T16:00:00"});
    ASSERT_EQ(ticks.size(), 2u);
    auto agent = MakeAgent();
    const QDate march(2021, 3, 1);
    struct Case {
        qulonglong device;
        std::string fixture;
        std::string printed;
        Lines emitted;
    };
    const std::string begin = "IVorun1XRPCProtocol::getRecordingDates begin / sensorID : ";
    // The printed range is the UTC form of the month, as given to the oracle.
    const std::string times = "2021 / 2 / 28 16 : 0 : 0 ~ 2021 / 3 / 31 16 : 0 : 0";
    const std::string end = "IVorun1XRPCProtocol::getRecordingDates end / sensorID : ";
    // Device 901 has an empty text and 902 has no record. 903 rewrites the fixture with a failure,
    // which also removes 900's record; the cached dates survive this and are checked below.
    const Case cases[] = {
        {900, "", begin + "900" + times + end + "900 / RecordingDates : 1,2,3,31",
         {"RecordingDatesArrival(77,900,2021-03-01,1,2,3,31)"}},
        // An empty text and a reply without a record store and signal nothing.
        {901, "", begin + "901" + times + end + "901 / RecordingDates : ", {}},
        {902, "", begin + "902" + times + end + "902 / RecordingDates : ", {}},
        {903, R"("results": {"getRecordingDates": 10003})", begin + "903" + times + "RPC Failed, retCode:10003", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        if (!c.fixture.empty())
            WriteFixture(c.fixture);
        xatest::ProgressCapture progress;
        agent->FetchRecordingDates(1, c.device, march, 480);
        EXPECT_EQ(progress.Text(), c.printed);
        // Take empties the log, so each case sees only its own signal.
        EXPECT_EQ(m_signals.Take(), c.emitted);
        EXPECT_EQ(Calls(), Lines{"getRecordingDates " + std::to_string(c.device) + " start=" + ticks[0] +
                                 " end=" + ticks[1] + " area=0 dst=480"});
    }
    // The dates fetched are cached for their month.
    agent->GetRecordingDates(1, 900, march, 480);
    EXPECT_EQ(m_signals.Take(), Lines{"RecordingDatesArrival(77,900,2021-03-01,1,2,3,31)"});
    EXPECT_EQ(Calls(), Lines{});
}

TEST_F(OneXAgentTest, BackupSizeOfTheLow32BitsOfTheDevice)
{
    // The first size is 2^64-1, written as a string; 5000000000 exceeds 32 bits. Both must come
    // back unchanged as 64-bit values.
    WriteFixture(R"("backupSizes": {"7": "18446744073709551615", "8": 5000000000})");
    auto agent = MakeAgent();
    int code = 0;
    // The low 32 bits of 0x200000007 are 7. The start and end values are passed through as given,
    // including the negative -5 below.
    EXPECT_EQ(agent->QueryBackupDataSize({1, 0x200000007ull}, 100, 200, code), 18446744073709551615ull);
    EXPECT_EQ(code, 1000);
    EXPECT_EQ(agent->QueryBackupDataSize({1, 8}, -5, 5, code), 5000000000ull);
    EXPECT_EQ(Calls(), (Lines{"queryBackupDataSize 7 start=100 end=200", "queryBackupDataSize 8 start=-5 end=5"}));
}

TEST_F(OneXAgentTest, CallsOfTheAgentThreadAndOfBackupQueriesNeverInterleave)
{
    WriteFixture("");
    auto agent = MakeAgent();
    // Three threads make 15 backup queries each, 45 in all, on their own threads, while the test
    // thread queues 45 home commands for the agent thread.
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < 15; ++i) {
                int code = 0;
                agent->QueryBackupDataSize({1, 7}, 1, 2, code);
            }
        });
    for (int i = 0; i < 45; ++i)
        agent->PtzHome(kDevice, 1, 2, 3);
    for (std::thread& caller : callers)
        caller.join();
    // Drain waits until the queued home commands have all run before the journal is read.
    Drain(*agent);
    // Calls() checks that each call has its own set-up right before it.
    const Lines calls = Calls();
    // Both counts must be 45. Calls already failed any call that was not directly preceded by its
    // own six set-up lines, which is how interleaving would show up.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ptzControl 5 kind=4 zero"), 45);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "queryBackupDataSize 7 start=1 end=2"), 45);
}

TEST_F(OneXAgentTest, WithoutTheLibraryEveryOperationReports1001)
{
    // No library of this name can be loaded, so the agent has no protocol object.
    auto agent = MakeAgent(kPort, "NoSuchProtocolLibrary");
    EXPECT_FALSE(agent->HasProtocolObject());
    xatest::ProgressCapture progress;
    agent->ControlDigitalOutput(kDevice, true);
    agent->GetPatrolConstraints(kDevice);
    agent->StartPatrol(kDevice, 1, 2, 3, 0);
    agent->RequestBasicStatus();
    agent->PtzHome(kDevice, 1, 2, 3);
    EXPECT_EQ(agent->GetPresets(kDevice, true), (SPresetList{true, {}}));
    // PtzHome signals nothing. The constraints signal carries the defaults, and the status signal
    // carries an empty record, each with 1001.
    EXPECT_EQ(Drain(*agent),
              (Lines{"ControlDigitalOutputFinished(77," + kDev + ",1,0,1001)",
                     "GetPatrolConstraintsFinished(1001,77," + kDev + ",64,4,32,99,1,3,600,10,30)",
                     "StartPatrolFinished(1001)",
                     "ArchiveBasicStatusArrival(1001,,0,,,0,0,0,0,0,0,0.000000,0.000000,0,0,0,)",
                     "GetPresetsFinished(1001)"}));
    int code = 0;
    EXPECT_EQ(agent->QueryBackupDataSize({1, kDevice}, 1, 2, code), 0u);
    EXPECT_EQ(code, 1001);
    // No call is made, so no "RPC Failed" line is printed and the journal stays empty.
    EXPECT_EQ(progress.Text().find("RPC Failed"), std::string::npos);
    EXPECT_EQ(Calls(), Lines{});
}

TEST_F(OneXAgentTest, ConsoleRunsOneOperationOfTheOneXVariant)
{
    WriteFixture(R"("patrolLimits": {"900": [1, 2, 3, 4, 5, 6, 7, 8, 9]}, "results": {"outputRelayControl": 10003})");
    // The console takes the password from the environment instead of from an argument.
    xatest::ScopedEnv password("XAAGENTCTL_PASSWORD", "secret");
    const auto run = [](const Lines& operation) {
        // Session 0 and server 5 are passed on the command line, so the printed signals carry
        // server 5.
        Lines argv{XA_AGENTCTL, "recording", "--variant", "onex", "--host", "127.0.0.1", "--port",
                   std::to_string(kPort), "--session", "0", "--server", "5", "--user", "admin"};
        argv.insert(argv.end(), operation.begin(), operation.end());
        xatest::ChildProcess ctl;
        Lines outcomes;
        std::string line;
        if (!ctl.Start(argv, true))
            return outcomes;
        // Each line is read with a limit of 60000 until the output ends. Only the two signal lines
        // of interest are kept, and the exit status is appended last.
        while (ctl.ReadLine(line, 60000))
            if (line.rfind("GetPatrolConstraintsFinished", 0) == 0 || line.rfind("ControlDigitalOutputFinished", 0) == 0)
                outcomes.push_back(line);
        outcomes.push_back("exit " + std::to_string(ctl.Finish(5000)));
        return outcomes;
    };
    // The console prints the constraints as JSON with the keys in alphabetical order. The
    // fixture's nine numbers map to the fields in Join's order, e.g. maxPatrolNameLength 1 and
    // defaultPatrolIdleTime 9.
    EXPECT_EQ(run({"GetPatrolConstraints", "900"}),
              (Lines{"GetPatrolConstraintsFinished 1000 5 900 "
                     "{\"defaultPatrolIdleTime\":9,\"defaultPresetDuration\":6,\"maxPatrolAmount\":2,"
                     "\"maxPatrolIdleTime\":7,\"maxPatrolNameLength\":1,\"maxPresetAmountPerPatrol\":3,"
                     "\"maxPresetDuration\":4,\"minPatrolIdleTime\":8,\"minPresetDuration\":5}",
                     "exit 0"}));
    // The relay fails with ok false and 1027, yet the console still exits with 0.
    EXPECT_EQ(run({"ControlDigitalOutput", "900", "true"}),
              (Lines{"ControlDigitalOutputFinished 5 900 true false 1027", "exit 0"}));
    // The console child inherits the fixture and journal variables set in SetUp, so its calls land
    // in this fixture's journal, with device 900 unchanged.
    EXPECT_EQ(Calls(), (Lines{"getPtzPatrolParameterLimit 900", "outputRelayControl 900 1"}));
}

} // namespace
