/*
 * Implements the shared part of the management-server agent: getters over in-memory login data,
 * event-code grouping and naming, queuing of server-wide operations, XML conversion of layouts and
 * carousels, the login-state rules, passing session and connection changes on, and loads from the
 * local setting cache. Calls that must run on the request thread go through RunOnAgentThread. It
 * either runs them inline or pushes a kRequestRunOnAgentThread request. The dispatcher hands that
 * request's SQueuedCall to RunQueuedCall, whose promise wakes the waiting caller. ClearLoginData
 * resets every cached member; the destructor calls it only after stopping the request thread.
 */
#include "agent/servers/ManagementServerAgent.h"

#include <QThread>

#include <future>
#include <limits>
#include <set>
#include <utility>

#include "agent/api/IDeviceUnitAgent.h"
#include "agent/api/IEmapAgent.h"
#include "agent/api/IMetadataServerAgent.h"
#include "agent/core/HttpAddress.h"
#include "agent/devices/CameraAgent.h"
#include "agent/devices/IVSAgent.h"
#include "agent/devices/MetadataAgent.h"
#include "agent/servers/DeviceManagerOperations.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/DeviceGroupsWrapper.h"
#include "agent/wrappers/EMapWrapper.h"
#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/Schedule.h"
#include "agent/wrappers/ViewCarouselInfo.h"
#include "agent/wrappers/ViewFolderWrapper.h"
#include "agent/wrappers/ViewTypeManager.h"

namespace {

// The call a kRequestRunOnAgentThread request carries. The waiter holds the
// future only: when the request is dropped unrun, the promise goes with it
// and the waiter wakes.
struct SQueuedCall {
    // The callers in this file capture their locals by reference; that holds only because
    // RunOnAgentThread blocks on done until the call has run or the request is destroyed.
    std::function<void()> call;
    // Set by RunQueuedCall only after call returns, so the waiter's get() returns once the call's
    // effects are complete.
    std::promise<void> done;
};

// For lists that own their elements: every pointee is freed and the list emptied, so no dangling
// pointer stays in it.
template <class T>
void DeleteAll(QList<T*>& list)
{
    qDeleteAll(list);
    list.clear();
}

} // namespace

// The owner is kept but not owned. The client-defined key names are what the cache loads look up
// for device groups, web bookmarks and launchers.
CManagementServerAgent::CManagementServerAgent(IDeviceManagerOperations* owner, const QString& cacheKeyFile)
    : m_owner(owner),
      m_viewTypeManager(std::make_unique<CViewTypeManager>()),
      m_settingCache(std::make_unique<CLocalServerSettingCache>(cacheKeyFile))
{
    m_clientDefinedKeys = {{kClientKeyDeviceGroups, "DeviceGroups"},
                           {kClientKeyWebBookmarks, "WebBookmarks"},
                           {kClientKeyAPPLaunchers, "APPLaunchers"}};
    // Registering these types lets Qt queue signals carrying them across threads; it must happen
    // before such a signal is emitted.
    qRegisterMetaType<IServerAgent::EConnectStatus>("IServerAgent::EConnectStatus");
    qRegisterMetaType<SDeviceIDItem>("SDeviceIDItem");
    qRegisterMetaType<SCommitUserGroupsUsersResult>("SCommitUserGroupsUsersResult");
    qRegisterMetaType<QList<FailListItem>>("QList<FailListItem>");
    qRegisterMetaType<QList<FailServer>>("QList<FailServer>");
}

CManagementServerAgent::~CManagementServerAgent()
{
    // The request thread stops first, so no queued request runs while ClearLoginData and the
    // resets below free the data it works on.
    StopAgentThread();
    ClearLoginData();
    m_emapAgent.reset();
    m_settingCache.reset();
    m_viewTypeManager.reset();
}

// ---- cached data ----

bool CManagementServerAgent::HasAccessRight(int index)
{
    // One character per right, and only '1' grants it. A negative index, an index past the end or
    // an empty string (before login, after ClearLoginData) all deny: bits "0110" give true for
    // index 2 and false for index 4.
    if (index < 0 || static_cast<size_t>(index) >= m_accessRightBits.size())
        return false;
    return m_accessRightBits[static_cast<size_t>(index)] == '1';
}

