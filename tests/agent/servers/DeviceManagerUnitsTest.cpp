// The device manager's lower tree: device units and their channel agents
// built from a server's device list, refreshed in place, retired when they
// are disabled, unnamed, refused or vanished, and the lookups over them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "agent/api/ICameraAgent.h"
#include "agent/api/IDeviceUnitAgent.h"
#include "agent/devices/CameraAgent.h"
#include "agent/devices/DIOAgent.h"
#include "agent/devices/DeviceUnitAgent.h"
#include "agent/devices/IVSAgent.h"
#include "agent/devices/MetadataAgent.h"
#include "agent/devices/PTZAgent.h"
#include "agent/servers/RecordingServerAgent.h"
#include "tests/agent/servers/DeviceManagerTestAgents.h"

namespace device_manager_units_test {
namespace {

using xatest::DeviceEntry;
using xatest::LogIn;
using xatest::ServerEntry;
using xatest::TestDeviceManager;

// Collects the ids of agents the manager has retired but not yet deleted. A set lets the tests
// compare them without regard to order.
std::set<quint64> RetiredIds(const CDeviceManager& manager)
{
    std::set<quint64> ids;
    for (IDeviceAgent* agent : manager.GetRetiredAgents())
        ids.insert(agent->GetDeviceId());
    return ids;
}

// Builds a stream profile with only its number and codec set. Camera profile lists are compared
// against vectors of these.
SStreamProfile Profile(int number, const std::string& codec)
{
    SStreamProfile profile;
    profile.profileNumber = number;
    profile.codec = codec;
    return profile;
}

// A 2.x installation with recording server 5 (10.0.0.5:9000), metadata
// server 30 (plug-ins "p1" and "p2") and analytics server 40 attached to it.
class DeviceManagerUnits : public ::testing::Test {
protected:
    // The 2.x management agent is selected before login and server registration. Server 30's
    // plug-in table can only be filled after UpdateServers, because its agent is fetched from the
    // manager by id.
    void SetUp() override
    {
        manager.selectManagementAgent(CDeviceManager::kManagementTwoX);
        LogIn(manager.Management());
        // The analytics server is attached to metadata server 30. AnalyticsDevices depends on this
        // to expect its channels to target server 30 and to read plug-in info from server 30's
        // table.
        SServerListItem analytics = ServerEntry(kEntityIVSServer, 40, "Analytics", "10.0.0.40", 9200);
        analytics.attachedServerId = 30;
        manager.UpdateServers({ServerEntry(kEntityRecordingServer, 5, "Rec", "10.0.0.5", 9000),
                               ServerEntry(kEntityMetadataServer, 30, "Meta", "10.0.0.30", 9100), analytics});
        // The ASSERT ends SetUp if server 30's agent is not the plug-in metadata test type, so no
        // later test touches a null table.
        auto* metadata = dynamic_cast<xatest::PluginMetadataServerAgent*>(manager.GetServerAgent(30));
        ASSERT_NE(metadata, nullptr);
        metadata->plugins = {{"p1", "info of p1"}, {"p2", "info of p2"}};
    }

    // Builds video unit 10 with one LAN address, brand, model, login and password.
    // ChannelsAreBuiltFromTheList expects these five values in camera info texts 0 to 4, in that
    // order.
    SDeviceListItem VideoUnit(std::vector<SDeviceListItem> channels)
    {
        SDeviceListItem unit = DeviceEntry(kEntityVideoDevice, 10, "Unit", std::move(channels));
        SServerAddressItem address;
        address.ipLan = "192.168.0.10";
        unit.interfaceList.push_back(address);
        unit.brand = "Brand";
        unit.model = "Model";
        unit.loginName = "admin";
        unit.password = "unit-pw";
        return unit;
    }

