// The device manager's updates from the management agent and the event
// dispatcher: wrapper lists and their generations, local ids, e-map trees,
// camera associations, event names, node parameters, event-action rules,
// schedules, alarms and recording and I/O states with their signals.
#include <gtest/gtest.h>

#include <thread>

#include "agent/devices/CameraAgent.h"
#include "agent/devices/DIOAgent.h"
#include "agent/devices/IVSAgent.h"
#include "agent/devices/MetadataAgent.h"
#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/EMapWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/RecordingSchedule.h"
#include "tests/agent/servers/DeviceManagerTestTree.h"

namespace {

using namespace xatest;

// The agent found on kServerId is cast to a camera agent, so the result is null for any agent that
// is not a CCameraAgent. Callers assert on it before using it.
CCameraAgent* Camera(CDeviceManager& manager, quint64 deviceId)
{
    return dynamic_cast<CCameraAgent*>(manager.GetDeviceAgent(kServerId, deviceId));
}

// One wrapper is built on the heap for each (id, name) pair, in the order given. The caller owns
// the list and frees it with qDeleteAll, which works because the manager's updates copy the
// wrappers rather than take them.
template <typename Wrapper>
QList<Wrapper*> Wrappers(std::initializer_list<std::pair<quint64, const char*>> entries)
{
    QList<Wrapper*> list;
    for (const auto& [id, name] : entries) {
        auto* wrapper = new Wrapper();
        wrapper->SetId(id);
        // Panorama names are set from a QString decoded as UTF-8, while the other wrapper kinds
        // are given the raw text.
        if constexpr (std::is_same_v<Wrapper, CPanoramaWrapper>)
            wrapper->SetName(QString::fromUtf8(name));
        else
            wrapper->SetName(name);
        list.append(wrapper);
    }
    return list;
}

// The ids are kept in list order, so comparing against a vector checks both membership and order.
template <typename Wrapper>
std::vector<quint64> IdsOf(const QList<Wrapper*>& list)
{
    std::vector<quint64> ids;
    for (const Wrapper* wrapper : list)
        ids.push_back(wrapper->GetId());
    return ids;
}

// One rebuild keeps the wrappers it replaced: a pointer taken before it is
// still readable, and the caller's list is copied, not taken.
template <typename Wrapper, typename Update, typename List, typename Get>
void CheckGenerations(CDeviceManager& manager, Update update, List list, Get get)
{
    // The two generations share no ids: the first holds 3 and 4, and the second holds only 5.
    const QList<Wrapper*> first = Wrappers<Wrapper>({{3, "a"}, {4, "b"}});
    const QList<Wrapper*> second = Wrappers<Wrapper>({{5, "c"}});
    (manager.*update)(first);
    // The pointer held here belongs to the manager's first generation, not to the caller's list.
    Wrapper* held = (manager.*get)(4);
    ASSERT_NE(held, nullptr);
    // A pointer that differs from first[1] shows that the manager built its own wrapper for id 4.
    EXPECT_NE(held, first[1]);
    EXPECT_EQ(IdsOf((manager.*list)()), (std::vector<quint64>{3, 4}));
    (manager.*update)(second);
    EXPECT_EQ(IdsOf((manager.*list)()), (std::vector<quint64>{5}));
    // Once the second list is in place, id 4 is no longer found by lookup.
    EXPECT_EQ((manager.*get)(4), nullptr);
    // The old wrapper can still be read after the rebuild, because the manager keeps the
    // generation it replaced.
    EXPECT_EQ(held->GetId(), 4u);
    // Freeing the caller's lists does not touch the manager's copies, and `held` was already
    // checked before this point.
    qDeleteAll(first);
    qDeleteAll(second);
}

// The same manager runs all three kinds in turn. Each kind has its own list, so reusing ids 3 to 5
// across kinds does not collide.
TEST(DeviceManagerUpdates, RebuiltWrapperListsKeepThePreviousGeneration)
{
    RecordingTestDeviceManager manager;
    CheckGenerations<CWebDataWrapper>(manager, &CDeviceManager::UpdateWebBookmarks, &CDeviceManager::GetWebBookmarks,
                                      &CDeviceManager::GetWebBookmark);
    CheckGenerations<CAPPDataWrapper>(manager, &CDeviceManager::UpdateAPPLaunchers, &CDeviceManager::GetAPPLaunchers,
                                      &CDeviceManager::GetAPPLauncher);
    CheckGenerations<CPanoramaWrapper>(manager, &CDeviceManager::UpdatePanoramas, &CDeviceManager::GetPanoramas,
                                       &CDeviceManager::GetPanorama);
    // This checks that the URL, and not only the id and name, is carried into the manager's copy
    // of the bookmark.
    const QList<CWebDataWrapper*> bookmarks = Wrappers<CWebDataWrapper>({{8, "site"}});
    bookmarks[0]->SetUrl("http://example.invalid/");
    manager.UpdateWebBookmarks(bookmarks);
    EXPECT_EQ(manager.GetWebBookmark(8)->GetName(), "site");
    EXPECT_EQ(manager.GetWebBookmark(8)->GetUrl(), "http://example.invalid/");
    qDeleteAll(bookmarks);
}

// Created wrappers of every kind take their ids from one counter, which starts above the largest
// id any update brought in. Here the panoramas bring 7 and 42 and the launcher brings 12, so the
// maximum is 42 and creation yields 43, 44, 45 and 46, one kind after another.
TEST(DeviceManagerUpdates, OneLocalIdCounterServesEveryWrapperKind)
{
    RecordingTestDeviceManager manager;
    const QList<CPanoramaWrapper*> panoramas = Wrappers<CPanoramaWrapper>({{7, "p"}, {42, "p"}});
    const QList<CAPPDataWrapper*> launchers = Wrappers<CAPPDataWrapper>({{12, "l"}});
    manager.UpdatePanoramas(panoramas);
    manager.UpdateAPPLaunchers(launchers);
    EXPECT_EQ(manager.CreateWebBookmark()->GetId(), 43u);
    EXPECT_EQ(manager.CreateAPPLauncher()->GetId(), 44u);
    EXPECT_EQ(manager.CreatePanorama()->GetId(), 45u);
    EXPECT_EQ(manager.CreateEMap(0)->GetId(), 46u);
    // Each created wrapper joins its own kind's list.
    EXPECT_EQ(IdsOf(manager.GetWebBookmarks()), (std::vector<quint64>{43}));
    // A created panorama is appended after the loaded ones.
    EXPECT_EQ(IdsOf(manager.GetPanoramas()), (std::vector<quint64>{7, 42, 45}));
    // Only the two loaded panoramas carry the name "p", and both are counted even though they
    // share it.
    EXPECT_EQ(manager.CountPanoramasNamed("p"), 2);

    // A rebuild with a smaller largest id leaves the counter where it is.
    manager.UpdateWebBookmarks(Wrappers<CWebDataWrapper>({}));
    // The empty rebuild also drops bookmark 43, yet the counter goes on from 46 to 47 instead of
    // falling back.
    EXPECT_EQ(manager.CreateWebBookmark()->GetId(), 47u);

    manager.RemovePanorama(42);
    // Removing an id the list does not hold is a no-op.
    manager.RemovePanorama(999);
    EXPECT_EQ(IdsOf(manager.GetPanoramas()), (std::vector<quint64>{7, 45}));
    EXPECT_EQ(manager.GetPanorama(42), nullptr);
    manager.RemoveAPPLauncher(12);
    // Bookmark 43 already left with the empty rebuild, so this removal changes nothing and only 47
    // remains.
    manager.RemoveWebBookmark(43);
    EXPECT_EQ(IdsOf(manager.GetAPPLaunchers()), (std::vector<quint64>{44}));
    EXPECT_EQ(IdsOf(manager.GetWebBookmarks()), (std::vector<quint64>{47}));
    // Only the lists passed to updates are freed here; the created wrappers belong to the manager.
    qDeleteAll(panoramas);
    qDeleteAll(launchers);
}

// Kind 7 is the kind SubMapIds treats as a sub-map, so any children make up a nested map tree.
SEMapIndicatorItem Map(quint64 id, std::vector<SEMapIndicatorItem> children = {})
{
    SEMapIndicatorItem map;
    map.kind = 7;
    map.id = id;
    map.children = std::move(children);
    return map;
}

// Kind 2 points at a device on kServerId. It is an indicator on the map but is not counted as a
// sub-map.
SEMapIndicatorItem CameraIndicator(quint64 cameraId)
{
    SEMapIndicatorItem indicator;
    indicator.kind = 2;
    indicator.targetServerId = kServerId;
    indicator.targetDeviceId = cameraId;
    return indicator;
}

// The map's direct children are read in order, and only the ids of the sub-map indicators are
// kept.
std::vector<quint64> SubMapIds(const CEMapWrapper* map)
{
    std::vector<quint64> ids;
    for (const SEMapIndicatorItem& indicator : const_cast<CEMapWrapper*>(map)->GetItem()->children) {
        if (indicator.kind == 7)
            ids.push_back(indicator.id);
    }
    return ids;
}

// The tree loaded here is map 1 holding camera 101 and map 2, map 2 holding map 3, and map 4
// standing alone. The largest id is 4, so the next created map gets 5.
TEST(DeviceManagerUpdates, NestedEMapsAreCreatedAndRemovedWithTheirParentIndicators)
{
    RecordingTestDeviceManager manager;
    manager.UpdateEMaps({Map(1, {CameraIndicator(101), Map(2, {Map(3)})}), Map(4)});
    // Only top-level maps appear in the list, but nested maps can still be found by id.
    EXPECT_EQ(IdsOf(manager.GetEMaps()), (std::vector<quint64>{1, 4}));
    ASSERT_TRUE(manager.GetEMap(2) && manager.GetEMap(3));
    EXPECT_EQ(manager.GetParentEMap(3), manager.GetEMap(2));
    EXPECT_EQ(manager.GetParentEMap(2), manager.GetEMap(1));
    EXPECT_EQ(manager.GetParentEMap(1), nullptr);
    EXPECT_EQ(manager.GetParentEMap(99), nullptr);

    CEMapWrapper* created = manager.CreateEMap(3);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetId(), 5u);
    EXPECT_EQ(manager.GetParentEMap(5), manager.GetEMap(3));
    // Creating a map under a parent also adds a sub-map indicator to that parent, and the new map
    // does not become top-level.
    EXPECT_EQ(SubMapIds(manager.GetEMap(3)), (std::vector<quint64>{5}));
    EXPECT_EQ(IdsOf(manager.GetEMaps()), (std::vector<quint64>{1, 4}));
    // An unknown parent makes a top-level map.
    EXPECT_EQ(manager.CreateEMap(999)->GetId(), 6u);
    EXPECT_EQ(IdsOf(manager.GetEMaps()), (std::vector<quint64>{1, 4, 6}));

