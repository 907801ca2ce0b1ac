// CDeviceManager: the makers of the agent variants. Each kind is one small
// function; a variant this build does not carry yet makes nothing and says
// so, and the device manager goes on without that agent.
#include "agent/servers/DeviceManager.h"

#include <type_traits>

#include "agent/api/IMetadataServerAgent.h"
#include "agent/core/Progress.h"
#include "agent/servers/ManagementServerAgentTwoX.h"
#include "agent/servers/ManagementServerAgentXaProtocol.h"
#include "agent/servers/RecordingServerAgentXaProtocol.h"

namespace {

void ReportMissingVariant(const char* what, int kind)
{
    xaagent::PrintProgressOf("Device manager: no ", what, " agent for server kind ", kind, " in this build.\n");
}

// A variant whose class is still incomplete (abstract) is treated as absent.
template <typename Agent>
CManagementServerAgent* MakeConcreteManagementAgent(IDeviceManagerOperations* owner, int kind)
{
    if constexpr (std::is_abstract_v<Agent>) {
        ReportMissingVariant("management", kind);
        return nullptr;
    } else {
        return new Agent(owner);
    }
}

} // namespace

CManagementServerAgent* CDeviceManager::MakeManagementAgent(int kind)
{
    switch (kind) {
    case kManagementTwoX:
        return MakeConcreteManagementAgent<CManagementServerAgentTwoX>(this, kind);
    case kManagementXaProtocol:
        return MakeConcreteManagementAgent<CManagementServerAgentXaProtocol>(this, kind);
    case kManagementOneX:
    case kManagementJQD:
    case kManagementXaxp:
        ReportMissingVariant("management", kind);
        return nullptr;
    default:
        return nullptr;
    }
}

CRecordingServerAgent* CDeviceManager::MakeRecordingAgent(int managementKind, const SServerListItem& item)
{
    switch (managementKind) {
    case kManagementXaProtocol:
        return new CRecordingServerAgentXaProtocol();
    case kManagementJQD:
        // The JQD agent takes item.attachedServerId as its host server id
        // (SetHostServerId) once it is made here.
        (void)item;
        ReportMissingVariant("recording", managementKind);
        return nullptr;
    default: // 1.x, Xaxp and 2.x (every other kind)
        ReportMissingVariant("recording", managementKind);
        return nullptr;
    }
}

CServerAgent* CDeviceManager::MakeMetadataServerAgent()
{
    ReportMissingVariant("metadata server", m_managementKind);
    return nullptr;
}

CServerAgent* CDeviceManager::MakeIVSServerAgent()
{
    ReportMissingVariant("analytics server", m_managementKind);
    return nullptr;
}

IMetadataServerAgent* CDeviceManager::MetadataView(CServerAgent* agent) const
{
    return dynamic_cast<IMetadataServerAgent*>(agent);
}

// The analytics servers' interface comes with their agent class; until then
// no agent has that view.
IIVSServerAgent* CDeviceManager::IVSView(CServerAgent*) const
{
    return nullptr;
}

// The metadata server agent's plug-in table lookup comes with its class.
std::string CDeviceManager::FindPluginInfo(CServerAgent*, const std::string&) const
{
    return {};
}
