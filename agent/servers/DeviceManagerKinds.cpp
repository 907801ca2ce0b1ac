// CDeviceManager: the makers of the agent variants, one small function each.
// The makers are virtual so that tests can put in agents of their own.
#include "agent/servers/DeviceManager.h"

#include "agent/api/IMetadataServerAgent.h"
#include "agent/servers/IVSServerAgent.h"
#include "agent/servers/ManagementServerAgentJQD.h"
#include "agent/servers/ManagementServerAgentOneX.h"
#include "agent/servers/ManagementServerAgentTwoX.h"
#include "agent/servers/ManagementServerAgentXaProtocol.h"
#include "agent/servers/ManagementServerAgentXaxp.h"
#include "agent/servers/MetadataServerAgent.h"
#include "agent/servers/RecordingServerAgentJQD.h"
#include "agent/servers/RecordingServerAgentOneX.h"
#include "agent/servers/RecordingServerAgentTwoX.h"
#include "agent/servers/RecordingServerAgentXaProtocol.h"
#include "agent/servers/RecordingServerAgentXaxp.h"

// Maps a management kind to a new agent of that protocol, passing this manager to its constructor.
// Any kind not listed gives null, so a caller must check the result before using it.
CManagementServerAgent* CDeviceManager::MakeManagementAgent(int kind)
{
    switch (kind) {
    case kManagementOneX:
        return new CManagementServerAgentOneX(this);
    case kManagementTwoX:
        return new CManagementServerAgentTwoX(this);
    case kManagementJQD:
        return new CManagementServerAgentJQD(this);
    case kManagementXaProtocol:
        return new CManagementServerAgentXaProtocol(this);
    case kManagementXaxp:
        return new CManagementServerAgentXaxp(this);
    default:
        return nullptr;
    }
}

// The variant follows the management kind, not anything in the item. The item is read only for
// JQD. Any kind not listed, 2.x included, falls to the default and gets the TwoX agent.
CRecordingServerAgent* CDeviceManager::MakeRecordingAgent(int managementKind, const SServerListItem& item)
{
    switch (managementKind) {
    case kManagementOneX:
        return new CRecordingServerAgentOneX();
    case kManagementJQD: {
        // A JQD recording server is reached through its host server.
        auto* agent = new CRecordingServerAgentJQD();
        agent->SetHostServerId(item.attachedServerId);
        return agent;
    }
    case kManagementXaProtocol:
        return new CRecordingServerAgentXaProtocol();
    case kManagementXaxp:
        return new CRecordingServerAgentXaxp();
    default: // 2.x and every other kind
        return new CRecordingServerAgentTwoX();
    }
}

// A JQD agent answers through its own GetHostServerId, reached by the cast. Any other agent
// answers through the base accessor, and a null agent gives 0.
quint64 CDeviceManager::RecordingHostServerId(CRecordingServerAgent* agent) const
{
    if (auto* jqd = dynamic_cast<CRecordingServerAgentJQD*>(agent))
        return jqd->GetHostServerId();
    return agent ? agent->GetHostServerId() : 0;
}

CServerAgent* CDeviceManager::MakeMetadataServerAgent()
{
    return new CMetadataServerAgent();
}

CServerAgent* CDeviceManager::MakeIVSServerAgent()
{
    return new CIVSServerAgent();
}

// Null when the agent does not implement the metadata interface, or when it is null.
IMetadataServerAgent* CDeviceManager::MetadataView(CServerAgent* agent) const
{
    return dynamic_cast<IMetadataServerAgent*>(agent);
}

// Null when the agent does not implement the IVS interface, or when it is null.
IIVSServerAgent* CDeviceManager::IVSView(CServerAgent* agent) const
{
    return dynamic_cast<IIVSServerAgent*>(agent);
}

// Only a CMetadataServerAgent is asked. Any other agent, or null, gives a default-constructed
// string.
std::string CDeviceManager::FindPluginInfo(CServerAgent* metadataServer, const std::string& plugin) const
{
    if (auto* metadata = dynamic_cast<CMetadataServerAgent*>(metadataServer))
        return metadata->FindPluginInfo(plugin);
    return {};
}
