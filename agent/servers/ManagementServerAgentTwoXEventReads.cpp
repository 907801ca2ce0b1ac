// The 2.x agent's reads of the event vocabulary: supported events and
// actions, custom and edge events, event couples, event-action rules and the
// failover log; and the event questions answered from what they read.
#include <QDateTime>

#include <set>
#include <utility>

#include <stdsoap2.h>

#include "agent/api/IMetadataServerAgent.h"
#include "agent/api/IIVSServerAgent.h"
#include "agent/api/IRecordingServerAgent.h"
#include "agent/core/Progress.h"
#include "agent/core/Time64.h"
#include "agent/servers/DeviceManagerOperations.h"
#include "agent/servers/ManagementRecordConversions.h"
#include "agent/servers/ManagementServerAgentTwoX.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/soap/SoapBindings.h"

namespace ms = XavoVorunManagementService;

namespace {

// Type tags under which each reply is saved in the setting cache; each save pairs the tag with a
// key, 0 for replies about the whole station and a server id for per-server replies.
constexpr int kTypeEventCouplesList = 325;
constexpr int kTypeSupportedEventActionList = 351;
constexpr int kTypeEventActionItemList = 363;
constexpr int kTypeCustomEventList = 393;
constexpr int kTypeEdgeEventList = 409;

// The server error that an event-action read of a server without rules
// answers: the reply is taken as it came.
constexpr int kNoEventActionItems = 1036;

constexpr int kResultOk = CManagementServerAgent::kResultOk;

// Converts UTF-8 bytes using the string's own length, so an embedded zero byte does not cut the
// name short.
QString NameOf(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Reads, in one call, each server's supported events and their actions, then rebuilds the
// per-server name table, the per-server supported lists and the merged list.
int CManagementServerAgentTwoX::RemotelyGetSupportedEventActionList()
{
    CManagementCallFrame frame = ReadFrame("getSupportedEventActionList");
    ms::ServerIDItemList servers;
    ms::np__getSupportedEventActionListResponse reply;
    // status starts as SOAP_EOM, so if the call frame never runs the lambda the check below fails
    // and the frame's code is returned.
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getSupportedEventActionList(ctx, endpoint, nullptr, frame.SessionId(), servers,
                                                               &reply);
        return status;
    });
    if (status != SOAP_OK)
        return code;
    SettingCache().SaveSoapObject(kTypeSupportedEventActionList, &reply, 0);
    // Cleared only after a successful call, so a failed read leaves the last good tables in place.
    m_serverEventNames.clear();
    m_serverSupportedEvents.clear();
    m_mergedSupportedEvents.clear();
    std::set<SSupportedEventEntry> distinct;
    for (const ms::ServerSupportEventActionItem& server : reply.serverSupportEventActionList.item) {
        const quint64 serverId = server.serverId.id;
        for (const ms::SupportEventActionItem& event : server.eventActionList.item) {
            const int eventId = static_cast<int>(event.eventId);
            // Every event is named, including those with no actions, so a name can be found for an
            // event that never enters the supported lists.
            m_serverEventNames[serverId][eventId] = NameOf(event.definedName);
            if (event.actionIdList.id.empty())
                continue;
            int category = GetEventCategory(event.eventId);
            // A category 1 event reported by a server whose id type is 4 is filed under category 6
            // instead; every other event keeps the category GetEventCategory gives.
            if (category == 1 && server.serverId.type == 4)
                category = 6;
            const SSupportedEventEntry entry{eventId, category, NameOf(event.definedName), 0};
            m_serverSupportedEvents[serverId].append(entry);
            // The set deduplicates with the entry type's own ordering, so an entry from a second
            // server that compares equal to a kept one is stored once, and the merged list follows
            // sorted order, not reply order.
            distinct.insert(entry);
        }
    }
    for (const SSupportedEventEntry& entry : distinct)
        m_mergedSupportedEvents.append(entry);
    emit RemotelyGotData(SupportedEventActionList);
    return code;
}

