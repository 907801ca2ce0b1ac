// The failover detector: the pre-connect decision, which failover server
// serves whom at a time point, the period lists built from the management
// server's failover log, live events and recording logs, range queries, and
// the handler passes stepped one by one.
#include "agent/failover/FailoverDetector.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent/core/Time64.h"
#include "agent/failover/EventFailoverHandler.h"
#include "tests/agent/failover/StepPacer.h"
#include "tests/agent/support/ProgressCapture.h"

namespace failover_detector_test {
namespace {

// The ms helper below counts 10,000 ticks per millisecond, so every offset here is built from
// kSecond rather than raw seconds; only the range-clipping test uses bare tick counts such as t +
// 100.
constexpr time64_t kSecond = kTime64TicksPerSecond;

// Every time in this file falls on one fixed day in UTC, so expectations, the logged "(UTC)" lines
// included, do not depend on the machine's zone.
time64_t At(int hour, int minute, int second, int millisecond = 0)
{
    return QDateTimeToTime64(QDateTime(QDate(2026, 3, 14), QTime(hour, minute, second, millisecond), Qt::UTC));
}

// Most cases place periods at whole-second offsets around this one instant, so the windows of 120
// s, 30 s and one hour all stay inside the same day.
const time64_t kNoon = At(12, 0, 0);

// An end of 0 marks a period that is still open; a start of 0 is what SetFailoverServers treats as
// startless.
XavoVorunManagementService::FailoverLogPeriodItem LogPeriod(quint64 failoverServerId, time64_t start, time64_t end)
{
    XavoVorunManagementService::FailoverLogPeriodItem item;
    item.failoverServerId = failoverServerId;
    item.startTime = start;
    item.endTime = end;
    return item;
}

// One recording server's entry in the management server's failover log, the shape
// SetFailoverServers takes in lists.
XavoVorunManagementService::FailoverLogItem LogOf(
    quint64 serverId, const std::vector<XavoVorunManagementService::FailoverLogPeriodItem>& periods)
{
    XavoVorunManagementService::FailoverLogItem item;
    item.serverId = serverId;
    item.log.item = periods;
    return item;
}

// The two middle fields stay 0, as in every period the detector hands back in these tests, so
// whole-struct comparisons match.
SFailoverPeriod Period(quint64 failoverServerId, time64_t start, time64_t end)
{
    return {failoverServerId, 0, 0, start, end};
}

// A detector whose passes the test steps.
struct SteppedDetector {
    // The pacer is declared before the detector so it exists when the detector takes ownership of
    // it; the raw pointer stays usable for stepping because the detector keeps the object alive
    // until the struct dies.
    xatest::StepPacer* pacer = new xatest::StepPacer;
    CFailoverDetector detector{std::unique_ptr<IDetectorPacer>(pacer)};
};

// What a handler was told, pass by pass.
class RecordingHandler : public IFailoverHandler {
public:
    // The position this handler answers with on every pass, whatever the detector asked.
    explicit RecordingHandler(time64_t position) : m_position(position) {}

    // The point is recorded as the detector filled it before it is overwritten, which is how the
    // handler test sees the detector's defaults of position 0, speed 1 and forward play.
    bool GetTimePoint(STimePoint& point) override
    {
        const std::lock_guard lock(m_mutex);
        asked.push_back(point);
        point.position = m_position;
        return false;
    }
    // Each call is kept whole, so a pass that produced no pre-connect call leaves this list
    // unchanged rather than holding an empty map.
    void OnFailoverPeriods(QMap<quint64, quint64> preconnect) override
    {
        const std::lock_guard lock(m_mutex);
        preconnects.push_back(preconnect);
    }
    // onSwitch runs inside the detector's callback with the handler's mutex held, which is what
    // lets a test try changing the handler list from within a pass.
    void OnFailoverSwitch(QMap<quint64, quint64> servingNow) override
    {
        const std::lock_guard lock(m_mutex);
        switches.push_back(servingNow);
        if (onSwitch)
            onSwitch();
    }

