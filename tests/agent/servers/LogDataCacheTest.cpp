// The log data cache: merging recorded periods and event entries into UTC
// days, the size trim, and the refresh its thread runs every 300 seconds, all
// on a clock the test moves.
#include <gtest/gtest.h>

#include <QTime>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "agent/core/Time64.h"
#include "agent/servers/LogDataCache.h"
#include "tests/agent/support/ManualLogCacheClock.h"
#include "tests/agent/support/ProgressCapture.h"

namespace {

using DeviceList = QList<QPair<qulonglong, qulonglong> >;

const QDate kDay(2026, 3, 14);

QDateTime At(const QDate& day, int hour, int minute, int second = 0, int ms = 0)
{
    // Every time in these tests is UTC, so the cache's days are UTC dates and the host's time zone
    // plays no part.
    return QDateTime(day, QTime(hour, minute, second, ms), Qt::UTC);
}

time64_t Ticks(const QDate& day, int hour, int minute, int second = 0)
{
    // Converts to the cache's tick count; the cases below treat a negative count as lying before
    // 1601.
    return QDateTimeToTime64(At(day, hour, minute, second));
}

SRecordingLogEntry Period(time64_t start, time64_t end, uint32_t value2 = 1, uint64_t serverId = 7)
{
    // The entry holds the start and the length end - start, not the end; value2 is the field the
    // merge compares, so touching periods join only when it is equal.
    return SRecordingLogEntry{serverId, start, end - start, 0x55, value2};
}

SEventLogEntry Event(time64_t time, uint8_t tag, uint64_t id = 30)
{
    SEventLogEntry entry{id, time, {}};
    // Filling the data with the tag tells apart entries at the same time, so the expected lists
    // check which copy lands where.
    entry.data.fill(tag);
    return entry;
}

struct SQuery {
    DeviceList devices;
    QDateTime from;
    QDateTime to;

    // Defaulted equality compares devices, from and to; the operator<< below lets gtest print a
    // query that differs.
    bool operator==(const SQuery&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SQuery& query)
{
    out << "{";
    for (const auto& device : query.devices)
        out << "<" << device.first << "," << device.second << ">";
    return out << " " << query.from.toString(Qt::ISODateWithMs).toStdString() << " ~ "
               << query.to.toString(Qt::ISODateWithMs).toStdString() << "}";
}

// The cache's two signals as they arrive on its thread.
class QueryRecorder {
public:
    explicit QueryRecorder(CLogDataCache& cache)
    {
        // Functors connected without a context object run directly in the emitting thread, which
        // for a refresh is the cache's own thread, hence the mutex around both lists.
        QObject::connect(&cache, &CLogDataCache::GetRecordingLogs,
                         [this](DeviceList devices, QDateTime from, QDateTime to) { Add(m_recording, devices, from, to); });
        QObject::connect(&cache, &CLogDataCache::GetEventLogs,
                         [this](DeviceList devices, QDateTime from, QDateTime to) { Add(m_event, devices, from, to); });
    }
    std::vector<SQuery> Recording() const
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy taken under the lock, so the test reads a stable snapshot while the
        // thread may still be adding.
        return m_recording;
    }
    std::vector<SQuery> Event() const
    {
        std::lock_guard lock(m_mutex);
        return m_event;
    }

private:
    void Add(std::vector<SQuery>& to, const DeviceList& devices, const QDateTime& from, const QDateTime& end)
    {
        std::lock_guard lock(m_mutex);
        to.push_back({devices, from, end});
    }

    mutable std::mutex m_mutex;
    std::vector<SQuery> m_recording;
    std::vector<SQuery> m_event;
};

struct CacheOnClock {
    // clock is declared before cache, so it is built first and the cache is handed a constructed
    // clock; swapping the two members would pass the cache a clock not yet constructed.
    explicit CacheOnClock(const QDateTime& start)
        : clock(std::make_shared<xatest::ManualLogCacheClock>(start)), cache(clock)
    {
    }
    std::shared_ptr<xatest::ManualLogCacheClock> clock;
    CLogDataCache cache;
};

// The first element is the server id and the third the device id, as the refresh queries and the
// progress text show.
const SIdTriple kKey(7, 7, 100);

} // namespace

