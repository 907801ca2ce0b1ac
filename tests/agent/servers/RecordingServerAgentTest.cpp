// The recording-server agent base: every device-unit request reaches its
// protocol operation with the caller's values, the dispatch while not
// connected, the preset waiter, the recording-dates cache, failover and the
// device-status step; the mediator wrapper's retarget; the REST variant.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QDate>

#include "agent/servers/DeviceUnitRpcMediatorWrapper.h"
#include "agent/servers/RecordingServerAgentXaProtocol.h"
#include "tests/agent/servers/RecordingTestAgent.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/WaitUntil.h"

namespace recording_server_agent_test {
namespace {

using xatest::RecordingTestAgent;
using Records = std::vector<std::string>;

constexpr qulonglong kDevice = 7;
// The text the records show for the header arguments 111, 222 and 3 that every PTZ call below
// passes. A call with those values is expected to record "{111,222,3}" after the device id.
const std::string kHeader = "{111,222,3}";

// Returns whether at least count records appeared before WaitUntil gave up. It is used to know
// that a held agent has already taken its first request.
bool WaitForRecords(RecordingTestAgent& agent, size_t count)
{
    return xatest::WaitUntil([&] { return agent.Records().size() >= count; });
}

// Every request before a marker request has been handled once the marker's
// record is there; the records are taken, so the next call sees only what
// ran after this one.
Records RecordsUpToMarker(RecordingTestAgent& agent)
{
    // Queued after whatever the caller pushed, so its record can only appear once the earlier
    // requests have run.
    agent.RequestFisheyeCalibration(999);
    EXPECT_TRUE(xatest::WaitUntil([&] {
        const auto r = agent.Records();
        // Checks the last record, not just any record, because records of earlier requests may
        // already be there while the marker is still queued.
        return !r.empty() && r.back() == "FetchFisheyeCalibration(999)";
    }));
    auto records = agent.Records();
    agent.ClearRecords();
    // Drops the marker's own record so callers compare only the records of their own requests.
    records.pop_back();
    return records;
}

// Two patrols, "north" with two points and "south" with one. SetPatrolSettings is expected to
// record each patrol as name/pointcount, giving "north/2;south/1;".
SPatrolSettings TwoPatrols()
{
    SPatrolSettings settings;
    settings.patrols.append(SPatrolItem{"north", true, 30, {{1, 5}, {2, 5}}});
    settings.patrols.append(SPatrolItem{"south", false, 10, {{3, 1}}});
    return settings;
}

// One table row. The name labels failures, the call runs one operation on either the agent or the
// wrapper, and expected lists the records that operation must leave, without the marker.
struct MediatorCase {
    const char* name;
    std::function<void(IDeviceUnitRpcMediator&)> call;
    Records expected;
};

std::vector<MediatorCase> MediatorCases()
{
    // With kDevice 7, d is "7," and dh is "7,{111,222,3}", the prefix of every header-carrying
    // record.
    const std::string d = std::to_string(kDevice) + ",";
    const std::string dh = d + kHeader;
    // In both area-zoom rows the trailing 109,69 equal 10+100-1 and 20+50-1, so the two rows
    // differ only in the leading pair. SetPtzSpeedLevel expects no record at all. RemovePreset
    // expects the clear followed by a preset refetch.
    return {
        {"StartRecording", [](auto& m) { m.StartRecording(kDevice, true); }, {"SendRecordingControl(" + d + "1)"}},
        {"ControlDigitalOutput", [](auto& m) { m.ControlDigitalOutput(kDevice, false); },
         {"SendOutputRelayControl(" + d + "0)"}},
        {"PtzJoystick", [](auto& m) { m.PtzJoystick(kDevice, 111, 222, 3, -5, 6, 7); },
         {"SendPtzJoystick(" + dh + ",-5,6,7)"}},
        {"PtzMove", [](auto& m) { m.PtzMove(kDevice, 111, 222, 3, 1, -2, 3, -4); },
         {"SendPtzMove(" + dh + ",1,-2,3,-4)"}},
        {"PtzStop", [](auto& m) { m.PtzStop(kDevice, 111, 222, 3, true, false, true, false); },
         {"SendPtzStop(" + dh + ",1,0,1,0)"}},
        {"PtzAutoFocus", [](auto& m) { m.PtzAutoFocus(kDevice, 111, 222, 3); }, {"SendPtzAutoFocus(" + dh + ")"}},
        {"PtzAreaZoom", [](auto& m) { m.PtzAreaZoom(kDevice, 111, 222, 3, 100, 50, 10, 20); },
         {"SendPtzAreaZoom(" + dh + ",100,50,10,20,109,69)"}},
        {"PtzAreaZoomInView", [](auto& m) { m.PtzAreaZoomInView(kDevice, 111, 222, 3, 640, 480, 10, 20, 100, 50); },
         {"SendPtzAreaZoom(" + dh + ",640,480,10,20,109,69)"}},
        {"PtzHome", [](auto& m) { m.PtzHome(kDevice, 111, 222, 3); }, {"SendPtzHome(" + dh + ")"}},
        {"SetPtzSpeedLevel", [](auto& m) { m.SetPtzSpeedLevel(kDevice, 20); }, {}},
        {"GetPresets", [](auto& m) { m.GetPresets(kDevice, false); }, {"FetchPresets(7)"}},
        {"GotoPreset", [](auto& m) { m.GotoPreset(kDevice, 111, 222, 3, 4); }, {"SendGotoPreset(" + dh + ",4)"}},
        {"SetPreset", [](auto& m) { m.SetPreset(kDevice, 111, 222, 3, 5, "porch"); },
         {"SendSetPreset(" + dh + ",5,porch)"}},
        {"RemovePreset", [](auto& m) { m.RemovePreset(kDevice, 111, 222, 3, 6); },
         {"SendClearPreset(" + dh + ",6)", "FetchPresets(7)"}},
        {"GetPatrolConstraints", [](auto& m) { m.GetPatrolConstraints(kDevice); }, {"FetchPatrolConstraints(7)"}},
        {"GetPatrolStatus", [](auto& m) { m.GetPatrolStatus(kDevice); }, {"FetchPatrolStatus(7)"}},
        {"GetPatrolSettings", [](auto& m) { m.GetPatrolSettings(kDevice); }, {"FetchPatrolSettings(7)"}},
        {"SetPatrolSettings", [](auto& m) { m.SetPatrolSettings(kDevice, TwoPatrols()); },
         {"SendPatrolSettings(" + d + "north/2;south/1;)"}},
        {"StartPatrol", [](auto& m) { m.StartPatrol(kDevice, 111, 222, 3, 2); }, {"SendStartPatrol(" + dh + ",2)"}},
        {"StopPatrol", [](auto& m) { m.StopPatrol(kDevice, 111, 222, 3); }, {"SendStopPatrol(" + dh + ")"}},
        {"StartAutoPan", [](auto& m) { m.StartAutoPan(kDevice, 111, 222, 3); }, {"SendStartAutoPan(" + dh + ")"}},
        {"StopAutoPan", [](auto& m) { m.StopAutoPan(kDevice, 111, 222, 3); }, {"SendStopAutoPan(" + dh + ")"}},
        {"GetPTZSpeedParameter", [](auto& m) { m.GetPTZSpeedParameter(kDevice, 222, 3); },
         {"FetchPTZSpeedParameter(" + d + "222,3)"}},
        {"SetPTZSpeedParameter", [](auto& m) { m.SetPTZSpeedParameter(kDevice, 222, 3, "pan=4"); },
         {"SendPTZSpeedParameter(" + d + "222,3,pan=4)"}},
        {"SetPTZControlLock", [](auto& m) { m.SetPTZControlLock(kDevice, true); }, {"SendPTZControlLock(" + d + "1)"}},
    };
}

// Each of the mediator's operations, called on the agent and through the
// wrapper, reaches its protocol operation with the caller's values.
TEST(RecordingServerAgent, EveryMediatorOperationReachesItsProtocolOperation)
{
    const auto cases = MediatorCases();
    // Pins the row count so a dropped row fails here instead of silently shrinking the check.
    ASSERT_EQ(cases.size(), 25u);
    RecordingTestAgent agent;
    // The outer loop runs every row twice, once on the agent and once through this wrapper, so
    // both paths must produce identical records.
    CDeviceUnitRpcMediatorWrapper wrapper(&agent);
    for (IDeviceUnitRpcMediator* mediator : {static_cast<IDeviceUnitRpcMediator*>(&agent),
                                             static_cast<IDeviceUnitRpcMediator*>(&wrapper)}) {
        for (const auto& c : cases) {
            // Clears leftovers before the first row. Later rows already start empty because
            // RecordsUpToMarker takes the records.
            agent.ClearRecords();
            c.call(*mediator);
            EXPECT_EQ(RecordsUpToMarker(agent), c.expected) << c.name;
        }
    }
    // The last SetPtzSpeedLevel ran through the wrapper, yet the agent reports 20, so the
    // wrapper's call lands in the agent's own store.
    EXPECT_EQ(agent.GetPtzSpeedLevel(kDevice), 20);
}

TEST(RecordingServerAgent, TenJoysticksArriveInOrder)
{
    xatest::ProgressCapture progress;
    RecordingTestAgent agent;
    Records expected;
    for (int i = 0; i < 10; ++i) {
        // x is i and y is -i, so every request is distinct and any reordering or loss shows in the
        // comparison.
        agent.PtzJoystick(kDevice, 111, 222, 3, i, -i, 1);
        expected.push_back("SendPtzJoystick(7," + kHeader + "," + std::to_string(i) + "," + std::to_string(-i) + ",1)");
    }
    EXPECT_EQ(RecordsUpToMarker(agent), expected);
    // The log line carries the values of the last push, i = 9.
    EXPECT_NE(progress.Text().find("[PTZ CMD] Push joystick request into queue. x: 9. y: -9. z: 1."),
              std::string::npos);
}

TEST(RecordingServerAgent, SpeedLevelsOutsideZeroTo99AreIgnored)
{
    struct Case {
        int level;
        int stored;
    };
    RecordingTestAgent agent;
    // -1 is reported for a device that never had a level set.
    EXPECT_EQ(agent.GetPtzSpeedLevel(kDevice), -1);
    // Trace: 0 is stored, 100 is ignored and 0 stays, 99 is stored, -1 and 1000 are ignored and 99
    // stays, then 50 is stored.
    for (const Case& c : {Case{0, 0}, Case{100, 0}, Case{99, 99}, Case{-1, 99}, Case{1000, 99}, Case{50, 50}}) {
        agent.SetPtzSpeedLevel(kDevice, c.level);
        EXPECT_EQ(agent.GetPtzSpeedLevel(kDevice), c.stored) << c.level;
    }
    // Setting a speed level never produces a protocol record, whether accepted or ignored.
    EXPECT_TRUE(RecordsUpToMarker(agent).empty());
}

TEST(RecordingServerAgent, NotConnectedDropTable)
{
    xatest::ProgressCapture progress;
    // Constructed not connected, so device-unit requests are dropped.
    RecordingTestAgent agent(false);
    std::vector<std::string> results;
    // The patrol-settings get and set still report completion while dropped, with code 28 and an
    // empty settings list.
    QObject::connect(&agent, &IServerAgent::GetPatrolSettingsFinished,
                     [&](int code, qulonglong server, qulonglong device, SPatrolSettings settings) {
                         results.push_back("get " + std::to_string(code) + "," + std::to_string(server) + "," +
                                           std::to_string(device) + "," + std::to_string(settings.patrols.size()));
                     });
    QObject::connect(&agent, &IServerAgent::SetPatrolSettingsFinished,
                     [&](int code, qulonglong server, qulonglong device) {
                         results.push_back("set " + std::to_string(code) + "," + std::to_string(server) + "," +
                                           std::to_string(device));
                     });
    // Runs all 25 mediator rows on the disconnected agent.
    for (const auto& c : MediatorCases())
        c.call(agent);
    // The types that are not device-unit requests are still handled.
    agent.PushRequest({CRecordingServerAgent::kRequestVideoLogStep, {}, {}, {}});
    agent.RequestDeviceStatus({kDevice});
    agent.RequestStorageModuleStatus();
    agent.PushRequest({CRecordingServerAgent::kRequestBookmarks, {}, {}, {}});
    // This recording-dates request leaves no record in the expected list.
    agent.GetRecordingDates(5, kDevice, QDate::currentDate(), 60);

    // Only the preset fetches (GetPresets and RemovePreset's refetch) reach
    // their operation among the device-unit requests.
    const Records expected = {"FetchPresets(7)",           "FetchPresets(7)",
                              "VideoLogStep()",            "FetchDeviceStatus(7;)",
                              "FetchStorageModuleStatus()", "FetchStorageModuleStatus()",
                              "FetchBookmarks()"};
    EXPECT_EQ(RecordsUpToMarker(agent), expected);
    const std::string server = std::to_string(RecordingTestAgent::kOriginalServerId);
    EXPECT_EQ(results, (std::vector<std::string>{"get 28," + server + ",7,0", "set 28," + server + ",7"}));
    const std::string text = progress.Text();
    // Each of these 17 types must have its own drop line in the progress text.
    for (int type : {3, 19, 20, 21, 22, 23, 27, 29, 31, 33, 34, 35, 36, 43, 44, 45, 64})
        EXPECT_NE(text.find("(UTC) drop request. server id : 42, request type : " + std::to_string(type)),
                  std::string::npos)
            << type;
}

TEST(RecordingServerAgent, DroppedRequestsFreeTheirPayloads)
{
    std::atomic<int> released{0};
    {
        RecordingTestAgent agent(false);
        // Every payload gets a deleter that counts its release.
        for (int type : {20, 23, 31, 36, 42}) {
            agent.PushRequest({type, QVariant::fromValue(kDevice), {},
                               std::shared_ptr<void>(new int(type), [&](void* p) {
                                   delete static_cast<int*>(p);
                                   ++released;
                               })});
        }
        EXPECT_TRUE(RecordsUpToMarker(agent).empty());
        // Checked inside the block while the agent is still alive. All 5 payloads must therefore
        // be freed by the drop itself, not by destroying the agent.
        EXPECT_EQ(released, 5);
    }
}

// Bad input: a request without its payload is skipped; a type the
// recording agent does not know goes to the server-agent base.
TEST(RecordingServerAgent, RequestsWithoutPayloadAreSkippedAndUnknownTypesGoToTheBase)
{
    RecordingTestAgent agent;
    // Each request carries a device and a plain value but a null payload pointer; 999 is a type
    // the recording agent does not handle.
    for (int type : {20, 23, 24, 25, 26, 27, 28, 30, 31, 32, 36, 37, 38, 39, 40, 41, 42, 999})
        agent.PushRequest({type, QVariant::fromValue(kDevice), QVariant(1), {}});
    agent.PushRequest({CServerAgent::kRequestBasicStatus, {}, {}, {}});
    // The basic-status record is the only one, so none of the 18 requests reached a protocol
    // operation.
    EXPECT_EQ(RecordsUpToMarker(agent), (Records{"GetServerBasicStatus()"}));
}

TEST(RecordingServerAgent, GetPresetsWithAndWithoutWait)
{
    struct Case {
        bool connected;
        bool wait;
        SPresetList expected;
    };
    const SPresetList canned{true, {{1, "door"}, {2, "gate"}}};
    // Only a connected agent asked to wait returns the canned list. Waiting while disconnected
    // returns an empty list, and not waiting returns an empty list on the first call.
    for (const Case& c : {Case{true, false, {}}, Case{true, true, canned}, Case{false, true, {}},
                          Case{false, false, {}}}) {
        RecordingTestAgent agent(c.connected);
        EXPECT_EQ(agent.GetPresets(kDevice, c.wait), c.expected) << c.connected << c.wait;
        // The preset fetch is recorded in all four cases, connected or not.
        EXPECT_EQ(RecordsUpToMarker(agent), (Records{"FetchPresets(7)"}));
        // Without wait the fetch's result is there for the next call.
        EXPECT_EQ(agent.GetPresets(kDevice, false), c.connected ? canned : SPresetList{});
    }
}

// Departure: a waiting caller whose request the stopping thread never takes
// is woken too, and gets the cached list.
TEST(RecordingServerAgent, GetPresetsWaiterIsWokenWhenTheThreadStops)
{
    xatest::ProgressCapture progress;
    RecordingTestAgent agent;
    // Holds the worker once it has taken a request, so later requests stay queued.
    agent.Hold();
    agent.StartRecording(kDevice, true);
    // The worker has taken StartRecording and is now held, so the preset request below cannot run.
    ASSERT_TRUE(WaitForRecords(agent, 1));
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        agent.GetPresets(kDevice, true);
        returned = true;
    });
    const auto queued = [&] { return progress.Text().find("Push Request, type = 29") != std::string::npos; };
    // Waits until the preset request is queued, so the caller is known to be blocked in the wait
    // and not still on its way in.
    ASSERT_TRUE(xatest::WaitUntil(queued));
    EXPECT_FALSE(returned);
    // Stopping the thread must release the blocked caller even though its request is never taken.
    agent.StopThread();
    caller.join();
    EXPECT_TRUE(returned);
    // Only the held request ran; the queued preset fetch left no record.
    EXPECT_EQ(agent.Records(), (Records{"SendRecordingControl(7,1)"}));
}

