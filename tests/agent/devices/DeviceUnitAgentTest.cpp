// The device unit agent (status records applied to its channels, the
// connection passed to every channel, the lists and the unit's answers) and
// the PTZ and digital I/O agents forwarding to the recording server.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "agent/api/ICameraAgent.h"
#include "agent/api/IIVSAgent.h"
#include "agent/api/IMetadataAgent.h"
#include "agent/devices/CameraAgent.h"
#include "agent/devices/DIOAgent.h"
#include "agent/devices/DeviceUnitAgent.h"
#include "agent/devices/IVSAgent.h"
#include "agent/devices/MetadataAgent.h"
#include "agent/devices/PTZAgent.h"
#include "tests/agent/devices/FakeDeviceUnitRpcMediator.h"

namespace {

// The ids are picked so each signal line reads as name, server 7, channel id and flag; 7 is the
// third SetConnection argument, which the connection test reads back as the original server id,
// and the fourth, 8, appears in no expected signal line.
constexpr qulonglong kServer = 7;
constexpr qulonglong kCamera = 11;
constexpr qulonglong kInput = 21;
constexpr qulonglong kOutput = 22;
constexpr qulonglong kPtz = 31;

// Sets the device id and returns the same agent, so a channel gets its id and is attached in one
// expression; the id must be set before attaching, since the unit matches status children and
// orders and replaces cameras by id.
template <typename Agent>
Agent& WithId(Agent& agent, qulonglong id)
{
    agent.SetDeviceId(id);
    return agent;
}

// A unit of server 7 with one camera, one input, one output and one PTZ
// head; every signal the unit emits is kept as one line.
struct UnitFixture {
    // Declared first so it is destroyed last, as every channel below keeps its address; the unit
    // is likewise declared before the channels built with a pointer to it.
    xatest::FakeDeviceUnitRpcMediator requests;
    CDeviceUnitAgent unit;
    CCameraAgent camera{&requests};
    // The first argument true makes an input and false an output, as IsInput confirms in the
    // DIOAgent test at the end.
    CDIOAgent input{true, &unit, &requests};
    CDIOAgent output{false, &unit, &requests};
    CPTZAgent ptz{&unit, &requests};
    // Filled by the handlers connected in the constructor, one line per emitted signal, in
    // emission order.
    std::vector<std::string> signalLines;

    UnitFixture()
    {
        // Channels are attached before SetConnection because a connection only reaches channels
        // attached when it is set, as the connection test shows after DetachAll.
        unit.AttachCameraAgent(&WithId(camera, kCamera));
        unit.AttachDigitalIOAgent(&WithId(input, kInput));
        unit.AttachDigitalIOAgent(&WithId(output, kOutput));
        unit.AttachPTZAgent(&WithId(ptz, kPtz));
        unit.SetConnection("10.0.0.5", 8080, kServer, 8);
        // Formats one signal as name, server, device and flag; std::to_string turns the bool into
        // 1 or 0, so a recording start on camera 11 reads "Recording 7 11 1".
        const auto line = [this](const char* name, qulonglong server, qulonglong device, bool on) {
            signalLines.push_back(std::string(name) + " " + std::to_string(server) + " " + std::to_string(device) +
                                  " " + std::to_string(on));
        };
        // Handlers are connected only after attaching and SetConnection, so signalLines holds just
        // what later calls emit; a connection made without a context object lasts until the unit
        // is destroyed.
        QObject::connect(&unit, &CDeviceUnitAgent::UpdateConnectionStatus,
                         [line](qulonglong s, qulonglong d, bool on) { line("Connection", s, d, on); });
        QObject::connect(&unit, &CDeviceUnitAgent::StartRecording,
                         [line](qulonglong s, qulonglong d, bool on) { line("Recording", s, d, on); });
        QObject::connect(&unit, &CDeviceUnitAgent::StartSecondStreamRecording,
                         [line](qulonglong s, qulonglong d, bool on) { line("SecondStream", s, d, on); });
        QObject::connect(&unit, &CDeviceUnitAgent::StartManualRecording,
                         [line](qulonglong s, qulonglong d, bool on) { line("Manual", s, d, on); });
        QObject::connect(&unit, &CDeviceUnitAgent::IOStateUpdated,
                         [line](qulonglong s, qulonglong d, bool on) { line("IO", s, d, on); });
        // The lock signal also carries a message, written between single quotes so an empty one
        // shows as ''; every expected lock line in these tests has an empty message.
        QObject::connect(&unit, &CDeviceUnitAgent::UpdatePTZControlLock,
                         [this](qulonglong s, qulonglong d, bool on, const QString& message) {
                             signalLines.push_back("Lock " + std::to_string(s) + " " + std::to_string(d) + " " +
                                                   std::to_string(on) + " '" + message.toStdString() + "'");
                         });
    }

