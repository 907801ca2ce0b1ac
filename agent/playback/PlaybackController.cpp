/*
 * Owns one engine playback player and the stream clients attached to it, keyed by original server,
 * device and profile. Player commands go to the player when one exists and are skipped otherwise.
 * The failover and stream switch callbacks walk the dual stream clients under the client mutex.
 * They re-aim a session at the server or profile that serves next, taking host and port from the
 * address resolver set through SetResolvers, then prepare it as standby or swap to it. Thumbnails
 * use a separate client that is re-pointed at the serving server before each request.
 */
#include "agent/playback/PlaybackController.h"

#include <QMutexLocker>

#include "agent/core/DynamicLibrary.h"
#include "agent/core/Progress.h"
#include "agent/devices/CameraAgent.h"
#include "agent/devices/DeviceAgent.h"
#include "agent/api/IIVSAgent.h"
#include "agent/api/IMetadataAgent.h"
#include "agent/streams/DualStreamClient.h"
#include "agent/streams/PlaybackStreamClient.h"

namespace {

// The stream kind the device agents fill a playback record for.
constexpr int kPlaybackStreamKind = 2;

void LogSwitch(const char* text, quint64 from, quint64 to, quint64 deviceId)
{
    // Logs one server change of one device through the progress printer.
    xaagent::PrintProgressOf(text, from, " -> ", to, ", sourceID:", deviceId);
}

} // namespace

CPlaybackController::CPlaybackController(std::unique_ptr<CDynamicLibrary> library, SPlaybackEngineFunctions engine,
                                         bool createNow)
    : m_library(std::move(library)), m_engine(std::move(engine))
{
    // With `createNow` false the player stays null until EnsurePlayer is called.
    if (createNow)
        EnsurePlayer();
}

IPBPlayer* CPlaybackController::EnsurePlayer()
{
    // Makes the player at most once; the pointer stays null while create is empty or returns null.
    if (m_player == nullptr && m_engine.create)
        m_player = m_engine.create();
    return m_player;
}

CPlaybackController::CPlaybackController(std::unique_ptr<CDynamicLibrary> library, const char* createExport)
    : CPlaybackController(nullptr, library != nullptr ? FromLibrary(library.get(), createExport)
                                                      : SPlaybackEngineFunctions{})
{
    m_library = std::move(library);
}

void CPlaybackController::ForEachClient(const std::function<void(IPlaybackStreamClient*)>& visit)
{
    // QMutex is not recursive, so `visit` must not call methods of this controller that take the
    // client mutex.
    QMutexLocker lock(&m_clientMutex);
    for (auto& [key, client] : m_clients)
        visit(client);
}

CPlaybackController::~CPlaybackController()
{
    // Clients go before the player is released, since each was made over it. The engine functions
    // are then cleared before the library is unloaded, because the release lambda uses the
    // library.
    ReleaseThumbnailClient();
    if (m_player != nullptr) {
        DetachAllStreams();
        if (m_engine.release)
            m_engine.release(&m_player);
        m_player = nullptr;
    }
    m_engine = {};
    m_library.reset();
}

SPlaybackEngineFunctions CPlaybackController::FromLibrary(const CDynamicLibrary* library, const char* createExport)
{
    SPlaybackEngineFunctions engine;
    // `create` is set only when the export resolves. `release` is always set, looks the release
    // export up on each call, and does nothing when it is absent.
    const auto create = library->Entry<CreatePlayBackPlayerFunction>(createExport);
    if (create != nullptr)
        engine.create = [create] { return create(); };
    engine.release = [library](IPBPlayer** player) {
        if (const auto release = library->Entry<ReleasePlayBackPlayerFunction>(kReleasePlayBackPlayerExport))
            release(player);
    };
    return engine;
}

void CPlaybackController::RecreatePlayer()
{
    // Unlike the destructor, this leaves attached clients in place.
    if (m_player != nullptr && m_engine.release)
        m_engine.release(&m_player);
    m_player = m_engine.create ? m_engine.create() : nullptr;
}

QString CPlaybackController::StreamKey(quint64 originalServerId, quint64 deviceId, int profile)
{
    // For example, server 3, device 12 and profile -1 give "3_12_-1", the key that
    // SwitchClientLocked looks up.
    return QStringLiteral("%1_%2_%3").arg(originalServerId).arg(deviceId).arg(profile);
}

int CPlaybackController::ClientCount()
{
    QMutexLocker lock(&m_clientMutex);
    return static_cast<int>(m_clients.size());
}

