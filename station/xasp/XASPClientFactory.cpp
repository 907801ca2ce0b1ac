#include "station/xasp/XASPClientFactory.h"

#include "station/bridge/IXaAgentFacadeCache.h"
#include "station/command/MatrixServerSlot.h"
#include "xasp/XASPClient.h"

void CXASPClientFactory::CreateClient(const ServerClientSpec& server, SlotClient& client)
{
    if (server.serverType != kAgentServerType) {
        client.Reset(new CXASPClient);
        return;
    }
    IXASPClient* facade = m_facadeCache != nullptr
        ? m_facadeCache->GetFacade(server.host, server.port, server.userName, server.password)
        : nullptr;
    // The slot only borrows a facade: SlotClient drops the cache's clients
    // without deleting them.
    client.Reset(facade);
}