    // Removing map 2 takes its whole subtree (3 and 5) and the indicator for it in map 1. Map 1's
    // camera indicator stays, so its count drops to 1.
    manager.RemoveEMap(2);
    for (const quint64 id : {2, 3, 5})
        EXPECT_EQ(manager.GetEMap(id), nullptr) << id;
    EXPECT_TRUE(SubMapIds(manager.GetEMap(1)).empty());
    EXPECT_EQ(manager.GetEMap(1)->GetIndicatorCount(), 1);
    manager.RemoveEMap(4);
    EXPECT_EQ(IdsOf(manager.GetEMaps()), (std::vector<quint64>{1, 6}));

    // A map that lists itself as its own sub-map neither loops nor repeats.
    manager.UpdateEMaps({Map(10, {Map(10)}), Map(10)});
    EXPECT_EQ(IdsOf(manager.GetEMaps()), (std::vector<quint64>{10}));
    // No map 11 exists, yet loading map 10 has raised the counter from 7 to 10.
    EXPECT_EQ(manager.GetParentEMap(11), nullptr);
    manager.RemoveEMap(10);
    EXPECT_TRUE(manager.GetEMaps().isEmpty());
    // The counter survives the removal, so the next map is 11 rather than 7.
    EXPECT_EQ(manager.CreateEMap(0)->GetId(), 11u);
}

