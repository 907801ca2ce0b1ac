#pragma once
// How the event dispatcher centre answers "who served this time range": a
// device's range split into segments by the periods one of the detectors keeps,
// and the suspend counter the dispatchers feed while they read failover
// logs.
#include <QMutex>

#include <vector>

#include "agent/api/AgentTypes.h"
#include "agent/failover/FailoverPeriod.h"
#include "agent/servers/DeviceManager.h"

class CFailoverDetector;
class CSwitchStreamDetector;

// [start, end] split at the starts and ends of `periods` (ascending start
// order, clipped to the range as the detectors' queries answer them). Segments
// alternate between "inside a period" and "outside"; a range starting inside
// the first period begins with an inside segment. Empty segments are left out
// but still count in the alternation, so touching periods stay paired.
// The recording server serves outside the periods, the failover server of
// the period inside. A range with start after end has no segments.
std::vector<SFailoverSegment> SplitByFailoverPeriods(const std::vector<SFailoverPeriod>& periods,
                                                   quint64 recordingServerId, quint64 deviceId, time64_t start,
                                                   time64_t end);
// The same split over switch stretches: every segment names the server and,
// in `sourceServerId`, the device; `deviceId` holds the recording-log kind of
// the first stretch for segments inside a stretch, 0 outside.
std::vector<SFailoverPeriod> SplitBySwitchPeriods(const std::vector<SFailoverPeriod>& periods, quint64 serverId,
                                                  quint64 deviceId, time64_t start, time64_t end);

// The two resolvers as the device manager and the export controller take
// them, over the detector's own periods.
std::vector<SFailoverSegment> ResolveFailover(CFailoverDetector& detector, quint64 recordingServerId,
                                            quint64 deviceId, time64_t start, time64_t end);
std::vector<SFailoverPeriod> ResolveSwitchStream(CSwitchStreamDetector& detector, quint64 serverId,
                                                 quint64 deviceId, time64_t start, time64_t end);

// Several dispatchers suspend the failover detector while they read failover
// logs; it runs again only when every one has ended.
class CFailoverSuspendCounter {
public:
    explicit CFailoverSuspendCounter(CFailoverDetector& detector) : m_detector(detector) {}

    // Adds one (begin) or takes one away (end), then suspends the detector
    // while the count is not zero and resumes it when it is.
    void Change(bool begin);
    int Count();

private:
    CFailoverDetector& m_detector;
    QMutex m_mutex;
    int m_count = 0;
};
