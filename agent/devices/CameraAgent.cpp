/*
 * Implements the camera agent. The camera's tables and texts are read and written under m_lock,
 * copied out with CopyUnder and stored with AssignUnder. Live clients are created on demand, one
 * per profile number, and kept in m_clients. Recording schedules are held as deep copies under
 * m_scheduleLock. Session records are filled by putting the camera's stream port and path over
 * what CDeviceAgent fills, with the path's shape chosen by the server's connect kind. Session and
 * connection changes work from a snapshot of client pointers taken under m_clientLock.
 */
#include "agent/devices/CameraAgent.h"

#include <cstdlib>

#include "agent/api/IDeviceUnitRpcMediator.h"
#include "agent/api/IRecordingSchedule.h"
#include "agent/core/Progress.h"
#include "agent/devices/GuardedCopy.h"
#include "agent/streams/LiveVideoStreamClient.h"
#include "agent/wrappers/RecordingSchedule.h"

using xaagent::AssignUnder;
using xaagent::CopyUnder;

namespace {

// Pictures of a size within this many pixels both ways share a calibration.
constexpr int kCalibrationTolerance = 10;
// Edge-event types up to this value that have no name get kUnknownEdgeEvent; larger ones get
// kUnknownLargeEdgeEvent.
constexpr unsigned kLargestSmallEdgeEvent = 10000;
// The engine's session type of live video.
constexpr int32_t kSessionTypeVideo = 2;

// A deep copy made through the interface, so that a schedule of any kind
// becomes one the camera can hand out and take back.
std::unique_ptr<IRecordingSchedule> CopySchedule(const IRecordingSchedule& source)
{
    // Every part is read through the interface, so the copy is a CRecordingSchedule whatever class
    // the source is. A record setting the source does not have (getter answers false) is not set
    // on the copy.
    auto copy = std::make_unique<CRecordingSchedule>(source.GetId(), source.GetMode());
    SRecordSettings settings;
    if (source.GetRecordSettings(true, &settings))
        copy->SetRecordSettings(true, settings);
    if (source.GetRecordSettings(false, &settings))
        copy->SetRecordSettings(false, settings);
    QList<SRecordEventPair> items;
    if (source.GetItems(&items))
        copy->SetItems(items);
    copy->SetReservedList(source.GetReservedList());
    return copy;
}

} // namespace

CCameraAgent::CCameraAgent(IDeviceUnitRpcMediator* mediator) : m_mediator(mediator) {}

CCameraAgent::~CCameraAgent()
{
    // The clients close their sessions while the camera they read from is
    // still whole, all of them before any is deleted: a client bridged from
    // a sibling profile leaves that sibling from its picture callback, so
    // no session may run while its sibling goes.
    std::map<int, std::unique_ptr<CLiveVideoStreamClient>> clients;
    {
        const std::lock_guard lock(m_clientLock);
        // Taking the map out under the lock leaves m_clients empty, so Close runs without
        // m_clientLock held.
        clients.swap(m_clients);
    }
    for (const auto& [number, client] : clients)
        client->Close();
    clients.clear();
    const QMutexLocker lock(&m_scheduleLock);
    m_schedules.clear();
    m_replacedSchedules.clear();
}

SStreamProfile CCameraAgent::GetStreamProfile(int profileNumber) const
{
    const std::lock_guard lock(m_lock);
    const auto found = m_profiles.find(profileNumber);
    // An unknown number yields a default-constructed profile rather than a failure.
    return found != m_profiles.end() ? found->second : SStreamProfile{};
}

std::vector<SStreamProfile> CCameraAgent::GetStreamProfiles() const
{
    const std::lock_guard lock(m_lock);
    std::vector<SStreamProfile> profiles;
    profiles.reserve(m_profiles.size());
    for (const auto& [number, profile] : m_profiles)
        profiles.push_back(profile);
    return profiles;
}

ILiveVideoStreamClient* CCameraAgent::GetLiveVideoStreamClient(int profileNumber)
{
    {
        const std::lock_guard lock(m_clientLock);
        const auto found = m_clients.find(profileNumber);
        if (found != m_clients.end())
            return found->second.get();
    }
    SConnectSessionInfo record;
    // Kind 0 is neither live nor playback. On a REST server this only sets the stream port; on an
    // Xaxp server it writes the channel as the path. The answer is not checked.
    FillConnectSession(record, 0);
    record.sessionType = kSessionTypeVideo;
    record.streamProfile = profileNumber;
    // The client is built with no lock held; m_clientLock is taken again only around the insert.
    auto client = std::make_unique<CLiveVideoStreamClient>(this, record, GetConnectKind());
    const std::lock_guard lock(m_clientLock);
    // Two threads asking at once: the first client made is the one kept.
    const auto [entry, inserted] = m_clients.try_emplace(profileNumber, std::move(client));
    // When another thread won, `client` still owns the unused one. It is destroyed after the lock
    // is let go, because the lock guard was declared after it.
    return entry->second.get();
}