TEST(RecordingServerAgent, RecordingDatesOfTheMonthInProgressAreAlwaysAsked)
{
    struct Case {
        const char* name;
        QDate month;
        size_t secondFetches;  // the fetches of a second call, with the month cached
    };
    const QDate today = QDate::currentDate();
    const QDate thisMonth(today.year(), today.month(), 1);
    // The current month is fetched again on a second call. Last month is served from the cache.
    // The current month of last year is also fetched again.
    for (const Case& c : {Case{"this month", thisMonth, 1}, Case{"last month", thisMonth.addMonths(-1), 0},
                          Case{"this month last year", thisMonth.addYears(-1), 1}}) {
        RecordingTestAgent agent;
        std::vector<std::string> arrivals;
        QObject::connect(&agent, &IServerAgent::RecordingDatesArrival,
                         [&](qulonglong server, qulonglong device, QDate month, QString dates) {
                             arrivals.push_back(std::to_string(server) + "," + std::to_string(device) + "," +
                                                month.toString(Qt::ISODate).toStdString() + "," +
                                                dates.toStdString());
                         });
        const std::string month = c.month.toString(Qt::ISODate).toStdString();
        // The -300 offset is passed through unchanged into the fetch record.
        agent.GetRecordingDates(5, kDevice, c.month, -300);
        EXPECT_EQ(RecordsUpToMarker(agent), (Records{"FetchRecordingDates(5,7," + month + ",-300)"})) << c.name;
        agent.GetRecordingDates(5, kDevice, c.month, -300);
        EXPECT_EQ(RecordsUpToMarker(agent).size(), c.secondFetches) << c.name;
        // The canned dates reported for every fetch, tagged with the original server id, device 7
        // and the month.
        const std::string arrival =
            std::to_string(RecordingTestAgent::kOriginalServerId) + ",7," + month + ",1,2,17";
        // Two arrivals, so the cached second call still signals the dates.
        EXPECT_EQ(arrivals, (std::vector<std::string>{arrival, arrival})) << c.name;
        // An emptied cache asks again.
        agent.ClearRecordingDatesCache();
        agent.GetRecordingDates(5, kDevice, c.month, -300);
        // After clearing, even last month costs one fetch again.
        EXPECT_EQ(RecordsUpToMarker(agent).size(), 1u) << c.name;
    }
}