    // Every state the status can change, on one line.
    std::string States() const
    {
        // Bools stream as 1 and 0 because no boolalpha is set, and the fixed layout lets each row
        // compare all changeable states in one EXPECT_EQ.
        std::ostringstream text;
        text << "cam c=" << camera.IsConnected() << " r=" << camera.IsRecording()
             << " r2=" << camera.IsSecondStreamRecording() << " m=" << camera.IsManualRecording()
             << " lens=" << camera.GetLensSetting() << " sdk=" << camera.GetLensSdkId() << "; in=" << input.GetState()
             << " out=" << output.GetState() << "; lock=" << ptz.IsControlLocked()
             << " self=" << ptz.IsControlLockedBySelf();
        return text.str();
    }
};

// The states of a freshly built fixture: camera connected, lens setting -1, SDK id 0 and nothing
// else set; rows whose node must change nothing expect this line back.
const char* const kStart = "cam c=1 r=0 r2=0 m=0 lens=-1 sdk=0; in=0 out=0; lock=0 self=0";

// One row of the status table: the child's statuses, the signal lines and state line expected once
// the unit applies them, and the states set before the node arrives.
struct StatusCase {
    const char* name;
    // Device id given to the single child node; 99 matches no attached channel.
    qulonglong child;
    std::map<std::string, std::string> statuses;
    std::vector<std::string> signalLines;
    const char* states;
    // States before the node arrives.
    bool cameraConnected = true;
    bool ptzLocked = false;
    // Rows give these positionally after the states line, so a trailing true, false, true means
    // camera connected, head unlocked and self flag set.
    bool ptzBySelf = false;
    bool inputActive = false;
};

TEST(DeviceUnitAgent, StatusNodesSetChannelStatesAndEmitSignals)
{
    // The rows expect: lock 3804 locks the head and keeps the self flag as it was, 3805 clears
    // both, other values change nothing; trigger 3400 makes an input active and 3502 turns an
    // output on, anything else giving off, with an IO line either way; connection 3600 and 3601
    // emit only when the flag changes; record values 0 and 2 mean recording, 1 and 3 do not.
    const std::vector<StatusCase> cases = {
        {"lock 3804 keeps the own-lock flag", kPtz, {{"lock", "3804"}}, {"Lock 7 31 1 ''"},
         "cam c=1 r=0 r2=0 m=0 lens=-1 sdk=0; in=0 out=0; lock=1 self=1", true, false, true},
        {"lock 3804 without own lock", kPtz, {{"lock", "3804"}}, {"Lock 7 31 1 ''"},
         "cam c=1 r=0 r2=0 m=0 lens=-1 sdk=0; in=0 out=0; lock=1 self=0"},
        {"lock 3805 clears both flags", kPtz, {{"lock", "3805"}}, {"Lock 7 31 0 ''"}, kStart, true, true, true},
        {"other lock values are ignored", kPtz, {{"lock", "3806"}}, {},
         "cam c=1 r=0 r2=0 m=0 lens=-1 sdk=0; in=0 out=0; lock=1 self=1", true, true, true},
        {"trigger 3400 activates an input", kInput, {{"trigger", "3400"}}, {"IO 7 21 1"},
         "cam c=1 r=0 r2=0 m=0 lens=-1 sdk=0; in=1 out=0; lock=0 self=0"},
        {"trigger 3502 on an input is inactive", kInput, {{"trigger", "3502"}}, {"IO 7 21 0"}, kStart, true, false,
         false, true},
        {"trigger 3502 switches an output on", kOutput, {{"trigger", "3502"}}, {"IO 7 22 1"},
         "cam c=1 r=0 r2=0 m=0 lens=-1 sdk=0; in=0 out=1; lock=0 self=0"},
        {"trigger 3400 on an output is off, still announced", kOutput, {{"trigger", "3400"}}, {"IO 7 22 0"}, kStart},
        {"non-numeric trigger reads as 0", kInput, {{"trigger", "on"}}, {"IO 7 21 0"}, kStart, true, false, false,
         true},
        {"connection 3600 disconnects", kCamera, {{"connection", "3600"}}, {"Connection 7 11 0"},
         "cam c=0 r=0 r2=0 m=0 lens=-1 sdk=0; in=0 out=0; lock=0 self=0"},
        {"connection 3600 when already disconnected is silent", kCamera, {{"connection", "3600"}}, {},
         "cam c=0 r=0 r2=0 m=0 lens=-1 sdk=0; in=0 out=0; lock=0 self=0", false},
        {"connection 3601 reconnects", kCamera, {{"connection", "3601"}}, {"Connection 7 11 1"}, kStart, false},
        {"connection 3601 when connected is silent", kCamera, {{"connection", "3601"}}, {}, kStart},
        {"record 1 is not recording", kCamera, {{"record", "1"}}, {"Recording 7 11 0"}, kStart},
        {"record 2 is recording", kCamera, {{"record", "2"}}, {"Recording 7 11 1"},
         "cam c=1 r=1 r2=0 m=0 lens=-1 sdk=0; in=0 out=0; lock=0 self=0"},
        {"record 3 is not recording", kCamera, {{"record", "3"}}, {"Recording 7 11 0"}, kStart},
        {"non-numeric record reads as 0: recording", kCamera, {{"record", "yes"}}, {"Recording 7 11 1"},
         "cam c=1 r=1 r2=0 m=0 lens=-1 sdk=0; in=0 out=0; lock=0 self=0"},
        {"record2 2 records the second stream", kCamera, {{"record2", "2"}}, {"SecondStream 7 11 1"},
         "cam c=1 r=0 r2=1 m=0 lens=-1 sdk=0; in=0 out=0; lock=0 self=0"},
        {"recordingType 1 is manual", kCamera, {{"recordingType", "1"}}, {"Manual 7 11 1"},
         "cam c=1 r=0 r2=0 m=1 lens=-1 sdk=0; in=0 out=0; lock=0 self=0"},
        {"recordingType 0 is not manual", kCamera, {{"recordingType", "0"}}, {"Manual 7 11 0"}, kStart},
        {"lens keys set the lens values silently", kCamera, {{"Immervision-Setting", "5"}, {"immervisionSDKId", "12"}},
         {}, "cam c=1 r=0 r2=0 m=0 lens=5 sdk=12; in=0 out=0; lock=0 self=0"},
        {"non-numeric lens value reads as 0", kCamera, {{"Immervision-Setting", "wide"}}, {},
         "cam c=1 r=0 r2=0 m=0 lens=0 sdk=0; in=0 out=0; lock=0 self=0"},
        {"all camera keys in signal order", kCamera,
         {{"recordingType", "1"}, {"record2", "2"}, {"record", "2"}, {"connection", "3600"}},
         {"Connection 7 11 0", "Recording 7 11 1", "SecondStream 7 11 1", "Manual 7 11 1"},
         "cam c=0 r=1 r2=1 m=1 lens=-1 sdk=0; in=0 out=0; lock=0 self=0"},
        {"a child of another device changes nothing", 99,
         {{"lock", "3804"}, {"trigger", "3400"}, {"connection", "3600"}, {"record", "2"}, {"Immervision-Setting", "5"}},
         {}, kStart},
        {"keys read for other channel kinds are ignored", kCamera, {{"lock", "3804"}, {"trigger", "3400"}}, {},
         kStart},
    };
    // A fresh fixture per row keeps one row's states and signal lines from reaching the next;
    // SCOPED_TRACE names the row in any failure.
    for (const StatusCase& row : cases) {
        SCOPED_TRACE(row.name);
        UnitFixture fixture;
        // These presets must add no signal lines, since each row's expected lines hold only what
        // the node causes, as the reconnect row shows.
        fixture.camera.SetConnected(row.cameraConnected);
        // SetControlLock takes the lock, then the self flag: in the first row it leaves lock=0
        // self=1, and the node's 3804 then yields lock=1 self=1 with one Lock line.
        fixture.ptz.SetControlLock(row.ptzLocked, row.ptzBySelf);
        fixture.input.SetInputState(row.inputActive);
        // The unit's own node has id 5 and no statuses; its single child carries the row's device
        // id, which the unit matches against attached channels.
        SDeviceStatusNode node{5, {}, {SDeviceStatusNode{row.child, row.statuses, {}}}};

        fixture.unit.OnDeviceUnitStatus(node);

        // Whole vectors are compared, so order and count both matter; a row with {} expects that
        // nothing was emitted.
        EXPECT_EQ(fixture.signalLines, row.signalLines);
        EXPECT_EQ(fixture.States(), row.states);
    }
}

TEST(DeviceUnitAgent, StatusOfSeveralChannelsAppliesPtzThenIoThenCameras)
{
    UnitFixture fixture;
    // Children come out of order and with camera 11 twice; the expected lines put the PTZ lock
    // first, then input 21 before output 22 though the output's child comes first, then one camera
    // line.
    SDeviceStatusNode node{5,
                           {{"record", "2"}},
                           {{kCamera, {{"record", "2"}}, {}},
                            {kOutput, {{"trigger", "3502"}}, {}},
                            {kInput, {{"trigger", "3400"}}, {}},
                            {kPtz, {{"lock", "3805"}}, {}},
                            {kCamera, {{"record", "1"}}, {}}}};

    // Camera 11's first child says record 2, giving one Recording line with flag 1; its later
    // record 1 child would have given flag 0 and does not appear.
    fixture.unit.OnDeviceUnitStatus(node);

    // The first child of a device wins; the unit's own statuses are not read.
    EXPECT_EQ(fixture.signalLines,
              (std::vector<std::string>{"Lock 7 31 0 ''", "IO 7 21 1", "IO 7 22 1", "Recording 7 11 1"}));
    // Applying statuses changes local state and emits signals only; no request may go to the
    // recording server.
    EXPECT_TRUE(fixture.requests.Calls().empty());
}

// The expected values mean: leading blanks skipped, an optional sign, digits up to the first other
// character, 0 when no digit leads, and values beyond int clamped to INT_MAX or INT_MIN; this is
// why "yes" and "on" read as 0 in the table above.
TEST(DeviceUnitAgent, ReadStatusValueReadsLeadingDecimalDigits)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {"3804", 3804}, {" 42", 42}, {"-3", -3}, {"12abc", 12}, {"abc", 0},
        {"", 0},        {"+7", 7},   {"99999999999", INT_MAX},  {"-99999999999", INT_MIN}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(CDeviceUnitAgent::ReadStatusValue(text), value) << text;
}

