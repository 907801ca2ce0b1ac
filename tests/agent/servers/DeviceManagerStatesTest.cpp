// The device manager's connection states, device status reports, failover
// and failback, confirmed addresses and PTZ control locks, on a tree of test
// agents (tests/agent/servers/DeviceManagerTestTree.h).
#include <gtest/gtest.h>

#include "agent/devices/CameraAgent.h"
#include "agent/devices/DIOAgent.h"
#include "agent/devices/DeviceUnitAgent.h"
#include "agent/devices/PTZAgent.h"
#include "tests/agent/servers/DeviceManagerTestTree.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace xatest;

// Looks up a device agent through the manager and narrows it to CDeviceAgent. A null lookup stays
// null, and so does an agent of any other type, because dynamic_cast of a pointer yields null.
CDeviceAgent* Agent(CDeviceManager& manager, quint64 serverId, quint64 deviceId)
{
    return dynamic_cast<CDeviceAgent*>(manager.GetDeviceAgent(serverId, deviceId));
}

std::string Address(const IAgent* agent)
{
    return agent->GetHostAddress() + ":" + std::to_string(agent->GetPort());
}

// Takes a snapshot of the agent's records, so it can be polled inside WaitUntil. The rfind(start,
// 0) == 0 test matches only at position 0. That makes it a prefix match: "FetchDeviceStatus" finds
// "FetchDeviceStatus()" and any call with arguments.
bool HasRecord(RecordingTestAgent* agent, const std::string& start)
{
    const std::vector<std::string> records = agent->Records();
    return std::any_of(records.begin(), records.end(),
                       [&](const std::string& record) { return record.rfind(start, 0) == 0; });
}

// Exact whole-line match, unlike HasRecord's prefix match.
bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(DeviceManagerStates, SameHostRecordingServerSharesTheManagementStatusOnlyForSomeKinds)
{
    struct Case {
        int managementKind;
        bool shares;
    };
    // OneX, XaProtocol and Xaxp share the status; TwoX and JQD do not.
    const Case cases[] = {
        {CDeviceManager::kManagementOneX, true},  {CDeviceManager::kManagementTwoX, false},
        {CDeviceManager::kManagementJQD, false},  {CDeviceManager::kManagementXaProtocol, true},
        {CDeviceManager::kManagementXaxp, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.managementKind);
        // A fresh manager for each case keeps one kind's connection states from leaking into the
        // next.
        RecordingTestDeviceManager manager;
        manager.selectManagementAgent(c.managementKind);
        auto* management = dynamic_cast<CServerAgent*>(manager.GetManagementServerAgent());
        ASSERT_NE(management, nullptr);
        // Gives the management agent the same address as server 5's list entry, the match the
        // sharing depends on.
        management->SetConnection("10.0.0.1", 80, kManagementId, kManagementId);
        manager.UpdateServers({ServerItem(kEntityManagementServer, kManagementId, "10.0.0.1", 80),
                               ServerItem(kEntityRecordingServer, 5, "10.0.0.1", 80),
                               ServerItem(kEntityRecordingServer, 6, "10.0.0.6", 80)});
        RecordingTestAgent* sameHost = manager.Recording(5);
        RecordingTestAgent* elsewhere = manager.Recording(6);
        ASSERT_NE(sameHost, nullptr);
        ASSERT_NE(elsewhere, nullptr);
        // Setting server 5 to NotConnected first means a later Connected can only come from the
        // shared status.
        sameHost->SetConnectStatus(IServerAgent::NotConnected);

        manager.OnChangeServerConnection(kManagementId, IServerAgent::Connected);
        EXPECT_EQ(management->GetConnectStatus(), IServerAgent::Connected);
        EXPECT_EQ(sameHost->GetConnectStatus(), c.shares ? IServerAgent::Connected : IServerAgent::NotConnected);
        EXPECT_EQ(elsewhere->GetConnectStatus(), IServerAgent::NotConnected);
    }
}

TEST(DeviceManagerStates, AnalyticsServersFollowTheirMetadataServer)
{
    RecordingTestDeviceManager manager;
    manager.selectManagementAgent(CDeviceManager::kManagementXaProtocol);
    // Both IVS servers name a server in their last argument: 21 names metadata server 20, and 22
    // names 30, which is not in the list. Only 21 is expected to follow 20.
    manager.UpdateServers({ServerItem(kEntityMetadataServer, 20, "10.0.0.20", 80),
                           ServerItem(kEntityIVSServer, 21, "10.0.0.21", 80, 1, 20),
                           ServerItem(kEntityIVSServer, 22, "10.0.0.22", 80, 1, 30)});
    auto* metadata = dynamic_cast<CServerAgent*>(manager.GetServerAgent(20));
    auto* attached = dynamic_cast<CServerAgent*>(manager.GetServerAgent(21));
    auto* other = dynamic_cast<CServerAgent*>(manager.GetServerAgent(22));
    ASSERT_TRUE(metadata && attached && other);

    // A connection event for unknown id 77 comes first and must change nothing. The event for 20
    // then connects 20 and 21, but not 22.
    manager.OnChangeServerConnection(77, IServerAgent::Connected);
    manager.OnChangeServerConnection(20, IServerAgent::Connected);
    EXPECT_EQ(metadata->GetConnectStatus(), IServerAgent::Connected);
    EXPECT_EQ(attached->GetConnectStatus(), IServerAgent::Connected);
    EXPECT_EQ(other->GetConnectStatus(), IServerAgent::NotConnected);
}