int CManagementServerAgent::GetLoginState()
{
    const QMutexLocker lock(&m_loginLock);
    return m_loginState;
}

quint32 CManagementServerAgent::GetSessionId()
{
    // The base id is signed; the cast keeps the bit pattern, so a negative id reads as a large
    // unsigned value.
    return static_cast<quint32>(CDeviceAgent::GetSessionId());
}

QList<SSupportedEventEntry> CManagementServerAgent::GetSupportedEventsOfServer(quint64 serverId)
{
    // An unknown serverId yields an empty list.
    return m_serverSupportedEvents.value(serverId);
}

std::vector<MatrixInfo> CManagementServerAgent::GetMatrixList()
{
    std::vector<MatrixInfo> allowed;
    for (const MatrixInfo& matrix : m_matrices) {
        // Each matrix is checked with category 6, right 800 and its own id; the ones the variant's
        // CheckPrivilege rejects are left out of the returned copy.
        if (CheckPrivilege(6, 800, {matrix.id}))
            allowed.push_back(matrix);
    }
    return allowed;
}

std::vector<CSchedule*> CManagementServerAgent::GetSchedules()
{
    const QMutexLocker lock(&m_scheduleLock);
    // Copies the pointers only: the schedules stay owned by the agent, and ClearLoginData deletes
    // them.
    return m_schedules;
}

std::vector<ISchedule*> CManagementServerAgent::CreateSchedules()
{
    const QMutexLocker lock(&m_scheduleLock);
    std::vector<ISchedule*> copies;
    copies.reserve(m_schedules.size());
    // Deep copies that the caller owns and gives back through ReleaseSchedule.
    for (const CSchedule* schedule : m_schedules)
        copies.push_back(new CSchedule(*schedule));
    return copies;
}

bool CManagementServerAgent::ReleaseSchedule(ISchedule*& schedule)
{
    // Only concrete schedules, such as CreateSchedules makes, are deleted; a null or foreign
    // pointer is left untouched and reported false. The reference lets the caller's pointer be
    // nulled.
    auto* concrete = dynamic_cast<CSchedule*>(schedule);
    if (!concrete)
        return false;
    delete concrete;
    schedule = nullptr;
    return true;
}

bool CManagementServerAgent::GetVersions(QString& serverVersion, QString& referenceVersion)
{
    // Both versions must be valid, and the outputs stay unchanged on false. SetServerVersion
    // accepts valid versions only, so GetVersions reports the last valid server version.
    if (!m_serverVersion.IsValid() || !m_referenceVersion.IsValid())
        return false;
    serverVersion = QString::fromStdString(m_serverVersion.ToString());
    referenceVersion = QString::fromStdString(m_referenceVersion.ToString());
    return true;
}

std::vector<SSysConfigReadSwitchableSimpleItem> CManagementServerAgent::GetUserGroupList()
{
    // Each of these list getters copies its vector under that list's own mutex, giving a snapshot
    // even while a write replaces the list.
    const QMutexLocker lock(&m_userGroupListLock);
    return m_userGroupList;
}

std::vector<SRoleListItem> CManagementServerAgent::GetRoleList()
{
    const QMutexLocker lock(&m_roleListLock);
    return m_roleList;
}

std::vector<SSysConfigReadSwitchableSimpleItem> CManagementServerAgent::GetUserList()
{
    const QMutexLocker lock(&m_userListLock);
    return m_userList;
}

std::vector<UserGroupMappingListItem> CManagementServerAgent::GetUserGroupMapping()
{
    const QMutexLocker lock(&m_userGroupMappingLock);
    return m_userGroupMapping;
}

// ---- events ----