std::string CCameraAgent::GetFisheyeCalibration(int width, int height) const
{
    const std::lock_guard lock(m_lock);
    // The first entry within 10 pixels in both width and height wins. Asked for 1915x1085, an
    // entry of 1920x1080 matches (off by 5 and 5), while one of 1926x1080 does not (off by 11).
    for (const SCalibrateParameter& entry : m_calibration.specificList) {
        if (std::abs(entry.width - width) <= kCalibrationTolerance &&
            std::abs(entry.height - height) <= kCalibrationTolerance)
            return entry.calibrate;
    }
    return m_calibration.defaultCalibrate;
}

ICameraAgent::AssociationList CCameraAgent::AssociationListOf(AssociationIndex list) const
{
    return CopyUnder(m_lock, m_associations[list]);
}

ICameraAgent::AssociationList CCameraAgent::GetAssociationListA() const { return AssociationListOf(ListA); }
ICameraAgent::AssociationList CCameraAgent::GetAssociationListB() const { return AssociationListOf(ListB); }
ICameraAgent::AssociationList CCameraAgent::GetAssociationListE() const { return AssociationListOf(ListE); }
ICameraAgent::AssociationList CCameraAgent::GetAssociationListG() const { return AssociationListOf(ListG); }
ICameraAgent::AssociationList CCameraAgent::GetAssociationListH() const { return AssociationListOf(ListH); }

double CCameraAgent::GetLiveBitrate() const
{
    double total = 0;
    // Summed over a snapshot of client pointers, so m_clientLock is not held while each client
    // reports its rate.
    for (CLiveVideoStreamClient* client : LiveClients())
        total += client->GetBitrate();
    return total;
}

std::string CCameraAgent::GetInfoText0() const
{
    return CopyUnder(m_lock, m_infoTexts[0]);
}

std::string CCameraAgent::GetInfoText1() const
{
    return CopyUnder(m_lock, m_infoTexts[1]);
}

std::string CCameraAgent::GetInfoText2() const
{
    return CopyUnder(m_lock, m_infoTexts[2]);
}

std::string CCameraAgent::GetInfoText3() const
{
    return CopyUnder(m_lock, m_infoTexts[3]);
}

std::string CCameraAgent::GetInfoText4() const
{
    return CopyUnder(m_lock, m_infoTexts[4]);
}

std::vector<IRecordingSchedule*> CCameraAgent::GetRecordingSchedules() const
{
    const QMutexLocker lock(&m_scheduleLock);
    std::vector<IRecordingSchedule*> schedules;
    schedules.reserve(m_schedules.size());
    // The pointers stay owned by m_schedules. After one SetRecordingSchedules they move to
    // m_replacedSchedules, and the call after that frees them.
    for (const auto& schedule : m_schedules)
        schedules.push_back(schedule.get());
    return schedules;
}

std::vector<IRecordingSchedule*> CCameraAgent::CreateRecordingSchedule() const
{
    const QMutexLocker lock(&m_scheduleLock);
    std::vector<IRecordingSchedule*> copies;
    copies.reserve(m_schedules.size());
    // Each copy is released to the caller, who frees it by handing it back through
    // ReleaseRecordingSchedule.
    for (const auto& schedule : m_schedules)
        copies.push_back(CopySchedule(*schedule).release());
    return copies;
}

bool CCameraAgent::ReleaseRecordingSchedule(IRecordingSchedule** schedule) const
{
    if (schedule == nullptr || *schedule == nullptr)
        return false;
    // Only CRecordingSchedule objects, the kind CreateRecordingSchedule makes, are deleted.
    // Anything else answers false and leaves the caller's pointer as it was.
    auto* copy = dynamic_cast<CRecordingSchedule*>(*schedule);
    if (copy == nullptr)
        return false;
    delete copy;
    *schedule = nullptr;
    return true;
}