TEST(DeviceManagerStates, AConnectingRecordingServerAsksItsDeviceStatusAndItsUnitsApplyIt)
{
    RecordingTestDeviceManager manager;
    BuildStandardTree(manager);
    RecordingTestAgent* server = manager.Recording(kServerId);
    ASSERT_NE(server, nullptr);
    // The canned report gives storage status 4 and one unit holding 101 (record "2", lens SDK id
    // 2) and 105 (a trigger value). The expectations below turn each of these into a signal or
    // agent state.
    server->cannedStorageStatus = 4;
    server->cannedNodes = {{kUnitId,
                            {},
                            {{101, {{"record", "2"}, {"immervisionSDKId", "2"}}, {}},
                             {105, {{"trigger", "3400"}}, {}}}}};
    SignalLog log;
    LogStateSignals(manager, log);

    manager.OnChangeServerConnection(kServerId, IServerAgent::Connected);
    // The device status is fetched on the agent's thread, so the test waits.
    // HandleDeviceUnitStatus emits the unit signals before the storage status (see the next test's
    // order). Once the storage line is seen, the other lines can be checked without waiting again.
    ASSERT_TRUE(WaitUntil([&] { return Contains(log.Lines(), "HandleServerStorageStatus 5 4"); }));
    EXPECT_TRUE(Contains(log.Lines(), "ServerConnectionChanged 5"));
    EXPECT_TRUE(HasRecord(server, "FetchDeviceStatus()"));
    EXPECT_TRUE(Contains(log.Lines(), "StartRecording 5 101 on"));
    EXPECT_TRUE(Contains(log.Lines(), "IOStateUpdated 5 105 on"));
    auto* camera = dynamic_cast<CCameraAgent*>(Agent(manager, kServerId, 101));
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->IsRecording());
    // The report names the calibrated lens, whose calibration is asked for.
    EXPECT_EQ(camera->GetLensSdkId(), 2);
    // The calibration fetch is also run on the agent thread, hence another wait.
    EXPECT_TRUE(WaitUntil([&] { return HasRecord(server, "FetchFisheyeCalibration(101)"); }));

    // Going offline asks nothing.
    server->ClearRecords();
    log.Clear();
    manager.OnChangeServerConnection(kServerId, IServerAgent::NotConnected);
    EXPECT_TRUE(Contains(log.Lines(), "ServerConnectionChanged 5"));
    EXPECT_FALSE(HasRecord(server, "FetchDeviceStatus"));
}

