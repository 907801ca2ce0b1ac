#pragma once
// The log records the server agents hand to their log listeners and the
// device manager keeps in its log cache: recorded periods and event log
// entries of one device.
#include <array>
#include <cstdint>

#include "agent/api/AgentTypes.h"

// One recorded period. `serverId` is the server that served the recording
// (a failover server while it stood in); the two values are carried as the
// server sent them, and periods that touch are joined only when their second
// values are equal.
struct SRecordingLogEntry {
    uint64_t serverId = 0;
    time64_t start = 0;
    int64_t length = 0; // in time64_t ticks
    uint32_t value1 = 0;
    uint32_t value2 = 0;

    time64_t End() const { return start + length; }
    bool operator==(const SRecordingLogEntry&) const = default;
};

// One event log entry; the last eight bytes are the server's and are kept as
// they came.
struct SEventLogEntry {
    uint64_t id = 0;
    time64_t time = 0;
    std::array<uint8_t, 8> data{};

    bool operator==(const SEventLogEntry&) const = default;
};
