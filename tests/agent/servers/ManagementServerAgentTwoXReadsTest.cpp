// The 2.x management agent's reads by step code against the scripted
// management server scripted with one installation: what reaches the device
// manager, the signals, the setting cache entries a new agent loads back, and
// the codes that read nothing.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <deque>
#include <list>
#include <string>
#include <vector>

#include <stdsoap2.h>

#include "agent/api/IDeviceUnitAgent.h"
#include "agent/rpc/SoapContextWrapper.h"
#include "agent/rpc/SoapTreeRelease.h"
#include "agent/servers/ManagementRecordConversions.h"
#include "agent/servers/ManagementServerAgentTwoX.h"
#include "agent/servers/ManagementServerText.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/ViewCarouselInfo.h"
#include "agent/soap/SoapBindings.h"
#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/DeviceGroupsWrapper.h"
#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/ViewFolderWrapper.h"
#include "agent/wrappers/ViewProfileWrapper.h"
#include "agent/wrappers/ViewTypeManager.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/agent/support/FakeDeviceManager.h"
#include "tests/agent/support/FakeDeviceUnit.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"
#include "tests/support/TempDir.h"

namespace management_server_agent_two_x_reads_test {
namespace {

namespace ms = XavoVorunManagementService;
using Kind = IServerAgent::ERemotelyGotDataType;

// The agent under test. Both privilege checks pass, so no read is refused for missing rights;
// SetDeviceId is made public for Connect.
class TwoXAgent : public CManagementServerAgentTwoX {
public:
    using CManagementServerAgentTwoX::CManagementServerAgentTwoX;
    bool CheckPrivilege(int, int, const std::vector<quint64>&) override { return true; }
    bool HasPrivilege(int, int) override { return true; }
    using CDeviceAgent::SetDeviceId;
};

// A server agent whose connect status the test sets.
class StatusServer : public CServerAgent {
public:
    // Sets the id and connect status directly, so GetOnlineServerStatus can be checked against
    // chosen states without any connection.
    StatusServer(quint64 id, int status)
    {
        SetDeviceId(id);
        SetConnectStatus(status);
    }
    // Stops the agent thread before the object is destroyed.
    ~StatusServer() override { StopAgentThread(); }
    // Overridden to do nothing, so this agent sends no status read of its own.
    void RefreshServerBasicStatus() override {}
};

using Unit = xatest::FakeDeviceUnit;

// The kinds of one signal of the agent, in emission order.
struct Signals {
    // Kinds in the order the signal fired.
    std::vector<int> kinds;
    // A direct connection fills kinds during the emitting call, so a test can check it as soon as
    // that call returns. Using the agent as the context object ends the connection together with
    // the agent.
    Signals(IServerAgent& agent, void (IServerAgent::*signal)(Kind))
    {
        QObject::connect(&agent, signal, &agent, [this](Kind kind) { kinds.push_back(kind); },
                         Qt::DirectConnection);
    }
};

// Builds one interface entry. The MAC is fixed because the tests compare only one interface.
ms::InterfaceItem Interface(const std::string& lan, unsigned lanPort, const std::string& wan, unsigned wanPort,
                            const std::string& talk, unsigned talkPort)
{
    ms::InterfaceItem item;
    item.ip_LAN = lan;
    item.port_LAN = lanPort;
    item.ip_WAN = wan;
    item.port_WAN = wanPort;
    item.ip_Talk = talk;
    item.port_Talk = talkPort;
    item.mac = "00:11:22:33:44:55";
    return item;
}

// One installation: a management server (3.2.0.2), two recording servers
// (one in serve mode 2), a metadata and an analytics server.
struct Installation {
    ms::ManageServer management;
    ms::RecordingServer recordingA;
    ms::RecordingServer recordingB;
    ms::MetadataServer metadata;
    ms::IVSServer analytics;
    // The reply lists pointers to the members above. An Installation must therefore stay in place
    // while a reply is in use; a copy would still point at the original's members.
    ms::np__getServerListResponse servers;

    ms::VideoDevice unit;
    ms::Camera camera;
    ms::IODevice io;
    ms::np__getDeviceListResponse devices;

    Installation()
    {
        // Sets the fields every server shares. The order argument becomes uiOrder and is given as
        // 0 to 4 in list order.
        auto head = [](ms::ServerEntity& server, quint64 id, const char* name, unsigned order) {
            server.id = id;
            server.name = name;
            server.enable = true;
            server.info = std::string("info ") + name;
            server.uiOrder = order;
            server.serverVersion = "3.2.0.2";
            server.timeZone.areaCode = 40;
            server.timeZone.dst = 1;
        };
        head(management, 1, "management", 0);
        head(recordingA, 5, "recording A", 1);
        // Only recording A has an interface and volume data, checked through list[1] later.
        recordingA.interfaceList.item = {Interface("10.0.0.5", 80, "203.0.113.5", 8080, "10.0.0.6", 5060)};
        recordingA.totalVolumeSize = 4000;
        recordingA.hwPlatform_addtion_info_1 = 9;
        head(recordingB, 6, "recording B", 2);
        // Serve mode 2 is what makes the device-list read for server 6 behave differently in
        // DeviceListsByServer.
        recordingB.serveMode = 2;
        head(metadata, 7, "metadata", 3);
        head(analytics, 8, "analytics", 4);
        // The analytics server names metadata server 7 as attached.
        analytics.attachedMDSId = 7;
        // The manager receives the servers in this order.
        servers.serverList.item = {&management, &recordingA, &recordingB, &metadata, &analytics};

        unit.id = 12;
        unit.name = "entrance";
        camera.id = 13;
        camera.name = "door";
        // Camera 13 is the unit's only child; the IO device has none.
        unit.childList.item = {&camera};
        io.id = 14;
        io.name = "relay box";
        devices.deviceList.item = {&unit, &io};
    }
};

class TwoXReads : public ::testing::Test {
protected:
    // The scripted server accepts these credentials. AcceptSession(7) registers the session id
    // that Connect gives the agent.
    TwoXReads() : server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"})
    {
        server.AcceptSession(7);
        Connect(agent);
    }

    void Connect(TwoXAgent& a)
    {
        // The port is the text after the last ':' of the server's endpoint.
        const std::string endpoint = server.Endpoint();
        a.SetConnection("127.0.0.1", std::stoi(endpoint.substr(endpoint.rfind(':') + 1)), 1, 1);
        a.SetAccount("admin", "pw");
        a.SetSessionId(7);
        // Device id 1 is the management server's id in the installation. Requests that carry a
        // server id send it, as the basic status test checks.
        a.SetDeviceId(1);
    }

    // Operation names of all calls, in the order the server saw them.
    std::vector<std::string> Operations() const
    {
        std::vector<std::string> names;
        for (const auto& call : server.Calls())
            names.push_back(call.operation);
        return names;
    }

