// The centre's answers to "who served this range": a device's range split by
// the failover detector's periods and by the stream switch detector's
// stretches, both fed as the dispatchers feed them; and the suspend counter
// two dispatchers share.
#include "agent/session/FailoverSegments.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "agent/core/Time64.h"
#include "agent/failover/FailoverDetector.h"
#include "agent/failover/SwitchStreamDetector.h"
#include "tests/agent/failover/StepPacer.h"

namespace {

// One second in time64 ticks. Every offset in the cases is a multiple of it, so Describe can
// divide back to whole seconds.
constexpr time64_t kSecond = kTime64TicksPerSecond;
// Fixed UTC base time for every range. Describe prints segment bounds as seconds relative to it.
const time64_t kNoon = QDateTimeToTime64(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC));
// Server that owns the recording: the log is filed under it, and it serves every stretch that no
// failover period covers.
constexpr quint64 kRecording = 10;
// Device id carried into every expected segment and passed to every resolve call.
constexpr quint64 kDevice = 7;

// Builds one failover log for serverId with one period per (failover server, (start, end)) pair.
// The cases use an end of 0 for a period that is still open.
XavoVorunManagementService::FailoverLogItem LogOf(
    quint64 serverId, const std::vector<std::pair<quint64, std::pair<time64_t, time64_t>>>& periods)
{
    XavoVorunManagementService::FailoverLogItem item;
    item.serverId = serverId;
    for (const auto& [failoverServer, range] : periods) {
        XavoVorunManagementService::FailoverLogPeriodItem period;
        period.failoverServerId = failoverServer;
        period.startTime = range.first;
        period.endTime = range.second;
        item.log.item.push_back(period);
    }
    return item;
}

// Expected segment for the fixed recording and device. The times are cast because the segment
// stores them as quint64.
SFailoverSegment Segment(quint64 serving, time64_t start, time64_t end)
{
    return {kRecording, serving, kDevice, static_cast<quint64>(start), static_cast<quint64>(end)};
}

// Compares the five fields element by element, so a correct set of segments in a different order
// still fails.
bool SameSegments(const std::vector<SFailoverSegment>& a, const std::vector<SFailoverSegment>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].serverId != b[i].serverId || a[i].servingServerId != b[i].servingServerId ||
            a[i].deviceId != b[i].deviceId || a[i].start != b[i].start || a[i].end != b[i].end)
            return false;
    return true;
}

// Failure text: each segment as {serving startSeconds..endSeconds} relative to noon. For example,
// Segment(99, t + 100 s, t + 200 s) prints "{99 100..200} ".
std::string Describe(const std::vector<SFailoverSegment>& segments)
{
    std::ostringstream text;
    for (const SFailoverSegment& p : segments)
        text << "{" << p.servingServerId << " " << (static_cast<time64_t>(p.start) - kNoon) / kSecond << ".."
             << (static_cast<time64_t>(p.end) - kNoon) / kSecond << "} ";
    return text.str();
}

// The detector takes ownership of the pacer through unique_ptr while the raw pointer stays usable
// for stepping. pacer is declared first, so it exists before detector is built from it.
struct SteppedFailover {
    xatest::StepPacer* pacer = new xatest::StepPacer;
    CFailoverDetector detector{std::unique_ptr<IDetectorPacer>(pacer)};
};

