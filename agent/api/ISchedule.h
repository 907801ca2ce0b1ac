#pragma once
// A named calendar schedule of the management server: its kind, the time
// ranges of each day key, its specific dates and its monthly or yearly day
// rule, with two date helpers.
#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>

// Minutes of one day: `start` is the first minute counted from midnight
// (0 to 1439), `length` the number of minutes.
struct SScheduleTimeRange {
    int32_t start = 0;
    int32_t length = 0;

    bool operator==(const SScheduleTimeRange&) const = default;
};

class ISchedule {
public:
    // Kinds.
    enum { KindSpecificDay = 0, KindDaily = 1, KindWeekly = 2, KindMonthly = 3, KindYearly = 4 };
    // Monthly and yearly rules.
    enum { RuleDayOfMonth = 0, RuleWeekdayOfWeek = 1 };
    // Day keys of the time range table: 0 the server's day list (every kind),
    // 1 its next list (specific-day, monthly and yearly schedules), 2 to 7
    // Monday to Saturday (weekly schedules).
    enum { KeyDays = 0, KeyNext = 1, KeyMonday = 2, KeySaturday = 7 };

    virtual bool SetId(uint64_t id) = 0;
    virtual uint64_t GetId() const = 0;
    // Kept for the caller; the schedule does not use it.
    virtual bool SetMode(int mode) = 0;
    virtual int GetMode() const = 0;
    virtual bool SetKind(int kind) = 0;
    virtual int GetKind() const = 0;
    // Stores the list under the key; an empty list adds no key.
    virtual void SetTimeRanges(int key, const QList<SScheduleTimeRange>& ranges) = 0;
    // Key 1 answers only for kinds other than daily and weekly, keys 2 to 7
    // only for weekly schedules, every other key always; a key that does not
    // answer gives an empty list.
    virtual QList<SScheduleTimeRange> GetTimeRanges(int key) const = 0;
    virtual void ClearTimeRanges() = 0;
    // True when any of the keys answers a non-empty list.
    virtual bool HasTimeRangesFor(const QList<int>& keys) const = 0;
    // HasTimeRangesFor with the keys 0 to 7.
    virtual bool HasTimeRanges() const = 0;
    // False unless the kind is 0; stores the dates sorted ascending.
    virtual bool SetSpecificDays(const QList<QDate>& days) = 0;
    // The dates of a kind-0 schedule; empty for the other kinds.
    virtual QList<QDate> GetSpecificDays() const = 0;
    // False for -1 and for kinds other than monthly and yearly.
    virtual bool SetMonthlyRule(int rule) = 0;
    // The rule of a monthly or yearly schedule, else -1.
    virtual int GetMonthlyRule() const = 0;
    // The day under the stored rule: rule 0 takes the day of the month
    // (1-31); rule 1 the weekday (0 Sunday to 6 Saturday) and either the week
    // of the month (1-5) or finalWeek (the last such weekday); yearly
    // schedules also take the month (1-12). False when a value does not fit.
    virtual bool SetMonthDay(int dayOrWeek, int dayInWeek, int month, bool finalWeek) = 0;
    // False unless monthly or yearly. Fills each given pointer that applies:
    // dayOrWeek unless rule 1 with finalWeek set, finalWeek always,
    // dayInWeek under rule 1, month for yearly schedules.
    virtual bool GetMonthDay(int* dayOrWeek, int* dayInWeek, int* month, bool* finalWeek) const = 0;
    // The n-th (1-5) weekday (0 Sunday to 6 Saturday) of the month; a null
    // date when the month has none or an argument is out of range.
    virtual QDate NthWeekdayOfMonth(int year, int month, int n, int weekday) const = 0;
    // The last such weekday of the month; a null date for bad arguments.
    virtual QDate LastWeekdayOfMonth(int year, int month, int weekday) const = 0;
    // "Daily", "Weekly", "Monthly", "Yearly", "Specific Day" (translated), or
    // an empty text for other kinds.
    virtual QString GetKindName(int kind) const = 0;
    virtual void SetName(const QString& name) = 0;
    virtual QString GetName() const = 0;
    virtual ~ISchedule() = default;
};