// Every association list is filled. For the metadata nodes and analytics channels, one entry
// exists in the standard tree (105 or 106) and one does not (999 or 998).
SCameraAssociation Association(quint64 cameraId)
{
    SCameraAssociation association;
    association.cameraId = cameraId;
    association.digitalInput = {{kServerId, 105}};
    association.outputRelay = {{kServerId, 106}};
    association.microphone = {{kServerId, 301}};
    association.speaker = {{kServerId, 302}};
    association.ptzMotor = {{kServerId, 303}};
    association.metadataNode = {{kServerId, 105}, {kServerId, 999}};
    association.ivsChannel = {{kServerId, 106}, {kServerId, 998}};
    return association;
}

// Two rounds show that repeating the same update gives the same lists rather than adding to them.
TEST(DeviceManagerUpdates, CameraAssociationsComeFromTheListAndTheUnitsPtzHeads)
{
    RecordingTestDeviceManager manager;
    BuildStandardTree(manager);
    CCameraAgent* camera = Camera(manager, 101);
    CCameraAgent* other = Camera(manager, 103);
    ASSERT_TRUE(camera && other);
    using List = ICameraAgent::AssociationList;
    for (int round = 0; round < 2; ++round) {
        // Camera 777 is held by no agent. The server-77 entry for 103 does not reach camera 103 on
        // kServerId, which is why its first list stays empty.
        manager.UpdateCameraAssociations({{kServerId, {Association(101), Association(777)}}, {77, {Association(103)}}});
        EXPECT_EQ(camera->GetAssociationListA(), (List{{kServerId, 105}}));
        EXPECT_EQ(camera->GetAssociationListB(), (List{{kServerId, 106}}));
        // The heads moving this camera or no camera; the list's PTZ motors
        // are not used.
        EXPECT_EQ(camera->GetAssociationListE(), (List{{kServerId, 102}, {kServerId, 104}}));
        // Metadata nodes and analytics channels only when they exist.
        EXPECT_EQ(camera->GetAssociationListG(), (List{{kServerId, 105}}));
        EXPECT_EQ(camera->GetAssociationListH(), (List{{kServerId, 106}}));
        // The microphone and speaker count as associated, but neither the PTZ motor from the list
        // nor the missing node 999 does.
        EXPECT_TRUE(camera->IsAssociated(kServerId, 301));
        EXPECT_TRUE(camera->IsAssociated(kServerId, 302));
        EXPECT_FALSE(camera->IsAssociated(kServerId, 303));
        EXPECT_FALSE(camera->IsAssociated(kServerId, 999));
        EXPECT_TRUE(other->GetAssociationListA().isEmpty());
        // The other camera gets its PTZ heads from the unit alone, here head 104.
        EXPECT_EQ(other->GetAssociationListE(), (List{{kServerId, 104}}));
    }
}