TEST(DeviceManagerStates, AFailoverServersReportLandsOnTheUnitsItStandsIn)
{
    RecordingTestDeviceManager manager;
    BuildStandardTree(manager);
    RecordingTestAgent* failover = manager.Recording(kFailoverId);
    ASSERT_NE(failover, nullptr);
    // Server 9 stands in for server 5. Its report about kUnitId must therefore surface under
    // server 5's ids ("5 101"), while the storage status keeps naming 9.
    failover->SetFailoverActive(true, kServerId);
    ASSERT_TRUE(failover->IsServingFailover());
    SignalLog log;
    LogStateSignals(manager, log);

    // Only the first entry of a unit counts.
    std::vector<SDeviceStatusNode> nodes = {{kUnitId, {}, {{101, {{"record", "2"}}, {}}}},
                                            {kUnitId, {}, {{101, {{"record", "1"}}, {}}}}};
    // The static handler takes the manager as its context pointer. The count 2 matches the two
    // nodes.
    CDeviceManager::HandleDeviceUnitStatus(kFailoverId, &nodes, 2, &manager);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"StartRecording 5 101 on", "HandleServerStorageStatus 9 2"}));

    // Without a context or for an id that is no recording server's, nothing.
    log.Clear();
    CDeviceManager::HandleDeviceUnitStatus(kFailoverId, &nodes, 2, nullptr);
    CDeviceManager::HandleDeviceUnitStatus(kManagementId, &nodes, 2, &manager);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(DeviceManagerStates, FailoverAndFailbackRepointUnitsAndTheMediatorWrapper)
{
    RecordingTestDeviceManager manager;
    BuildStandardTree(manager);
    RecordingTestAgent* own = manager.Recording(kServerId);
    RecordingTestAgent* failover = manager.Recording(kFailoverId);
    ASSERT_TRUE(own && failover);
    SignalLog log;
    LogStateSignals(manager, log);
    own->SetConnectStatus(IServerAgent::Connected);
    failover->SetConnectStatus(IServerAgent::Connected);
    // Connecting asks each server's device status on its own thread; let
    // those answers land before the failover steps are watched.
    ASSERT_TRUE(WaitUntil([&] {
        // Both servers report their storage status, 4 here as well, once their answers have
        // landed.
        return Contains(log.Lines(), "HandleServerStorageStatus 5 4") &&
               Contains(log.Lines(), "HandleServerStorageStatus 9 4");
    }));
    log.Clear();
    auto* unit = Agent(manager, kServerId, kUnitId);
    auto* camera = Agent(manager, kServerId, 101);
    auto* relay = dynamic_cast<CDIOAgent*>(Agent(manager, kServerId, 106));
    ASSERT_TRUE(unit && camera && relay);

    // An acting server this device manager does not know changes nothing.
    manager.FinishFailoverOperation(kServerId, 77);
    // The unknown acting server 77 leaves the unit at server 5's own address, and no signal is
    // sent.
    EXPECT_EQ(Address(unit), "10.0.0.5:85");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});

    // Each step names the acting server, the address the units must then carry, and the agent that
    // must receive relay commands. Failover to 9 runs before failback to 5, so the second step
    // checks a real return.
    struct Step {
        quint64 acting;
        std::string address;
        RecordingTestAgent* servedBy;
    };
    const Step steps[] = {{kFailoverId, "10.0.0.9:89", failover}, {kServerId, "10.0.0.5:85", own}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.acting);
        log.Clear();
        // Clearing both agents' records makes HasRecord see only this step's relay command.
        own->ClearRecords();
        failover->ClearRecords();
        manager.FinishFailoverOperation(kServerId, step.acting);
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{"failoverOperationFinished " + std::to_string(step.acting)}));
        // Every unit keeps 5 as its original server, while its target follows the acting server.
        for (const CDeviceAgent* agent : {unit, camera, static_cast<CDeviceAgent*>(relay)}) {
            EXPECT_EQ(Address(agent), step.address);
            EXPECT_EQ(agent->GetOriginalServerId(), kServerId);
            EXPECT_EQ(agent->GetTargetServerId(), step.acting);
        }
        relay->SetOutput(true);
        // The relay command is sent on the serving agent's thread, so the test waits. The idle
        // agent is checked once, after the serving one has recorded the command.
        EXPECT_TRUE(WaitUntil([&] { return HasRecord(step.servedBy, "SendOutputRelayControl(106"); }));
        RecordingTestAgent* idle = step.servedBy == own ? failover : own;
        EXPECT_FALSE(HasRecord(idle, "SendOutputRelayControl"));
    }
}

TEST(DeviceManagerStates, ApplyFailoverStatusUsesTheServerStandingIn)
{
    RecordingTestDeviceManager manager;
    BuildStandardTree(manager);
    RecordingTestAgent* own = manager.Recording(kServerId);
    RecordingTestAgent* failover = manager.Recording(kFailoverId);
    ASSERT_TRUE(own && failover);
    auto* unit = Agent(manager, kServerId, kUnitId);
    SignalLog log;
    LogStateSignals(manager, log);

    // With no failover flags set, applying the status signals nothing.
    manager.ApplyFailoverStatus(kServerId);
    EXPECT_TRUE(log.Lines().empty());

    // Server 5 is marked as failed over to 9, and 9 as standing in for 5. Applying the status then
    // signals 9 and readdresses the unit to 9's address.
    own->SetFailoverActive(true, kFailoverId);
    failover->SetFailoverActive(true, kServerId);
    manager.ApplyFailoverStatus(kServerId);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"failoverOperationFinished 9"}));
    EXPECT_EQ(Address(unit), "10.0.0.9:89");
}

