// The device manager's upper tree: the management agent, the server agents
// of the server list with their tables and keys, the connect kinds and the
// shared connect status per management kind, refreshes, retirement and
// deferred deletion, and the interface's lookups.
#include <gtest/gtest.h>

#include <QSemaphore>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "agent/api/IDeviceUnitAgent.h"
#include "agent/api/IRecordingServerAgent.h"
#include "agent/devices/CameraAgent.h"
#include "agent/devices/DeviceUnitAgent.h"
#include "agent/servers/ManagementServerAgentXaProtocol.h"
#include "agent/servers/MetadataServerAgent.h"
#include "agent/servers/RecordingServerAgentXaProtocol.h"
#include "tests/agent/servers/DeviceManagerTestAgents.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/peers/rest/RestPeer.h"

namespace device_manager_tree_test {
namespace {

using xatest::DeviceEntry;
using xatest::LogIn;
using xatest::ServerEntry;
using xatest::TestDeviceManager;

// Casts the looked-up server agent to the recording class. The result is null both when no agent
// has that id and when the agent is another kind of server.
CRecordingServerAgent* RecordingAgent(CDeviceManager& manager, quint64 id)
{
    return dynamic_cast<CRecordingServerAgent*>(manager.GetRecordingServerAgent(id));
}

// Collects the device ids of the retired agents into a set, so the checks ignore their order.
std::set<quint64> RetiredIds(const CDeviceManager& manager)
{
    std::set<quint64> ids;
    for (IDeviceAgent* agent : manager.GetRetiredAgents())
        ids.insert(agent->GetDeviceId());
    return ids;
}

// Counts the signals of a QObject-based agent's destruction.
struct DestroyCounter {
    std::atomic<int> count{0};
    // Connects with no context object, so the lambda runs on whichever thread emits destroyed. The
    // counter must outlive every object it watches.
    void Watch(QObject* object)
    {
        QObject::connect(object, &QObject::destroyed, [this] { ++count; });
    }
};

} // namespace

// A plain CDeviceManager makes no management agent for any kind in this loop. It still records the
// kind, and every lookup answers empty or null.
TEST(DeviceManagerTree, WithoutManagementAgentEverythingIsEmpty)
{
    CDeviceManager manager;
    for (int kind : {2, 9, -1}) {
        manager.selectManagementAgent(kind);
        EXPECT_EQ(manager.GetManagementServerKind(), kind);
        EXPECT_EQ(manager.GetManagementServerAgent(), nullptr);
        EXPECT_TRUE(manager.GetServerAgentsOf(0).isEmpty());
        EXPECT_TRUE(manager.GetAllServerAgents().isEmpty());
        EXPECT_TRUE(manager.GetRecordingServerAgentsOf(0).isEmpty());
        EXPECT_TRUE(manager.GetMetadataServerAgentsOf(0).isEmpty());
        EXPECT_TRUE(manager.GetIVSServerAgentsOf(0).isEmpty());
        EXPECT_TRUE(manager.GetManagementServerAgents().isEmpty());
        EXPECT_EQ(manager.GetManagementServerAgentById(0), nullptr);
        EXPECT_EQ(manager.GetManagementServerAgentByAddress("", 0), nullptr);
        EXPECT_EQ(manager.GetOwningManagementServerAgent(0), nullptr);
        EXPECT_EQ(manager.GetRemoteInfoGetter(), nullptr);
        // Without a management agent, rights are refused even for the pair that the test agent
        // would grant.
        EXPECT_FALSE(manager.HasAccessRight(2, 7, 5, 11));
        EXPECT_FALSE(manager.HasAccessRightOnAnyDevice(2, 7));
    }
    // The server list comes from the management agent; without one every
    // item is skipped.
    manager.UpdateServers({ServerEntry(kEntityRecordingServer, 5, "Rec", "10.0.0.5", 9000)});
    EXPECT_EQ(manager.GetServerAgent(5), nullptr);
    EXPECT_EQ(manager.GetDeviceAgent(5, 5), nullptr);
    EXPECT_TRUE(manager.GetDeviceUnitAgents(5).isEmpty());
}

TEST(DeviceManagerTree, DefaultProfilesAndObservers)
{
    CDeviceManager manager;
    // The default profiles are three, numbered 0 to 2, and equal to default-built profiles in
    // every other field.
    const QList<SStreamProfile> profiles = manager.GetDefaultStreamProfiles();
    ASSERT_EQ(profiles.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SStreamProfile expected;
        expected.profileNumber = i;
        EXPECT_EQ(profiles[i], expected);
    }

    struct ProgressListener : ILogListener {
        std::vector<std::vector<int>> progress;
        void OnEventLogsReceived(quint64, quint64, const QDate&, const QList<SEventLogEntry>&) override {}
        void OnRecordingLogsReceived(quint64, quint64, const QDate&, const QList<SRecordingLogEntry>&) override {}
        void NotifyLogProgress(qint32 a, qint32 b, qint32 c) override { progress.push_back({a, b, c}); }
        void OnGetLogFinished(quint64, qint32, time64_t, time64_t) override {}
        void ResetLogs() override {}
    } listener;
    // A null observer is not kept.
    manager.AddDeviceManagerObserver(nullptr);
    EXPECT_FALSE(manager.HasDeviceManagerObserver(nullptr));
    manager.AddDeviceManagerObserver(&listener);
    // Adding the same listener twice registers it twice, so one NotifyLogProgress reaches it
    // twice.
    manager.AddDeviceManagerObserver(&listener);
    EXPECT_TRUE(manager.HasDeviceManagerObserver(&listener));
    manager.NotifyLogProgress(1, 2, 3);
    EXPECT_EQ(listener.progress, (std::vector<std::vector<int>>{{1, 2, 3}, {1, 2, 3}}));
    // A single remove drops both registrations: the next notification adds nothing.
    manager.RemoveDeviceManagerObserver(&listener);
    EXPECT_FALSE(manager.HasDeviceManagerObserver(&listener));
    manager.NotifyLogProgress(4, 5, 6);
    EXPECT_EQ(listener.progress.size(), 2u);
}

// The REST installation with the variants the build carries: tables, keys,
// lookups by id and address, the management agent's values on the agents.
TEST(DeviceManagerTree, RestInstallationTablesAndKeys)
{
    // Captures the output text, which is searched for the server setup line further down.
    xatest::ProgressCapture output;
    CDeviceManager manager;
    manager.selectManagementAgent(CDeviceManager::kManagementXaProtocol);
    auto* management = dynamic_cast<CManagementServerAgentXaProtocol*>(manager.GetManagementServerAgent());
    ASSERT_NE(management, nullptr);
    LogIn(management);

    // The management entry (id 500) is bound to the existing management agent rather than a new
    // one, as the lookups at 500 show.
    manager.UpdateServers({ServerEntry(kEntityManagementServer, 500, "Main", "10.0.0.1", 8000),
                           ServerEntry(kEntityRecordingServer, 501, "Rec", "10.0.0.1", 8000)});
    auto* recording = dynamic_cast<CRecordingServerAgentXaProtocol*>(manager.GetRecordingServerAgent(501));
    ASSERT_NE(recording, nullptr);
    EXPECT_EQ(manager.GetServerAgent(501), static_cast<IServerAgent*>(recording));
    EXPECT_EQ(manager.GetDeviceAgent(501, 501), static_cast<IDeviceAgent*>(recording));
    EXPECT_EQ(manager.GetDeviceAgent(500, 500), static_cast<IDeviceAgent*>(management));
    EXPECT_EQ(manager.GetServerAgent(500), static_cast<IServerAgent*>(management));
    const QList<IServerAgent*> all{management, recording};
    EXPECT_EQ(manager.GetAllServerAgents(), all);
    // The management server owns both agents, itself and the recording agent. The recording server
    // owns none.
    EXPECT_EQ(manager.GetServerAgentsOf(500), all);
    EXPECT_TRUE(manager.GetServerAgentsOf(501).isEmpty());
    EXPECT_EQ(manager.GetRecordingServerAgentsOf(500).size(), 1);
    EXPECT_EQ(manager.GetManagementServerAgentById(500), management);
    EXPECT_EQ(manager.GetManagementServerAgentById(501), nullptr);
    EXPECT_EQ(manager.GetOwningManagementServerAgent(501), management);
    // The management server itself has no owning management agent.
    EXPECT_EQ(manager.GetOwningManagementServerAgent(500), nullptr);
    EXPECT_EQ(manager.GetManagementServerAgentByAddress("10.0.0.1", 8000), management);
    EXPECT_EQ(manager.GetRecordingServerAgentByAddress("10.0.0.1", 8000), recording);
    // An address lookup needs the port to match as well as the host.
    EXPECT_EQ(manager.GetRecordingServerAgentByAddress("10.0.0.1", 8001), nullptr);
    // Recording servers are searched before the management server.
    EXPECT_EQ(manager.GetServerAgentByAddress("10.0.0.1", 8000), static_cast<IServerAgent*>(recording));
    EXPECT_EQ(manager.GetRemoteInfoGetter(), static_cast<IRemoteInfoGetter*>(management));

    // Same host as the REST management server: its connect status is taken.
    EXPECT_EQ(recording->GetConnectStatus(), IServerAgent::Connected);
    EXPECT_EQ(recording->GetConnectKind(), CDeviceAgent::kConnectKindRest);
    EXPECT_EQ(recording->GetSessionId(), 41);
    EXPECT_EQ(recording->GetSessionTextA(), "text-a");
    EXPECT_EQ(recording->GetSessionTextB(), "text-b");
    EXPECT_EQ(recording->GetUserName(), "operator");
    EXPECT_EQ(recording->GetDisplayName(), QString("Rec"));
    EXPECT_EQ(recording->GetOriginalServerId(), 501u);
    EXPECT_EQ(recording->GetTargetServerId(), 501u);
    EXPECT_EQ(management->GetDisplayName(), QString("Main"));
    EXPECT_EQ(management->GetOriginalServerId(), 500u);
    // The setup line is written with the address and both server ids of the recording server.
    EXPECT_NE(output.Text().find("Setup Server Info IP : 10.0.0.1 Port : 8000 original server ID : 501 "
                                 "target server ID : 501"),
              std::string::npos);

    manager.UpdateDevices(501,
                          {DeviceEntry(kEntityVideoDevice, 510, "Unit", {DeviceEntry(kEntityCamera, 511, "Cam")})});
    auto* camera = dynamic_cast<CCameraAgent*>(manager.GetDeviceAgent(501, 511));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetConnectKind(), CDeviceAgent::kConnectKindRest);
    // The REST server names the cameras' RTSP port.
    EXPECT_EQ(camera->GetStreamPort(), management->GetRtspPort());
    // The host server id stays 0 because only the JQD kind sets one.
    EXPECT_EQ(camera->GetHostServerId(), 0u);
}

