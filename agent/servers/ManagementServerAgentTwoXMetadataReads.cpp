// The 2.x agent's reads of what the management server knows of the metadata
// sources: their tags, the metadata plug-ins (in the form the server's
// version speaks) and the display options of the analytics servers' nodes.
// Each call runs on a context of its own: gSOAP drops the credentials after
// a call.
#include <algorithm>
#include <map>
#include <utility>

#include <stdsoap2.h>

#include "agent/api/IIVSServerAgent.h"
#include "agent/api/IMetadataServerAgent.h"
#include "agent/core/Version.h"
#include "agent/servers/DeviceManagerOperations.h"
#include "agent/servers/ManagementServerAgentTwoX.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/soap/SoapBindings.h"

namespace ms = XavoVorunManagementService;

namespace {

// Setting-cache type tags for each reply, saved under the id of the server asked.
constexpr int kTypePluginInfo = 1018;
constexpr int kTypePluginInfoV2 = 1019;
constexpr int kTypeSourceNodeTags = 1032;
constexpr int kTypeDisplayOptions = 1042;

constexpr int kResultOk = CManagementServerAgent::kResultOk;

// Maps tag format 0 to 0 and 1 to 1; any other byte value becomes -1.
int TagFormat(unsigned char format)
{
    return format == 0 ? 0 : format == 1 ? 1 : -1;
}

} // namespace

// Asks, per metadata server, for the tags of its source nodes and gives each node's tag list to
// that server's agent.
int CManagementServerAgentTwoX::RemotelyGetMetadataSourceNodeTag()
{
    int last = kResultOk;
    bool first = true;
    for (IMetadataServerAgent* agent : m_owner->GetMetadataServerAgents()) {
        if (!agent)
            continue;
        const quint64 serverId = agent->GetDeviceId();
        CManagementCallFrame frame = ReadFrame("getMetadataSourceNodeTag");
        if (std::exchange(first, false))
            frame.PrintBegin();
        ms::stringList nodes;
        ms::np__getMetadataSourceNodeTagResponse reply;
        int status = SOAP_EOM;
        if (frame.Context())
            status = ms::soap_call_np__getMetadataSourceNodeTag(frame.Context(), frame.Endpoint(), nullptr,
                                                                frame.SessionId(), serverId, nodes, &reply);
        // last holds only the latest server's outcome: with three servers where the first fails
        // and the others succeed, the method returns the success code.
        last = frame.Finish(status);
        if (status != SOAP_OK)
            continue;
        SettingCache().SaveSoapObject(kTypeSourceNodeTags, &reply, serverId);
        // Nodes are handed one at a time by plug-in node id; a node listed twice in a reply is set
        // twice, the later list last.
        for (const ms::SourceNodeTagItem& node : reply.sourceNodeTagList.item) {
            SourceNodeTagList tags;
            for (const ms::BasicTagItem& tag : node.tagList.item)
                tags.append(qMakePair(QString::fromStdString(tag.name), TagFormat(tag.format)));
            agent->SetSourceNodeTags(node.pluginNodeId, tags);
        }
    }
    emit RemotelyGotData(MetadataSourceNodeTags);
    return last;
}

int CManagementServerAgentTwoX::RemotelyGetSupportMetadataPluginInfo()
{
    const CVersion info(GetInfoText(), 4);
    const bool firstForm =
        info.IsValid() && !info.Parts().empty() && info.IsLessThan(CVersion("3.1.0.0", 4));
    return firstForm ? ReadMetadataPluginInfo() : ReadMetadataPluginInfoV2();
}

// Asks each metadata server for its plug-ins and gives it a map from plug-in id to display name;
// the first failed call returns its code at once, leaving agents read before it updated, later
// ones untouched and no signal sent.
int CManagementServerAgentTwoX::ReadMetadataPluginInfo()
{
    bool first = true;
    for (IMetadataServerAgent* agent : m_owner->GetMetadataServerAgents()) {
        if (!agent)
            continue;
        const quint64 serverId = agent->GetDeviceId();
        CManagementCallFrame frame = ReadFrame("getSupportMetadataPluginInfo");
        if (std::exchange(first, false))
            frame.PrintBegin();
        ms::np__getSupportMetadataPluginInfoResponse reply;
        int status = SOAP_EOM;
        if (frame.Context())
            status = ms::soap_call_np__getSupportMetadataPluginInfo(frame.Context(), frame.Endpoint(), nullptr,
                                                                    frame.SessionId(), serverId, &reply);
        const int code = frame.Finish(status);
        if (status != SOAP_OK)
            return code;
        SettingCache().SaveSoapObject(kTypePluginInfo, &reply, serverId);
        std::map<std::string, std::string> plugins;
        for (const ms::SupportMetadataPluginItem& plugin : reply.supportMetadataPluginList.item)
            plugins[plugin.pluginId] = plugin.pluginData.displayName;
        agent->SetPluginInfoMap(plugins);
    }
    emit RemotelyGotData(MetadataDisplayOption);
    return kResultOk;
}

