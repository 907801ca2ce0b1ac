// Server events of a session: the device actions of particular events, the
// event-action reactions (alarm states, alert sounds, video pop-ups) with
// their ends by time, by paired event and by the user, the timed-action
// worker on a clock the test moves, configuration-change events, the
// failover decisions and events the session cannot place. The dispatcher
// runs on a device manager of the tests (the standard tree of the device
// manager's tests) whose management agent answers what each case sets.
#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <iostream>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "agent/core/ClientEngineLibrary.h"
#include "agent/core/EventActionPairItem.h"
#include "agent/core/Time64.h"
#include "agent/devices/CameraAgent.h"
#include "agent/session/EventDispatcher.h"
#include "agent/session/TimedActionWorker.h"
#include "tests/agent/servers/DeviceManagerTestTree.h"
#include "tests/support/WaitUntil.h"

namespace {

using xatest::SignalLog;
using xatest::WaitUntil;

// The three recording-server ids the events use; only kSecondRs gets a unit and cameras in SetUp,
// which the pop-up ordering test relies on.
constexpr quint64 kRs = xatest::kServerId;      // recording server 5
constexpr quint64 kFs = xatest::kFailoverId;    // failover server 9
constexpr quint64 kSecondRs = 7;                // recording server 7, unit 200

// The management agent of these tests: a 2.x server whose privileges, event
// couples, matrices, notified event kinds, current user and setting-cache
// flag the test sets.
class EventsManagementAgent : public CManagementServerAgent {
public:
    explicit EventsManagementAgent(IDeviceManagerOperations* owner) : CManagementServerAgent(owner) {}
    // Stops the agent's thread while this class's mutex and maps still exist; by the time the base
    // destructor runs they are already destroyed.
    ~EventsManagementAgent() override { StopAgentThread(); }

    // No status refresh happens, so the state stays whatever the test sets.
    void RefreshServerBasicStatus() override {}
    bool IsDataAvailable(int) override { return true; }
    int GetServerKind() override { return IManagementServerAgent::ServerKindTwoX; }
    // Live view (kind 13, right 201) of every device but the denied ones.
    bool CheckPrivilege(int category, int right, const std::vector<quint64>& ids) override
    {
        const std::lock_guard lock(mutex);
        // The second id is the device: the pop-up test denies 103 and expects it missing from the
        // pop-up list. Any other category, right or id count is refused.
        return category == 13 && right == 201 && ids.size() == 2 && !denied.count(ids[1]);
    }
    bool HasPrivilege(int, int) override { return true; }
    bool HasDeviceEventKind(int kind) override
    {
        const std::lock_guard lock(mutex);
        return notified.count(kind) > 0;
    }
    // Atomic, so the test can flip it without the mutex while the dispatcher's thread reads it.
    bool IsSettingCacheChanged() override { return settingChanged.load(); }
    // Remote-info reads of the step runners: counted per code, answered from
    // `answers` (1000 when none is left).
    int GetRemoteInfo(int code) override
    {
        const std::lock_guard lock(mutex);
        // The read is counted even when the default comes back, and operator[] creates the entry
        // on first use. Example: answers[25] = {1001, 1001} gives 1001, 1001, then 1000 on the
        // third read, which is where the failover-log retries stop.
        ++reads[code];
        std::deque<int>& queue = answers[code];
        if (queue.empty())
            return 1000;
        const int answer = queue.front();
        queue.pop_front();
        return answer;
    }
    // Codes never read yield 0, since operator[] inserts them.
    int Reads(int code)
    {
        const std::lock_guard lock(mutex);
        return reads[code];
    }
    // Every event the sessions receive asks for its source's name: counted.
    int GetEventSourceText(QString& text, quint32 eventCode, quint64 firstId, quint64 secondId) override
    {
        // Counted before delegating, so a test can see that an event got this far even when no
        // signal follows, as in the logged-out case below.
        ++sourceTextCalls;
        return CManagementServerAgent::GetEventSourceText(text, eventCode, firstId, secondId);
    }

    // Maps an ending event kind to the kinds whose actions it ends: SetCouple(5001, {5000}) lets
    // 5001 end what 5000 started.
    void SetCouple(int kind, QSet<quint32> ends) { m_eventCouples[static_cast<quint32>(kind)] = std::move(ends); }
    void AddMatrix(quint64 id)
    {
        // Only the id is set; a matrix client's pop-up is shown only once its id is in this list,
        // as the matrix test shows.
        MatrixInfo matrix;
        matrix.id = id;
        m_matrices.push_back(matrix);
    }
    void SetCurrentUser(quint64 id) { m_currentUserId = id; }