void CPlaybackController::ResetClientCounters()
{
    QMutexLocker lock(&m_clientMutex);
    for (auto& [key, client] : m_clients)
        client->ResetCounters();
}

IPlaybackStreamClient* CPlaybackController::AttachStream(IDeviceAgent* agent, int profile)
{
    // Only the library's own device agents fill playback records.
    auto* device = dynamic_cast<CDeviceAgent*>(agent);
    // An agent that is not a library device agent gets no client.
    if (device == nullptr)
        return nullptr;
    const QString key = StreamKey(device->GetOriginalServerId(), device->GetDeviceId(), profile);
    QMutexLocker lock(&m_clientMutex);
    // An existing client for the key is returned as it is, without applying a new record to it.
    if (auto found = m_clients.find(key); found != m_clients.end())
        return found->second;
    SConnectSessionInfo record;
    device->FillConnectSession(record, kPlaybackStreamKind);
    if (auto* camera = dynamic_cast<CCameraAgent*>(device))
        record.SetStreamPath(camera->GetPlaybackPath());
    CPlaybackStreamClient* client = nullptr;
    // Metadata and analytics agents get a metadata client on profile 1, and every other agent gets
    // a dual stream client.
    if (dynamic_cast<IMetadataAgent*>(agent) != nullptr || dynamic_cast<IIVSAgent*>(agent) != nullptr) {
        record.sessionType = kEngineSessionMetadata;
        record.streamProfile = 1;
        client = new CPlaybackMetadataStreamClient(m_player, device, record);
    } else {
        record.sessionType = kEngineSessionVideo;
        record.streamProfile = profile == -1 ? 0 : profile;
        auto* dual = new CDualStreamClient(m_player, device, record);
        // For profile -1 the dual client is built on profile 0 and then given -1 as its session
        // profile, which SwitchClientLocked requires before stream switching acts on it.
        if (profile == -1) {
            record.streamProfile = -1;
            dual->SetConnectSession(record);
        }
        client = dual;
    }
    // From here the map owns the client, and DetachAllStreams or the destructor deletes it.
    m_clients.emplace(key, client);
    return client;
}

void CPlaybackController::DetachStreams(const std::vector<quint64>& serverIds)
{
    // Walks the map under the client mutex, so that a detector's switch or
    // a DetachAllStreams cannot delete the client while it is used here.
    QMutexLocker lock(&m_clientMutex);
    for (const quint64 serverId : serverIds) {
        // For each server id only the first client in key order whose device belongs to that
        // server is refreshed and reconnected, because of the break.
        for (auto& [key, client] : m_clients) {
            auto* device = dynamic_cast<CDeviceAgent*>(client->GetDeviceAgent());
            if (device == nullptr || device->GetOriginalServerId() != serverId)
                continue;
            SConnectSessionInfo record;
            client->GetConnectSession(record);
            const std::string host = device->GetHostAddress();
            // Host and port are replaced only when the device now reports different ones, and the
            // reconnect happens either way.
            if (host != record.HostAddress() || device->GetPort() != record.port) {
                record.SetHostAddress(host);
                record.port = device->GetPort();
                client->SetConnectSession(record);
            }
            client->Reconnect();
            break;
        }
    }
}

void CPlaybackController::PlayForward()
{
    if (m_player != nullptr)
        m_player->Play();
    m_reverse = false;
}

void CPlaybackController::DetachAllStreams()
{
    // The player is paused before the clients are deleted under the client mutex.
    if (m_player != nullptr)
        m_player->Pause();
    QMutexLocker lock(&m_clientMutex);
    // Each client closes its own engine stream as it goes, once its
    // callbacks have ended.
    for (auto& [key, client] : m_clients)
        delete client;
    m_clients.clear();
}

void CPlaybackController::PlayReverse()
{
    if (m_player != nullptr)
        m_player->PlayReverse();
    m_reverse = true;
}

void CPlaybackController::Suspend()
{
    if (m_player != nullptr)
        m_player->Pause();
}

void CPlaybackController::Seek(time64_t time)
{
    if (m_player != nullptr)
        m_player->Seek(time);
    // Seek resets the direction to forward, and that is the direction the time point then reports
    // to the detectors.
    m_reverse = false;
}

void CPlaybackController::StepForward(int handle)
{
    if (m_player == nullptr)
        return;
    // A zero handle steps the player as a whole; any other value is passed on to the player's
    // handle overload.
    if (handle != 0)
        m_player->StepForward(handle);
    else
        m_player->StepForward();
}