    // Members are built in declaration order, so manager exists before agent takes its address.
    // The server is up before the constructor body connects.
    xatest::ScriptedManagementServer server;
    xatest::FakeDeviceManager manager;
    TwoXAgent agent{&manager};
    Installation installation;
};

TEST_F(TwoXReads, CodesThatReadNothingAnswer1000AndSendNothing)
{
    // Cleared so that the check at the end counts only manager calls made by these codes.
    manager.calls.clear();
    Signals remote(agent, &IServerAgent::RemotelyGotData);
    // (16 and 17 are the e-map image agent's reads.)
    for (int code : {0, 1, 2, 3, 6, 35, -1}) {
        SCOPED_TRACE(code);
        // Codes 1 and 2 read nothing through GetRemoteInfo, although through RequestRemoteInfo
        // they read the server and device lists.
        EXPECT_EQ(agent.GetRemoteInfo(code), 1000);
    }
    for (int code : {0, 7, 9, 35, -1}) {
        SCOPED_TRACE(code);
        // Likewise 9 reads nothing here, although GetRemoteInfo answers it with a private view
        // read. The ids and server id do not change that.
        EXPECT_EQ(agent.RequestRemoteInfo({code, {1, 2, 3}, 5}), 1000);
    }
    // None of these codes caused a request, a signal or a manager call.
    EXPECT_TRUE(server.Calls().empty());
    EXPECT_TRUE(remote.kinds.empty());
    EXPECT_TRUE(manager.calls.empty());
}

TEST_F(TwoXReads, ServerListReachesTheDeviceManagerByName)
{
    server.Fake().SetReply("getServerList", installation.servers);
    Signals remote(agent, &IServerAgent::RemotelyGotData);
    // Step 1 with no ids reads the server list.
    ASSERT_EQ(agent.RequestRemoteInfo({1, {}, 0}), 1000);

    // One UpdateServers call carrying all five servers.
    ASSERT_EQ(manager.serverUpdates.size(), 1u);
    const std::vector<SServerListItem>& list = manager.serverUpdates[0];
    ASSERT_EQ(list.size(), 5u);
    // Entity kinds follow the record type of each entry, in reply order.
    const int kinds[] = {kEntityManagementServer, kEntityRecordingServer, kEntityRecordingServer,
                         kEntityMetadataServer, kEntityIVSServer};
    const quint64 ids[] = {1, 5, 6, 7, 8};
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].kind, kinds[i]);
        EXPECT_EQ(list[i].id, ids[i]);
        // uiOrder equals the index because the installation gave the orders 0 to 4.
        EXPECT_EQ(list[i].uiOrder, static_cast<int>(i));
        EXPECT_EQ(list[i].serverVersion, "3.2.0.2");
        EXPECT_EQ(list[i].timeZoneAreaCode, 40);
        EXPECT_EQ(list[i].timeZoneDst, 1);
    }
    // The interface fields in constructor order, MAC last.
    const SServerAddressItem expected{"10.0.0.5", 80, "203.0.113.5", 8080, "10.0.0.6", 5060, "00:11:22:33:44:55"};
    ASSERT_EQ(list[1].interfaceList.size(), 1u);
    EXPECT_EQ(list[1].interfaceList[0], expected);
    EXPECT_EQ(list[1].name, "recording A");
    EXPECT_EQ(list[1].info, "info recording A");
    EXPECT_EQ(list[1].totalVolumeSize, 4000u);
    EXPECT_EQ(list[1].hwPlatformAdditionInfo, 9);
    EXPECT_EQ(list[2].serveMode, 2);
    // The analytics server's attachedMDSId becomes attachedServerId. The metadata server has none,
    // so it gets 0.
    EXPECT_EQ(list[4].attachedServerId, 7u);
    EXPECT_EQ(list[3].attachedServerId, 0u);
    EXPECT_EQ(remote.kinds, std::vector<int>{Kind::ServerList});
    // No ids given: every server the device manager holds may vanish.
    EXPECT_EQ(manager.CountCalls("GetAllServerAgents"), 1);
    // The request carries the serverIdList element, but with no ids in it.
    EXPECT_NE(server.Fake().LastRequest("getServerList").find("serverIdList"), std::string::npos);
    EXPECT_EQ(server.Fake().LastRequest("getServerList").find("<id>"), std::string::npos);

    // With ids, only those may vanish, and they are sent in order.
    manager.vanishedServerCandidates.clear();
    // Server 9 is not in the installation but is still passed on as a candidate.
    ASSERT_EQ(agent.RequestRemoteInfo({1, {5, 9}, 0}), 1000);
    ASSERT_EQ(manager.vanishedServerCandidates.size(), 1u);
    EXPECT_EQ(manager.vanishedServerCandidates[0], (std::vector<quint64>{5, 9}));
    const std::string request = server.Fake().LastRequest("getServerList");
    // The ids keep their given order in the request.
    EXPECT_LT(request.find("<id>5</id>"), request.find("<id>9</id>"));
    // Still one call: with ids given, the manager's full server list is not asked for.
    EXPECT_EQ(manager.CountCalls("GetAllServerAgents"), 1);
}

TEST_F(TwoXReads, AFailedReadPublishesNothing)
{
    // All three reads fail with the same code.
    server.FailWith("getServerList", 1017, "busy");
    server.FailWith("getViewTree", 1017, "busy");
    server.FailWith("getDeviceList", 1017, "busy");
    Signals remote(agent, &IServerAgent::RemotelyGotData);
    // Captures the agent's progress text while it lives.
    const xatest::ProgressCapture progress;
    EXPECT_EQ(agent.RequestRemoteInfo({1, {}, 0}), 1017);
    // Step 2 for server 5 reads that server's devices.
    EXPECT_EQ(agent.RequestRemoteInfo({2, {}, 5}), 1017);
    EXPECT_EQ(agent.GetRemoteInfo(9), 1017);
    EXPECT_TRUE(remote.kinds.empty());
    EXPECT_TRUE(manager.serverUpdates.empty());
    EXPECT_TRUE(manager.deviceUpdates.empty());
    // ApplyFailoverStatus is not called after a failed device list.
    EXPECT_EQ(manager.CountCalls("ApplyFailoverStatus"), 0);
    // The private view tree stays unset after a failed step 9.
    EXPECT_EQ(agent.GetPrivateViews(), nullptr);
    // The failure text names the call and the code.
    EXPECT_NE(progress.Text().find("soap_call_np__getViewTree beginRPC Failed, error code:1017"), std::string::npos);
}

TEST_F(TwoXReads, AReplyDeeperThanTheLevelCapFailsWithItsCode)
{
    // 400 nested folders, each the only child of the one before it.
    std::deque<ms::ViewFolder> chain(400);
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i].viewFolderList.item = {&chain[i + 1]};
    ms::np__getViewTreeResponse views;
    // Only the root is set in the reply; the rest hang from it by pointer.
    views.viewFolder = &chain.front();
    server.Fake().SetReply("getViewTree", views);
    Signals remote(agent, &IServerAgent::RemotelyGotData);
    // Decoding stops at the gSOAP nesting limit, and the read returns that SOAP_LEVEL code.
    EXPECT_EQ(agent.GetRemoteInfo(10), SOAP_LEVEL);
    EXPECT_TRUE(remote.kinds.empty());
    // Nothing from the partial reply was kept.
    EXPECT_EQ(agent.GetPublicViews(), nullptr);
}