    std::mutex m_mutex;
    time64_t m_position;
    std::vector<STimePoint> asked;
    std::vector<QMap<quint64, quint64>> preconnects;
    std::vector<QMap<quint64, quint64>> switches;
    std::function<void()> onSwitch;
};

// Decide answers 0 for nothing to do, 1 for inside a period, 2 for a start coming within the
// window, and 3 for an end coming within it; the window is 120 s of play scaled by speed.
TEST(FailoverDecide, PreconnectWindowTable)
{
    struct Case {
        const char* name;
        time64_t position;
        double speed;
        int backward;
        SFailoverPeriod period;
        int expected;
    };
    // With speed 2 the window doubles to 240 s, so a start 239 s ahead is 2 and 241 s ahead is 0;
    // a start exactly 120 s ahead at speed 1 still counts, so the bound is inclusive.
    const time64_t t = kNoon;
    const Case cases[] = {
        {"starts 119 s ahead", t, 1.0, 0, Period(9, t + 119 * kSecond, t + 600 * kSecond), 2},
        {"starts 121 s ahead", t, 1.0, 0, Period(9, t + 121 * kSecond, t + 600 * kSecond), 0},
        {"starts exactly 120 s ahead", t, 1.0, 0, Period(9, t + 120 * kSecond, t + 600 * kSecond), 2},
        {"30 s before the end", t, 1.0, 0, Period(9, t - 600 * kSecond, t + 30 * kSecond), 3},
        {"inside, end far", t, 1.0, 0, Period(9, t - 600 * kSecond, t + 600 * kSecond), 1},
        {"inside an open period", t, 1.0, 0, Period(9, t - 600 * kSecond, 0), 1},
        {"at the start of an open period", t, 1.0, 0, Period(9, t, 0), 1},
        {"at the end: past", t, 1.0, 0, Period(9, t - 600 * kSecond, t), 0},
        {"past a closed period", t, 1.0, 0, Period(9, t - 600 * kSecond, t - 60 * kSecond), 0},
        {"speed 2: starts 239 s ahead", t, 2.0, 0, Period(9, t + 239 * kSecond, t + 600 * kSecond), 2},
        {"speed 2: starts 241 s ahead", t, 2.0, 0, Period(9, t + 241 * kSecond, t + 600 * kSecond), 0},
        {"speed 2: 200 s before the end", t, 2.0, 0, Period(9, t - 600 * kSecond, t + 200 * kSecond), 3},
        {"backward: ended 119 s behind", t, 1.0, 1, Period(9, t - 600 * kSecond, t - 119 * kSecond), 2},
        {"backward: ended 121 s behind", t, 1.0, 1, Period(9, t - 600 * kSecond, t - 121 * kSecond), 0},
        {"backward: 30 s after the start", t, 1.0, 1, Period(9, t - 30 * kSecond, t + 600 * kSecond), 3},
        {"backward: inside, start far", t, 1.0, 1, Period(9, t - 600 * kSecond, t + 600 * kSecond), 1},
        {"backward: at the start", t, 1.0, 1, Period(9, t, t + 600 * kSecond), 1},
        {"backward: period ahead in time", t, 1.0, 1, Period(9, t + 30 * kSecond, t + 600 * kSecond), 0},
        {"backward: inside an open period", t, 1.0, 1, Period(9, t - 600 * kSecond, 0), 1},
    };
    // An end of 0 never triggers 3, since an open period has no end to approach; a position equal
    // to a closed period's end is already past it and gives 0.
    PreconnectDefaultStrategy strategy;
    for (const Case& c : cases) {
        STimePoint point;
        point.position = c.position;
        point.speed = c.speed;
        point.backward = c.backward;
        // Backward play mirrors the rules: a period's end 119 s behind is approaching (2), and 30
        // s after a start is its end in that direction (3).
        EXPECT_EQ(strategy.Decide(point, c.period), c.expected) << c.name;
    }
}

// Both maps are keyed by failover server id with the recording server it serves as value, so two
// recording servers sharing one failover server leave a single entry.
TEST(FailoverDetector, DetectChangesPerRecordingServer)
{
    SteppedDetector stepped;
    CFailoverDetector& detector = stepped.detector;
    const time64_t t = kNoon;
    // SetFailoverServers logs one line per period; the capture keeps those lines out of the test
    // output.
    const xatest::ProgressCapture capture;
    detector.SetFailoverServers({
        // Recording servers 10 and 20 share failover server 99; 20 comes later
        // in id order and wins.
        LogOf(20, {LogPeriod(99, t - 300 * kSecond, 0)}),
        LogOf(10, {LogPeriod(99, t - 600 * kSecond, t + 600 * kSecond)}),
        // Server 30: served by 77 in a minute.
        LogOf(30, {LogPeriod(77, t + 60 * kSecond, t + 900 * kSecond)}),
        // Server 40: one period behind (ended a minute ago, by 50) and one
        // ahead (in a minute, by 51): the direction of play picks.
        LogOf(40, {LogPeriod(50, t - 900 * kSecond, t - 60 * kSecond), LogPeriod(51, t + 60 * kSecond, t + 900 * kSecond)}),
        // Server 60: 30 s before the end of a period of 61.
        LogOf(60, {LogPeriod(61, t - 900 * kSecond, t + 30 * kSecond)}),
    });

    struct Case {
        const char* name;
        int backward;
        QMap<quint64, quint64> preconnect;
        QMap<quint64, quint64> servingNow;
    };
    // Server 60 is 30 s from its period's end going forward, so 61 is in both maps; going backward
    // that end is not ahead, and only serving-now keeps it.
    const Case cases[] = {
        {"forward", 0, {{77, 30}, {51, 40}, {61, 60}}, {{99, 20}, {61, 60}}},
        {"backward", 1, {{50, 40}}, {{99, 20}, {61, 60}}},
    };
    for (const Case& c : cases) {
        STimePoint point;
        point.position = t;
        point.backward = c.backward;
        QMap<quint64, quint64> preconnect;
        QMap<quint64, quint64> servingNow;
        // Each case starts from empty maps, so what is compared is only what DetectChanges added
        // for that direction.
        detector.DetectChanges(point, preconnect, servingNow);
        EXPECT_EQ(preconnect, c.preconnect) << c.name;
        EXPECT_EQ(servingNow, c.servingNow) << c.name;
    }
}

TEST(FailoverDetector, SetFailoverServersSkipsStartlessPeriodsAndReplacesLists)
{
    SteppedDetector stepped;
    CFailoverDetector& detector = stepped.detector;
    // Three instants with distinct hour, minute and second fields, so the logged date text shows
    // each one in its place.
    const time64_t s1 = At(1, 2, 3);
    const time64_t e1 = At(4, 5, 6);
    const time64_t s3 = At(23, 59, 59);
    {
        const xatest::ProgressCapture capture;
        // The period with start 0 and a real end is dropped and not logged, while start 0 with end
        // 0 is kept; the largest quint64 failover id passes through unchanged.
        detector.SetFailoverServers({
            LogOf(5, {LogPeriod(9, s1, e1), LogPeriod(9, 0, e1), LogPeriod(18446744073709551615ULL, s3, 0),
                      LogPeriod(9, 0, 0)}),
            LogOf(6, {LogPeriod(8, s1, e1)}),
        });
        // A time of 0 is printed as the year 1601, and the lines follow the order of the log, not
        // of server id.
        EXPECT_EQ(capture.Text(), "(UTC) server id : 5 targetserver id : 9 / 2026 / 3 / 14 1 : 2 : 3 ~ 2026 / 3 / 14 4 : 5 : 6"
                                  "(UTC) server id : 5 targetserver id : 18446744073709551615 / 2026 / 3 / 14 23 : 59 : 59"
                                  " ~ 1601 / 1 / 1 0 : 0 : 0"
                                  "(UTC) server id : 5 targetserver id : 9 / 1601 / 1 / 1 0 : 0 : 0 ~ 1601 / 1 / 1 0 : 0 : 0"
                                  "(UTC) server id : 6 targetserver id : 8 / 2026 / 3 / 14 1 : 2 : 3 ~ 2026 / 3 / 14 4 : 5 : 6");
    }
    // A range of 0 to 0 returns the stored list unclipped.
    EXPECT_EQ(detector.GetFailoverPeriods(5, 0, 0),
              (std::vector<SFailoverPeriod>{Period(9, s1, e1), Period(18446744073709551615ULL, s3, 0), Period(9, 0, 0)}));

    // A later log replaces the lists of the servers it names and no other.
    const xatest::ProgressCapture capture;
    // Naming server 6 with an empty list clears its periods; a server left out of a later log
    // would keep its list.
    detector.SetFailoverServers({LogOf(5, {LogPeriod(7, s3, s3 + kSecond)}), LogOf(6, {})});
    EXPECT_EQ(detector.GetFailoverPeriods(5, 0, 0), (std::vector<SFailoverPeriod>{Period(7, s3, s3 + kSecond)}));
    EXPECT_TRUE(detector.GetFailoverPeriods(6, 0, 0).empty());
}

TEST(FailoverDetector, ParseFailoverLogFollowsStartsAndStops)
{
    SteppedDetector stepped;
    // The cases share one detector and run in order, each building on the state the one before
    // left.
    CFailoverDetector& detector = stepped.detector;
    const time64_t t1 = At(8, 0, 1);
    const time64_t t2 = At(9, 10, 11);
    const std::string tail1 = "5 targetserver id : 9 / 2026 / 3 / 14 8 : 0 : 1";
    struct Case {
        const char* name;
        quint64 failoverServerId;
        int eventCode;
        time64_t time;
        bool result;
        std::string line;
        std::vector<SFailoverPeriod> periods;
    };
    // 7000 opens a period and 7001 closes it; a repeated start, a stop from another failover
    // server, or a stop with nothing open returns false, logs a line with its reason, and leaves
    // the list as it was.
    const Case cases[] = {
        {"stop without a start", 9, 7001, t1, false,
         "(UTC) XAVO_EVENT_FAILOVER_SERVER_STOP (Without failover start) server id : " + tail1, {}},
        {"start", 9, 7000, t1, true, "(UTC) XAVO_EVENT_FAILOVER_SERVER_START server id : " + tail1, {Period(9, t1, 0)}},
        {"second start", 9, 7000, t1, false,
         "(UTC) XAVO_EVENT_FAILOVER_SERVER_START (Get multiple failover start) server id : " + tail1,
         {Period(9, t1, 0)}},
        {"stop of another failover server", 4, 7001, t2, false,
         "(UTC) XAVO_EVENT_FAILOVER_SERVER_STOP (The start log has different failover server id) server id : "
         "5 targetserver id : 4 / 2026 / 3 / 14 9 : 10 : 11",
         {Period(9, t1, 0)}},
        {"another event code", 9, 7002, t2, true, "", {Period(9, t1, 0)}},
        {"stop", 9, 7001, t2, true,
         "(UTC) XAVO_EVENT_FAILOVER_SERVER_STOP server id : 5 targetserver id : 9 / 2026 / 3 / 14 9 : 10 : 11",
         {Period(9, t1, t2)}},
        {"stop after the stop", 9, 7001, t2, false,
         "(UTC) XAVO_EVENT_FAILOVER_SERVER_STOP (Without failover start) server id : "
         "5 targetserver id : 9 / 2026 / 3 / 14 9 : 10 : 11",
         {Period(9, t1, t2)}},
        {"start after the stop", 4, 7000, t2, true,
         "(UTC) XAVO_EVENT_FAILOVER_SERVER_START server id : 5 targetserver id : 4 / 2026 / 3 / 14 9 : 10 : 11",
         {Period(9, t1, t2), Period(4, t2, 0)}},
    };
    // Each case gets its own capture, so the expected line is only what that one call logged.
    for (const Case& c : cases) {
        const xatest::ProgressCapture capture;
        EXPECT_EQ(detector.ParseFailoverLog(5, c.failoverServerId, c.eventCode, c.time), c.result) << c.name;
        EXPECT_EQ(capture.Text(), c.line) << c.name;
        EXPECT_EQ(detector.GetFailoverPeriods(5, 0, 0), c.periods) << c.name;
    }
}

TEST(FailoverDetector, MergePeriodsTable)
{
    const time64_t t = kNoon;
    // 1.3 s becomes 13,000,000 ticks here, just past the 1.0 s gap that still extends a period.
    const auto ms = [](int milliseconds) { return static_cast<time64_t>(milliseconds) * 10'000; };
    // Entries of server 5's devices; 5 itself wrote the ones with id 5.
    const auto entry = [](quint64 writer, time64_t start, time64_t end) {
        return SRecordingLogEntry{writer, start, end - start, 0, 0};
    };
    struct Case {
        const char* name;
        QList<SFailoverPeriod> before;
        QList<SRecordingLogEntry> logs;
        QList<SFailoverPeriod> after;
    };
    // A later entry is joined only to the period it follows, when the failover server matches and
    // the gap is at most 1.0 s; an entry that ends 0.5 s before a period goes in as a period of
    // its own.
    const Case cases[] = {
        {"into an empty list", {}, {entry(9, t, t + 60 * kSecond)}, {Period(9, t, t + 60 * kSecond)}},
        {"the server's own entries are skipped", {}, {entry(5, t, t + 60 * kSecond)}, {}},
        {"begins 1.0 s after the end: extends", {Period(9, t, t + 60 * kSecond)},
         {entry(9, t + 61 * kSecond, t + 90 * kSecond)}, {Period(9, t, t + 90 * kSecond)}},
        {"begins 1.3 s after the end: a new period", {Period(9, t, t + 60 * kSecond)},
         {entry(9, t + 60 * kSecond + ms(1300), t + 90 * kSecond)},
         {Period(9, t, t + 60 * kSecond), Period(9, t + 60 * kSecond + ms(1300), t + 90 * kSecond)}},
        {"ends 0.5 s before a period: inserted, not joined", {Period(9, t, t + 60 * kSecond)},
         {entry(9, t - 30 * kSecond, t - ms(500))}, {Period(9, t - 30 * kSecond, t - ms(500)), Period(9, t, t + 60 * kSecond)}},
        {"another failover server right after: a period of its own", {Period(9, t, t + 60 * kSecond)},
         {entry(8, t + 60 * kSecond, t + 90 * kSecond)},
         {Period(9, t, t + 60 * kSecond), Period(8, t + 60 * kSecond, t + 90 * kSecond)}},
        {"inside a period: nothing changes", {Period(9, t, t + 60 * kSecond)},
         {entry(9, t + 10 * kSecond, t + 20 * kSecond)}, {Period(9, t, t + 60 * kSecond)}},
        {"widening reaches the next period: joined",
         {Period(9, t, t + 60 * kSecond), Period(9, t + 70 * kSecond, t + 90 * kSecond)},
         {entry(9, t + 60 * kSecond, t + 75 * kSecond)}, {Period(9, t, t + 90 * kSecond)}},
        {"widening up to the next one's start: joined on contact",
         {Period(9, t, t + 60 * kSecond), Period(9, t + 70 * kSecond, t + 90 * kSecond)},
         {entry(9, t + 60 * kSecond, t + 70 * kSecond)}, {Period(9, t, t + 90 * kSecond)}},
        {"the same log twice leaves the list as it was", {},
         {entry(9, t, t + 60 * kSecond), entry(8, t + 100 * kSecond, t + 200 * kSecond), entry(9, t, t + 60 * kSecond),
          entry(8, t + 100 * kSecond, t + 200 * kSecond)},
         {Period(9, t, t + 60 * kSecond), Period(8, t + 100 * kSecond, t + 200 * kSecond)}},
    };
    // MergePeriods is static and works on the list it is handed; 5 is the recording server whose
    // own entries are skipped.
    for (const Case& c : cases) {
        QList<SFailoverPeriod> periods = c.before;
        CFailoverDetector::MergePeriods(5, c.logs, periods);
        EXPECT_EQ(periods, c.after) << c.name;
    }
}

TEST(FailoverDetector, DeviceDayMergedOnceUntilResume)
{
    SteppedDetector stepped;
    CFailoverDetector& detector = stepped.detector;
    const time64_t t = kNoon;
    const QDate day(2026, 3, 14);
    const QList<SRecordingLogEntry> first{{9, t, 60 * kSecond, 0, 0}};
    const QList<SRecordingLogEntry> second{{8, t + 600 * kSecond, 60 * kSecond, 0, 0}};
    // A device-day is taken in only once: the second log for device 1 on the same day is dropped,
    // even though its entries differ.
    detector.AddFailoverPeriod(5, 1, day, first);
    detector.AddFailoverPeriod(5, 1, day, second); // the same device-day: ignored
    EXPECT_EQ(detector.GetFailoverPeriods(5, 0, 0), (std::vector<SFailoverPeriod>{Period(9, t, t + 60 * kSecond)}));
    detector.AddFailoverPeriod(5, 2, day, second); // another device
    // A different device on the same day counts as new, so its log is merged.
    EXPECT_EQ(detector.GetFailoverPeriods(5, 0, 0).size(), 2U);

    // Suspend followed by Resume forgets which device-days were taken, so device 1 is accepted
    // again.
    detector.Suspend();
    detector.Resume();
    detector.AddFailoverPeriod(5, 1, day, QList<SRecordingLogEntry>{{7, t - 600 * kSecond, kSecond, 0, 0}});
    // The new period lands first although it was added last, so the list is kept in start order.
    EXPECT_EQ(detector.GetFailoverPeriods(5, 0, 0),
              (std::vector<SFailoverPeriod>{Period(7, t - 600 * kSecond, t - 599 * kSecond), Period(9, t, t + 60 * kSecond),
                                            Period(8, t + 600 * kSecond, t + 660 * kSecond)}));
}

TEST(FailoverDetector, ConcurrentDeliveriesOfOneDeviceDayTakeOne)
{
    // Reader threads deliver the same device-day at once, each with a log of
    // its own failover server: exactly one log is taken in.
    constexpr int kReaders = 8;
    // Twenty rounds give the threads more chances to overlap; one round alone could pass by luck
    // of scheduling.
    for (int round = 0; round < 20; ++round) {
        SteppedDetector stepped;
        std::vector<std::thread> readers;
        for (int i = 0; i < kReaders; ++i)
            readers.emplace_back([&, i] {
                // Each reader's period uses its own failover server and lies 600 s from the
                // others, so no two could merge into one; a count of one proves only one log was
                // taken.
                const QList<SRecordingLogEntry> log{{static_cast<quint64>(100 + i), kNoon + i * 600 * kSecond, kSecond, 0, 0}};
                stepped.detector.AddFailoverPeriod(5, 1, QDate(2026, 3, 14), log);
            });
        for (std::thread& reader : readers)
            reader.join();
        ASSERT_EQ(stepped.detector.GetFailoverPeriods(5, 0, 0).size(), 1U) << round;
    }
}

// Clipping cuts periods to the range and gives an open period the range's end; a range that only
// touches a period's end yields a zero-length period.
TEST(FailoverDetector, GetFailoverPeriodsClipsToTheRange)
{
    SteppedDetector stepped;
    CFailoverDetector& detector = stepped.detector;
    const time64_t t = kNoon;
    const xatest::ProgressCapture capture;
    // These offsets are raw ticks, far under a second, which is enough for clipping.
    detector.SetFailoverServers({LogOf(5, {LogPeriod(9, t, t + 100), LogPeriod(8, t + 200, t + 300), LogPeriod(7, t + 400, 0)})});
    struct Case {
        const char* name;
        quint64 serverId;
        time64_t start;
        time64_t end;
        std::vector<SFailoverPeriod> expected;
    };
    const Case cases[] = {
        {"0/0: all as they are", 5, 0, 0, {Period(9, t, t + 100), Period(8, t + 200, t + 300), Period(7, t + 400, 0)}},
        {"clipped at both ends", 5, t + 50, t + 250, {Period(9, t + 50, t + 100), Period(8, t + 200, t + 250)}},
        {"the open period ends at the range's end", 5, t + 350, t + 500, {Period(7, t + 400, t + 500)}},
        {"between periods", 5, t + 110, t + 190, {}},
        {"touching the end of one", 5, t + 100, t + 150, {Period(9, t + 100, t + 100)}},
        {"start after end", 5, t + 250, t + 50, {}},
        {"unknown server", 6, 0, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detector.GetFailoverPeriods(c.serverId, c.start, c.end), c.expected) << c.name;
}

TEST(FailoverDetector, HandlersAreAskedEachPassButNotWhileSuspended)
{
    SteppedDetector stepped;
    CFailoverDetector& detector = stepped.detector;
    // With no handler yet a pass only waits, so this lines the test up with the pacer before
    // anything is registered.
    stepped.pacer->WaitFirstPass(); // no handler yet: the pass only waits
    const time64_t t = kNoon;
    const xatest::ProgressCapture capture;
    detector.SetFailoverServers({LogOf(10, {LogPeriod(99, t - 60 * kSecond, 0)}),
                                 LogOf(30, {LogPeriod(77, t + 60 * kSecond, t + 900 * kSecond)})});
    RecordingHandler inside(t);
    RecordingHandler away(t - 3600 * kSecond);
    ASSERT_TRUE(detector.AddHandler(&inside));
    ASSERT_TRUE(detector.AddHandler(&away));

    // One step is one full pass over every handler.
    stepped.pacer->Step();
    ASSERT_EQ(inside.asked.size(), 1U);
    EXPECT_EQ(inside.asked[0].position, 0);
    EXPECT_EQ(inside.asked[0].speed, 1.0);
    EXPECT_EQ(inside.asked[0].backward, 0);
    EXPECT_EQ(inside.switches, (std::vector<QMap<quint64, quint64>>{{{99, 10}}}));
    EXPECT_EQ(inside.preconnects, (std::vector<QMap<quint64, quint64>>{{{77, 30}}}));
    // Nothing near an hour earlier: an empty serving-now set and no
    // pre-connect call.
    EXPECT_EQ(away.switches, (std::vector<QMap<quint64, quint64>>{{}}));
    EXPECT_TRUE(away.preconnects.empty());

    // Steps taken while suspended reach no handler; Resume brings the calls back on the next step.
    detector.Suspend();
    stepped.pacer->Step();
    stepped.pacer->Step();
    EXPECT_EQ(inside.switches.size(), 1U);
    detector.Resume();
    stepped.pacer->Step();
    EXPECT_EQ(inside.switches.size(), 2U);

    ASSERT_TRUE(detector.RemoveHandler(&away));
    stepped.pacer->Step();
    EXPECT_EQ(inside.switches.size(), 3U);
    // away was called on the first pass and after Resume, then removal stopped it, so its count
    // stays at 2.
    EXPECT_EQ(away.switches.size(), 2U);
}

TEST(FailoverDetector, HandlerListChangesFromACallbackAreRefused)
{
    SteppedDetector stepped;
    CFailoverDetector& detector = stepped.detector;
    stepped.pacer->WaitFirstPass();
    RecordingHandler handler(kNoon);
    RecordingHandler other(kNoon);
    std::vector<bool> results;
    // Both changes are tried from inside the switch callback, while the detector is in the middle
    // of calling its handlers.
    handler.onSwitch = [&] {
        results.push_back(detector.AddHandler(&other));
        results.push_back(detector.RemoveHandler(&handler));
    };
    ASSERT_TRUE(detector.AddHandler(&handler));
    const xatest::ProgressCapture capture;
    stepped.pacer->Step();
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    EXPECT_NE(capture.Text().find("a handler cannot be added or removed from a handler's callback"), std::string::npos);
    // Clearing the hook shows the refused removal left the handler registered: it is still called
    // on the next step, and other never is.
    handler.onSwitch = nullptr;
    stepped.pacer->Step();
    EXPECT_EQ(handler.switches.size(), 2U);
    EXPECT_TRUE(other.switches.empty());
}

// The dispatcher as its failover handler sees it.
class FakeDispatcher : public IFailoverEventSink {
public:
    void OnFailoverEvent(QMap<quint64, quint64> servingNow) override
    {
        const std::lock_guard lock(mutex);
        events.push_back(servingNow);
    }
    // Guarded because events arrive on the detector's pass thread while the test reads them.
    std::mutex mutex;
    std::vector<QMap<quint64, quint64>> events;
};

TEST(EventFailoverHandler, StandsAtNowAndForwardsServingNowToTheDispatcher)
{
    CEventFailoverHandler handler;
    STimePoint point;
    point.speed = 3.0;
    point.backward = 1;
    const time64_t before = QDateTimeToTime64(QDateTime::currentDateTimeUtc());
    // The handler ignores the speed and direction it was given and answers the current UTC time at
    // speed 1, forward, hence the bounds taken on both sides.
    handler.GetTimePoint(point);
    const time64_t after = QDateTimeToTime64(QDateTime::currentDateTimeUtc());
    EXPECT_GE(point.position, before);
    EXPECT_LE(point.position, after);
    EXPECT_EQ(point.speed, 1.0);
    EXPECT_EQ(point.backward, 0);

    FakeDispatcher dispatcher;
    // Before SetCallback there is nowhere to send the map, so it is dropped rather than held for
    // later.
    handler.OnFailoverSwitch({{1, 2}}); // no callback yet: dropped
    handler.SetCallback(&CEventFailoverHandler::ForwardToDispatcher, &dispatcher);
    handler.OnFailoverPeriods({{3, 4}}); // pre-connect sets are not the dispatcher's
    EXPECT_TRUE(dispatcher.events.empty());

    // Through the detector: a failover server that started serving a minute
    // ago reaches the dispatcher on the next pass.
    SteppedDetector stepped;
    stepped.pacer->WaitFirstPass();
    const xatest::ProgressCapture capture;
    // A start 60 s ago leaves failover server 99 serving recording server 10 now, which the next
    // pass forwards.
    ASSERT_TRUE(stepped.detector.ParseFailoverLog(10, 99, CFailoverDetector::kFailoverStartCode,
                                                  QDateTimeToTime64(QDateTime::currentDateTimeUtc()) - 60 * kSecond));
    ASSERT_TRUE(stepped.detector.AddHandler(&handler));
    stepped.pacer->Step();
    // Closing the period 30 s ago makes the next pass report an empty serving-now map, forwarded
    // as such.
    ASSERT_TRUE(stepped.detector.ParseFailoverLog(10, 99, CFailoverDetector::kFailoverStopCode,
                                                  QDateTimeToTime64(QDateTime::currentDateTimeUtc()) - 30 * kSecond));
    stepped.pacer->Step();
    // Locked to read the events the pass thread wrote.
    const std::lock_guard lock(dispatcher.mutex);
    EXPECT_EQ(dispatcher.events, (std::vector<QMap<quint64, quint64>>{{{99, 10}}, {}}));
}

} // namespace
}  // namespace failover_detector_test