// A metadata server (20) and an analytics server (21) are added so that nodes and channels can be
// looked up under their own server ids.
TEST(DeviceManagerUpdates, EventNamesNodeParametersAndSchedulesReachTheirAgents)
{
    RecordingTestDeviceManager manager;
    BuildStandardTree(manager);
    manager.UpdateServers({ServerItem(kEntityMetadataServer, 20, "10.0.0.20", 80),
                           ServerItem(kEntityIVSServer, 21, "10.0.0.21", 80, 1, 20)});
    SDeviceListItem plugin = DeviceItem(kEntityIVSPlugin, 210, {DeviceItem(kEntityIVSPlugin, 211)});
    plugin.pluginId = "plugin";
    plugin.pluginHasChildList = true;
    manager.UpdateDevices(21, {plugin});
    auto* analytics = dynamic_cast<CIVSAgent*>(manager.GetDeviceAgent(21, 211));
    ASSERT_NE(analytics, nullptr);
    SDeviceListItem source =
        DeviceItem(kEntityMetadataSourceDevice, 200, {DeviceItem(kEntityMetadataSourceDevice, 201)});
    source.pluginId = "plugin";
    source.hasChildList = true;
    manager.UpdateDevices(20, {source});
    auto* node = dynamic_cast<CMetadataAgent*>(manager.GetDeviceAgent(20, 201));
    CCameraAgent* camera = Camera(manager, 101);
    ASSERT_TRUE(node && camera);

    // Each entry names an event id, its text and the device it belongs to.
    const auto entry = [](int id, const char* name, quint64 device) {
        SSupportedEventEntry event;
        event.eventId = id;
        event.category = -1;
        event.name = QString::fromUtf8(name);
        event.deviceId = device;
        return event;
    };
    // Custom events reach a node only for its own server and device. Event 8003 names device 999,
    // which is not held, so it is dropped.
    manager.UpdateCustomEvents(20, {entry(8001, "Gate öffnen", 201), entry(8002, "b", 201), entry(8003, "x", 999)});
    // Custom events for the camera's server do not reach the camera, whose edge event names stay
    // empty.
    manager.UpdateCustomEvents(kServerId, {entry(8001, "ignored", 101)});
    manager.UpdateCustomEvents(21, {entry(8005, "line crossed", 211)});
    EXPECT_EQ(analytics->GetEventNames(), (MetadataEventNames{{8005, "line crossed"}}));
    // The non-ASCII name comes through unchanged.
    EXPECT_EQ(node->GetEventNames(), (MetadataEventNames{{8001, "Gate öffnen"}, {8002, "b"}}));
    EXPECT_TRUE(camera->GetEdgeEventNames().empty());
    // Edge events reach cameras only. The entry for device 105 is not added to the camera, and the
    // entries on server 20 below do not change the node's two names.
    manager.UpdateEdgeEvents(kServerId, {entry(5, "tamper", 101), entry(6, "x", 105)});
    manager.UpdateEdgeEvents(20, {entry(5, "ignored", 201)});
    EXPECT_EQ(camera->GetEdgeEventNames(), (ICameraAgent::EdgeEventNames{{5, "tamper"}}));
    EXPECT_EQ(node->GetEventNames().size(), 2u);

    SMetadataNodeOsdInfo info;
    info.fontName = "Mono";
    info.value1 = 33;
    // Only the entry for node 201 on server 20 applies. The entries for the camera and for the
    // missing node 999 change nothing the test reads.
    manager.UpdateMetadataNodeParameters({{{20, 201}, info}, {{kServerId, 101}, info}, {{20, 999}, info}});
    EXPECT_EQ(node->GetNodeInfo().fontName, "Mono");
    EXPECT_EQ(node->GetNodeInfo().value1, 33);

    CRecordingSchedule schedule;
    // The null schedule is skipped, so the camera keeps one schedule.
    manager.UpdateRecordingSchedules(kServerId, 101, false, 30, {&schedule, nullptr});
    // Device 105 is not a camera, so this call leaves the camera's value of 30 and its false flag
    // as they were.
    manager.UpdateRecordingSchedules(kServerId, 105, true, 60, {&schedule});
    EXPECT_EQ(camera->GetRecordingSchedules().size(), 1u);
    EXPECT_EQ(camera->GetScheduleValue(), 30);
    EXPECT_FALSE(camera->GetScheduleFlag());
}