// UpdateAttachedState locks or unlocks the head whose id matches, emitting one Lock line each
// time; an id with no head, 99 here, changes nothing and emits nothing.
TEST(DeviceUnitAgent, UpdateAttachedStateSetsTheLockOfThatHead)
{
    UnitFixture fixture;
    // Unlocked with the self flag already set, so locking must keep that flag and unlocking must
    // clear it with the lock.
    fixture.ptz.SetControlLock(false, true);

    fixture.unit.UpdateAttachedState(kPtz, true);
    EXPECT_TRUE(fixture.ptz.IsControlLocked());
    EXPECT_TRUE(fixture.ptz.IsControlLockedBySelf());
    fixture.unit.UpdateAttachedState(99, false);
    EXPECT_TRUE(fixture.ptz.IsControlLocked());
    fixture.unit.UpdateAttachedState(kPtz, false);
    EXPECT_FALSE(fixture.ptz.IsControlLocked());
    EXPECT_FALSE(fixture.ptz.IsControlLockedBySelf());

    EXPECT_EQ(fixture.signalLines, (std::vector<std::string>{"Lock 7 31 1 ''", "Lock 7 31 0 ''"}));
}

// Builds its own objects rather than the fixture so that all five channel kinds, metadata and IVS
// included, are attached.
TEST(DeviceUnitAgent, SetConnectionReachesEveryAttachedChannel)
{
    xatest::FakeDeviceUnitRpcMediator requests;
    CDeviceUnitAgent unit;
    CCameraAgent camera(&requests);
    CDIOAgent io(false, &unit, &requests);
    CPTZAgent ptz(&unit, &requests);
    CMetadataAgent metadata;
    CIVSAgent ivs;
    // ASSERT stops the test if an attach fails, since the checks below would otherwise look at a
    // channel the unit never held.
    ASSERT_TRUE(unit.AttachCameraAgent(&WithId(camera, 1)));
    ASSERT_TRUE(unit.AttachDigitalIOAgent(&WithId(io, 2)));
    ASSERT_TRUE(unit.AttachPTZAgent(&WithId(ptz, 3)));
    ASSERT_TRUE(unit.AttachMetadataAgent(&WithId(metadata, 4)));
    ASSERT_TRUE(unit.AttachIVSAgent(&WithId(ivs, 5)));

    // Arguments are host, port, original server id and target server id, in the order the getters
    // below read them back.
    unit.SetConnection("192.168.1.20", 9443, 70, 80);

    // The unit is checked alongside its channels, since it keeps the same connection it hands out.
    const std::vector<const CDeviceAgent*> agents = {&unit, &camera, &io, &ptz, &metadata, &ivs};
    for (const CDeviceAgent* agent : agents) {
        SCOPED_TRACE(agent->GetDeviceId());
        EXPECT_EQ(agent->GetHostAddress(), "192.168.1.20");
        EXPECT_EQ(agent->GetPort(), 9443);
        EXPECT_EQ(agent->GetOriginalServerId(), 70u);
        EXPECT_EQ(agent->GetTargetServerId(), 80u);
    }

    // After DetachAll the unit still takes a new connection but no channel does: the camera keeps
    // the host from before.
    unit.DetachAll();
    unit.SetConnection("10.1.1.1", 1, 2, 3);
    EXPECT_EQ(unit.GetHostAddress(), "10.1.1.1");
    EXPECT_EQ(camera.GetHostAddress(), "192.168.1.20");
}