void CPlaybackController::StepBackward(int handle)
{
    if (m_player == nullptr)
        return;
    if (handle != 0)
        m_player->StepBackward(handle);
    else
        m_player->StepBackward();
}

void CPlaybackController::PlayerCommand16()
{
    if (m_player != nullptr)
        m_player->PlayerCommand16();
}

void CPlaybackController::PlayerCommand17()
{
    if (m_player != nullptr)
        m_player->PlayerCommand17();
}

void CPlaybackController::PlayerCommand20(int first, int second)
{
    if (m_player != nullptr)
        m_player->PlayerCommand20(first, second);
}

void CPlaybackController::SetSpeed(double speed)
{
    if (m_player != nullptr)
        m_player->SetSpeed(static_cast<float>(speed));
}

double CPlaybackController::GetSpeed()
{
    // Without a player the speed reads 1.0.
    return m_player != nullptr ? m_player->GetSpeed() : 1.0;
}

time64_t CPlaybackController::GetPlayTime()
{
    return m_player != nullptr ? m_player->GetPlayTime() : 0;
}

qint64 CPlaybackController::GetPlayerValue28()
{
    return m_player != nullptr ? m_player->GetPlayerValue28() : 0;
}

void CPlaybackController::SetTimeRange(bool enabled, time64_t start, time64_t end)
{
    m_rangeEnabled = enabled;
    m_rangeStart = start;
    m_rangeEnd = end;
}

void CPlaybackController::GetTimeRange(bool* enabled, time64_t* start, time64_t* end)
{
    if (enabled != nullptr)
        *enabled = m_rangeEnabled;
    if (start != nullptr)
        *start = m_rangeStart;
    if (end != nullptr)
        *end = m_rangeEnd;
}

bool CPlaybackController::IsWithinTimeRange()
{
    // Only the range end is checked: a play time before the start still counts as within, and with
    // the range off every time counts.
    return !m_rangeEnabled || GetPlayTime() <= m_rangeEnd;
}

bool CPlaybackController::PlayerRecordCommand(int handle, SExportItem item, qint32 a, qint32 b, qint32 c,
                                              qint32 d, qint32 e)
{
    return m_player != nullptr && m_player->RecordCommand(handle, item, a, b, c, d, e);
}

bool CPlaybackController::CloseEngineStream(quintptr handleAddress)
{
    // `handleAddress` is the address of the engine's int handle; zero or a missing player gives
    // false, and otherwise the close is reported as done.
    if (m_player == nullptr || handleAddress == 0)
        return false;
    m_player->Close(reinterpret_cast<int*>(handleAddress));
    return true;
}

IPlaybackStreamClient* CPlaybackController::CreateThumbnailClient(IDeviceAgent* agent)
{
    // Any earlier thumbnail client is deleted first, so at most one exists, and a non-device agent
    // leaves none at all.
    ReleaseThumbnailClient();
    auto* device = dynamic_cast<CDeviceAgent*>(agent);
    if (device == nullptr)
        return nullptr;
    SConnectSessionInfo record;
    device->FillConnectSession(record, kPlaybackStreamKind);
    record.sessionType = kEngineSessionVideo;
    record.streamProfile = 0;
    m_thumbnail = new CPlaybackThumbnailStreamClient(m_player, device, record);
    return m_thumbnail;
}

void CPlaybackController::ReleaseThumbnailClient()
{
    if (m_thumbnail == nullptr)
        return;
    // The client's own close ends the engine stream.
    delete m_thumbnail;
    m_thumbnail = nullptr;
}

void CPlaybackController::RequestThumbnail(time64_t time)
{
    if (m_thumbnail == nullptr)
        return;
    // The segment resolver and its context are copied under the callback mutex and called outside
    // it. ResolveAddress below takes the same non-recursive mutex again.
    FailoverResolver resolver = nullptr;
    void* context = nullptr;
    {
        QMutexLocker lock(&m_callbackMutex);
        resolver = m_segmentResolver;
        context = m_segmentContext;
    }
    if (resolver != nullptr) {
        std::vector<SFailoverSegment> segments;
        // Segments are asked for over the one-tick span from `time` to `time + 1`. The first
        // segment's serving server is where the thumbnail is read, and the client is re-aimed and
        // reconnected only when its target differs.
        resolver(segments, m_thumbnail->GetOriginalServerId(), m_thumbnail->GetDeviceId(),
                 static_cast<quint64>(time), static_cast<quint64>(time + 1), context);
        SConnectSessionInfo record;
        m_thumbnail->GetConnectSession(record);
        if (!segments.empty() && record.targetServerId != segments.front().servingServerId) {
            record.targetServerId = segments.front().servingServerId;
            ResolveAddress(record.targetServerId, record);
            m_thumbnail->SetConnectSession(record);
            m_thumbnail->Reconnect();
        }
    }
    // Without a player or an open session the client is told there is no stream, instead of a
    // request being made.
    if (m_player != nullptr && m_thumbnail->GetSessionHandle() != 0)
        m_player->RequestThumbnail(time);
    else
        m_thumbnail->ReportNoStream();
}