// Asks each target for its plug-ins in V2 form, merges all replies meant for the same metadata
// agent into one table, and sets the tables only after every call has succeeded.
int CManagementServerAgentTwoX::ReadMetadataPluginInfoV2()
{
    // Targets: every metadata server as itself, then every analytics server
    // that has a metadata server of the same id, for that metadata server.
    // An agent is asked once, in that order.
    std::vector<std::pair<quint64, IMetadataServerAgent*>> targets;
    std::vector<const IServerAgent*> seen;
    auto add = [&](const IServerAgent* target, quint64 id, IMetadataServerAgent* metadata) {
        if (std::find(seen.begin(), seen.end(), target) != seen.end())
            return;
        seen.push_back(target);
        targets.emplace_back(id, metadata);
    };
    for (IMetadataServerAgent* agent : m_owner->GetMetadataServerAgents())
        if (agent)
            add(agent, agent->GetDeviceId(), agent);
    for (IIVSServerAgent* agent : m_owner->GetIVSServerAgents()) {
        if (!agent)
            continue;
        if (IMetadataServerAgent* metadata = m_owner->GetMetadataServerAgent(agent->GetDeviceId()))
            add(agent, agent->GetDeviceId(), metadata);
    }
    // Tables are keyed by metadata agent, so a metadata server and an analytics server sharing its
    // id, say both id 10, fill one table; a plug-in id seen in both keeps the later target's name.
    std::map<IMetadataServerAgent*, std::map<std::string, std::string>> tables;
    // order records each agent the first time it gets a table, so the maps are set in target
    // order.
    std::vector<IMetadataServerAgent*> order;
    bool first = true;
    for (const auto& [serverId, metadata] : targets) {
        CManagementCallFrame frame = ReadFrame("getSupportMetadataPluginInfoV2");
        if (std::exchange(first, false))
            frame.PrintBegin();
        ms::np__getSupportMetadataPluginInfoV2Response reply;
        int status = SOAP_EOM;
        if (frame.Context())
            status = ms::soap_call_np__getSupportMetadataPluginInfoV2(frame.Context(), frame.Endpoint(), nullptr,
                                                                      frame.SessionId(), serverId, &reply);
        const int code = frame.Finish(status);
        // A failure returns before any map is set, so no agent is updated by a read that fails
        // part way, unlike the first form.
        if (status != SOAP_OK)
            return code;
        SettingCache().SaveSoapObject(kTypePluginInfoV2, &reply, serverId);
        if (!tables.count(metadata))
            order.push_back(metadata);
        std::map<std::string, std::string>& table = tables[metadata];
        for (const ms::SupportMetadataPluginManagerItem_V2& manager : reply.supportMetadataPluginManagerList.item)
            for (const ms::SupportMetadataPluginItem_V2& plugin : manager.supportMetadataPluginList.item)
                table[plugin.pluginId] = plugin.pluginData.displayName;
    }
    for (IMetadataServerAgent* metadata : order)
        metadata->SetPluginInfoMap(tables[metadata]);
    emit RemotelyGotData(MetadataDisplayOption);
    return kResultOk;
}

// Asks, per analytics server, for the display options of its source nodes and passes each node's
// option and tag pairs, in reply order, to the metadata agent with the same id.
int CManagementServerAgentTwoX::RemotelyGetMetadataDisplayOption()
{
    bool first = true;
    for (IIVSServerAgent* agent : m_owner->GetIVSServerAgents()) {
        if (!agent)
            continue;
        const quint64 managerId = agent->GetDeviceId();
        CManagementCallFrame frame = ReadFrame("getMetadataDisplayOption");
        if (std::exchange(first, false))
            frame.PrintBegin();
        ms::stringList nodes;
        ms::np__getMetadataDisplayOptionResponse reply;
        int status = SOAP_EOM;
        if (frame.Context())
            status = ms::soap_call_np__getMetadataDisplayOption(frame.Context(), frame.Endpoint(), nullptr,
                                                                frame.SessionId(), managerId, nodes, &reply);
        frame.Finish(status);
        if (status != SOAP_OK)
            continue;
        SettingCache().SaveSoapObject(kTypeDisplayOptions, &reply, managerId);
        // With no metadata agent of that id the reply is still cached but the options go nowhere.
        IMetadataServerAgent* metadata = m_owner->GetMetadataServerAgent(managerId);
        for (const ms::SourceNodeDisplayOptionItem& node : reply.sourceNodeDisplayOptionList.item) {
            std::vector<std::pair<std::string, std::string>> options;
            for (const ms::BasicDisplayOptionItem& option : node.displayOptionList.item)
                options.emplace_back(option.option, option.tag);
            if (metadata)
                metadata->SetDisplayOptions(node.pluginNodeId, options);
        }
    }
    emit RemotelyGotData(MetadataDisplayOption);
    // Failed servers are skipped and success is returned whatever the calls gave.
    return kResultOk;
}