TEST_F(TwoXReads, DeviceListsByServer)
{
    server.Fake().SetReply("getServerList", installation.servers);
    server.Fake().SetReply("getDeviceList", installation.devices);
    // The server list is read first, so the agent has server 6's serve mode for the last case
    // below.
    ASSERT_EQ(agent.RequestRemoteInfo({1, {}, 0}), 1000);
    // Units the manager already holds: 20 under server 5, and 21 and 22 under server 6.
    Unit old(20), other(21), third(22);
    manager.unitAgents[5] = {{20, &old}};
    manager.unitAgents[6] = {{21, &other}, {22, &third}};
    Signals remote(agent, &IServerAgent::RemotelyGotData);
    manager.calls.clear();

    ASSERT_EQ(agent.RequestRemoteInfo({2, {}, 5}), 1000);
    ASSERT_EQ(manager.deviceUpdates.size(), 1u);
    EXPECT_EQ(manager.deviceUpdates[0].first, 5u);
    const std::vector<SDeviceListItem>& devices = manager.deviceUpdates[0].second;
    ASSERT_EQ(devices.size(), 2u);
    // Kinds follow the record types: the video device with its camera, then the IO device.
    EXPECT_EQ(devices[0].kind, kEntityVideoDevice);
    EXPECT_EQ(devices[0].id, 12u);
    ASSERT_EQ(devices[0].childList.size(), 1u);
    EXPECT_EQ(devices[0].childList[0].kind, kEntityCamera);
    EXPECT_EQ(devices[1].kind, kEntityIODevice);
    ASSERT_EQ(manager.vanishedDeviceCandidates.size(), 1u);
    // With no ids given, the units the manager holds under server 5 (here only 20) may vanish.
    EXPECT_EQ(manager.vanishedDeviceCandidates[0], (std::pair<quint64, std::vector<quint64>>{5, {20}}));
    EXPECT_EQ(manager.CountCalls("ApplyFailoverStatus"), 1);
    EXPECT_EQ(remote.kinds, std::vector<int>{Kind::DeviceList});

    // Given unit ids are the ones that may vanish.
    ASSERT_EQ(agent.RequestRemoteInfo({2, {12, 30}, 5}), 1000);
    EXPECT_EQ(manager.vanishedDeviceCandidates[1], (std::pair<quint64, std::vector<quint64>>{5, {12, 30}}));
    const std::string request = server.Fake().LastRequest("getDeviceList");
    // The given order is kept in the request.
    EXPECT_LT(request.find("<id>12</id>"), request.find("<id>30</id>"));

    // The recording server in serve mode 2: its units go without a request.
    // The agent is only looked up, never used: any non-null entry will do.
    int placeholder = 0;
    manager.recordingAgents = {{6, reinterpret_cast<IRecordingServerAgent*>(&placeholder)}};
    const std::size_t before = server.Calls().size();
    manager.calls.clear();
    // Server 6 has serve mode 2 and a recording agent. No request goes out, and each unit the
    // manager holds under it is removed.
    EXPECT_EQ(agent.RequestRemoteInfo({2, {}, 6}), 1000);
    EXPECT_EQ(server.Calls().size(), before);
    std::vector<std::string> removals;
    for (const std::string& call : manager.calls)
        if (call.rfind("RemoveDevice ", 0) == 0)
            removals.push_back(call);
    EXPECT_EQ(removals, (std::vector<std::string>{"RemoveDevice 6 21", "RemoveDevice 6 22"}));
    // There is no failover status without a read.
    EXPECT_EQ(manager.CountCalls("ApplyFailoverStatus"), 0);

    // The agent's own id: nothing sent.
    const std::size_t sent = server.Calls().size();
    // Asking the management server for its own devices sends nothing and still returns 1000.
    EXPECT_EQ(agent.GetDeviceList(1, {}), 1000);
    EXPECT_EQ(server.Calls().size(), sent);
}

TEST_F(TwoXReads, ViewsAndProfilesAreNamedByKind)
{
    ms::View view;
    view.viewId = 77;
    view.name = "lobby";
    ms::ViewFolder folder;
    // This folder name is not used; the trees take fixed names, checked below.
    folder.name = "whatever the server says";
    folder.viewList.item = {&view};
    ms::np__getViewTreeResponse views;
    views.viewFolder = &folder;
    server.Fake().SetReply("getViewTree", views);
    ms::ViewProfile profile;
    profile.viewProfileId = 88;
    profile.name = "wall";
    profile.selected = true;
    ms::ViewProfileFolder profileFolder;
    profileFolder.viewProfileList.item = {&profile};
    ms::np__getViewProfileTreeResponse profiles;
    profiles.viewProfileFolder = &profileFolder;
    server.Fake().SetReply("getViewProfileTree", profiles);

    Signals remote(agent, &IServerAgent::RemotelyGotData);
    // Codes 9 and 10 read private and public views; 11 and 12 read private and public profiles.
    for (int code : {9, 10, 11, 12})
        ASSERT_EQ(agent.GetRemoteInfo(code), 1000);
    EXPECT_EQ(remote.kinds, (std::vector<int>{Kind::PrivateViews, Kind::PublicViews, Kind::PrivateViewProfiles,
                                              Kind::PublicViewProfiles}));
    const auto calls = server.Calls();
    // Four requests, one per code, two to each operation.
    ASSERT_EQ(calls.size(), 4u);
    // Private trees are asked for with type 1, public trees with type 0.
    EXPECT_NE(calls[0].request.find("<type>1</type>"), std::string::npos);
    EXPECT_NE(calls[1].request.find("<type>0</type>"), std::string::npos);
    EXPECT_NE(calls[2].request.find("<type>1</type>"), std::string::npos);
    EXPECT_NE(calls[3].request.find("<type>0</type>"), std::string::npos);
    ASSERT_NE(agent.GetPrivateViews(), nullptr);
    // Each tree gets a fixed name for its kind, whatever the server called its folder.
    EXPECT_EQ(agent.GetPrivateViews()->GetName(), "Private Views");
    EXPECT_EQ(agent.GetPublicViews()->GetName(), "Public Views");
    // The same reply served both view reads, so the public tree holds the lobby view.
    ASSERT_EQ(agent.GetPublicViews()->GetViewCount(), 1);
    EXPECT_EQ(agent.GetPublicViews()->GetView(0)->GetName(), "lobby");
    EXPECT_EQ(agent.GetPrivateViewProfiles()->GetName(), "Private Profiles");
    EXPECT_EQ(agent.GetPublicViewProfiles()->GetName(), "Public Profiles");
    ASSERT_EQ(agent.GetPublicViewProfiles()->GetProfileCount(), 1);
    EXPECT_EQ(agent.GetPublicViewProfiles()->GetProfile(0)->GetId(), 88u);
}