TEST(DeviceUnitAgent, ListsAttachingAndTheUnitAnswers)
{
    xatest::FakeDeviceUnitRpcMediator requests;
    CDeviceUnitAgent unit;
    CCameraAgent high(&requests);
    CCameraAgent low(&requests);
    CCameraAgent replacement(&requests);
    CPTZAgent ptz(&unit, &requests);
    CDIOAgent io(true, &unit, &requests);
    CMetadataAgent metadata;
    CIVSAgent ivs;

    // Attaching null is refused with false and leaves every list empty.
    EXPECT_FALSE(unit.AttachCameraAgent(nullptr));
    EXPECT_FALSE(unit.AttachDigitalIOAgent(nullptr));
    EXPECT_FALSE(unit.AttachPTZAgent(nullptr));
    EXPECT_FALSE(unit.AttachMetadataAgent(nullptr));
    EXPECT_FALSE(unit.AttachIVSAgent(nullptr));
    EXPECT_TRUE(unit.GetCameraAgents().empty());
    EXPECT_FALSE(unit.HasPTZAgent());
    // The head sees the unit through the pointer it was built with, so both sides report no head
    // until it is attached.
    EXPECT_FALSE(ptz.UnitHasPTZAgent());

    unit.AttachCameraAgent(&WithId(high, 40));
    unit.AttachCameraAgent(&WithId(low, 12));
    // A second camera with id 40 replaces the first of that id rather than adding a third entry.
    unit.AttachCameraAgent(&WithId(replacement, 40));
    unit.AttachPTZAgent(&WithId(ptz, 3));
    unit.AttachDigitalIOAgent(&WithId(io, 4));
    unit.AttachMetadataAgent(&WithId(metadata, 5));
    unit.AttachIVSAgent(&WithId(ivs, 6));

    // Cameras come back ordered by device id, 12 before 40, not in attach order, and the replaced
    // camera is gone.
    EXPECT_EQ(unit.GetCameraAgents(), (std::vector<ICameraAgent*>{&low, &replacement}));
    EXPECT_EQ(unit.GetPTZAgents(), std::vector<IPTZAgent*>{&ptz});
    EXPECT_EQ(unit.GetDigitalIOAgents(), std::vector<IDIOAgent*>{&io});
    EXPECT_EQ(unit.GetMetadataAgents(), std::vector<IMetadataAgent*>{&metadata});
    EXPECT_EQ(unit.GetIVSAgents(), std::vector<IIVSAgent*>{&ivs});
    EXPECT_TRUE(unit.HasPTZAgent());
    EXPECT_TRUE(ptz.UnitHasPTZAgent());
    EXPECT_TRUE(ptz.GetUnitFlag());
    EXPECT_FALSE(ptz.GetUnitFlagB());
    EXPECT_TRUE(io.GetUnitFlag());

    // DetachAll empties every list and makes both the unit and the head report that no head is
    // attached.
    unit.DetachAll();
    EXPECT_FALSE(unit.HasPTZAgent());
    EXPECT_FALSE(ptz.UnitHasPTZAgent());
    EXPECT_TRUE(unit.GetCameraAgents().empty());
    EXPECT_TRUE(unit.GetIVSAgents().empty());

    // A new unit's kind is 0; the kind and both texts are stored as given and read back unchanged.
    EXPECT_EQ(unit.GetUnitKind(), 0);
    unit.SetUnitKind(1);
    unit.SetUnitTextA("lpr");
    unit.SetUnitTextB("plugin info");
    EXPECT_EQ(unit.GetUnitKind(), 1);
    EXPECT_EQ(unit.GetUnitTextA(), "lpr");
    EXPECT_EQ(unit.GetUnitTextB(), "plugin info");
}

