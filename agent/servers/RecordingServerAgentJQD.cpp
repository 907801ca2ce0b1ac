/*
 * Sends the 2.x agent's log and event queries to the host server. Device lists and event
 * parameters are copied with their server id replaced, and the video-log session names the host in
 * all three id fields. Events reported under the host's id come back under the original server id.
 */
#include "agent/servers/RecordingServerAgentJQD.h"

namespace {

// The list is taken by value, so only the copy is changed; an empty list passes through empty.
QList<SDeviceIDItem> OnServer(QList<SDeviceIDItem> devices, quint64 serverId)
{
    for (SDeviceIDItem& device : devices)
        device.serverId = serverId;
    return devices;
}

} // namespace

CRecordingServerAgentJQD::~CRecordingServerAgentJQD()
{
    // The request thread calls the overrides above: it stops first.
    StopAgentThread();
}

void CRecordingServerAgentJQD::QueryRecordingLogs(const QList<SDeviceIDItem>& devices, time64_t start, time64_t end,
                                                  int logKind)
{
    CRecordingServerAgentTwoX::QueryRecordingLogs(OnServer(devices, m_hostServerId), start, end, logKind);
}

void CRecordingServerAgentJQD::QueryEventLogs(const QList<SDeviceIDItem>& devices, time64_t start, time64_t end,
                                              int listenerKind)
{
    CRecordingServerAgentTwoX::QueryEventLogs(OnServer(devices, m_hostServerId), start, end, listenerKind);
}

void CRecordingServerAgentJQD::QueryEvents(const SEventQueryParameter& parameter)
{
    SEventQueryParameter addressed = parameter;
    addressed.serverId = m_hostServerId;
    CRecordingServerAgentTwoX::QueryEvents(addressed);
}

quint64 CRecordingServerAgentJQD::MapEventSourceId(quint64 id)
{
    return id == m_hostServerId ? GetOriginalServerId() : id;
}

void CRecordingServerAgentJQD::FillVideoLogSession(SConnectSessionInfo& session)
{
    // The base fills the session first, so the three ids set below override whatever it wrote for
    // them.
    CRecordingServerAgentTwoX::FillVideoLogSession(session);
    session.targetServerId = m_hostServerId;
    session.originalServerId = m_hostServerId;
    session.deviceId = m_hostServerId;
}