    // Serves both metadata sources and analytics plug-ins. hasChildList is set only for the
    // metadata-source kind and pluginHasChildList only for the analytics kind, so each unit
    // carries exactly one of the flags.
    static SDeviceListItem Source(quint64 id, const std::string& plugin, std::vector<SDeviceListItem> channels,
                                  int kind = kEntityMetadataSourceDevice)
    {
        SDeviceListItem unit = DeviceEntry(kind, id, "Source " + std::to_string(id), std::move(channels));
        unit.pluginId = plugin;
        unit.hasChildList = kind == kEntityMetadataSourceDevice;
        unit.pluginHasChildList = kind == kEntityIVSPlugin;
        return unit;
    }

    TestDeviceManager manager;
};

} // namespace

TEST_F(DeviceManagerUnits, ChannelsAreBuiltFromTheList)
{
    SDeviceListItem camera = DeviceEntry(kEntityCamera, 11, "Cam");
    camera.channel = 3;
    camera.streamProfiles = {Profile(0, "H264"), Profile(1, "MJPEG")};
    SDeviceListItem head = DeviceEntry(kEntityPTZMotor, 14, "Head");
    head.cameraId = 11;
    head.supportPan = head.supportZoom = head.supportHome = head.extraCapabilityB = true;
    // Unit 10 lists eight channels, but only the camera, input, relay and PTZ head get agents.
    // Speaker, microphone, unknown kind 99 and camera 18 are expected to get none; camera 18 is
    // disabled by the final false argument. IO box 20 forms a second unit.
    manager.UpdateDevices(5, {VideoUnit({camera, DeviceEntry(kEntityDigitalInput, 12, "In"),
                                         DeviceEntry(kEntityOutputRelay, 13, "Out"), head,
                                         DeviceEntry(kEntitySpeaker, 15, "Speaker"),
                                         DeviceEntry(kEntityMicrophone, 16, "Mic"), DeviceEntry(99, 17, "Odd"),
                                         DeviceEntry(kEntityCamera, 18, "Off", {}, false)}),
                              DeviceEntry(kEntityIODevice, 20, "Box")});

    auto* unit = dynamic_cast<CDeviceUnitAgent*>(manager.GetDeviceUnitAgent(5, 10));
    ASSERT_NE(unit, nullptr);
    // A lookup by the unit's own id returns the unit, while the channel id 11 returns null.
    EXPECT_EQ(manager.GetDeviceUnitAgentOfDevice(5, 10), unit);
    EXPECT_EQ(manager.GetDeviceUnitAgentOfDevice(5, 11), nullptr);
    // Server 5 ends with two units: video unit 10 and IO box 20.
    EXPECT_EQ(manager.GetDeviceUnitAgents(5).size(), 2);
    // The video unit reports kind 0 and the IO box reports kind 1.
    EXPECT_EQ(unit->GetUnitKind(), 0);
    EXPECT_EQ(manager.GetDeviceUnitAgent(5, 20)->GetUnitKind(), 1);
    EXPECT_EQ(unit->GetHostAddress(), "10.0.0.5");
    EXPECT_EQ(unit->GetPort(), 9000);
    EXPECT_EQ(unit->GetParentId(), 10u);
    // Session id 41 is the value every agent is expected to hold after SetUp's login.
    // SessionValuesAndAssociations later replaces it with 77.
    EXPECT_EQ(unit->GetSessionId(), 41);
    EXPECT_EQ(unit->GetDeviceKind(), kEntityVideoDevice);

    auto* cameraAgent = dynamic_cast<CCameraAgent*>(manager.GetDeviceAgent(5, 11));
    ASSERT_NE(cameraAgent, nullptr);
    EXPECT_EQ(cameraAgent->GetParentId(), 10u);
    // For a camera on a recording server, the original and target server are both 5. In
    // AnalyticsDevices they differ.
    EXPECT_EQ(cameraAgent->GetOriginalServerId(), 5u);
    EXPECT_EQ(cameraAgent->GetTargetServerId(), 5u);
    EXPECT_EQ(cameraAgent->GetHostAddress(), "10.0.0.5");
    EXPECT_EQ(cameraAgent->GetDisplayName(), QString("Cam"));
    EXPECT_EQ(cameraAgent->GetUserName(), "operator");
    EXPECT_EQ(cameraAgent->GetSessionTextA(), "text-a");
    EXPECT_EQ(cameraAgent->GetDeviceKind(), kEntityCamera);
    EXPECT_EQ(cameraAgent->GetChannel(), 3);
    EXPECT_EQ(cameraAgent->GetInfoText0(), "Brand");
    EXPECT_EQ(cameraAgent->GetInfoText1(), "Model");
    // InfoText2 holds the unit's first LAN address, and InfoText3 and InfoText4 hold its login and
    // password.
    EXPECT_EQ(cameraAgent->GetInfoText2(), "192.168.0.10");
    EXPECT_EQ(cameraAgent->GetInfoText3(), "admin");
    EXPECT_EQ(cameraAgent->GetInfoText4(), "unit-pw");
    EXPECT_EQ(cameraAgent->GetStreamProfiles(), camera.streamProfiles);

    auto* input = dynamic_cast<CDIOAgent*>(manager.GetDeviceAgent(5, 12));
    auto* output = dynamic_cast<CDIOAgent*>(manager.GetDeviceAgent(5, 13));
    auto* ptz = dynamic_cast<CPTZAgent*>(manager.GetDeviceAgent(5, 14));
    ASSERT_TRUE(input && output && ptz);
    EXPECT_TRUE(input->IsInput());
    EXPECT_FALSE(output->IsInput());
    // The head's motor id is the cameraId of its list entry, 11, which ties it to camera 11.
    EXPECT_EQ(ptz->GetMotorId(), 11u);
    // Only pan, zoom, home and extra capability B were set on the entry, so tilt and extra
    // capability A must read false.
    EXPECT_EQ((std::vector<bool>{ptz->SupportsPan(), ptz->SupportsTilt(), ptz->SupportsZoom(), ptz->SupportsHome(),
                                 ptz->GetExtraCapabilityA(), ptz->GetExtraCapabilityB()}),
              (std::vector<bool>{true, false, true, true, false, true}));
    // The ids cover each channel that was skipped: speaker, microphone, unknown kind 99 and
    // disabled camera 18.
    for (quint64 skipped : {15, 16, 17, 18})
        EXPECT_EQ(manager.GetDeviceAgent(5, skipped), nullptr) << skipped;

    // Only the input and relay share the digital I/O list, and the head alone fills the PTZ list.
    EXPECT_EQ(unit->GetCameraAgents(), std::vector<ICameraAgent*>{cameraAgent});
    EXPECT_EQ(unit->GetDigitalIOAgents().size(), 2u);
    EXPECT_EQ(unit->GetPTZAgents().size(), 1u);
    // Server agent, two units and four channels.
    EXPECT_EQ(manager.GetDeviceAgentsOfServer(5).size(), 7);

    // The unit's signals reach the device manager's.
    std::vector<std::string> heard;
    // The slot records its label with the sum of its three arguments, so one string shows both
    // which manager signal fired and what it carried. For example, 5 + 11 + true gives "rec 17", 5
    // + 11 + false gives "conn 16", and 5 + 12 + true gives "io 18".
    const auto note = [&](const char* what) {
        return [&heard, what](qulonglong s, qulonglong d, bool on) {
            heard.push_back(what + std::string(" ") + std::to_string(s + d + on));
        };
    };
    QObject::connect(&manager, &IDeviceManager::StartRecording, note("rec"));
    QObject::connect(&manager, &IDeviceManager::UpdateDeviceConnectionStatus, note("conn"));
    QObject::connect(&manager, &IDeviceManager::IOStateUpdated, note("io"));
    // The check after these emits expects the relayed signals to arrive before emit returns. The
    // unit's UpdateConnectionStatus is expected to surface as the manager's
    // UpdateDeviceConnectionStatus.
    emit unit->StartRecording(5, 11, true);
    emit unit->UpdateConnectionStatus(5, 11, false);
    emit unit->IOStateUpdated(5, 12, true);
    EXPECT_EQ(heard, (std::vector<std::string>{"rec 17", "conn 16", "io 18"}));
}

// A refreshed unit keeps its object and its channels' objects; a camera ends
// with exactly the profiles of the new list.
TEST_F(DeviceManagerUnits, RefreshKeepsObjectsAndTakesTheNewProfiles)
{
    SDeviceListItem camera = DeviceEntry(kEntityCamera, 11, "Cam");
    camera.streamProfiles = {Profile(0, "H264"), Profile(1, "MJPEG"), Profile(2, "H265")};
    // The first list gives camera 11 three profiles and adds PTZ head 14.
    manager.UpdateDevices(5, {VideoUnit({camera, DeviceEntry(kEntityPTZMotor, 14, "Head")})});
    IDeviceUnitAgent* unit = manager.GetDeviceUnitAgent(5, 10);
    IDeviceAgent* cameraAgent = manager.GetDeviceAgent(5, 11);
    IDeviceAgent* head = manager.GetDeviceAgent(5, 14);

    // The second list renames the camera and cuts its profiles to a single MPEG4 one. The camera
    // must then hold exactly that one profile, with no merge of old and new.
    camera.name = "Renamed";
    camera.streamProfiles = {Profile(0, "MPEG4")};
    manager.UpdateDevices(5, {VideoUnit({camera, DeviceEntry(kEntityPTZMotor, 14, "Head")})});
    EXPECT_EQ(manager.GetDeviceUnitAgent(5, 10), unit);
    EXPECT_EQ(manager.GetDeviceAgent(5, 11), cameraAgent);
    EXPECT_EQ(manager.GetDeviceAgent(5, 14), head);
    // The refresh adds no second unit, and since the ids are unchanged, nothing is retired.
    EXPECT_EQ(manager.GetDeviceUnitAgents(5).size(), 1);
    EXPECT_EQ(cameraAgent->GetDisplayName(), QString("Renamed"));
    EXPECT_EQ(dynamic_cast<CCameraAgent*>(cameraAgent)->GetStreamProfiles(), camera.streamProfiles);
    EXPECT_EQ(unit->GetCameraAgents().size(), 1u);
    EXPECT_EQ(unit->GetPTZAgents().size(), 1u);
    EXPECT_TRUE(manager.GetRetiredAgents().empty());

    // A channel id that now names another kind gets a new agent of that
    // kind; the old one is retired.
    manager.UpdateDevices(5, {VideoUnit({DeviceEntry(kEntityDigitalInput, 11, "Now an input")})});
    // Id 11 now holds an input agent. The unit's camera list is empty, and the old camera agent is
    // the only retired id.
    auto* input = dynamic_cast<CDIOAgent*>(manager.GetDeviceAgent(5, 11));
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->IsInput());
    EXPECT_EQ(unit->GetCameraAgents().size(), 0u);
    EXPECT_EQ(RetiredIds(manager), std::set<quint64>{11});
}