    // Guards denied, notified, answers and reads, which the dispatcher's threads read through the
    // overrides above.
    std::mutex mutex;
    std::set<quint64> denied;
    std::set<int> notified;
    // Both atomics are read and written without the mutex.
    std::atomic<bool> settingChanged{false};
    std::atomic<int> sourceTextCalls{0};
    std::map<int, std::deque<int>> answers;
    std::map<int, int> reads;
};

class EventsDeviceManager : public xatest::RecordingTestDeviceManager {
public:
    // Null if the manager made any other agent; SetUp asserts it is not.
    EventsManagementAgent* Agent() { return dynamic_cast<EventsManagementAgent*>(GetManagementServerAgent()); }

protected:
    // Every management agent this manager makes is the scripted one above.
    CManagementServerAgent* MakeManagementAgent(int) override { return new EventsManagementAgent(this); }
};

// Host and port are those of server kRs in SetUp, so the events look as if they came from its
// session; notify defaults to true because most reactions need it.
SEventInfo Event(int eventId, quint64 serverId, quint64 sourceId, bool notify = true)
{
    SEventInfo event;
    event.eventId = eventId;
    event.serverId = serverId;
    event.sourceId = sourceId;
    event.notify = notify;
    event.host = "10.0.0.5";
    event.port = 85;
    return event;
}

// Puts the arguments into the pair item's order, with the parameter before the stop mode, which is
// narrowed to uint8_t.
CEventActionPairItem Item(quint64 serverId, quint64 sourceId, int eventKind, int actionType, int stopMode,
                          int duration = 0, CActionParameter* parameter = nullptr)
{
    return CEventActionPairItem(serverId, sourceId, eventKind, actionType, parameter,
                                static_cast<uint8_t>(stopMode), duration);
}

// Adds plain targets by index, shown devices and per-matrix target lists, each in the order given.
CVideoPopupActionParameter* Popup(QList<uint> targets, QList<SDeviceIDItem> devices,
                                  QList<SMatrixTargets> matrices = {})
{
    auto* parameter = new CVideoPopupActionParameter();
    for (uint target : targets)
        parameter->AddIndex(target);
    for (const SDeviceIDItem& device : devices)
        parameter->AddDevice(device);
    for (const SMatrixTargets& matrix : matrices)
        parameter->AddIndexList(matrix);
    return parameter;
}

// Comma-joined for log lines: {3, 4} gives "3,4", and an empty list gives "".
std::string Targets(const QList<uint>& targets)
{
    std::string text;
    for (uint target : targets)
        text += (text.empty() ? "" : ",") + std::to_string(target);
    return text;
}

// Each device as server/device: {{7, 201}, {5, 101}} gives "7/201,5/101".
std::string Devices(const QList<SDeviceIDItem>& devices)
{
    std::string text;
    for (const SDeviceIDItem& device : devices)
        text += (text.empty() ? "" : ",") + std::to_string(device.serverId) + "/" + std::to_string(device.deviceId);
    return text;
}

// A milliseconds clock the test moves.
struct ManualClock {
    // Advance adds 1000 per second, so actions timed in seconds end exactly when the test moves
    // the clock past them.
    std::atomic<qint64> now{1700000000000};
    DispatcherClock Function()
    {
        // The lambda keeps this, so the clock must outlive the worker that calls it; TimedActions
        // declares clock before worker and resets the worker in TearDown.
        return [this] { return now.load(); };
    }
};

class DispatcherEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The maker is set only around the dispatcher's construction, which picks it up, as the
        // cast to EventsDeviceManager below checks; clearing it keeps later dispatchers from using
        // it.
        CEventDispatcher::SetDeviceManagerMaker([] {
            auto* manager = new EventsDeviceManager();
            xatest::BuildStandardTree(*manager, CDeviceManager::kManagementTwoX);
            // Management plus three recording servers; their hosts and ports match what Event and
            // the sessions below use.
            manager->UpdateServers({xatest::ServerItem(kEntityManagementServer, xatest::kManagementId, "10.0.0.1", 80),
                                    xatest::ServerItem(kEntityRecordingServer, kRs, "10.0.0.5", 85),
                                    xatest::ServerItem(kEntityRecordingServer, kFs, "10.0.0.9", 89, 2),
                                    xatest::ServerItem(kEntityRecordingServer, kSecondRs, "10.0.0.7", 87)});
            // Only server 7 gets a unit here; its cameras 201 and 202 are the ones the pop-up test
            // orders.
            manager->UpdateDevices(kSecondRs, {xatest::DeviceItem(kEntityVideoDevice, 200,
                                                                  {xatest::DeviceItem(kEntityCamera, 201),
                                                                   xatest::DeviceItem(kEntityCamera, 202)})});
            return manager;
        });
        dispatcher = std::make_unique<CEventDispatcher>(nullptr);
        CEventDispatcher::SetDeviceManagerMaker({});
        manager = dynamic_cast<EventsDeviceManager*>(dispatcher->GetCDeviceManager());
        ASSERT_NE(manager, nullptr);
        agent = manager->Agent();
        ASSERT_NE(agent, nullptr);
        // Logged in (state 2) from the start; the failover-log test sets 0 to see what changes
        // when logged out.
        agent->SetConnection("10.0.0.1", 80, xatest::kManagementId, xatest::kManagementId);
        agent->SetLoginState(2);
        // Signals are hooked before any request is pushed, so no line is lost.
        xatest::LogStateSignals(*manager, log);
        LogDispatcherSignals(*dispatcher);
    }
    // The dispatcher goes first: log is declared after it and would otherwise be destroyed while
    // the dispatcher's threads may still write to it.
    void TearDown() override { dispatcher.reset(); }

    void LogDispatcherSignals(CEventDispatcher& source)
    {
        // Direct connections run the lambdas on the emitting thread, so each line lands in log as
        // the signal fires and in that order, without an event loop on the test thread; using the
        // dispatcher as context drops the connections with it.
        const auto direct = Qt::DirectConnection;
        QObject::connect(&source, &IEventDispatcher::StartAlertSound, &source, [this] { log.Add("StartAlertSound"); },
                         direct);
        QObject::connect(&source, &IEventDispatcher::StopAlertSound, &source, [this] { log.Add("StopAlertSound"); },
                         direct);
        QObject::connect(
            &source, &IEventDispatcher::StartVideoPopup, &source,
            [this](SEventInfo e, QList<uint> targets, QList<SDeviceIDItem> devices) {
                log.Add("StartVideoPopup " + std::to_string(e.eventId) + " [" + Targets(targets) + "] [" +
                        Devices(devices) + "]");
            },
            direct);
        QObject::connect(
            &source, &IEventDispatcher::StopVideoPopupByTimer, &source,
            [this](SEventInfo e, QList<uint> targets) {
                log.Add("StopVideoPopupByTimer " + std::to_string(e.eventId) + " [" + Targets(targets) + "]");
            },
            direct);
        QObject::connect(
            &source, &IEventDispatcher::StopVideoPopupByEvent, &source,
            [this](qulonglong s, qulonglong d, uint id, QList<uint> targets) {
                // Logged as server id, device id, event id and targets of the item the event
                // ended, e.g. "StopVideoPopupByEvent 5 101 5000 [6]".
                log.Add("StopVideoPopupByEvent " + std::to_string(s) + " " + std::to_string(d) + " " +
                        std::to_string(id) + " [" + Targets(targets) + "]");
            },
            direct);
        QObject::connect(
            &source, &IEventDispatcher::ManualCloseEventNotified, &source,
            [this](SEventInfo e) { log.Add("ManualCloseEventNotified " + std::to_string(e.eventId)); }, direct);
        QObject::connect(
            &source, &IEventDispatcher::EventNotified, &source,
            [this](SEventInfo e) { log.Add("EventNotified " + std::to_string(e.eventId)); }, direct);
        QObject::connect(
            &source, &IEventDispatcher::VolumeAbnormalEventNotified, &source,
            [this](SEventInfo e) { log.Add("VolumeAbnormalEventNotified " + std::to_string(e.eventId)); }, direct);
        QObject::connect(
            &source, &IEventDispatcher::LicenseEventNotified, &source,
            [this](SEventInfo e) { log.Add("LicenseEventNotified " + std::to_string(e.eventId)); }, direct);
        QObject::connect(
            &source, &IEventDispatcher::ServerSettingUpdate, &source,
            [this](qulonglong id, int eventId) {
                // Logged as id then event id, e.g. "ServerSettingUpdate 1 6067".
                log.Add("ServerSettingUpdate " + std::to_string(id) + " " + std::to_string(eventId));
            },
            direct);
        QObject::connect(
            &source, &IEventDispatcher::ServerAddressBookChanged, &source,
            [this](std::string host, int hostPort) {
                log.Add("ServerAddressBookChanged " + host + ":" + std::to_string(hostPort));
            },
            direct);
    }

    // Queues the events and then a marker (a recording start of camera 103)
    // and waits until the marker was handled: everything before it was.
    void Handle(const std::vector<SEventInfo>& events)
    {
        // Each event is queued for the dispatcher's thread; nothing is handled on the test thread.
        for (const SEventInfo& event : events)
            dispatcher->PushRequest(CEventDispatcher::kRequestHandleEvent, QVariant::fromValue(event), nullptr, 0);
        Settle();
    }
    void Settle()
    {
        // Event 3202 on camera 103 without notification gives exactly this line (see the first
        // test), and requests are handled in the order pushed, so seeing it means every earlier
        // request is done.
        const std::string marker = "StartRecording 5 103 on";
        dispatcher->PushRequest(CEventDispatcher::kRequestHandleEvent,
                                QVariant::fromValue(Event(3202, kRs, 103, false)), nullptr, 0);
        ASSERT_TRUE(WaitUntil([&] {
            for (const std::string& line : log.Lines())
                if (line == marker)
                    return true;
            return false;
        }));
        // The marker line is removed and every other line is kept in order, so expectations never
        // mention the marker.
        std::vector<std::string> lines = log.Lines();
        log.Clear();
        for (const std::string& line : lines)
            if (line != marker)
                log.Add(line);
    }
    void SetItems(quint64 serverId, std::vector<CEventActionPairItem> items)
    {
        // Replaces that server's event-action items for the events handled afterwards.
        manager->UpdateEventActionItems(serverId, items);
    }

    std::unique_ptr<CEventDispatcher> dispatcher;
    EventsDeviceManager* manager = nullptr;
    EventsManagementAgent* agent = nullptr;
    SignalLog log;
};

