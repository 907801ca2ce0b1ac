/*
 * Implements the calendar schedule. The kind decides which stored parts are visible: time ranges
 * for some keys, specific days, and the monthly rule with its day fields. Setters for a part
 * outside the current kind fail, and getters return an empty or -1 value. The static helpers
 * compute weekday dates within a month from QDate arithmetic alone.
 */
#include "agent/wrappers/Schedule.h"

#include <QObject>

#include <algorithm>
#include <array>

bool CSchedule::SetId(uint64_t id)
{
    m_id = id;
    return true;
}

bool CSchedule::SetMode(int mode)
{
    m_mode = mode;
    return true;
}

bool CSchedule::SetKind(int kind)
{
    m_kind = kind;
    return true;
}

void CSchedule::SetTimeRanges(int key, const QList<SScheduleTimeRange>& ranges)
{
    // A key not yet present with an empty list is not inserted. An existing key is overwritten
    // even by an empty list, which stays stored rather than removed. Comparing first avoids a
    // write, and so a detach of the shared hash, when nothing changes.
    const auto stored = m_timeRanges.constFind(key);
    if (stored == m_timeRanges.cend()) {
        if (!ranges.isEmpty())
            m_timeRanges.insert(key, ranges);
        return;
    }
    if (*stored != ranges)
        m_timeRanges.insert(key, ranges);
}

QList<SScheduleTimeRange> CSchedule::GetTimeRanges(int key) const
{
    bool answered = true;
    // Ranges stay stored whatever the kind; only this read hides them, so switching the kind back
    // shows them again.
    if (key == KeyNext)
        answered = m_kind != KindDaily && m_kind != KindWeekly;
    else if (key >= KeyMonday && key <= KeySaturday)
        answered = m_kind == KindWeekly;
    if (!answered)
        return {};
    return m_timeRanges.value(key);
}

bool CSchedule::HasTimeRangesFor(const QList<int>& keys) const
{
    return std::any_of(keys.cbegin(), keys.cend(), [this](int key) { return !GetTimeRanges(key).isEmpty(); });
}

bool CSchedule::HasTimeRanges() const
{
    // Goes through GetTimeRanges, so ranges hidden by the current kind do not count.
    return HasTimeRangesFor({0, 1, 2, 3, 4, 5, 6, 7});
}

bool CSchedule::SetSpecificDays(const QList<QDate>& days)
{
    if (m_kind != KindSpecificDay)
        return false;
    // Duplicates are kept; only the order changes.
    QList<QDate> sorted = days;
    std::sort(sorted.begin(), sorted.end());
    if (sorted != m_specificDays)
        m_specificDays = sorted;
    return true;
}

QList<QDate> CSchedule::GetSpecificDays() const
{
    return m_kind == KindSpecificDay ? m_specificDays : QList<QDate>{};
}

bool CSchedule::SetMonthlyRule(int rule)
{
    // -1 is refused because GetMonthlyRule uses it to mean "not monthly or yearly". Other values
    // are accepted, but SetMonthDay then fails for any rule it does not handle.
    if (rule == -1 || !IsMonthlyOrYearly())
        return false;
    m_monthlyRule = rule;
    return true;
}

int CSchedule::GetMonthlyRule() const
{
    return IsMonthlyOrYearly() ? m_monthlyRule : -1;
}

bool CSchedule::SetMonthDay(int dayOrWeek, int dayInWeek, int month, bool finalWeek)
{
    if (!IsMonthlyOrYearly())
        return false;
    // Every check comes before any store, so a failed call leaves all fields unchanged.
    if (m_kind == KindYearly && (month < 1 || month > 12))
        return false;
    if (m_monthlyRule == RuleDayOfMonth) {
        // Only 1-31 is checked, not the month's real length.
        if (dayOrWeek < 1 || dayOrWeek > 31)
            return false;
        m_dayOrWeek = dayOrWeek;
    } else if (m_monthlyRule == RuleWeekdayOfWeek) {
        // The unsigned cast folds both bounds into one test: -1 becomes 4294967295, which is above
        // 6. With finalWeek set, dayOrWeek is neither checked nor stored, and the earlier value is
        // kept.
        if (static_cast<unsigned>(dayInWeek) > 6 || (!finalWeek && (dayOrWeek < 1 || dayOrWeek > 5)))
            return false;
        m_dayInWeek = dayInWeek;
        m_finalWeek = finalWeek;
        if (!finalWeek)
            m_dayOrWeek = dayOrWeek;
    } else {
        return false;
    }
    if (m_kind == KindYearly)
        m_month = month;
    return true;
}

bool CSchedule::GetMonthDay(int* dayOrWeek, int* dayInWeek, int* month, bool* finalWeek) const
{
    if (!IsMonthlyOrYearly())
        return false;
    const bool weekdayRule = m_monthlyRule == RuleWeekdayOfWeek;
    // Outputs that do not apply to the rule or kind are not written, so callers should initialise
    // them.
    if (dayOrWeek && !(weekdayRule && m_finalWeek))
        *dayOrWeek = m_dayOrWeek;
    if (finalWeek)
        *finalWeek = m_finalWeek;
    if (dayInWeek && weekdayRule)
        *dayInWeek = m_dayInWeek;
    if (month && m_kind == KindYearly)
        *month = m_month;
    return true;
}

QDate CSchedule::NthWeekday(int year, int month, int n, int weekday)
{
    const QDate first(year, month, 1);
    // An invalid first day covers a month outside 1-12.
    if (year < 0 || !first.isValid() || n < 0 || weekday < 0 || weekday > 6)
        return {};
    // The first seven days of the month by weekday, Sunday at index 0.
    std::array<QDate, 7> firstWeek;
    for (int i = 0; i < 7; ++i) {
        const QDate day = first.addDays(i);
        // dayOfWeek counts Monday 1 to Sunday 7, so % 7 moves Sunday to 0. In March 2024, the 1st
        // is a Friday, so index 1 holds Monday the 4th.
        firstWeek[static_cast<size_t>(day.dayOfWeek() % 7)] = day;
    }
    // The second Monday of March 2024 is the 4th plus 7, which is the 11th. A fifth Monday would
    // be April 1, which falls outside the month and gives a null date. n = 0 always steps back
    // into the previous month.
    const QDate result = firstWeek[static_cast<size_t>(weekday)].addDays(7LL * (n - 1));
    if (result.year() != year || result.month() != month)
        return {};
    return result;
}

QDate CSchedule::LastWeekday(int year, int month, int weekday)
{
    const QDate fourth = NthWeekday(year, month, 4, weekday);
    if (fourth.isNull())
        return {};
    // A fourth occurrence always exists, on days 22-28. In February 2024 (29 days), the fourth
    // Thursday is the 22nd. Since 22 + 7 is not above 29, the fifth Thursday, the 29th, is
    // returned.
    if (fourth.daysInMonth() < fourth.day() + 7)
        return fourth;
    return NthWeekday(year, month, 5, weekday);
}

QString CSchedule::KindName(int kind)
{
    // Translated once, on first use.
    static const std::array<QString, 5> names{QObject::tr("Specific Day"), QObject::tr("Daily"),
                                              QObject::tr("Weekly"), QObject::tr("Monthly"),
                                              QObject::tr("Yearly")};
    // A later change of UI language is not reflected, because the names were fixed on the first
    // call.
    if (kind < 0 || kind >= static_cast<int>(names.size()))
        return {};
    return names[static_cast<size_t>(kind)];
}
