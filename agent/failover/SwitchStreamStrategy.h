#pragma once
// When a play position lies in a period, or close enough to one that its
// stream should be made ready: the answer of `Decide`.
#include <cstdint>

#include "agent/failover/FailoverPeriod.h"

// The answers of `Decide`.
enum ESwitchDecision : int {
    kSwitchNone = 0,      // neither in the period nor near it
    kSwitchInside = 1,    // the position lies in the period
    kSwitchComing = 2,    // the period's near end lies within the window ahead
    kSwitchLeaving = 3,   // inside, and the period's far end lies within the window
};

class ISwitchStreamStrategy {
public:
    virtual int Decide(const STimePoint& point, const SFailoverPeriod& period) = 0;

protected:
    ~ISwitchStreamStrategy() = default;
};

// Two minutes of play ahead (scaled by the speed) are looked at, in the
// direction of play.
class PreconnectDefaultStrategy final : public ISwitchStreamStrategy {
public:
    static constexpr double kWindowSeconds = 2.0 * 60.0;

    int Decide(const STimePoint& point, const SFailoverPeriod& period) override;
};