using Lines = std::vector<std::string>;

TEST_F(DispatcherEvents, DeviceActionsOfParticularEvents)
{
    struct Case {
        int eventId;
        quint64 device;
        Lines expected;
    };
    // Each event on kRs should give only the listed device action; 3999 should give none.
    const std::vector<Case> cases = {
        {3202, 101, {"StartRecording 5 101 on"}},
        {3203, 101, {"StartRecording 5 101 off"}},
        {3210, 101, {"StartManualRecording 5 101 on"}},
        {3211, 101, {"StartManualRecording 5 101 off"}},
        {3225, 101, {"StartSecondStreamRecording 5 101 on"}},
        {3226, 101, {"StartSecondStreamRecording 5 101 off"}},
        {3400, 105, {"IOStateUpdated 5 105 on"}},
        {3401, 105, {"IOStateUpdated 5 105 off"}},
        {3502, 106, {"IOStateUpdated 5 106 on"}},
        {3503, 106, {"IOStateUpdated 5 106 off"}},
        {3999, 101, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eventId);
        Handle({Event(c.eventId, kRs, c.device, false)});
        Lines lines = log.Lines();
        // Lines starting with ServerConnectionChanged, which LogStateSignals also records, are
        // dropped so only device actions are compared.
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.rfind("ServerConnectionChanged", 0) == 0; }),
                    lines.end());
        EXPECT_EQ(lines, c.expected);
        // Cleared per case so each expectation sees only its own lines.
        log.Clear();
    }

    // 3600 and 3601: the camera's connection flag and its status signal.
    std::vector<std::string> connection;
    // Connected only now, so connection lines cannot appear in the cases above.
    QObject::connect(
        manager, &IDeviceManager::UpdateDeviceConnectionStatus, manager,
        [&](qulonglong s, qulonglong d, bool on) { log.Add(xatest::Ids("Connection", s, d, on)); },
        Qt::DirectConnection);
    Handle({Event(3600, kRs, 101, false)});
    auto* camera = dynamic_cast<CCameraAgent*>(manager->GetDeviceAgent(kRs, 101));
    ASSERT_NE(camera, nullptr);
    // 3600 clears the camera's flag and emits the signal with false; 3601 sets both back.
    EXPECT_FALSE(camera->IsConnected());
    EXPECT_EQ(log.Lines(), Lines{"Connection 5 101 off"});
    log.Clear();
    Handle({Event(3601, kRs, 101, false)});
    EXPECT_TRUE(camera->IsConnected());
    EXPECT_EQ(log.Lines(), Lines{"Connection 5 101 on"});
}

TEST_F(DispatcherEvents, NotifiedEventsAndVolumeAndLicenseEvents)
{
    // Only 3002 and 4200 are kinds the agent reports as notified.
    agent->notified = {3002, 4200};
    Handle({Event(3002, kRs, 101), Event(4200, kRs, 101), Event(3002, kRs, 101, false), Event(3010, kRs, 101)});
    // In these cases EventNotified needs both the notify flag and a notified kind: the unflagged
    // 3002 and the unlisted 3010 still give the volume signal but no EventNotified, and 4200 also
    // gives the license signal.
    EXPECT_EQ(log.Lines(), (Lines{"VolumeAbnormalEventNotified 3002", "EventNotified 3002",
                                  "LicenseEventNotified 4200", "EventNotified 4200",
                                  "VolumeAbnormalEventNotified 3002", "VolumeAbnormalEventNotified 3010"}));
}

TEST_F(DispatcherEvents, PopupDevicesInLayoutOrderAndOnlyWhereTheUserMaySeeThem)
{
    // Recording servers 5 and 7 are of one kind, so the groups decide:
    // server 7 comes first in the list, then 5, then 7 again (a third group).
    agent->denied = {103};
    // Of these, 103 is denied and 999 is no device of server 5, so both are left out; the second
    // 7/202 survives as part of its own group.
    const QList<SDeviceIDItem> devices = {{kSecondRs, 202}, {kSecondRs, 201}, {kRs, 103}, {kRs, 101},
                                          {kRs, 999},       {kSecondRs, 202}};
    // Stop mode 3 is the one the user ends, hence ManualCloseEventNotified before the pop-up.
    SetItems(kRs, {Item(kRs, 101, 5000, CEventActionPairItem::kActionVideoPopup, 3, 0, Popup({3, 4}, devices))});
    Handle({Event(5000, kRs, 101)});
    EXPECT_EQ(log.Lines(), (Lines{"ManualCloseEventNotified 5000", "StartVideoPopup 5000 [3,4] [7/201,7/202,5/101,7/202]"}));
}