// Per management kind: the connect kind of the agents below it, the JQD host
// server id, and whether a recording server on the management server's own
// host and port takes its connect status.
TEST(DeviceManagerTree, ConnectKindsAndSharedStatusPerManagementKind)
{
    // connectKind is what every agent below the management agent reports. sharesStatus tells
    // whether a recording server on the management agent's address copies its Connected status.
    // hostServerId is what servers and devices get from attachedServerId.
    struct Case {
        int managementKind;
        int connectKind;
        bool sharesStatus;
        quint64 hostServerId;
    };
    // Kinds 2x and JQD never share status. JQD alone passes attachedServerId 77 on as the host
    // server id; the others leave 0.
    const Case cases[] = {
        {CDeviceManager::kManagementOneX, CDeviceAgent::kConnectKind1x, true, 0},
        {CDeviceManager::kManagementTwoX, CDeviceAgent::kConnectKind2x, false, 0},
        {CDeviceManager::kManagementJQD, CDeviceAgent::kConnectKindJqd, false, 77},
        {CDeviceManager::kManagementXaProtocol, CDeviceAgent::kConnectKindRest, true, 0},
        {CDeviceManager::kManagementXaxp, CDeviceAgent::kConnectKindXaxp, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.managementKind);
        TestDeviceManager manager;
        manager.selectManagementAgent(c.managementKind);
        ASSERT_NE(manager.Management(), nullptr);
        LogIn(manager.Management());
        SServerListItem sameHost = ServerEntry(kEntityRecordingServer, 5, "Same", "10.0.0.1", 8000);
        sameHost.attachedServerId = 77;
        // Matched by the second (WAN) address.
        SServerListItem wanHost = ServerEntry(kEntityRecordingServer, 6, "Wan", "192.168.1.6", 9000);
        // The LAN address differs, so only the WAN pair can match the management agent.
        wanHost.interfaceList[0].ipWan = "10.0.0.1";
        wanHost.interfaceList[0].portWan = 8000;
        // Same port but another host, so it never shares status.
        const SServerListItem otherHost = ServerEntry(kEntityRecordingServer, 7, "Other", "10.0.0.7", 8000);
        manager.UpdateServers({sameHost, wanHost, otherHost});
        manager.UpdateDevices(5, {DeviceEntry(kEntityVideoDevice, 10, "Unit",
                                              {DeviceEntry(kEntityCamera, 11, "Cam"),
                                               DeviceEntry(kEntityPTZMotor, 12, "Head")})});

        const auto shared = c.sharesStatus ? IServerAgent::Connected : IServerAgent::NotConnected;
        EXPECT_EQ(RecordingAgent(manager, 5)->GetConnectStatus(), shared);
        EXPECT_EQ(RecordingAgent(manager, 6)->GetConnectStatus(), shared);
        EXPECT_EQ(RecordingAgent(manager, 7)->GetConnectStatus(), IServerAgent::NotConnected);
        for (quint64 id : {5, 6, 7})
            EXPECT_EQ(RecordingAgent(manager, id)->GetConnectKind(), c.connectKind);
        EXPECT_EQ(RecordingAgent(manager, 5)->GetHostServerId(), c.hostServerId);
        // The camera and the PTZ head under server 5 inherit the connect kind and host server id
        // of their server.
        for (quint64 device : {11, 12}) {
            auto* agent = dynamic_cast<CDeviceAgent*>(manager.GetDeviceAgent(5, device));
            ASSERT_NE(agent, nullptr);
            EXPECT_EQ(agent->GetConnectKind(), c.connectKind);
            EXPECT_EQ(agent->GetHostServerId(), c.hostServerId);
        }
    }
}