// Units with no name to show are removed; a unit without a name takes its
// first address.
TEST_F(DeviceManagerUnits, UnnamedUnits)
{
    // Unit 21 has no name but one LAN address. Unit 22 has neither, so it is expected to get no
    // unit agent.
    SDeviceListItem addressed = DeviceEntry(kEntityVideoDevice, 21, "");
    addressed.interfaceList.resize(1);
    addressed.interfaceList[0].ipLan = "192.168.0.21";
    manager.UpdateDevices(5, {VideoUnit({DeviceEntry(kEntityCamera, 11, "Cam")}), addressed,
                              DeviceEntry(kEntityVideoDevice, 22, "")});
    ASSERT_NE(manager.GetDeviceUnitAgent(5, 21), nullptr);
    // An unnamed unit shows its first address as its display name.
    EXPECT_EQ(manager.GetDeviceUnitAgent(5, 21)->GetDisplayName(), QString("192.168.0.21"));
    EXPECT_EQ(manager.GetDeviceUnitAgent(5, 22), nullptr);

    // Refreshing unit 10 without a name or address removes it. It is retired together with its
    // camera 11, so the set is {10, 11}.
    SDeviceListItem unnamed = VideoUnit({DeviceEntry(kEntityCamera, 11, "Cam")});
    unnamed.name.clear();
    unnamed.interfaceList.clear();
    manager.UpdateDevices(5, {unnamed});
    EXPECT_EQ(manager.GetDeviceUnitAgent(5, 10), nullptr);
    EXPECT_EQ(RetiredIds(manager), (std::set<quint64>{10, 11}));
}

