// The device manager's log requests on the standard tree: recording server 5
// served camera 101 until noon, failover server 9 after it. The recording
// agents' video logs come from the streaming engine stand-in's canned data
// (one session per server address); the requests are split at the serving
// servers, collected per day and completed once every stretch has finished,
// and answered from the log cache once it holds the day. Also: the local
// source's periods (a local playback controller over a player the test
// scripts) and their merge, recording dates asked once per serving server, the
// event-query split and the relays of the recording agents' answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "agent/core/Time64.h"
#include "agent/devices/PTZAgent.h"
#include "agent/playback/LocalPlaybackController.h"
#include "tests/agent/servers/DeviceManagerTestTree.h"
#include "tests/agent/playback/ScriptedPlayer.h"
#include "tests/agent/servers/QueryListeners.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace xatest;

const QDate kDay(2024, 3, 10);

time64_t At(int hour, int minute = 0, int second = 0, const QDate& day = kDay)
{
    return QDateTimeToTime64(QDateTime(day, QTime(hour, minute, second), Qt::UTC));
}

QDateTime Utc(time64_t ticks)
{
    return Time64ToQDateTime(ticks).toUTC();
}

const time64_t kDayStart = At(0);
const time64_t kNoon = At(12);
const time64_t kNextDay = At(0, 0, 0, kDay.addDays(1));
constexpr int64_t kHour = 36'000'000'000LL;
constexpr int64_t kFiveMinutes = 3'000'000'000LL; // a canned period's length is a 32-bit number

// Server 5 serves until noon and `failover` from then on (whole server or
// one device alike).
struct NoonResolver {
    quint64 failover = kFailoverId;

    static void Resolve(std::vector<SFailoverSegment>& pieces, quint64 serverId, quint64 deviceId, quint64 start,
                        quint64 end, void* context)
    {
        const auto* self = static_cast<NoonResolver*>(context);
        const auto noon = static_cast<quint64>(kNoon);
        if (start < noon)
            pieces.push_back({serverId, serverId, deviceId, start, std::min(end, noon)});
        if (end > noon)
            pieces.push_back({serverId, self->failover, deviceId, std::max(start, noon), end});
    }
};

// Canned video logs of camera 101: 02:00-02:05 on server 5 (10.0.0.5:85),
// 14:00-14:05 on the failover server 9 (10.0.0.9:89).
struct CannedLogs {
    CannedLogs()
    {
        const auto session = [](const std::string& host, int port, time64_t start) {
            return R"({"kind": "videologs", "host": ")" + host + R"(", "port": )" + std::to_string(port) +
                   R"(, "entries": [{"server": 5, "device": 101, "start": ")" + std::to_string(start) +
                   R"(", "length": 3000000000, "value1": 1}]})";
        };
        WriteFile(folder.File("script.json"), R"({"sessions": [)" + session("10.0.0.5", 85, At(2)) + ", " +
                                                  session("10.0.0.9", 89, At(14)) + "]}");
    }
    TempDir folder;
    ScopedEnv env{"XA_ENGINE_SCRIPT", folder.File("script.json")};
};

std::string Period(quint64 server, time64_t start, int64_t length = kFiveMinutes, int value1 = 1)
{
    return " " + std::to_string(server) + "/" + std::to_string(start) + "/" + std::to_string(length) + "/" +
           std::to_string(value1) + "/0";
}

