#pragma once
// An analytics (IVS) server's agent as the management agent and the device
// manager see it: a server agent whose id names the server.
#include "agent/api/IServerAgent.h"

class IIVSServerAgent : public virtual IServerAgent {
};
