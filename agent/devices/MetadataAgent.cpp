/*
 * Stores a metadata source's on-screen text settings behind their own mutex, copied whole both
 * ways.
 */
#include "agent/devices/MetadataAgent.h"

#include "agent/devices/GuardedCopy.h"

SMetadataNodeOsdInfo CMetadataAgent::GetNodeInfo() const
{
    return xaagent::CopyUnder(m_nodeInfoLock, m_nodeInfo);
}

void CMetadataAgent::SetNodeInfo(const SMetadataNodeOsdInfo& info)
{
    xaagent::AssignUnder(m_nodeInfoLock, m_nodeInfo, info);
}
