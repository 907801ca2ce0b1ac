#pragma once
// The recording-server agent of a JQD installation. Its recording server is
// reached through a host server: every request of the recording service
// (bookmarks aside), every log and event query names the host server's id
// where the 2.x agent names the server's own ids, and events from the host
// server are reported under the server's original id. Signals, caches and
// the basic-status record keep the agent's own ids. All its reads wait the
// ordinary 15 seconds, the preset and patrol reads too.
//
// The device manager sets the host server id once, right after construction
// and before the first request; it is read from any thread afterwards.
#include <atomic>

#include "agent/servers/RecordingServerAgentTwoX.h"

class CRecordingServerAgentJQD : public CRecordingServerAgentTwoX {
public:
    CRecordingServerAgentJQD() = default;
    ~CRecordingServerAgentJQD() override;

    void SetHostServerId(quint64 id) { m_hostServerId = id; }
    quint64 GetHostServerId() const { return m_hostServerId; }

    // Log and event queries, addressed to the host server.
    void QueryRecordingLogs(const QList<SDeviceIDItem>& devices, time64_t start, time64_t end,
                            int logKind) override;
    using CRecordingServerAgent::QueryRecordingLogs;
    void QueryEventLogs(const QList<SDeviceIDItem>& devices, time64_t start, time64_t end,
                        int listenerKind) override;
    void QueryEvents(const SEventQueryParameter& parameter) override;
    // The host server's id comes back as the original server id.
    quint64 MapEventSourceId(quint64 id) override;

protected:
    // Every server id of a request is the host server's, also while it is
    // still 0.
    qulonglong AddressedServerId(qulonglong) override { return m_hostServerId; }
    SRecordingCallTimeouts ShortReadTimeouts() const override { return SRecordingCallTimeouts{}; }
    // The video-log session names the host server as target, original
    // server and device.
    void FillVideoLogSession(SConnectSessionInfo& session) override;

private:
    std::atomic<quint64> m_hostServerId{0};
};