// A repeated list renews ids, texts, credentials and the target, but makes
// no second agent; while a failover server acts for the server its target
// is kept, and the agent keeps the address it has.
TEST(DeviceManagerTree, RepeatedListRefreshesWithoutNewAgents)
{
    TestDeviceManager manager;
    manager.selectManagementAgent(CDeviceManager::kManagementTwoX);
    LogIn(manager.Management());
    int failoverSignals = 0;
    // Connected without a context object, so it runs at emit time. The id signalled is the
    // server's own id 5, not its target 9.
    QObject::connect(&manager, &IDeviceManager::ServerFailoverStatusChanged, [&](qulonglong id) {
        EXPECT_EQ(id, 5u);
        ++failoverSignals;
    });

    SServerListItem item = ServerEntry(kEntityRecordingServer, 5, "Rec", "10.0.0.5", 9000);
    // Serve mode 2 is kept on the agent as given in the list.
    item.serveMode = 2;
    item.info = "first";
    item.timeZoneAreaCode = 480;
    manager.UpdateServers({item});
    CRecordingServerAgent* agent = RecordingAgent(manager, 5);
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->GetServerMode(), 2);
    EXPECT_EQ(agent->GetInfoText(), "first");
    EXPECT_EQ(agent->GetTimeZoneOffset(), 480);
    // The relation list mirrors the interface list's LAN pairs.
    EXPECT_EQ(agent->GetRelationListA(), (RelationList{{"10.0.0.5", 9000}}));

    // Activating failover toward server 9 signals once and points the target at 9.
    agent->SetFailoverActive(true, 9);
    EXPECT_EQ(failoverSignals, 1);
    EXPECT_EQ(agent->GetTargetServerId(), 9u);

    // Change the session, the credentials and several list fields so that the second UpdateServers
    // has something to renew.
    manager.Management()->SetSessionId(42);
    manager.Management()->SetCredentials("second", "pw2");
    item.name = "Renamed";
    item.info = "second";
    item.timeZoneDst = 60;
    item.interfaceList[0].ipLan = "10.0.0.6";
    manager.UpdateServers({item});
    // The same agent is updated in place; no second agent is made for id 5.
    EXPECT_EQ(RecordingAgent(manager, 5), agent);
    EXPECT_EQ(manager.GetRecordingServerAgents().size(), 1);
    EXPECT_EQ(agent->GetSessionId(), 42);
    EXPECT_EQ(agent->GetUserName(), "second");
    EXPECT_EQ(agent->GetDisplayName(), QString("Renamed"));
    EXPECT_EQ(agent->GetInfoText(), "second");
    EXPECT_EQ(agent->GetTimeZoneExtra(), 60);
    // While failover is active, the target stays 9 and is not reset to 5.
    EXPECT_EQ(agent->GetTargetServerId(), 9u);
    EXPECT_EQ(agent->GetHostAddress(), "10.0.0.5");
    EXPECT_EQ(agent->GetRelationListA(), (RelationList{{"10.0.0.6", 9000}}));

    // Once failover is off, the next list sets the target back to the server's own id 5.
    agent->SetFailoverActive(false, 0);
    manager.UpdateServers({item});
    EXPECT_EQ(agent->GetTargetServerId(), 5u);
    // A refresh retires nothing.
    EXPECT_TRUE(manager.GetRetiredAgents().empty());
}