TEST(RecordingServerAgent, FailoverChangesAreSignalledOnce)
{
    RecordingTestAgent agent;
    int changes = 0;
    QObject::connect(&agent, &IServerAgent::FailoverStatusChanged, [&](qulonglong server) {
        EXPECT_EQ(server, RecordingTestAgent::kOriginalServerId);
        ++changes;
    });
    struct Case {
        bool active;
        int changes;
        quint64 target;
        bool servingInMode2;
    };
    const quint64 original = RecordingTestAgent::kOriginalServerId;
    // Trace: the first activation counts 1 change and targets 77. Repeating it stays at 1.
    // Deactivating counts 2 and restores the original target, and repeating that stays at 2.
    for (const Case& c : {Case{true, 1, 77, true}, Case{true, 1, 77, true}, Case{false, 2, original, false},
                          Case{false, 2, original, false}}) {
        // Back in mode 1 before each change, where the agent never reports serving failover; mode
        // 2 then reports serving exactly while failover is active.
        agent.SetServerMode(1);
        agent.SetFailoverActive(c.active, 77);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(agent.GetTargetServerId(), c.target);
        EXPECT_EQ(agent.IsFailoverActive(), c.active ? 1 : 0);
        EXPECT_FALSE(agent.IsServingFailover());
        agent.SetServerMode(2);
        EXPECT_EQ(agent.IsServingFailover(), c.servingInMode2);
    }
}