int CManagementServerAgent::GetEventCategory(quint32 eventCode)
{
    // Codes are grouped by hundreds above 3000: 3250 gives q = 2, category 1; 3412 gives q = 4,
    // category 2; 8012 gives q = 50, category 9.
    const quint32 q = (eventCode - 3000u) / 100u;
    switch (q) {
    case 0:
    case 1:
    case 3:
        return 0;
    case 2:
    case 6:
    case 10:
    case 11:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    case 7:
        return 4;
    case 8:
        return 5;
    case 9:
        return 6;
    case 30:
        return 7;
    case 40:
        return 8;
    case 50:
        return 9;
    default:
        break;
    }
    // A code below 3000 wraps to a very large q: it marks a camera source
    // like every q of 70 or more.
    if (static_cast<qint32>(q) >= 70)
        return 10;
    return -1;
}

int CManagementServerAgent::GetEventSourceText(QString& text, quint32 eventCode, quint64 firstId, quint64 secondId)
{
    // Cleared first, so a failed lookup never leaves an older name behind.
    text.clear();
    // With a second id the device agent names the event: category 9 asks a metadata or analytics
    // agent, and category 10 asks a camera for its edge event name. An unknown device or any other
    // category gives -1.
    if (secondId != 0) {
        IDeviceAgent* device = m_owner->GetDeviceAgent(firstId, secondId);
        if (!device)
            return -1;
        switch (GetEventCategory(eventCode)) {
        case 9:
            if (const auto* metadata = dynamic_cast<const CMetadataAgent*>(device))
                return metadata->FindEventName(eventCode, text);
            if (const auto* analytics = dynamic_cast<const CIVSAgent*>(device))
                return analytics->FindEventName(eventCode, text);
            return -1;
        case 10:
            if (const auto* camera = dynamic_cast<const CCameraAgent*>(device))
                return camera->FindEdgeEventName(eventCode, text);
            return -1;
        default:
            return -1;
        }
    }
    // Without a second id, names cached per source id are looked up by the event code cast to int;
    // a hit returns 0, and a first id of 0 is never looked up.
    if (firstId != 0) {
        const auto source = m_customEventNames.constFind(firstId);
        if (source != m_customEventNames.constEnd()) {
            const auto name = source->constFind(static_cast<int>(eventCode));
            if (name != source->constEnd()) {
                text = *name;
                return 0;
            }
        }
    }
    return -1;
}

// ---- server-wide operations (queueing side) ----

void CManagementServerAgent::CompareUserMatrixPriority(quint32 otherSessionId)
{
    SServerAgentRequest request;
    request.type = kRequestCompareUserMatrixPriority;
    request.first = QVariant::fromValue(otherSessionId);
    // Nothing is sent from the caller's thread; the request thread handles request 17 later.
    PushRequest(request);
}

void CManagementServerAgent::MigrateServer(const std::vector<SServerIdEntry>& sources,
                                           const std::vector<SServerIdEntry>& targets)
{
    // Sources and targets pair by index, so lists of unequal length queue nothing: 3 sources and 2
    // targets are silently dropped.
    if (sources.size() != targets.size())
        return;
    // A shared payload lets the queued request own the pairs after the caller's vectors are gone.
    auto pairs = std::make_shared<std::vector<SServerPair>>();
    pairs->reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
        pairs->push_back({sources[i], targets[i]});
    SServerAgentRequest request;
    request.type = kRequestMigrateServer;
    request.payload = std::move(pairs);
    PushRequest(request);
}

// ---- the wrappers' own text form ----

void CManagementServerAgent::LayoutToServerText(ILayoutWrapper* layout, int itemIndex, std::string& text)
{
    text.clear();
    auto* concrete = dynamic_cast<CLayoutWrapper*>(layout);
    if (!concrete)
        return;
    // An index outside the items, such as -1, writes the whole layout, and a valid index writes
    // only that item. A wrapper of another type leaves text empty.
    if (itemIndex < 0 || itemIndex >= concrete->GetItemCount())
        concrete->WriteLayoutXml(text);
    else
        concrete->WriteItemXml(itemIndex, text);
}

ILayoutWrapper* CManagementServerAgent::LayoutFromServerText(const std::string& text)
{
    auto layout = std::make_unique<CLayoutWrapper>();
    // On a failed read the unique_ptr frees the partial layout; on success the caller owns the
    // result.
    if (!layout->ReadXml(text))
        return nullptr;
    return layout.release();
}