TEST_F(DispatcherEvents, PopupTargetsOfAMatrixClient)
{
    // Logs in as a matrix client with id 77, so only matrix 77's targets count.
    dispatcher->SetLogInInfo("10.0.0.1", 80, "operator", "", "", SClientIdentity{SClientIdentity::kMatrix, 77}, false,
                             "", false);
    const auto item = [] {
        // Plain target 3 and matrix 76's target 1 are not used; matrix 77 gives 8 and 9.
        return Item(kRs, 101, 5000, CEventActionPairItem::kActionVideoPopup, 3, 0,
                    Popup({3}, {{kRs, 101}}, {SMatrixTargets{76, {1}}, SMatrixTargets{77, {8, 9}}}));
    };
    SetItems(kRs, {item()});
    // The matrix is unknown to the server: nothing is shown.
    Handle({Event(5000, kRs, 101)});
    EXPECT_EQ(log.Lines(), Lines{"ManualCloseEventNotified 5000"});
    log.Clear();
    // Once the server knows matrix 77, the same event shows the pop-up on its targets.
    agent->AddMatrix(77);
    Handle({Event(5000, kRs, 101)});
    EXPECT_EQ(log.Lines(), (Lines{"ManualCloseEventNotified 5000", "StartVideoPopup 5000 [8,9] [5/101]"}));
    log.Clear();
    std::list<SEventInfo> close = {Event(5000, kRs, 101)};
    dispatcher->CloseEvents(close);
    // Both started items are ended by the user, each with the matrix's targets.
    EXPECT_EQ(log.Lines(), (Lines{"StopVideoPopupByEvent 5 101 5000 [8,9]", "StopVideoPopupByEvent 5 101 5000 [8,9]"}));
}

TEST_F(DispatcherEvents, ActionsEndedByTheUserAndByThePairedEvent)
{
    // 5001 is the paired event that ends what 5000 started.
    agent->SetCouple(5001, {5000});
    // Stop mode 2 ends by the paired event, stop mode 3 by the user.
    SetItems(kRs, {Item(kRs, 101, 5000, CEventActionPairItem::kActionAlarmState, 2),
                   Item(kRs, 101, 5000, CEventActionPairItem::kActionAlertSound, 3),
                   Item(kRs, 101, 5000, CEventActionPairItem::kActionVideoPopup, 2, 0, Popup({6}, {{kRs, 101}}))});
    Handle({Event(5000, kRs, 101)});
    EXPECT_EQ(log.Lines(), (Lines{"AlarmChanged 5 101 on", "ManualCloseEventNotified 5000", "StartAlertSound",
                                  "StartVideoPopup 5000 [6] [5/101]"}));
    log.Clear();

    // Closing by the user ends the stop-mode-3 sound only.
    dispatcher->CloseEvents({Event(5000, kRs, 101)});
    EXPECT_EQ(log.Lines(), Lines{"StopAlertSound"});
    log.Clear();
    // A second close finds nothing left that the user can end.
    dispatcher->CloseEvents({Event(5000, kRs, 101)});
    EXPECT_TRUE(log.Lines().empty());

    // The paired event ends the stop-mode-2 alarm and pop-up.
    Handle({Event(5001, kRs, 101, false)});
    EXPECT_EQ(log.Lines(), (Lines{"AlarmChanged 5 101 off", "StopVideoPopupByEvent 5 101 5000 [6]"}));
}

TEST_F(DispatcherEvents, EventsWithoutNotificationStartNothing)
{
    SetItems(kRs, {Item(kRs, 101, 5000, CEventActionPairItem::kActionAlarmState, 3)});
    // The unflagged event starts nothing, and the flagged one on camera 103 matches no item, since
    // the item is set for 101 only.
    Handle({Event(5000, kRs, 101, false), Event(5000, kRs, 103)});
    EXPECT_TRUE(log.Lines().empty());
}

// ---- The timed-action worker on a clock the test moves ----

class TimedActions : public DispatcherEvents {
protected:
    void SetUp() override
    {
        DispatcherEvents::SetUp();
        // A worker of the test's own, separate from the dispatcher's, sharing its manager.
        worker = std::make_unique<CEventDispatcher::CTimedActionWorker>(dispatcher.get(), manager);
        // The clock and the 1 ms tick are set before start, so the thread never sees the real time
        // and passes follow quickly.
        worker->SetClock(clock.Function());
        worker->SetTickMs(1);
        worker->SetIdentity(SClientIdentity{});
        worker->start();
    }
    void TearDown() override
    {
        // The worker goes first: it holds the dispatcher and manager, which the base TearDown
        // destroys.
        worker.reset();
        DispatcherEvents::TearDown();
    }
    // Moves the clock and waits until a whole pass ran after the move, or
    // the worker waits with nothing to count down.
    void Advance(int seconds)
    {
        clock.now += seconds * 1000LL;
        // Waits for two more passes, not one: a pass running during the move may have read the old
        // time, but the next starts after it. Example: PassCount 10 here means returning at 12.
        // IsIdle ends the wait when nothing counts down.
        const quint64 passes = worker->PassCount();
        ASSERT_TRUE(WaitUntil([&] { return worker->PassCount() >= passes + 2 || worker->IsIdle(); }));
    }
    bool TimedAlertOn()
    {
        // timedAlertOn is shared with the worker's thread, so it is read under the worker's own
        // mutex.
        const QMutexLocker lock(&worker->alertMutex);
        return worker->timedAlertOn;
    }
    void WaitForLines(size_t count)
    {
        // On failure the count is streamed to show how far it got.
        ASSERT_TRUE(WaitUntil([&] { return log.Lines().size() >= count; })) << log.Lines().size();
    }

    ManualClock clock;
    std::unique_ptr<CEventDispatcher::CTimedActionWorker> worker;
};

TEST_F(TimedActions, PopupEndsWhenItsTimeRanOut)
{
    // Stop mode 1 with duration 5: after 4 seconds the pop-up is still shown, the fifth second
    // ends it and leaves no active item.
    worker->Schedule(Item(kRs, 101, 5000, CEventActionPairItem::kActionVideoPopup, 1, 5, Popup({2}, {{kRs, 101}})),
                     Event(5000, kRs, 101));
    WaitForLines(1);
    EXPECT_EQ(log.Lines(), Lines{"StartVideoPopup 5000 [2] [5/101]"});
    Advance(4);
    EXPECT_EQ(log.Lines().size(), 1u);
    Advance(1);
    WaitForLines(2);
    EXPECT_EQ(log.Lines().back(), "StopVideoPopupByTimer 5000 [2]");
    EXPECT_EQ(worker->ActiveCount(), 0);
}

TEST_F(TimedActions, TwoTimedAlertSoundsMakeOneSoundThatEndsWithTheLonger)
{
    // Durations of 10 and 30 seconds for the same kind of reaction.
    worker->Schedule(Item(kRs, 101, 5000, CEventActionPairItem::kActionAlertSound, 1, 10), Event(5000, kRs, 101));
    worker->Schedule(Item(kRs, 101, 5002, CEventActionPairItem::kActionAlertSound, 1, 30), Event(5002, kRs, 101));
    WaitForLines(1);
    // Advance(0) lets a pass take in both items at the current time before the clock moves.
    Advance(0);
    Advance(29);
    // The 10-second sound ended at 10 without a stop line, because the 30-second one still holds
    // the sound.
    EXPECT_EQ(log.Lines(), Lines{"StartAlertSound"});
    Advance(1);
    WaitForLines(2);
    EXPECT_EQ(log.Lines(), (Lines{"StartAlertSound", "StopAlertSound"}));
}

