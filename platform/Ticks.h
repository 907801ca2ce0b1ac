#pragma once
// Millisecond tick counter in the manner of GetTickCount: CLOCK_MONOTONIC cut to
// 32 bits. It wraps after about 49.7 days, so ticks are only ever compared by
// their unsigned difference.
#include <cstdint>
#include <functional>

namespace platform {

uint32_t TickCount();

// Milliseconds from `then` to `now`, correct across one wrap.
inline uint32_t TicksSince(uint32_t then, uint32_t now) { return now - then; }
// Whether tick `a` comes before tick `b`: a difference of more than half the
// range counts as `a` being the later one (as TCP compares its sequence
// numbers), so a tick stored just after another was read never looks old.
inline bool TickIsBefore(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

// A replaceable clock for objects whose time-outs tests must drive.
using TickSource = std::function<uint32_t()>;
inline TickSource SystemTicks() { return &TickCount; }

} // namespace platform
