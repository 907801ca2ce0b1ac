// The fake device manager the management-agent tests rely on: what it
// records and how its tables answer.
#include "tests/agent/support/FakeDeviceManager.h"

#include <gtest/gtest.h>

namespace {

// Stand-ins for agents: the fake hands back whatever the test put in, so
// any distinct addresses do.
template <typename Agent>
Agent* Tag(uintptr_t n)
{
    // Multiplying by 16 gives each n of 1 or more a distinct, non-null address aligned for any
    // agent type, e.g. Tag(2) is 32; the fake only stores and hands back these pointers, and the
    // test only compares them.
    return reinterpret_cast<Agent*>(n * 16);
}

TEST(FakeDeviceManager, RecordsUpdatesAndAnswersLookups)
{
    xatest::FakeDeviceManager fake;
    // Calls go through the interface reference so the overrides are what gets exercised, while the
    // tables and the record are set and read through the fake's public fields.
    IDeviceManagerOperations& manager = fake;
    fake.managementAgent = Tag<IManagementServerAgent>(1);
    fake.managementId = 7;
    fake.recordingAgents = {{900, Tag<IRecordingServerAgent>(2)}, {901, Tag<IRecordingServerAgent>(3)}};
    fake.unitAgents[900] = {{12, Tag<IDeviceUnitAgent>(4)}};
    fake.deviceAgents[{900, 13}] = Tag<IDeviceAgent>(5);
    fake.eventActionTable[{900, 0}] = {CEventActionPairItem(900, 0, 4, 1, nullptr, 0, 0)};

    SServerListItem server;
    server.id = 900;
    manager.UpdateServers({server});
    SDeviceListItem unit;
    unit.id = 12;
    unit.childList.resize(2);
    manager.UpdateDevices(900, {unit});
    // Recorded as "RemoveVanishedDevices 900 2 1": the counts of the two candidate ids and of the
    // one device, not their values.
    manager.RemoveVanishedDevices(900, {12, 14}, {unit});
    manager.RemoveDevice(900, 14);
    // The flag is written as 1 and the empty schedule list as its size, 0.
    manager.UpdateRecordingSchedules(900, 13, true, -1, {});
    manager.ApplyFailoverStatus(900);
    manager.EmitDeviceUpdated(900);

    EXPECT_EQ(fake.calls, (std::vector<std::string>{"UpdateServers 1", "UpdateDevices 900 1",
                                                    "RemoveVanishedDevices 900 2 1", "RemoveDevice 900 14",
                                                    "UpdateRecordingSchedules 900 13 1 -1 0",
                                                    "ApplyFailoverStatus 900", "EmitDeviceUpdated 900"}));
    ASSERT_EQ(fake.deviceUpdates.size(), 1u);
    EXPECT_EQ(fake.deviceUpdates[0].second[0].childList.size(), 2u);
    EXPECT_EQ(fake.vanishedDeviceCandidates[0].second, (std::vector<quint64>{12, 14}));

    EXPECT_EQ(manager.GetManagementServerAgentById(7), fake.managementAgent);
    EXPECT_EQ(manager.GetManagementServerAgentById(8), nullptr);
    // 901 is a key of recordingAgents, so the one management agent owns it; 7 is only the
    // management id, not a recording server, so it has no owner.
    EXPECT_EQ(manager.GetOwningManagementServerAgent(901), fake.managementAgent);
    EXPECT_EQ(manager.GetOwningManagementServerAgent(7), nullptr);
    EXPECT_EQ(manager.GetRecordingServerAgents().size(), 2);
    EXPECT_EQ(manager.GetRecordingServerAgent(901), Tag<IRecordingServerAgent>(3));
    EXPECT_EQ(manager.GetRecordingServerAgent(5), nullptr);
    EXPECT_EQ(manager.GetDeviceUnitAgent(900, 12), Tag<IDeviceUnitAgent>(4));
    EXPECT_EQ(manager.GetDeviceUnitAgent(901, 12), nullptr);
    EXPECT_EQ(manager.GetDeviceAgentsOfServer(900).size(), 1);
    EXPECT_EQ(manager.GetDeviceAgent(900, 14), nullptr);
    ASSERT_NE(manager.GetEventActionItems(900, 0), nullptr);
    EXPECT_EQ(manager.GetEventActionItems(900, 0)->size(), 1u);
    // A (server, device) pair with no entry gives a null pointer, not an empty list.
    EXPECT_EQ(manager.GetEventActionItems(900, 13), nullptr);
    // Lookups are recorded too; the two GetRecordingServerAgent calls count 2, so the name is not
    // matched as a prefix, or the one GetRecordingServerAgents call would have made it 3.
    EXPECT_EQ(fake.CountCalls("GetRecordingServerAgent"), 2);
    EXPECT_EQ(fake.CountCalls("GetRecordingServerAgents"), 1);
}

} // namespace