// Asks for the custom events of each metadata server, then each analytics server, one call per
// server, and hands each answering server's events to the owner.
int CManagementServerAgentTwoX::RemotelyGetCustomEventList()
{
    std::vector<quint64> serverIds;
    for (IMetadataServerAgent* agent : m_owner->GetMetadataServerAgents())
        if (agent)
            serverIds.push_back(agent->GetDeviceId());
    for (IIVSServerAgent* agent : m_owner->GetIVSServerAgents())
        if (agent)
            serverIds.push_back(agent->GetDeviceId());
    // A context per call (gSOAP drops the credentials after each); the begin
    // line once.
    bool first = true;
    for (quint64 serverId : serverIds) {
        CManagementCallFrame frame = ReadFrame("getCustomEventList");
        // std::exchange returns true only on the first pass and sets the flag false, so the begin
        // text is printed once for the whole loop.
        if (std::exchange(first, false))
            frame.PrintBegin();
        ms::BITS64_IDList sources;
        ms::np__getCustomEventListResponse reply;
        int status = SOAP_EOM;
        if (frame.Context())
            status = ms::soap_call_np__getCustomEventList(frame.Context(), frame.Endpoint(), nullptr,
                                                          frame.SessionId(), serverId, sources, &reply);
        frame.Finish(status);
        // A failed server is skipped and the loop goes on; the method still returns kResultOk and
        // emits its signal whatever the calls gave.
        if (status != SOAP_OK)
            continue;
        SettingCache().SaveSoapObject(kTypeCustomEventList, &reply, serverId);
        std::vector<SSupportedEventEntry> events;
        for (const ms::DeviceCustomEventItem& device : reply.deviceCustomEventList.item)
            for (const ms::CustomEventItem& event : device.customEventList.item)
                events.push_back({static_cast<int>(event.eventId), -1, NameOf(event.name), device.deviceId});
        m_owner->UpdateCustomEvents(serverId, events);
    }
    emit RemotelyGotData(CustomEventList);
    return kResultOk;
}

int CManagementServerAgentTwoX::RemotelyGetEdgeEventList()
{
    std::vector<quint64> serverIds;
    // The recording agent's interface carries no id: its server agent does.
    for (IRecordingServerAgent* agent : m_owner->GetRecordingServerAgents())
        if (auto* server = dynamic_cast<IDeviceAgent*>(agent))
            serverIds.push_back(server->GetDeviceId());
    bool first = true;
    for (quint64 serverId : serverIds) {
        CManagementCallFrame frame = ReadFrame("getEdgeEventList");
        if (std::exchange(first, false))
            frame.PrintBegin();
        ms::BITS64_IDList sources;
        ms::np__getEdgeEventListResponse reply;
        int status = SOAP_EOM;
        if (frame.Context())
            status = ms::soap_call_np__getEdgeEventList(frame.Context(), frame.Endpoint(), nullptr, frame.SessionId(),
                                                        serverId, sources, &reply);
        frame.Finish(status);
        if (status != SOAP_OK)
            continue;
        SettingCache().SaveSoapObject(kTypeEdgeEventList, &reply, serverId);
        std::vector<SSupportedEventEntry> events;
        for (const ms::DeviceEdgeEventItem& device : reply.deviceEdgeEventList.item)
            for (const ms::EdgeEventItem& event : device.edgeEventList.item)
                if (event.active)
                    events.push_back({static_cast<int>(event.eventId), -1, NameOf(event.name), device.deviceId});
        m_owner->UpdateEdgeEvents(serverId, events);
    }
    emit RemotelyGotData(EdgeEventList);
    return kResultOk;
}