TEST_F(TwoXReads, EMapsPanoramasAndLayouts)
{
    Signals remote(agent, &IServerAgent::RemotelyGotData);
    // A reply without a tree list keeps the list and still publishes it.
    ms::np__getEMapTreeListResponse noMaps;
    // A reply whose eMapTreeList pointer is left unset.
    server.Fake().SetReply("getEMapTreeList", noMaps);
    // Step 14 reads e-maps. The manager still gets an update, with an empty list because none was
    // read before.
    ASSERT_EQ(agent.GetRemoteInfo(14), 1000);
    EXPECT_EQ(manager.CountCalls("UpdateEMaps"), 1);
    EXPECT_TRUE(manager.eMaps.isEmpty());

    ms::EMapIndicator first, second;
    first.id = 70;
    first.name = "ground floor";
    second.id = 71;
    second.name = "roof";
    ms::EMapTreeList maps;
    maps.item = {&first, &second};
    ms::np__getEMapTreeListResponse eMaps;
    eMaps.eMapTreeList = &maps;
    server.Fake().SetReply("getEMapTreeList", eMaps);
    ASSERT_EQ(agent.GetRemoteInfo(14), 1000);
    ASSERT_EQ(manager.eMaps.size(), 2);
    // Each e-map entry reaches the manager with kind 7, in reply order.
    EXPECT_EQ(manager.eMaps[0].kind, 7);
    EXPECT_EQ(manager.eMaps[1].name, "roof");
    // The next reply without a list publishes the kept list again.
    server.Fake().SetReply("getEMapTreeList", noMaps);
    // Still two entries: the kept list was published again, not cleared.
    ASSERT_EQ(agent.GetRemoteInfo(14), 1000);
    EXPECT_EQ(manager.eMaps.size(), 2);

    ms::Panorama panorama;
    panorama.id = 3;
    panorama.name = "yard";
    ms::PanoramaList panoramaList;
    panoramaList.item = {&panorama};
    ms::np__getPanoramaListResponse panoramas;
    panoramas.panoramaList = &panoramaList;
    server.Fake().SetReply("getPanoramaList", panoramas);
    // Step 15 reads panoramas, and the manager is told of one.
    ASSERT_EQ(agent.GetRemoteInfo(15), 1000);
    EXPECT_EQ(manager.CountCalls("UpdatePanoramas 1"), 1);

    ms::ViewLayout layout;
    layout.id = 4;
    layout.name = "2x2 server";
    ms::ViewLayoutList layoutList;
    layoutList.item = {&layout};
    ms::np__getViewLayoutListResponse layouts;
    layouts.viewLayoutList = &layoutList;
    server.Fake().SetReply("getViewLayoutList", layouts);
    // Step 13 reads view layouts; the one layout becomes one server view type.
    ASSERT_EQ(agent.GetRemoteInfo(13), 1000);
    ASSERT_EQ(agent.GetViewTypeManager()->GetServerViewTypes().size(), 1u);
    // All five reads signalled, including the two without a list.
    EXPECT_EQ(remote.kinds, (std::vector<int>{Kind::EMapTreeList, Kind::EMapTreeList, Kind::EMapTreeList,
                                              Kind::PanoramaList, Kind::ViewLayoutList}));
}

TEST_F(TwoXReads, ClientDefinedReadsAlwaysSignal)
{
    ms::np__getConfigDefinedByClientResponse empty;
    server.Fake().SetReply("getConfigDefinedByClient", empty);
    Signals remote(agent, &IServerAgent::RemotelyGotData);
    // Data kinds 3 and 5 are unavailable until the client-defined reads run; kind 1 is available
    // from the start.
    EXPECT_FALSE(agent.IsDataAvailable(3));
    EXPECT_FALSE(agent.IsDataAvailable(5));
    EXPECT_TRUE(agent.IsDataAvailable(1));
    // Step 32 reads device groups. Even an empty reply makes kind 3 available and sets a groups
    // object.
    ASSERT_EQ(agent.GetRemoteInfo(32), 1000);
    EXPECT_TRUE(agent.IsDataAvailable(3));
    ASSERT_NE(agent.GetDeviceGroups(), nullptr);
    // The request names the DeviceGroups entry.
    EXPECT_NE(server.Fake().LastRequest("getConfigDefinedByClient").find("DeviceGroups"), std::string::npos);

    // Codes 1023 and 13 are treated as "no data": both reads return 1000 and signal.
    for (int error : {1023, 13}) {
        server.FailWith("getConfigDefinedByClient", error, "none");
        remote.kinds.clear();
        EXPECT_EQ(agent.GetRemoteInfo(32), 1000) << error;
        // Step 34 reads app launchers.
        EXPECT_EQ(agent.GetRemoteInfo(34), 1000) << error;
        EXPECT_EQ(remote.kinds, (std::vector<int>{Kind::DeviceGroups, Kind::AppLaunchers}));
    }
    // Those answers did not make kind 5 available.
    EXPECT_FALSE(agent.IsDataAvailable(5));
    server.FailWith("getConfigDefinedByClient", 1017, "busy");
    remote.kinds.clear();
    // Any other fault is returned, yet the launchers signal is still emitted.
    EXPECT_EQ(agent.GetRemoteInfo(34), 1017);
    EXPECT_EQ(remote.kinds, std::vector<int>{Kind::AppLaunchers});
}

TEST_F(TwoXReads, OnlineServerStatusListsStatus1AndNotType2)
{
    ms::np__getServerConnectionStatusResponse status;
    // Server 6 is reported with type 2, and server 8 has no agent in the manager.
    for (auto [id, type] : std::vector<std::pair<quint64, unsigned>>{{5, 1}, {6, 2}, {7, 1}, {8, 1}}) {
        ms::ServerConnectionStatusItem item{};
        item.id = id;
        item.serverType = type;
        status.statusList.item.push_back(item);
    }
    server.Fake().SetReply("getServerConnectionStatus", status);
    // Listed: agents in connect status 1 (not connected), not of type 2.
    StatusServer five(5, IServerAgent::NotConnected), six(6, IServerAgent::NotConnected),
        seven(7, IServerAgent::Connected);
    // Trace: 5 is not connected and of type 1, so it is listed; 6 is of type 2; 7 is connected; 8
    // is not held. Only 5 remains.
    manager.serverAgents = {{5, &five}, {6, &six}, {7, &seven}};
    std::list<quint64> online;
    EXPECT_TRUE(agent.GetOnlineServerStatus(online));
    EXPECT_EQ(online, std::list<quint64>{5});

    server.FailWith("getServerConnectionStatus", 1017, "busy");
    const xatest::ProgressCapture progress;
    // Seeded so the test can show that a failed read leaves the list as it was.
    online = {42};
    EXPECT_FALSE(agent.GetOnlineServerStatus(online));
    EXPECT_EQ(online, std::list<quint64>{42});
    // The whole progress text is this one line, with code, message and session id.
    EXPECT_EQ(progress.Text(), "RPC Failed, error code:1017, error info:busy, sessionID:7");
}