void CManagementServerAgent::CarouselToServerText(IViewCarouselInfo* carousel, std::string& text)
{
    text.clear();
    if (auto* concrete = dynamic_cast<CViewCarouselInfo*>(carousel))
        concrete->WriteXml(text);
}

IViewCarouselInfo* CManagementServerAgent::CarouselFromServerText(const std::string& text)
{
    auto carousel = std::make_unique<CViewCarouselInfo>();
    // As for layouts: null on a failed read, otherwise the caller owns the result.
    if (!carousel->ReadXml(text))
        return nullptr;
    return carousel.release();
}

// ---- remote info ----

int CManagementServerAgent::RequestRemoteInfo(SRemoteInfoRequest request)
{
    int result = kResultOk;
    // result is captured by reference, which is valid because RunOnAgentThread waits for the call.
    // When the agent stopped first, result is never written and kResultAgentStopped is returned.
    if (!RunOnAgentThread([&] { result = DoRequestRemoteInfo(request); }))
        return kResultAgentStopped;
    return result;
}

int CManagementServerAgent::GetRemoteInfo(int code)
{
    int result = kResultOk;
    if (!RunOnAgentThread([&] { result = DoGetRemoteInfo(code); }))
        return kResultAgentStopped;
    return result;
}

int CManagementServerAgent::DoRequestRemoteInfo(const SRemoteInfoRequest&)
{
    return kResultOk;
}

int CManagementServerAgent::DoGetRemoteInfo(int code)
{
    // Only code 16 (image ids) and 17 (icon ids) are read, and only with an e-map agent; anything
    // else succeeds without reading or emitting.
    if ((code != 16 && code != 17) || !m_emapAgent)
        return kResultOk;
    const bool images = code == 16;
    const int result = images ? m_emapAgent->RequestImageIdList(true) : m_emapAgent->RequestIconIdList(true);
    // Downloads follow only a successful id-list read: changed images, but every icon.
    if (result == kResultOk) {
        if (images)
            m_emapAgent->DownloadChangedImages();
        else
            m_emapAgent->DownloadAllIcons();
    }
    // Emitted even when the read failed; only the returned code tells the outcome.
    emit RemotelyGotData(images ? EMapImageIdList : EMapIconImageIdList);
    return result;
}

// ---- login state and values ----

bool CManagementServerAgent::TryChangeLoginState(int state)
{
    const QMutexLocker lock(&m_loginLock);
    // LoggingIn is allowed from LoggedOut or LoggingOut, LoggingOut from LoggingIn or LoggedIn,
    // and LoggedOut only from LoggingOut. Asking for LoggedOut while LoggedIn returns false and
    // keeps LoggedIn. Any other target is accepted without changing the state.
    bool allowed = true;
    switch (state) {
    case LoggingIn:
        allowed = m_loginState == LoggedOut || m_loginState == LoggingOut;
        break;
    case LoggingOut:
        allowed = m_loginState == LoggingIn || m_loginState == LoggedIn;
        break;
    case LoggedOut:
        allowed = m_loginState == LoggingOut;
        break;
    default:
        return true;
    }
    if (allowed)
        m_loginState = state;
    return allowed;
}

void CManagementServerAgent::SetLoginState(int state)
{
    const QMutexLocker lock(&m_loginLock);
    // Unconditional, bypassing the rules of TryChangeLoginState.
    m_loginState = state;
}

void CManagementServerAgent::SetServerVersion(const CVersion& version)
{
    if (version.IsValid())
        m_serverVersion = version;
}

void CManagementServerAgent::SetCacheFile(const QString& folder, const QString& name)
{
    m_settingCache->SetFile(folder, name);
}

bool CManagementServerAgent::IsSettingCacheChanged()
{
    return m_settingCache->IsChanged();
}

void CManagementServerAgent::ClearSettingCacheChanged()
{
    m_settingCache->ClearChanged();
}

bool CManagementServerAgent::HasMatrix(quint64 id) const
{
    // Linear search by id that, unlike GetMatrixList, ignores privileges.
    for (const MatrixInfo& matrix : m_matrices) {
        if (matrix.id == id)
            return true;
    }
    return false;
}

