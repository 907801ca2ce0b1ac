#pragma once
// A metadata server's agent as the management agent, the device manager and
// the station see it: the server's source-node tags and display options, its
// plug-in table (which names the kinds of metadata sources the server can
// record), and searches of its recorded metadata.
#include <QList>
#include <QPair>
#include <QString>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "agent/api/IServerAgent.h"
#include "agent/api/QueryMetadataListener.h"

// (tag, value) pairs; the management server gives the value as 1, -1 or 0.
using SourceNodeTagList = QList<QPair<QString, int>>;
using DisplayOptionList = std::vector<std::pair<std::string, std::string>>;

class IMetadataServerAgent : public virtual IServerAgent {
public:
    // The key's tags, empty when absent; an empty key gives the tags of all
    // keys one after another, in key order.
    virtual SourceNodeTagList GetSourceNodeTags(const std::string& key) const = 0;
    // The key's display options, empty when absent.
    virtual DisplayOptionList GetDisplayOptions(const std::string& key) const = 0;
    // As IIVSServerAgent's operations of the same names.
    virtual void StartMetadataQuery(const SMetadataQueryRequest* request) = 0;
    virtual void StopMetadataQuery() = 0;
    virtual void AddQueryListener(IQueryMetadataListener* listener) = 0;
    virtual void RemoveQueryListener(IQueryMetadataListener* listener) = 0;
    // Whether the plug-in table holds that kind text.
    virtual bool HasPluginInfo(const std::string& kind) const = 0;

    // Set by the management agent from its reads; each replaces what it sets.
    // The plug-in table: plug-in id to display name.
    virtual void SetPluginInfoMap(const std::map<std::string, std::string>& plugins) = 0;
    virtual void SetSourceNodeTags(const std::string& key, const SourceNodeTagList& tags) = 0;
    virtual void SetDisplayOptions(const std::string& key, const DisplayOptionList& options) = 0;
};
