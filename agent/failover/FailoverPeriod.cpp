/*
 * Clips a list sorted by start to [start, end], stopping at the first period that starts after
 * `end`.
 */
#include "agent/failover/FailoverPeriod.h"

#include <algorithm>

std::vector<SFailoverPeriod> PeriodsInRange(const QList<SFailoverPeriod>& periods, time64_t start, time64_t end)
{
    std::vector<SFailoverPeriod> out;
    if (start > end)
        return out;
    if (start == 0 && end == 0)
        return {periods.begin(), periods.end()};
    for (const SFailoverPeriod& period : periods) {
        // An open period counts as ending at `end`: range [100, 500] turns period [300, 0] into
        // [300, 500].
        const time64_t periodEnd = period.end == 0 ? end : period.end;
        if (periodEnd < start)
            continue;
        if (period.start > end)
            break;
        SFailoverPeriod clipped = period;
        clipped.start = std::max(period.start, start);
        clipped.end = std::min(periodEnd, end);
        out.push_back(clipped);
    }
    return out;
}
