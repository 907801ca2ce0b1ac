/*
 * Pairs two playback video clients built from the same player, owner and record, and relays
 * whichever one is current to this client's own receivers. Open and SwitchToStandby attach this
 * client to the current client, whose relays turn its frame, audio, size and codec signals into
 * this client's own; DetachFrom undoes that. PrepareStandby registers this client on the other
 * client with a new record but makes no relay, and SwitchToStandby flips m_active so that the
 * prepared client becomes current. m_receiverLock serialises these steps, m_activeLock guards only
 * the index and m_recordLock guards the stored record.
 */
#include "agent/streams/DualStreamClient.h"

#include <QMutexLocker>

// Both inner clients start with the same record and none is opened here; m_active starting at 1
// makes m_clientA current first.
CDualStreamClient::CDualStreamClient(IPBPlayer* player, CDeviceAgent* owner, const SConnectSessionInfo& record)
    : CPlaybackStreamClient(player, owner, record)
    , m_clientA(new CPlaybackVideoStreamClient(player, owner, record))
    , m_clientB(new CPlaybackVideoStreamClient(player, owner, record))
{
}

CDualStreamClient::~CDualStreamClient()
{
    // Close runs before the deletes so that both inner clients have dropped this client, with
    // their callbacks awaited, before they are destroyed.
    Close();
    delete m_clientA;
    delete m_clientB;
}

CPlaybackVideoStreamClient* CDualStreamClient::GetCurrentClient() const
{
    QMutexLocker lock(&m_activeLock);
    // Any m_active other than 1 selects m_clientB; the lock covers only the read of the index, so
    // callers that need the pair fixed also hold m_receiverLock.
    return m_active == 1 ? m_clientA : m_clientB;
}

CPlaybackVideoStreamClient* CDualStreamClient::GetStandbyClient() const
{
    QMutexLocker lock(&m_activeLock);
    // Always the client GetCurrentClient does not answer, read under the same lock.
    return m_active == 1 ? m_clientB : m_clientA;
}

void CDualStreamClient::AttachTo(CPlaybackVideoStreamClient* client)
{
    // Listed without slots (this opens the client's session when it is the
    // first receiver), then relayed; a standby client that was prepared
    // lists this client already and only gains the relays. Errors are
    // relayed before the session opens: a refused connection is reported at
    // once, and would otherwise be gone before the relay was made.
    const auto relay = static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection);
    // Errors use an automatic connection, unlike the direct relays, so an error raised in another
    // thread is queued to this client's thread; UniqueConnection keeps a repeated attach from
    // doubling a connection.
    const auto automatic = static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection);
    connect(client, &IStreamClient::ErrorOccurred, this, &IStreamClient::OnErrorOccurred, automatic);
    client->RegisterReceiver(this, nullptr, nullptr, nullptr);
    connect(client, &IStreamClient::FrameGot, this, &IStreamClient::OnFrameGot, relay);
    connect(client, &IStreamClient::AudioGot, this, &IStreamClient::OnAudioGot, relay);
    connect(client, &IStreamClient::FrameResolutionChanged, this, &IStreamClient::OnFrameResolutionChanged, relay);
    connect(client, &IStreamClient::CodecChanged, this, &IStreamClient::OnCodecChanged, relay);
}

void CDualStreamClient::DetachFrom(CPlaybackVideoStreamClient* client, bool wait)
{
    // Also drops every connection of the client's signals to this one.
    client->UnregisterReceiver(this, wait);
}

void CDualStreamClient::AnnounceFormat(CPlaybackVideoStreamClient* client)
{
    // Re-sends the client's size and codec as this client's own, so receivers learn the format of
    // a newly current client even if its change signals fired before the relays existed.
    emit FrameResolutionChanged(client->GetFrameWidth(), client->GetFrameHeight(), this);
    emit CodecChanged(client->GetCodecName(), this);
}

void CDualStreamClient::RegisterReceiver(QObject* receiver, const char* frameSlot, const char* audioSlot,
                                         const char* errorSlot)
{
    // Lists the receiver, connects it and, for the first one, opens.
    CPlaybackStreamClient::RegisterReceiver(receiver, frameSlot, audioSlot, errorSlot);
    // A null receiver gets no frame; otherwise the current client is asked to re-emit its last
    // frame, which the direct relay passes on.
    if (receiver != nullptr)
        GetCurrentClient()->ReEmitLastFrame();
}

