#pragma once
// What every session of the engine hands to its callbacks: the time of a
// frame and counted frame objects.
#include <cstddef>
#include <cstdint>
#include <thread>

#include "agent/api/AgentTypes.h"
#include "agent/api/RefcntPointer.h"

namespace xaengine {

// Now in ticks of 100 ns since 1601-01-01.
time64_t Now();

// A holder of a new object holding a copy of `size` bytes. The object is
// counted atomically and carries one count of this library's handle, closed
// by the holder that drops its last reference, so the library stays mapped
// while any of its objects lives.
SysUtils::RefcntPointer MakeHolder(const uint8_t* data, size_t size);

// Waits for an engine thread to end; from that thread itself (a callback
// releasing its own object) it is let go instead.
void JoinUnlessSelf(std::thread& thread);

} // namespace xaengine
