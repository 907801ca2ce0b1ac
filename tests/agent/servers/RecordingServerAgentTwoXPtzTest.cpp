// The 2.x recording agent's PTZ, preset, patrol, auto-pan, speed and lock
// operations against the in-process fake recording server on 127.0.0.1:
// every request the fake read is written back by its binding and read with
// Python's ElementTree; signals, caches and progress texts are checked as
// the agent left them. Replies the fake's binding cannot write (members left
// out, too long) come from a raw loopback peer.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include <stdsoap2.h>

#include "agent/servers/RecordingServerAgentTwoX.h"
#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapNamespaces.h"
#include "tests/agent/servers/RecordingPeerFixture.h"
#include "tests/agent/soap/ElementTreeOracle.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/peers/soap/FakeRecordingServer.h"
#include "tests/support/LoopbackPeer.h"

namespace recording_server_agent_two_x_ptz_test {
namespace {

namespace rs = XavoVorunRecordingService;

// kOriginal fills each request's serverId and kTarget fills the server of the motor item, as
// PtzForm and MotorForm show; both are printed in decimal in the forms.
constexpr quint64 kOriginal = 0x8000000000000042ull;
constexpr quint64 kTarget = 0x8000000000000077ull;
// MotorForm and the lock and patrol expectations hard-code device 7, so changing kDevice alone
// breaks those forms while PtzForm follows it.
constexpr quint64 kDevice = 7;
// SetUp hands this to SetSessionId, and every form expects sessionId=9 as a literal, so the two
// must change together.
constexpr int kSession = 9;
// Its three values reappear in PtzForm as currentTime=1700000000 cameraId=222 streamProfileId=3,
// in that order; the queued-request test passes the same values as separate arguments.
const SPTZCommandHeader kHeader{1700000000, 222, 3};

// std::to_string on the unsigned 64-bit ids gives the full unsigned decimal, which is how the
// forms print server ids.
const std::string kOriginalText = std::to_string(kOriginal);
const std::string kTargetText = std::to_string(kTarget);

// The using-declarations make these two members public: SetUp sets the connect status directly,
// and TearDown stops the agent's thread before the fixture's members are destroyed.
class TwoXAgent : public CRecordingServerAgentTwoX {
public:
    using CRecordingServerAgentTwoX::SetConnectStatus;
    using CRecordingServerAgentTwoX::StopAgentThread;
};

int PortOf(const std::string& endpoint)
{
    return std::stoi(endpoint.substr(endpoint.rfind(':') + 1));
}

// The ElementTree form of an np:ptzControl request for device 7 carrying
// `command` (its class and members after the PTZ header).
std::string PtzForm(const std::string& type, const std::string& members, quint64 device = kDevice)
{
    // The members go in after a space only when non-empty, so a command without members, such as
    // Home, closes right after streamProfileId=3; session and original server are fixed here, and
    // only the device can vary.
    return "np:ptzControl{xsi:type=np:ptzControl}(sessionId=9 serverId=" + kOriginalText + " ptzMotorId{server=" +
           kTargetText + ",device=" + std::to_string(device) + "} ptzCommand{xsi:type=" + type +
           "}(currentTime=1700000000 cameraId=222 streamProfileId=3" + (members.empty() ? "" : " " + members) + "))";
}

// The form of a request whose members after sessionId and serverId are the
// motor item of device 7 and `rest`.
std::string MotorForm(const std::string& operation, const std::string& rest = "", const char* motor = "ptzMotorId")
{
    // `motor` names the element that holds the server and device item: the speed-parameter
    // requests call it ptzId, the others ptzMotorId. Unlike PtzForm, the device is always 7.
    return "np:" + operation + "{xsi:type=np:" + operation + "}(sessionId=9 serverId=" + kOriginalText + " " + motor +
           "{server=" + kTargetText + ",device=7}" + (rest.empty() ? "" : " " + rest) + ")";
}

// The signals of the operations here, as one line each, in emission order.
class SignalLog {
public:
    // Every connection is direct and uses the agent as context: handlers run on whichever thread
    // emits, including the agent's own thread for queued requests, which is why Add and Take lock.
    explicit SignalLog(IServerAgent& agent)
    {
        // Handles the signals that carry only a result code and logs "Name code", for example
        // "SetPresetsFinished 1000".
        const auto code = [&](void (IServerAgent::*signal)(int), std::string name) {
            QObject::connect(&agent, signal, &agent, [this, name](int result) { Add(name + " " + std::to_string(result)); },
                             Qt::DirectConnection);
        };
        code(&IServerAgent::GetPresetsFinished, "GetPresetsFinished");
        code(&IServerAgent::SetPresetsFinished, "SetPresetsFinished");
        code(&IServerAgent::RemovePresetsFinished, "RemovePresetsFinished");
        code(&IServerAgent::StartPatrolFinished, "StartPatrolFinished");
        code(&IServerAgent::StopPatrolFinished, "StopPatrolFinished");
        code(&IServerAgent::StartAutoPanFinished, "StartAutoPanFinished");
        code(&IServerAgent::StopAutoPanFinished, "StopAutoPanFinished");
        // The nine limits are logged comma-joined in struct order; the failure test relies on this
        // order to read the agent's defaults 64,4,32,99,1,3,600,10,30.
        QObject::connect(&agent, &IServerAgent::GetPatrolConstraintsFinished, &agent,
                         [this](int result, qulonglong server, qulonglong device, SPatrolConstraints c) {
                             Add("GetPatrolConstraintsFinished " + Ids(result, server, device) + " " +
                                 Join({c.maxPatrolNameLength, c.maxPatrolAmount, c.maxPresetAmountPerPatrol,
                                       c.maxPresetDuration, c.minPresetDuration, c.defaultPresetDuration,
                                       c.maxPatrolIdleTime, c.minPatrolIdleTime, c.defaultPatrolIdleTime}));
                         },
                         Qt::DirectConnection);
        // Logs the flag and the applied index, for example "true,3"; a failed read gives
        // "false,0".
        QObject::connect(&agent, &IServerAgent::GetPatrolStatusFinished, &agent,
                         [this](int result, qulonglong server, qulonglong device, SPatrolStatus s) {
                             Add("GetPatrolStatusFinished " + Ids(result, server, device) + " " +
                                 (s.doingPatrol ? "true" : "false") + "," + std::to_string(s.appliedPatrolIndex));
                         },
                         Qt::DirectConnection);
        // Each patrol adds " name/auto|hold/idle:" followed by "no@duration;" per stop, so a
        // patrol without stops ends in a colon, as in "south/hold/60:", and no patrols adds
        // nothing after the ids.
        QObject::connect(&agent, &IServerAgent::GetPatrolSettingsFinished, &agent,
                         [this](int result, qulonglong server, qulonglong device, SPatrolSettings s) {
                             std::string text;
                             for (const SPatrolItem& patrol : s.patrols) {
                                 text += " " + patrol.name.toStdString() + "/" + (patrol.autoContinue ? "auto" : "hold") +
                                         "/" + std::to_string(patrol.idleTime) + ":";
                                 for (const SPatrolPresetItem& stop : patrol.presets)
                                     text += std::to_string(stop.presetNo) + "@" + std::to_string(stop.presetDuration) + ";";
                             }
                             Add("GetPatrolSettingsFinished " + Ids(result, server, device) + text);
                         },
                         Qt::DirectConnection);
        QObject::connect(&agent, &IServerAgent::SetPatrolSettingsFinished, &agent,
                         [this](int result, qulonglong server, qulonglong device) {
                             Add("SetPatrolSettingsFinished " + Ids(result, server, device));
                         },
                         Qt::DirectConnection);
        // The text follows a space, so an empty text from a failed read leaves a trailing space,
        // as in "222,3 ".
        QObject::connect(&agent, &IServerAgent::GetPTZSpeedParameterFinished, &agent,
                         [this](int result, qulonglong server, qulonglong device, qulonglong camera, uint profile,
                                QString text) {
                             Add("GetPTZSpeedParameterFinished " + Ids(result, server, device) + " " +
                                 std::to_string(camera) + "," + std::to_string(profile) + " " + text.toStdString());
                         },
                         Qt::DirectConnection);
        QObject::connect(&agent, &IServerAgent::SetPTZSpeedParameterFinished, &agent,
                         [this](int result, qulonglong server, qulonglong device, qulonglong camera, uint profile) {
                             Add("SetPTZSpeedParameterFinished " + Ids(result, server, device) + " " +
                                 std::to_string(camera) + "," + std::to_string(profile));
                         },
                         Qt::DirectConnection);
        // The lock signal carries no result code: the line holds the ids, the reported lock state,
        // the agent's text and the byThisCall flag.
        QObject::connect(&agent, &IServerAgent::SetPTZControlLockFinished, &agent,
                         [this](qulonglong server, qulonglong device, bool locked, QString text, bool byThisCall) {
                             Add("SetPTZControlLockFinished " + std::to_string(server) + "," + std::to_string(device) +
                                 " " + (locked ? "true" : "false") + " " + text.toStdString() + " " +
                                 (byThisCall ? "true" : "false"));
                         },
                         Qt::DirectConnection);
    }