// Lists that cannot be applied: an unknown server, camera channels of a
// server without a mediator wrapper, a server's own key, unknown ids.
TEST_F(DeviceManagerUnits, BadInputIsSkipped)
{
    // Server 99 was never registered, so neither the unit nor its channel gets an agent, and the
    // unit list for 99 is empty.
    manager.UpdateDevices(99, {VideoUnit({DeviceEntry(kEntityCamera, 11, "Cam")})});
    EXPECT_EQ(manager.GetDeviceUnitAgent(99, 10), nullptr);
    EXPECT_EQ(manager.GetDeviceAgent(99, 11), nullptr);
    EXPECT_TRUE(manager.GetDeviceUnitAgents(99).isEmpty());

    // The metadata server has no mediator wrapper: its unit is made, the
    // camera, input and PTZ channels are not.
    manager.UpdateDevices(30, {VideoUnit({DeviceEntry(kEntityCamera, 11, "Cam"),
                                          DeviceEntry(kEntityDigitalInput, 12, "In"),
                                          DeviceEntry(kEntityPTZMotor, 14, "Head")})});
    ASSERT_NE(manager.GetDeviceUnitAgent(30, 10), nullptr);
    EXPECT_TRUE(manager.GetDeviceUnitAgent(30, 10)->GetCameraAgents().empty());
    for (quint64 id : {11, 12, 14})
        EXPECT_EQ(manager.GetDeviceAgent(30, id), nullptr);

    // A server's own entry is not a device: RemoveDevice leaves it.
    manager.RemoveDevice(5, 5);
    // An id the server never listed, 12345, is ignored in the same way and retires nothing.
    manager.RemoveDevice(5, 12345);
    // GetDeviceAgent(5, 5) returns the recording server's own agent. This is why the server agent
    // counts among the seven agents of server 5 in the first test.
    EXPECT_NE(manager.GetDeviceAgent(5, 5), nullptr);
    EXPECT_NE(manager.GetRecordingServerAgent(5), nullptr);
    EXPECT_TRUE(manager.GetRetiredAgents().empty());
    // No device list has been applied to server 5 in this test, so unit 10 does not exist there.
    // Association lookups on the unknown server 7 give an empty list and null.
    EXPECT_EQ(manager.GetDeviceUnitAgent(5, 10), nullptr);
    EXPECT_TRUE(manager.GetCamerasAssociatedWith(7, 7).isEmpty());
    EXPECT_EQ(manager.FindDeviceAssociatedWith(7, 7), nullptr);
}

