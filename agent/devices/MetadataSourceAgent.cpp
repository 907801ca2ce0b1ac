/*
 * Implements the shared metadata-source agent and instantiates it for both interfaces at the end.
 * The live client is made on the first request from a connect record filled by FillConnectSession,
 * kept in m_client under m_clientLock, and reconnected when the session id or the connection
 * changes while it has receivers. The description and the event names are copied whole under
 * m_lock, and FindEventName maps a missing type to one of two codes.
 */
#include "agent/devices/MetadataSourceAgent.h"

#include "agent/api/IIVSAgent.h"
#include "agent/api/IMetadataAgent.h"
#include "agent/devices/GuardedCopy.h"
#include "agent/streams/LiveMetadataStreamClient.h"

namespace {

// Plug-in event types without a name of their own are reported as the
// plug-in event.
constexpr unsigned kFirstPluginEvent = 8001;
// Both bounds are inclusive: 8001 and 8020 give kUnknownPluginEvent, while 8000 and 8021 give
// kUnknownEvent.
constexpr unsigned kLastPluginEvent = 8020;
// The engine's session type of live metadata, and the profile it streams.
constexpr int32_t kSessionTypeMetadata = 3;
constexpr int32_t kMetadataProfile = 1;

} // namespace

template <typename Interface>
TMetadataSourceAgent<Interface>::TMetadataSourceAgent() = default;

template <typename Interface>
TMetadataSourceAgent<Interface>::~TMetadataSourceAgent()
{
    // The client closes its session while the agent it reads from is still
    // whole.
    std::unique_ptr<CLiveMetadataStreamClient> client;
    {
        const std::lock_guard lock(m_clientLock);
        // The client is swapped out under the lock and destroyed as the local pointer leaves
        // scope, after the lock is released, so m_clientLock is free while the client shuts down.
        client.swap(m_client);
    }
}

template <typename Interface>
ILiveMetadataStreamClient* TMetadataSourceAgent<Interface>::GetLiveMetadataStreamClient()
{
    // When a client already exists it is returned without building a record.
    if (CLiveMetadataStreamClient* client = LiveClient())
        return client;
    SConnectSessionInfo record;
    // The session type and profile are set after the fill, because FillConnectSession clears the
    // record first.
    FillConnectSession(record, 0);
    record.sessionType = kSessionTypeMetadata;
    record.streamProfile = kMetadataProfile;
    // The client is built outside m_clientLock. A thread that loses the race has its client
    // destroyed at return, after lock_guard (declared later) has already released the lock.
    auto client = std::make_unique<CLiveMetadataStreamClient>(this, record);
    const std::lock_guard lock(m_clientLock);
    // Two threads asking at once: the first client made is the one kept.
    if (!m_client)
        m_client = std::move(client);
    return m_client.get();
}

template <typename Interface>
std::string TMetadataSourceAgent<Interface>::GetDescriptionText() const
{
    return xaagent::CopyUnder(m_lock, m_description);
}

template <typename Interface>
MetadataEventNames TMetadataSourceAgent<Interface>::GetEventNames() const
{
    return xaagent::CopyUnder(m_lock, m_eventNames);
}

template <typename Interface>
void TMetadataSourceAgent<Interface>::ResetStreamCounters()
{
    // Before the first GetLiveMetadataStreamClient this does nothing; it never creates a client.
    if (CLiveMetadataStreamClient* client = LiveClient())
        client->ResetCounters();
}

template <typename Interface>
void TMetadataSourceAgent<Interface>::SetSessionId(int32_t sessionId)
{
    // The value is stored first, then the reconnect is asked for. Without a client, or with no
    // receivers, only the store happens.
    CDeviceAgent::SetSessionId(sessionId);
    ReconnectClientWithReceivers();
}

template <typename Interface>
void TMetadataSourceAgent<Interface>::SetConnection(const std::string& hostAddress, int32_t port,
                                                    uint64_t originalServerId, uint64_t targetServerId)
{
    CDeviceAgent::SetConnection(hostAddress, port, originalServerId, targetServerId);
    ReconnectClientWithReceivers();
}

template <typename Interface>
void TMetadataSourceAgent<Interface>::SetDescriptionText(const std::string& text)
{
    xaagent::AssignUnder(m_lock, m_description, text);
}

template <typename Interface>
void TMetadataSourceAgent<Interface>::AssignEventNames(const MetadataEventNames& names)
{
    xaagent::AssignUnder(m_lock, m_eventNames, names);
}

template <typename Interface>
int TMetadataSourceAgent<Interface>::FindEventName(unsigned eventType, QString& name) const
{
    const std::lock_guard lock(m_lock);
    // The lookup and the name copy both run under m_lock, so a concurrent AssignEventNames cannot
    // replace the table mid-read.
    const auto found = m_eventNames.find(eventType);
    if (found == m_eventNames.end())
        return eventType >= kFirstPluginEvent && eventType <= kLastPluginEvent ? kUnknownPluginEvent : kUnknownEvent;
    name = QString::fromStdString(found->second);
    return 0;
}

template <typename Interface>
CLiveMetadataStreamClient* TMetadataSourceAgent<Interface>::LiveClient() const
{
    const std::lock_guard lock(m_clientLock);
    return m_client.get();
}

template <typename Interface>
void TMetadataSourceAgent<Interface>::ReconnectClientWithReceivers()
{
    // LiveClient releases m_clientLock before returning, so HasReceivers and Reconnect run with no
    // lock of this agent held.
    CLiveMetadataStreamClient* client = LiveClient();
    if (client != nullptr && client->HasReceivers())
        client->Reconnect();
}

// These match the extern declarations in the analytics and metadata headers; another Interface
// needs its own line here.
template class TMetadataSourceAgent<IIVSAgent>;
template class TMetadataSourceAgent<IMetadataAgent>;