TEST_F(TwoXReads, ANewAgentLoadsWhatTheReadsCached)
{
    xatest::TempDir dir;
    const QString folder = QString::fromStdString(dir.File("cache"));
    // The reads below write their results to the cache file named by this folder and name.
    agent.SetCacheFile(folder, "server1");

    ms::View view;
    view.name = "lobby";
    ms::ViewFolder viewFolder;
    viewFolder.viewList.item = {&view};
    ms::np__getViewTreeResponse views;
    views.viewFolder = &viewFolder;
    server.Fake().SetReply("getViewTree", views);
    ms::ViewProfileFolder profileFolder;
    ms::np__getViewProfileTreeResponse profiles;
    profiles.viewProfileFolder = &profileFolder;
    server.Fake().SetReply("getViewProfileTree", profiles);
    ms::EMapTreeList maps;
    ms::np__getEMapTreeListResponse eMaps;
    eMaps.eMapTreeList = &maps;
    server.Fake().SetReply("getEMapTreeList", eMaps);
    ms::Panorama panorama;
    panorama.id = 3;
    panorama.name = "yard";
    ms::PanoramaList panoramaList;
    panoramaList.item = {&panorama};
    ms::np__getPanoramaListResponse panoramas;
    panoramas.panoramaList = &panoramaList;
    server.Fake().SetReply("getPanoramaList", panoramas);
    ms::ViewLayoutList layoutList;
    ms::np__getViewLayoutListResponse layouts;
    layouts.viewLayoutList = &layoutList;
    server.Fake().SetReply("getViewLayoutList", layouts);
    std::string groupsText;
    // A default device-group set and one default launcher give texts in the agent's own forms for
    // the scripted reply.
    CDeviceGroupsWrapper().WriteXml(groupsText);
    std::string launchersText;
    QList<CAPPDataWrapper*> launchers{new CAPPDataWrapper};
    WriteAPPLaunchersXml(launchersText, launchers);
    // The launcher objects are freed right away; only their text is used.
    qDeleteAll(launchers);
    ms::ClientDefinedDataList dataList;
    dataList.item.resize(2);
    dataList.item[0].name = "DeviceGroups";
    // stringXMLData points into the strings' buffers, so groupsText and launchersText must outlive
    // the reads below.
    dataList.item[0].stringXMLData = groupsText.data();
    dataList.item[1].name = "APPLaunchers";
    dataList.item[1].stringXMLData = launchersText.data();
    ms::np__getConfigDefinedByClientResponse clientData;
    clientData.dataList = &dataList;
    server.Fake().SetReply("getConfigDefinedByClient", clientData);
    // Each of these codes writes a cache entry: views, profiles, layouts, e-maps, panoramas,
    // groups and launchers.
    for (int code : {9, 10, 11, 12, 13, 14, 15, 32, 34})
        ASSERT_EQ(agent.GetRemoteInfo(code), 1000) << code;
    // The launchers reached the manager once.
    ASSERT_EQ(manager.CountCalls("UpdateAPPLaunchers"), 1);

    xatest::FakeDeviceManager otherManager;
    // A second agent with its own manager, so nothing it shows can come from the first agent.
    TwoXAgent fresh(&otherManager);
    Signals local(fresh, &IServerAgent::LocallyGotData);
    fresh.SetCacheFile(folder, "server1");
    // Loading emits LocallyGotData once per cached kind, in the load's fixed order rather than the
    // order the reads ran.
    fresh.LoadCachedData();
    EXPECT_EQ(local.kinds, (std::vector<int>{Kind::PublicViews, Kind::PrivateViews, Kind::PublicViewProfiles,
                                             Kind::PrivateViewProfiles, Kind::EMapTreeList, Kind::PanoramaList,
                                             Kind::AppLaunchers, Kind::ViewLayoutList, Kind::DeviceGroups}));
    ASSERT_NE(fresh.GetPublicViews(), nullptr);
    ASSERT_EQ(fresh.GetPublicViews()->GetViewCount(), 1);
    EXPECT_EQ(fresh.GetPublicViews()->GetView(0)->GetName(), "lobby");
    // The empty profile folder still loads, with its fixed name.
    EXPECT_EQ(fresh.GetPrivateViewProfiles()->GetName(), "Private Profiles");
    EXPECT_TRUE(fresh.IsDataAvailable(3));
    // Loading also makes kinds 3 and 5 available.
    EXPECT_TRUE(fresh.IsDataAvailable(5));

    // Without a file the agent loads nothing and says nothing.
    TwoXAgent bare(&otherManager);
    Signals none(bare, &IServerAgent::LocallyGotData);
    // With no cache file set, LoadCachedData emits nothing.
    bare.LoadCachedData();
    EXPECT_TRUE(none.kinds.empty());
}

