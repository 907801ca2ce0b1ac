// The agent facade's PTZ, patrol, preset and output operations over the real
// agent library: the installation's recording server (its SOAP fake logs
// every PTZ and relay call) is connected, so each request reaches the wire.
// Patrol answers come back through the device manager's signals with the
// library's own result codes (1000: success).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "agent/api/IDeviceManager.h"
#include "station/bridge/XaAgentBinding.h"
#include "station/bridge/XaAgentFacade.h"
#include "tests/peers/soapmgmt/ScriptedServerGate.h"
#include "tests/station/bridge/agent/AgentInstallation.h"
#include "tests/station/bridge/agent/FacadeTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "xasp/PTZSettings.h"

using namespace xatest;
namespace rs = XavoVorunRecordingService;

namespace {

constexpr uint64_t kServer = AgentInstallation::kRecordingId;
constexpr uint64_t kInput = AgentInstallation::kInput;
constexpr uint64_t kRelay = AgentInstallation::kRelay;
constexpr uint64_t kHead = 17;
constexpr int kAgentResultOk = 1000;

class RealAgentPtz : public testing::Test {
protected:
    void SetUp() override
    {
        AgentTestApp();
        XaAgentBinding::SetLibraryPath(XA_AGENT_LIBRARY);
        ASSERT_TRUE(installation.IsListening());
        installation.ScriptRecordingSession();
        BeforeLogin();
        ASSERT_EQ(LogInToInstallation(facade, installation), kXaspResultOk);
        manager = facade.Dispatcher()->GetDeviceManager();
        // The device list and the recording server's connection come after
        // the login (some through the main thread's event loop).
        ASSERT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            IServerAgent* server = manager->GetServerAgent(kServer);
            return manager->GetDeviceAgent(kServer, kHead) != nullptr && server != nullptr
                   && server->GetConnectStatus() == IServerAgent::Connected;
        }));
        start = installation.Recording().Calls().size();
    }

    // What the installation must script before the login.
    virtual void BeforeLogin() {}

    // The library's address confirmation of the recording server must have
    // settled before its logout, which waits for it: the event loop runs
    // until the confirmation's own calls are done.
    void TearDown() override
    {
        WaitUntil([] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return false;
        }, 3000);
    }

    // The requests of `operation` since SetUp (or the last Take).
    std::vector<std::string> Take(const std::string& operation, size_t atLeast)
    {
        std::vector<std::string> found;
        WaitUntil(
            [&] {
                found.clear();
                const auto calls = installation.Recording().Calls();
                for (size_t i = start; i < calls.size(); ++i)
                    if (calls[i].operation == operation)
                        found.push_back(calls[i].request);
                return found.size() >= atLeast;
            },
            5000);
        return found;
    }

    void SetPtzReplies(bool doingPatrol, unsigned appliedIndex)
    {
        const auto preset = [](int number, const char* name) {
            rs::PhysicalPresetItem item;
            item.presetNo = number;
            item.presetName = name;
            return item;
        };
        replies.getPtzPreset.setPresetByIndex = true;
        replies.getPtzPreset.physicalPresets.physicalPreset = {preset(1, "door"), preset(2, "gate"),
                                                               preset(300, "roof"), preset(7, ""), preset(8, "")};
        rs::PatrolItem round;
        round.name = "a round whose name is longer than thirty-one bytes";
        const auto stop = [](int number, unsigned dwell) {
            rs::PresetItem item;
            item.presetNo = number;
            item.presetDuration = dwell;
            return item;
        };
        round.presetList.item = {stop(1, 4), stop(2, 9)};
        rs::PatrolItem empty;
        empty.name = "empty";
        replies.getPtzPatrol.patrolList.item = {round, empty};
        replies.getPtzPatrolStatus.presentStatus.doingPatrol = doingPatrol;
        replies.getPtzPatrolStatus.presentStatus.appliedPatrolIndex = appliedIndex;
        installation.Recording().SetReplies(replies);
    }

    AgentInstallation installation;
    CXaAgentFacde facade;
    IDeviceManager* manager = nullptr;
    size_t start = 0;
    FakeRecordingReplies replies;
    const XaspSessionRecord session{1, kServer, AgentInstallation::kCameraA};
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST_F(RealAgentPtz, CommandWordsDriveTheCamerasHead)
{
    struct Row {
        const char* word;
        const char* command;  // the xsi:type sent, or null for nothing
        std::vector<const char*> parts;
    };
    const std::vector<Row> rows = {
        {"PanLeft", "Continuous", {"<pan><direction>Left</direction>"}},
        {"TiltDown", "Continuous", {"<tilt><direction>Down</direction>"}},
        {"UpRight", "Continuous", {"<pan><direction>Right</direction>", "<tilt><direction>Up</direction>"}},
        {"ZoomWide", "Continuous", {"<zoom><direction>ZoomOut</direction>"}},
        {"ZoomTele ", nullptr, {}},
        {"xFocusNearly", "Continuous", {"<focus>"}},
        {"Home", "Home", {}},
        {"TiltPanStop", "Stop", {"<pan>", "<tilt>"}},
        {"PresetGo 5", "PresetGo", {"<presetNo>5</presetNo>"}},
        {"PresetGox", nullptr, {}},
        {"Patrol 1", "PatrolGo", {"<patrolIndex>0</patrolIndex>"}},
        {"Patrol 0", "PatrolStop", {}},
        {"panleft", nullptr, {}},
    };
    size_t sent = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        EXPECT_TRUE(facade.SendPTZCommand("u", row.word, session));
        if (row.command == nullptr)
            continue;
        ++sent;
        const auto calls = Take("ptzControl", sent);
        ASSERT_EQ(calls.size(), sent);
        const std::string& request = calls.back();
        EXPECT_TRUE(Contains(request, std::string("xsi:type=\"") + row.command + "\"")) << request;
        // Target server, the camera's device id, profile 0.
        EXPECT_TRUE(Contains(request, "<ptzMotorId server=\"5\" device=\"")) << request;
        EXPECT_TRUE(Contains(request, "<cameraId>13</cameraId><streamProfileId>0</streamProfileId>")) << request;
        for (const char* part : row.parts)
            EXPECT_TRUE(Contains(request, part)) << request;
    }
    EXPECT_TRUE(facade.SendJoystickPTZ("u", session, 1, -2, 3));
    const auto calls = Take("ptzControl", sent + 1);
    ASSERT_EQ(calls.size(), sent + 1);
    EXPECT_TRUE(Contains(calls.back(), "xsi:type=\"Joystick\"")) << calls.back();
    EXPECT_TRUE(Contains(calls.back(), "<tilt><direction>Down</direction><speedLevel>2</speedLevel>"))
        << calls.back();

    // A camera without a head, and an unknown one: nothing is sent.
    const XaspSessionRecord noHead{1, kServer, AgentInstallation::kCameraB};
    const XaspSessionRecord unknown{1, kServer, 99};
    for (const auto& other : {noHead, unknown}) {
        EXPECT_FALSE(facade.SendPTZCommand("u", "PanLeft", other));
        EXPECT_FALSE(facade.SendJoystickPTZ("u", other, 1, 1, 1));
        CPTZSettings settings;
        CPTZSettingsExt capabilities;
        EXPECT_FALSE(facade.GetPatrolStatus("u", "", other, settings, capabilities));
    }
    EXPECT_EQ(Take("ptzControl", sent + 1).size(), sent + 1);
}