TEST_F(TimedActions, ManualAndTimedAlertSoundsStopOnlyWhenBothEnded)
{
    // The manual and the timed sound each emit StartAlertSound.
    worker->StartManualAlertSound();
    worker->Schedule(Item(kRs, 101, 5000, CEventActionPairItem::kActionAlertSound, 1, 5), Event(5000, kRs, 101));
    WaitForLines(2);
    Advance(5);
    // The timed part is over, but the sound stays on while the manual one runs; ending that one
    // emits the stop before the call returns.
    EXPECT_FALSE(TimedAlertOn());
    EXPECT_EQ(log.Lines(), (Lines{"StartAlertSound", "StartAlertSound"}));
    worker->EndManualAlertSound();
    EXPECT_EQ(log.Lines().back(), "StopAlertSound");

    // The other way round: the manual sound ends first.
    log.Clear();
    worker->StartManualAlertSound();
    worker->Schedule(Item(kRs, 101, 5000, CEventActionPairItem::kActionAlertSound, 1, 5), Event(5000, kRs, 101));
    WaitForLines(2);
    // Ending the manual sound first emits nothing while the timed one still runs.
    worker->EndManualAlertSound();
    EXPECT_EQ(log.Lines().size(), 2u);
    Advance(5);
    WaitForLines(3);
    EXPECT_EQ(log.Lines().back(), "StopAlertSound");
}

TEST_F(TimedActions, TheSameTimedAlarmAgainRestartsItsTime)
{
    // Scheduled again after 3 seconds, the 5 seconds count from the second schedule: at 6 seconds
    // the alarm is still on with one active item, and 2 more seconds (5 after the restart) end it.
    const auto alarm = [] { return Item(kRs, 101, 5000, CEventActionPairItem::kActionAlarmState, 1, 5); };
    worker->Schedule(alarm(), Event(5000, kRs, 101));
    WaitForLines(1);
    Advance(3);
    worker->Schedule(alarm(), Event(5000, kRs, 101));
    // Advance(0) lets the worker take in the second schedule at time 3 before the clock moves on.
    Advance(0);
    Advance(3);
    EXPECT_EQ(worker->ActiveCount(), 1);
    EXPECT_EQ(log.Lines(), Lines{"AlarmChanged 5 101 on"});
    Advance(2);
    WaitForLines(2);
    EXPECT_EQ(log.Lines().back(), "AlarmChanged 5 101 off");
}

TEST_F(TimedActions, ClearEndsRunningItemsWithoutStoppingTheSound)
{
    worker->Schedule(Item(kRs, 101, 5000, CEventActionPairItem::kActionAlarmState, 1, 50), Event(5000, kRs, 101));
    worker->Schedule(Item(kRs, 101, 5000, CEventActionPairItem::kActionAlertSound, 1, 50), Event(5000, kRs, 101));
    worker->Schedule(Item(kRs, 101, 5000, CEventActionPairItem::kActionVideoPopup, 1, 50, Popup({1}, {})),
                     Event(5000, kRs, 101));
    WaitForLines(3);
    // Advance(0) makes sure a pass has taken in all three items before Clear.
    Advance(0);
    log.Clear();
    // Clear ends the alarm and pop-up with their stop lines and drops the timed sound flag, but
    // emits no StopAlertSound.
    worker->Clear();
    EXPECT_EQ(log.Lines(), (Lines{"AlarmChanged 5 101 off", "StopVideoPopupByTimer 5000 [1]"}));
    EXPECT_FALSE(TimedAlertOn());
    EXPECT_EQ(worker->ActiveCount(), 0);
}

TEST_F(DispatcherEvents, TimedReactionsGoToTheWorker)
{
    // Stop mode 1 with a duration: the dispatcher hands it to its own worker, which starts it at
    // once; the 5 seconds are not waited for here.
    SetItems(kRs, {Item(kRs, 101, 5000, CEventActionPairItem::kActionAlarmState, 1, 5)});
    Handle({Event(5000, kRs, 101)});
    ASSERT_TRUE(WaitUntil([&] { return !log.Lines().empty(); }));
    EXPECT_EQ(log.Lines(), Lines{"AlarmChanged 5 101 on"});
    EXPECT_EQ(dispatcher->GetTimedActionWorker()->ActiveCount(), 1);
}

// ---- Configuration-change events ----

class ModificationEvents : public DispatcherEvents {
protected:
    void Modify(const SEventInfo& event)
    {
        // Modification requests share the queue with the marker Settle pushes, so the marker is
        // handled after the modification.
        dispatcher->PushRequest(CEventDispatcher::kRequestModificationEvent, QVariant::fromValue(event), nullptr, 0);
        Settle();
    }
};

struct SuspendLog {
    std::mutex mutex;
    std::vector<std::string> lines;
    CDeviceManager* manager = nullptr;
    // Called with true before and false after the change, recording how many recording agents
    // exist at each point; the mutex is there because the dispatcher's thread calls it.
    static void Callback(bool begin, void* context)
    {
        auto* self = static_cast<SuspendLog*>(context);
        const std::lock_guard lock(self->mutex);
        self->lines.push_back(std::string(begin ? "suspend" : "resume") + " servers " +
                              std::to_string(self->manager->GetRecordingServerAgents().size()));
    }
};

TEST_F(ModificationEvents, ServerRemovalInsideOneSuspension)
{
    SuspendLog suspend;
    suspend.manager = manager;
    // Only the suspend callback is set; the second is left null.
    dispatcher->SetFailoverCallbacks(&SuspendLog::Callback, nullptr, &suspend);
    SEventInfo event = Event(6034, 0, 0, false);
    event.ids = {kFs, kSecondRs};
    Modify(event);
    // Three recording agents (5, 9 and 7) before and one after: both removals happen inside one
    // suspend/resume pair.
    EXPECT_EQ(suspend.lines, (std::vector<std::string>{"suspend servers 3", "resume servers 1"}));
    EXPECT_EQ(manager->GetRecordingServerAgent(kFs), nullptr);
    EXPECT_EQ(manager->GetRecordingServerAgent(kSecondRs), nullptr);
    EXPECT_NE(manager->GetRecordingServerAgent(kRs), nullptr);
    // Cleared because suspend is a local that goes away with the test.
    dispatcher->SetFailoverCallbacks(nullptr, nullptr, nullptr);
}

