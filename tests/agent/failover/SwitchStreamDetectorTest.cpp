// The stream switch detector: the stretches it keeps from kind-10 recording
// logs, which device-days it takes in, the coming and current stretches at a
// play position in both directions, range queries, and its handler passes.
#include "agent/failover/SwitchStreamDetector.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "agent/core/Time64.h"
#include "tests/agent/failover/StepPacer.h"
#include "tests/agent/support/ProgressCapture.h"

namespace switch_stream_detector_test {
namespace {

// Every offset below is a count of seconds times kSecond, which turns seconds into time64 ticks.
constexpr time64_t kSecond = kTime64TicksPerSecond;
// kNoon falls on kDay, so every entry built from it lies inside the day handed to
// OnRecordingLogsReceived.
const time64_t kNoon = QDateTimeToTime64(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC));
const QDate kDay(2026, 3, 14);

// The entry takes its length, end minus start, not its end: Entry(t, t + 60 s) carries 60 s. The
// kind defaults to 10, the only kind the cases below show kept.
SRecordingLogEntry Entry(time64_t start, time64_t end, quint32 kind = 10)
{
    return {3, start, end - start, kind, 0};
}

// A stretch of device 7 on server 5.
SFailoverPeriod Stretch(time64_t start, time64_t end, quint64 kind = 10)
{
    // Fields go server, device, kind, start, end, so Stretch(t, t + 90 s) is {5, 7, 10, t, t + 90
    // s}.
    return {5, 7, kind, start, end};
}

// pacer is declared before detector, so it is built first and can be handed over. The detector
// then owns it through the unique_ptr, and the raw pointer is only for stepping while the detector
// lives.
struct SteppedDetector {
    xatest::StepPacer* pacer = new xatest::StepPacer;
    CSwitchStreamDetector detector{std::unique_ptr<IDetectorPacer>(pacer)};
};

TEST(SwitchStreamDetector, StretchesFromRecordingLogs)
{
    const time64_t t = kNoon;
    struct Case {
        const char* name;
        QList<SRecordingLogEntry> logs;
        std::vector<SFailoverPeriod> stretches;
    };
    // Taken together, these cases show the merging rules. A gap of 10 s joins two entries and a
    // gap of 20 s splits them. A later entry that starts inside a stretch sets its end, stretching
    // it (t + 90 s) or cutting it (t + 55 s). Kinds 0, 1 and 11 leave nothing.
    const Case cases[] = {
        {"10 s apart: one stretch", {Entry(t, t + 60 * kSecond), Entry(t + 70 * kSecond, t + 90 * kSecond)},
         {Stretch(t, t + 90 * kSecond)}},
        {"20 s apart: two", {Entry(t, t + 60 * kSecond), Entry(t + 80 * kSecond, t + 90 * kSecond)},
         {Stretch(t, t + 60 * kSecond), Stretch(t + 80 * kSecond, t + 90 * kSecond)}},
        {"starting 10 s before the end: one", {Entry(t, t + 60 * kSecond), Entry(t + 50 * kSecond, t + 90 * kSecond)},
         {Stretch(t, t + 90 * kSecond)}},
        {"ending earlier: cut short", {Entry(t, t + 60 * kSecond), Entry(t + 50 * kSecond, t + 55 * kSecond)},
         {Stretch(t, t + 55 * kSecond)}},
        {"other kinds ignored",
         {Entry(t, t + 60 * kSecond, 1), Entry(t + 100 * kSecond, t + 160 * kSecond), Entry(t + 165 * kSecond, t + 900 * kSecond, 0)},
         {Stretch(t + 100 * kSecond, t + 160 * kSecond)}},
        {"only other kinds", {Entry(t, t + 60 * kSecond, 11)}, {}},
    };
    for (const Case& c : cases) {
        // A fresh detector per case, because each device-day is taken only once.
        SteppedDetector stepped;
        stepped.detector.OnRecordingLogsReceived(5, 7, kDay, c.logs);
        // A 0/0 range returns every stretch unclipped, as the range test below shows.
        EXPECT_EQ(stepped.detector.GetSwitchPeriods(5, 7, 0, 0), c.stretches) << c.name;
    }
}

TEST(SwitchStreamDetector, DeviceDayTakenOnceUntilResetLogs)
{
    SteppedDetector stepped;
    CSwitchStreamDetector& detector = stepped.detector;
    const time64_t t = kNoon;
    const QList<SRecordingLogEntry> first{Entry(t, t + 60 * kSecond)};
    const QList<SRecordingLogEntry> second{Entry(t + 600 * kSecond, t + 660 * kSecond)};
    detector.OnRecordingLogsReceived(5, 7, kDay, first);
    // The second delivery for the same server, device and day is dropped, so only the first
    // stretch is left.
    detector.OnRecordingLogsReceived(5, 7, kDay, second); // the same device-day
    EXPECT_EQ(detector.GetSwitchPeriods(5, 7, 0, 0), (std::vector<SFailoverPeriod>{Stretch(t, t + 60 * kSecond)}));
    // A new day is a new device-day, so its entries are added beside the first day's.
    detector.OnRecordingLogsReceived(5, 7, kDay.addDays(1), second); // the next day
    EXPECT_EQ(detector.GetSwitchPeriods(5, 7, 0, 0).size(), 2U);

    // ResetLogs drops the stretches and also forgets which device-days were taken, so kDay can be
    // delivered again.
    detector.ResetLogs();
    EXPECT_TRUE(detector.GetSwitchPeriods(5, 7, 0, 0).empty());
    detector.OnRecordingLogsReceived(5, 7, kDay, second);
    EXPECT_EQ(detector.GetSwitchPeriods(5, 7, 0, 0),
              (std::vector<SFailoverPeriod>{Stretch(t + 600 * kSecond, t + 660 * kSecond)}));
}

TEST(SwitchStreamDetector, ConcurrentDeliveriesOfOneDeviceDayTakeOne)
{
    // Each reader sends a 1 s entry 600 s apart from the others. If two deliveries were both
    // taken, more than one stretch would show.
    constexpr int kReaders = 8;
    // Twenty rounds make a lost race between readers more likely to show.
    for (int round = 0; round < 20; ++round) {
        SteppedDetector stepped;
        std::vector<std::thread> readers;
        for (int i = 0; i < kReaders; ++i)
            readers.emplace_back([&, i] {
                const time64_t start = kNoon + i * 600 * kSecond;
                stepped.detector.OnRecordingLogsReceived(5, 7, kDay, {Entry(start, start + kSecond)});
            });
        for (std::thread& reader : readers)
            reader.join();
        ASSERT_EQ(stepped.detector.GetSwitchPeriods(5, 7, 0, 0).size(), 1U) << round;
    }
}

TEST(SwitchStreamDetector, GetSwitchPeriodsClipsToTheRange)
{
    SteppedDetector stepped;
    const time64_t t = kNoon;
    stepped.detector.OnRecordingLogsReceived(
        5, 7, kDay, {Entry(t, t + 60 * kSecond), Entry(t + 600 * kSecond, t + 660 * kSecond)});
    struct Case {
        const char* name;
        quint64 deviceId;
        time64_t start;
        time64_t end;
        std::vector<SFailoverPeriod> expected;
    };
    // The clipped case cuts each stretch to the range. An end before the start, a range past every
    // stretch, and an unknown device each give nothing.
    const Case cases[] = {
        {"0/0", 7, 0, 0, {Stretch(t, t + 60 * kSecond), Stretch(t + 600 * kSecond, t + 660 * kSecond)}},
        {"clipped", 7, t + 30 * kSecond, t + 630 * kSecond,
         {Stretch(t + 30 * kSecond, t + 60 * kSecond), Stretch(t + 600 * kSecond, t + 630 * kSecond)}},
        {"after every stretch", 7, t + 700 * kSecond, t + 800 * kSecond, {}},
        {"end before start", 7, t + 630 * kSecond, t + 30 * kSecond, {}},
        {"another device", 8, 0, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepped.detector.GetSwitchPeriods(5, c.deviceId, c.start, c.end), c.expected) << c.name;
}

TEST(SwitchStreamDetector, ComingAndCurrentForwardAndBackward)
{
    SteppedDetector stepped;
    CSwitchStreamDetector& detector = stepped.detector;
    const time64_t t = kNoon;
    const time64_t s1 = t;
    const time64_t e1 = t + 600 * kSecond;
    const time64_t s2 = t + 1800 * kSecond;
    const time64_t e2 = t + 2400 * kSecond;
    // Two stretches 1200 s apart on device 7, too far apart to merge.
    detector.OnRecordingLogsReceived(5, 7, kDay, {Entry(s1, e1), Entry(s2, e2)});
    // A second device with one stretch a day later: with no decisive stretch
    // the last one walked is its current one.
    detector.OnRecordingLogsReceived(5, 8, kDay, {Entry(t + 90000 * kSecond, t + 90060 * kSecond)});
    const SwitchStreamKey device(5, 7);
    const SwitchStreamKey other(5, 8);
    const SFailoverPeriod first = Stretch(s1, e1);
    const SFailoverPeriod second = Stretch(s2, e2);
    const SFailoverPeriod otherStretch{5, 8, 10, t + 90000 * kSecond, t + 90060 * kSecond};

    struct Case {
        const char* name;
        time64_t position;
        int backward;
        SwitchStreamPeriods coming;
        SwitchStreamPeriods current;
    };
    // A position 30 or 60 s from a boundary counts as near; 540 s from the first's end counts as
    // far. A kind-0 stretch stands for a boundary. Its open side is 0, as {e1, 0} after the
    // first's end going forward, or {0, s2} before the second's start going backward. Between
    // stretches the current one spans the gap, from e1 to s2, with kind 10.
    const Case cases[] = {
        {"60 s before the first: it comes, a zero-length stretch at its start is current", s1 - 60 * kSecond, 0,
         {{device, first}}, {{device, {5, 7, 0, s1, s1}}, {other, otherStretch}}},
        {"inside the first, end far", s1 + 60 * kSecond, 0, {}, {{device, first}, {other, otherStretch}}},
        {"30 s before the first's end: what follows it comes", e1 - 30 * kSecond, 0,
         {{device, {5, 7, 0, e1, 0}}}, {{device, first}, {other, otherStretch}}},
        {"60 s before the second: the gap between is current", s2 - 60 * kSecond, 0,
         {{device, second}}, {{device, {5, 7, 10, e1, s2}}, {other, otherStretch}}},
        {"past every stretch: the last is current", e2 + 60 * kSecond, 0, {},
         {{device, second}, {other, otherStretch}}},
        {"backward, 30 s after the second's start", s2 + 30 * kSecond, 1, {{device, {5, 7, 0, 0, s2}}},
         {{device, second}, {other, otherStretch}}},
        {"backward, 60 s after the first's end", e1 + 60 * kSecond, 1, {{device, first}},
         {{device, {5, 7, 10, e1, e1}}, {other, otherStretch}}},
        {"backward, before every stretch: the first is current", s1 - 60 * kSecond, 1, {},
         {{device, first}, {other, otherStretch}}},
        {"in the other device's stretch, 30 s before its end", t + 90030 * kSecond, 0,
         {{other, {5, 8, 0, t + 90060 * kSecond, 0}}}, {{device, second}, {other, otherStretch}}},
    };
    // All cases share one detector, since DetectSwitches only reads the stretches.
    for (const Case& c : cases) {
        STimePoint point;
        point.position = c.position;
        point.backward = c.backward;
        SwitchStreamPeriods coming;
        SwitchStreamPeriods current;
        // Both sets come back keyed by server and device, and other's stretch shows as current at
        // every position.
        detector.DetectSwitches(point, coming, current);
        EXPECT_EQ(coming, c.coming) << c.name;
        EXPECT_EQ(current, c.current) << c.name;
    }
}

// What a playback handler was told, pass by pass.
class RecordingHandler : public ISwitchStreamHandler {
public:
    explicit RecordingHandler(time64_t position) : m_position(position) {}

    // The point is recorded as the detector passed it, before position is overwritten, so the test
    // can check the defaults the detector sends.
    bool GetPlaybackPosition(STimePoint& point) override
    {
        asked.push_back(point);
        point.position = m_position;
        return true;
    }
    void OnStreamPeriodsAdded(SwitchStreamPeriods coming) override { added.push_back(coming); }
    // onRemoved runs inside the callback, letting a test try to change the handler list during a
    // pass.
    void OnStreamPeriodsRemoved(SwitchStreamPeriods current) override
    {
        removed.push_back(current);
        if (onRemoved)
            onRemoved();
    }

    time64_t m_position;
    std::vector<STimePoint> asked;
    std::vector<SwitchStreamPeriods> added;
    std::vector<SwitchStreamPeriods> removed;
    std::function<void()> onRemoved;
};

TEST(SwitchStreamDetector, HandlersHearOnlyNonEmptySets)
{
    SteppedDetector stepped;
    CSwitchStreamDetector& detector = stepped.detector;
    // Waiting for the first pass here makes it run with no handler. Each Step after that runs
    // exactly one pass.
    stepped.pacer->WaitFirstPass();
    const time64_t t = kNoon;
    RecordingHandler handler(t - 60 * kSecond);
    ASSERT_TRUE(detector.AddHandler(&handler));
    stepped.pacer->Step(); // nothing known yet: neither call
    ASSERT_EQ(handler.asked.size(), 1U);
    // The detector asks with position 0, speed 1.0 and forward play.
    EXPECT_EQ(handler.asked[0].position, 0);
    EXPECT_EQ(handler.asked[0].speed, 1.0);
    EXPECT_EQ(handler.asked[0].backward, 0);
    EXPECT_TRUE(handler.added.empty());
    EXPECT_TRUE(handler.removed.empty());

    detector.OnRecordingLogsReceived(5, 7, kDay, {Entry(t, t + 600 * kSecond)});
    stepped.pacer->Step();
    const SwitchStreamKey device(5, 7);
    EXPECT_EQ(handler.added, (std::vector<SwitchStreamPeriods>{{{device, Stretch(t, t + 600 * kSecond)}}}));
    // At 60 s before the stretch, the pass matches the first DetectSwitches case: the stretch
    // comes, and a zero-length kind-0 stretch at its start is current.
    EXPECT_EQ(handler.removed, (std::vector<SwitchStreamPeriods>{{{device, {5, 7, 0, t, t}}}}));

    // Inside, far from the end: only the current set.
    handler.m_position = t + 60 * kSecond;
    stepped.pacer->Step();
    // Far from any boundary the coming set is empty, so OnStreamPeriodsAdded is not called again,
    // while the current set is still reported.
    EXPECT_EQ(handler.added.size(), 1U);
    EXPECT_EQ(handler.removed.size(), 2U);

    // A handler cannot change the list from its callback.
    RecordingHandler other(t);
    std::vector<bool> results;
    handler.onRemoved = [&] {
        results.push_back(detector.AddHandler(&other));
        results.push_back(detector.RemoveHandler(&handler));
    };
    const xatest::ProgressCapture capture;
    stepped.pacer->Step();
    // Both calls made from inside the callback fail and leave the list as it was; the text is
    // written to the progress output.
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    EXPECT_NE(capture.Text().find("a handler cannot be added or removed from a handler's callback"), std::string::npos);
    handler.onRemoved = nullptr;
    ASSERT_TRUE(detector.RemoveHandler(&handler));
    stepped.pacer->Step();
    // Four passes asked this handler, at the Steps after AddHandler, before the last Step that
    // followed RemoveHandler.
    EXPECT_EQ(handler.asked.size(), 4U);
    // other's add was refused, so it is never asked.
    EXPECT_TRUE(other.asked.empty());
}

} // namespace
}  // namespace switch_stream_detector_test
