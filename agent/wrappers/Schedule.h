/*
 * Declares the schedule record. Its fields hold every kind's data at once, and the methods decide
 * which parts apply. Each instance date method forwards to a static helper. The monthly rule
 * selects whether m_dayOrWeek holds a day of the month or a week number.
 */
#pragma once
// A calendar schedule of the management server. A plain record, safe to copy;
// NthWeekdayOfMonth, LastWeekdayOfMonth and GetKindName do not depend on the
// object and have static forms.
#include <QHash>

#include "agent/api/ISchedule.h"

class CSchedule : public ISchedule {
public:
    CSchedule() = default;
    CSchedule(const CSchedule&) = default;
    CSchedule& operator=(const CSchedule&) = default;

    bool SetId(uint64_t id) override;
    uint64_t GetId() const override { return m_id; }
    bool SetMode(int mode) override;
    int GetMode() const override { return m_mode; }
    bool SetKind(int kind) override;
    int GetKind() const override { return m_kind; }
    void SetTimeRanges(int key, const QList<SScheduleTimeRange>& ranges) override;
    QList<SScheduleTimeRange> GetTimeRanges(int key) const override;
    void ClearTimeRanges() override { m_timeRanges.clear(); }
    bool HasTimeRangesFor(const QList<int>& keys) const override;
    bool HasTimeRanges() const override;
    bool SetSpecificDays(const QList<QDate>& days) override;
    QList<QDate> GetSpecificDays() const override;
    bool SetMonthlyRule(int rule) override;
    int GetMonthlyRule() const override;
    bool SetMonthDay(int dayOrWeek, int dayInWeek, int month, bool finalWeek) override;
    bool GetMonthDay(int* dayOrWeek, int* dayInWeek, int* month, bool* finalWeek) const override;
    // Forwards to the static form; no member is read.
    QDate NthWeekdayOfMonth(int year, int month, int n, int weekday) const override
    {
        return NthWeekday(year, month, n, weekday);
    }
    QDate LastWeekdayOfMonth(int year, int month, int weekday) const override
    {
        return LastWeekday(year, month, weekday);
    }
    QString GetKindName(int kind) const override { return KindName(kind); }
    void SetName(const QString& name) override { m_name = name; }
    QString GetName() const override { return m_name; }
    ~CSchedule() override = default;

    // Weekdays count 0 Sunday to 6 Saturday; a weekday outside 0-6 gives a
    // null date.
    static QDate NthWeekday(int year, int month, int n, int weekday);
    static QDate LastWeekday(int year, int month, int weekday);
    static QString KindName(int kind);

private:
    // Gates every monthly-rule and month-day setter and getter.
    bool IsMonthlyOrYearly() const { return m_kind == KindMonthly || m_kind == KindYearly; }

    uint64_t m_id = 0;
    int32_t m_mode = 1;
    int32_t m_kind = KindWeekly;
    // Keyed by the day key passed to SetTimeRanges; GetTimeRanges filters by kind on read.
    QHash<int32_t, QList<SScheduleTimeRange>> m_timeRanges;
    // Kept sorted by SetSpecificDays.
    QList<QDate> m_specificDays;
    int32_t m_monthlyRule = RuleDayOfMonth;
    // 1-31 under RuleDayOfMonth, and 1-5 under RuleWeekdayOfWeek when m_finalWeek is false.
    int32_t m_dayOrWeek = 0;
    // 0-6, checked only under RuleWeekdayOfWeek.
    int32_t m_dayInWeek = 0;
    // 1-12; set and reported only for KindYearly.
    int32_t m_month = 0;
    // When true, GetMonthDay does not report m_dayOrWeek under the weekday rule.
    bool m_finalWeek = false;
    QString m_name;
};
