// A library of ours that keeps a block in a global until it is unloaded and
// never frees it.
#include <cstdlib>

extern "C" {
__attribute__((visibility("default"))) void* g_xaTestHeld = nullptr;

__attribute__((visibility("default"))) void XaTestHoldMemory()
{
    g_xaTestHeld = std::malloc(4096);
}
}
