#pragma once
// The period record both detectors keep and hand out, the play position a
// handler asks about, and the range query they share.
#include <QList>

#include <cstdint>
#include <vector>

#include "agent/api/AgentTypes.h"

// A failover period: `serverId` is the failover server that served it,
// `sourceServerId` and `deviceId` are 0. A stream switch stretch: `serverId`
// the server, `sourceServerId` the device and `deviceId` the recording-log
// kind. `end` 0 marks a period still open. The station copies these records
// as they are, so the layout stays five 64-bit fields.
struct SFailoverPeriod {
    quint64 serverId = 0;
    quint64 sourceServerId = 0;
    quint64 deviceId = 0;
    time64_t start = 0;
    time64_t end = 0;

    bool operator==(const SFailoverPeriod&) const = default;
};
static_assert(sizeof(SFailoverPeriod) == 40);

// Where a handler stands: the position shown (or now), the play rate and
// whether time runs backward (non-zero).
struct STimePoint {
    time64_t position = 0;
    double speed = 1.0;
    qint32 backward = 0;
};

// The periods of `periods` (in ascending start order) that fall into
// [start, end], clipped to it; an open period counts as ending at `end`.
// Start and end both 0 return every period unchanged; start after end
// returns none.
std::vector<SFailoverPeriod> PeriodsInRange(const QList<SFailoverPeriod>& periods, time64_t start, time64_t end);
