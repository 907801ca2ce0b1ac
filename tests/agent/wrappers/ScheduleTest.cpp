// Recording schedule items and calendar schedules: the settings and day
// rules as a table of cases, the weekday helpers against Python's calendar
// for every month of 1990-2040, and copies that share nothing.
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agent/wrappers/RecordingSchedule.h"
#include "agent/wrappers/Schedule.h"
#include "tests/agent/support/OracleScript.h"

namespace {

// Builds record settings from the four fields these tests vary, leaving the others at their
// defaults.
SRecordSettings Settings(int frameRate, bool keepKeyFrame, int pre, int post)
{
    SRecordSettings settings;
    settings.frameRate = frameRate;
    settings.keepKeyFrame = keepKeyFrame;
    settings.preRecordTime = pre;
    settings.postRecordTime = post;
    return settings;
}

// A default item has id 0, mode 1, and both setting sets equal to the default, whose frameRate is
// -1. GetItems replaces the caller's list rather than appending, so the one-element list comes
// back empty. The reserved list defaults to {0}, while the (id, mode) constructor leaves it empty.
TEST(RecordingScheduleTest, DefaultsAndValueConstructor)
{
    const CRecordingSchedule item;
    EXPECT_EQ(item.GetId(), 0u);
    EXPECT_EQ(item.GetMode(), 1);
    SRecordSettings general, boost;
    ASSERT_TRUE(item.GetRecordSettings(false, &general));
    ASSERT_TRUE(item.GetRecordSettings(true, &boost));
    EXPECT_EQ(general, SRecordSettings{});
    EXPECT_EQ(general.frameRate, -1);
    EXPECT_FALSE(general.keepKeyFrame);
    EXPECT_EQ(boost, SRecordSettings{});
    QList<SRecordEventPair> items{SRecordEventPair{}};
    ASSERT_TRUE(item.GetItems(&items));
    EXPECT_TRUE(items.isEmpty());
    EXPECT_EQ(item.GetReservedList(), QList<int32_t>{0});

    const CRecordingSchedule valued(77, 3);
    EXPECT_EQ(valued.GetId(), 77u);
    EXPECT_EQ(valued.GetMode(), 3);
    EXPECT_TRUE(valued.GetReservedList().isEmpty());
}

// Setting and getting in each mode. Modes 2 and 3 keep the settings as given. Mode 1 zeroes pre
// and post time in the general set only. Mode 4 refuses both set and get.
TEST(RecordingScheduleTest, SettingsByMode)
{
    // mode, boost, stored pre/post (or the call fails in mode 4)
    struct Case {
        int mode;
        bool boost;
        bool accepted;
        int pre, post;
    };
    const Case cases[] = {
        {1, false, true, 0, 0},  // continuous: no pre and post time
        {1, true, true, 5, 10},  // boost settings are kept as given
        {2, false, true, 5, 10}, {3, false, true, 5, 10}, {3, true, true, 5, 10},
        {4, false, false, 0, 0}, {4, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " boost " << c.boost);
        CRecordingSchedule item(1, c.mode);
        EXPECT_EQ(item.SetRecordSettings(c.boost, Settings(15, true, 5, 10)), c.accepted);
        // Pre-filled with 99s so that a get that fails but still writes would show up.
        SRecordSettings out = Settings(99, false, 99, 99);
        EXPECT_EQ(item.GetRecordSettings(c.boost, &out), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(out, Settings(99, false, 99, 99));
            continue;
        }
        EXPECT_EQ(out, Settings(15, true, c.pre, c.post));
        SRecordSettings other;
        ASSERT_TRUE(item.GetRecordSettings(!c.boost, &other));
        // Each call touches only the set it names. The other keeps its default values.
        EXPECT_EQ(other, SRecordSettings{}); // the other set is untouched
    }
    CRecordingSchedule item;
    // A null output pointer makes the getters fail instead of writing.
    EXPECT_FALSE(item.GetRecordSettings(false, nullptr));
    EXPECT_FALSE(item.GetItems(nullptr));
}

TEST(RecordingScheduleTest, ItemsReservedListAndCopies)
{
    const QList<SRecordEventPair> pairs{{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    auto original = std::make_unique<CRecordingSchedule>();
    EXPECT_TRUE(original->SetId(0xFFFFFFFFFFFFFFF0ull));
    EXPECT_TRUE(original->SetMode(3));
    EXPECT_TRUE(original->SetItems(pairs));
    original->SetReservedList({4, 5, 6}); // ignored
    // SetReservedList has no effect, and the default {0} stays.
    EXPECT_EQ(original->GetReservedList(), QList<int32_t>{0});
    ASSERT_TRUE(original->SetRecordSettings(true, Settings(5, true, 1, 2)));

    // A copy handed over and released through the interface leaves the
    // original whole, and changes to either do not reach the other.
    IRecordingSchedule* copy = new CRecordingSchedule(*original);
    // The copy is changed and then deleted through the interface pointer. The checks below show
    // the original keeps its own items, boost settings and id.
    EXPECT_TRUE(copy->SetItems({}));
    ASSERT_TRUE(copy->SetRecordSettings(true, Settings(1, false, 0, 0)));
    delete copy;
    QList<SRecordEventPair> items;
    ASSERT_TRUE(original->GetItems(&items));
    EXPECT_EQ(items, pairs);
    SRecordSettings boost;
    ASSERT_TRUE(original->GetRecordSettings(true, &boost));
    EXPECT_EQ(boost, Settings(5, true, 1, 2));
    EXPECT_EQ(original->GetId(), 0xFFFFFFFFFFFFFFF0ull);

    items.first().beginEventId = 42; // the caller's copy is its own
    QList<SRecordEventPair> again;
    ASSERT_TRUE(original->GetItems(&again));
    EXPECT_EQ(again, pairs);

    // A CSchedule copied into an ISchedule and changed through it, then destroyed, leaves the
    // original's ranges and name as they were.
    CSchedule schedule;
    schedule.SetName("night");
    schedule.SetTimeRanges(0, {{60, 30}});
    std::unique_ptr<ISchedule> scheduleCopy = std::make_unique<CSchedule>(schedule);
    scheduleCopy->SetTimeRanges(0, {{0, 10}});
    scheduleCopy->SetName("day");
    scheduleCopy.reset();
    EXPECT_EQ(schedule.GetTimeRanges(0), (QList<SScheduleTimeRange>{{60, 30}}));
    EXPECT_EQ(schedule.GetName(), "night");
}

// A default schedule has id 0, mode 1, kind 2 ("Weekly" in the names below), no day rule (-1), and
// no ranges. An empty key list in HasTimeRangesFor answers false.
TEST(ScheduleTest, DefaultsTimeRangesAndKinds)
{
    CSchedule schedule;
    EXPECT_EQ(schedule.GetId(), 0u);
    EXPECT_EQ(schedule.GetMode(), 1);
    EXPECT_EQ(schedule.GetKind(), 2);
    EXPECT_EQ(schedule.GetMonthlyRule(), -1); // weekly schedules have none
    EXPECT_FALSE(schedule.HasTimeRanges());
    EXPECT_FALSE(schedule.HasTimeRangesFor({}));

    const QList<SScheduleTimeRange> ranges{{0, 60}, {720, 90}};
    schedule.SetTimeRanges(1, ranges);
    schedule.SetTimeRanges(3, ranges);
    schedule.SetTimeRanges(9, {}); // an empty list adds no key
    EXPECT_EQ(schedule.GetTimeRanges(3), ranges);
    EXPECT_TRUE(schedule.GetTimeRanges(1).isEmpty()); // stored, not answered when weekly
    // Key 1 holds ranges, but a weekly schedule does not answer for it, so only key 3 makes the
    // second call true.
    EXPECT_FALSE(schedule.HasTimeRangesFor({1, 4}));
    EXPECT_TRUE(schedule.HasTimeRangesFor({1, 3}));

    // Which keys each kind answers: key 0 always, 1 for kinds 0, 3 and 4,
    // 2 to 7 for weekly only, others always.
    struct Case {
        int kind;
        bool key1, key5;
    };
    for (const Case& c : {Case{0, true, false}, Case{1, false, false}, Case{2, false, true},
                          Case{3, true, false}, Case{4, true, false}, Case{9, true, false}}) {
        SCOPED_TRACE(c.kind);
        CSchedule byKind;
        EXPECT_TRUE(byKind.SetKind(c.kind));
        // Each key gets one range {key + 1, 1}. Keys 8 and -1 lie outside 0–7 and are answered for
        // every kind.
        for (int key : {0, 1, 5, 8, -1})
            byKind.SetTimeRanges(key, {{key + 1, 1}});
        EXPECT_EQ(byKind.GetTimeRanges(0).size(), 1);
        EXPECT_EQ(byKind.GetTimeRanges(1).size(), c.key1 ? 1 : 0);
        EXPECT_EQ(byKind.GetTimeRanges(5).size(), c.key5 ? 1 : 0);
        EXPECT_EQ(byKind.GetTimeRanges(8).size(), 1);
        EXPECT_EQ(byKind.GetTimeRanges(-1).size(), 1);
        EXPECT_TRUE(byKind.HasTimeRanges());
        // ClearTimeRanges removes every key, whichever kind hid it.
        byKind.ClearTimeRanges();
        EXPECT_FALSE(byKind.HasTimeRanges());
        EXPECT_TRUE(byKind.GetTimeRanges(0).isEmpty());
    }

    // Replacing a key's list, also by an empty one.
    schedule.SetTimeRanges(3, {{5, 5}});
    EXPECT_EQ(schedule.GetTimeRanges(3), (QList<SScheduleTimeRange>{{5, 5}}));
    // Setting an empty list on an existing key leaves no ranges for it.
    schedule.SetTimeRanges(3, {});
    EXPECT_TRUE(schedule.GetTimeRanges(3).isEmpty());

    const QStringList names{"Specific Day", "Daily", "Weekly", "Monthly", "Yearly"};
    for (int kind = 0; kind < 5; ++kind)
        EXPECT_EQ(schedule.GetKindName(kind), names[kind]);
    // Names exist only for kinds 0–4. SetKind(9) is accepted above, but its name is empty, as is
    // the name for -1.
    EXPECT_TRUE(schedule.GetKindName(5).isEmpty());
    EXPECT_TRUE(schedule.GetKindName(-1).isEmpty());
}

// A weekly schedule refuses specific days and stores none. Kind 0 accepts them and returns them
// sorted ascending. Under another kind they read as empty but are kept, and they show again after
// switching back to kind 0.
TEST(ScheduleTest, SpecificDays)
{
    const QList<QDate> days{QDate(2025, 3, 1), QDate(2024, 12, 31), QDate(2025, 1, 15)};
    const QList<QDate> sorted{QDate(2024, 12, 31), QDate(2025, 1, 15), QDate(2025, 3, 1)};
    CSchedule weekly;
    EXPECT_FALSE(weekly.SetSpecificDays(days));
    EXPECT_TRUE(weekly.GetSpecificDays().isEmpty());

    CSchedule specific;
    specific.SetKind(0);
    EXPECT_TRUE(specific.SetSpecificDays(days));
    EXPECT_EQ(specific.GetSpecificDays(), sorted);
    specific.SetKind(3); // other kinds show none, and keep them
    EXPECT_TRUE(specific.GetSpecificDays().isEmpty());
    specific.SetKind(0);
    EXPECT_EQ(specific.GetSpecificDays(), sorted);
}

// SetMonthDay and GetMonthDay by kind and rule. The getter starts from -7
// in every output, so an output it does not fill stays -7.
TEST(ScheduleTest, MonthDayRules)
{
    // Each case sets a kind and a rule, then calls SetMonthDay with the given values. The out
    // fields are what GetMonthDay then writes.
    struct Case {
        const char* what;
        int kind, rule;
        bool ruleAccepted;
        int dayOrWeek, dayInWeek, month;
        bool finalWeek;
        bool accepted;
        // what GetMonthDay gives afterwards
        int outDayOrWeek, outDayInWeek, outMonth;
        bool outFinal;
    };
    // Under rule 0 the day must be 1–31, and yearly schedules also need a month of 1–12. Under
    // rule 1 the week must be 1–5 and the weekday 0–6, unless the final week is set. With the
    // final week set, the week argument is not checked or shown. A refused set leaves the stored
    // zeros. Rule 2 is accepted but takes no day, and a refused rule leaves rule 0.
    const Case cases[] = {
        {"monthly day 31", 3, 0, true, 31, 0, 0, false, true, 31, -7, -7, false},
        {"monthly day 0", 3, 0, true, 0, 0, 0, false, false, 0, -7, -7, false},
        {"monthly day 32", 3, 0, true, 32, 0, 0, false, false, 0, -7, -7, false},
        {"yearly month 0", 4, 0, true, 31, 0, 0, false, false, 0, -7, 0, false},
        {"yearly month 2", 4, 0, true, 31, 0, 2, false, true, 31, -7, 2, false},
        {"yearly month 13", 4, 0, true, 3, 0, 13, false, false, 0, -7, 0, false},
        {"second Tuesday", 3, 1, true, 2, 2, 0, false, true, 2, 2, -7, false},
        {"week 6", 3, 1, true, 6, 2, 0, false, false, 0, 0, -7, false},
        {"week 0", 3, 1, true, 0, 2, 0, false, false, 0, 0, -7, false},
        {"weekday 7", 3, 1, true, 1, 7, 0, false, false, 0, 0, -7, false},
        {"weekday -1", 3, 1, true, 1, -1, 0, false, false, 0, 0, -7, false},
        {"last Saturday, week 0", 3, 1, true, 0, 6, 0, true, true, -7, 6, -7, true},
        {"last Friday of May", 4, 1, true, 9, 5, 5, true, true, -7, 5, 5, true},
        {"rule 2", 3, 2, true, 1, 1, 0, false, false, 0, -7, -7, false},
        {"rule -1 refused", 3, -1, false, 1, 0, 0, false, true, 1, -7, -7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSchedule schedule;
        schedule.SetKind(c.kind);
        EXPECT_EQ(schedule.SetMonthlyRule(c.rule), c.ruleAccepted);
        // A refused rule leaves 0. So monthly and yearly schedules start at rule 0, while the
        // weekly default shows -1.
        EXPECT_EQ(schedule.GetMonthlyRule(), c.ruleAccepted ? c.rule : 0);
        EXPECT_EQ(schedule.SetMonthDay(c.dayOrWeek, c.dayInWeek, c.month, c.finalWeek), c.accepted);
        int dayOrWeek = -7, dayInWeek = -7, month = -7;
        // Starts true so that a false result proves the getter wrote it.
        bool finalWeek = true;
        ASSERT_TRUE(schedule.GetMonthDay(&dayOrWeek, &dayInWeek, &month, &finalWeek));
        EXPECT_EQ(dayOrWeek, c.outDayOrWeek);
        EXPECT_EQ(dayInWeek, c.outDayInWeek);
        EXPECT_EQ(month, c.outMonth);
        EXPECT_EQ(finalWeek, c.outFinal);
    }

    // The final week keeps the week stored before it.
    CSchedule schedule;
    schedule.SetKind(3);
    ASSERT_TRUE(schedule.SetMonthlyRule(1));
    ASSERT_TRUE(schedule.SetMonthDay(3, 1, 0, false));
    ASSERT_TRUE(schedule.SetMonthDay(0, 4, 0, true));
    // With the final week set, week 9 is accepted and does not replace the stored week 3.
    ASSERT_TRUE(schedule.SetMonthDay(9, 4, 0, true));
    ASSERT_TRUE(schedule.SetMonthlyRule(0)); // under rule 0 the week shows again
    int dayOrWeek = -7;
    ASSERT_TRUE(schedule.GetMonthDay(&dayOrWeek, nullptr, nullptr, nullptr));
    EXPECT_EQ(dayOrWeek, 3);

    // Kinds without a day rule refuse both.
    for (int kind : {0, 1, 2, 5}) {
        CSchedule other;
        other.SetKind(kind);
        EXPECT_FALSE(other.SetMonthlyRule(0));
        EXPECT_FALSE(other.SetMonthDay(1, 1, 1, false));
        int out = -7;
        // For these kinds GetMonthDay also fails and leaves its outputs unwritten.
        EXPECT_FALSE(other.GetMonthDay(&out, &out, &out, nullptr));
        EXPECT_EQ(out, -7);
    }
}

// Weekdays count from 0 for Sunday, so 3 March 2024 is the first weekday 0. Here n = 5 and weekday
// 4 give 29 February 2024, while February 2024 has only four weekday-5 days, so that call is null.
// March 2024 ends on a weekday 0.
TEST(ScheduleTest, WeekdayHelpersEdges)
{
    const CSchedule schedule;
    EXPECT_EQ(schedule.NthWeekdayOfMonth(2024, 2, 5, 4), QDate(2024, 2, 29));
    EXPECT_TRUE(schedule.NthWeekdayOfMonth(2024, 2, 5, 5).isNull());
    EXPECT_EQ(schedule.LastWeekdayOfMonth(2024, 3, 0), QDate(2024, 3, 31));
    EXPECT_EQ(schedule.NthWeekdayOfMonth(2024, 3, 1, 0), QDate(2024, 3, 3));
    // Arguments out of range give a null date.
    struct Case {
        int year, month, n, weekday;
    };
    // Valid ranges are month 1–12, n 1–5 and weekday 0–6. Year -1, and any value outside these
    // ranges, gives a null date.
    for (const Case& c : {Case{2024, 3, 0, 0}, Case{2024, 3, -1, 0}, Case{2024, 3, 6, 0}, Case{2024, 13, 1, 0},
                          Case{2024, 0, 1, 0}, Case{-1, 3, 1, 0}, Case{2024, 3, 1, 7}, Case{2024, 3, 1, -1},
                          Case{2024, 3, 1, -100}}) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << " n " << c.n << " wd " << c.weekday);
        EXPECT_TRUE(CSchedule::NthWeekday(c.year, c.month, c.n, c.weekday).isNull());
        // LastWeekday takes no n, so it is checked only in the cases where n is valid and another
        // argument is bad.
        if (c.n == 1) {
            EXPECT_TRUE(CSchedule::LastWeekday(c.year, c.month, c.weekday).isNull());
        }
    }
}

TEST(ScheduleTest, WeekdayHelpersEqualPythonCalendar)
{
    // The script prints one line for each year, month and weekday from 1990 to 2040 inclusive: 51
    // · 12 · 7 = 4284 lines. Each line has nine fields: year, month, weekday, the day of the first
    // to fifth such weekday ("-" where there is none), and the day of the last one.
    const std::vector<std::string> lines = xatest::RunAgentOracle(XA_AGENT_ORACLES, "weekdays.py", {"1990", "2040"});
    ASSERT_EQ(lines.size(), 51u * 12u * 7u);
    const CSchedule schedule;
    for (const std::string& line : lines) {
        const QStringList fields = QString::fromStdString(line).split(' ');
        ASSERT_EQ(fields.size(), 9) << line;
        const int year = fields[0].toInt(), month = fields[1].toInt(), weekday = fields[2].toInt();
        for (int n = 1; n <= 5; ++n) {
            const QDate got = schedule.NthWeekdayOfMonth(year, month, n, weekday);
            const QString want = fields[2 + n];
            if (want == "-")
                EXPECT_TRUE(got.isNull()) << line << " n " << n;
            else
                EXPECT_EQ(got, QDate(year, month, want.toInt())) << line << " n " << n;
        }
        EXPECT_EQ(schedule.LastWeekdayOfMonth(year, month, weekday), QDate(year, month, fields[8].toInt())) << line;
    }
}

} // namespace