std::string Finished(quint64 server, int type, time64_t start, time64_t end)
{
    return "log finished " + std::to_string(server) + " " + std::to_string(type) + " " + std::to_string(start) + " " +
           std::to_string(end);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Reports the finished video-log queries of one recording agent; added after
// the device manager, so it hears of a finish after the device manager has.
class AgentFinishes : public RecordingLogListener {
public:
    void OnRecordingLogsReceived(quint64, quint64, const QDate&, const QList<SRecordingLogEntry>&) override {}
};

class DeviceManagerLogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildStandardTree(manager);
        manager.Recording(kServerId)->SetConnectStatus(IServerAgent::Connected);
        manager.Recording(kFailoverId)->SetConnectStatus(IServerAgent::Connected);
        manager.SetFailoverResolver(&NoonResolver::Resolve, &resolver);
        manager.AddDeviceManagerObserver(&observer);
    }
    void TearDown() override { manager.RemoveDeviceManagerObserver(&observer); }

    NoonResolver resolver;
    RecordingTestDeviceManager manager;
    RecordingLogListener observer;
};

TEST_F(DeviceManagerLogs, ADayServedHalfByTheFailoverServerIsAskedOfBothAndCompletesOnceThenComesFromTheCache)
{
    const CannedLogs canned;
    ProgressCapture progress;
    // Input 105 has no recorded periods: it is left out of the queries.
    manager.GetRecordingLogs({{kServerId, 101}, {kServerId, 105}}, Utc(kDayStart), Utc(kNextDay));
    ASSERT_TRUE(WaitUntil([&] {
        const auto lines = observer.Lines();
        return !lines.empty() && lines.back().rfind("log finished", 0) == 0;
    }));
    const std::string text = progress.Text();
    EXPECT_EQ(Count(text, "get_videolog / server id : "), 2u) << text;
    EXPECT_EQ(Count(text, "get_videolog / server id : 5, device num : 1, 2024/3/10 0:0:0.0 ~ 2024/3/10 12:0:0.0"), 1u)
        << text;
    EXPECT_EQ(Count(text, "get_videolog / server id : 9, device num : 1, 2024/3/10 12:0:0.0 ~ 2024/3/11 0:0:0.0"), 1u)
        << text;

    // Each answer reaches the observers merged with what the cache holds of
    // the day from every serving server; the one completion comes last. The
    // two servers' agents answer on threads of their own: when the second
    // answer is cached before the first is merged, both lines hold the day.
    std::vector<std::string> lines = observer.Lines();
    ASSERT_EQ(lines.size(), 3u);
    const std::string early = "recording logs 5 101 2024-03-10" + Period(kServerId, At(2));
    const std::string late = "recording logs 5 101 2024-03-10" + Period(kFailoverId, At(14));
    const std::string both = "recording logs 5 101 2024-03-10" + Period(kServerId, At(2)) + Period(kFailoverId, At(14));
    EXPECT_TRUE((lines[0] == early || lines[0] == late || lines[0] == both) && lines[1] == both)
        << lines[0] << "\n"
        << lines[1];
    EXPECT_EQ(lines[2], Finished(kServerId, 1, kDayStart, kNextDay));

    // The day is cached for both serving servers: the answer and the
    // completion (with the asked times) come before the call returns.
    manager.GetRecordingLogs({{kServerId, 101}}, Utc(kDayStart), Utc(kNextDay));
    lines = observer.Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], both);
    EXPECT_EQ(lines[4], Finished(kServerId, 1, kDayStart, kNextDay));
    EXPECT_EQ(lines[5], Finished(kServerId, 1, kDayStart, kNextDay));
    EXPECT_EQ(Count(progress.Text(), "get_videolog / server id : "), 2u);
}