TEST_F(RealAgentPtz, PatrolStatusFillsThePTZSettingsAndReadsPresetsOncePer15Seconds)
{
    SetPtzReplies(true, 0);
    std::atomic<uint64_t> tick{1000000};
    facade.SetTickSource([&] { return tick.load(); });

    CPTZSettings settings;
    CPTZSettingsExt capabilities;
    settings.PresetSet[9] = 1;
    ASSERT_TRUE(facade.GetPTZInfo("u", "", session, settings, capabilities));
    EXPECT_EQ(settings.PTZEnable, 1);
    EXPECT_EQ(settings.CameraType, 100);
    // 1, 2 and 300 (the unnamed ones at the end are dropped); 300 has no slot.
    EXPECT_EQ(settings.MaxPresetNumber, 3);
    EXPECT_EQ(settings.SetPresetByIndex, 1);
    for (int number = 0; number < CPTZSettings::kPresetCount; ++number)
        EXPECT_EQ(settings.PresetSet[number], number == 1 || number == 2 ? 1 : 0) << number;
    EXPECT_EQ(settings.PresetName[1], "door");
    EXPECT_EQ(settings.PresetName[2], "gate");
    const XaspPatrolSetting& patrol = settings.PatrolSetting;
    EXPECT_EQ(patrol.groups[0].pointCount, 2);
    EXPECT_EQ(patrol.groups[0].points[0], 1);
    EXPECT_EQ(patrol.groups[0].points[1], 2);
    EXPECT_EQ(patrol.groups[0].period, 4);
    EXPECT_EQ(patrol.groups[0].name, std::string("a round whose name is longer than thirty-one bytes").substr(0, 31));
    EXPECT_EQ(patrol.groups[1].pointCount, 0);
    EXPECT_EQ(patrol.groups[1].name, "empty");
    EXPECT_EQ(patrol.enable, 1);
    EXPECT_EQ(patrol.activeGroupIndex, 0);
    EXPECT_EQ(patrol.eventTriggerGroupIndex, -1);
    EXPECT_FALSE(capabilities.OffersAutoPan());
    EXPECT_EQ(Take("getPtzPreset", 1).size(), 1u);

    // Within 15 s the presets come from the cache; after, from the server.
    tick += 14999;
    ASSERT_TRUE(facade.GetPatrolStatus("u", "", session, settings, capabilities));
    EXPECT_EQ(Take("getPtzPreset", 2).size(), 1u);
    EXPECT_EQ(Take("getPtzPatrol", 2).size(), 1u);
    tick += 1;
    ASSERT_TRUE(facade.GetPatrolStatus("u", "", session, settings, capabilities));
    EXPECT_EQ(Take("getPtzPreset", 2).size(), 2u);

    // A patrol index beyond the groups read counts as none.
    SetPtzReplies(true, 3);
    ASSERT_TRUE(facade.GetPatrolStatus("u", "", session, settings, capabilities));
    EXPECT_EQ(settings.PatrolSetting.activeGroupIndex, -1);
}

