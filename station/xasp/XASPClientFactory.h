#pragma once
// The station's factory of server-slot clients: a server reached through the
// agent library ("Vorun/Brannic") gets the facade cache's logged-in facade,
// which stays the cache's; any other server a new XASP client, which the slot
// owns. The application hands it to the matrix server (SetClientFactory).
#include "station/command/IServerClientFactory.h"

class IXaAgentFacadeCache;

class CXASPClientFactory : public IServerClientFactory {
public:
    // Without a cache an agent-library server gets no client (its cells stay
    // flagged for reconnection).
    explicit CXASPClientFactory(IXaAgentFacadeCache* facadeCache = nullptr) : m_facadeCache(facadeCache) {}

    void CreateClient(const ServerClientSpec& server, SlotClient& client) override;

private:
    IXaAgentFacadeCache* m_facadeCache;
};