TEST(DeviceManagerUpdates, EventActionRulesGoToTheirDeviceOrServer)
{
    RecordingTestDeviceManager manager;
    BuildStandardTree(manager);
    // Every rule uses the alarm-state action and differs only in server, source and event kind.
    const auto item = [](quint64 server, quint64 source, int kind) {
        return CEventActionPairItem(server, source, kind, CEventActionPairItem::kActionAlarmState, nullptr, 0, 5);
    };
    // The event kinds are collected in stored order. A null list and an empty list both give an
    // empty vector.
    const auto kinds = [&](quint64 server, quint64 device) {
        std::vector<int> found;
        if (const auto* items = manager.GetEventActionItems(server, device))
            for (const CEventActionPairItem& entry : *items)
                found.push_back(entry.GetEventKind());
        return found;
    };
    // Rules are grouped by source device, and source 0 gets its own group. The rule for unknown
    // device 999 is stored nowhere.
    manager.UpdateEventActionItems(kServerId, {item(kServerId, 101, 1), item(kServerId, 0, 2), item(kServerId, 101, 3),
                                               item(kServerId, 999, 4)});
    EXPECT_EQ(kinds(kServerId, 101), (std::vector<int>{1, 3}));
    EXPECT_EQ(kinds(kServerId, 0), (std::vector<int>{2}));
    EXPECT_EQ(manager.GetEventActionItems(kServerId, 999), nullptr);
    EXPECT_EQ(manager.GetEventActionItems(77, 0), nullptr);

    // A new list replaces the server's rules; the management server's own
    // rules are kept apart.
    manager.UpdateEventActionItems(kServerId, {item(kServerId, 105, 6)});
    manager.UpdateEventActionItems(kManagementId, {item(kManagementId, 0, 7)});
    EXPECT_TRUE(kinds(kServerId, 101).empty());
    EXPECT_TRUE(kinds(kServerId, 0).empty());
    EXPECT_EQ(kinds(kServerId, 105), (std::vector<int>{6}));
    EXPECT_EQ(kinds(kManagementId, 0), (std::vector<int>{7}));
}

