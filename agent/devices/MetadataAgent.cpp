#include "agent/devices/MetadataAgent.h"

SMetadataNodeOsdInfo CMetadataAgent::GetNodeInfo() const
{
    const std::lock_guard lock(m_nodeInfoLock);
    return m_nodeInfo;
}

void CMetadataAgent::SetNodeInfo(const SMetadataNodeOsdInfo& info)
{
    const std::lock_guard lock(m_nodeInfoLock);
    m_nodeInfo = info;
}