TEST_F(DeviceManagerLogs, TheRequestCompletesOnlyWhenEveryStretchHasFinished)
{
    AgentFinishes ownFinishes;
    manager.Recording(kServerId)->AddLogListener(&ownFinishes);
    // The failover server's agent never runs its query: the test reports
    // that stretch itself, as the agent would.
    manager.Recording(kFailoverId)->StopThread();
    manager.GetRecordingLogs({{kServerId, 101}}, Utc(kDayStart), Utc(kNextDay));
    ASSERT_TRUE(ownFinishes.WaitFor(1));
    EXPECT_EQ(ownFinishes.Lines(), (std::vector<std::string>{Finished(kServerId, 1, kDayStart, kNoon)}));
    EXPECT_TRUE(observer.Lines().empty());

    // A finish nobody asked for (another day, another stretch) is only
    // logged.
    {
        ProgressCapture progress;
        manager.OnGetLogFinished(kFailoverId, 1, At(12, 0, 0, kDay.addDays(3)), At(13, 0, 0, kDay.addDays(3)));
        EXPECT_NE(progress.Text().find("Get log finished with no corresponding data in collect map. server id : 9, "
                                       "log type : 1, " +
                                       std::to_string(At(12, 0, 0, kDay.addDays(3))) + "~" +
                                       std::to_string(At(13, 0, 0, kDay.addDays(3)))),
                  std::string::npos)
            << progress.Text();
        manager.OnGetLogFinished(kFailoverId, 1, kNoon, At(13));
    }
    EXPECT_TRUE(observer.Lines().empty());

    manager.OnGetLogFinished(kFailoverId, 1, kNoon, kNextDay);
    EXPECT_EQ(observer.Lines(), (std::vector<std::string>{Finished(kServerId, 1, kDayStart, kNextDay)}));
    // The request is gone: the same report again is only logged.
    manager.OnGetLogFinished(kFailoverId, 1, kNoon, kNextDay);
    EXPECT_EQ(observer.Lines().size(), 1u);
    manager.Recording(kServerId)->RemoveLogListener(&ownFinishes);
}

TEST_F(DeviceManagerLogs, AStretchOfAnUnknownServingServerCountsAsFinished)
{
    resolver.failover = 77; // no such server
    ProgressCapture progress;
    manager.GetRecordingLogs({{kServerId, 101}}, Utc(kDayStart), Utc(kNextDay));
    ASSERT_TRUE(observer.WaitFor(1));
    EXPECT_EQ(observer.Lines(), (std::vector<std::string>{Finished(kServerId, 1, kDayStart, kNextDay)}));
    EXPECT_EQ(Count(progress.Text(), "get_videolog / server id : "), 1u);
}

TEST_F(DeviceManagerLogs, EventLogsAreSplitTooAndWithoutAResolverNothingIsAsked)
{
    // Both agents end their event-log queries (the engine stand-in has no
    // event data for them); the event request completes once, with type 2.
    manager.GetEventLogs({{kServerId, 101}, {kServerId, 105}}, Utc(kDayStart), Utc(kNextDay));
    ASSERT_TRUE(observer.WaitFor(1));
    EXPECT_EQ(observer.Lines(), (std::vector<std::string>{Finished(kServerId, 2, kDayStart, kNextDay)}));

    manager.SetFailoverResolver(nullptr, nullptr);
    ProgressCapture progress;
    manager.GetRecordingLogs({{kServerId, 101}}, Utc(kDayStart), Utc(kNextDay));
    manager.GetRecordingLogs({}, Utc(kDayStart), Utc(kNextDay));
    manager.GetRecordingLogs({{kServerId, 101}}, QDateTime(), Utc(kNextDay));
    EXPECT_EQ(Count(progress.Text(), "get_videolog"), 0u);
    EXPECT_EQ(observer.Lines().size(), 1u);
}