// The first address item with a first or second address is chosen; without
// one the management server's host stands in, with port 0.
TEST(DeviceManagerTree, AddressChoice)
{
    struct Case {
        std::vector<SServerAddressItem> addresses;
        std::string host;
        int port;
        // The relation flag follows only the first address item, even when another item is chosen
        // as the host.
        bool relationFlag; // the first talk address has a port
    };
    SServerAddressItem empty;
    SServerAddressItem lan;
    lan.ipLan = "10.1.1.1";
    lan.portLan = 82;
    lan.ipTalk = "10.9.9.9";
    lan.portTalk = 83;
    const Case cases[] = {
        {{}, "10.0.0.1", 0, false},
        {{empty}, "10.0.0.1", 0, false},
        {{empty, lan}, "10.1.1.1", 82, false},
        {{lan, empty}, "10.1.1.1", 82, true},
    };
    for (const Case& c : cases) {
        TestDeviceManager manager;
        manager.selectManagementAgent(CDeviceManager::kManagementTwoX);
        LogIn(manager.Management());
        SServerListItem item = ServerEntry(kEntityRecordingServer, 5, "Rec");
        item.interfaceList = c.addresses;
        manager.UpdateServers({item});
        CRecordingServerAgent* agent = RecordingAgent(manager, 5);
        ASSERT_NE(agent, nullptr);
        EXPECT_EQ(agent->GetHostAddress(), c.host);
        EXPECT_EQ(agent->GetPort(), c.port);
        // One relation entry is kept per address item, empty ones included.
        EXPECT_EQ(agent->GetRelationListA().size(), c.addresses.size());
        EXPECT_EQ(agent->IsRelationFlagSet(), c.relationFlag);
    }
}