TEST(LogDataCacheTest, KeyHashIsTheSumOfTheLowWords)
{
    // The low words 1, 0xffffffff and 5 add to 0x100000005, which wraps in 32 bits to 5; the high
    // words add nothing.
    EXPECT_EQ(qHash(SIdTriple(0xffffffff00000001ULL, 0x00000002ffffffffULL, 5)), size_t{5});
    // With a seed, the sum 1 + 2 + 3 = 6 is XORed with it.
    EXPECT_EQ(qHash(SIdTriple(1, 2, 3), 0x100), size_t{6 ^ 0x100});
}

TEST(LogDataCacheTest, RecordedPeriodsMergeIntoTheirDays)
{
    const QDate next = kDay.addDays(1);
    const QDate after = kDay.addDays(2);
    const SRecordingLogEntry overnight = Period(Ticks(kDay, 23, 50), Ticks(next, 0, 20));
    // An end at exactly midnight still puts the period into the next day, so the end is counted
    // inclusively.
    const SRecordingLogEntry toMidnight = Period(Ticks(kDay, 23, 50), Ticks(next, 0, 0));
    const SRecordingLogEntry twoNights = Period(Ticks(kDay, 23, 0), Ticks(after, 1, 0));
    const SRecordingLogEntry inside = Period(Ticks(kDay, 23, 55), Ticks(kDay, 23, 58), 2);
    const SRecordingLogEntry first = Period(Ticks(kDay, 10, 0), Ticks(kDay, 10, 5));
    const SRecordingLogEntry second = Period(Ticks(kDay, 10, 5), Ticks(kDay, 10, 10));
    const SRecordingLogEntry secondOther = Period(Ticks(kDay, 10, 5), Ticks(kDay, 10, 10), 2);
    const SRecordingLogEntry joined = Period(Ticks(kDay, 10, 0), Ticks(kDay, 10, 10));
    const SRecordingLogEntry early = Period(Ticks(kDay, 8, 0), Ticks(kDay, 8, 30));
    const SRecordingLogEntry late = Period(Ticks(kDay, 20, 0), Ticks(kDay, 20, 30));
    const SRecordingLogEntry noon = Period(Ticks(kDay, 12, 0), Ticks(kDay, 12, 30));
    const SRecordingLogEntry widened = Period(Ticks(kDay, 7, 50), Ticks(kDay, 8, 40));
    // A start at -10 lies before 1601, and endless's length makes its start plus length pass
    // INT64_MAX; both are dropped, only noon is stored, and the later INT64_MIN period stores
    // nothing.
    const SRecordingLogEntry before1601{7, -10, 5, 0, 1};
    const SRecordingLogEntry endless{7, Ticks(kDay, 9, 0), INT64_MAX, 0, 1};

    struct Case {
        const char* name;
        std::vector<QList<SRecordingLogEntry> > calls;
        std::vector<std::pair<QDate, QList<SRecordingLogEntry> > > expected;
    };
    // Each case feeds its lists to one SetRecordingLog call apiece and names every day that must
    // hold logs with the exact list read back; e.g. second then first, both value2 1 and meeting
    // at 10:05, come back as the single 10:00 to 10:10 period.
    const std::vector<Case> cases = {
        {"a period over midnight is kept whole in both days", {{overnight}}, {{kDay, {overnight}}, {next, {overnight}}}},
        {"a period ending at midnight reaches the next day", {{toMidnight}}, {{kDay, {toMidnight}}, {next, {toMidnight}}}},
        {"a period over two nights is in three days",
         {{twoNights}},
         {{kDay, {twoNights}}, {next, {twoNights}}, {after, {twoNights}}}},
        {"touching periods with equal values join", {{second, first}}, {{kDay, {joined}}}},
        {"touching periods with other values stay apart", {{first, secondOther}}, {{kDay, {secondOther, first}}}},
        {"a later list fills in between", {{early, late}, {noon}}, {{kDay, {early, noon, late}}}},
        {"a later overlapping period widens", {{early, late}, {widened}}, {{kDay, {widened, late}}}},
        {"a period before the one carried over stays in its own day",
         {{overnight, inside}},
         {{kDay, {inside, overnight}}, {next, {overnight}}}},
        {"periods before 1601 and past the last tick are passed over",
         {{before1601, endless, noon}, {Period(INT64_MIN, INT64_MIN + 5)}},
         {{kDay, {noon}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh cache per case keeps the cases apart; its clock stands at noon of kDay, so kDay
        // is today.
        CacheOnClock run(At(kDay, 12, 0));
        for (const auto& call : c.calls)
            run.cache.SetRecordingLog(kKey, call);
        for (const auto& [day, logs] : c.expected) {
            SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
            EXPECT_TRUE(run.cache.HasRecordingLogs(kKey, day));
            EXPECT_EQ(run.cache.ReadRecordingLogs(kKey, day), logs);
        }
        // Only the listed days are filled: not the day before, not another server id, and a
        // recording log never creates event days.
        EXPECT_FALSE(run.cache.HasRecordingLogs(kKey, kDay.addDays(-1)));
        EXPECT_FALSE(run.cache.HasRecordingLogs(SIdTriple(8, 7, 100), kDay));
        EXPECT_FALSE(run.cache.HasEventLogs(kKey, kDay));
    }
}

TEST(LogDataCacheTest, EventEntriesMergeIntoTheirDays)
{
    const QDate next = kDay.addDays(1);
    const SEventLogEntry a = Event(Ticks(kDay, 10, 0), 1);
    const SEventLogEntry b = Event(Ticks(kDay, 11, 0), 2);
    const SEventLogEntry a2 = Event(Ticks(kDay, 10, 0), 3);
    const SEventLogEntry b2 = Event(Ticks(kDay, 11, 0), 4);
    const SEventLogEntry between = Event(Ticks(kDay, 10, 30), 5);
    const SEventLogEntry lateNight = Event(Ticks(kDay, 23, 59), 6);
    const SEventLogEntry afterMidnight = Event(Ticks(next, 0, 1), 7);
    const SEventLogEntry before1601 = Event(-1, 8);

    struct Case {
        const char* name;
        std::vector<QList<SEventLogEntry> > calls;
        std::vector<std::pair<QDate, QList<SEventLogEntry> > > expected;
    };
    // Entries are ordered by time, and one with the same time as a stored entry goes after it, as
    // a, a2, b, b2 shows; lateNight arriving after afterMidnight lands in the next day, ahead of
    // it.
    const std::vector<Case> cases = {
        {"a list that arrives twice is kept twice, newer after older", {{a, b}, {a2, b2}}, {{kDay, {a, a2, b, b2}}}},
        {"an earlier entry goes before later ones", {{a, b}, {between}}, {{kDay, {a, between, b}}}},
        {"entries either side of midnight", {{lateNight, afterMidnight}}, {{kDay, {lateNight}}, {next, {afterMidnight}}}},
        {"an entry older than its predecessor's day joins that day",
         {{afterMidnight, lateNight}},
         {{next, {lateNight, afterMidnight}}}},
        {"entries before 1601 ahead of any day are passed over", {{before1601, a}}, {{kDay, {a}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CacheOnClock run(At(kDay, 12, 0));
        for (const auto& call : c.calls)
            run.cache.SetEventLog(kKey, call);
        for (const auto& [day, logs] : c.expected) {
            EXPECT_TRUE(run.cache.HasEventLogs(kKey, day));
            EXPECT_EQ(run.cache.ReadEventLogs(kKey, day), logs);
            EXPECT_FALSE(run.cache.HasRecordingLogs(kKey, day));
        }
        // With one day expected, the following day must still be empty.
        if (c.expected.size() == 1) {
            EXPECT_FALSE(run.cache.HasEventLogs(kKey, c.expected.front().first.addDays(1)));
        }
    }
}

TEST(LogDataCacheTest, DisabledCacheHasNothingButStillReads)
{
    CacheOnClock run(At(kDay, 12, 0));
    const SRecordingLogEntry period = Period(Ticks(kDay, 9, 0), Ticks(kDay, 9, 10));
    const SEventLogEntry event = Event(Ticks(kDay, 9, 5), 1);
    run.cache.SetRecordingLog(kKey, {period});
    run.cache.SetEventLog(kKey, {event});
    run.cache.SetRecordingLog(kKey, {});
    run.cache.SetEventLog(kKey, {});
    // Each stored period measures 32 and each event 24, and the two empty lists above neither add
    // nor remove: 32 + 24.
    EXPECT_EQ(run.cache.GetCacheSize(), 32u + 24u);

    run.cache.SetEnabled(false);
    EXPECT_FALSE(run.cache.IsEnabled());
    // Disabled, the Has calls answer false though the data is kept, and the Read calls still
    // return it; re-enabling makes it visible to HasRecordingLogs again.
    EXPECT_FALSE(run.cache.HasRecordingLogs(kKey, kDay));
    EXPECT_FALSE(run.cache.HasEventLogs(kKey, kDay));
    EXPECT_EQ(run.cache.ReadRecordingLogs(kKey, kDay), QList<SRecordingLogEntry>{period});
    EXPECT_EQ(run.cache.ReadEventLogs(kKey, kDay), QList<SEventLogEntry>{event});

    run.cache.SetEnabled(true);
    EXPECT_TRUE(run.cache.HasRecordingLogs(kKey, kDay));
    run.cache.Clear();
    // Clear drops both kinds of logs and brings the measured size back to 0.
    EXPECT_FALSE(run.cache.HasRecordingLogs(kKey, kDay));
    EXPECT_TRUE(run.cache.ReadEventLogs(kKey, kDay).isEmpty());
    EXPECT_EQ(run.cache.GetCacheSize(), 0u);
}

TEST(LogDataCacheTest, SetRecordingLogReportsWhatItMerged)
{
    CacheOnClock run(At(kDay, 12, 0));
    xatest::ProgressCapture progress;
    run.cache.SetRecordingLog(SIdTriple(9, 7, 100), {Period(Ticks(kDay, 10, 0), Ticks(kDay, 10, 5), 1, 9),
                                                     Period(Ticks(kDay, 0, 4, 30), Ticks(kDay, 0, 6), 2, 9)});
    // The first and last log day are the starts of the first and last entries in list order, not
    // in time, hence 10:0:0.0 then 0:4:30.0; fields print unpadded, and server id 9 and device id
    // 100 come from the key.
    EXPECT_EQ(progress.Text(), "SetRecordingLog. server id : 9, device id : 100, log size : 2, "
                               "first log day : 2026/3/14 10:0:0.0, last log day : 2026/3/14 0:4:30.0, "
                               "nearest first log2026/3/14 10:5:0.0, nearest last log2026/3/14 10:5:0.0");
}

// From above 100 MiB down to 90 MiB, the days read least recently first,
// today's never.
TEST(LogDataCacheTest, TrimDropsTheDaysReadLeastRecentlyButNeverToday)
{
    constexpr int kPerDay = 100000; // 3.2 MB of measure a day
    // 32 days make 102,400,000, still under the 100 MiB limit of 104,857,600.
    constexpr int kDays = 33;       // 105.6 MB, the first size above the limit
    CacheOnClock run(At(kDay, 12, 0));
    const QDate today = run.clock->CurrentLocalDate();
    // Index 0 is today and each higher index one day earlier.
    const auto dayOf = [&](int index) { return today.addDays(-index); };
    const auto fill = [&](int index) {
        QList<SRecordingLogEntry> logs;
        logs.reserve(kPerDay);
        const time64_t midnight = QDateTimeToTime64(At(dayOf(index), 0, 0));
        for (int i = 0; i < kPerDay; ++i)
            logs.append(Period(midnight + i * 8'000'000LL, midnight + i * 8'000'000LL + 1'000'000, uint32_t(i)));
        // Alternate days go to devices 100 and 101, so the trim has to compare days across keys.
        run.cache.SetRecordingLog(SIdTriple(7, 7, 100 + index % 2), logs);
        // Each fill moves the clock on by one second, so every stored day gets an access time
        // later than the one before.
        run.clock->Set(run.clock->CurrentUtc().addSecs(1));
    };
    // Today first, so that it is the least recently read; then day 1 read
    // again after all the others were stored.
    for (int index = 0; index < kDays - 1; ++index)
        fill(index);
    EXPECT_EQ(run.cache.GetCacheSize(), uint64_t{32} * kPerDay * (kDays - 1));
    // Reading day 1 again gives it the newest access time, so after today the oldest are days 2,
    // 3, 4 and 5.
    EXPECT_EQ(run.cache.ReadRecordingLogs(SIdTriple(7, 7, 101), dayOf(1)).size(), kPerDay);

    xatest::ProgressCapture progress;
    fill(kDays - 1);

    // 105.6 MB less four days of 3.2 MB: 92.8 MB, the first size at or below
    // 90 MiB.
    EXPECT_EQ(run.cache.GetCacheSize(), uint64_t{32} * kPerDay * (kDays - 4));
    // Three removals would leave 96,000,000, still above 90 MiB = 94,371,840; today is kept though
    // read least recently, and day 1 by its re-read.
    for (int index = 0; index < kDays; ++index) {
        const bool dropped = index >= 2 && index <= 5;
        EXPECT_EQ(run.cache.HasRecordingLogs(SIdTriple(7, 7, 100 + index % 2), dayOf(index)), !dropped) << index;
    }
    std::string expected;
    for (int index = 2; index <= 5; ++index) {
        const QDate day = dayOf(index);
        // Each erase line prints the size as it was before that erase: 105,600,000 for day 2, then
        // 3,200,000 less for each following day.
        expected += "(UTC) erase log -> date : " + std::to_string(day.year()) + "/" + std::to_string(day.month()) + "/" +
                    std::to_string(day.day()) + "(latestAccessTime is valid) / device id : <7, " +
                    std::to_string(100 + index % 2) + "> / cache size : " +
                    std::to_string(uint64_t{32} * kPerDay * (kDays - (index - 2))) ;
    }
    const std::string text = progress.Text();
    ASSERT_NE(text.find("(UTC) erase log"), std::string::npos) << text.substr(0, 400);
    // Only the text from the first erase line on is compared, so anything printed before the trim
    // is left out of the check.
    EXPECT_EQ(text.substr(text.find("(UTC) erase log")), expected);
}

// Just after midnight the range ends with the previous day; a cached device
// starts at its last recorded end, a white-listed one without logs at
// midnight.
TEST(LogDataCacheTest, RefreshAfterMidnightEndsWithThePreviousDay)
{
    const QDate yesterday = kDay.addDays(-1);
    // At 23:58 the next refresh, 300 s later, falls at 00:03 on kDay.
    CacheOnClock run(At(yesterday, 23, 58));
    QueryRecorder queries(run.cache);
    run.cache.SetRecordingLog(kKey, {Period(Ticks(yesterday, 23, 0), Ticks(yesterday, 23, 40))});
    // A white-list pair is (server id, device id); device 200 has no cached logs.
    run.cache.SetWhiteList({{7, 200}});

    xatest::ProgressCapture progress;
    run.clock->Advance(CLogDataCache::kRefreshEverySeconds);
    // Waits until the cache's thread has run this refresh and sleeps on the clock again; only then
    // are the recorded queries complete.
    ASSERT_TRUE(run.clock->WaitUntilAsleep());

    const QDateTime end = At(yesterday, 23, 59, 59, 0);
    // The range ends at 23:59:59 of yesterday; the white-listed device starts at yesterday's
    // midnight and the cached one at the end of its period, 23:40.
    EXPECT_EQ(queries.Recording(), (std::vector<SQuery>{{{{7, 200}}, At(yesterday, 0, 0), end},
                                                        {{{7, 100}}, At(yesterday, 23, 40), end}}));
    // Only the white-listed device gets an event query, as kKey holds no event logs.
    EXPECT_EQ(queries.Event(), (std::vector<SQuery>{{{{7, 200}}, At(yesterday, 0, 0), end}}));
    EXPECT_EQ(progress.Text(), "(UTC) GetLogs 2026/3/13 0:0:0.0 ~ 2026/3/13 23:59:59.0 / [cache 2 | white list 1] "
                               "/ device list : \n\t1 <7, 200>\n"
                               "(UTC) GetLogs 2026/3/13 23:40:0.0 ~ 2026/3/13 23:59:59.0 / [cache 2 | white list 1] "
                               "/ device list : \n\t1 <7, 100>\n");
}

// Devices whose last logs lie within 60 s of a group's start share its
// request; the pair is (serving server id, device id); a white-listed device
// that is also cached is asked for once.
TEST(LogDataCacheTest, RefreshGroupsDevicesWithinAMinute)
{
    // Five minutes before 10:00, so the refresh 300 s later takes 10:00 as now.
    CacheOnClock run(At(kDay, 9, 55));
    QueryRecorder queries(run.cache);
    const struct {
        SIdTriple key;
        int hour, minute, second;
    } devices[] = {
        {SIdTriple(9, 7, 1), 9, 0, 0},  // starts the first group
        {SIdTriple(7, 7, 2), 9, 1, 0},  // 60 s after it: joins
        {SIdTriple(7, 7, 3), 9, 1, 30}, // 90 s after it: a group of its own
        {SIdTriple(7, 7, 4), 9, 2, 20}, // 50 s after that: joins the second
    };
    for (const auto& d : devices)
        run.cache.SetRecordingLog(d.key, {Period(Ticks(kDay, 8, 0), Ticks(kDay, d.hour, d.minute, d.second))});
    run.cache.SetEventLog(SIdTriple(9, 7, 1), {Event(Ticks(kDay, 9, 59, 30), 1)});
    // Device 4 is white-listed and cached: it is asked for recording once, in the second group,
    // and for events from midnight since it has no event logs.
    run.cache.SetWhiteList({{7, 4}});

    run.clock->Advance(CLogDataCache::kRefreshEverySeconds);
    ASSERT_TRUE(run.clock->WaitUntilAsleep());

    const QDateTime now = At(kDay, 10, 0);
    const auto recording = queries.Recording();
    ASSERT_EQ(recording.size(), 2u);
    EXPECT_EQ(recording[0].from, At(kDay, 9, 0));
    EXPECT_EQ(recording[1].from, At(kDay, 9, 1, 30));
    EXPECT_EQ(recording[0].to, now);
    EXPECT_EQ(recording[1].to, now);
    // The hash table decides in which order devices of one group are met.
    const auto sorted = [](DeviceList list) {
        std::sort(list.begin(), list.end());
        return list;
    };
    EXPECT_EQ(sorted(recording[0].devices), (DeviceList{{7, 2}, {9, 1}}));
    EXPECT_EQ(sorted(recording[1].devices), (DeviceList{{7, 3}, {7, 4}}));
    // Device 1, with an event at 9:59:30, is asked from that time; devices 2 and 3, cached without
    // event logs and not white-listed, get no event query.
    EXPECT_EQ(queries.Event(), (std::vector<SQuery>{{{{7, 4}}, At(kDay, 0, 0), now},
                                                    {{{9, 1}}, At(kDay, 9, 59, 30), now}}));
}

TEST(LogDataCacheTest, RefreshRunsOnlyWithAutoRefresh)
{
    CacheOnClock run(At(kDay, 9, 55));
    QueryRecorder queries(run.cache);
    run.cache.SetWhiteList({{7, 4}});
    // With auto refresh off, a full interval passes without any query.
    run.cache.SetAutoRefresh(false);
    run.clock->Advance(CLogDataCache::kRefreshEverySeconds);
    ASSERT_TRUE(run.clock->WaitUntilAsleep());
    EXPECT_TRUE(queries.Recording().empty());

    run.cache.SetAutoRefresh(true);
    // The interval counts on from the wake at 300 s, when auto refresh came back on: nothing at
    // 599 s, one refresh at 600 s asking recording and event logs for the white-listed device.
    run.clock->Advance(CLogDataCache::kRefreshEverySeconds - 1);
    ASSERT_TRUE(run.clock->WaitUntilAsleep());
    EXPECT_TRUE(queries.Recording().empty());
    run.clock->Advance(1);
    ASSERT_TRUE(run.clock->WaitUntilAsleep());
    EXPECT_EQ(queries.Recording().size(), 1u);
    EXPECT_EQ(queries.Event().size(), 1u);

    // After Clear the next refresh asks nothing, so the white-listed device is no longer queried.
    run.cache.Clear();
    run.clock->Advance(CLogDataCache::kRefreshEverySeconds);
    ASSERT_TRUE(run.clock->WaitUntilAsleep());
    EXPECT_EQ(queries.Recording().size(), 1u);
}