// Wrapper trees to server records and back: every value the record carries
// returns; profiles are never written as selected.
TEST(TwoXServerRecords, ViewAndProfileTreesRoundTrip)
{
    CViewFolderWrapper root;
    root.SetIndex(3);
    // A non-ASCII name checks that the text survives both conversions.
    root.SetName(QStringLiteral("root \u00e9"));
    root.SetExpanded(true);
    for (int i = 0; i < 2; ++i) {
        auto* sub = new CViewFolderWrapper;
        sub->SetIndex(i);
        sub->SetName(QStringLiteral("sub %1").arg(i));
        root.AddSubFolder(sub);
    }
    auto* view = new CLayoutWrapper;
    view->SetIndex(4);
    // An id above 32 bits checks that the full 64-bit value survives.
    view->SetId(0x1234567890ull);
    view->SetName(QStringLiteral("lobby"));
    view->SetSelected(true);
    root.AddView(view);
    auto* carousel = new CViewCarouselInfo;
    carousel->SetIndex(5);
    carousel->SetId(99);
    carousel->SetName(QStringLiteral("tour"));
    carousel->SetDuration(30);
    carousel->SetViewIds({7, 8});
    root.AddCarousel(carousel);

    // Records are allocated in this gSOAP context. The trees are released with ReleaseViewTree and
    // ReleaseViewProfileFolderTree before the wrapper goes out of scope.
    xaagent::SoapContextWrapper wrapper;
    soap* ctx = wrapper.Context();
    ms::ViewFolder* record = ms::soap_new_ViewFolder(ctx);
    // Fills the record from the wrapper tree: two subfolders, one view and one carousel.
    CManagementServerAgentTwoX::FillServerViewFolder(&root, record, ctx);
    EXPECT_EQ(record->viewFolderList.item.size(), 2u);
    EXPECT_EQ(record->viewList.item.size(), 1u);
    EXPECT_EQ(record->viewCarouselList.item.size(), 1u);
    // Reads the record back into a new wrapper tree for comparison.
    const std::unique_ptr<CViewFolderWrapper> back = xaagent::ViewFolderToWrapper(*record);
    EXPECT_EQ(back->GetIndex(), 3);
    EXPECT_EQ(back->GetName(), root.GetName());
    EXPECT_TRUE(back->IsExpanded());
    ASSERT_EQ(back->GetSubFolderCount(), 2);
    EXPECT_EQ(back->GetSubFolder(1)->GetName(), "sub 1");
    EXPECT_EQ(back->GetSubFolder(1)->GetIndex(), 1);
    ASSERT_EQ(back->GetViewCount(), 1);
    EXPECT_EQ(back->GetView(0)->GetId(), 0x1234567890ull);
    EXPECT_EQ(back->GetView(0)->GetName(), "lobby");
    // The view's selected flag comes back, unlike a profile's below.
    EXPECT_TRUE(back->GetView(0)->IsSelected());
    ASSERT_EQ(back->GetCarouselCount(), 1);
    EXPECT_EQ(back->GetCarousel(0)->GetId(), 99u);
    EXPECT_EQ(back->GetCarousel(0)->GetDuration(), 30);
    std::vector<uint64_t> ids;
    back->GetCarousel(0)->GetViewIds(&ids);
    // The carousel's view ids come back in their given order.
    EXPECT_EQ(ids, (std::vector<uint64_t>{7, 8}));
    xaagent::ReleaseViewTree(record, ctx);

    CViewProfileFolderWrapper profiles;
    profiles.SetName(QStringLiteral("walls"));
    auto* inner = new CViewProfileFolderWrapper;
    inner->SetName(QStringLiteral("inner"));
    profiles.AddSubFolder(inner);
    auto* profile = new CViewProfileWrapper;
    profile->SetIndex(2);
    profile->SetId(55);
    profile->SetName(QStringLiteral("night"));
    // Two matrix items that must come back equal and in order.
    const std::vector<SMatrixItem> items{{10, 0, 77}, {10, 63, 78}};
    profile->SetMatrixItems(items);
    profiles.AddProfile(profile);
    ms::ViewProfileFolder* profileRecord = ms::soap_new_ViewProfileFolder(ctx);
    CManagementServerAgentTwoX::FillServerViewProfileFolder(&profiles, profileRecord, ctx);
    ASSERT_EQ(profileRecord->viewProfileList.item.size(), 1u);
    EXPECT_FALSE(profileRecord->viewProfileList.item[0]->selected);
    const auto profilesBack = xaagent::ViewProfileFolderToWrapper(*profileRecord);
    EXPECT_EQ(profilesBack->GetName(), "walls");
    ASSERT_EQ(profilesBack->GetSubFolderCount(), 1);
    EXPECT_EQ(profilesBack->GetSubFolder(0)->GetName(), "inner");
    ASSERT_EQ(profilesBack->GetProfileCount(), 1);
    const IViewProfileWrapper* profileBack = profilesBack->GetProfile(0);
    EXPECT_EQ(profileBack->GetIndex(), 2);
    EXPECT_EQ(profileBack->GetId(), 55u);
    EXPECT_EQ(profileBack->GetName(), "night");
    std::vector<SMatrixItem> itemsBack;
    profileBack->GetMatrixItems(&itemsBack);
    EXPECT_EQ(itemsBack, items);
    xaagent::ReleaseViewProfileFolderTree(profileRecord, ctx);
}

// Three cached matrix ids, cached texts for two of them: three records, the
// one without a text left as it was.
TEST(TwoXCacheLoads, MatricesWithoutTheirTextKeepTheirRecord)
{
    xatest::TempDir dir;
    const QString folder = QString::fromStdString(dir.File("cache"));
    {
        CLocalServerSettingCache cache;
        cache.SetFile(folder, "server1");
        ms::SysConfigReadBasicSimpleItem items[3];
        ms::SysConfigReadBasicSimpleItemList list;
        for (int i = 0; i < 3; ++i) {
            items[i].id = 40 + static_cast<quint64>(i);
            list.item.push_back(&items[i]);
        }
        ms::np__getMatrixListResponse listReply;
        listReply.matrixList = &list;
        // One entry of kind 417 lists the three matrix ids 40, 41 and 42.
        ASSERT_TRUE(cache.SaveSoapObject(417, &listReply, 0));
        for (int i = 0; i < 2; ++i) {
            ms::Zadaza matrix;
            matrix.id = 40 + static_cast<quint64>(i);
            matrix.name = "wall " + std::to_string(i);
            matrix.ip = "10.0.0.9";
            matrix.port = 7000 + static_cast<unsigned>(i);
            matrix.monitorNumbers = 4;
            matrix.isShowInfo = true;
            matrix.infoMask = 3;
            ms::MatrixList matrices;
            matrices.item = {&matrix};
            ms::np__getMatrixsResponse reply;
            reply.matrixList = &matrices;
            // Per-matrix texts are saved under kind 429, keyed by matrix id, for 40 and 41 only.
            ASSERT_TRUE(cache.SaveSoapObject(429, &reply, matrix.id));
        }
    }
    xatest::FakeDeviceManager manager;
    TwoXAgent agent(&manager);
    Signals local(agent, &IServerAgent::LocallyGotData);
    agent.SetCacheFile(folder, "server1");
    agent.LoadCachedData();
    // One MatrixList signal for the whole list.
    EXPECT_EQ(local.kinds, std::vector<int>{Kind::MatrixList});
    const std::vector<MatrixInfo> matrices = agent.GetMatrixList();
    ASSERT_EQ(matrices.size(), 3u);
    EXPECT_EQ(matrices[0].id, 40u);
    EXPECT_EQ(matrices[0].name, "wall 0");
    EXPECT_EQ(matrices[1].port, 7001);
    EXPECT_EQ(matrices[1].ip, "10.0.0.9");
    EXPECT_EQ(matrices[1].monitorNumbers, 4);
    EXPECT_TRUE(matrices[1].isShowInfo);
    EXPECT_EQ(matrices[1].infoMask, 3);
    // Matrix 42 has no text, so its record compares equal to a default MatrixInfo.
    EXPECT_EQ(matrices[2], MatrixInfo{});
}

// The agent's text forms are the server's: a view's text names its class
// "View" and reads back through the agent.
TEST(TwoXServerRecords, AgentTextFormsAreTheServers)
{
    xatest::FakeDeviceManager manager;
    TwoXAgent agent(&manager);
    CLayoutWrapper layout;
    layout.SetId(31);
    layout.SetName(QStringLiteral("lobby"));
    std::string text;
    // The agent's text must equal the shared converter's for the same layout and the same -1
    // argument.
    agent.LayoutToServerText(&layout, -1, text);
    std::string expected;
    xaagent::LayoutToServerText(&layout, -1, expected);
    EXPECT_EQ(text, expected);
    EXPECT_NE(text.find("lobby"), std::string::npos);
    // Reading the text back restores the name and id.
    const std::unique_ptr<ILayoutWrapper> back(agent.LayoutFromServerText(text));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName(), "lobby");
    EXPECT_EQ(back->GetId(), 31u);
    const std::unique_ptr<IViewCarouselInfo> none(agent.CarouselFromServerText("not xml"));
    // Text that is not XML still yields an object, not null.
    EXPECT_NE(none, nullptr);
}