TEST(DeviceManagerStates, RemovingAServerInFailoverClearsBothFlagsAndAnOrdinaryServerTakesBackItsUnits)
{
    struct Case {
        quint64 acting;
        std::vector<std::string> signalled;
    };
    // Server 9 is a failover server (mode 2), server 6 an ordinary one.
    const Case cases[] = {{kFailoverId, {}}, {6, {"failoverOperationFinished 6"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acting);
        RecordingTestDeviceManager manager;
        BuildStandardTree(manager);
        // Adds server 6 as an ordinary recording server next to the standard tree.
        manager.UpdateServers({ServerItem(kEntityRecordingServer, 6, "10.0.0.6", 86)});
        RecordingTestAgent* own = manager.Recording(kServerId);
        RecordingTestAgent* acting = manager.Recording(c.acting);
        ASSERT_TRUE(own && acting);
        own->SetFailoverActive(true, c.acting);
        acting->SetFailoverActive(true, kServerId);
        SignalLog log;
        LogStateSignals(manager, log);

        // The disabled entry (enable = false) removes server 5 in UpdateServers.
        SServerListItem disabled = ServerItem(kEntityRecordingServer, kServerId, "10.0.0.5", 85);
        disabled.enable = false;
        manager.UpdateServers({disabled});
        // The removed agent is retired, still allocated.
        EXPECT_EQ(own->IsFailoverActive(), 0);
        EXPECT_EQ(acting->IsFailoverActive(), 0);
        // The acting agent keeps its own id as target after the flags are cleared.
        EXPECT_EQ(acting->GetTargetServerId(), c.acting);
        // Only the ordinary server 6 signals a finished operation; failover server 9 signals
        // nothing.
        EXPECT_EQ(log.Lines(), c.signalled);
    }
}

TEST(DeviceManagerStates, AConfirmedAddressReaddressesTheServerAndItsUnits)
{
    RecordingTestDeviceManager manager;
    BuildStandardTree(manager);
    RecordingTestAgent* own = manager.Recording(kServerId);
    RecordingTestAgent* failover = manager.Recording(kFailoverId);
    ASSERT_TRUE(own && failover);
    auto* unit = Agent(manager, kServerId, kUnitId);
    auto* camera = Agent(manager, kServerId, 101);
    ASSERT_TRUE(unit && camera);

    // gtest's stdout capture shows SetConfirmedIP printing exactly one line. The call for unknown
    // server 77 prints nothing and readdresses nothing.
    testing::internal::CaptureStdout();
    manager.SetConfirmedIP("192.168.7.5", 8085, kServerId);
    manager.SetConfirmedIP("192.168.7.77", 8077, 77);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "SetConfirmedIP  Host IP : 192.168.7.5 Port : 8085 target serverID : 5 original serverID : 5\n");
    for (const IAgent* agent : {static_cast<IAgent*>(own), static_cast<IAgent*>(unit), static_cast<IAgent*>(camera)}) {
        EXPECT_EQ(Address(agent), "192.168.7.5:8085");
        EXPECT_EQ(agent->GetTargetServerId(), kServerId);
    }

    // A failover server standing in for server 5: its new address reaches
    // server 5's units, which keep naming it as their target.
    failover->SetFailoverActive(true, kServerId);
    testing::internal::CaptureStdout();
    manager.SetConfirmedIP("192.168.7.9", 8089, kFailoverId);
    // The printed line for server 9 is captured only to keep it out of the test output.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Address(failover), "192.168.7.9:8089");
    for (const CDeviceAgent* agent : {unit, camera}) {
        EXPECT_EQ(Address(agent), "192.168.7.9:8089");
        EXPECT_EQ(agent->GetOriginalServerId(), kServerId);
        EXPECT_EQ(agent->GetTargetServerId(), kFailoverId);
    }
}

TEST(DeviceManagerStates, PtzLockEventsReachTheUnitsPtzAgents)
{
    RecordingTestDeviceManager manager;
    BuildStandardTree(manager);
    auto* head = dynamic_cast<CPTZAgent*>(Agent(manager, kServerId, 102));
    auto* other = dynamic_cast<CPTZAgent*>(Agent(manager, kServerId, 104));
    ASSERT_TRUE(head && other);
    SignalLog log;
    LogStateSignals(manager, log);

    // Only PTZ agent 102 is locked; the other PTZ agent, 104, on the same server stays unlocked.
    // One "on" signal is sent.
    manager.UpdatePTZControlLockOwner(kServerId, 102, true);
    EXPECT_TRUE(head->IsControlLocked());
    EXPECT_FALSE(other->IsControlLocked());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"UpdatePTZControlLock 5 102 on"}));

    // A camera, an unknown device or server: nothing.
    log.Clear();
    // A non-PTZ camera, an unknown device and an unknown server all leave the signal log empty.
    manager.UpdatePTZControlLockOwner(kServerId, 101, true);
    manager.UpdatePTZControlLockOwner(kServerId, 999, true);
    manager.UpdatePTZControlLockOwner(77, 102, false);
    EXPECT_TRUE(log.Lines().empty());

    // Releasing the lock clears it on 102 and signals "off".
    manager.UpdatePTZControlLockOwner(kServerId, 102, false);
    EXPECT_FALSE(head->IsControlLocked());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"UpdatePTZControlLock 5 102 off"}));
}

} // namespace
