#pragma once
// Local ids of new layouts, carousels and view profiles: one process-wide
// 64-bit counter that starts at the time of its first use, in whole seconds
// since 1970, and counts up by one per id. It is atomic, so objects made on
// several threads still get distinct ids.
#include <cstdint>

namespace xawrappers {

uint64_t NextLocalId();

} // namespace xawrappers