// Disabling a server, a unit or a channel retires exactly the agents below
// it; they stay allocated until DeleteRetiredAgents (or Clear).
TEST(DeviceManagerTree, DisabledServerUnitOrChannelRetiresExactlyItsAgents)
{
    // retired is the exact set of ids expected among the retired agents. unitGoes tells whether
    // unit 10 also leaves the tables.
    struct Case {
        const char* name;
        std::function<void(CDeviceManager&)> disable;
        std::set<quint64> retired;
        bool unitGoes;
    };
    // Unit 10 on server 5 with a camera, an input, a relay and a PTZ head. The flags disable the
    // whole unit or only input 12.
    const auto unitList = [](bool unitEnabled, bool inputEnabled) {
        return std::vector<SDeviceListItem>{DeviceEntry(kEntityVideoDevice, 10, "Unit",
                                                        {DeviceEntry(kEntityCamera, 11, "Cam"),
                                                         DeviceEntry(kEntityDigitalInput, 12, "In", {}, inputEnabled),
                                                         DeviceEntry(kEntityOutputRelay, 13, "Out"),
                                                         DeviceEntry(kEntityPTZMotor, 14, "Head")},
                                                        unitEnabled)};
    };
    // The server case retires server 5 and all below it, and the unit case retires unit 10 and its
    // channels. The channel case retires input 12 alone. The vanished server case passes ids {5,
    // 6} with a list holding only 6, so 5 goes. The vanished unit case passes unit 10 with an
    // empty list.
    const Case cases[] = {
        {"server",
         [](CDeviceManager& m) {
             m.UpdateServers({ServerEntry(kEntityRecordingServer, 5, "Rec", "10.0.0.5", 9000, false)});
         },
         {5, 10, 11, 12, 13, 14},
         true},
        {"unit", [&](CDeviceManager& m) { m.UpdateDevices(5, unitList(false, true)); }, {10, 11, 12, 13, 14}, true},
        {"channel", [&](CDeviceManager& m) { m.UpdateDevices(5, unitList(true, false)); }, {12}, false},
        {"vanished server", [](CDeviceManager& m) { m.RemoveVanishedServers({5, 6}, {ServerEntry(1, 6, "x")}); },
         {5, 10, 11, 12, 13, 14}, true},
        {"vanished unit", [](CDeviceManager& m) { m.RemoveVanishedDevices(5, {10}, {}); }, {10, 11, 12, 13, 14},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool byClear : {false, true}) {
            DestroyCounter destroyed; // outlives the manager, whose end deletes agents
            TestDeviceManager manager;
            manager.selectManagementAgent(CDeviceManager::kManagementTwoX);
            LogIn(manager.Management());
            manager.UpdateServers({ServerEntry(kEntityRecordingServer, 5, "Rec", "10.0.0.5", 9000),
                                   ServerEntry(kEntityRecordingServer, 6, "Other", "10.0.0.6", 9000)});
            manager.UpdateDevices(5, unitList(true, true));
            manager.UpdateDevices(6, {DeviceEntry(kEntityVideoDevice, 20, "Unit 2",
                                                  {DeviceEntry(kEntityCamera, 21, "Cam 2")})});
            auto* unit = dynamic_cast<CDeviceUnitAgent*>(manager.GetDeviceUnitAgent(5, 10));
            ASSERT_NE(unit, nullptr);
            IDeviceAgent* camera = manager.GetDeviceAgent(5, 11);
            // Only the unit and server 5 are counted, so the count tells whether these two were
            // deleted.
            destroyed.Watch(unit);
            destroyed.Watch(RecordingAgent(manager, 5));

            c.disable(manager);
            EXPECT_EQ(RetiredIds(manager), c.retired);
            for (quint64 id : c.retired)
                EXPECT_EQ(manager.GetDeviceAgent(5, id), nullptr) << id;
            // Server 6 and its tree are untouched by every case.
            EXPECT_NE(manager.GetDeviceAgent(6, 21), nullptr);
            EXPECT_NE(manager.GetServerAgent(6), nullptr);
            EXPECT_EQ(manager.GetDeviceUnitAgents(6).size(), 1);
            // Retiring deletes nothing yet.
            EXPECT_EQ(destroyed.count, 0);
            // Still allocated: a holder may go on reading them.
            EXPECT_EQ(unit->GetDeviceId(), 10u);
            EXPECT_EQ(camera->GetDeviceId(), 11u);
            if (!c.unitGoes) {
                EXPECT_EQ(manager.GetDeviceUnitAgent(5, 10), unit);
                EXPECT_EQ(manager.GetDeviceAgent(5, 11), camera);
                // After the channel case, unit 10 keeps only its one remaining enabled input or
                // relay agent and its camera.
                EXPECT_EQ(unit->GetDigitalIOAgents().size(), 1u);
                EXPECT_EQ(unit->GetCameraAgents().size(), 1u);
            } else {
                EXPECT_EQ(manager.GetDeviceUnitAgent(5, 10), nullptr);
            }

            if (byClear) {
                // Clear deletes live and retired agents alike. Both watched objects go, only the
                // management agent is left, and server 6's devices are gone too.
                manager.Clear();
                EXPECT_EQ(destroyed.count, 2);
                EXPECT_TRUE(manager.GetAllServerAgents().size() == 1);
                EXPECT_EQ(manager.GetDeviceAgent(6, 21), nullptr);
            } else {
                manager.DeleteRetiredAgents();
                // DeleteRetiredAgents deletes only retired agents. The server case destroys the
                // unit and server 5 (2), and the unit cases destroy the unit only (1). The channel
                // case destroys 0 because input 12 is not watched.
                EXPECT_EQ(destroyed.count, c.unitGoes ? (c.retired.count(5) ? 2 : 1) : 0);
                EXPECT_NE(manager.GetDeviceAgent(6, 21), nullptr);
            }
            EXPECT_TRUE(manager.GetRetiredAgents().empty());
        }
    }
}