// A single channel removed by the dispatcher leaves its unit as well, so the
// unit never hands it anything once it is deleted.
TEST_F(DeviceManagerUnits, RemovedChannelLeavesItsUnit)
{
    // Unit 10 holds two cameras and one input, so removing camera 11 can be checked against what
    // remains.
    manager.UpdateDevices(5, {VideoUnit({DeviceEntry(kEntityCamera, 11, "Cam"),
                                         DeviceEntry(kEntityCamera, 19, "Cam 2"),
                                         DeviceEntry(kEntityDigitalInput, 12, "In")})});
    auto* unit = dynamic_cast<CDeviceUnitAgent*>(manager.GetDeviceUnitAgent(5, 10));
    ASSERT_NE(unit, nullptr);
    // RemoveDevice retires camera 11 and takes it off the unit's camera list, leaving camera 19
    // and the input.
    manager.RemoveDevice(5, 11);
    EXPECT_EQ(RetiredIds(manager), std::set<quint64>{11});
    EXPECT_EQ(manager.GetDeviceAgent(5, 11), nullptr);
    ASSERT_EQ(unit->GetCameraAgents().size(), 1u);
    EXPECT_EQ(dynamic_cast<IDeviceAgent*>(unit->GetCameraAgents()[0])->GetDeviceId(), 19u);
    EXPECT_EQ(unit->GetDigitalIOAgents().size(), 1u);
    // After the retired camera is deleted, SetConnection can only reach the channels the unit
    // still lists.
    manager.DeleteRetiredAgents();
    // The unit passes a new address on to what it still holds.
    unit->SetConnection("10.0.0.9", 9009, 5, 9);
    // The fourth SetConnection argument, 9, is read back as camera 19's target server id.
    EXPECT_EQ(manager.GetDeviceAgent(5, 19)->GetTargetServerId(), 9u);
}