    // Returns and clears the lines under one lock, so each check sees only what was emitted since
    // the previous Take.
    std::vector<std::string> Take()
    {
        const std::lock_guard lock(m_mutex);
        // Exchanging with an empty vector leaves m_lines empty for the next batch.
        return std::exchange(m_lines, {});
    }

private:
    // Formats "result,server,device", for example "1000," followed by the target id and ",7".
    static std::string Ids(int result, qulonglong server, qulonglong device)
    {
        return std::to_string(result) + "," + std::to_string(server) + "," + std::to_string(device);
    }
    // The comma goes in only between values, so {32, 8} gives "32,8" and an empty list gives "".
    static std::string Join(std::initializer_list<int> values)
    {
        std::string text;
        for (int value : values) {
            if (!text.empty())
                text += ',';
            text += std::to_string(value);
        }
        return text;
    }
    // Locked because the agent's thread can append while the test thread calls Take.
    void Add(std::string line)
    {
        const std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }

    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// An errorData fault as the recording servers send it.
xatest::FakeFault ErrorDataFault(int code, const std::string& info)
{
    // The code is written with to_string and the info text is inserted without escaping. The agent
    // turns this detail into the progress line "RPC Failed, error code:<code>, error info:<info>"
    // and into the signal's code, as the tests check.
    return {true, info, "<errorData><errorCode>" + std::to_string(code) + "</errorCode><errorInfo>" + info +
                            "</errorInfo></errorData>"};
}

// The members are built in declaration order: fake, then agent, then the log, which connects to
// the agent. They are destroyed in reverse order, so the log goes before the agent, which is what
// TearDown guards against.
class TwoXPtz : public testing::Test {
protected:
    void SetUp() override
    {
        // The agent is pointed at the fake's port next; if the fake is not listening, the ASSERT
        // stops the test before any request is made.
        ASSERT_TRUE(fake.IsListening());
        // This id is the agent's own; it is not kDevice and appears in none of the forms checked
        // here.
        agent.SetDeviceId(42);
        // The port is taken from the fake's endpoint text; kOriginal and kTarget become the
        // request's serverId and the motor's server.
        agent.SetConnection("127.0.0.1", PortOf(fake.Endpoint()), kOriginal, kTarget);
        agent.SetCredentials("admin", "pw");
        agent.SetSessionId(kSession);
        // With the status set directly, the tests here never call Connect before sending.
        agent.SetConnectStatus(IServerAgent::Connected);
    }