TEST(DeviceManagerTree, RemoveNonManagementServersKeepsTheManagementAgent)
{
    TestDeviceManager manager;
    manager.selectManagementAgent(CDeviceManager::kManagementTwoX);
    LogIn(manager.Management());
    manager.UpdateServers({ServerEntry(kEntityManagementServer, 1, "Main"),
                           ServerEntry(kEntityRecordingServer, 5, "Rec", "10.0.0.5", 9000),
                           ServerEntry(kEntityMetadataServer, 30, "Meta", "10.0.0.30", 9000)});
    ASSERT_EQ(manager.GetAllServerAgents().size(), 3);
    // Retires the recording and metadata server agents but keeps the management agent in the
    // tables.
    manager.RemoveNonManagementServers();
    EXPECT_EQ(manager.GetAllServerAgents(), QList<IServerAgent*>{manager.Management()});
    EXPECT_EQ(RetiredIds(manager), (std::set<quint64>{5, 30}));
    // The management server's own entry leaves the tables but is never
    // retired: it lives until the next selectManagementAgent.
    manager.RemoveServer(1);
    EXPECT_EQ(manager.GetDeviceAgent(1, 1), nullptr);
    EXPECT_EQ(RetiredIds(manager), (std::set<quint64>{5, 30}));
    manager.DeleteRetiredAgents();
    // The management agent survives even after its entry was removed and the retired agents were
    // deleted.
    EXPECT_NE(manager.GetManagementServerAgent(), nullptr);
}

// Metadata and analytics servers: display name from the address when
// unnamed; an analytics server starts with its metadata server's status when
// that one is known, with its own otherwise.
TEST(DeviceManagerTree, MetadataAndAnalyticsServers)
{
    TestDeviceManager manager;
    manager.selectManagementAgent(CDeviceManager::kManagementTwoX);
    LogIn(manager.Management());
    // The name is empty, so the display name falls back to the LAN address.
    manager.UpdateServers({ServerEntry(kEntityMetadataServer, 30, "", "10.0.0.30", 9100)});
    auto* metadata = dynamic_cast<CServerAgent*>(manager.GetServerAgent(30));
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(manager.GetMetadataServerAgent(30), dynamic_cast<IMetadataServerAgent*>(metadata));
    EXPECT_EQ(manager.GetMetadataServerAgentByAddress("10.0.0.30", 9100), manager.GetMetadataServerAgent(30));
    EXPECT_EQ(metadata->GetDisplayName(), QString("10.0.0.30"));
    EXPECT_EQ(metadata->GetSessionId(), 41);
    EXPECT_EQ(metadata->GetTargetServerId(), 30u);
    // Marks the metadata server as Connected, so that an analytics server attached to it starts
    // from this status.
    metadata->SetConnectStatus(IServerAgent::Connected);

    SServerListItem attached = ServerEntry(kEntityIVSServer, 40, "Analytics", "10.0.0.40", 9200);
    attached.attachedServerId = 30;
    SServerListItem unattached = ServerEntry(kEntityIVSServer, 41, "Lone", "10.0.0.41", 9200);
    unattached.attachedServerId = 99;
    // Server 41 is attached to an unknown id 99 and keeps its own NotConnected status. Item 50 has
    // a kind the manager does not handle and gets no agent.
    manager.UpdateServers({attached, unattached, ServerEntry(9, 50, "Unknown kind", "10.0.0.50", 1)});
    auto* analytics = dynamic_cast<CServerAgent*>(manager.GetServerAgent(40));
    ASSERT_NE(analytics, nullptr);
    EXPECT_EQ(analytics->GetConnectStatus(), IServerAgent::Connected);
    // The analytics server targets the metadata server it is attached to.
    EXPECT_EQ(analytics->GetTargetServerId(), 30u);
    EXPECT_EQ(dynamic_cast<CServerAgent*>(manager.GetServerAgent(41))->GetConnectStatus(),
              IServerAgent::NotConnected);
    EXPECT_EQ(manager.GetServerAgent(50), nullptr);
    EXPECT_EQ(manager.GetOwningManagementServerAgent(40), manager.Management());
    const QList<IServerAgent*> all = manager.GetAllServerAgents();
    // The four agents are the management agent (listed first), metadata 30 and analytics 40 and
    // 41.
    EXPECT_EQ(all.size(), 4);
    EXPECT_EQ(all.front(), static_cast<IServerAgent*>(manager.Management()));
}

