/*
 * Answers which server served a device over a time range: the range is cut at the period
 * boundaries a failover or switch-stream detector reports, and each piece is tagged by whether it
 * lies inside a period. The resolvers only fetch the detector's periods and pass them to the split
 * functions. A mutex-guarded counter keeps the failover detector suspended while any caller holds
 * a begin without its matching end.
 */
#include "agent/session/FailoverSegments.h"

#include <QMutexLocker>

#include "agent/failover/FailoverDetector.h"
#include "agent/failover/SwitchStreamDetector.h"

namespace {

// Starts with the range start, adds each period start after it and each period end before the
// range end, then the range end. Example: periods [10,20] and [30,40] over [0,50] give
// 0,10,20,30,40,50.
std::vector<time64_t> Boundaries(const std::vector<SFailoverPeriod>& periods, time64_t start, time64_t end)
{
    std::vector<time64_t> boundaries{start};
    for (const SFailoverPeriod& period : periods) {
        if (period.start > start)
            boundaries.push_back(period.start);
        if (period.end < end)
            boundaries.push_back(period.end);
    }
    boundaries.push_back(end);
    return boundaries;
}

bool StartsInside(const std::vector<SFailoverPeriod>& periods, time64_t start)
{
    return !periods.empty() && periods.front().start <= start;
}

} // namespace

std::vector<SFailoverSegment> SplitByFailoverPeriods(const std::vector<SFailoverPeriod>& periods,
                                                   quint64 recordingServerId, quint64 deviceId, time64_t start,
                                                   time64_t end)
{
    std::vector<SFailoverSegment> segments;
    if (start > end)
        return segments;
    const std::vector<time64_t> boundaries = Boundaries(periods, start, end);
    bool inside = StartsInside(periods, start);
    // Index of the period the next inside segment belongs to; it moves on after each inside step.
    size_t k = 0;
    // Example: periods [10,20] and [20,30] over [0,50] give boundaries 0,10,20,20,30,50; the empty
    // 20–20 step is an outside one, so 20–30 is inside and goes to the second period's server.
    for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
        if (boundaries[i] != boundaries[i + 1]) {
            // Periods that overlap (which the detector does not keep) could
            // run the index past the list: the recording server serves then.
            const quint64 serving = inside && k < periods.size() ? periods[k].serverId : recordingServerId;
            segments.push_back({recordingServerId, serving, deviceId, static_cast<quint64>(boundaries[i]),
                              static_cast<quint64>(boundaries[i + 1])});
        }
        if (inside)
            ++k;
        inside = !inside;
    }
    return segments;
}

std::vector<SFailoverPeriod> SplitBySwitchPeriods(const std::vector<SFailoverPeriod>& periods, quint64 serverId,
                                                  quint64 deviceId, time64_t start, time64_t end)
{
    std::vector<SFailoverPeriod> segments;
    if (start > end)
        return segments;
    const std::vector<time64_t> boundaries = Boundaries(periods, start, end);
    bool inside = StartsInside(periods, start);
    for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
        // Every inside segment takes the first stretch's deviceId, whichever stretch it falls in.
        if (boundaries[i] != boundaries[i + 1])
            segments.push_back({serverId, deviceId, inside ? periods.front().deviceId : 0, boundaries[i],
                              boundaries[i + 1]});
        inside = !inside;
    }
    return segments;
}

std::vector<SFailoverSegment> ResolveFailover(CFailoverDetector& detector, quint64 recordingServerId,
                                            quint64 deviceId, time64_t start, time64_t end)
{
    return SplitByFailoverPeriods(detector.GetFailoverPeriods(recordingServerId, start, end), recordingServerId,
                                  deviceId, start, end);
}

std::vector<SFailoverPeriod> ResolveSwitchStream(CSwitchStreamDetector& detector, quint64 serverId,
                                                 quint64 deviceId, time64_t start, time64_t end)
{
    return SplitBySwitchPeriods(detector.GetSwitchPeriods(serverId, deviceId, start, end), serverId, deviceId,
                                start, end);
}

void CFailoverSuspendCounter::Change(bool begin)
{
    QMutexLocker lock(&m_mutex);
    // A count below zero is also not zero and keeps the detector suspended; Suspend is called
    // again on every change that leaves the count nonzero.
    m_count += begin ? 1 : -1;
    if (m_count != 0)
        m_detector.Suspend();
    else
        m_detector.Resume();
}

int CFailoverSuspendCounter::Count()
{
    QMutexLocker lock(&m_mutex);
    return m_count;
}
