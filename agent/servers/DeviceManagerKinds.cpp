// CDeviceManager: the makers of the agent variants. Each kind is one small
// function. A variant whose class is not in this build (its header is
// missing, or the class is still abstract) makes nothing and says so, and
// the device manager goes on without that agent.
#include "agent/servers/DeviceManager.h"

#include <type_traits>

#include "agent/api/IMetadataServerAgent.h"
#include "agent/core/Progress.h"
#include "agent/servers/ManagementServerAgentOneX.h"
#include "agent/servers/ManagementServerAgentJQD.h"
#include "agent/servers/ManagementServerAgentTwoX.h"
#include "agent/servers/ManagementServerAgentXaxp.h"
#include "agent/servers/ManagementServerAgentXaProtocol.h"
#include "agent/servers/RecordingServerAgentXaProtocol.h"

#if __has_include("agent/servers/RecordingServerAgentTwoX.h")
#include "agent/servers/RecordingServerAgentTwoX.h"
#define XA_HAS_RECORDING_TWOX 1
#endif
#if __has_include("agent/servers/RecordingServerAgentJQD.h")
#include "agent/servers/RecordingServerAgentJQD.h"
#define XA_HAS_RECORDING_JQD 1
#endif
#if __has_include("agent/servers/RecordingServerAgentOneX.h")
#include "agent/servers/RecordingServerAgentOneX.h"
#define XA_HAS_RECORDING_ONEX 1
#endif
#if __has_include("agent/servers/RecordingServerAgentXaxp.h")
#include "agent/servers/RecordingServerAgentXaxp.h"
#define XA_HAS_RECORDING_XAXP 1
#endif
#if __has_include("agent/servers/MetadataServerAgent.h")
#include "agent/servers/MetadataServerAgent.h"
#define XA_HAS_METADATA_SERVER 1
#endif
#if __has_include("agent/servers/IVSServerAgent.h")
#include "agent/servers/IVSServerAgent.h"
#define XA_HAS_IVS_SERVER 1
#endif

namespace {

void ReportMissingVariant(const char* what, int kind)
{
    xaagent::PrintProgressOf("Device manager: no ", what, " agent for server kind ", kind, " in this build.\n");
}

// A management variant whose class is still incomplete (abstract) is
// treated as absent.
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

CRecordingServerAgent* MakeTwoXRecordingAgent(int kind)
{
#ifdef XA_HAS_RECORDING_TWOX
    (void)kind;
    return new CRecordingServerAgentTwoX();
#else
    ReportMissingVariant("recording", kind);
    return nullptr;
#endif
}

CRecordingServerAgent* MakeJQDRecordingAgent(int kind, quint64 hostServerId)
{
#ifdef XA_HAS_RECORDING_JQD
    (void)kind;
    auto* agent = new CRecordingServerAgentJQD();
    agent->SetHostServerId(hostServerId);
    return agent;
#else
    (void)hostServerId;
    ReportMissingVariant("recording", kind);
    return nullptr;
#endif
}

CRecordingServerAgent* MakeOneXRecordingAgent(int kind)
{
#ifdef XA_HAS_RECORDING_ONEX
    (void)kind;
    return new CRecordingServerAgentOneX();
#else
    ReportMissingVariant("recording", kind);
    return nullptr;
#endif
}

CRecordingServerAgent* MakeXaxpRecordingAgent(int kind)
{
#ifdef XA_HAS_RECORDING_XAXP
    (void)kind;
    return new CRecordingServerAgentXaxp();
#else
    ReportMissingVariant("recording", kind);
    return nullptr;
#endif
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
        return MakeConcreteManagementAgent<CManagementServerAgentOneX>(this, kind);
    case kManagementJQD:
        return MakeConcreteManagementAgent<CManagementServerAgentJQD>(this, kind);
    case kManagementXaxp:
        return MakeConcreteManagementAgent<CManagementServerAgentXaxp>(this, kind);
    case kManagementOneX:
        ReportMissingVariant("management", kind);
        return nullptr;
    default:
        return nullptr;
    }
}

CRecordingServerAgent* CDeviceManager::MakeRecordingAgent(int managementKind, const SServerListItem& item)
{
    switch (managementKind) {
    case kManagementOneX:
        return MakeOneXRecordingAgent(managementKind);
    case kManagementJQD:
        // A JQD recording server is reached through its host server.
        return MakeJQDRecordingAgent(managementKind, item.attachedServerId);
    case kManagementXaProtocol:
        return new CRecordingServerAgentXaProtocol();
    case kManagementXaxp:
        return MakeXaxpRecordingAgent(managementKind);
    default: // 2.x and every other kind
        return MakeTwoXRecordingAgent(managementKind);
    }
}

quint64 CDeviceManager::RecordingHostServerId(CRecordingServerAgent* agent) const
{
#ifdef XA_HAS_RECORDING_JQD
    if (auto* jqd = dynamic_cast<CRecordingServerAgentJQD*>(agent))
        return jqd->GetHostServerId();
#endif
    return agent ? agent->GetHostServerId() : 0;
}

CServerAgent* CDeviceManager::MakeMetadataServerAgent()
{
#ifdef XA_HAS_METADATA_SERVER
    return new CMetadataServerAgent();
#else
    ReportMissingVariant("metadata server", m_managementKind);
    return nullptr;
#endif
}

CServerAgent* CDeviceManager::MakeIVSServerAgent()
{
#ifdef XA_HAS_IVS_SERVER
    return new CIVSServerAgent();
#else
    ReportMissingVariant("analytics server", m_managementKind);
    return nullptr;
#endif
}

IMetadataServerAgent* CDeviceManager::MetadataView(CServerAgent* agent) const
{
    return dynamic_cast<IMetadataServerAgent*>(agent);
}

IIVSServerAgent* CDeviceManager::IVSView(CServerAgent* agent) const
{
#ifdef XA_HAS_IVS_SERVER
    return dynamic_cast<IIVSServerAgent*>(agent);
#else
    // Without the analytics agent class no agent has that view.
    (void)agent;
    return nullptr;
#endif
}

std::string CDeviceManager::FindPluginInfo(CServerAgent* metadataServer, const std::string& plugin) const
{
#ifdef XA_HAS_METADATA_SERVER
    if (auto* metadata = dynamic_cast<CMetadataServerAgent*>(metadataServer))
        return metadata->FindPluginInfo(plugin);
#else
    (void)metadataServer;
    (void)plugin;
#endif
    return {};
}