TEST(DeviceManagerTree, AccessChecksAndManagementSignals)
{
    DestroyCounter destroyed;
    TestDeviceManager manager;
    manager.selectManagementAgent(CDeviceManager::kManagementTwoX);
    // The manager forwards the question to the test management agent. It grants category 2, right
    // 7 only for ids (5, 11), and grants the any-device check only for (2, 7).
    EXPECT_TRUE(manager.HasAccessRight(2, 7, 5, 11));
    EXPECT_FALSE(manager.HasAccessRight(2, 7, 5, 12));
    EXPECT_TRUE(manager.HasAccessRightOnAnyDevice(2, 7));
    EXPECT_FALSE(manager.HasAccessRightOnAnyDevice(2, 8));

    std::vector<int> got;
    // The manager re-emits its management agent's LocallyGotData.
    QObject::connect(&manager, &IDeviceManager::LocallyGotData,
                     [&](IServerAgent::ERemotelyGotDataType kind) { got.push_back(kind); });
    CManagementServerAgent* first = manager.Management();
    destroyed.Watch(first);
    emit first->LocallyGotData(IServerAgent::ServerList);
    manager.UpdateServers({ServerEntry(kEntityManagementServer, 1, "Main")});
    ASSERT_EQ(manager.GetDeviceAgent(1, 1), static_cast<IDeviceAgent*>(first));
    // Selecting another kind deletes the old agent at once and removes its entry (id 1) from the
    // tables.
    manager.selectManagementAgent(CDeviceManager::kManagementXaProtocol);
    EXPECT_EQ(destroyed.count, 1);
    // The replaced agent leaves its entry with it.
    EXPECT_EQ(manager.GetDeviceAgent(1, 1), nullptr);
    // The new agent's signal is forwarded too, so the forwarding is set up for each agent as it is
    // made.
    emit manager.Management()->LocallyGotData(IServerAgent::DeviceList);
    EXPECT_EQ(got, (std::vector<int>{IServerAgent::ServerList, IServerAgent::DeviceList}));
}

namespace {

// A metadata server whose last request calls back into the device manager
// only once its deletion has begun.
class CallingBackServerAgent : public xatest::PlainServerAgent {
public:
    static constexpr int kRequestCallBack = 990;
    explicit CallingBackServerAgent(CDeviceManager* manager) : m_manager(manager) {}
    // Releasing before StopAgentThread lets a request blocked in HandleRequest finish. That
    // request calls the manager while the destructor waits for the thread.
    ~CallingBackServerAgent() override
    {
        m_release.release();
        StopAgentThread();
    }
    // Other request types go to the base class. The callback request reports that it started, then
    // blocks until the destructor releases it, and only then reads the manager's server list.
    void HandleRequest(SServerAgentRequest request) override
    {
        if (request.type != kRequestCallBack) {
            CServerAgent::HandleRequest(request);
            return;
        }
        started.release();
        m_release.acquire();
        calledBack = m_manager->GetAllServerAgents().size();
    }

    QSemaphore started;
    // Stays -1 until the blocked request has read the manager.
    std::atomic<int> calledBack{-1};

private:
    CDeviceManager* m_manager;
    QSemaphore m_release;
};

} // namespace

// Deleting agents stops their threads; a request still running there may
// call the device manager, which must not hold its table lock meanwhile.
TEST(DeviceManagerTree, DeletionNeverWaitsUnderTheTableLock)
{
    for (bool byClear : {false, true}) {
        TestDeviceManager manager;
        CallingBackServerAgent* agent = nullptr;
        // The maker keeps a pointer to the agent it creates, so the test can reach the agent the
        // manager owns.
        manager.makeMetadata = [&] { return agent = new CallingBackServerAgent(&manager); };
        manager.selectManagementAgent(CDeviceManager::kManagementTwoX);
        LogIn(manager.Management());
        manager.UpdateServers({ServerEntry(kEntityMetadataServer, 30, "Meta", "10.0.0.30", 9100)});
        ASSERT_NE(agent, nullptr);
        agent->PushRequest({CallingBackServerAgent::kRequestCallBack, {}, {}, {}});
        // Waits until the request is running on the agent's thread, so the deletion below meets it
        // mid-request.
        agent->started.acquire();
        if (byClear) {
            manager.Clear();
        } else {
            manager.RemoveServer(30);
            manager.DeleteRetiredAgents();
        }
        // Getting here at all shows that deletion did not block the call back into the manager.
        // Only the management agent remains.
        EXPECT_EQ(manager.GetAllServerAgents().size(), 1);
    }
}

