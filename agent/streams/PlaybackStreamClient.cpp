/*
 * Opens one session on a shared playback player and forwards its recorded video, metadata or
 * thumbnails to receivers through static callbacks that receive the client as context. Each
 * subclass's Open runs under m_sessionLock: it lets the player write m_engineHandle, then
 * KeepHandle publishes that value in the atomic m_handle, which the getters and option setters
 * read from other threads. Close clears the atomic before closing on the player. Identity queries
 * are forwarded to the owning device agent and return 0 or empty when there is none. Each subclass
 * maps the player's status codes to its own error signals.
 */
#include "agent/streams/PlaybackStreamClient.h"

#include <cstring>

#include <QMutexLocker>

#include "agent/core/Progress.h"
#include "agent/devices/DeviceAgent.h"

namespace {

// Engine status codes of a playback session the clients act on.
constexpr int kStatusNoThumbnail = 1;   // a thumbnail could not be made
constexpr int kStatusLoginFailed = 4;   // the login was refused
constexpr int kStatusNotReached = 5;    // the server could not be reached
// Counted through CountEngineEvent and not reported as an error.
constexpr int kStatusEngineEvent = 6;
constexpr int kStatusStreamLost = 7;    // the media connection broke or fell silent
constexpr int kStatusCodecKnown = 8;
constexpr int kStatusRefused = 14;      // the server has no picture there, or no such recording

} // namespace

// ---- common part ----

CPlaybackStreamClient::CPlaybackStreamClient(IPBPlayer* player, CDeviceAgent* owner,
                                             const SConnectSessionInfo& record)
    : CStreamClient(record), m_player(player), m_owner(owner)
{
}

CPlaybackStreamClient::~CPlaybackStreamClient()
{
    std::lock_guard session(m_sessionLock);
    if (IsSessionOpen())
        CPlaybackStreamClient::Close();
}

void CPlaybackStreamClient::RegisterReceiver(QObject* receiver, const char* frameSlot, const char* audioSlot,
                                             const char* errorSlot)
{
    // With AutoConnection, a signal emitted from a callback thread is queued to a receiver living
    // on another thread and called directly otherwise.
    AddReceiver(receiver, frameSlot, audioSlot, errorSlot, Qt::AutoConnection);
}

void CPlaybackStreamClient::UnregisterReceiver(QObject* receiver, bool wait)
{
    RemoveReceiver(receiver, wait);
}

void CPlaybackStreamClient::KeepHandle(bool opened)
{
    // A failed open clears whatever the player wrote, so IsSessionOpen stays false. For example,
    // an open that writes 7 and succeeds publishes 7; if it fails, 0 is published.
    if (!opened)
        m_engineHandle = 0;
    m_handle.store(m_engineHandle);
}

void CPlaybackStreamClient::Close()
{
    std::lock_guard session(m_sessionLock);
    // The atomic is cleared first so that bitrate, frame rate and option calls see no session
    // while the player closes it.
    m_handle.store(0);
    // The close returns once none of the session's callbacks runs any more.
    if (m_player != nullptr && m_engineHandle != 0)
        m_player->Close(&m_engineHandle);
    // The handle is cleared even when there was no player to close it.
    m_engineHandle = 0;
}

void CPlaybackStreamClient::GetConnectSession(SConnectSessionInfo& record) const
{
    std::lock_guard session(m_sessionLock);
    record = m_session;
}

std::string& CPlaybackStreamClient::GetHostAddress(std::string& address) const
{
    // With no owner the address comes back empty.
    address = m_owner != nullptr ? m_owner->GetHostAddress() : std::string();
    return address;
}

int CPlaybackStreamClient::GetPort() const
{
    return m_owner != nullptr ? m_owner->GetPort() : 0;
}

quint64 CPlaybackStreamClient::GetOriginalServerId() const
{
    return m_owner != nullptr ? m_owner->GetOriginalServerId() : 0;
}

quint64 CPlaybackStreamClient::GetParentId() const
{
    return m_owner != nullptr ? m_owner->GetParentId() : 0;
}

quint64 CPlaybackStreamClient::GetDeviceId() const
{
    return m_owner != nullptr ? m_owner->GetDeviceId() : 0;
}

int CPlaybackStreamClient::GetStreamProfileNumber() const
{
    std::lock_guard session(m_sessionLock);
    return m_session.streamProfile;
}

IDeviceAgent* CPlaybackStreamClient::GetDeviceAgent() const
{
    return m_owner;
}

double CPlaybackStreamClient::GetBitrate() const
{
    // The handle is read once so the check and the call use the same value. A closed session
    // reports 0.0.
    const int handle = m_handle.load();
    return m_player != nullptr && handle != 0 ? m_player->GetBitrate(handle) : 0.0;
}

