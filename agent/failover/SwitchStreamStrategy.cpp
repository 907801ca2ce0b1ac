/*
 * Decides, for one play position and one period, whether the position lies in the period, is about
 * to leave it, or is about to reach it. It looks ahead over a window scaled by the speed, in the
 * direction of play.
 */
#include "agent/failover/SwitchStreamStrategy.h"

#include "agent/core/Time64.h"

int PreconnectDefaultStrategy::Decide(const STimePoint& point, const SFailoverPeriod& period)
{
    // The window in time64 ticks is 120 s times the speed, so at speed 2 it covers 240 s of
    // recording.
    const auto window = static_cast<int64_t>(point.speed * kWindowSeconds * static_cast<double>(kTime64TicksPerSecond));
    const time64_t t = point.position;
    const time64_t s = period.start;
    const time64_t e = period.end;
    const bool backward = point.backward != 0;
    // An end of zero counts as an open period that the position never leaves.
    const bool inside = t >= s && (e == 0 || t < e);
    if (inside) {
        if (!backward) {
            if (t >= e) // an open period has no far end
                return kSwitchInside;
            return t + window >= e ? kSwitchLeaving : kSwitchInside;
        }
        if (s >= t)
            return kSwitchInside;
        return s + window >= t ? kSwitchLeaving : kSwitchInside;
    }
    if (!backward) {
        if (t >= s)
            return kSwitchNone;
        return t + window >= s ? kSwitchComing : kSwitchNone;
    }
    if (e >= t)
        return kSwitchNone;
    return e + window >= t ? kSwitchComing : kSwitchNone;
}