TEST_F(ModificationEvents, UnchangedRoleAndOtherUsersAddressBooksDoNothing)
{
    // With the cache flagged, events that reach the cache check report ServerSettingUpdate; the
    // current user is 12.
    agent->settingChanged = true;
    agent->SetCurrentUser(12);
    SEventInfo addressBook = Event(6067, 0, 0, false);
    addressBook.ids = {11, 13};
    Modify(Event(6014, 0, 0, false));
    Modify(addressBook);
    // Only the address-book event got as far as the cache check.
    EXPECT_EQ(log.Lines(), Lines{"ServerSettingUpdate 1 6067"});
    log.Clear();
    // Now the list holds user 12, twice; the book change is reported once, with the management
    // server's address, followed by the setting update.
    addressBook.ids = {11, 12, 12};
    Modify(addressBook);
    EXPECT_EQ(log.Lines(), (Lines{"ServerAddressBookChanged 10.0.0.1:80", "ServerSettingUpdate 1 6067"}));
}

TEST_F(ModificationEvents, DisabledReactionsStillReportChangedSettings)
{
    // With reactions off the failover server is not removed, but changed settings are still
    // reported.
    dispatcher->SetEventReactionEnabled(false);
    agent->settingChanged = true;
    SEventInfo event = Event(6034, 0, 0, false);
    event.ids = {kFs};
    Modify(event);
    EXPECT_NE(manager->GetRecordingServerAgent(kFs), nullptr);
    // Without reactions no event ends early, the marker (3202) included. Its
    // setting update comes after the marker's own line, which is all that
    // Settle waits for.
    EXPECT_TRUE(WaitUntil([&] { return log.Lines().size() >= 2; }));
    EXPECT_EQ(log.Lines(), (Lines{"ServerSettingUpdate 1 6034", "ServerSettingUpdate 1 3202"}));
    log.Clear();
    // Without a changed cache the same event yields nothing.
    agent->settingChanged = false;
    Modify(event);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ModificationEvents, DirectReactionsAskTheRecordingServer)
{
    struct Case {
        int eventId;
        QList<qulonglong> ids;
        std::vector<std::string> records;
    };
    // Each modification on server kRs should ask it for exactly these records, in this order.
    const std::vector<Case> cases = {
        {3109, {}, {"FetchStorageModuleStatus()"}},
        {3111, {}, {"FetchStorageModuleStatus()"}},
        {6047, {101, 103}, {"FetchFisheyeCalibration(101)", "FetchFisheyeCalibration(103)"}},
        // The parents of the known devices (999 is none) are asked for their
        // state (the agent follows a device status with the storage's).
        {4000, {101, 999, 103}, {"FetchDeviceStatus(100;100;)", "FetchStorageModuleStatus()"}},
    };
    auto* recording = manager->Recording(kRs);
    ASSERT_NE(recording, nullptr);
    // Connecting makes the agent issue its own fetches first; the wait and ClearRecords per case
    // keep them out of the comparison.
    recording->SetConnectStatus(IServerAgent::Connected);
    // The connection asks for the device and storage status by itself.
    ASSERT_TRUE(WaitUntil([&] { return recording->Records().size() >= 2; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eventId);
        recording->ClearRecords();
        SEventInfo event = Event(c.eventId, kRs, 0, false);
        event.ids = c.ids;
        Modify(event);
        // Records can arrive after Settle, so the count is waited for before comparing.
        EXPECT_TRUE(WaitUntil([&] { return recording->Records().size() >= c.records.size(); }));
        EXPECT_EQ(recording->Records(), c.records);
    }
}

TEST_F(ModificationEvents, FailoverLogIsReadAgainUntilItSucceeds)
{
    // Request 9: the failover log (step 25) of a failover event; a failed
    // read is retried from that step while logged in.
    dispatcher->SetRetryDelayMs(0);
    {
        const std::lock_guard lock(agent->mutex);
        // Two failed reads, then the default 1000: three reads in all.
        agent->answers[25] = {1001, 1001};
    }
    dispatcher->PushRequest(CEventDispatcher::kRequestReReadFailoverLog, QVariant::fromValue(Event(7000, kFs, 0)),
                            nullptr, 0);
    ASSERT_TRUE(WaitUntil([&] { return agent->Reads(25) == 3; }));
    // Settle and the unchanged count show that no fourth read follows.
    Settle();
    EXPECT_EQ(agent->Reads(25), 3);

    // Logged out: the failed read is not retried.
    agent->SetLoginState(0);
    {
        const std::lock_guard lock(agent->mutex);
        // One failure, after which the count stays at 4.
        agent->answers[25] = {1001};
    }
    dispatcher->PushRequest(CEventDispatcher::kRequestReReadFailoverLog, QVariant::fromValue(Event(7001, kFs, 0)),
                            nullptr, 0);
    ASSERT_TRUE(WaitUntil([&] { return agent->Reads(25) == 4; }));
    // The marker's device action does not depend on the login state.
    Settle();
    EXPECT_EQ(agent->Reads(25), 4);
    // No retry request is left queued.
    EXPECT_EQ(dispatcher->PendingRequestCount(), 0);
}

// ---- Failover decisions ----

TEST_F(DispatcherEvents, FailoverDecisionsSwitchBothServers)
{
    auto* recording = manager->Recording(kRs);
    auto* failover = manager->Recording(kFs);
    ASSERT_NE(recording, nullptr);
    ASSERT_NE(failover, nullptr);
    struct Step {
        // Maps each serving failover server to the server it serves.
        QMap<quint64, quint64> servingNow;
        int recordingActive;
        int failoverActive;
        Lines expected;
    };
    const std::vector<Step> steps = {
        {{}, 0, 0, {}},                                      // not serving, not in failover
        {{{kFs, kRs}}, 1, 1, {"failoverOperationFinished 9"}}, // starts
        {{{kFs, kRs}}, 1, 1, {}},                            // goes on
        {{{kRs, kFs}}, 0, 0, {"failoverOperationFinished 5"}}, // the failover server is no longer a key: ends
        {{{kFs, 99}}, 0, 0, {}},                             // a server without an agent
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        log.Clear();
        // Called on the test thread and checked right after, so its decisions take effect before
        // it returns.
        dispatcher->OnFailoverEvent(steps[i].servingNow);
        EXPECT_EQ(recording->IsFailoverActive(), steps[i].recordingActive);
        EXPECT_EQ(failover->IsFailoverActive(), steps[i].failoverActive);
        Lines lines = log.Lines();
        // Here the filter keeps only failoverOperationFinished lines and drops every other one.
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.rfind("failoverOperationFinished", 0) != 0; }),
                    lines.end());
        EXPECT_EQ(lines, steps[i].expected);
    }
}

// ---- Events the session cannot place ----