TEST(TwoXServerRecords, PanoramaRoundTrip)
{
    CPanoramaWrapper panorama;
    // An id above 32 bits.
    panorama.SetId(0x100000003ull);
    panorama.SetName(QStringLiteral("yard \u00fc"));
    panorama.SetDescription(QStringLiteral("north side"));
    panorama.SetEnabled(true);
    panorama.SetUiOrder(6);
    panorama.SetEyeRotateH(1.25);
    panorama.SetEyeRotateV(-0.5);
    std::vector<SPanoramaSourceInfo> sources(2);
    for (int i = 0; i < 2; ++i) {
        SPanoramaSourceInfo& source = sources[static_cast<std::size_t>(i)];
        source.useParameter = i == 0;
        source.rotateX = 10 + i;
        source.rotateY = 20 + i;
        source.rotateZ = 30 + i;
        source.scale = 1.5 + i;
        source.transX = 0.25;
        source.transY = 0.5;
        source.transZ = 0.75;
        source.yDisplayRot = 2.5;
        source.serverID = 5;
        source.sourceID = 13 + static_cast<uint64_t>(i);
        source.profileId = 2 + i;
        source.isAutoOutputProfile = i == 1;
        // The matrices hold values that differ by position and by source, so a swap or a
        // truncation would show.
        for (int k = 0; k < SPanoramaSourceInfo::kTransMatrixSize; ++k)
            source.transMatrix[k] = static_cast<float>(k) / 4 + static_cast<float>(i);
        for (int k = 0; k < SPanoramaSourceInfo::kHomoMatrixSize; ++k)
            source.homoMatrix[k] = -static_cast<float>(k) / 8;
    }
    panorama.SetSources(sources);

    xaagent::SoapContextWrapper wrapper;
    ms::Panorama* record = ms::soap_new_Panorama(wrapper.Context());
    // Filled into a gSOAP record, then read back through PanoramaToWrapper.
    CManagementServerAgentTwoX::FillServerPanorama(&panorama, record, wrapper.Context());
    const std::unique_ptr<CPanoramaWrapper> back = xaagent::PanoramaToWrapper(*record);
    EXPECT_EQ(back->GetId(), panorama.GetId());
    EXPECT_EQ(back->GetName(), panorama.GetName());
    EXPECT_EQ(back->GetDescription(), "north side");
    EXPECT_TRUE(back->IsEnabled());
    EXPECT_EQ(back->GetUiOrder(), 6);
    EXPECT_EQ(back->GetEyeRotateH(), 1.25);
    EXPECT_EQ(back->GetEyeRotateV(), -0.5);
    // Every field of both sources, matrices included, compares equal.
    EXPECT_EQ(back->Sources(), sources);
}

TEST_F(TwoXReads, BasicStatusArrivesOnSuccessAndFailure)
{
    ms::np__getPresentServerBasicStatusResponse status;
    status.bitrateUnit = 2;
    status.validBitMask = 0x3f;
    status.ulBitrate1 = 100;
    status.dlBitrate2 = 400;
    status.cpuTemperature = 51.5f;
    status.systemFanSpeed = 1200;
    status.cpuLoading = 37.0f;
    for (auto [index, capacity] : std::vector<std::pair<unsigned char, unsigned>>{{1, 500}, {2, 700}}) {
        ms::VolumeCapacityItem volume;
        volume.index = index;
        volume.capacity = capacity;
        status.volumeCapacityList.item.push_back(volume);
    }
    server.Fake().SetReply("getPresentServerBasicStatus", status);
    std::vector<std::pair<int, stArchiveBasicStatus>> arrivals;
    // Collects each arrival's code and record in order.
    QObject::connect(&agent, &IServerAgent::ArchiveBasicStatusArrival, &agent,
                     [&](int code, const stArchiveBasicStatus& record) { arrivals.emplace_back(code, record); },
                     Qt::DirectConnection);
    // One refresh sends one request and emits one arrival.
    agent.RefreshServerBasicStatus();
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0].first, 1000);
    const stArchiveBasicStatus& record = arrivals[0].second;
    // serverId and hostAddress come from the agent's own device id and connection, not from the
    // reply.
    EXPECT_EQ(record.serverId, 1u);
    EXPECT_EQ(record.hostAddress, "127.0.0.1");
    EXPECT_EQ(record.bitrateUnit, 2);
    EXPECT_EQ(record.validBitMask, 0x3fu);
    EXPECT_EQ(record.ulBitrate1, 100u);
    EXPECT_EQ(record.dlBitrate2, 400u);
    EXPECT_EQ(record.cpuTemperature, 51.5f);
    EXPECT_EQ(record.systemFanSpeed, 1200);
    // A cpuLoading of 37.0 arrives as 37.
    EXPECT_EQ(record.cpuLoading, 37);
    ASSERT_EQ(record.volumes.size(), 2);
    // Volumes arrive in reply order, with their index as the volume number.
    EXPECT_EQ(record.volumes[1].volume, 2);
    EXPECT_EQ(record.volumes[1].capacity, 700u);
    EXPECT_NE(server.Fake().LastRequest("getPresentServerBasicStatus").find("<serverId>1</serverId>"),
              std::string::npos);

    server.FailWith("getPresentServerBasicStatus", 1017, "busy");
    // A failed refresh still emits an arrival, with code 1017 and an empty record.
    agent.RefreshServerBasicStatus();
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(arrivals[1].first, 1017);
    EXPECT_EQ(arrivals[1].second.serverId, 0u);
    EXPECT_TRUE(arrivals[1].second.volumes.isEmpty());
}