TEST(FailoverResolver, SplitsARangeByTheServerThatRecordedIt)
{
    const time64_t t = kNoon;
    const time64_t s = kSecond;
    using Periods = std::vector<std::pair<quint64, std::pair<time64_t, time64_t>>>;
    struct Case {
        const char* name;
        Periods periods;
        time64_t start;
        time64_t end;
        std::vector<SFailoverSegment> segments;
    };
    // Expected lists cover [start, end] with no gaps, and every period is clipped to the range. A
    // period that begins at t - 100 s yields a piece starting at t, an end of 0 runs to the
    // range's end, and start after end yields an empty list.
    const Case cases[] = {
        {"no period: one segment", {}, t, t + 600 * s, {Segment(kRecording, t, t + 600 * s)}},
        {"one period inside: three",
         {{99, {t + 100 * s, t + 200 * s}}},
         t,
         t + 600 * s,
         {Segment(kRecording, t, t + 100 * s), Segment(99, t + 100 * s, t + 200 * s),
          Segment(kRecording, t + 200 * s, t + 600 * s)}},
        {"an open period: to the end",
         {{99, {t + 100 * s, 0}}},
         t,
         t + 600 * s,
         {Segment(kRecording, t, t + 100 * s), Segment(99, t + 100 * s, t + 600 * s)}},
        {"the range starts inside a period",
         {{99, {t - 100 * s, t + 50 * s}}},
         t,
         t + 600 * s,
         {Segment(99, t, t + 50 * s), Segment(kRecording, t + 50 * s, t + 600 * s)}},
        {"two failover servers",
         {{98, {t + 100 * s, t + 200 * s}}, {99, {t + 300 * s, t + 400 * s}}},
         t,
         t + 600 * s,
         {Segment(kRecording, t, t + 100 * s), Segment(98, t + 100 * s, t + 200 * s),
          Segment(kRecording, t + 200 * s, t + 300 * s), Segment(99, t + 300 * s, t + 400 * s),
          Segment(kRecording, t + 400 * s, t + 600 * s)}},
        {"a period outside the range", {{99, {t + 700 * s, t + 800 * s}}}, t, t + 600 * s,
         {Segment(kRecording, t, t + 600 * s)}},
        {"start after end: nothing", {{99, {t + 100 * s, t + 200 * s}}}, t + 600 * s, t, {}},
    };
    // A fresh detector per case, so periods set in an earlier case cannot leak into the next.
    for (const Case& c : cases) {
        SteppedFailover stepped;
        // The log is filed under kRecording, the same server id that ResolveFailover is asked
        // about on the next line.
        stepped.detector.SetFailoverServers({LogOf(kRecording, c.periods)});
        const std::vector<SFailoverSegment> segments = ResolveFailover(stepped.detector, kRecording, kDevice, c.start, c.end);
        EXPECT_TRUE(SameSegments(segments, c.segments)) << c.name << ": " << Describe(segments);
    }
}

TEST(FailoverResolver, TouchingPeriodsKeepTheirOwnServers)
{
    const time64_t t = kNoon;
    const time64_t s = kSecond;
    // Two periods that touch: the empty stretch between them still counts.
    const std::vector<SFailoverPeriod> periods{{98, 0, 0, t + 100 * s, t + 200 * s}, {99, 0, 0, t + 200 * s, t + 300 * s}};
    // The periods go straight to SplitByFailoverPeriods without a detector. The expected list has
    // 98 handing over to 99 at t + 200 s with no zero-length kRecording segment between them.
    const std::vector<SFailoverSegment> segments = SplitByFailoverPeriods(periods, kRecording, kDevice, t, t + 600 * s);
    EXPECT_TRUE(SameSegments(segments, {Segment(kRecording, t, t + 100 * s), Segment(98, t + 100 * s, t + 200 * s),
                                    Segment(99, t + 200 * s, t + 300 * s), Segment(kRecording, t + 300 * s, t + 600 * s)}))
        << Describe(segments);
}