// The camera lists input 105 and metadata node 106, and each step records which alarm signals a
// state change produces.
TEST(DeviceManagerUpdates, AlarmsReachAssociatedCamerasExceptThroughTheFourthList)
{
    RecordingTestDeviceManager manager;
    BuildStandardTree(manager);
    SCameraAssociation association;
    association.cameraId = 101;
    association.digitalInput = {{kServerId, 105}};
    association.metadataNode = {{kServerId, 106}};
    manager.UpdateCameraAssociations({{kServerId, {association}}});
    SignalLog log;
    LogStateSignals(manager, log);

    struct Step {
        quint64 device;
        int value;
        bool on;
        std::vector<std::string> signalled;
    };
    // A source signals "on" only on its first active value and "off" only when its last active
    // value clears. For example, values 1 and 2 of source 105 are both on, so clearing 1 is silent
    // and clearing 2 signals. An alarm on input 105 is also reported for camera 101, but an alarm
    // on node 106 is not.
    const Step steps[] = {
        {105, 1, true, {"AlarmChanged 5 101 on", "AlarmChanged 5 105 on"}},
        {105, 2, true, {}}, // already in alarm
        {106, 1, true, {"AlarmChanged 5 106 on"}}, // the camera lists 106 in its fourth list
        {777, 1, false, {}}, // a source no agent holds
        {105, 1, false, {}}, // value 2 still holds
        {105, 2, false, {"AlarmChanged 5 101 off", "AlarmChanged 5 105 off"}},
        {106, 1, false, {"AlarmChanged 5 106 off"}},
    };
    for (const Step& step : steps) {
        // Each step is labelled so that a failure names its device, value and state.
        SCOPED_TRACE(Ids("alarm", step.device, static_cast<quint64>(step.value), step.on));
        log.Clear();
        manager.UpdateAlarmStates(kServerId, step.device, step.value, step.on);
        std::vector<std::string> lines = log.Lines();
        // The expected lines are written in sorted order because the test does not rely on the
        // emission order between the camera and its source.
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, step.signalled);
    }
}