// Metadata sources: a refused plug-in removes its unit with its channels; a
// channel that vanishes from its source's list is retired, found by its
// parent, and another source's channel on the same server is not touched.
TEST_F(DeviceManagerUnits, MetadataSourcesAndTheirChannels)
{
    // Channel entries use kind 0. Source 36 names a plug-in that is not in server 30's table (p1,
    // p2), so it is expected to get no unit, and its node 37 no agent.
    manager.UpdateDevices(30, {Source(31, "p1", {DeviceEntry(0, 32, "Node a"), DeviceEntry(0, 33, "Node b")}),
                               Source(34, "p1", {DeviceEntry(0, 35, "Node c")}),
                               Source(36, "unknown", {DeviceEntry(0, 37, "Node d")})});
    auto* unit = dynamic_cast<CDeviceUnitAgent*>(manager.GetDeviceUnitAgent(30, 31));
    ASSERT_NE(unit, nullptr);
    // A metadata source unit reports kind 1. Text A is its plug-in id, and text B is that
    // plug-in's info from server 30's table.
    EXPECT_EQ(unit->GetUnitKind(), 1);
    EXPECT_EQ(unit->GetUnitTextA(), "p1");
    EXPECT_EQ(unit->GetUnitTextB(), "info of p1");
    EXPECT_EQ(manager.GetDeviceUnitAgent(30, 36), nullptr);
    EXPECT_EQ(manager.GetDeviceAgent(30, 37), nullptr);
    auto* node = dynamic_cast<CMetadataAgent*>(manager.GetDeviceAgent(30, 32));
    ASSERT_NE(node, nullptr);
    // The node's description is its source's plug-in id. Its parent is source 31, and its host and
    // target are metadata server 30.
    EXPECT_EQ(node->GetDescriptionText(), "p1");
    EXPECT_EQ(node->GetParentId(), 31u);
    EXPECT_EQ(node->GetTargetServerId(), 30u);
    EXPECT_EQ(node->GetHostAddress(), "10.0.0.30");
    EXPECT_EQ(unit->GetMetadataAgents().size(), 2u);
    IDeviceAgent* other = manager.GetDeviceAgent(30, 35);
    ASSERT_NE(other, nullptr);

    // Node 33 is gone from source 31's list, so it alone is retired. Source 34 is absent from this
    // list, yet its node 35 keeps the same agent.
    manager.UpdateDevices(30, {Source(31, "p1", {DeviceEntry(0, 32, "Node a")})});
    EXPECT_EQ(RetiredIds(manager), std::set<quint64>{33});
    EXPECT_EQ(manager.GetDeviceAgent(30, 32), node);
    EXPECT_EQ(manager.GetDeviceAgent(30, 35), other);
    EXPECT_EQ(unit->GetMetadataAgents().size(), 1u);

    // Plug-in "gone" is not in the table, so source 31 is refused and retired along with node 32.
    // Node 33 stays in the retired set, since retired agents build up until DeleteRetiredAgents.
    manager.UpdateDevices(30, {Source(31, "gone", {DeviceEntry(0, 32, "Node a")})});
    EXPECT_EQ(manager.GetDeviceUnitAgent(30, 31), nullptr);
    EXPECT_EQ(RetiredIds(manager), (std::set<quint64>{31, 32, 33}));
    EXPECT_EQ(manager.GetDeviceAgent(30, 35), other);
}