void CPlaybackController::SetResolvers(PlaybackAddressResolver address, void* addressContext,
                                       FailoverResolver segments, void* segmentsContext)
{
    // All four values change together under the callback mutex, so a resolver is never paired with
    // another resolver's context.
    QMutexLocker lock(&m_callbackMutex);
    m_addressResolver = address;
    m_addressContext = addressContext;
    m_segmentResolver = segments;
    m_segmentContext = segmentsContext;
}

void CPlaybackController::ClearResolvers()
{
    SetResolvers(nullptr, nullptr, nullptr, nullptr);
}

void CPlaybackController::ResolveAddress(quint64 serverId, SConnectSessionInfo& record)
{
    // The resolver runs under the callback mutex, so it must not call SetResolvers. The port
    // starts as the record's own and survives a resolver that leaves it, while the host is always
    // overwritten and ends up empty when nothing is written.
    QMutexLocker lock(&m_callbackMutex);
    if (m_addressResolver == nullptr)
        return;
    std::string host;
    int port = record.port;
    m_addressResolver(serverId, host, port, m_addressContext);
    record.SetHostAddress(host);
    record.port = port;
}

void CPlaybackController::FillTimePoint(STimePoint& point)
{
    point.position = GetPlayTime();
    point.speed = GetSpeed();
    point.backward = m_reverse ? 1 : 0;
}

bool CPlaybackController::GetTimePoint(STimePoint& point)
{
    // Both handler interfaces read the same point, and the return value is the reverse flag.
    FillTimePoint(point);
    return m_reverse;
}

bool CPlaybackController::GetPlaybackPosition(STimePoint& point)
{
    FillTimePoint(point);
    return m_reverse;
}

std::vector<CDualStreamClient*> CPlaybackController::DualClientsLocked() const
{
    std::vector<CDualStreamClient*> duals;
    // The caller holds the client mutex; only clients that cast to dual stream clients are kept.
    for (const auto& [key, client] : m_clients)
        if (auto* dual = dynamic_cast<CDualStreamClient*>(client))
            duals.push_back(dual);
    return duals;
}

namespace {

// The first failover server (ascending id) that stands in for `serverId`.
quint64 FirstStandIn(const QMap<quint64, quint64>& map, quint64 serverId)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.value() == serverId)
            return it.key();
    return 0;
}

} // namespace

// A client whose target is a key of `preconnect` gets the key's value prepared as standby. A
// client still on its original server gets the lowest key mapping to that server. Any other client
// is left alone. For example, with {7: 3}, a client of original 3 on 3 prepares 7, and one on 7
// prepares 3.
void CPlaybackController::OnFailoverPeriods(QMap<quint64, quint64> preconnect)
{
    QMutexLocker lock(&m_clientMutex);
    for (CDualStreamClient* dual : DualClientsLocked()) {
        SConnectSessionInfo record;
        dual->GetConnectSession(record);
        const quint64 target = record.targetServerId;
        const quint64 original = record.originalServerId;
        quint64 next = 0;
        if (preconnect.contains(target)) {
            next = preconnect.value(target);
            LogSwitch("Prepare failover off. ", target, next, dual->GetDeviceId());
        } else if (target == original) {
            next = FirstStandIn(preconnect, target);
            if (next == 0) {
                xaagent::PrintProgressOf("No relationship. ServerID", target, ", sourceID:", dual->GetDeviceId());
                continue;
            }
            LogSwitch("Prepare failover on. ", target, next, dual->GetDeviceId());
        } else {
            continue;
        }
        // A client that already reports a standby for `next` is skipped, so repeated passes do not
        // reopen it.
        if (next != 0 && !dual->IsStandbyPrepared(next, 0)) {
            record.targetServerId = next;
            ResolveAddress(next, record);
            dual->PrepareStandby(record);
        }
    }
}

