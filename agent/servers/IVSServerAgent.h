#pragma once
// The agent of an analytics (video content analysis) server: searches of the
// server's recorded analytics metadata, and the basic status. Its two server
// ids differ: the original server id is the analytics server's own, the
// target server id the one of the server it is attached to. Event queries,
// event-log queries and the basic status are asked for the target server id,
// and events that come back from that id are reported under the original
// one. The server offers no event query of its own.
#include "agent/api/IIVSServerAgent.h"
#include "agent/servers/MetadataQueryAgent.h"

class CIVSServerAgent : public CMetadataQueryAgent, public IIVSServerAgent {
public:
    CIVSServerAgent() = default;
    ~CIVSServerAgent() override;

    // IIVSServerAgent
    void StartMetadataQuery(const SMetadataQueryRequest* request) override { StartSearch(request); }
    void StopMetadataQuery() override { StopSearch(); }
    void AddQueryListener(IQueryMetadataListener* listener) override { AddListener(listener); }
    void RemoveQueryListener(IQueryMetadataListener* listener) override { RemoveListener(listener); }

    // The caller's query, asked of the target server.
    void QueryEvents(const SEventQueryParameter& parameter) override;
    // The devices' server ids become the target server id.
    void QueryEventLogs(const QList<SDeviceIDItem>& devices, time64_t start, time64_t end, int listenerKind) override;
    bool IsEventQuerySupported() override { return false; }
    // The target server id becomes the original one.
    quint64 MapEventSourceId(quint64 id) override;

protected:
    quint64 BasicStatusServerId() const override { return GetTargetServerId(); }
};