void CDualStreamClient::UnregisterReceiver(QObject* receiver, bool wait)
{
    // The last receiver closes (Close leaves both inner clients). The
    // session lock comes before the receiver lock, as in RegisterReceiver.
    RemoveReceiver(receiver, wait);
}

void CDualStreamClient::OnFrameGot(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                                   IPBPlayer::frameInfo info, IStreamClient*)
{
    // The source argument is dropped and the frame goes out through this client's own emitter, so
    // receivers see the dual client whichever inner client sent it.
    EmitFrameGot(time, frame, size, width, height, info);
}

void CDualStreamClient::OnAudioGot(time64_t time, char* data, int size, int bitsPerSample, int samplesPerSecond,
                                   int channels, IStreamClient*)
{
    EmitAudioGot(time, data, size, bitsPerSample, samplesPerSecond, channels);
}

void CDualStreamClient::Open()
{
    QMutexLocker lock(&m_receiverLock);
    // Returns when already attached, so a repeated open does not register twice.
    if (m_open)
        return;
    // The stored record goes to the current client before it is attached, since attaching opens
    // that client's session with the record it holds.
    CPlaybackVideoStreamClient* const current = GetCurrentClient();
    {
        QMutexLocker record(&m_recordLock);
        current->SetConnectSession(m_session);
    }
    AttachTo(current);
    m_open = true;
    AnnounceFormat(current);
}

void CDualStreamClient::Close()
{
    QMutexLocker lock(&m_receiverLock);
    // Both are detached whichever is current, so a prepared standby no longer lists this client
    // and the prepared marks are cleared with it.
    DetachFrom(m_clientA, true);
    DetachFrom(m_clientB, true);
    m_open = false;
    m_prepared = false;
    m_preparedServerId = 0;
    m_preparedDeviceId = 0;
}

bool CDualStreamClient::IsSessionOpen() const
{
    QMutexLocker lock(&m_receiverLock);
    return m_open;
}

void CDualStreamClient::Reconnect()
{
    // The record is handed over before m_receiverLock is taken, and the current client reconnects
    // only when it has receivers; any preparation is forgotten.
    CPlaybackVideoStreamClient* const current = GetCurrentClient();
    {
        QMutexLocker record(&m_recordLock);
        current->SetConnectSession(m_session);
    }
    QMutexLocker lock(&m_receiverLock);
    if (current->HasReceivers())
        current->Reconnect();
    m_prepared = false;
    m_preparedServerId = 0;
    m_preparedDeviceId = 0;
}

void CDualStreamClient::GetConnectSession(SConnectSessionInfo& record) const
{
    QMutexLocker lock(&m_recordLock);
    record = m_session;
}

void CDualStreamClient::SetConnectSession(const SConnectSessionInfo& record)
{
    QMutexLocker lock(&m_recordLock);
    m_session = record;
}

void CDualStreamClient::GetConnectSessions(SConnectSessionInfo& current, SConnectSessionInfo& standby) const
{
    // The records come from the inner clients, not from m_session, so they show what each client
    // was last given.
    GetCurrentClient()->GetConnectSession(current);
    GetStandbyClient()->GetConnectSession(standby);
}

void CDualStreamClient::PrepareStandby(const SConnectSessionInfo& record)
{
    QMutexLocker lock(&m_receiverLock);
    CPlaybackVideoStreamClient* const standby = GetStandbyClient();
    // Detaching first undoes an earlier preparation; registering with no slots lists this client
    // on the standby, opening its session with `record`, but relays nothing until SwitchToStandby
    // attaches it.
    DetachFrom(standby, true);
    standby->SetConnectSession(record);
    standby->RegisterReceiver(this, nullptr, nullptr, nullptr);
    m_prepared = true;
    m_preparedServerId = record.targetServerId;
    m_preparedDeviceId = record.deviceId;
}

bool CDualStreamClient::IsStandbyPrepared(quint64 targetServerId, quint64 deviceId) const
{
    QMutexLocker lock(&m_receiverLock);
    // A deviceId of 0 matches any prepared device: prepared for server 5 and device 9, (5, 0) and
    // (5, 9) answer true, (5, 8) and (4, 9) false.
    return m_prepared && targetServerId == m_preparedServerId && (deviceId == 0 || deviceId == m_preparedDeviceId);
}