// A client on a key server returns to its original, unless the key already maps to that original.
// A client on a server that is not a key also returns to its original. A client on its original
// moves to the lowest key mapping to it, or stays. For example, {7: 3} moves a client of original
// 3 from 3 to 7, and a later empty map brings it back to 3.
void CPlaybackController::OnFailoverSwitch(QMap<quint64, quint64> servingNow)
{
    QMutexLocker lock(&m_clientMutex);
    for (CDualStreamClient* dual : DualClientsLocked()) {
        SConnectSessionInfo record;
        dual->GetConnectSession(record);
        const quint64 target = record.targetServerId;
        const quint64 original = record.originalServerId;
        quint64 next = 0;
        if (servingNow.contains(target)) {
            if (servingNow.value(target) == original)
                continue;
            next = original;
            LogSwitch("Failover off (Failover different recording server). ", target, next, dual->GetDeviceId());
        } else if (target != original) {
            next = original;
            LogSwitch("Failover off. ", target, next, dual->GetDeviceId());
        } else {
            next = FirstStandIn(servingNow, target);
            if (next == 0)
                continue;
            LogSwitch("Failover on. ", target, next, dual->GetDeviceId());
        }
        record.targetServerId = next;
        ResolveAddress(next, record);
        dual->SetConnectSession(record);
        // A standby prepared for `next` by OnFailoverPeriods is swapped in; otherwise the client
        // reconnects with the new session.
        if (dual->IsStandbyPrepared(next, 0))
            dual->SwitchToStandby();
        else
            dual->Reconnect();
    }
}

CDualStreamClient* CPlaybackController::SwitchClientLocked(quint64 originalServerId, quint64 deviceId) const
{
    // Only the profile -1 dual client of a device takes part in stream switching. A missing
    // client, a non-dual client or a session profile other than -1 gives null.
    const auto found = m_clients.find(StreamKey(originalServerId, deviceId, -1));
    if (found == m_clients.end())
        return nullptr;
    auto* dual = dynamic_cast<CDualStreamClient*>(found->second);
    if (dual == nullptr)
        return nullptr;
    SConnectSessionInfo own;
    dual->GetConnectSession(own);
    return own.streamProfile == -1 ? dual : nullptr;
}

// Each period is read as a switch target: serverId as the server, sourceServerId as the device id
// and deviceId as the stream profile, which is the same mapping OnStreamPeriodsRemoved uses.
void CPlaybackController::OnStreamPeriodsAdded(SwitchStreamPeriods coming)
{
    QMutexLocker lock(&m_clientMutex);
    for (auto it = coming.cbegin(); it != coming.cend(); ++it) {
        CDualStreamClient* dual = SwitchClientLocked(it.key().first, it.key().second);
        if (dual == nullptr)
            continue;
        const SFailoverPeriod& entry = it.value();
        SConnectSessionInfo current;
        SConnectSessionInfo standby;
        dual->GetConnectSessions(current, standby);
        const int profile = static_cast<int>(entry.deviceId);
        // A standby already ready for that profile is kept; otherwise the standby session is
        // re-aimed and prepared ahead of the switch.
        if (dual->IsStandbyReadyForProfile(profile))
            continue;
        standby.targetServerId = entry.serverId;
        standby.deviceId = entry.sourceServerId;
        standby.streamProfile = profile;
        dual->PrepareStandby(standby);
    }
}

// For each device's current period, nothing happens when the session already targets its server,
// device and profile. Otherwise the session is re-aimed, prepared as standby unless one is ready
// for that profile, and swapped in.
void CPlaybackController::OnStreamPeriodsRemoved(SwitchStreamPeriods current)
{
    QMutexLocker lock(&m_clientMutex);
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        CDualStreamClient* dual = SwitchClientLocked(it.key().first, it.key().second);
        if (dual == nullptr)
            continue;
        const SFailoverPeriod& entry = it.value();
        SConnectSessionInfo record;
        SConnectSessionInfo standby;
        dual->GetConnectSessions(record, standby);
        // Both profiles are widened to qint64, so the 64-bit period field is compared without
        // being narrowed.
        if (record.targetServerId == entry.serverId && record.deviceId == entry.sourceServerId &&
            static_cast<qint64>(record.streamProfile) == static_cast<qint64>(entry.deviceId))
            continue;
        record.targetServerId = entry.serverId;
        record.deviceId = entry.sourceServerId;
        record.streamProfile = static_cast<int>(entry.deviceId);
        if (!dual->IsStandbyReadyForProfile(record.streamProfile))
            dual->PrepareStandby(record);
        dual->SwitchToStandby();
    }
}
