#include "common/ProcessHeap.h"

#include <malloc.h>

#include <cstdlib>

namespace {

// Arenas for the station's threads: enough that the decoder threads seldom
// wait for one another, few enough that their free memory is shared.
constexpr int kArenaCount = 4;

} // namespace

void ConfigureProcessHeap()
{
    if (std::getenv("MALLOC_ARENA_MAX") == nullptr)
        ::mallopt(M_ARENA_MAX, kArenaCount);
}

void ReturnFreeHeapMemory()
{
    ::malloc_trim(0);
}