// A head built with no unit and no mediator still answers: each listed capability, lock and unit
// flag is false and the motor id is 0.
TEST(PTZAgent, ANewHeadHasNoCapabilitiesAndNoLock)
{
    const CPTZAgent ptz(nullptr, nullptr);
    const std::vector<bool> flags = {
        ptz.SupportsPan(),        ptz.SupportsTilt(),          ptz.SupportsZoom(),        ptz.SupportsFocus(),
        ptz.SupportsPreset(),     ptz.SupportsAutoPan(),       ptz.SupportsAreaZoom(),    ptz.SupportsHome(),
        ptz.SupportsMove(),       ptz.SupportsContinuous(),    ptz.SupportsDynamicSpeed(), ptz.SupportsAutoFocus(),
        ptz.GetExtraCapabilityA(), ptz.GetExtraCapabilityB(),  ptz.IsControlLocked(),     ptz.IsControlLockedBySelf(),
        ptz.UnitHasPTZAgent(),    ptz.GetUnitFlag()};
    EXPECT_EQ(flags, std::vector<bool>(flags.size(), false));
    EXPECT_EQ(ptz.GetMotorId(), 0u);
}

TEST(PTZAgent, CapabilitySettersSetTheirOwnFlag)
{
    using Setter = void (CPTZAgent::*)(bool);
    using Getter = bool (CPTZAgent::*)() const;
    // Each setter is paired with its getter through member pointers, so one loop covers all
    // fourteen flags.
    const std::vector<std::pair<Setter, Getter>> pairs = {
        {&CPTZAgent::SetSupportPan, &CPTZAgent::SupportsPan},
        {&CPTZAgent::SetSupportTilt, &CPTZAgent::SupportsTilt},
        {&CPTZAgent::SetSupportZoom, &CPTZAgent::SupportsZoom},
        {&CPTZAgent::SetSupportFocus, &CPTZAgent::SupportsFocus},
        {&CPTZAgent::SetSupportPreset, &CPTZAgent::SupportsPreset},
        {&CPTZAgent::SetSupportAutoPan, &CPTZAgent::SupportsAutoPan},
        {&CPTZAgent::SetSupportAreaZoom, &CPTZAgent::SupportsAreaZoom},
        {&CPTZAgent::SetSupportHome, &CPTZAgent::SupportsHome},
        {&CPTZAgent::SetSupportMove, &CPTZAgent::SupportsMove},
        {&CPTZAgent::SetSupportContinuous, &CPTZAgent::SupportsContinuous},
        {&CPTZAgent::SetSupportDynamicSpeed, &CPTZAgent::SupportsDynamicSpeed},
        {&CPTZAgent::SetSupportAutoFocus, &CPTZAgent::SupportsAutoFocus},
        {&CPTZAgent::SetExtraCapabilityA, &CPTZAgent::GetExtraCapabilityA},
        {&CPTZAgent::SetExtraCapabilityB, &CPTZAgent::GetExtraCapabilityB}};
    // A fresh head per setter: after setting one flag, exactly that getter must read true and the
    // other thirteen false, so no setter writes another flag's field.
    for (size_t set = 0; set < pairs.size(); ++set) {
        CPTZAgent ptz(nullptr, nullptr);
        (ptz.*pairs[set].first)(true);
        for (size_t read = 0; read < pairs.size(); ++read)
            EXPECT_EQ((ptz.*pairs[read].second)(), read == set) << set << " " << read;
    }
    CPTZAgent ptz(nullptr, nullptr);
    // The value given to SetMotorInfo is what GetMotorId returns.
    ptz.SetMotorInfo(77);
    EXPECT_EQ(ptz.GetMotorId(), 77u);
}

