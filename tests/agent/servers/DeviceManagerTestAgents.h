#pragma once
// What the device manager's tests put into its tree through its makers: a
// management agent of any server kind, the REST recording agent for every
// management kind, metadata server agents with a plug-in table, plain
// server agents, plus builders of server and device list entries.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "agent/api/IMetadataServerAgent.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/ManagementServerAgent.h"
#include "agent/servers/MetadataServerAgent.h"
#include "agent/servers/RecordingServerAgentXaProtocol.h"
#include "agent/servers/ServerListItem.h"


namespace xatest {

// The management agent base with a chosen server kind.
class KindManagementAgent : public CManagementServerAgent {
public:
    KindManagementAgent(IDeviceManagerOperations* owner, int serverKind)
        : CManagementServerAgent(owner), m_serverKind(serverKind)
    {
    }
    ~KindManagementAgent() override { StopAgentThread(); }

    void RefreshServerBasicStatus() override {}
    bool IsDataAvailable(int) override { return true; }
    int GetServerKind() override { return m_serverKind; }
    // Right 7 of kind 2 is granted for the pair (5, 11) only; any device of
    // kind 2 has it.
    bool CheckPrivilege(int category, int right, const std::vector<quint64>& ids) override
    {
        return category == 2 && right == 7 && ids == std::vector<quint64>{5, 11};
    }
    bool HasPrivilege(int category, int right) override { return category == 2 && right == 7; }

private:
    int m_serverKind;
};

using TestMetadataServer = CMetadataServerAgent;

// A metadata server whose plug-in table (kind -> information) is `plugins`.
class PluginMetadataServerAgent : public TestMetadataServer {
public:
    bool HasPluginInfo(const std::string& kind) const override { return plugins.count(kind) > 0; }
    std::string PluginInfo(const std::string& kind) const
    {
        const auto found = plugins.find(kind);
        return found == plugins.end() ? std::string() : found->second;
    }

    std::map<std::string, std::string> plugins;
};

// A server agent of no particular kind.
class PlainServerAgent : public CServerAgent {
public:
    ~PlainServerAgent() override { StopAgentThread(); }
    void RefreshServerBasicStatus() override {}
};

// IManagementServerAgent's kind for each management server kind of
// selectManagementAgent.
inline int ServerKindOf(int managementKind)
{
    switch (managementKind) {
    case CDeviceManager::kManagementOneX:
        return IManagementServerAgent::ServerKindOneX;
    case CDeviceManager::kManagementJQD:
        return IManagementServerAgent::ServerKindJQD;
    case CDeviceManager::kManagementXaProtocol:
        return IManagementServerAgent::ServerKindRest;
    case CDeviceManager::kManagementXaxp:
        return IManagementServerAgent::ServerKindXaxp;
    default:
        return IManagementServerAgent::ServerKindTwoX;
    }
}

// A device manager whose makers hand out the agents above (the REST
// recording agent stands in for every recording variant). `makeMetadata`
// may be replaced before the server list arrives.
class TestDeviceManager : public CDeviceManager {
public:
    using CDeviceManager::CDeviceManager;

    std::function<CServerAgent*()> makeMetadata = [] { return new PluginMetadataServerAgent(); };

    // The management agent as the test sets it up.
    CManagementServerAgent* Management()
    {
        return dynamic_cast<CManagementServerAgent*>(GetManagementServerAgent());
    }

protected:
    CManagementServerAgent* MakeManagementAgent(int kind) override
    {
        if (kind == kManagementOneX || kind == kManagementTwoX || kind == kManagementJQD ||
            kind == kManagementXaProtocol || kind == kManagementXaxp)
            return new KindManagementAgent(this, ServerKindOf(kind));
        return nullptr;
    }
    CRecordingServerAgent* MakeRecordingAgent(int managementKind, const SServerListItem& item) override
    {
        auto* agent = new CRecordingServerAgentXaProtocol();
        if (managementKind == kManagementJQD)
            agent->SetHostServerId(item.attachedServerId);
        return agent;
    }
    CServerAgent* MakeMetadataServerAgent() override { return makeMetadata(); }
    CServerAgent* MakeIVSServerAgent() override { return new PlainServerAgent(); }
    std::string FindPluginInfo(CServerAgent* server, const std::string& plugin) const override
    {
        auto* metadata = dynamic_cast<PluginMetadataServerAgent*>(server);
        return metadata ? metadata->PluginInfo(plugin) : std::string();
    }
};

inline SServerListItem ServerEntry(int kind, quint64 id, const std::string& name, const std::string& ip = {},
                                   uint32_t port = 0, bool enable = true)
{
    SServerListItem item;
    item.kind = kind;
    item.id = id;
    item.name = name;
    item.enable = enable;
    if (!ip.empty()) {
        SServerAddressItem address;
        address.ipLan = ip;
        address.portLan = port;
        item.interfaceList.push_back(address);
    }
    return item;
}

inline SDeviceListItem DeviceEntry(int kind, quint64 id, const std::string& name,
                                   std::vector<SDeviceListItem> children = {}, bool enable = true)
{
    SDeviceListItem item;
    item.kind = kind;
    item.id = id;
    item.name = name;
    item.enable = enable;
    item.childList = std::move(children);
    return item;
}

// Sets the management agent up as a login would have: address, session
// values, credentials and connect status.
inline void LogIn(CManagementServerAgent* agent, const std::string& host = "10.0.0.1", int port = 8000)
{
    agent->SetConnection(host, port, 0, 0);
    agent->SetSessionId(41);
    agent->SetSessionTextA("text-a");
    agent->SetSessionTextB("text-b");
    agent->SetCredentials("operator", "secret");
    agent->SetConnectStatus(IServerAgent::Connected);
}

} // namespace xatest