TEST_F(RealAgentPtz, UnansweredPatrolWaitsEndWithFalseAndForeignAnswersAreIgnored)
{
    SetPtzReplies(false, 0);
    facade.SetPatrolWaitMs(300);
    // The server holds back its patrol status answer; meanwhile answers for
    // another head and for another server arrive, which the facade must not
    // take as its own.
    std::atomic<bool> hold{true};
    installation.Recording().SetGate([&](const FakeRequestInfo& info) {
        if (info.operation == "getPtzPatrolStatus") {
            SPatrolStatus running;
            running.doingPatrol = true;
            emit manager->GetPatrolStatusFinished(kAgentResultOk, kServer, kHead + 1, running);
            emit manager->GetPatrolStatusFinished(kAgentResultOk, kServer + 1, kHead, running);
            while (hold)
                QThread::msleep(5);
        }
        return FakeGateVerdict{};
    });
    CPTZSettings settings;
    CPTZSettingsExt capabilities;
    EXPECT_FALSE(facade.GetPatrolStatus("u", "", session, settings, capabilities));
    hold = false;
    installation.Recording().SetGate({});

    // The same reading answered in time: the patrol is not running.
    facade.SetPatrolWaitMs(CXaAgentFacde::kDefaultPatrolWaitMs);
    ASSERT_TRUE(facade.GetPatrolStatus("u", "", session, settings, capabilities));
    EXPECT_EQ(settings.PatrolSetting.enable, 0);
    EXPECT_EQ(settings.PatrolSetting.activeGroupIndex, -1);

    // A failed reading counts as no patrol running, whatever the reply held.
    SetPtzReplies(true, 0);
    installation.Recording().SetFault("getPtzPatrolStatus", ScriptedServerGate::ErrorDataFault(1234, "busy"));
    ASSERT_TRUE(facade.GetPatrolStatus("u", "", session, settings, capabilities));
    EXPECT_EQ(settings.PatrolSetting.enable, 0);
    EXPECT_EQ(settings.PatrolSetting.activeGroupIndex, -1);
    installation.Recording().ClearFault("getPtzPatrolStatus");
    ASSERT_TRUE(facade.GetPatrolStatus("u", "", session, settings, capabilities));
    EXPECT_EQ(settings.PatrolSetting.enable, 1);
    EXPECT_EQ(settings.PatrolSetting.activeGroupIndex, 0);
}

