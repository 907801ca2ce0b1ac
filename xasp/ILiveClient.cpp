#include "xasp/ILiveClient.h"

#include <atomic>

namespace {

// Read on every decoder thread for every picture, written once at start-up.
std::atomic<LiveClientHolderCheck> g_holderCheck{nullptr};

} // namespace

LiveClientHolderCheck SetLiveClientHolderCheck(LiveClientHolderCheck check)
{
    return g_holderCheck.exchange(check);
}

LiveClientHolderCheck GetLiveClientHolderCheck()
{
    return g_holderCheck.load();
}