// Records what the device-status callback received. The storage field stays -1 until the first
// call.
struct StatusCallbackRecord {
    int calls = 0;
    qulonglong server = 0;
    std::vector<quint64> ids;
    int storage = -1;
};

// Flattens one level: each node's id, then its direct children's ids. The ids are cleared per
// call, so they hold only the latest call.
void OnDeviceStatus(qulonglong server, std::vector<SDeviceStatusNode>* nodes, int storage, void* context)
{
    auto* record = static_cast<StatusCallbackRecord*>(context);
    ++record->calls;
    record->server = server;
    record->storage = storage;
    record->ids.clear();
    for (const auto& node : *nodes) {
        record->ids.push_back(node.id);
        for (const auto& child : node.children)
            record->ids.push_back(child.id);
    }
}

TEST(RecordingServerAgent, DeviceStatusStepHandsTheNodesToTheCallback)
{
    RecordingTestAgent agent;
    // Unit 10 has one child, 11, carrying a record attribute; node 20 has no children.
    SDeviceStatusNode unit{10, {}, {SDeviceStatusNode{11, {{"record", "1"}}, {}}}};
    agent.cannedNodes = {unit, SDeviceStatusNode{20, {}, {}}};
    StatusCallbackRecord record;
    agent.SetLogCallback(&OnDeviceStatus, &record);
    agent.RequestDeviceStatus({10, 20});
    // One device-status request produces the device fetch for both ids followed by a
    // storage-status fetch.
    EXPECT_EQ(RecordsUpToMarker(agent), (Records{"FetchDeviceStatus(10;20;)", "FetchStorageModuleStatus()"}));
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.server, RecordingTestAgent::kOriginalServerId);
    // Parent before child in node order gives 10, 11, 20.
    EXPECT_EQ(record.ids, (std::vector<quint64>{10, 11, 20}));
    EXPECT_EQ(record.storage, 4);
    EXPECT_TRUE(agent.IsStorageStatusFlagged());

    agent.ClearLogCallback();
    agent.RequestDeviceStatus({10});
    RecordsUpToMarker(agent);
    // With the callback cleared the step still runs, but the count stays at 1.
    EXPECT_EQ(record.calls, 1);
}

