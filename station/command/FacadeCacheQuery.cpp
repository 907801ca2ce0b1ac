/*
 * Keeps the installed cache in one atomic pointer, so installing and asking from different threads
 * needs no lock; a null client answers false.
 */
#include "station/command/FacadeCacheQuery.h"

#include <atomic>

namespace {

std::atomic<const IFacadeCacheQuery*> g_facadeCache{nullptr};

} // namespace

void SetFacadeCacheQuery(const IFacadeCacheQuery* cache)
{
    g_facadeCache.store(cache);
}

bool IsFacadeCacheClient(const IXASPClient* client)
{
    const IFacadeCacheQuery* cache = g_facadeCache.load();
    return cache != nullptr && client != nullptr && cache->Contains(client);
}