void CCameraAgent::SetRecordingSchedules(const std::vector<IRecordingSchedule*>& schedules)
{
    std::vector<std::unique_ptr<IRecordingSchedule>> copies;
    for (const IRecordingSchedule* schedule : schedules) {
        // Null entries are skipped, and the copying happens before the lock is taken.
        if (schedule != nullptr)
            copies.push_back(CopySchedule(*schedule));
    }
    std::vector<std::unique_ptr<IRecordingSchedule>> released;
    const QMutexLocker lock(&m_scheduleLock);
    // Three swaps rotate the generations: `released` takes the twice-replaced set,
    // m_replacedSchedules the current one, and m_schedules the new copies. `released` was declared
    // before the locker, so the oldest set is freed after the lock is let go.
    released.swap(m_replacedSchedules);
    m_replacedSchedules.swap(m_schedules);
    m_schedules.swap(copies);
}

void CCameraAgent::StartRecording(bool start)
{
    if (m_mediator == nullptr) {
        xaagent::PrintProgressOf("camera ", GetDeviceId(), ": no recording server to switch recording\n");
        return;
    }
    m_mediator->StartRecording(GetDeviceId(), start);
}

bool CCameraAgent::IsAssociated(quint64 first, quint64 second) const
{
    const SDeviceIDItem pair{first, second};
    const std::lock_guard lock(m_lock);
    // Lists E and F are not searched.
    for (const AssociationIndex list : {ListA, ListB, ListC, ListD, ListG, ListH}) {
        if (m_associations[list].contains(pair))
            return true;
    }
    return false;
}

void CCameraAgent::SetDisplayName(const char* name)
{
    // A null name is stored as an empty string.
    CDeviceAgent::SetDisplayName(name != nullptr ? std::string(name) : std::string());
}

ICameraAgent::EdgeEventNames CCameraAgent::GetEdgeEventNames() const
{
    return CopyUnder(m_lock, m_edgeEventNames);
}

void CCameraAgent::ResetStreamCounters()
{
    for (CLiveVideoStreamClient* client : LiveClients())
        client->ResetCounters();
}

void CCameraAgent::SetSessionId(int32_t sessionId)
{
    CDeviceAgent::SetSessionId(sessionId);
    // The new session id reaches the live clients only through this reconnect; clients without
    // receivers are not reconnected.
    ReconnectClientsWithReceivers();
}

void CCameraAgent::SetConnection(const std::string& hostAddress, int32_t port, uint64_t originalServerId,
                                 uint64_t targetServerId)
{
    CDeviceAgent::SetConnection(hostAddress, port, originalServerId, targetServerId);
    ReconnectClientsWithReceivers();
}

bool CCameraAgent::FillConnectSession(SConnectSessionInfo& record, int streamKind)
{
    // The profile number is taken before the base fills the record, and it is used only for the
    // live path.
    const int profileNumber = record.streamProfile;
    if (!CDeviceAgent::FillConnectSession(record, streamKind))
        return false;
    const int32_t channel = GetChannel();
    switch (GetConnectKind()) {
    case kConnectKindRest:
        // REST servers stream from the camera's own port.
        record.port = GetStreamPort();
        // Live with channel 3 and profile name "main" gives "LV/ch3/main", with no leading slash,
        // unlike the playback path "/PB/ch3/Record1".
        if (streamKind == kStreamKindLive)
            return PutStreamPath(record,
                                 "LV/ch" + std::to_string(channel) + "/" + GetStreamProfile(profileNumber).profileName);
        if (streamKind == kStreamKindPlayback || streamKind == kStreamKindPlaybackOther)
            return PutStreamPath(record, "/PB/ch" + std::to_string(channel) + "/Record1");
        // Any other kind on a REST server gets only the port.
        return true;
    case kConnectKindXaxp:
        // Xaxp servers take the bare channel number as the path, for example "3", for every stream
        // kind.
        return PutStreamPath(record, std::to_string(channel));
    default:
        // Other connect kinds keep what the base filled.
        return true;
    }
}

bool CCameraAgent::PutStreamPath(SConnectSessionInfo& record, const std::string& path) const
{
    // A cut path would open another stream than the one asked for. The
    // record is left cleared: without a host the engine opens nothing, even
    // for a caller that does not look at the answer.
    if (path.size() > SConnectSessionInfo::kStreamPathLimit || path.find('\0') != std::string::npos) {
        xaagent::PrintProgressOf("camera ", GetDeviceId(), ": stream path of ", path.size(),
                                 " bytes does not fit the session record; nothing is opened\n");
        record.Clear();
        return false;
    }
    record.SetStreamPath(path);
    return true;
}