// Analytics devices: channels served through the attached metadata server,
// whose plug-in table names the plug-in.
TEST_F(DeviceManagerUnits, AnalyticsDevices)
{
    // Analytics plug-in unit 41 on server 40 uses plug-in p2. Its text B comes from the table of
    // metadata server 30, the server that analytics server 40 is attached to.
    manager.UpdateDevices(40, {Source(41, "p2", {DeviceEntry(0, 42, "Rule")}, kEntityIVSPlugin)});
    auto* unit = dynamic_cast<CDeviceUnitAgent*>(manager.GetDeviceUnitAgent(40, 41));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetUnitTextB(), "info of p2");
    auto* channel = dynamic_cast<CIVSAgent*>(manager.GetDeviceAgent(40, 42));
    ASSERT_NE(channel, nullptr);
    // The channel's original server is analytics server 40, but its target is the attached
    // metadata server 30.
    EXPECT_EQ(channel->GetOriginalServerId(), 40u);
    EXPECT_EQ(channel->GetTargetServerId(), 30u);
    EXPECT_EQ(channel->GetDescriptionText(), "p2");
    EXPECT_EQ(unit->GetIVSAgents().size(), 1u);

    // Rule 42 is now listed as disabled, so it is retired while unit 41 keeps its object.
    manager.UpdateDevices(40, {Source(41, "p2", {DeviceEntry(0, 42, "Rule", {}, false)}, kEntityIVSPlugin)});
    EXPECT_EQ(RetiredIds(manager), std::set<quint64>{42});
    EXPECT_EQ(manager.GetDeviceUnitAgent(40, 41), unit);
}

// New login values of the management agent reach every agent of the tree;
// the association lookups read the cameras' lists.
TEST_F(DeviceManagerUnits, SessionValuesAndAssociations)
{
    manager.UpdateDevices(5, {VideoUnit({DeviceEntry(kEntityCamera, 11, "Cam"),
                                         DeviceEntry(kEntityDigitalInput, 12, "In")})});
    manager.UpdateDevices(30, {Source(31, "p1", {DeviceEntry(0, 32, "Node a")})});
    // The session setters are called through the manager's IDeviceManagerOperations interface.
    IDeviceManagerOperations& operations = manager;
    operations.SetAgentsSessionId(77);
    operations.SetAgentsSessionTextA("new-a");
    operations.SetAgentsSessionTextB("new-b");
    // The pairs cover recording server 5, unit 10, camera 11, input 12, source 31, node 32 and
    // analytics server 40. Server agents, units and channels alike must carry the new values.
    for (const auto& [server, device] : std::vector<std::pair<quint64, quint64>>{{5, 5}, {5, 10}, {5, 11}, {5, 12},
                                                                                  {30, 31}, {30, 32}, {40, 40}}) {
        auto* agent = dynamic_cast<CDeviceAgent*>(manager.GetDeviceAgent(server, device));
        ASSERT_NE(agent, nullptr) << device;
        EXPECT_EQ(agent->GetSessionId(), 77);
        EXPECT_EQ(agent->GetSessionTextA(), "new-a");
        EXPECT_EQ(agent->GetSessionTextB(), "new-b");
    }

    auto* camera = dynamic_cast<CCameraAgent*>(manager.GetDeviceAgent(5, 11));
    // Once camera 11 associates item (5, 12), the reverse lookups from (5, 12) find camera (5,
    // 11), while (5, 13) finds nothing.
    camera->AddAssociatedItemA(5, 12);
    const QList<QPair<qulonglong, qulonglong> > expected{{5, 11}};
    EXPECT_EQ(manager.GetCamerasAssociatedWith(5, 12), expected);
    EXPECT_EQ(manager.FindDeviceAssociatedWith(5, 12), static_cast<ICameraAgent*>(camera));
    EXPECT_TRUE(manager.GetCamerasAssociatedWith(5, 13).isEmpty());
}