// Each case pairs a manager setter with the camera getter it should change and the signal it
// should raise.
TEST(DeviceManagerUpdates, RecordingAndIOStatesAreStoredAndSignalledOnTheCallersThread)
{
    RecordingTestDeviceManager manager;
    BuildStandardTree(manager);
    CCameraAgent* camera = Camera(manager, 101);
    auto* input = dynamic_cast<CDIOAgent*>(manager.GetDeviceAgent(kServerId, 105));
    ASSERT_TRUE(camera && input);
    SignalLog log;
    LogStateSignals(manager, log);

    struct Case {
        void (CDeviceManager::*set)(quint64, quint64, bool);
        bool (CCameraAgent::*get)() const;
        const char* signal;
    };
    const Case cases[] = {
        {&CDeviceManager::SetCameraRecording, &CCameraAgent::IsRecording, "StartRecording"},
        {&CDeviceManager::SetCameraSecondStreamRecording, &CCameraAgent::IsSecondStreamRecording,
         "StartSecondStreamRecording"},
        {&CDeviceManager::SetCameraManualRecording, &CCameraAgent::IsManualRecording, "StartManualRecording"},
    };
    // Run from a thread of its own, as the event dispatcher's.
    std::thread dispatcher([&] {
        // Only the first call of each case hits a camera on the right server. The call on device
        // 105 and the call on server 77 each leave no extra log line.
        for (const Case& c : cases) {
            log.Clear();
            (manager.*c.set)(kServerId, 101, true);
            (manager.*c.set)(kServerId, 105, true); // no camera
            (manager.*c.set)(77, 101, true);
            EXPECT_TRUE((camera->*c.get)()) << c.signal;
            EXPECT_EQ(log.Lines(), (std::vector<std::string>{Ids(c.signal, kServerId, 101, true)}));
        }
        log.Clear();
        manager.SetDigitalIOState(kServerId, 105, true);
        manager.SetDigitalIOState(kServerId, 101, true); // no I/O
        EXPECT_TRUE(input->GetState());
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{Ids("IOStateUpdated", kServerId, 105, true)}));
    });
    // The id is read before join, because a joined std::thread reports a default id.
    const std::thread::id dispatcherId = dispatcher.get_id();
    dispatcher.join();
    // Every signal was logged on the thread that called the setter.
    EXPECT_EQ(log.Threads(), (std::set<std::thread::id>{dispatcherId}));

    // A unit's own news are relayed on the thread that reported them.
    log.Clear();
    // The status carries one device, camera 103, with a single key-value pair. The expected log
    // reads it as the start of second-stream recording, followed by a storage status line for the
    // server.
    std::vector<SDeviceStatusNode> nodes = {{kUnitId, {}, {{103, {{"record2", "2"}}, {}}}}};
    // The static handler is given the manager as its context pointer and is run on a thread that
    // is neither the test's nor the dispatcher's.
    std::thread reporter([&] { CDeviceManager::HandleDeviceUnitStatus(kServerId, &nodes, 0, &manager); });
    const std::thread::id reporterId = reporter.get_id();
    reporter.join();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{Ids("StartSecondStreamRecording", kServerId, 103, true),
                                                     "HandleServerStorageStatus 5 0"}));
    EXPECT_EQ(log.Threads(), (std::set<std::thread::id>{reporterId}));
}

// The Emit helpers raise the signals at once on the calling thread, so both lines are already in
// place when the check runs.
TEST(DeviceManagerUpdates, DeviceUpdatedAndConnectionStatusAreEmittedAsAsked)
{
    RecordingTestDeviceManager manager;
    std::vector<std::string> lines;
    QObject::connect(&manager, &IDeviceManager::DeviceUpdated, &manager,
                     [&](qulonglong id) { lines.push_back("DeviceUpdated " + std::to_string(id)); });
    QObject::connect(&manager, &IDeviceManager::UpdateDeviceConnectionStatus, &manager,
                     [&](qulonglong s, qulonglong d, bool on) { lines.push_back(Ids("Connection", s, d, on)); });
    manager.EmitDeviceUpdated(5);
    manager.EmitUpdateDeviceConnectionStatus(5, 101, false);
    EXPECT_EQ(lines, (std::vector<std::string>{"DeviceUpdated 5", "Connection 5 101 off"}));
}

} // namespace