void CCameraAgent::AddStreamProfile(const SStreamProfile& profile)
{
    const std::lock_guard lock(m_lock);
    m_profiles.try_emplace(profile.profileNumber, profile);
}

void CCameraAgent::ClearStreamProfiles()
{
    const std::lock_guard lock(m_lock);
    m_profiles.clear();
}

void CCameraAgent::AddAssociatedItem(AssociationIndex list, quint64 first, quint64 second)
{
    const std::lock_guard lock(m_lock);
    // Appends even an id pair the list already holds.
    m_associations[list].append(SDeviceIDItem{first, second});
}

void CCameraAgent::AddAssociatedItemA(quint64 first, quint64 second) { AddAssociatedItem(ListA, first, second); }
void CCameraAgent::AddAssociatedItemB(quint64 first, quint64 second) { AddAssociatedItem(ListB, first, second); }
void CCameraAgent::AddAssociatedItemC(quint64 first, quint64 second) { AddAssociatedItem(ListH, first, second); }
void CCameraAgent::AddAssociatedItemD(quint64 first, quint64 second) { AddAssociatedItem(ListG, first, second); }
void CCameraAgent::AddAssociatedItemE(quint64 first, quint64 second) { AddAssociatedItem(ListC, first, second); }
void CCameraAgent::AddAssociatedItemF(quint64 first, quint64 second) { AddAssociatedItem(ListE, first, second); }
void CCameraAgent::AddAssociatedItemG(quint64 first, quint64 second) { AddAssociatedItem(ListD, first, second); }

void CCameraAgent::ClearAssociatedItems()
{
    const std::lock_guard lock(m_lock);
    // All eight lists are emptied, F included.
    for (AssociationList& list : m_associations)
        list.clear();
}

void CCameraAgent::SetInfoText0(const std::string& text)
{
    AssignUnder(m_lock, m_infoTexts[0], text);
}

void CCameraAgent::SetInfoText1(const std::string& text)
{
    AssignUnder(m_lock, m_infoTexts[1], text);
}

void CCameraAgent::SetInfoText2(const std::string& text)
{
    AssignUnder(m_lock, m_infoTexts[2], text);
}

void CCameraAgent::SetInfoText34(const std::string& text3, const std::string& text4)
{
    const std::lock_guard lock(m_lock);
    m_infoTexts[3] = text3;
    m_infoTexts[4] = text4;
}









void CCameraAgent::SetFisheyeCalibration(const CalibrateParameterList& calibration)
{
    AssignUnder(m_lock, m_calibration, calibration);
}

CalibrateParameterList CCameraAgent::GetFisheyeCalibrationAll() const
{
    return CopyUnder(m_lock, m_calibration);
}

void CCameraAgent::AssignEdgeEventNames(const EdgeEventNames& names)
{
    AssignUnder(m_lock, m_edgeEventNames, names);
}

int CCameraAgent::FindEdgeEventName(unsigned eventType, QString& name) const
{
    const std::lock_guard lock(m_lock);
    const auto found = m_edgeEventNames.find(eventType);
    // Type 10000 missing from the map gives -1, and type 10001 gives 10000. `name` is written only
    // on a hit.
    if (found == m_edgeEventNames.end())
        return eventType <= kLargestSmallEdgeEvent ? kUnknownEdgeEvent : kUnknownLargeEdgeEvent;
    name = QString::fromStdString(found->second);
    return 0;
}

std::string CCameraAgent::GetPlaybackPath() const
{
    const int32_t channel = GetChannel();
    switch (GetConnectKind()) {
    case kConnectKindRest:
        return "/PB/ch" + std::to_string(channel) + "/Record1";
    case kConnectKindXaxp:
        return std::to_string(channel);
    default:
        // Unlike FillConnectSession, this path is not checked against the record's limit.
        return {};
    }
}

std::vector<CLiveVideoStreamClient*> CCameraAgent::LiveClients() const
{
    // The raw pointers stay valid after the lock is let go, because a client, once added, is
    // removed only by the destructor.
    const std::lock_guard lock(m_clientLock);
    std::vector<CLiveVideoStreamClient*> clients;
    clients.reserve(m_clients.size());
    for (const auto& [number, client] : m_clients)
        clients.push_back(client.get());
    return clients;
}

void CCameraAgent::ReconnectClientsWithReceivers()
{
    for (CLiveVideoStreamClient* client : LiveClients()) {
        if (client->HasReceivers())
            client->Reconnect();
    }
}