TEST_F(DispatcherEvents, EventsOfUnknownSessionsAreDroppedWithTheirReason)
{
    // A session pointer the dispatcher never created; the message prints it as 0x1234.
    SSessionContext context{dispatcher.get(), reinterpret_cast<IEngineEventSession*>(0x1234)};
    SEngineEventText text{kRs, 101, "door"};
    std::ostringstream captured;
    // cout is redirected to capture the dropped event's message and restored right after.
    std::streambuf* previous = std::cout.rdbuf(captured.rdbuf());
    CEventDispatcher::OnSessionEvent(2024, 5, 6, 7, 8, 9, 10, 3202, true, kEnginePayloadText, &text, &context);
    std::cout.rdbuf(previous);
    EXPECT_NE(captured.str().find("returned by session doesn't exist: 0x1234\n"), std::string::npos)
        << captured.str();
    EXPECT_NE(captured.str().find(", eventID:3202"), std::string::npos);
    // Nothing is logged afterwards: the event never reached handling.
    Settle();
    EXPECT_TRUE(log.Lines().empty());
}

// ---- Event sessions of the engine stand-in ----

using ScriptSessionFunction = void (*)(const char* host, int port, const char* json);
using SendEventFunction = int (*)(const char* host, int port, const char* json);

class EventSessions : public DispatcherEvents {
protected:
    void SetUp() override
    {
        DispatcherEvents::SetUp();
        void* engine = GetClientEngineLibrary();
        ASSERT_NE(engine, nullptr);
        // Two hooks of the engine library, looked up by name: one scripts the session at an
        // address, the other sends an event through it.
        script = reinterpret_cast<ScriptSessionFunction>(::dlsym(engine, "xaengineScriptEventSession"));
        send = reinterpret_cast<SendEventFunction>(::dlsym(engine, "xaengineSendSessionEvent"));
        ASSERT_NE(script, nullptr);
        ASSERT_NE(send, nullptr);
        // Scripted logins at kRs's address and at an address with no server agent.
        script("10.0.0.5", 85, R"({"login": "0x10001000"})");
        script("10.0.0.99", 99, R"({"login": "0x10001000"})");
        // Events are kept under eventsMutex because the sessions' threads emit EventNotified.
        QObject::connect(
            dispatcher.get(), &IEventDispatcher::EventNotified, dispatcher.get(),
            [this](SEventInfo e) {
                const std::lock_guard lock(eventsMutex);
                events.push_back(e);
            },
            Qt::DirectConnection);
        QObject::connect(
            dispatcher.get(), &IEventDispatcher::ChangeServerConnection, dispatcher.get(),
            [this](qulonglong id, IServerAgent::EConnectStatus status) {
                log.Add("ChangeServerConnection " + std::to_string(id) + " " + std::to_string(status));
            },
            Qt::DirectConnection);
    }
    void TearDown() override
    {
        // Sessions are released before their scripts are cleared and before the base TearDown
        // destroys the dispatcher.
        dispatcher->ReleaseAllEventSessions();
        script("10.0.0.5", 85, nullptr);
        script("10.0.0.99", 99, nullptr);
        DispatcherEvents::TearDown();
    }
    std::vector<SEventInfo> Events()
    {
        // Returns a copy, so callers can read it while sessions keep adding.
        const std::lock_guard lock(eventsMutex);
        return events;
    }
    bool HasLine(const std::string& wanted)
    {
        for (const std::string& line : log.Lines())
            if (line == wanted)
                return true;
        return false;
    }

    ScriptSessionFunction script = nullptr;
    SendEventFunction send = nullptr;
    std::mutex eventsMutex;
    std::vector<SEventInfo> events;
};

TEST_F(EventSessions, OpenAndReleaseReportTheServersConnection)
{
    ASSERT_TRUE(dispatcher->CreateEventSession(kRs, 2, "10.0.0.5", 85));
    IEngineEventSession* session = dispatcher->FindSession("10.0.0.5", 85);
    ASSERT_NE(session, nullptr);
    // Creating the same server's session again succeeds and keeps the one session.
    EXPECT_TRUE(dispatcher->CreateEventSession(kRs, 2, "10.0.0.5", 85));
    EXPECT_EQ(dispatcher->FindSession("10.0.0.5", 85), session);
    // Connection status 0 after opening and 1 after releasing, as EConnectStatus values.
    EXPECT_TRUE(HasLine("ChangeServerConnection 5 0"));
    // The scripted login reaches the session's status handling.
    ASSERT_TRUE(WaitUntil([&] { return log.Lines().size() >= 2; }));
    log.Clear();

    EXPECT_TRUE(dispatcher->ReleaseEventSession(session));
    EXPECT_EQ(dispatcher->FindSession("10.0.0.5", 85), nullptr);
    EXPECT_TRUE(HasLine("ChangeServerConnection 5 1"));
    // A released or null session cannot be released.
    EXPECT_FALSE(dispatcher->ReleaseEventSession(session));
    EXPECT_FALSE(dispatcher->ReleaseEventSession(nullptr));
}

TEST_F(EventSessions, EngineEventsBecomeServerEvents)
{
    agent->notified = {5100, 5101, 5102, 5103, 5104};
    std::atomic<int> failoverCalls{0};
    struct FailoverLog {
        std::mutex mutex;
        std::vector<std::string> calls;
        static bool Callback(quint64 rs, quint64 fs, int eventId, time64_t time, void* context)
        {
            auto* self = static_cast<FailoverLog*>(context);
            const std::lock_guard lock(self->mutex);
            // Records both server ids, the event id and the time in ISO form with milliseconds,
            // and accepts the event.
            self->calls.push_back(std::to_string(rs) + " " + std::to_string(fs) + " " + std::to_string(eventId) + " " +
                                  Time64ToQDateTime(time).toString(Qt::ISODateWithMs).toStdString());
            return true;
        }
    } failoverLog;
    dispatcher->SetFailoverCallbacks(nullptr, &FailoverLog::Callback, &failoverLog);
    ASSERT_TRUE(dispatcher->CreateEventSession(kRs, 2, "10.0.0.5", 85));
    // Longer than kMaxEventTextBytes, so the text must come back cut to that size.
    const std::string longText(5000, 'x');
    // Payload 0 names a source, payload 1 a list of ids and texts, payload 2 two servers and a
    // time, payload 3 nothing.
    const std::vector<std::string> sent = {
        R"({"id": 5100, "notify": true, "payload": 0, "server": 5, "source": 101, "text": "door",
            "time": "2024-05-06T07:08:09.010"})",
        R"({"id": 5101, "notify": true, "payload": 0, "server": 5, "source": 0, "text": ")" + longText + R"("})",
        R"({"id": 5102, "notify": true, "payload": 1, "server": 7, "ids": [201, "18446744073709551615"],
            "texts": ["a", "b"]})",
        R"({"id": 5103, "notify": true, "payload": 2, "first": 5, "second": 9, "time": "2024-05-06T07:08:09.010"})",
        R"({"id": 5104, "notify": true, "payload": 3})",
    };
    for (const std::string& json : sent)
        ASSERT_EQ(send("10.0.0.5", 85, json.c_str()), 1);
    // Every kind is in the notified set, so all five should reach EventNotified.
    ASSERT_TRUE(WaitUntil([&] { return Events().size() == sent.size(); })) << Events().size();
    const std::vector<SEventInfo> got = Events();

    EXPECT_EQ(got[0].host, "10.0.0.5");
    EXPECT_EQ(got[0].port, 85);
    EXPECT_EQ(got[0].serverId, 5u);
    EXPECT_EQ(got[0].sourceId, 101u);
    // Payload 0 lists its source as the only id; the source 0 of the next event lists none.
    EXPECT_EQ(got[0].ids, QList<qulonglong>{101});
    EXPECT_EQ(got[0].description, "door");
    EXPECT_EQ(got[0].time, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC));
    EXPECT_TRUE(got[0].notify);

    EXPECT_TRUE(got[1].ids.isEmpty());
    EXPECT_EQ(got[1].description.size(), static_cast<int>(CEventDispatcher::kMaxEventTextBytes));

    EXPECT_EQ(got[2].serverId, 7u);
    // The largest 64-bit value, sent as a JSON string, comes through whole.
    EXPECT_EQ(got[2].ids, (QList<qulonglong>{201, 18446744073709551615ull}));
    EXPECT_EQ(got[2].texts, (std::vector<std::string>{"a", "b"}));

    // For payload 2, second becomes serverId and first secondServerId, while the failover callback
    // gets first then second.
    EXPECT_EQ(got[3].serverId, 9u);
    EXPECT_EQ(got[3].secondServerId, 5u);
    // The UTC time comes back with a Z suffix.
    EXPECT_EQ(failoverLog.calls, std::vector<std::string>{"5 9 5103 2024-05-06T07:08:09.010Z"});

    // No payload of a known kind: the session's own server names the event.
    EXPECT_EQ(got[4].serverId, 5u);
    EXPECT_EQ(got[4].sourceId, 5u);
    // Cleared because failoverLog is a local.
    dispatcher->SetFailoverCallbacks(nullptr, nullptr, nullptr);
    (void)failoverCalls;
}