double CPlaybackStreamClient::GetFrameRate() const
{
    const int handle = m_handle.load();
    return m_player != nullptr && handle != 0 ? m_player->GetFrameRate(handle) : 0.0;
}

void CPlaybackStreamClient::ResetCounters()
{
    ZeroCounters();
}

void CPlaybackStreamClient::EnableAudio(bool enable)
{
    // Enabling passes this session's handle and disabling passes 0. A closed session passes 0
    // either way.
    if (m_player != nullptr)
        m_player->SetAudioSession(enable ? m_handle.load() : 0);
}

bool CPlaybackStreamClient::IsAudioEnabled() const
{
    return m_player != nullptr && m_player->IsAudioPlaying(m_handle.load());
}

void CPlaybackStreamClient::SetPlayerOption(int value)
{
    const int handle = m_handle.load();
    if (m_player != nullptr && handle != 0)
        m_player->SetPlayerOption(handle, value);
}

// ---- video ----

CPlaybackVideoStreamClient::CPlaybackVideoStreamClient(IPBPlayer* player, CDeviceAgent* owner,
                                                       const SConnectSessionInfo& record)
    : CPlaybackStreamClient(player, owner, record)
{
}

CPlaybackVideoStreamClient::~CPlaybackVideoStreamClient()
{
    // The session ends before the holders go: its callbacks use them.
    Close();
}

void CPlaybackVideoStreamClient::RegisterReceiver(QObject* receiver, const char* frameSlot, const char* audioSlot,
                                                  const char* errorSlot)
{
    // The base registration comes first so the re-emitted picture also reaches the new receiver.
    // Every receiver already registered gets it again as well.
    CPlaybackStreamClient::RegisterReceiver(receiver, frameSlot, audioSlot, errorSlot);
    // A receiver joining a paused playback gets its picture at once.
    if (receiver != nullptr)
        ReEmitLastFrame();
}

void CPlaybackVideoStreamClient::ReEmitLastFrame()
{
    QMutexLocker lock(&m_frameLock);
    // Both sizes must be nonzero, so nothing is emitted before the first picture. The held size
    // and frame record go out unchanged with time 0.
    if (m_lastWidth != 0 && m_lastHeight != 0)
        EmitFrameGot(0, m_lastFrame, m_lastSize, m_lastWidth, m_lastHeight, m_lastInfo);
}

void CPlaybackVideoStreamClient::Open()
{
    std::lock_guard session(m_sessionLock);
    // The open is skipped with no owner or no player, and a second open of a live session is
    // skipped too.
    if (m_owner == nullptr || m_player == nullptr || IsSessionOpen())
        return;
    m_engineHandle = 0;
    const bool opened = m_player->Open(&m_engineHandle, &m_session, &OnVideo, this, &OnAudio, this,
                                       &OnEngineStatus, this);
    // The target is logged whether or not the open succeeded.
    xaagent::PrintProgressOf("target serverID : ", m_session.targetServerId,
                             " original serverID : ", m_session.originalServerId,
                             " Host IP : ", m_session.HostAddress(), " Port : ", m_session.port);
    KeepHandle(opened);
}

void CPlaybackVideoStreamClient::OnVideo(time64_t time, SysUtils::RefcntPointer frame, int size, int width,
                                         int height, IPBPlayer::frameInfo info, void* context)
{
    auto* self = static_cast<CPlaybackVideoStreamClient*>(context);
    // The size is compared with the base's frame size outside the frame lock. The resolution
    // signal always precedes the FrameGot of the same picture.
    if (width != self->GetFrameWidth() || height != self->GetFrameHeight()) {
        self->SetFrameSize(width, height);
        emit self->FrameResolutionChanged(width, height, self);
    }
    // Size, record and picture are stored together for ReEmitLastFrame. The emit runs under the
    // lock, so a re-emit cannot interleave with it.
    QMutexLocker lock(&self->m_frameLock);
    self->m_lastSize = size;
    self->m_lastWidth = width;
    self->m_lastHeight = height;
    self->m_lastInfo = info;
    if (frame.Object() != self->m_lastFrame.Object())
        self->m_lastFrame = frame;
    self->EmitFrameGot(time, self->m_lastFrame, size, width, height, info);
}

void CPlaybackVideoStreamClient::OnAudio(time64_t time, SysUtils::RefcntPointer data, int size, int bitsPerSample,
                                         int samplesPerSecond, int channels, void* context)
{
    auto* self = static_cast<CPlaybackVideoStreamClient*>(context);
    if (data.Object() != self->m_lastAudio.Object())
        self->m_lastAudio = data;
    self->EmitAudioGot(time, static_cast<char*>(self->m_lastAudio.Data()), size, bitsPerSample, samplesPerSecond,
                       channels);
}