// After a retarget new requests go to the new agent; those queued on the
// old one stay there.
TEST(DeviceUnitRpcMediatorWrapper, RetargetSendsOnlyNewRequestsToTheNewAgent)
{
    RecordingTestAgent first;
    RecordingTestAgent second;
    CDeviceUnitRpcMediatorWrapper wrapper(&first);
    // Held after its first request, so the wrapper's next call to first stays queued.
    first.Hold();
    wrapper.StartRecording(kDevice, true);
    ASSERT_TRUE(WaitForRecords(first, 1));
    // Still queued on first when the wrapper is retargeted.
    wrapper.PtzHome(kDevice, 111, 222, 3);
    wrapper.SetTarget(&second);
    wrapper.PtzHome(kDevice, 111, 222, 4);
    // The waiting fetch goes to second and returns second's canned list.
    EXPECT_EQ(wrapper.GetPresets(kDevice, true), second.cannedPresets);
    first.Release();
    // Released, first runs only what was queued on it, including the header-3 home.
    EXPECT_EQ(RecordsUpToMarker(first), (Records{"SendRecordingControl(7,1)", "SendPtzHome(7," + kHeader + ")"}));
    EXPECT_EQ(RecordsUpToMarker(second), (Records{"SendPtzHome(7,{111,222,4})", "FetchPresets(7)"}));
}