TEST_F(EventSessions, ScriptedEventsFollowTheLogin)
{
    agent->notified = {5100, 5101};
    // After the login the script sends the events in the order of their at values.
    script("10.0.0.5", 85,
           R"({"login": "0x10001000", "events": [
                 {"at": 0, "id": 5100, "notify": true, "payload": 0, "server": 5, "source": 101},
                 {"at": 20, "id": 5101, "notify": true, "payload": 1, "server": 5, "ids": [103]}]})");
    ASSERT_TRUE(dispatcher->CreateEventSession(kRs, 2, "10.0.0.5", 85));
    ASSERT_TRUE(WaitUntil([&] { return Events().size() == 2; }));
    EXPECT_EQ(Events()[0].eventId, 5100);
    // The payload-1 event carries the scripted id list.
    EXPECT_EQ(Events()[1].ids, QList<qulonglong>{103});
    // Once released no callback of the session comes any more.
    ASSERT_TRUE(dispatcher->ReleaseEventSession(dispatcher->FindSession("10.0.0.5", 85)));
    // After release the address has no session, so send returns 0.
    EXPECT_EQ(send("10.0.0.5", 85, R"({"id": 5100, "payload": 0})"), 0);
}

TEST_F(EventSessions, EventsThatCannotBePlacedAreDropped)
{
    agent->notified = {5104, 5100};
    // No server agent on this address; and an event while logged out.
    ASSERT_TRUE(dispatcher->CreateEventSession(99, 2, "10.0.0.99", 99));
    ASSERT_TRUE(dispatcher->CreateEventSession(kRs, 2, "10.0.0.5", 85));
    // Payload 3 takes its server from the session, and 99 has no agent, so that event is dropped;
    // the next names server 5 and is kept, with the session's host.
    ASSERT_EQ(send("10.0.0.99", 99, R"({"id": 5104, "notify": true, "payload": 3})"), 1);
    ASSERT_EQ(send("10.0.0.99", 99, R"({"id": 5100, "notify": true, "payload": 0, "server": 5, "source": 1})"), 1);
    ASSERT_TRUE(WaitUntil([&] { return Events().size() == 1; }));
    agent->SetLoginState(0);
    // Logged out, the event still asks for its source text, which shows it arrived, yet it
    // produces no EventNotified.
    const int asked = agent->sourceTextCalls.load();
    ASSERT_EQ(send("10.0.0.5", 85, R"({"id": 5100, "notify": true, "payload": 0, "server": 5, "source": 1})"), 1);
    ASSERT_TRUE(WaitUntil([&] { return agent->sourceTextCalls.load() > asked; }));
    agent->SetLoginState(2);
    ASSERT_EQ(send("10.0.0.5", 85, R"({"id": 5100, "notify": true, "payload": 0, "server": 5, "source": 2})"), 1);
    ASSERT_TRUE(WaitUntil([&] { return Events().size() == 2; }));
    // Settle makes sure nothing else arrives late before the final count.
    Settle();
    const std::vector<SEventInfo> got = Events();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].sourceId, 1u);
    EXPECT_EQ(got[0].host, "10.0.0.99");
    EXPECT_EQ(got[1].sourceId, 2u);
}

// ---- Confirmed addresses ----

TEST_F(EventSessions, ConfirmedAddressesReplaceOnlyOnTheLan)
{
    // A scripted login at the new address lets a session open there.
    script("10.0.0.6", 86, R"({"login": "0x10001000"})");
    ASSERT_TRUE(dispatcher->CreateEventSession(kRs, 2, "10.0.0.5", 85));
    const auto apply = [&](const std::string& host, int hostPort, int mode) {
        SIPInfo info;
        info.host = host;
        info.port = hostPort;
        info.serverId = kRs;
        info.mode = mode;
        dispatcher->PushRequest(CEventDispatcher::kRequestApplyConfirmedAddress, QVariant::fromValue(info), nullptr,
                                0);
        Settle();
    };
    // A WAN address while a session exists changes nothing.
    apply("10.0.0.6", 86, SIPInfo::kModeWan);
    EXPECT_NE(dispatcher->FindSession("10.0.0.5", 85), nullptr);
    EXPECT_EQ(dispatcher->FindSession("10.0.0.6", 86), nullptr);
    // A LAN address replaces the session.
    apply("10.0.0.6", 86, SIPInfo::kModeLan);
    EXPECT_EQ(dispatcher->FindSession("10.0.0.5", 85), nullptr);
    EXPECT_NE(dispatcher->FindSession("10.0.0.6", 86), nullptr);
    // The server agent now carries the confirmed LAN address.
    IServerAgent* server = manager->GetServerAgent(kRs);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetHostAddress(), "10.0.0.6");
    EXPECT_EQ(server->GetPort(), 86);
    // The new address's script is cleared here, because TearDown only clears the two from SetUp.
    script("10.0.0.6", 86, nullptr);
}

} // namespace