int CManagementServerAgentTwoX::RemotelyGetEventCouplesList()
{
    CManagementCallFrame frame = ReadFrame("getEventCouplesList");
    ms::np__getEventCouplesListResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getEventCouplesList(ctx, endpoint, nullptr, frame.SessionId(), &reply);
        return status;
    });
    if (status != SOAP_OK)
        return code;
    SettingCache().SaveSoapObject(kTypeEventCouplesList, &reply, 0);
    m_eventCouples.clear();
    for (const ms::EventCouplesItem& couple : reply.eventCouplesList.item) {
        // Both directions are entered: a couple (5, 7) gives the entries 5: {7} and 7: {5}, and
        // the sets drop a couple listed twice.
        m_eventCouples[couple.id_event1].insert(couple.id_event2);
        m_eventCouples[couple.id_event2].insert(couple.id_event1);
    }
    emit RemotelyGotData(EventCouplesList);
    return code;
}

// Reads the event-action rules of one server, optionally limited to the given devices, and hands
// the converted records to the owner under that server's id.
int CManagementServerAgentTwoX::GetEventActionItemList(quint64 serverId, const std::vector<quint64>& deviceIds)
{
    CManagementCallFrame frame = ReadFrame("getEventActionItemList");
    ms::BITS64_IDList devices;
    devices.id.assign(deviceIds.begin(), deviceIds.end());
    ms::np__getEventActionItemListResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getEventActionItemList(ctx, endpoint, nullptr, frame.SessionId(),
                                                          RequestedServerIdOf(serverId), devices, &reply);
        return status;
    });
    // Anything but success or kNoEventActionItems is returned as is; with kNoEventActionItems the
    // reply is cached, converted and handed on, and the method returns kResultOk.
    if (status != SOAP_OK && code != kNoEventActionItems)
        return code;
    SettingCache().SaveSoapObject(kTypeEventActionItemList, &reply, serverId);
    // The adjustment runs after the save and before conversion, so only the records handed to the
    // owner pass through it.
    AdjustEventActionReply(serverId, reply);
    std::vector<CEventActionPairItem> records;
    xaagent::ConvertDeviceEventActions(serverId, reply.eventActionDeviceList, records);
    m_owner->UpdateEventActionItems(serverId, records);
    emit RemotelyGotData(EventActionItemList);
    return kResultOk;
}

int CManagementServerAgentTwoX::RemotelyGetEventActionItemsOfAllServers()
{
    // The management server first; every server through this agent's own
    // (overridable) read.
    for (IServerAgent* agent : m_owner->GetAllServerAgents()) {
        if (!agent)
            continue;
        const int result = GetEventActionItemList(agent->GetDeviceId(), {});
        // The first failing server ends the loop and its code is returned; servers after it in the
        // list are not read in that pass.
        if (result != kResultOk)
            return result;
    }
    return kResultOk;
}

// Reads the failover log for a window from time 0 to one day past the agent's clock and passes the
// list to the registered callback, without caching it.
int CManagementServerAgentTwoX::RemotelyGetFailoverLog()
{
    CManagementCallFrame frame = ReadFrame("getFailoverLog");
    ms::BITS64_IDList servers;
    const LONG64 endTime = QDateTimeToTime64(m_utcClock().addDays(1));
    ms::np__getFailoverLogResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getFailoverLog(ctx, endpoint, nullptr, frame.SessionId(), servers, 0, endTime,
                                                  &reply);
        return status;
    });
    if (status != SOAP_OK)
        return code;
    if (m_failoverLogCallback)
        m_failoverLogCallback(reply.failoverLogList, m_failoverLogContext);
    emit RemotelyGotData(FailoverLog);
    return code;
}

// Events of category 9 apply to every device without a lookup; any other kind must appear among
// the device's stored event-action records, and a device with no records gets false.
bool CManagementServerAgentTwoX::HasDeviceEventKind(int eventId, quint64 serverId, quint64 deviceId)
{
    if (GetEventCategory(static_cast<quint32>(eventId)) == 9)
        return true;
    const std::vector<CEventActionPairItem>* records = m_owner->GetEventActionItems(serverId, deviceId);
    if (!records)
        return false;
    for (const CEventActionPairItem& record : *records)
        if (record.GetEventKind() == eventId)
            return true;
    return false;
}
