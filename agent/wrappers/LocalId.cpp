/*
 * Returns the counter's value before the increment, so the first id equals the starting time.
 */
#include "agent/wrappers/LocalId.h"

#include <atomic>
#include <ctime>

namespace xawrappers {

uint64_t NextLocalId()
{
    static std::atomic<uint64_t> counter{static_cast<uint64_t>(std::time(nullptr))};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

} // namespace xawrappers