TEST(PTZAgent, ForwardsWithTheGivenOrItsOwnDeviceId)
{
    xatest::FakeDeviceUnitRpcMediator requests;
    // A non-default answer, so the comparison shows GetPresets returns the mediator's list rather
    // than an empty one.
    requests.presets.setPresetByIndex = true;
    requests.presets.presets = {{3, "gate"}};
    CPTZAgent ptz(nullptr, &requests);
    ptz.SetDeviceId(31);

    // Calls that take a device id pass the given 99 through and ignore the head's own 31; patrol,
    // auto pan, speed parameter and lock calls take none and use 31.
    EXPECT_EQ(ptz.GetPresets(99, true), requests.presets);
    ptz.PtzJoystick(99, 1000, 5, 2, 1, -1, 0);
    ptz.PtzMove(99, 1000, 5, 2, 1, -1, 0, 1);
    ptz.PtzStop(99, 1000, 5, 2, true, false, true, false);
    ptz.PtzAutoFocus(99, 1000, 5, 2);
    ptz.PtzAreaZoom(99, 1000, 5, 2, 100, 50, 10, 20);
    ptz.PtzAreaZoomInView(99, 1000, 5, 2, 640, 480, 10, 20, 100, 50);
    ptz.PtzHome(99, 1000, 5, 2);
    ptz.SetPtzSpeedLevel(99, 40);
    ptz.GotoPreset(99, 1000, 5, 2, 3);
    ptz.SetPreset(99, 1000, 5, 2, 4, QStringLiteral("door"));
    ptz.RemovePreset(99, 1000, 5, 2, 4);
    ptz.GetPatrolConstraints();
    ptz.GetPatrolStatus();
    ptz.GetPatrolSettings();
    ptz.SetPatrolSettings(SPatrolSettings{});
    ptz.StartPatrol(1000, 5, 2, 6);
    ptz.StopPatrol(1000, 5, 2);
    ptz.StartAutoPan(1000, 5, 2);
    ptz.StopAutoPan(1000, 5, 2);
    ptz.GetPTZSpeedParameter(5, 2);
    ptz.SetPTZSpeedParameter(5, 2, QStringLiteral("speed=3"));
    ptz.SetPTZControlLock(true);

    EXPECT_EQ(requests.Calls(), (std::vector<std::string>{
                                    "GetPresets 99 1",
                                    "PtzJoystick 99 1000 5 2 1 -1 0",
                                    "PtzMove 99 1000 5 2 1 -1 0 1",
                                    "PtzStop 99 1000 5 2 1 0 1 0",
                                    "PtzAutoFocus 99 1000 5 2",
                                    "PtzAreaZoom 99 1000 5 2 100 50 10 20",
                                    "PtzAreaZoomInView 99 1000 5 2 640 480 10 20 100 50",
                                    "PtzHome 99 1000 5 2",
                                    "SetPtzSpeedLevel 99 40",
                                    "GotoPreset 99 1000 5 2 3",
                                    "SetPreset 99 1000 5 2 4 door",
                                    "RemovePreset 99 1000 5 2 4",
                                    "GetPatrolConstraints 31",
                                    "GetPatrolStatus 31",
                                    "GetPatrolSettings 31",
                                    "SetPatrolSettings 31",
                                    "StartPatrol 31 1000 5 2 6",
                                    "StopPatrol 31 1000 5 2",
                                    "StartAutoPan 31 1000 5 2",
                                    "StopAutoPan 31 1000 5 2",
                                    "GetPTZSpeedParameter 31 5 2",
                                    "SetPTZSpeedParameter 31 5 2 speed=3",
                                    "SetPTZControlLock 31 1",
                                }));
    // Asking changes no local lock state; the answer comes from the server.
    EXPECT_FALSE(ptz.IsControlLocked());
}

