#pragma once
// The device agent of a metadata source of a metadata server, with the
// settings the station draws the source's text with.
#include <mutex>

#include "agent/api/IMetadataAgent.h"
#include "agent/devices/MetadataSourceAgent.h"

extern template class TMetadataSourceAgent<IMetadataAgent>;

class CMetadataAgent : public TMetadataSourceAgent<IMetadataAgent> {
public:
    SMetadataNodeOsdInfo GetNodeInfo() const override;
    // Replaces the settings whole.
    void SetNodeInfo(const SMetadataNodeOsdInfo& info);

private:
    mutable std::mutex m_nodeInfoLock;
    SMetadataNodeOsdInfo m_nodeInfo;
};