bool CDualStreamClient::IsStandbyReadyForProfile(int profile) const
{
    // Reads the standby's own record and receiver list instead of m_prepared, so m_receiverLock is
    // not taken.
    CPlaybackVideoStreamClient* const standby = GetStandbyClient();
    SConnectSessionInfo record;
    standby->GetConnectSession(record);
    return record.streamProfile == profile && standby->HasReceivers();
}

void CDualStreamClient::SwitchToStandby()
{
    QMutexLocker lock(&m_receiverLock);
    CPlaybackVideoStreamClient* old = nullptr;
    CPlaybackVideoStreamClient* current = nullptr;
    {
        // With m_active 1, old is m_clientA, m_active becomes 2 and current is m_clientB;
        // m_receiverLock stays held for the whole switch.
        QMutexLocker active(&m_activeLock);
        old = m_active == 1 ? m_clientA : m_clientB;
        m_active = m_active == 1 ? 2 : 1;
        current = m_active == 1 ? m_clientA : m_clientB;
    }
    // The audio switch is read before the old client is detached and is set on the new one only
    // after it is attached and announced.
    const bool audio = old->IsAudioEnabled();
    DetachFrom(old, true);
    AttachTo(current);
    // Set even when this client was closed, since the new current client is attached either way.
    m_open = true;
    AnnounceFormat(current);
    if (audio)
        current->EnableAudio(true);
    m_prepared = false;
    m_preparedServerId = 0;
    m_preparedDeviceId = 0;
}

// ---- forwarded to the current client ----

void CDualStreamClient::PauseSignals()
{
    GetCurrentClient()->PauseSignals();
}

void CDualStreamClient::ResumeSignals()
{
    GetCurrentClient()->ResumeSignals();
}

bool CDualStreamClient::HasReceivers() const
{
    // Counts this client's own receivers, not those of an inner client.
    return CPlaybackStreamClient::HasReceivers();
}

std::string& CDualStreamClient::GetHostAddress(std::string& address) const
{
    return GetCurrentClient()->GetHostAddress(address);
}

int CDualStreamClient::GetPort() const
{
    return GetCurrentClient()->GetPort();
}

quint64 CDualStreamClient::GetOriginalServerId() const
{
    return GetCurrentClient()->GetOriginalServerId();
}

quint64 CDualStreamClient::GetParentId() const
{
    return GetCurrentClient()->GetParentId();
}

quint64 CDualStreamClient::GetDeviceId() const
{
    return GetCurrentClient()->GetDeviceId();
}

int CDualStreamClient::GetStreamProfileNumber() const
{
    return GetCurrentClient()->GetStreamProfileNumber();
}

IDeviceAgent* CDualStreamClient::GetDeviceAgent() const
{
    return GetCurrentClient()->GetDeviceAgent();
}

double CDualStreamClient::GetBitrate() const
{
    return GetCurrentClient()->GetBitrate();
}

double CDualStreamClient::GetFrameRate() const
{
    return GetCurrentClient()->GetFrameRate();
}

int CDualStreamClient::GetFrameWidth() const
{
    return GetCurrentClient()->GetFrameWidth();
}

int CDualStreamClient::GetFrameHeight() const
{
    return GetCurrentClient()->GetFrameHeight();
}

QString CDualStreamClient::GetCodecName() const
{
    return GetCurrentClient()->GetCodecName();
}

void CDualStreamClient::ResetCounters()
{
    GetCurrentClient()->ResetCounters();
}

void CDualStreamClient::EnableAudio(bool enable)
{
    GetCurrentClient()->EnableAudio(enable);
}

bool CDualStreamClient::IsAudioEnabled() const
{
    return GetCurrentClient()->IsAudioEnabled();
}

int CDualStreamClient::GetSessionHandle() const
{
    return GetCurrentClient()->GetSessionHandle();
}

void CDualStreamClient::SetPlayerOption(int value)
{
    // Set on both clients so that a standby made current already carries the same option.
    GetCurrentClient()->SetPlayerOption(value);
    GetStandbyClient()->SetPlayerOption(value);
}