    // A test may end with a request still queued (GetPresets without waiting
    // queues the next fetch), whose signal the agent's thread would emit into
    // the log while the log is being destroyed: the thread ends first.
    void TearDown() override { agent.StopAgentThread(); }

    // ElementTree's form of every request the fake read since the last
    // call, in order.
    std::vector<std::string> Forms()
    {
        // Calls() holds every request since the fake started; m_seen skips those already returned,
        // so a test can check its requests in stages.
        const auto calls = fake.Calls();
        std::vector<std::string> texts;
        for (std::size_t i = m_seen; i < calls.size(); ++i)
            texts.push_back(calls[i].request);
        m_seen = calls.size();
        // All new bodies are parsed in one batch into ElementTree forms and compared with the
        // PtzForm and MotorForm strings.
        return xatest::ElementTreeForms(texts);
    }

    xatest::FakeRecordingServer fake;
    TwoXAgent agent;
    SignalLog emitted{agent};
    // The index of the first call Forms has not returned yet.
    std::size_t m_seen = 0;
};

TEST_F(TwoXPtz, MotionCommandsCarryTheirClassTheHeaderAndTheirAxes)
{
    // One capture spans every command, so the expected text below is the whole sequence of
    // progress lines in call order.
    const xatest::ProgressCapture progress;
    // For the joystick the sign picks the direction and the magnitude the level, even for zero:
    // x=0 still gives pan Left at level 0, y=-20 gives Down 20, z=5 gives ZoomIn 5. All three axes
    // are always sent.
    agent.SendPtzJoystick(kDevice, kHeader, 0, -20, 5);
    agent.SendPtzJoystick(kDevice, kHeader, 30, 1, -2);
    // The first move of a device without a level stores the default 50.
    EXPECT_EQ(agent.GetPtzSpeedLevel(kDevice), -1);
    // All axes zero: the Continuous command carries no members at all, yet the call still stores
    // the default level read back below.
    agent.SendPtzMove(kDevice, kHeader, 0, 0, 0, 0);
    EXPECT_EQ(agent.GetPtzSpeedLevel(kDevice), 50);
    // For moves only the sign counts: -3 and 7 give pan Left and ZoomIn at the stored level 50;
    // zero axes are left out.
    agent.SendPtzMove(kDevice, kHeader, -3, 0, 7, 0);
    agent.SetPtzSpeedLevel(kDevice, 80);
    // The later forms keep speedLevel=80, so the rejected value leaves the stored level unchanged.
    agent.SetPtzSpeedLevel(kDevice, 100);  // out of range: ignored
    // Arguments are pan, tilt, zoom and focus: 1,1,-1,1 gives Right, Up, ZoomOut and FocusNear,
    // each at level 80.
    agent.SendPtzMove(kDevice, kHeader, 1, 1, -1, 1);
    agent.SendPtzMove(kDevice, kHeader, 0, -9, 0, -9);
    // The flags follow the same pan, tilt, zoom, focus order, and only the true ones appear in the
    // Stop form.
    agent.SendPtzStop(kDevice, kHeader, false, false, true, false);
    agent.SendPtzStop(kDevice, kHeader, true, true, false, true);
    agent.SendPtzAutoFocus(kDevice, kHeader);
    agent.SendPtzHome(kDevice, kHeader);
    // The rectangle spans both corners inclusive: from (10,20) to (10,20) gives width=1 height=1,
    // and from (10,20) to (109,69) below gives 109-10+1=100 by 69-20+1=50. speedLevel is the
    // device's stored level.
    agent.SendPtzAreaZoom(kDevice, kHeader, 640, 480, 10, 20, 10, 20);
    agent.SendPtzAreaZoom(8, kHeader, 640, 480, 10, 20, 109, 69);  // device 8 gets the default level
    EXPECT_EQ(agent.GetPtzSpeedLevel(8), 50);

    // One form per call, in call order; each of these calls returns only after the fake has read
    // its request.
    const std::vector<std::string> expected = {
        PtzForm("Joystick", "pan(direction=Left speedLevel=0) tilt(direction=Down speedLevel=20) "
                            "zoom(direction=ZoomIn speedLevel=5)"),
        PtzForm("Joystick", "pan(direction=Right speedLevel=30) tilt(direction=Up speedLevel=1) "
                            "zoom(direction=ZoomOut speedLevel=2)"),
        PtzForm("Continuous", ""),
        PtzForm("Continuous", "pan(direction=Left speedLevel=50) zoom(direction=ZoomIn speedLevel=50)"),
        PtzForm("Continuous", "pan(direction=Right speedLevel=80) tilt(direction=Up speedLevel=80) "
                              "zoom(direction=ZoomOut speedLevel=80) focus(direction=FocusNear speedLevel=80)"),
        PtzForm("Continuous", "tilt(direction=Down speedLevel=80) focus(direction=FocusFar speedLevel=80)"),
        PtzForm("Stop", "zoom=true"),
        PtzForm("Stop", "pan=true tilt=true focus=true"),
        PtzForm("AutoFocus", ""),
        PtzForm("Home", ""),
        PtzForm("Rectangle", "currentWidth=640 currentHeight=480 x=10 y=20 width=1 height=1 speedLevel=80"),
        PtzForm("Rectangle", "currentWidth=640 currentHeight=480 x=10 y=20 width=100 height=50 speedLevel=50", 8),
    };
    EXPECT_EQ(Forms(), expected);
    // Only the joystick and move calls write progress here; stop, auto focus, home and area zoom
    // add no text.
    EXPECT_EQ(progress.Text(),
              "[PTZ CMD] Send joystick request to server. x: 0. y: -20. z: 5."
              "[PTZ CMD] Send joystick request to server. Finished. x: 0. y: -20. z: 5."
              "[PTZ CMD] Send joystick request to server. x: 30. y: 1. z: -2."
              "[PTZ CMD] Send joystick request to server. Finished. x: 30. y: 1. z: -2."
              "[PTZ CMD] Send ptz request to server.[PTZ CMD] Send ptz request in server. Finished."
              "[PTZ CMD] Send ptz request to server.[PTZ CMD] Send ptz request in server. Finished."
              "[PTZ CMD] Send ptz request to server.[PTZ CMD] Send ptz request in server. Finished."
              "[PTZ CMD] Send ptz request to server.[PTZ CMD] Send ptz request in server. Finished.");
    // None of the motion commands emits any of the signals the log listens to.
    EXPECT_TRUE(emitted.Take().empty());
}

// Requests queued through the device-unit interface reach the server in
// order from the agent's thread; a waiting preset read queued last returns
// after all of them.
TEST_F(TwoXPtz, QueuedDeviceUnitRequestsReachTheServerInOrder)
{
    SPatrolSettings settings;
    // One patrol "p" with autoContinue true, idle time 10 and one stop, preset 3 for 4, matching
    // the setPtzPatrol form below.
    settings.patrols.append({"p", true, 10, {{3, 4}}});
    // The device-unit overload takes the header values as separate arguments; tilt 1 gives tilt Up
    // at the default level 50.
    agent.PtzMove(kDevice, 1700000000, 222, 3, 0, 1, 0, 0);
    agent.SetPreset(kDevice, 1700000000, 222, 3, 5, "porch");
    // The forms show a getPtzPreset between this clear and the patrol write, and the signals show
    // its GetPresetsFinished after RemovePresetsFinished.
    agent.RemovePreset(kDevice, 1700000000, 222, 3, 5);
    agent.SetPatrolSettings(kDevice, settings);
    agent.SetPTZControlLock(kDevice, true);
    // Waiting and queued last, this call returns only after the requests before it are done, so
    // the checks below need no polling.
    agent.GetPresets(kDevice, true);
    EXPECT_EQ(Forms(), (std::vector<std::string>{
                           PtzForm("Continuous", "tilt(direction=Up speedLevel=50)"),
                           PtzForm("PresetSet", "presetNo=5 presetName=porch"),
                           PtzForm("PresetClear", "presetNo=5"),
                           MotorForm("getPtzPreset"),
                           MotorForm("setPtzPatrol", "patrolList(item(name=p autoContiuePatrol=true patrolIdleTime=10 "
                                                     "presetList(item(presetNo=3 presetDuration=4))))"),
                           MotorForm("lockPtzMotor"),
                           MotorForm("getPtzPreset"),
                       }));
    // Patrol and lock signals carry the target server and device after the code.
    const std::string ids = "1000," + kTargetText + ",7";
    // A successful lock reports locked, the agent's text "PTZ was lock" and byThisCall true.
    EXPECT_EQ(emitted.Take(), (std::vector<std::string>{
                                  "SetPresetsFinished 1000", "RemovePresetsFinished 1000", "GetPresetsFinished 1000",
                                  "SetPatrolSettingsFinished " + ids,
                                  "SetPTZControlLockFinished " + kTargetText + ",7 true PTZ was lock true",
                                  "GetPresetsFinished 1000"}));
}

// Credentials go only as HTTP Basic; the texts the agent writes hold neither
// them nor the bodies.
TEST_F(TwoXPtz, CredentialsTravelAsHttpBasicOnly)
{
    std::vector<std::pair<std::string, std::string>> seen;
    std::mutex mutex;
    // The gate records the user and password the fake saw on each request and returns a
    // default-built verdict.
    fake.SetGate([&](const xatest::FakeRequestInfo& info) {
        const std::lock_guard lock(mutex);
        seen.emplace_back(info.user, info.password);
        return xatest::FakeGateVerdict{};
    });
    // Set after SetUp, so the gate must see these rather than the fixture's credentials.
    agent.SetCredentials("operator", "s3cret-Pw");
    const xatest::ProgressCapture progress;
    agent.SendPtzHome(kDevice, kHeader);
    agent.FetchPatrolStatus(kDevice);
    agent.SendPTZSpeedParameter(kDevice, 222, 3, "<speed/>");
    // One pair per request: three calls, three requests, each with the new credentials.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>(3, {"operator", "s3cret-Pw"})));
    // No request body carries either credential.
    for (const std::string& form : Forms()) {
        EXPECT_EQ(form.find("operator"), std::string::npos) << form;
        EXPECT_EQ(form.find("s3cret"), std::string::npos) << form;
    }
    // Only the speed write writes progress; a successful home and status read write none.
    EXPECT_EQ(progress.Text(), "Send set speed request to server.Send set speed request to server. Finished.");
}

TEST_F(TwoXPtz, PresetFetchKeepsThePhysicalPresetsAndWakesTheWaitingCaller)
{
    xatest::FakeRecordingReplies replies;
    // The flag is copied into the returned list.
    replies.getPtzPreset.setPresetByIndex = true;
    // The physical presets are given out of numeric order; the result keeps this server order.
    for (const auto& [no, name] : std::vector<std::pair<int, std::string>>{{5, "gate"}, {1, "T\xC3\xBCr"}, {3, "yard"}})
    {
        rs::PhysicalPresetItem item;
        item.presetNo = no;
        item.presetName = name;
        replies.getPtzPreset.physicalPresets.physicalPreset.push_back(item);
    }
    // Digital presets are sent too, but the returned list holds only the physical ones.
    for (int no : {2, 4}) {
        rs::DigitalPresetItem item;
        item.presetNo = no;
        item.presetName = "digital";
        item.zoomFactor = 2.0;
        replies.getPtzPreset.digitalPresets.digitallPreset.push_back(item);
    }
    fake.SetReplies(replies);

    // With waiting on, the call returns the list filled by this fetch and emits the signal before
    // returning.
    const SPresetList presets = agent.GetPresets(kDevice, true);
    EXPECT_TRUE(presets.setPresetByIndex);
    // Names pass through QString::fromUtf8, so the comparison uses the same conversion.
    EXPECT_EQ(presets.presets, (QList<SPresetItem>{{5, "gate"}, {1, QString::fromUtf8("T\xC3\xBCr")}, {3, "yard"}}));
    EXPECT_EQ(emitted.Take(), std::vector<std::string>{"GetPresetsFinished 1000"});
    EXPECT_EQ(Forms(), std::vector<std::string>{MotorForm("getPtzPreset")});

    // A failed fetch signals the server's code and empties the cache.
    fake.SetFault("getPtzPreset", ErrorDataFault(1036, "busy"));
    const xatest::ProgressCapture progress;
    // The failed fetch returns an empty list, so the earlier presets are gone.
    EXPECT_EQ(agent.GetPresets(kDevice, true), SPresetList{});
    EXPECT_EQ(emitted.Take(), std::vector<std::string>{"GetPresetsFinished 1036"});
    const std::string text = progress.Text();
    // Only the text from "RPC" on is compared, so whatever comes before it is not checked.
    EXPECT_EQ(text.substr(text.find("RPC")), "RPC Failed, error code:1036, error info:busy");
}

TEST_F(TwoXPtz, PresetPatrolAndAutoPanCommandsSignalTheirCodes)
{
    // Each command carries its label, its call, the form the fake should read and the signal it
    // should emit.
    struct Command {
        const char* operation;  // fault target is always ptzControl
        std::function<void(TwoXAgent&)> send;
        std::string form;
        const char* signal;  // null: none
    };
    // Going to a preset is the only one of these commands that emits no signal.
    const std::vector<Command> commands = {
        {"go to preset", [](TwoXAgent& a) { a.SendGotoPreset(kDevice, kHeader, 4); }, PtzForm("PresetGo", "presetNo=4"),
         nullptr},
        {"set preset", [](TwoXAgent& a) { a.SendSetPreset(kDevice, kHeader, 5, QString::fromUtf8("T\xC3\xBCr 2")); },
         PtzForm("PresetSet", "presetNo=5 presetName=T\\u{fc}r\\u{20}2"), "SetPresetsFinished"},
        {"clear preset", [](TwoXAgent& a) { a.SendClearPreset(kDevice, kHeader, 6); },
         PtzForm("PresetClear", "presetNo=6"), "RemovePresetsFinished"},
        {"start patrol", [](TwoXAgent& a) { a.SendStartPatrol(kDevice, kHeader, 2); },
         PtzForm("PatrolGo", "patrolIndex=2"), "StartPatrolFinished"},
        {"stop patrol", [](TwoXAgent& a) { a.SendStopPatrol(kDevice, kHeader); }, PtzForm("PatrolStop", ""),
         "StopPatrolFinished"},
        {"start auto pan", [](TwoXAgent& a) { a.SendStartAutoPan(kDevice, kHeader); }, PtzForm("AutoPan", ""),
         "StartAutoPanFinished"},
        {"stop auto pan", [](TwoXAgent& a) { a.SendStopAutoPan(kDevice, kHeader); }, PtzForm("AutoPanStop", ""),
         "StopAutoPanFinished"},
    };
    std::vector<std::string> expectedForms;
    // Two passes over the same commands: first all succeed, then the fault on ptzControl makes all
    // of them fail, since every one travels as a ptzControl request.
    for (bool fail : {false, true}) {
        if (fail)
            fake.SetFault("ptzControl", ErrorDataFault(1017, "motor busy"));
        for (const Command& c : commands) {
            SCOPED_TRACE(std::string(c.operation) + (fail ? " failing" : ""));
            const xatest::ProgressCapture progress;
            c.send(agent);
            // The form is expected on the failing pass too: the fake reads and records the request
            // before answering with the fault.
            expectedForms.push_back(c.form);
            const std::string code = fail ? "1017" : "1000";
            EXPECT_EQ(emitted.Take(),
                      c.signal ? std::vector<std::string>{std::string(c.signal) + " " + code} : std::vector<std::string>{});
            // Success writes no progress; a failure writes exactly one RPC line with the fault's
            // code and text.
            EXPECT_EQ(progress.Text(), fail ? "RPC Failed, error code:1017, error info:motor busy" : "");
        }
    }
    EXPECT_EQ(Forms(), expectedForms);
}

TEST_F(TwoXPtz, PatrolReadsAndWrites)
{
    xatest::FakeRecordingReplies replies;
    // Nine distinct limits, so the logged line shows each one in its place.
    rs::PtzPatrolParameterLimit& limit = replies.getPtzPatrolParameterLimit.limit;
    limit.maxPatrolNameLength = 32;
    limit.maxPatrolAmount = 8;
    limit.maxPresetAmountPerPatrol = 16;
    limit.maxPresetDuration = 60;
    limit.minPresetDuration = 2;
    limit.defaultPresetDuration = 5;
    limit.maxPatrolIdleTime = 300;
    limit.minPatrolIdleTime = 20;
    limit.defaultPatrolIdleTime = 40;
    replies.getPtzPatrolStatus.presentStatus.doingPatrol = true;
    replies.getPtzPatrolStatus.presentStatus.appliedPatrolIndex = 3;
    rs::PatrolItem north;
    north.name = "Nord\xC3\xA9";
    north.autoContiuePatrol = true;
    north.patrolIdleTime = 30;
    // North gets two stops, 1 for 5 and 4 for 10; south gets none, to check an empty preset list
    // both ways.
    for (const auto& [no, duration] : std::vector<std::pair<int, unsigned>>{{1, 5}, {4, 10}}) {
        rs::PresetItem stop;
        stop.presetNo = no;
        stop.presetDuration = duration;
        north.presetList.item.push_back(stop);
    }
    rs::PatrolItem south;
    south.name = "south";
    south.autoContiuePatrol = false;
    south.patrolIdleTime = 60;
    replies.getPtzPatrol.patrolList.item = {north, south};
    fake.SetReplies(replies);

    agent.FetchPatrolConstraints(kDevice);
    agent.FetchPatrolStatus(kDevice);
    agent.FetchPatrolSettings(kDevice);
    SPatrolSettings settings;
    settings.patrols.append({QString::fromUtf8("Nord\xC3\xA9"), true, 30, {{1, 5}, {4, 10}}});
    settings.patrols.append({"south", false, 60, {}});
    // The settings are passed by pointer and written as one setPtzPatrol with both patrols.
    agent.SendPatrolSettings(kDevice, &settings);
    const SPatrolSettings empty;
    // An empty settings object still sends a request, an empty patrolList, and still emits a
    // success signal.
    agent.SendPatrolSettings(kDevice, &empty);

    const std::string ids = "1000," + kTargetText + ",7";
    EXPECT_EQ(emitted.Take(), (std::vector<std::string>{
                                  "GetPatrolConstraintsFinished " + ids + " 32,8,16,60,2,5,300,20,40",
                                  "GetPatrolStatusFinished " + ids + " true,3",
                                  "GetPatrolSettingsFinished " + ids + " Nord\xC3\xA9/auto/30:1@5;4@10; south/hold/60:",
                                  "SetPatrolSettingsFinished " + ids,
                                  "SetPatrolSettingsFinished " + ids,
                              }));
    const std::vector<std::string> forms = Forms();
    // Asserted first so the indexed checks below cannot read past the end.
    ASSERT_EQ(forms.size(), 5u);
    EXPECT_EQ(forms[0], MotorForm("getPtzPatrolParameterLimit"));
    EXPECT_EQ(forms[1], MotorForm("getPtzPatrolStatus"));
    EXPECT_EQ(forms[2], MotorForm("getPtzPatrol"));
    EXPECT_EQ(forms[3], MotorForm("setPtzPatrol",
                                  "patrolList(item(name=Nord\\u{e9} autoContiuePatrol=true patrolIdleTime=30 "
                                  "presetList(item(presetNo=1 presetDuration=5) item(presetNo=4 presetDuration=10))) "
                                  "item(name=south autoContiuePatrol=false patrolIdleTime=60 presetList))"));
    EXPECT_EQ(forms[4], MotorForm("setPtzPatrol", "patrolList"));

    // Failed reads signal the server's code with the defaults.
    for (const char* operation : {"getPtzPatrolParameterLimit", "getPtzPatrolStatus", "getPtzPatrol", "setPtzPatrol"})
        fake.SetFault(operation, ErrorDataFault(1004, "session not found"));
    const xatest::ProgressCapture progress;
    agent.FetchPatrolConstraints(kDevice);
    agent.FetchPatrolStatus(kDevice);
    agent.FetchPatrolSettings(kDevice);
    agent.SendPatrolSettings(kDevice, &settings);
    const std::string failed = "1004," + kTargetText + ",7";
    // Failed reads still signal, carrying the server's code and the agent's defaults: limits
    // 64,4,32,99,1,3,600,10,30, status false,0 and no patrols.
    EXPECT_EQ(emitted.Take(), (std::vector<std::string>{
                                  "GetPatrolConstraintsFinished " + failed + " 64,4,32,99,1,3,600,10,30",
                                  "GetPatrolStatusFinished " + failed + " false,0",
                                  "GetPatrolSettingsFinished " + failed,
                                  "SetPatrolSettingsFinished " + failed,
                              }));
    std::string texts;
    // One RPC line per failed call, four in all, with nothing between them.
    for (int i = 0; i < 4; ++i)
        texts += "RPC Failed, error code:1004, error info:session not found";
    EXPECT_EQ(progress.Text(), texts);
}

TEST_F(TwoXPtz, SpeedParameterTextPassesUnchanged)
{
    // The server's own document, returned and sent as it stands.
    const std::string document = "<speedSetting><pan level=\"3\">fast</pan><tilt>2</tilt></speedSetting>";
    xatest::FakeRecordingReplies replies;
    // The replies keep a char pointer into this string's buffer, so it must outlive every fetch
    // below.
    std::string resultText = document;
    replies.getPTZSpeedParameter.resultXMLString = resultText.data();
    fake.SetReplies(replies);

    agent.FetchPTZSpeedParameter(kDevice, 222, 3);
    // The same document is sent back as a QString.
    agent.SendPTZSpeedParameter(kDevice, 222, 3, QString::fromStdString(document));
    const std::string ids = "1000," + kTargetText + ",7";
    // The fetched text reaches the signal byte for byte, with camera 222 and profile 3 echoed.
    EXPECT_EQ(emitted.Take(), (std::vector<std::string>{"GetPTZSpeedParameterFinished " + ids + " 222,3 " + document,
                                                         "SetPTZSpeedParameterFinished " + ids + " 222,3"}));
    // Both speed requests name the motor element ptzId, and the sent document arrives as XML child
    // elements of inputXMLString, as ElementTree parsed them.
    EXPECT_EQ(Forms(), (std::vector<std::string>{
                           MotorForm("getPTZSpeedParameter", "cameraId=222 streamProfileId=3", "ptzId"),
                           MotorForm("setPTZSpeedParameter",
                                     "cameraId=222 streamProfileId=3 "
                                     "inputXMLString(speedSetting(pan{level=3}=fast tilt=2))",
                                     "ptzId"),
                       }));

    fake.SetFault("getPTZSpeedParameter", ErrorDataFault(1020, "no ptz"));
    fake.SetFault("setPTZSpeedParameter", ErrorDataFault(1020, "no ptz"));
    const xatest::ProgressCapture progress;
    agent.FetchPTZSpeedParameter(kDevice, 222, 3);
    agent.SendPTZSpeedParameter(kDevice, 222, 3, QString::fromStdString(document));
    const std::string failed = "1020," + kTargetText + ",7";
    // A failed read signals an empty text, hence the trailing space; the camera and profile are
    // still echoed.
    EXPECT_EQ(emitted.Take(), (std::vector<std::string>{"GetPTZSpeedParameterFinished " + failed + " 222,3 ",
                                                         "SetPTZSpeedParameterFinished " + failed + " 222,3"}));
    // The write logs its "Send set speed request" line before the RPC failure and no "Finished"
    // line; the failed read logs only the failure.
    EXPECT_EQ(progress.Text(), "RPC Failed, error code:1020, error info:no ptz"
                               "Send set speed request to server.RPC Failed, error code:1020, error info:no ptz");
}

TEST_F(TwoXPtz, ControlLockGivesFourOutcomes)
{
    struct Case {
        bool lock;
        bool fail;
        std::string expected;
        const char* operation;
    };
    const std::string ids = kTargetText + ",7 ";
    // Success reports the requested state; failure reports the opposite, the state left in place.
    // byThisCall is true only for a successful lock.
    const Case cases[] = {
        {true, false, ids + "true PTZ was lock true", "lockPtzMotor"},
        {false, false, ids + "false PTZ was unlock false", "unlockPtzMotor"},
        {true, true, ids + "false PTZ was unlock false", "lockPtzMotor"},
        {false, true, ids + "true PTZ was lock false", "unlockPtzMotor"},
    };
    std::vector<std::string> expectedForms;
    // The faults are never cleared, so the successful cases must come before the failing ones; the
    // failing unlock sets its own fault.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + (c.fail ? " failing" : ""));
        if (c.fail)
            fake.SetFault(c.operation, ErrorDataFault(1040, "locked by another user"));
        agent.SendPTZControlLock(kDevice, c.lock);
        expectedForms.push_back(MotorForm(c.operation));
        EXPECT_EQ(emitted.Take(), std::vector<std::string>{"SetPTZControlLockFinished " + c.expected});
    }
    // Failing lock calls still reach the fake, so all four requests are expected.
    EXPECT_EQ(Forms(), expectedForms);
}

TEST_F(TwoXPtz, UnreachableServerGivesCode28)
{
    // A port with nothing listening, so every request fails to connect.
    xatest::ClosedPort closed;
    agent.SetConnection("127.0.0.1", closed.Port(), kOriginal, kTarget);
    const xatest::ProgressCapture progress;
    // Set preset and lock signal the failure; home signals nothing but still writes its progress
    // line.
    agent.SendSetPreset(kDevice, kHeader, 1, "one");
    agent.SendPTZControlLock(kDevice, true);
    agent.SendPtzHome(kDevice, kHeader);
    // The lock falls back to reporting unlocked, just as with a server fault.
    EXPECT_EQ(emitted.Take(), (std::vector<std::string>{"SetPresetsFinished 28", "SetPTZControlLockFinished " +
                                                                                       kTargetText +
                                                                                       ",7 false PTZ was unlock false"}));
    // One retCode line per call, three in all, without the errorData text since no reply arrived.
    EXPECT_EQ(progress.Text(), "RPC Failed, retCode:28RPC Failed, retCode:28RPC Failed, retCode:28");
}

using xatest::recording::RawPeer;

// The three short reads give up on a silent server after their 2-second
// time-outs (well before the ordinary 15 s) and signal a failure with their
// defaults.
TEST_F(TwoXPtz, ShortReadsGiveUpOnASilentServer)
{
    // A peer that accepts the connection and never answers.
    RawPeer silent("");
    ASSERT_TRUE(silent.IsListening());
    agent.SetConnection("127.0.0.1", silent.Port(), kOriginal, kTarget);
    const std::vector<std::function<void()>> reads = {
        [&] { agent.FetchPresets(kDevice); },
        [&] { agent.FetchPatrolStatus(kDevice); },
        [&] { agent.FetchPatrolSettings(kDevice); },
    };
    // Each read must wait at least about its 2-second time-out and must return well before 14
    // seconds.
    for (const auto& read : reads) {
        const auto start = std::chrono::steady_clock::now();
        read();
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(1900));
        EXPECT_LT(waited, std::chrono::seconds(14));
    }
    const std::vector<std::string> lines = emitted.Take();
    ASSERT_EQ(lines.size(), 3u);
    // The preset read signals some code other than success.
    EXPECT_NE(lines[0], "GetPresetsFinished 1000");
    EXPECT_EQ(lines[1].rfind("GetPatrolStatusFinished ", 0), 0u);
    // The status read falls back to false,0.
    EXPECT_EQ(lines[1].substr(lines[1].size() - 8), " false,0");
    // The settings line ends with the ids, so no patrol was reported.
    EXPECT_EQ(lines[2].substr(lines[2].size() - kTargetText.size() - 2), kTargetText + ",7");
    // Without waiting the call returns the cache, which the failed fetch left empty; TearDown
    // stops the thread before any fetch it queued can emit.
    EXPECT_EQ(agent.GetPresets(kDevice, false), SPresetList{});
    // Stopped before the test ends.
    silent.Stop();
}

// Replies the fake's binding cannot write: members left out keep their
// defaults; a reply longer than the context allows fails with the fetch's
// defaults.
TEST_F(TwoXPtz, RepliesMissingMembersOrBeyondTheLimits)
{
    // Builds a reply with one preset, number 2, whose name is nameLength copies of 'a', with
    // setPresetByIndex true.
    const auto longReply = [](std::size_t nameLength) {
        return "<np:getPtzPresetResponse><setPresetByIndex>true</setPresetByIndex><physicalPresets><physicalPreset>"
               "<presetNo>2</presetNo><presetName>" + std::string(nameLength, 'a') + "</presetName></physicalPreset>"
               "</physicalPresets></np:getPtzPresetResponse>";
    };
    struct Case {
        const char* name;
        std::string body;
        bool succeeds;
        SPresetList expected;
    };
    // The first case leaves out the flag and the name, which come back as false and empty. The
    // second stays 4096 bytes under the reply cap, leaving room for the envelope and headers
    // around the name. The third goes 1024 over and must fail with an empty list.
    const Case cases[] = {
        {"flag and names left out",
         "<np:getPtzPresetResponse><physicalPresets><physicalPreset><presetNo>2</presetNo></physicalPreset>"
         "</physicalPresets></np:getPtzPresetResponse>",
         true, {false, {{2, ""}}}},
        {"long, within the reply cap", longReply(xaagent::kSoapReplyBytes - 4096), true,
         {true, {{2, QString(int(xaagent::kSoapReplyBytes - 4096), 'a')}}}},
        {"longer than the reply cap", longReply(xaagent::kSoapReplyBytes + 1024), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new peer with one canned HTTP response, and the agent is pointed at
        // that peer's port.
        RawPeer peer(RawPeer::Response(RawPeer::Envelope(c.body)));
        agent.SetConnection("127.0.0.1", peer.Port(), kOriginal, kTarget);
        const SPresetList presets = agent.GetPresets(kDevice, true);
        EXPECT_EQ(presets, c.expected);
        const std::vector<std::string> lines = emitted.Take();
        ASSERT_EQ(lines.size(), 1u);
        // Exactly one signal per fetch; only the two parsable replies may report success.
        EXPECT_EQ(lines[0] == "GetPresetsFinished 1000", c.succeeds) << lines[0];
    }

    // A patrol item without its preset list, a status without its index.
    const std::string patrols =
        "<np:getPtzPatrolResponse><patrolList><item><name>p</name><autoContiuePatrol>true</autoContiuePatrol>"
        "<patrolIdleTime>9</patrolIdleTime></item></patrolList></np:getPtzPatrolResponse>";
    // The same canned-peer approach, for a patrol item with no preset list.
    RawPeer peer(RawPeer::Response(RawPeer::Envelope(patrols)));
    agent.SetConnection("127.0.0.1", peer.Port(), kOriginal, kTarget);
    agent.FetchPatrolSettings(kDevice);
    // The patrol is still reported, with no stops after the colon.
    EXPECT_EQ(emitted.Take(), std::vector<std::string>{"GetPatrolSettingsFinished 1000," + kTargetText + ",7 p/auto/9:"});

}

} // namespace
}  // namespace recording_server_agent_two_x_ptz_test