// The REST management agent against rest_peer.py pushes its server list and
// a recording server's device tree into a real device manager: the recording
// agent of the variant, its units and cameras with the RTSP port the server
// named.
TEST(DeviceManagerTree, RestManagementAgentBuildsTheTreeFromItsPeer)
{
    xatest::RestPeer peer(R"({
  "accounts": {"b": "a"},
  "services": {"data": [{"type": "management", "id": "42"}, {"type": "recording", "id": "43"}]},
  "devices": {"data": [
      {"id": "7", "name": "Lobby", "type": "nvr",
       "components": [{"id": "1", "name": "Gate", "type": "camera"}]}]},
  "profiles": {
      "7/1": {"rtsp_setting": {"ips": ["10.0.0.5"], "port": 8554},
              "data": [{"id": "main", "rtsp_url": "LV/ch2/main", "bitrates": "2048"}]}}
})");
    // Port 0 means the peer did not start.
    ASSERT_NE(peer.Port(), 0);
    CDeviceManager manager;
    manager.selectManagementAgent(CDeviceManager::kManagementXaProtocol);
    auto* management = dynamic_cast<CManagementServerAgentXaProtocol*>(manager.GetManagementServerAgent());
    ASSERT_NE(management, nullptr);
    // Points the management agent at the local peer, with the session texts the peer accepts.
    management->SetConnection("127.0.0.1", peer.Port(), 0, 0);
    management->SetSessionTextA("a");
    management->SetSessionTextB("b");

    SRemoteInfoRequest servers;
    servers.code = 1;
    // After the request with code 1, the peer's services appear in the tree: 42 as the management
    // agent's id, 43 as a recording agent it owns.
    ASSERT_EQ(management->RequestRemoteInfo(servers), 1000);
    auto* recording = dynamic_cast<CRecordingServerAgentXaProtocol*>(manager.GetRecordingServerAgent(43));
    ASSERT_NE(recording, nullptr) << manager.GetAllServerAgents().size();
    EXPECT_EQ(manager.GetManagementServerAgentById(42), management);
    EXPECT_EQ(manager.GetOwningManagementServerAgent(43), management);

    SRemoteInfoRequest devices;
    devices.code = 2;
    // Code 2 with id 43 asks for that server's devices, and they are loaded under server 43.
    devices.id = 43;
    ASSERT_EQ(management->RequestRemoteInfo(devices), 1000);
    const QList<IDeviceUnitAgent*> units = manager.GetDeviceUnitAgents(43);
    ASSERT_EQ(units.size(), 1);
    ASSERT_EQ(units[0]->GetCameraAgents().size(), 1u);
    auto* camera = dynamic_cast<CCameraAgent*>(units[0]->GetCameraAgents()[0]);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(manager.GetDeviceAgent(43, camera->GetDeviceId()), static_cast<IDeviceAgent*>(camera));
    // The stream port comes from the peer's rtsp_setting for that camera's profile.
    EXPECT_EQ(camera->GetStreamPort(), 8554);
    EXPECT_EQ(camera->GetChannel(), 2);
    EXPECT_EQ(camera->GetConnectKind(), CDeviceAgent::kConnectKindRest);
    EXPECT_EQ(camera->GetDisplayName(), QString("Gate"));
    EXPECT_EQ(camera->GetOriginalServerId(), 43u);
    // The camera takes its host address from its recording server.
    EXPECT_EQ(camera->GetHostAddress(), recording->GetHostAddress());
}

// The metadata and analytics server agents are made by the device manager
// itself.
TEST(DeviceManagerTree, MetadataAndAnalyticsVariantsOfTheBuild)
{
    // A plain CDeviceManager makes its own metadata and analytics agents rather than the test
    // ones.
    CDeviceManager manager;
    manager.selectManagementAgent(CDeviceManager::kManagementXaProtocol);
    LogIn(dynamic_cast<CManagementServerAgent*>(manager.GetManagementServerAgent()));
    SServerListItem analytics = ServerEntry(kEntityIVSServer, 40, "Analytics", "10.0.0.40", 9200);
    analytics.attachedServerId = 30;
    manager.UpdateServers({ServerEntry(kEntityMetadataServer, 30, "Meta", "10.0.0.30", 9100), analytics});
    auto* metadata = dynamic_cast<CMetadataServerAgent*>(manager.GetServerAgent(30));
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(manager.GetMetadataServerAgent(30), static_cast<IMetadataServerAgent*>(metadata));
    EXPECT_NE(manager.GetIVSServerAgent(40), nullptr);
    EXPECT_EQ(manager.GetIVSServerAgents().size(), 1);
    // The plug-in table holds only p1.
    metadata->SetPluginInfoMap({{"p1", "info of p1"}});
    SDeviceListItem source = DeviceEntry(kEntityMetadataSourceDevice, 31, "Source");
    source.pluginId = "p1";
    SDeviceListItem refused = DeviceEntry(kEntityMetadataSourceDevice, 32, "Refused");
    refused.pluginId = "p9";
    // A metadata source whose plug-in is in the table becomes a unit whose text B is that
    // plug-in's information. Source 32 names p9, which is missing from the table, so it gets no
    // unit.
    manager.UpdateDevices(30, {source, refused});
    ASSERT_NE(manager.GetDeviceUnitAgent(30, 31), nullptr);
    EXPECT_EQ(manager.GetDeviceUnitAgent(30, 31)->GetUnitTextB(), "info of p1");
    EXPECT_EQ(manager.GetDeviceUnitAgent(30, 32), nullptr);
}
}  // namespace device_manager_tree_test