void CManagementServerAgent::SetFailoverLogCallback(FailoverLogCallback callback, void* context)
{
    // The context is passed back unchanged with each call.
    m_failoverLogCallback = callback;
    m_failoverLogContext = context;
}

void CManagementServerAgent::SetAccount(const std::string& userName, const std::string& password)
{
    // The agent stores the account itself, and an installed e-map agent gets its own copy.
    SetCredentials(userName, password);
    if (m_emapAgent) {
        m_emapAgent->SetUserName(userName);
        m_emapAgent->SetPassword(password);
    }
}

void CManagementServerAgent::SetSessionId(int32_t sessionId)
{
    // An unchanged id returns early, so the device manager's agents and the e-map agent are not
    // told again.
    if (sessionId == CDeviceAgent::GetSessionId())
        return;
    CDeviceAgent::SetSessionId(sessionId);
    m_owner->SetAgentsSessionId(sessionId);
    if (m_emapAgent)
        m_emapAgent->SetSessionId(static_cast<uint32_t>(sessionId));
}

void CManagementServerAgent::SetSessionTextA(const std::string& text)
{
    // Same early return as SetSessionId: an equal text is not passed on.
    if (text == GetSessionTextA())
        return;
    CDeviceAgent::SetSessionTextA(text);
    m_owner->SetAgentsSessionTextA(text);
    if (m_emapAgent)
        m_emapAgent->SetSessionTextA(text);
}

void CManagementServerAgent::SetSessionTextB(const std::string& text)
{
    if (text == GetSessionTextB())
        return;
    CDeviceAgent::SetSessionTextB(text);
    m_owner->SetAgentsSessionTextB(text);
    if (m_emapAgent)
        m_emapAgent->SetSessionTextB(text);
}

void CManagementServerAgent::SetConnection(const std::string& hostAddress, int32_t port, uint64_t originalServerId,
                                           uint64_t targetServerId)
{
    // No equality check here: the connection is always stored, and the e-map address is rebuilt
    // from host and port.
    CDeviceAgent::SetConnection(hostAddress, port, originalServerId, targetServerId);
    if (m_emapAgent)
        m_emapAgent->SetAddressText(MakeHttpAddress(hostAddress, port));
}

void CManagementServerAgent::SetEMapAgent(std::unique_ptr<IEmapAgent> agent)
{
    // Installing a new agent destroys the previous one.
    m_emapAgent = std::move(agent);
}

// Left for the metadata server agents and device units (their plug-in table
// and kind texts): until they exist there is nothing to prune.
void CManagementServerAgent::PruneMetadataServerDevices()
{
    if (m_owner == nullptr)
        return;
    // Each unit of a metadata server is removed through the owner when that server has no plugin
    // info for the unit's text; null servers and units are skipped.
    for (IMetadataServerAgent* server : m_owner->GetMetadataServerAgents()) {
        if (server == nullptr)
            continue;
        const quint64 serverId = server->GetDeviceId();
        for (IDeviceUnitAgent* unit : m_owner->GetDeviceUnitAgents(serverId))
            if (unit != nullptr && !server->HasPluginInfo(unit->GetUnitTextA()))
                m_owner->RemoveDevice(serverId, unit->GetDeviceId());
    }
}