// Own periods of server 5 and failover periods of server 9 (seconds after
// 10:00) merged: the failover period wins, pieces of 5 s or less go.
TEST(LocalRecordingPeriods, FailoverPeriodsCutOwnPeriodsAndShortPiecesAreDropped)
{
    struct Span {
        quint64 server;
        int from;
        int to;
    };
    const auto entries = [](const std::vector<Span>& spans) {
        QList<SRecordingLogEntry> list;
        for (const Span& span : spans)
            list.append({span.server, At(10, 0, span.from), At(10, 0, span.to) - At(10, 0, span.from), 7, 8});
        return list;
    };
    struct Case {
        const char* name;
        std::vector<Span> periods;
        std::vector<Span> merged;
    };
    const std::vector<Case> cases = {
        {"4 s remainder dropped", {{5, 0, 30}, {9, 10, 26}}, {{5, 0, 10}, {9, 10, 26}}},
        {"6 s remainder kept", {{5, 0, 30}, {9, 10, 24}}, {{5, 0, 10}, {9, 10, 24}, {5, 24, 30}}},
        {"own inside failover disappears", {{9, 0, 40}, {5, 10, 20}}, {{9, 0, 40}}},
        {"unsorted, apart", {{5, 45, 55}, {9, 20, 30}, {5, 0, 10}}, {{5, 0, 10}, {9, 20, 30}, {5, 45, 55}}},
        {"failover rest, then own rest", {{5, 0, 10}, {9, 5, 20}, {9, 30, 40}}, {{9, 5, 20}, {9, 30, 40}}},
        {"short pieces of either server", {{5, 0, 5}, {9, 10, 14}, {5, 20, 26}}, {{5, 20, 26}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MergeLocalRecordingPeriods(kServerId, entries(c.periods)), entries(c.merged)) << c.name;
}

// A local player whose source holds `periods` for camera 101: a call without
// a buffer writes the count, a call with one fills it. Each call is logged.
class PeriodPlayer : public ScriptedPlayer {
public:
    std::vector<SLocalRecordPeriod> periods;
    std::vector<std::string> calls;

    bool SetLocalSource(SLocalSourceInfo source, int year, int month, int day, SLocalPeriodList* out) override
    {
        const std::vector<SLocalRecordPeriod> held =
            source.deviceId == 101 ? periods : std::vector<SLocalRecordPeriod>{};
        calls.push_back(std::to_string(source.deviceId) + " " + std::to_string(year) + "-" + std::to_string(month) +
                        "-" + std::to_string(day) + (out->periods ? " fill " : " count ") +
                        std::to_string(out->count));
        if (out->periods) {
            const size_t filled = std::min(held.size(), static_cast<size_t>(out->count));
            std::copy_n(held.begin(), filled, out->periods);
            out->count = static_cast<int32_t>(filled);
        } else {
            out->count = static_cast<int32_t>(held.size());
        }
        return true;
    }
};

TEST(LocalRecordingLogs, TheLocalSourceAnswersMergedPeriodsAndTheCallbackGetsThemFirst)
{
    RecordingTestDeviceManager manager;
    BuildStandardTree(manager);
    manager.SetFailoverResolver(&NoonResolver::Resolve, nullptr);
    std::vector<std::string> callbackLines;
    manager.SetLogQueryCallbacks(
        nullptr,
        [](quint64 serverId, quint64 deviceId, const QDate& day, const QList<SRecordingLogEntry>& periods,
           void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(
                std::to_string(serverId) + " " + std::to_string(deviceId) + " " +
                day.toString(Qt::ISODate).toStdString() + " " + std::to_string(periods.size()));
        },
        &callbackLines);
    RecordingLogListener observer;
    manager.AddDeviceManagerObserver(&observer);
    PeriodPlayer player;
    const auto ticks = [](time64_t value) { return static_cast<uint64_t>(value); };
    // Own 10:00:00-10:00:30 and failover 10:00:10-10:00:26: the own
    // remainder of 4 s goes.
    player.periods = {{kServerId, ticks(At(10)), 300'000'000, {}}, {kFailoverId, ticks(At(10, 0, 10)), 160'000'000, {}}};
    CLocalPlaybackController controller(
        SPlaybackEngineFunctions{[&player]() -> IPBPlayer* { return &player; }, [](IPBPlayer** p) { *p = nullptr; }});
    manager.SetLocalPlaybackController(&controller);
    manager.LogCache().SetRecordingLog(SIdTriple(kServerId, kServerId, 103), {{kServerId, At(1), kHour, 2, 0}});

    ProgressCapture progress;
    manager.GetRecordingLogs({{kServerId, 101}, {kServerId, 103}, {kServerId, 104}}, Utc(At(0)), Utc(At(23)));
    manager.GetEventLogs({{kServerId, 101}}, Utc(At(0)), Utc(At(23)));
    EXPECT_EQ(player.calls, (std::vector<std::string>{"101 2024-3-10 count 0", "101 2024-3-10 fill 2",
                                                      "104 2024-3-10 count 0"}));
    EXPECT_EQ(callbackLines, (std::vector<std::string>{"5 101 2024-03-10 2", "5 104 2024-03-10 0"}));
    EXPECT_EQ(observer.Lines(),
              (std::vector<std::string>{
                  "recording logs 5 101 2024-03-10" + Period(kServerId, At(10), 100'000'000, 0) +
                      Period(kFailoverId, At(10, 0, 10), 160'000'000, 0),
                  "recording logs 5 103 2024-03-10" + Period(kServerId, At(1), kHour, 2),
                  "logs 5 103 2024-03-10",
                  "recording logs 5 104 2024-03-10",
                  Finished(kServerId, 1, At(0), At(23)),
                  Finished(kServerId, 2, At(0), At(23)),
              }));
    EXPECT_EQ(Count(progress.Text(), "get_"), 0u);
    manager.SetLocalPlaybackController(nullptr);
    manager.RemoveDeviceManagerObserver(&observer);
}

TEST_F(DeviceManagerLogs, RecordingDatesAreAskedOncePerServingServer)
{
    // Every day of the month alternates between the two servers; the
    // resolver is asked for the month from the given date on.
    struct DailyResolver {
        static void Resolve(std::vector<SFailoverSegment>& pieces, quint64 serverId, quint64 deviceId, quint64 start,
                            quint64 end, void*)
        {
            for (quint64 at = start; at < end; at += static_cast<quint64>(12 * kHour))
                pieces.push_back({serverId, pieces.size() % 2 ? kFailoverId : kServerId, deviceId, at,
                                  std::min(end, at + static_cast<quint64>(12 * kHour))});
        }
    };
    manager.SetFailoverResolver(&DailyResolver::Resolve, nullptr);
    // The dates are relayed on the thread of the agent that fetched them, so
    // the two agents may report at the same moment: the recorder takes a
    // lock (a QSignalSpy does not), and the connection shares it, so a late
    // report cannot reach a recorder that is gone.
    const auto arrivals = std::make_shared<SignalLog>();
    QObject::connect(
        &manager, &IDeviceManager::RecordingDatesArrival, &manager,
        [arrivals](qulonglong serverId, qulonglong deviceId, QDate month, QString dates) {
            arrivals->Add(std::to_string(serverId) + " " + std::to_string(deviceId) + " " +
                          month.toString(Qt::ISODate).toStdString() + " " + dates.toStdString());
        },
        Qt::DirectConnection);
    manager.RequestRecordingDates({{kServerId, 101}}, QDate(2024, 2, 1), 480);
    manager.RequestRecordingDates({{kServerId, 101}}, QDate(), 480);
    // Each fetch signals its dates; a later request on each agent thread
    // then shows that no second fetch was waiting.
    ASSERT_TRUE(WaitUntil([&] { return arrivals->Lines().size() >= 2; }));
    for (const quint64 id : {kServerId, kFailoverId}) {
        RecordingTestAgent* agent = manager.Recording(id);
        agent->RequestStorageModuleStatus();
        // The connection's device status step read the storage status too:
        // the read asked here is the one beyond the steps.
        ASSERT_TRUE(WaitUntil([&] {
            const auto records = agent->Records();
            const auto steps = std::count_if(records.begin(), records.end(), [](const std::string& record) {
                return record.rfind("FetchDeviceStatus(", 0) == 0;
            });
            return std::count(records.begin(), records.end(), "FetchStorageModuleStatus()") > steps;
        }));
        const auto records = agent->Records();
        EXPECT_EQ(std::count(records.begin(), records.end(), "FetchRecordingDates(5,101,2024-02-01,480)"), 1)
            << id;
    }
    EXPECT_EQ(arrivals->Lines().size(), 2u);
}

TEST_F(DeviceManagerLogs, EventQueriesAreSplitPerServingServer)
{
    SEventQueryParameter request;
    request.serverId = kServerId;
    request.deviceIds = {101};
    request.startTime = At(6);
    request.endTime = At(18);
    // The listener is added to both serving servers, so both (not
    // connected here) report the failure of their part to it: "failed",
    // then an empty last block.
    manager.Recording(kServerId)->SetConnectStatus(IServerAgent::NotConnected);
    manager.Recording(kFailoverId)->SetConnectStatus(IServerAgent::NotConnected);
    RecordingEventQueryListener listener;
    manager.AddObserverToRecordingServers(request, &listener);
    QMap<IServerAgent*, SEventQueryParameter> parts;
    manager.MapRequestToRecordingServers(request, parts);
    ASSERT_EQ(parts.size(), 2);
    ASSERT_TRUE(parts.contains(manager.GetServerAgent(kServerId)));
    const SEventQueryParameter early = parts.value(manager.GetServerAgent(kServerId));
    const SEventQueryParameter late = parts.value(manager.GetServerAgent(kFailoverId));
    EXPECT_EQ(early.startTime, At(6));
    EXPECT_EQ(early.endTime, kNoon);
    EXPECT_EQ(late.startTime, kNoon);
    EXPECT_EQ(late.endTime, At(18));
    EXPECT_EQ(late.serverId, kServerId);
    EXPECT_EQ(late.deviceIds, QList<quint64>{101});
    ASSERT_TRUE(listener.WaitFor(4));
    const std::vector<std::string> ends = listener.Lines();
    EXPECT_EQ(std::count(ends.begin(), ends.end(), "failed 0"), 2);
    manager.RemoveObserverFromAllServers(&listener);

    // Unknown server ids split into nothing.
    request.serverId = 4242;
    resolver.failover = 4243;
    parts.clear();
    manager.MapRequestToRecordingServers(request, parts);
    EXPECT_TRUE(parts.isEmpty());
}

TEST_F(DeviceManagerLogs, RecordingAgentAnswersAreRelayed)
{
    SignalLog log;
    QObject::connect(&manager, &IDeviceManager::SetPTZControlLockFinished, &manager,
                     [&log](bool locked, QString holder) {
                         log.Add("SetPTZControlLockFinished " + std::to_string(locked) + " " + holder.toStdString());
                     });
    QObject::connect(&manager, &IDeviceManager::RuDodivorCalibrationUpdated, &manager,
                     [&log](qulonglong s, qulonglong d) {
                         log.Add("RuDodivorCalibrationUpdated " + std::to_string(s) + " " + std::to_string(d));
                     });
    QObject::connect(&manager, &IDeviceManager::GetBookmarkFinished, &manager, [&log](int result, qulonglong s) {
        log.Add("GetBookmarkFinished " + std::to_string(result) + " " + std::to_string(s));
    });
    manager.OnSetPTZControlLockFinished(kServerId, 102, true, "operator", true);
    manager.OnSetPTZControlLockFinished(kServerId, 101, false, "nobody", false);
    manager.OnRuDodivorCalibrationUpdated(kServerId, 101, CalibrateParameterList{});
    manager.OnRuDodivorCalibrationUpdated(kServerId, 105, CalibrateParameterList{});
    manager.OnGetBookmarkFinished(3, kServerId);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"SetPTZControlLockFinished 1 operator",
                                                     "SetPTZControlLockFinished 0 nobody",
                                                     "RuDodivorCalibrationUpdated 5 101", "GetBookmarkFinished 3 5"}));
    auto* head = dynamic_cast<CPTZAgent*>(manager.GetDeviceAgent(kServerId, 102));
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->IsControlLocked());
}

} // namespace