// A recording agent's answers reach the device manager: lock and calibration
// answers are applied to the device they name before they are announced;
// presets and bookmarks are passed on as they are.
TEST_F(DeviceManagerUnits, RecordingAgentAnswersAreRelayed)
{
    manager.UpdateDevices(5, {VideoUnit({DeviceEntry(kEntityCamera, 11, "Cam"),
                                         DeviceEntry(kEntityPTZMotor, 14, "Head")})});
    auto* recording = dynamic_cast<CRecordingServerAgent*>(manager.GetRecordingServerAgent(5));
    ASSERT_NE(recording, nullptr);
    std::vector<std::string> heard;
    // std::to_string of a bool prints 1 or 0, so a lock answer reads, for example, "lock 1 desk
    // 2".
    QObject::connect(&manager, &IDeviceManager::SetPTZControlLockFinished, [&](bool locked, QString holder) {
        heard.push_back("lock " + std::to_string(locked) + " " + holder.toStdString());
    });
    // The calibration slot encodes server * 100 + device, so camera 11 on server 5 gives 511.
    QObject::connect(&manager, &IDeviceManager::RuDodivorCalibrationUpdated, [&](qulonglong s, qulonglong d) {
        heard.push_back("calibration " + std::to_string(s * 100 + d));
    });
    QObject::connect(&manager, &IDeviceManager::GetPresetsFinished,
                     [&](int result) { heard.push_back("presets " + std::to_string(result)); });
    QObject::connect(&manager, &IDeviceManager::GetBookmarkFinished,
                     [&](int result, qulonglong s) { heard.push_back("bookmarks " + std::to_string(result + s)); });

    // After the answer for head 14, the PTZ agent must report itself locked, and locked by this
    // client.
    emit recording->SetPTZControlLockFinished(5, 14, true, "desk 2", true);
    auto* ptz = dynamic_cast<CPTZAgent*>(manager.GetDeviceAgent(5, 14));
    EXPECT_TRUE(ptz->IsControlLocked());
    EXPECT_TRUE(ptz->IsControlLockedBySelf());
    // A lock answer for a device that is no PTZ head is still announced.
    emit recording->SetPTZControlLockFinished(5, 11, false, "", false);

    // Only defaultCalibrate is set, so the camera can be compared against the whole list after the
    // answer.
    CalibrateParameterList calibration;
    calibration.defaultCalibrate = "0,0,100";
    // Camera 11 must hold an equal calibration list once the answer has been applied.
    emit recording->RuDodivorCalibrationUpdated(5, 11, calibration);
    EXPECT_EQ(dynamic_cast<CCameraAgent*>(manager.GetDeviceAgent(5, 11))->GetFisheyeCalibrationAll(), calibration);
    // Not a camera: nothing is announced.
    emit recording->RuDodivorCalibrationUpdated(5, 14, calibration);
    // Preset and bookmark answers name no device, so they are passed on unchanged.
    emit recording->GetPresetsFinished(1000);
    emit recording->GetBookmarkFinished(1000, 5);
    // Both lock answers appear, including the empty-holder one for camera 11. Only the camera's
    // calibration, 511, is announced; the answer for head 14 is not.
    EXPECT_EQ(heard, (std::vector<std::string>{"lock 1 desk 2", "lock 0 ", "calibration 511", "presets 1000",
                                               "bookmarks 1005"}));
}
}  // namespace device_manager_units_test
