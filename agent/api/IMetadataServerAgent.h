#pragma once
// A metadata server's agent as the management agent and the device manager
// see it: the server's plug-in table, which names the kinds of metadata
// sources the server can record, and what the management server tells of
// its source nodes (tags and display options, by plug-in node id).
#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "agent/api/IServerAgent.h"

class IMetadataServerAgent : public virtual IServerAgent {
public:
    // Whether the plug-in table holds that kind text.
    virtual bool HasPluginInfo(const std::string& kind) const = 0;
    // Replaces the plug-in table (plug-in id to display name) with a copy.
    virtual void SetPluginInfoMap(const std::map<std::string, std::string>& plugins) = 0;
    // Stores a source node's tags (name, format 0, 1 or -1), replacing
    // earlier ones.
    virtual void SetSourceNodeTags(const std::string& pluginNodeId,
                                   const std::vector<std::pair<QString, int>>& tags) = 0;
    // Stores a source node's display options (option, tag), replacing
    // earlier ones.
    virtual void SetDisplayOptions(const std::string& pluginNodeId,
                                   const std::vector<std::pair<std::string, std::string>>& options) = 0;
};