void CManagementServerAgent::ClearLoginData()
{
    // The agent's own connect data only: nothing is passed on.
    CDeviceAgent::SetSessionId(0);
    SetHostServerId(0);
    // Host and port are emptied, but the original and target server ids are kept.
    CDeviceAgent::SetConnection({}, 0, GetOriginalServerId(), GetTargetServerId());
    SetDisplayName({});
    SetCredentials({}, {});
    m_viewTypeManager->Clear();
    m_settingCache->ClearTypedEntries();
    // Back to its default, which is true.
    m_managementVolumeFlag = true;
    m_accessRightBits.clear();
    m_matrices.clear();
    {
        const QMutexLocker lock(&m_scheduleLock);
        // The schedules are owned here, so pointers from GetSchedules dangle after this; copies
        // from CreateSchedules stay the caller's.
        for (CSchedule* schedule : m_schedules)
            delete schedule;
        m_schedules.clear();
    }
    m_privilegeEntries.clear();
    m_roleLoaded = false;
    m_deviceGroupsLoaded = false;
    m_webBookmarksLoaded = false;
    m_appLaunchersLoaded = false;
    // Clear drops both the current and the retired object, so earlier getter pointers dangle as
    // well.
    m_privateViews.Clear();
    m_publicViews.Clear();
    m_privateProfiles.Clear();
    m_publicProfiles.Clear();
    m_deviceGroups.Clear();
    DeleteAll(m_eMapItems);
    DeleteAll(m_panoramas);
    DeleteAll(m_webBookmarks);
    DeleteAll(m_appLaunchers);
    m_eventCouples.clear();
    m_customEventNames.clear();
    m_serverEventNames.clear();
    m_serverSupportedEvents.clear();
    m_mergedSupportedEvents.clear();
    {
        // Each list is cleared under its getter's mutex, so a concurrent getter sees either the
        // old vector or an empty one.
        const QMutexLocker lock(&m_roleListLock);
        m_roleList.clear();
    }
    {
        const QMutexLocker lock(&m_userGroupListLock);
        m_userGroupList.clear();
    }
    {
        const QMutexLocker lock(&m_userGroupMappingLock);
        m_userGroupMapping.clear();
    }
    {
        const QMutexLocker lock(&m_userListLock);
        m_userList.clear();
    }
    {
        const QMutexLocker lock(&m_usersLock);
        m_users = {};
    }
    {
        const QMutexLocker lock(&m_userGroupsLock);
        m_userGroups = {};
    }
}

int CManagementServerAgent::SortFolderViews(IViewFolderWrapper* folder)
{
    // A null folder counts as no views; null views are skipped but still counted.
    if (!folder)
        return 0;
    const int count = folder->GetViewCount();
    for (int i = 0; i < count; ++i) {
        if (ILayoutWrapper* view = folder->GetView(static_cast<unsigned>(i)))
            view->SortPlacedItems();
    }
    return count;
}

// ---- the request thread ----

bool CManagementServerAgent::IsOnAgentThread() const
{
    return CServerAgent::IsOnAgentThread();
}

bool CManagementServerAgent::RunOnAgentThread(const std::function<void()>& call)
{
    // On the request thread the call runs inline. Queuing it would leave this thread waiting for a
    // request only it can run.
    if (IsOnAgentThread()) {
        call();
        return true;
    }
    // A stopping thread takes no more requests: nothing would run this one.
    if (IsAgentThreadStopping())
        return false;
    auto queued = std::make_shared<SQueuedCall>();
    queued->call = call;
    std::future<void> done = queued->done.get_future();
    SServerAgentRequest request;
    request.type = kRequestRunOnAgentThread;
    request.payload = std::move(queued);
    PushRequest(request);
    // This function drops its own reference to the call, so the promise lives only as long as the
    // queue keeps it. A request discarded unrun thus makes get() throw instead of blocking
    // forever.
    request.payload.reset();
    try {
        done.get();
        return true;
    } catch (const std::future_error&) {
        return false; // the agent stopped before the call ran
    }
}

void CManagementServerAgent::RunQueuedCall(const SServerAgentRequest& request)
{
    // The payload is the SQueuedCall that RunOnAgentThread made; the cast is unchecked, so only
    // kRequestRunOnAgentThread requests may come here.
    auto* queued = static_cast<SQueuedCall*>(request.payload.get());
    if (!queued)
        return;
    queued->call();
    queued->done.set_value();
}

// ---- the cache loads ----

void CManagementServerAgent::LoadCachedData()
{
    // From another thread this blocks until the loads finish; a stopped agent loads nothing.
    RunOnAgentThread([this] { DoLoadCachedData(); });
}

void CManagementServerAgent::DoLoadCachedData()
{
    // The view folders load even without a cache file, then as empty named folders; the other four
    // need the file.
    LoadPublicViewsFromCache();
    LoadPrivateViewsFromCache();
    if (!m_settingCache->HasFile())
        return;
    LoadDeviceGroupsFromCache();
    LoadPanoramasFromCache();
    LoadWebBookmarksFromCache();
    LoadAPPLaunchersFromCache();
}

