#include "agent/streams/LiveStreamClient.h"

#include <memory>
#include <mutex>

#include "agent/core/DynamicLibrary.h"
#include "agent/core/Progress.h"
#include "agent/devices/DeviceAgent.h"

namespace {

// The live player every live client of the process shares, the loader of
// the library it came from, and the count of live sessions open or being
// opened. Player and loader change only under the lock, together with the
// count's step to or from 0.
struct LivePlayerState {
    std::mutex lock;
    ILiveViewPlayer* player = nullptr;
    std::unique_ptr<CDynamicLibrary> library;
    std::atomic<int> openCount{0};
};

LivePlayerState& State()
{
    static LivePlayerState state;
    return state;
}

// Called with the lock held.
void ReleasePlayer(LivePlayerState& state)
{
    delete state.player;
    state.player = nullptr;
    state.library.reset();
}

// Counts a session in, making the player first when there is none; the
// player answered (null when the engine or its export is missing).
ILiveViewPlayer* AcquirePlayer()
{
    auto& state = State();
    std::lock_guard lock(state.lock);
    if (state.player == nullptr) {
        auto library = std::make_unique<CDynamicLibrary>(kEngineLibraryName);
        const auto create = library->Entry<CreateLiveViewPlayerFunction>(kCreateLiveViewPlayerExport);
        if (create != nullptr)
            state.player = create();
        if (state.player != nullptr)
            state.library = std::move(library);
    }
    state.openCount.fetch_add(1);
    return state.player;
}

// Counts a session out; the last one releases the player.
void ReleaseSession()
{
    auto& state = State();
    std::lock_guard lock(state.lock);
    if (state.openCount.fetch_sub(1) == 1)
        ReleasePlayer(state);
}

ILiveViewPlayer* CurrentPlayer()
{
    auto& state = State();
    std::lock_guard lock(state.lock);
    return state.player;
}

} // namespace

CLiveStreamClient::CLiveStreamClient(CDeviceAgent* owner, const SConnectSessionInfo& record)
    : CStreamClient(record), m_owner(owner)
{
}

CLiveStreamClient::~CLiveStreamClient()
{
    // The concrete clients close their session while their callbacks can
    // still run; this is for a client that never had one.
    std::lock_guard session(m_sessionLock);
    if (IsSessionOpen())
        CLiveStreamClient::Close();
}

ILiveViewPlayer* CLiveStreamClient::GetLivePlayer()
{
    return CurrentPlayer();
}

int CLiveStreamClient::GetOpenCount()
{
    return State().openCount.load();
}

void CLiveStreamClient::RegisterReceiver(QObject* receiver, const char* frameSlot, const char* audioSlot,
                                         const char* errorSlot)
{
    AddReceiver(receiver, frameSlot, audioSlot, errorSlot, Qt::DirectConnection);
}

void CLiveStreamClient::UnregisterReceiver(QObject* receiver, bool wait)
{
    RemoveReceiver(receiver, wait);
}

void CLiveStreamClient::Open()
{
    std::lock_guard session(m_sessionLock);
    if (IsSessionOpen())
        return;
    // The count holds the player while the session opens; the open itself
    // runs without the player's lock, so a callback of another session that
    // closes its own (a bridged switch) never waits for this one.
    ILiveViewPlayer* const player = AcquirePlayer();
    m_engineHandle = 0;
    if (player != nullptr)
        OpenEngineSession();
    xaagent::PrintProgressOf("session_id : ", static_cast<uint32_t>(m_session.sessionId),
                             " target serverID : ", m_session.targetServerId,
                             " original serverID : ", m_session.originalServerId, " deviceID : ", m_session.deviceId,
                             " connect_session_type : ", m_session.sessionType);
    m_handle.store(m_engineHandle);
    if (m_engineHandle == 0)
        ReleaseSession();
}

void CLiveStreamClient::Close()
{
    std::lock_guard session(m_sessionLock);
    xaagent::PrintProgressOf("target serverID : ", m_session.targetServerId,
                             " original serverID : ", m_session.originalServerId, " deviceID : ", m_session.deviceId,
                             " connect_session_type : ", m_session.sessionType);
    if (m_handle.load() == 0)
        return;
    m_handle.store(0);
    // The session holds a count, so the player stays while it closes; the
    // close returns once none of the session's callbacks runs any more.
    if (ILiveViewPlayer* player = CurrentPlayer())
        player->Close(&m_engineHandle);
    m_engineHandle = 0;
    ReleaseSession();
}

std::string& CLiveStreamClient::GetHostAddress(std::string& address) const
{
    address = m_owner != nullptr ? m_owner->GetHostAddress() : std::string();
    return address;
}

int CLiveStreamClient::GetPort() const
{
    return m_owner != nullptr ? m_owner->GetPort() : 0;
}

quint64 CLiveStreamClient::GetOriginalServerId() const
{
    return m_owner != nullptr ? m_owner->GetOriginalServerId() : 0;
}

quint64 CLiveStreamClient::GetParentId() const
{
    return m_owner != nullptr ? m_owner->GetParentId() : 0;
}

quint64 CLiveStreamClient::GetDeviceId() const
{
    return m_owner != nullptr ? m_owner->GetDeviceId() : 0;
}

IDeviceAgent* CLiveStreamClient::GetDeviceAgent() const
{
    return m_owner;
}

double CLiveStreamClient::GetBitrate() const
{
    const int handle = m_handle.load();
    ILiveViewPlayer* const player = handle != 0 ? CurrentPlayer() : nullptr;
    return player != nullptr ? player->GetBitrate(handle) : 0.0;
}

double CLiveStreamClient::GetFrameRate() const
{
    const int handle = m_handle.load();
    ILiveViewPlayer* const player = handle != 0 ? CurrentPlayer() : nullptr;
    return player != nullptr ? player->GetFrameRate(handle) : 0.0;
}

void CLiveStreamClient::ResetCounters()
{
    if (IsSessionOpen())
        ZeroCounters();
}

void CLiveStreamClient::EnableAudio(bool enable)
{
    // The player has one audio session for the process: false clears it
    // whichever session had it.
    if (ILiveViewPlayer* player = CurrentPlayer())
        player->SetAudioSession(enable ? m_handle.load() : 0);
}

bool CLiveStreamClient::IsAudioEnabled() const
{
    ILiveViewPlayer* const player = CurrentPlayer();
    return player != nullptr && player->IsAudioPlaying(m_handle.load());
}

void CLiveStreamClient::OnStatus(int status)
{
    switch (status) {
    case EngineStatus::kConnectFailed:
        emit ErrorOccurred(ErrorConnectFailed, this);
        break;
    case EngineStatus::kEngineEvent:
        CountEngineEvent();
        break;
    case EngineStatus::kStreamLost:
        emit ErrorOccurred(ErrorStreamLost, this);
        break;
    case EngineStatus::kSessionRefused:
        emit ErrorOccurred(ErrorSessionRefused, this);
        break;
    default:
        break;
    }
}