// With a null mediator every request is dropped and GetPresets gives an empty list; the test
// passes as long as none of these calls crashes.
TEST(PTZAgent, WithoutARequestMediatorNothingHappens)
{
    CPTZAgent ptz(nullptr, nullptr);
    EXPECT_EQ(ptz.GetPresets(1, true), SPresetList{});
    ptz.PtzMove(1, 0, 0, 0, 1, 1, 1, 1);
    ptz.StartPatrol(0, 0, 0, 1);
    ptz.SetPTZControlLock(true);
}

TEST(DIOAgent, OnlyAnOutputSwitchesAndTheStateWaitsForTheServer)
{
    xatest::FakeDeviceUnitRpcMediator requests;
    CDIOAgent input(true, nullptr, &requests);
    CDIOAgent output(false, nullptr, &requests);
    input.SetDeviceId(21);
    output.SetDeviceId(22);

    // SetOutput on an input sends nothing; only the output's two calls reach the mediator, each
    // with the output's own id 22.
    input.SetOutput(true);
    output.SetOutput(true);
    output.SetOutput(false);

    EXPECT_EQ(requests.Calls(), (std::vector<std::string>{"ControlDigitalOutput 22 1", "ControlDigitalOutput 22 0"}));
    // The output stays off after asking to switch on, because its state only follows what the
    // server reports.
    EXPECT_FALSE(output.GetState());
    EXPECT_TRUE(input.IsInput());
    EXPECT_FALSE(output.IsInput());
    EXPECT_FALSE(output.GetUnitFlag());
    input.SetInputState(true);
    EXPECT_TRUE(input.GetState());
}

} // namespace