TEST_F(TwoXReads, AgentCtlPrintsEachCallSignalAndResult)
{
    server.Fake().SetReply("getServerList", installation.servers);
    server.Fake().SetReply("getDeviceList", installation.devices);
    ms::np__getViewTreeResponse views;
    server.Fake().SetReply("getViewTree", views);
    const std::string endpoint = server.Endpoint();
    // The port is parsed as in Connect and turned back into text for the command line.
    const std::string port = std::to_string(std::stoi(endpoint.substr(endpoint.rfind(':') + 1)));
    // Runs the tool given by XA_AGENTCTL with steps 1, 2, 9 and 7 for server 5. The tool prints
    // each manager call, signal and result as one JSON line.
    const xatest::CtlRun run =
        xatest::RunAgentCtl(XA_AGENTCTL, {"read", "--kind", "1", "--address", "127.0.0.1", "--port", port, "--user",
                                          "admin", "--password", "pw", "--session", "7", "--step", "1,2,9,7", "--id",
                                          "5"});
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> lines;
    // Each line is reduced to "result n", "signal type" or the call name; SetAgentsSessionId calls
    // are dropped.
    for (const QJsonObject& line : run.lines) {
        if (line.contains("result"))
            lines.push_back("result " + std::to_string(line["result"].toInt()));
        else if (line.contains("signal"))
            lines.push_back(line["signal"].toString().toStdString() + " " + std::to_string(line["type"].toInt()));
        else if (line["call"] != "SetAgentsSessionId")
            lines.push_back(line["call"].toString().toStdString());
    }
    // Each step prints its manager calls, then its signal, then its result. The device step prints
    // ApplyFailoverStatus after its signal, and step 9's signal prints as type 8.
    EXPECT_EQ(lines, (std::vector<std::string>{"RemoveVanishedServers", "UpdateServers", "RemotelyGotData 0",
                                               "result 1000", "RemoveVanishedDevices", "UpdateDevices",
                                               "RemotelyGotData 1", "ApplyFailoverStatus", "result 1000",
                                               "RemotelyGotData 8", "result 1000", "RemotelyGotData 6",
                                               "result 1000"}));
    ASSERT_FALSE(run.lines.empty());
    // Four requests, one per step; step 7 asks for getAccessRightBitStreamTable.
    EXPECT_EQ(Operations(), (std::vector<std::string>{"getServerList", "getDeviceList", "getViewTree",
                                                      "getAccessRightBitStreamTable"}));
}

// xaagentctl read prints every field of the device records, the PTZ
// motor's capabilities, the camera it moves, the IO modes and the unit's
// account included; the password only as "********".
TEST_F(TwoXReads, AgentCtlPrintsEveryFieldOfTheDeviceRecords)
{
    ms::VideoDevice unit;
    unit.id = 12;
    unit.name = "entrance";
    unit.loginName = "cam-admin";
    // The unit's password must not appear in any printed line.
    unit.password = "unit-secret";
    unit.selectProtocol = 2;
    ms::Camera camera;
    camera.id = 13;
    camera.name = "door";
    // Value-initialised, then four capabilities are set.
    ms::PTZCapability capability{};
    capability.supportPan = true;
    capability.supportZoom = true;
    capability.supportPreset = true;
    capability.supportAutoFocus = true;
    ms::PTZMotor motor;
    motor.id = 15;
    motor.name = "dome";
    // The motor names camera 13, which prints as the text "13".
    motor.cameraId = 13;
    motor.capability = &capability;
    unit.childList.item = {&camera, &motor};
    ms::IODevice io;
    io.id = 14;
    io.name = "relay box";
    io.type = "relay";
    io.addr = 3;
    ms::OutputRelay relay;
    relay.id = 16;
    relay.name = "gate";
    // Relay mode 1 prints as ioMode true.
    relay.mode = 1;
    io.childList.item = {&relay};
    ms::np__getDeviceListResponse devices;
    devices.deviceList.item = {&unit, &io};
    server.Fake().SetReply("getServerList", installation.servers);
    server.Fake().SetReply("getDeviceList", devices);
    const std::string endpoint = server.Endpoint();
    const std::string port = std::to_string(std::stoi(endpoint.substr(endpoint.rfind(':') + 1)));
    const xatest::CtlRun run =
        xatest::RunAgentCtl(XA_AGENTCTL, {"read", "--kind", "1", "--address", "127.0.0.1", "--port", port, "--user",
                                          "admin", "--password", "pw", "--session", "7", "--step", "1,2", "--id", "5"});
    EXPECT_EQ(run.status, 0);
    QJsonArray printed;
    for (const QJsonObject& line : run.lines) {
        // Checked on every line, not only on the device list.
        EXPECT_EQ(QJsonDocument(line).toJson().indexOf("unit-secret"), -1) << "the password is never printed";
        // The device records are those of the UpdateDevices call.
        if (line["call"] == "UpdateDevices")
            printed = line["devices"].toArray();
    }
    ASSERT_EQ(printed.size(), 2);
    const QJsonObject entrance = printed[0].toObject();
    const QJsonObject box = printed[1].toObject();
    ASSERT_EQ(entrance["childList"].toArray().size(), 2);
    ASSERT_EQ(box["childList"].toArray().size(), 1);
    // dome is the unit's second child, and gate is the IO device's only child.
    const QJsonObject dome = entrance["childList"].toArray()[1].toObject();
    const QJsonObject gate = box["childList"].toArray()[0].toObject();

    // Every field of the record, in every entry.
    const QStringList fields = {
        "kind", "id", "name", "enable", "info", "uiOrder", "attachedServerId", "childList", "interfaceList",
        "brand", "model", "loginName", "password", "selectProtocol", "ioType", "ioAddress", "streamProfiles",
        "ioMode", "cameraId", "supportPan", "supportTilt", "supportZoom", "supportFocus", "supportPreset",
        "supportAutoPan", "supportAreaZoom", "supportHome", "supportMove", "supportContinuous",
        "supportDynamicSpeed", "supportAutoFocus", "extraCapabilityA", "extraCapabilityB", "pluginId",
        "hasChildList", "extraText", "pluginHasChildList", "channel"};
    QStringList sorted = fields;
    sorted.sort();
    // Every entry, including camera, motor and relay, carries the same full key set.
    // QJsonObject::keys returns its keys sorted, so the expected list is sorted too.
    for (const QJsonObject& entry : {entrance, box, dome, gate, entrance["childList"].toArray()[0].toObject()})
        EXPECT_EQ(entry.keys(), sorted) << entry["name"].toString().toStdString();

    EXPECT_EQ(entrance["loginName"].toString(), "cam-admin");
    // A unit password prints masked; the relay, which has none, prints an empty text.
    EXPECT_EQ(entrance["password"].toString(), "********");
    EXPECT_EQ(entrance["selectProtocol"].toInt(), 2);
    EXPECT_EQ(gate["password"].toString(), "");
    EXPECT_EQ(dome["kind"].toInt(), kEntityPTZMotor);
    EXPECT_EQ(dome["cameraId"].toString(), "13");
    std::string flags;
    for (const char* name : {"supportPan", "supportTilt", "supportZoom", "supportFocus", "supportPreset",
                             "supportAutoPan", "supportAreaZoom", "supportHome", "supportMove", "supportContinuous",
                             "supportDynamicSpeed", "supportAutoFocus", "extraCapabilityA", "extraCapabilityB"})
        flags += dome[name].toBool() ? '1' : '0';
    // Trace: pan, zoom, preset and auto focus were set, giving 1s at places 1, 3, 5 and 12. The
    // two extra capabilities print true although the test set neither.
    EXPECT_EQ(flags, "10101000000111");
    EXPECT_EQ(box["ioType"].toString(), "relay");
    // The IO device's type and address print as ioType and ioAddress.
    EXPECT_EQ(box["ioAddress"].toInt(), 3);
    EXPECT_TRUE(gate["ioMode"].toBool());
    EXPECT_FALSE(dome["ioMode"].toBool());
}

} // namespace
}  // namespace management_server_agent_two_x_reads_test
