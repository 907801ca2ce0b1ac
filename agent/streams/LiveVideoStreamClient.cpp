/*
 * Delivers one camera profile's live pictures, audio and engine status to registered receivers
 * through static engine callbacks that receive the client as context. OpenEngineSession fills the
 * session record from the owning camera, maps the profile number for the engine and opens the
 * session on the shared live player. HandleVideo keeps the last picture under m_frameLock for
 * GetLastFrame and then emits it. A receiver new to this profile may be bridged: it is also
 * registered on a sibling profile that already has receivers, until ReleaseBridge removes it there
 * on the first picture or on any unregister.
 */
#include "agent/streams/LiveVideoStreamClient.h"

#include <QMutexLocker>

#include "agent/devices/DeviceAgent.h"
#include "agent/streams/ILiveVideoCamera.h"

namespace {

// The stream kind a live video session asks the camera to fill its path for.
constexpr int kLiveStreamKind = 1;

} // namespace

CLiveVideoStreamClient::CLiveVideoStreamClient(CDeviceAgent* owner, const SConnectSessionInfo& record,
                                               int connectKind)
    : CLiveStreamClient(owner, record), m_profileNumber(record.streamProfile), m_connectKind(connectKind)
{
}

CLiveVideoStreamClient::~CLiveVideoStreamClient()
{
    // The session ends before the holders go: its callbacks use them.
    Close();
}

// Only Xaxp connections renumber: profile 1 becomes 2 and profile 3 becomes 0. Any other kind
// passes the number through, so profile 3 stays 3.
int CLiveVideoStreamClient::EngineProfileOf(int connectKind, int profileNumber)
{
    if (connectKind != CDeviceAgent::kConnectKindXaxp)
        return profileNumber;
    switch (profileNumber) {
    case 1:
        return 2;
    case 2:
        return 3;
    default:
        return 0;
    }
}

void CLiveVideoStreamClient::RegisterReceiver(QObject* receiver, const char* frameSlot, const char* audioSlot,
                                              const char* errorSlot)
{
    // A receiver still watching another profile of the camera keeps it until
    // this profile's first picture (ReleaseBridge).
    auto* camera = dynamic_cast<ILiveVideoCamera*>(m_owner);
    // Bridging is tried only for this client's first receiver, and only when the owner is a live
    // camera. The sibling already has receivers, so its own bridging branch is skipped and bridges
    // never chain.
    if (receiver != nullptr && m_bridgingEnabled && camera != nullptr && !HasReceivers()) {
        for (const SStreamProfile& profile : camera->GetStreamProfiles()) {
            if (profile.profileNumber == m_profileNumber)
                continue;
            ILiveVideoStreamClient* sibling = camera->GetLiveVideoStreamClient(profile.profileNumber);
            if (sibling == nullptr || !sibling->HasReceivers())
                continue;
            {
                std::lock_guard lock(m_bridgeLock);
                m_bridgeSibling = sibling;
                m_bridgedReceiver = receiver;
            }
            sibling->RegisterReceiver(receiver, frameSlot, audioSlot, errorSlot);
            break;
        }
    }
    CLiveStreamClient::RegisterReceiver(receiver, frameSlot, audioSlot, errorSlot);
}

void CLiveVideoStreamClient::UnregisterReceiver(QObject* receiver, bool wait)
{
    // Any held bridge ends first, whichever receiver is leaving, so a receiver that leaves before
    // this profile's first picture is not left on the sibling.
    ReleaseBridge();
    CLiveStreamClient::UnregisterReceiver(receiver, wait);
}

void CLiveVideoStreamClient::ReleaseBridge()
{
    ILiveVideoStreamClient* sibling = nullptr;
    QObject* receiver = nullptr;
    {
        std::lock_guard lock(m_bridgeLock);
        // The pair is taken and cleared under the lock, so among several callers (frame callbacks
        // and unregisters) only one unregisters from the sibling. The others return here.
        if (m_bridgeSibling == nullptr || m_bridgedReceiver == nullptr)
            return;
        sibling = m_bridgeSibling;
        receiver = m_bridgedReceiver;
        m_bridgeSibling = nullptr;
        m_bridgedReceiver = nullptr;
    }
    // The sibling's callbacks run on its own session's thread, never on
    // this one, so waiting for them here cannot wait for ourselves.
    sibling->UnregisterReceiver(receiver, true);
}

bool CLiveVideoStreamClient::SetSessionValue(int value)
{
    // The handle is read once so the check and the call use the same value. False means no session
    // is open or no player exists.
    const int handle = m_handle.load();
    ILiveViewPlayer* const player = handle != 0 ? GetLivePlayer() : nullptr;
    if (player == nullptr)
        return false;
    player->SetSessionValue(handle, value);
    return true;
}

