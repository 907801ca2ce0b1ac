#pragma once
// A metadata server's agent as the management agent and the device manager
// see it: the server's plug-in table, which names the kinds of metadata
// sources the server can record.
#include <string>

#include "agent/api/IServerAgent.h"

class IMetadataServerAgent : public virtual IServerAgent {
public:
    // Whether the plug-in table holds that kind text.
    virtual bool HasPluginInfo(const std::string& kind) const = 0;
};
