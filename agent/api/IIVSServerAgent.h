#pragma once
// An analytics server's agent as the station sees it: searches of the
// server's recorded analytics metadata, run one after another, whose results
// go to the registered listeners.
#include "agent/api/IServerAgent.h"
#include "agent/api/QueryMetadataListener.h"

class IIVSServerAgent : public virtual IServerAgent {
public:
    // Queues a search; results arrive through the listeners.
    virtual void StartMetadataQuery(const SMetadataQueryRequest* request) = 0;
    // Stops the running search (it then ends through the listeners); a
    // search still waiting is left waiting.
    virtual void StopMetadataQuery() = 0;
    // Null is ignored; a listener added twice is called twice.
    virtual void AddQueryListener(IQueryMetadataListener* listener) = 0;
    // Removes every occurrence.
    virtual void RemoveQueryListener(IQueryMetadataListener* listener) = 0;
};