// Outputs: the user's role is read at the login, with or without output
// right 300 (kind 15) and right 700 (kind 14) for the relay.
template <bool Granted>
class RealAgentOutput : public RealAgentPtz {
protected:
    void BeforeLogin() override { installation.ScriptOutputRights(Granted); }

    // The identities of the relay, the input and the relay under another
    // management server's key.
    std::vector<DeviceUniqueId> Identities() const
    {
        const std::string key = installation.ManagementHost() + ":" + std::to_string(installation.ManagementPort());
        std::vector<DeviceUniqueId> ids(3);
        ids[0].Set(key, kServer, kRelay);
        ids[1].Set(key, kServer, kInput);
        ids[2].Set("10.0.0.1:80", kServer, kRelay);
        return ids;
    }
};
using RealAgentOutputGranted = RealAgentOutput<true>;
using RealAgentOutputRefused = RealAgentOutput<false>;

TEST_F(RealAgentOutputGranted, AnOutputIsSetOnlyOnTheRequestedRelay)
{
    const std::vector<DeviceUniqueId> ids = Identities();
    EXPECT_FALSE(facade.XASPForceOutput("u", 0, "", 1, true, 0, ids[1]));
    EXPECT_FALSE(facade.XASPForceOutput("u", 0, "", 1, true, 0, ids[2]));
    EXPECT_TRUE(facade.XASPForceOutput("u", 0, "", 1, true, 0, ids[0]));
    EXPECT_TRUE(facade.XASPForceOutput("u", 0, "", 1, false, 0, ids[0]));
    const auto calls = Take("outputRelayControl", 2);
    ASSERT_EQ(calls.size(), 2u);
    const std::string relay = "<outputRelayId server=\"5\" device=\"16\"";
    EXPECT_TRUE(Contains(calls[0], relay)) << calls[0];
    EXPECT_TRUE(Contains(calls[0], "<turnOn>true</turnOn>")) << calls[0];
    EXPECT_TRUE(Contains(calls[1], relay)) << calls[1];
    EXPECT_TRUE(Contains(calls[1], "<turnOn>false</turnOn>")) << calls[1];
}

TEST_F(RealAgentOutputRefused, WithoutTheOutputRightsNothingReachesTheRelay)
{
    for (const DeviceUniqueId& id : Identities())
        EXPECT_FALSE(facade.XASPForceOutput("u", 0, "", 1, true, 0, id));
    // A preset reading queued on the server after them has come back only
    // when every request queued before it has gone out.
    CPTZSettings settings;
    CPTZSettingsExt capabilities;
    facade.GetPatrolStatus("u", "", session, settings, capabilities);
    ASSERT_EQ(Take("getPtzPreset", 1).size(), 1u);
    for (const FakeRecordingCall& call : installation.Recording().Calls())
        EXPECT_NE(call.operation, "outputRelayControl");
}
