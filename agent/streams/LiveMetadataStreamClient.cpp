/*
 * Opens a live engine session for metadata and turns each delivered block into a FrameGot with no
 * picture size. OpenEngineSession fills the record through the owner, forces the metadata session
 * type and engine profile, and opens with OnMetadata and OnEngineStatus as callbacks, each given
 * this client as context.
 */
#include "agent/streams/LiveMetadataStreamClient.h"

#include "agent/devices/DeviceAgent.h"

namespace {

// Live metadata sessions ask for no stream path and profile 1.
constexpr int kMetadataStreamKind = 0;
constexpr int kMetadataEngineProfile = 1;

} // namespace

CLiveMetadataStreamClient::CLiveMetadataStreamClient(CDeviceAgent* owner, const SConnectSessionInfo& record)
    : CLiveStreamClient(owner, record)
{
}

CLiveMetadataStreamClient::~CLiveMetadataStreamClient()
{
    Close();
}

void CLiveMetadataStreamClient::OpenEngineSession()
{
    // With no owner the record is used as it stands; a failed fill leaves m_engineHandle 0, which
    // the base Open treats as a failed open.
    if (m_owner != nullptr && !m_owner->FillConnectSession(m_session, kMetadataStreamKind))
        return;
    m_session.streamProfile = kMetadataEngineProfile;
    m_session.sessionType = kEngineSessionMetadata;
    if (ILiveViewPlayer* player = GetLivePlayer())
        player->Open(&m_engineHandle, &m_session, nullptr, nullptr, nullptr, nullptr, &OnMetadata, this,
                     &OnEngineStatus, this, 0);
}

void CLiveMetadataStreamClient::OnMetadata(time64_t time, SysUtils::RefcntPointer data, int size, void* context)
{
    auto* self = static_cast<CLiveMetadataStreamClient*>(context);
    // The held pointer is replaced only when a different object arrives, and the held one is
    // emitted, so each block stays referenced until the next one comes.
    if (data.Object() != self->m_lastMetadata.Object())
        self->m_lastMetadata = data;
    self->EmitFrameGot(time, self->m_lastMetadata, size, 0, 0, IPBPlayer::frameInfo());
}

void CLiveMetadataStreamClient::OnEngineStatus(int status, void* context)
{
    // The codec status means nothing to metadata.
    if (status != EngineStatus::kCodecKnown)
        static_cast<CLiveMetadataStreamClient*>(context)->OnStatus(status);
}