bool CLiveVideoStreamClient::GetLastFrame(SysUtils::RefcntPointer& frame, int& width, int& height) const
{
    QMutexLocker lock(&m_frameLock);
    // Nothing is handed out until a picture with data and a positive width and height has arrived.
    if (m_lastWidth <= 0 || m_lastHeight <= 0 || m_lastFrame.Data() == nullptr)
        return false;
    frame = m_lastFrame;
    width = m_lastWidth;
    height = m_lastHeight;
    return true;
}

void CLiveVideoStreamClient::OpenEngineSession()
{
    // The camera looks the profile's stream name up by the record's number;
    // a path that does not fit the record opens nothing (the camera logs it).
    m_session.streamProfile = m_profileNumber;
    // With a null owner the fill is skipped and the session opens with the record as held.
    if (m_owner != nullptr && !m_owner->FillConnectSession(m_session, kLiveStreamKind))
        return;
    // The number is swapped only after the fill, which needed the camera's own number. For
    // example, Xaxp profile 2 opens engine profile 3.
    m_session.streamProfile = EngineProfileOf(m_connectKind, m_profileNumber);
    m_session.sessionType = kEngineSessionVideo;
    if (ILiveViewPlayer* player = GetLivePlayer())
        player->Open(&m_engineHandle, &m_session, &OnVideo, this, &OnAudio, this, nullptr, nullptr, &OnEngineStatus,
                     this, 0);
}

void CLiveVideoStreamClient::OnVideo(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                                     int lensSetting, int lensSdkId, int, void* context)
{
    static_cast<CLiveVideoStreamClient*>(context)->HandleVideo(time, frame, size, width, height, lensSetting,
                                                                lensSdkId);
}

void CLiveVideoStreamClient::HandleVideo(time64_t time, const SysUtils::RefcntPointer& frame, int size, int width,
                                         int height, int lensSetting, int lensSdkId)
{
    SysUtils::RefcntPointer last;
    bool sizeChanged = false;
    {
        QMutexLocker lock(&m_frameLock);
        if (width != m_lastWidth || height != m_lastHeight) {
            m_lastWidth = width;
            m_lastHeight = height;
            SetFrameSize(width, height);
            sizeChanged = true;
        }
        // The held pointer is replaced only when it refers to another object. `last` is copied
        // under the lock so the emit below uses a stable reference.
        if (frame.Object() != m_lastFrame.Object())
            m_lastFrame = frame;
        last = m_lastFrame;
    }
    // Emitted after the lock is left, so a receiver may ask for the last
    // frame from its slot; it still comes before this picture's FrameGot.
    if (sizeChanged)
        emit FrameResolutionChanged(width, height, this);
    IPBPlayer::frameInfo info;
    // If the agent is not a live camera, info keeps its defaults. Non-1x connections deliver lens
    // values with each picture and the camera stores them; 1x connections ignore those values and
    // use the camera's stored ones.
    if (auto* camera = dynamic_cast<ILiveVideoCamera*>(GetDeviceAgent())) {
        if (m_connectKind != CDeviceAgent::kConnectKind1x) {
            camera->SetLensSetting(lensSetting);
            camera->SetLensSdkId(lensSdkId);
            info.lensSetting = lensSetting;
            info.lensSdkId = lensSdkId;
        } else {
            info.lensSetting = camera->GetLensSetting();
            info.lensSdkId = camera->GetLensSdkId();
        }
    }
    // The first picture ends any bridge before it is emitted. Later pictures find no bridge and
    // pass straight through.
    ReleaseBridge();
    EmitFrameGot(time, last, size, width, height, info);
}

void CLiveVideoStreamClient::OnAudio(time64_t time, SysUtils::RefcntPointer data, int size, int bitsPerSample,
                                     int samplesPerSecond, int channels, void* context)
{
    auto* self = static_cast<CLiveVideoStreamClient*>(context);
    // Receivers get the raw pointer of the held m_lastAudio, not of the parameter.
    if (data.Object() != self->m_lastAudio.Object())
        self->m_lastAudio = data;
    self->EmitAudioGot(time, static_cast<char*>(self->m_lastAudio.Data()), size, bitsPerSample, samplesPerSecond,
                       channels);
}

void CLiveVideoStreamClient::OnEngineStatus(int status, void* context)
{
    auto* self = static_cast<CLiveVideoStreamClient*>(context);
    if (status != EngineStatus::kCodecKnown) {
        self->OnStatus(status);
        return;
    }
    ILiveViewPlayer* const player = GetLivePlayer();
    if (player == nullptr)
        return;
    // The buffer starts zeroed and strnlen bounds the length, so a name that fills the buffer
    // without a terminator is read only within it.
    char buffer[kEngineCodecNameSize] = {};
    player->GetCodecName(self->SessionHandle(), buffer);
    const QString codec = QString::fromUtf8(buffer, static_cast<qsizetype>(::strnlen(buffer, sizeof buffer)));
    self->SetCodecName(codec);
    emit self->CodecChanged(codec, self);
}