TEST(SwitchStreamResolver, MarksTheSwitchedSegmentsWithTheLogKind)
{
    const time64_t t = kNoon;
    const time64_t s = kSecond;
    const QDate day(2026, 3, 14);
    struct Case {
        const char* name;
        QList<SRecordingLogEntry> logs;
        time64_t start;
        time64_t end;
        std::vector<SFailoverPeriod> segments;
    };
    // Only entries of kind 10 split the range; kind 11 leaves one plain segment. A stretch
    // starting at t - 100 s lasting 150 s ends at t + 50 s, so only t..t + 50 s is marked 10.
    // Unmarked pieces carry 0 in that field.
    const Case cases[] = {
        {"no stretch: one segment", {}, t, t + 600 * s, {{5, kDevice, 0, t, t + 600 * s}}},
        {"one stretch inside: three",
         {{3, t + 100 * s, 100 * s, 10, 0}},
         t,
         t + 600 * s,
         {{5, kDevice, 0, t, t + 100 * s}, {5, kDevice, 10, t + 100 * s, t + 200 * s}, {5, kDevice, 0, t + 200 * s, t + 600 * s}}},
        {"starting inside a stretch",
         {{3, t - 100 * s, 150 * s, 10, 0}},
         t,
         t + 600 * s,
         {{5, kDevice, 10, t, t + 50 * s}, {5, kDevice, 0, t + 50 * s, t + 600 * s}}},
        {"other kinds ignored", {{3, t + 100 * s, 100 * s, 11, 0}}, t, t + 600 * s, {{5, kDevice, 0, t, t + 600 * s}}},
        {"start after end: nothing", {{3, t + 100 * s, 100 * s, 10, 0}}, t + 600 * s, t, {}},
    };
    for (const Case& c : cases) {
        xatest::StepPacer* pacer = new xatest::StepPacer;
        CSwitchStreamDetector detector{std::unique_ptr<IDetectorPacer>(pacer)};
        // Logs are fed for server 5 and kDevice on the test day, matching the server and device
        // asked about on the next line.
        detector.OnRecordingLogsReceived(5, kDevice, day, c.logs);
        EXPECT_EQ(ResolveSwitchStream(detector, 5, kDevice, c.start, c.end), c.segments) << c.name;
    }
}

// Stands at noon and counts the passes that reached it.
class CountingHandler : public IFailoverHandler {
public:
    // Always reports noon and succeeds, so every pass the detector makes has a time point to work
    // from.
    bool GetTimePoint(STimePoint& point) override
    {
        point.position = kNoon;
        return true;
    }
    void OnFailoverPeriods(QMap<quint64, quint64>) override {}
    // Only switch callbacks are counted; period callbacks are ignored.
    void OnFailoverSwitch(QMap<quint64, quint64>) override { ++switches; }

    std::atomic<int> switches{0};
};

TEST(FailoverSuspendCounter, TheDetectorRunsOnlyWhenEveryDispatcherHasEnded)
{
    SteppedFailover stepped;
    // Waits for the detector's first pass before the handler is added, so every counted switch
    // comes from a Step made by this test.
    stepped.pacer->WaitFirstPass();
    CountingHandler handler;
    ASSERT_TRUE(stepped.detector.AddHandler(&handler));
    // The counter works on the same detector, so its count decides whether the next Step produces
    // a pass.
    CFailoverSuspendCounter counter(stepped.detector);
    stepped.pacer->Step();
    // With nothing suspended, one step gives exactly one switch.
    ASSERT_EQ(handler.switches, 1);

    // Two dispatchers read failover logs at once; the first ends.
    counter.Change(true);
    counter.Change(true);
    // Both dispatchers are active (count 2), so this step must not reach the handler.
    stepped.pacer->Step();
    counter.Change(false);
    EXPECT_EQ(counter.Count(), 1);
    stepped.pacer->Step();
    // Still 1: a count of 1 keeps the detector from switching.
    EXPECT_EQ(handler.switches, 1);

    counter.Change(false);
    EXPECT_EQ(counter.Count(), 0);
    // Count is back to 0, so this step runs a full pass and the handler hears a second switch.
    stepped.pacer->Step();
    EXPECT_EQ(handler.switches, 2);
    // Removed while the handler is still alive. It is declared after stepped, so it would be
    // destroyed before the detector.
    ASSERT_TRUE(stepped.detector.RemoveHandler(&handler));
}

} // namespace
