#pragma once
// Where the bridge takes "the current local time" from. The text session's
// keep-alive and silence rules and the point-of-sale scrolling and time-outs
// run on it; tests replace it with a clock they move by hand.
#include <functional>

#include "common/FileDateTime.h"

using LocalTimeSource = std::function<CFileDateTime()>;

// The local clock of the process.
inline LocalTimeSource SystemLocalTime()
{
    return [] {
        CFileDateTime now(0);
        now.SetToLocalNow();
        return now;
    };
}

// Whole seconds from `then` to `now`, rounded down; 0 when either is not a
// valid time.
inline int64_t WholeSecondsBetween(const CFileDateTime& then, const CFileDateTime& now)
{
    if (then.GetStatus() != DateTimeStatus::Valid || now.GetStatus() != DateTimeStatus::Valid)
        return 0;
    const int64_t ticks = now.GetTicks() - then.GetTicks();
    // Rounded down also for a clock that went back.
    return ticks >= 0 ? ticks / kTicksPerSecond : -((-ticks + kTicksPerSecond - 1) / kTicksPerSecond);
}