namespace {

// Reads the view tree under `id` into a new folder named `name`; null when
// the file exists and the read fails.
CViewFolderWrapper* ReadViewFolder(const CLocalServerSettingCache& cache, int typeId, quint64 id,
                                   const QString& name)
{
    auto folder = std::make_unique<CViewFolderWrapper>();
    if (cache.HasFile()) {
        std::string text;
        if (!cache.ReadTyped(typeId, text, id))
            return nullptr;
        // Only the typed read can fail; whatever ReadXml makes of the text is kept.
        folder->ReadXml(text);
    }
    folder->SetName(name);
    return folder.release();
}

} // namespace

bool CManagementServerAgent::LoadPublicViewsFromCache()
{
    // Id 0 is the public tree and 1 the private one, both under kTypeViewTree.
    CViewFolderWrapper* folder = ReadViewFolder(*m_settingCache, kTypeViewTree, 0, QStringLiteral("Public Views"));
    if (!folder)
        return false;
    // Reset retires the old folder rather than deleting it, so a pointer taken from GetPublicViews
    // stays valid while the signal below is delivered.
    m_publicViews.Reset(folder);
    emit LocallyGotData(PublicViews);
    return true;
}

bool CManagementServerAgent::LoadPrivateViewsFromCache()
{
    CViewFolderWrapper* folder = ReadViewFolder(*m_settingCache, kTypeViewTree, 1, QStringLiteral("Private Views"));
    if (!folder)
        return false;
    m_privateViews.Reset(folder);
    emit LocallyGotData(PrivateViews);
    return true;
}

bool CManagementServerAgent::LoadDeviceGroupsFromCache()
{
    std::string text;
    // Device groups are read with 1 as the first argument, bookmarks and launchers with 0; each
    // uses its key name from the constructor's table.
    if (!m_settingCache->ReadClientDefined(1, m_clientDefinedKeys[kClientKeyDeviceGroups], text))
        return false;
    // Set before parsing, so a readable entry marks device groups loaded even when the XML yields
    // nothing.
    m_deviceGroupsLoaded = true;
    auto groups = std::make_unique<CDeviceGroupsWrapper>();
    groups->ReadXml(text);
    m_deviceGroups.Reset(groups.release());
    emit LocallyGotData(DeviceGroups);
    return true;
}

bool CManagementServerAgent::LoadPanoramasFromCache()
{
    std::string text;
    // An empty panorama entry counts as failure and keeps the current list. A non-empty one frees
    // the old wrappers, parses, and passes the new list to the owner.
    if (!m_settingCache->ReadTyped(kTypePanoramaList, text, 0) || text.empty())
        return false;
    DeleteAll(m_panoramas);
    ReadPanoramasXml(text, m_panoramas);
    m_owner->UpdatePanoramas(m_panoramas);
    emit LocallyGotData(PanoramaList);
    return true;
}

bool CManagementServerAgent::LoadWebBookmarksFromCache()
{
    std::string text;
    if (!m_settingCache->ReadClientDefined(0, m_clientDefinedKeys[kClientKeyWebBookmarks], text))
        return false;
    m_webBookmarksLoaded = true;
    // The old bookmarks are freed before parsing. Unlike panoramas, an empty but readable entry
    // still replaces the list.
    DeleteAll(m_webBookmarks);
    ReadWebBookmarksXml(text, m_webBookmarks);
    m_owner->UpdateWebBookmarks(m_webBookmarks);
    emit LocallyGotData(WebBookmarks);
    return true;
}

bool CManagementServerAgent::LoadAPPLaunchersFromCache()
{
    std::string text;
    if (!m_settingCache->ReadClientDefined(0, m_clientDefinedKeys[kClientKeyAPPLaunchers], text))
        return false;
    m_appLaunchersLoaded = true;
    // Same order as the bookmarks: flag, free, parse, pass to the owner, then signal.
    DeleteAll(m_appLaunchers);
    ReadAPPLaunchersXml(text, m_appLaunchers);
    m_owner->UpdateAPPLaunchers(m_appLaunchers);
    emit LocallyGotData(AppLaunchers);
    return true;
}
