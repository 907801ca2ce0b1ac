#pragma once
// Small value types shared by every agent and by the station.
#include <cstdint>

// A server time stamp: 100-ns ticks since 1601-01-01 00:00:00 UTC.
using time64_t = int64_t;

// One device of a server: the pair (server id, device id).
struct SDeviceIDItem {
    uint64_t serverId = 0;
    uint64_t deviceId = 0;

    bool operator==(const SDeviceIDItem&) const = default;
};
