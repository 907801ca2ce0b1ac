/*
 * Frees or hands over a slot's server client; Reset deletes it through the saved deleter, except
 * facades the cache owns.
 */
#include "station/command/MatrixServerSlot.h"

#include "station/command/FacadeCacheQuery.h"

void SlotClient::Reset()
{
    // Saved first: Release clears the deleter too.
    void (*deleteClient)(IXASPClient*) = m_delete;
    IXASPClient* client = Release();
    if (client != nullptr && deleteClient != nullptr && !IsFacadeCacheClient(client))
        deleteClient(client);
}

IXASPClient* SlotClient::Release()
{
    IXASPClient* client = m_client;
    m_client = nullptr;
    m_delete = nullptr;
    return client;
}