void CPlaybackVideoStreamClient::OnEngineStatus(int status, void* context)
{
    auto* self = static_cast<CPlaybackVideoStreamClient*>(context);
    switch (status) {
    case kStatusEngineEvent:
        self->CountEngineEvent();
        break;
    case kStatusCodecKnown: {
        char buffer[kEngineCodecNameSize] = {};
        // With no player the buffer stays zeroed and an empty codec name is set and emitted.
        if (self->m_player != nullptr)
            self->m_player->GetCodecName(self->m_handle.load(), buffer);
        // strnlen bounds the length to the buffer, even when the name has no terminator.
        const QString codec = QString::fromUtf8(buffer, static_cast<qsizetype>(::strnlen(buffer, sizeof buffer)));
        self->SetCodecName(codec);
        emit self->CodecChanged(codec, self);
        break;
    }
    // A login or a connection that fails is told at once: without it a
    // player would wait for pictures that cannot come.
    case kStatusLoginFailed:
    case kStatusNotReached:
        emit self->ErrorOccurred(ErrorConnectFailed, self);
        break;
    case kStatusStreamLost:
        emit self->ErrorOccurred(ErrorStreamLost, self);
        break;
    case kStatusRefused:
        self->EmitRefused();
        break;
    // Other codes are ignored.
    default:
        break;
    }
}

// ---- metadata ----

CPlaybackMetadataStreamClient::~CPlaybackMetadataStreamClient()
{
    Close();
}

void CPlaybackMetadataStreamClient::Open()
{
    std::lock_guard session(m_sessionLock);
    if (IsSessionOpen() || m_owner == nullptr || m_player == nullptr)
        return;
    m_engineHandle = 0;
    // No audio callback is passed, so only metadata records arrive.
    KeepHandle(m_player->Open(&m_engineHandle, &m_session, &OnMetadata, this, nullptr, nullptr, &OnEngineStatus,
                              this));
}

void CPlaybackMetadataStreamClient::OnMetadata(time64_t time, SysUtils::RefcntPointer data, int size, int, int,
                                               IPBPlayer::frameInfo info, void* context)
{
    // The player's width and height are dropped; metadata always goes out as 0 by 0.
    static_cast<CPlaybackMetadataStreamClient*>(context)->EmitFrameGot(time, data, size, 0, 0, info);
}

void CPlaybackMetadataStreamClient::OnEngineStatus(int status, void* context)
{
    auto* self = static_cast<CPlaybackMetadataStreamClient*>(context);
    // Only engine events and refusals are handled; login and connection failures produce no signal
    // here.
    if (status == kStatusEngineEvent)
        self->CountEngineEvent();
    else if (status == kStatusRefused)
        self->EmitRefused();
}

// ---- thumbnails ----

CPlaybackThumbnailStreamClient::~CPlaybackThumbnailStreamClient()
{
    Close();
}

void CPlaybackThumbnailStreamClient::Open()
{
    std::lock_guard session(m_sessionLock);
    if (IsSessionOpen() || m_owner == nullptr || m_player == nullptr)
        return;
    // REST and Xaxp connections return before the record is touched, so the session stays closed.
    if (m_session.connectKind == CDeviceAgent::kConnectKindRest ||
        m_session.connectKind == CDeviceAgent::kConnectKindXaxp)
        return;
    // Each open writes the fixed 320x240 size and the flag into the record before the player sees
    // it.
    m_session.thumbnailWidth = kThumbnailWidth;
    m_session.thumbnailHeight = kThumbnailHeight;
    m_session.thumbnailFlag = 1;
    m_engineHandle = 0;
    KeepHandle(m_player->OpenThumbnail(&m_engineHandle, &m_session, &OnThumbnail, this, &OnEngineStatus, this));
}

void CPlaybackThumbnailStreamClient::OnThumbnail(time64_t time, SysUtils::RefcntPointer data, int size, int width,
                                                 int height, IPBPlayer::frameInfo info, void* context)
{
    static_cast<CPlaybackThumbnailStreamClient*>(context)->EmitFrameGot(time, data, size, width, height, info);
}

void CPlaybackThumbnailStreamClient::OnEngineStatus(int status, void* context)
{
    auto* self = static_cast<CPlaybackThumbnailStreamClient*>(context);
    // No thumbnail (1) and a lost stream (7) both report a lost stream; login (4) and reach (5)
    // failures report a failed connection.
    switch (status) {
    case kStatusNoThumbnail:
    case kStatusStreamLost:
        emit self->ErrorOccurred(ErrorStreamLost, self);
        break;
    case kStatusLoginFailed:
    case kStatusNotReached:
        emit self->ErrorOccurred(ErrorConnectFailed, self);
        break;
    case kStatusRefused:
        self->EmitRefused();
        break;
    default:
        break;
    }
}