TEST(RecordingServerAgentXaProtocol, AnswersBasicStatusLocallyAndNothingElse)
{
    CRecordingServerAgentXaProtocol agent;
    agent.SetDeviceId(9);
    agent.SetDisplayName("rest recorder");
    agent.SetConnection("10.1.2.3", 8080, 1, 1);
    // With an offset of 480 minutes, the basic status reports "UTC + 08 : 00".
    agent.SetTimeZone(480, 0);
    agent.SetConnectStatus(IServerAgent::Connected);
    std::atomic<int> results{0};
    std::vector<std::string> statuses;
    QObject::connect(&agent, &IServerAgent::ArchiveBasicStatusArrival, [&](int code, stArchiveBasicStatus s) {
        statuses.push_back(std::to_string(code) + "," + s.displayName.toStdString() + "," +
                           std::to_string(s.serverId) + "," + s.hostAddress + "," + s.timeZoneText.toStdString() +
                           "," + std::to_string(s.validBitMask) + "," + std::to_string(s.volumes.size()));
    });
    // Counts the completion signals of four preset and patrol operations; none may fire.
    for (auto finished : {&IServerAgent::GetPresetsFinished, &IServerAgent::SetPresetsFinished,
                        &IServerAgent::RemovePresetsFinished, &IServerAgent::StartPatrolFinished})
        QObject::connect(&agent, finished, [&](int) { ++results; });
    StatusCallbackRecord record;
    agent.SetLogCallback(&OnDeviceStatus, &record);

    agent.RequestBasicStatus();
    for (const auto& c : MediatorCases())
        c.call(agent);
    // The waiter is woken although the fetch does nothing.
    EXPECT_EQ(agent.GetPresets(kDevice, true), SPresetList{});
    agent.RequestDeviceStatus({kDevice});
    ASSERT_TRUE(xatest::WaitUntil([&] { return record.calls == 1; }));
    // The callback receives no nodes and storage 0, and no storage flag is set.
    EXPECT_TRUE(record.ids.empty());
    EXPECT_EQ(record.storage, 0);
    EXPECT_FALSE(agent.IsStorageStatusFlagged());
    // Answered with code 1000 from the set values alone: display name, device id, host and time
    // zone, with no bit mask and no volumes.
    EXPECT_EQ(statuses, (std::vector<std::string>{"1000,rest recorder,9,10.1.2.3,UTC + 08 : 00,0,0"}));
    EXPECT_EQ(results, 0);

    quint32 assigned = 55;
    // Bookmark operations return 1023 and leave the id out-parameter at its prior value.
    EXPECT_EQ(agent.AddBookmark(SBookmarkItem{}, assigned), 1023);
    EXPECT_EQ(assigned, 55u);
    EXPECT_EQ(agent.RequestBookmarks(), 1023);
    EXPECT_EQ(agent.RemoveBookmark(SBookmarkItem{}), 1023);
    EXPECT_EQ(agent.ModifyBookmark(SBookmarkItem{}), 1023);
    EXPECT_TRUE(agent.GetCachedBookmarks(kDevice).empty());
    int code = 77;
    // Returns size 0 without touching the caller's code.
    EXPECT_EQ(agent.QueryBackupDataSize({1, kDevice}, 0, 100, code), 0u);
    EXPECT_EQ(code, 77);
}

} // namespace
}  // namespace recording_server_agent_test
