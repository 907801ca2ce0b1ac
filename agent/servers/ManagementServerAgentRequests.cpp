// The queued writes and reads of the management agent, its request
// dispatcher, the base behaviour of the saves and the publishing of its lists
// to the device manager.
//
// A request owns deep copies of what it saves: the views, profiles and device
// groups go as a copy of their own in the payload (the agent keeps another
// for its getters, which a read may replace before the request runs), and the
// lists of copies are freed with the request when it is dropped unrun.
#include "agent/servers/ManagementServerAgent.h"

#include <QMetaType>
#include <QVariant>

#include <mutex>
#include <set>
#include <utility>

#include "agent/api/EMapIndicatorItem.h"
#include "agent/servers/DeviceManagerOperations.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/DeviceGroupsWrapper.h"
#include "agent/wrappers/EMapWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/Schedule.h"
#include "agent/wrappers/ViewFolderWrapper.h"

namespace {

// The argument types of the requests under the names receivers and tests
// look them up by; once per process.
void RegisterRequestMetaTypes()
{
    // Registration runs once per process however many requests are built; the names given are the
    // spellings receivers and tests look up. Since quint64 is Qt's typedef for unsigned long long,
    // the last vector entry is also the type that RemoveUsers, RemoveUserGroups and the id reads
    // carry.
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<QList<CAPPDataWrapper*>>("QList<CAPPDataWrapper*>");
        qRegisterMetaType<QList<CEMapWrapper*>>("QList<CEMapWrapper*>");
        qRegisterMetaType<QList<CPanoramaWrapper*>>("QList<CPanoramaWrapper*>");
        qRegisterMetaType<QList<CWebDataWrapper*>>("QList<CWebDataWrapper*>");
        qRegisterMetaType<std::vector<MatrixInfo>>("std::vector<MatrixInfo>");
        qRegisterMetaType<std::vector<SSysConfigReadSwitchableSimpleItem>>(
            "std::vector<SSysConfigReadSwitchableSimpleItem>");
        qRegisterMetaType<std::vector<SUserGroupItem>>("std::vector<SUserGroupItem>");
        qRegisterMetaType<std::vector<SUserItem>>("std::vector<SUserItem>");
        qRegisterMetaType<std::vector<UserGroupMappingListItem>>("std::vector<UserGroupMappingListItem>");
        qRegisterMetaType<std::vector<unsigned long long>>("std::vector<unsigned long long>");
        qRegisterMetaType<SCommitUserGroupsUsersParameter>("SCommitUserGroupsUsersParameter");
    });
}

// An argument of exactly the type asked for; anything else reads as empty.
template <class T>
T ArgumentOf(const QVariant& value)
{
    // The exact-type test means a mismatch never converts: a QVariant holding
    // std::vector<SUserItem> asked for as std::vector<SUserGroupItem> gives an empty vector, so
    // the Do method runs with no items instead of failing.
    if (value.metaType() != QMetaType::fromType<T>())
        return T{};
    return value.value<T>();
}

// The copies a list request carries in its first argument. They are freed
// with the request unless the handler took them.
template <class T>
struct SOwnedCopies {
    // These are the same pointers that the request's first argument carries; this struct only
    // decides who frees them.
    QList<T*> copies;
    // Set by TakeListArgument once the handler has the list; until then the destructor frees every
    // copy.
    bool taken = false;
    ~SOwnedCopies()
    {
        // Runs when the last holder of the shared payload lets go, so a request dropped unrun, or
        // whose argument did not match, still frees its copies.
        if (!taken)
            qDeleteAll(copies);
    }
};

// The copies travel twice: as a QVariant in first for the handler to read, and wrapped in
// SOwnedCopies as the payload so that their lifetime follows the request.
template <class T>
SServerAgentRequest ListRequest(int type, const QList<T*>& copies)
{
    RegisterRequestMetaTypes();
    auto owned = std::make_shared<SOwnedCopies<T>>();
    owned->copies = copies;
    SServerAgentRequest request;
    request.type = type;
    request.first = QVariant::fromValue(copies);
    request.payload = std::move(owned);
    return request;
}

// The handler's side: the list from the first argument, whose copies it now
// owns (copies the request holds but the argument does not name stay the
// request's and go with it).
template <class T>
QList<T*> TakeListArgument(const SServerAgentRequest& request)
{
    // Ownership passes only when the argument names exactly the request's list. If the argument's
    // type does not match, ArgumentOf returns an empty list, the comparison fails, taken stays
    // false, and the request still frees the copies.
    QList<T*> list = ArgumentOf<QList<T*>>(request.first);
    auto* owned = static_cast<SOwnedCopies<T>*>(request.payload.get());
    if (owned && owned->copies == list)
        owned->taken = true;
    return list;
}

// A value request has no payload: the QVariant holds its own value, so nothing needs freeing with
// the request.
template <class T>
SServerAgentRequest ValueRequest(int type, const T& value)
{
    RegisterRequestMetaTypes();
    SServerAgentRequest request;
    request.type = type;
    request.first = QVariant::fromValue(value);
    return request;
}

// A view folder from another implementation cannot be copied, so a null is returned and
// QueueWrapperSave skips both the member update and the request.
CViewFolderWrapper* CopyOf(IViewFolderWrapper* views)
{
    auto* concrete = dynamic_cast<CViewFolderWrapper*>(views);
    return concrete ? new CViewFolderWrapper(*concrete) : nullptr;
}

CViewProfileFolderWrapper* CopyOf(IViewProfileFolderWrapper* profiles)
{
    auto* concrete = dynamic_cast<CViewProfileFolderWrapper*>(profiles);
    return concrete ? new CViewProfileFolderWrapper(*concrete) : nullptr;
}

CDeviceGroupsWrapper* CopyOf(IDeviceGroupsWrapper* groups)
{
    // Unlike the views, profiles and panoramas, any non-null groups object is copied here, because
    // CDeviceGroupsWrapper is built straight from the interface.
    return groups ? new CDeviceGroupsWrapper(*groups) : nullptr;
}

// A CEMapWrapper is copied whole. Any other implementation is rebuilt from its indicator item and
// image path, so an e-map is never dropped by CopiesOf for its type.
CEMapWrapper* CopyOf(IEMapDataWrapper* map)
{
    if (auto* concrete = dynamic_cast<CEMapWrapper*>(map))
        return new CEMapWrapper(*concrete);
    auto* copy = new CEMapWrapper(*map->GetItem());
    copy->SetImagePath(map->GetImagePath());
    return copy;
}

CPanoramaWrapper* CopyOf(IPanoramaWrapper* panorama)
{
    auto* concrete = dynamic_cast<CPanoramaWrapper*>(panorama);
    return concrete ? new CPanoramaWrapper(*concrete) : nullptr;
}

// Only id, name and URL are carried over; the source may be any implementation. CopiesOf has
// already skipped null elements before this is called.
CWebDataWrapper* CopyOf(IWebDataWrapper* bookmark)
{
    auto* copy = new CWebDataWrapper;
    copy->SetId(bookmark->GetId());
    copy->SetName(bookmark->GetName());
    copy->SetUrl(bookmark->GetUrl());
    return copy;
}

// Like the bookmarks, a launcher copy keeps only id, name and path, whatever implementation it
// came from.
CAPPDataWrapper* CopyOf(IAPPDataWrapper* launcher)
{
    auto* copy = new CAPPDataWrapper;
    copy->SetId(launcher->GetId());
    copy->SetName(launcher->GetName());
    copy->SetPath(launcher->GetPath());
    return copy;
}

// Copies of the elements, in list order; null elements and objects of
// another implementation that cannot be copied are left out.
template <class Concrete, class Interface>
QList<Concrete*> CopiesOf(const QList<Interface*>& list)
{
    // Example: a list [a, null, b] gives [copy of a, copy of b]. The result is shorter than the
    // input, and its order still follows the input.
    QList<Concrete*> copies;
    for (Interface* element : list) {
        if (!element)
            continue;
        if (Concrete* copy = CopyOf(element))
            copies.append(copy);
    }
    return copies;
}

// The saves of one wrapper: the getter's member becomes a copy at once, and
// the request carries a copy of its own. Nothing happens without a copy.
template <class Concrete, class Interface>
void QueueWrapperSave(CServerAgent& agent, int type, Interface* given, xaagent::CRetiringPointer<Concrete>& member)
{
    // The copy is made before anything changes, so an uncopyable argument leaves both the getter's
    // member and the queue as they were.
    Concrete* copy = CopyOf(given);
    if (!copy)
        return;
    // The getter sees the new data at once, before the request runs on the agent thread.
    member.Reset(copy);
    SServerAgentRequest request;
    request.type = type;
    // The payload is a second copy taken from the first, so a later read that replaces the member
    // cannot alter what this request saves.
    request.payload = std::make_shared<Concrete>(*copy);
    agent.PushRequest(request);
}

// The queued reads empty the list they refill, under its lock, first.
template <class List>
void EmptyUnderLock(QMutex& lock, List& list)
{
    // The lock is held only for the assignment; the request is pushed after it is released.
    const QMutexLocker locker(&lock);
    list = {};
}

SServerAgentRequest PlainRequest(int type)
{
    SServerAgentRequest request;
    request.type = type;
    return request;
}

template <class T>
void DeleteAll(QList<T*>& list)
{
    // Frees the pointed-to entries and then empties the list, so no dangling pointers remain in
    // it.
    qDeleteAll(list);
    list.clear();
}

QList<SEMapIndicatorItem> ValuesOf(const QList<SEMapIndicatorItem*>& items)
{
    // The device manager receives values, not pointers into m_eMapItems, so later frees of that
    // list do not reach what was published.
    QList<SEMapIndicatorItem> values;
    for (const SEMapIndicatorItem* item : items)
        values.append(*item);
    return values;
}

// One shared empty failure list, passed by the refused user and group operations.
const QList<FailListItem> kNoFailures;

// The indicator items keep their id in a field, while the wrappers answer GetId; overloading lets
// EmitDeviceUpdates compare e-map copies with the stored indicator items.
quint64 IdOf(const SEMapIndicatorItem* item)
{
    return item->id;
}

template <class T>
quint64 IdOf(const T* wrapper)
{
    return wrapper->GetId();
}

// The device manager is told about every id a list save touches (removed,
// kept and added), once each and in ascending order, before the request is
// queued, so its views of those entries refresh whatever the save's outcome.
template <class Copy, class Current>
void EmitDeviceUpdates(IDeviceManagerOperations* owner, const QList<Copy*>& copies, const QList<Current*>& current)
{
    // Without a device manager nothing is emitted. The save itself is still queued by the caller.
    if (!owner)
        return;
    // The set removes duplicates and orders the ids. Example: copies with ids 5 and 3 and current
    // entries 3 and 7 emit 3, 5 and 7, once each.
    std::set<quint64> ids;
    for (const Copy* copy : copies)
        ids.insert(IdOf(copy));
    for (const Current* entry : current)
        ids.insert(IdOf(entry));
    for (quint64 id : ids)
        owner->EmitDeviceUpdated(id);
}

// After a list save: on success the copies become the agent's list (the old
// entries are freed) and go to the device manager's update; on failure the
// copies are freed and the old list stays.
template <class T, class Update>
void ReplaceListWhenSaved(bool saved, const QList<T*>& copies, QList<T*>& member, Update&& update)
{
    // On failure the member list is not touched, so the getters keep the entries from before the
    // save.
    if (!saved) {
        qDeleteAll(copies);
        return;
    }
    // The old entries are freed before the member takes the copies; the list then owns them until
    // the next successful save.
    qDeleteAll(member);
    member = copies;
    // The update is passed the member itself, which already holds the saved entries.
    update(member);
}

} // namespace

// ---- queued writes ----

void CManagementServerAgent::SavePrivateViews(IViewFolderWrapper* views)
{
    // The shared and private variants differ only in the member replaced and the request type; the
    // payload type decides which cast HandleRequest applies.
    QueueWrapperSave(*this, kRequestSavePrivateViews, views, m_privateViews);
}

void CManagementServerAgent::SaveSharedViews(IViewFolderWrapper* views)
{
    QueueWrapperSave(*this, kRequestSaveSharedViews, views, m_publicViews);
}

void CManagementServerAgent::SavePrivateProfiles(IViewProfileFolderWrapper* profiles)
{
    QueueWrapperSave(*this, kRequestSavePrivateProfiles, profiles, m_privateProfiles);
}

void CManagementServerAgent::SaveSharedProfiles(IViewProfileFolderWrapper* profiles)
{
    QueueWrapperSave(*this, kRequestSaveSharedProfiles, profiles, m_publicProfiles);
}

void CManagementServerAgent::SaveDeviceGroups(IDeviceGroupsWrapper* groups)
{
    QueueWrapperSave(*this, kRequestSaveDeviceGroups, groups, m_deviceGroups);
}

void CManagementServerAgent::SaveEMaps(const QList<IEMapDataWrapper*>& eMaps)
{
    // The copies are made on the caller's thread, so later changes to the caller's objects do not
    // reach the save.
    const QList<CEMapWrapper*> copies = CopiesOf<CEMapWrapper>(eMaps);
    // The current list is read before the request is queued; it still holds the entries the save
    // will replace.
    EmitDeviceUpdates(m_owner, copies, m_eMapItems);
    PushRequest(ListRequest(kRequestSaveEMaps, copies));
}

void CManagementServerAgent::SavePanoramas(const QList<IPanoramaWrapper*>& panoramas)
{
    const QList<CPanoramaWrapper*> copies = CopiesOf<CPanoramaWrapper>(panoramas);
    EmitDeviceUpdates(m_owner, copies, m_panoramas);
    PushRequest(ListRequest(kRequestSavePanoramas, copies));
}

void CManagementServerAgent::SaveWebBookmarks(const QList<IWebDataWrapper*>& bookmarks)
{
    const QList<CWebDataWrapper*> copies = CopiesOf<CWebDataWrapper>(bookmarks);
    EmitDeviceUpdates(m_owner, copies, m_webBookmarks);
    PushRequest(ListRequest(kRequestSaveWebBookmarks, copies));
}

void CManagementServerAgent::SaveAPPLaunchers(const QList<IAPPDataWrapper*>& launchers)
{
    const QList<CAPPDataWrapper*> copies = CopiesOf<CAPPDataWrapper>(launchers);
    EmitDeviceUpdates(m_owner, copies, m_appLaunchers);
    PushRequest(ListRequest(kRequestSaveAPPLaunchers, copies));
}

void CManagementServerAgent::SaveMatrixs(const std::vector<MatrixInfo>& matrices)
{
    // Matrices, passwords and the user and group writes go as plain values, without copies of
    // wrappers or device updates.
    PushRequest(ValueRequest(kRequestSaveMatrixs, matrices));
}

void CManagementServerAgent::ChangePassword(const QString& oldPassword, const QString& newPassword, int& result)
{
    // Result is 0 when the old password does not match and 1 when the new one equals the old; in
    // either case no request is queued. On the queued path result is not written here, and the
    // outcome comes from the handler's signal.
    if (oldPassword.toStdString() != GetPassword()) {
        result = 0;
        return;
    }
    if (newPassword == oldPassword) {
        result = 1;
        return;
    }
    PushRequest(ValueRequest(kRequestChangePassword, newPassword));
}

void CManagementServerAgent::SaveUserGroupMapping(const std::vector<UserGroupMappingListItem>& mapping)
{
    PushRequest(ValueRequest(kRequestSaveUserGroupMapping, mapping));
}

void CManagementServerAgent::SaveUserGroupList(const std::vector<SSysConfigReadSwitchableSimpleItem>& groups)
{
    PushRequest(ValueRequest(kRequestSaveUserGroupList, groups));
}

void CManagementServerAgent::SaveUserList(const std::vector<SSysConfigReadSwitchableSimpleItem>& users)
{
    PushRequest(ValueRequest(kRequestSaveUserList, users));
}

void CManagementServerAgent::RemoveUsers(const std::vector<quint64>& userIds)
{
    PushRequest(ValueRequest(kRequestRemoveUsers, userIds));
}

void CManagementServerAgent::RemoveUserGroups(const std::vector<quint64>& groupIds)
{
    PushRequest(ValueRequest(kRequestRemoveUserGroups, groupIds));
}

void CManagementServerAgent::AddUsers(const std::vector<SUserItem>& users)
{
    PushRequest(ValueRequest(kRequestAddUsers, users));
}

void CManagementServerAgent::ModifyUsers(const std::vector<SUserItem>& users)
{
    PushRequest(ValueRequest(kRequestModifyUsers, users));
}

void CManagementServerAgent::AddUserGroups(const std::vector<SUserGroupItem>& groups)
{
    PushRequest(ValueRequest(kRequestAddUserGroups, groups));
}

void CManagementServerAgent::ModifyUserGroups(const std::vector<SUserGroupItem>& groups)
{
    PushRequest(ValueRequest(kRequestModifyUserGroups, groups));
}

void CManagementServerAgent::CommitUserGroupsUsers(const SCommitUserGroupsUsersParameter& parameter)
{
    PushRequest(ValueRequest(kRequestCommitUserGroupsUsers, parameter));
}

// ---- publishing ----

void CManagementServerAgent::PublishEMaps()
{
    // Each publish sends the agent's current list without a save. E-maps go as values, and the
    // other lists go as the agent's own pointers.
    if (m_owner)
        m_owner->UpdateEMaps(ValuesOf(m_eMapItems));
}

void CManagementServerAgent::PublishPanoramas()
{
    if (m_owner)
        m_owner->UpdatePanoramas(m_panoramas);
}

void CManagementServerAgent::PublishWebBookmarks()
{
    if (m_owner)
        m_owner->UpdateWebBookmarks(m_webBookmarks);
}

void CManagementServerAgent::PublishAPPLaunchers()
{
    if (m_owner)
        m_owner->UpdateAPPLaunchers(m_appLaunchers);
}

// ---- queued reads: each empties its list at once, so the getters answer
// the empty list until the read's data signal ----

void CManagementServerAgent::RequestSchedules()
{
    {
        // Callers may still hold pointers from GetSchedules: the schedules
        // are kept until the next schedules read, not deleted now.
        const QMutexLocker lock(&m_scheduleLock);
        // The previous read's retired schedules are dropped here, one read after they left
        // m_schedules.
        m_retiredSchedules.clear();
        for (CSchedule* schedule : m_schedules)
            m_retiredSchedules.emplace_back(schedule);
        // m_schedules is emptied under the same lock as the retiring, so a concurrent GetSchedules
        // sees either the old list or an empty one.
        m_schedules.clear();
    }
    PushRequest(PlainRequest(kRequestSchedules));
}

void CManagementServerAgent::RequestConfigRecordingSchedule(const std::vector<quint64>& ids, quint64 id)
{
    // The single id goes in first and the id list in second. No cached list is emptied for this
    // read.
    SServerAgentRequest request = ValueRequest(kRequestConfigRecordingSchedule, id);
    request.second = QVariant::fromValue(ids);
    PushRequest(request);
}

void CManagementServerAgent::RequestUserGroupMapping()
{
    // Emptying comes before the push, so a getter called between the two calls already answers
    // empty, never stale data.
    EmptyUnderLock(m_userGroupMappingLock, m_userGroupMapping);
    PushRequest(PlainRequest(kRequestUserGroupMapping));
}

void CManagementServerAgent::RequestUserGroupList()
{
    EmptyUnderLock(m_userGroupListLock, m_userGroupList);
    PushRequest(PlainRequest(kRequestUserGroupList));
}

void CManagementServerAgent::RequestRoleList()
{
    EmptyUnderLock(m_roleListLock, m_roleList);
    PushRequest(PlainRequest(kRequestRoleList));
}

void CManagementServerAgent::RequestUserList()
{
    EmptyUnderLock(m_userListLock, m_userList);
    PushRequest(PlainRequest(kRequestUserList));
}

void CManagementServerAgent::RequestUsers(const std::vector<quint64>& userIds)
{
    // The user and group reads carry the ids to fetch, in the same way as the list reads that
    // carry none.
    EmptyUnderLock(m_usersLock, m_users);
    PushRequest(ValueRequest(kRequestUsers, userIds));
}

void CManagementServerAgent::RequestUserGroups(const std::vector<quint64>& groupIds)
{
    EmptyUnderLock(m_userGroupsLock, m_userGroups);
    PushRequest(ValueRequest(kRequestUserGroups, groupIds));
}

// ---- the request dispatcher (agent thread) ----

void CManagementServerAgent::HandleRequest(SServerAgentRequest request)
{
    switch (request.type) {
    case kRequestRunOnAgentThread:
        // Calls queued to run on the agent thread are dispatched before any save.
        RunQueuedCall(request);
        return;
    case kRequestSavePrivateViews:
        // The static casts rely on QueueWrapperSave having stored a payload of the matching
        // concrete type for each request type.
        DoSavePrivateViews(static_cast<CViewFolderWrapper*>(request.payload.get()));
        return;
    case kRequestSaveSharedViews:
        DoSaveSharedViews(static_cast<CViewFolderWrapper*>(request.payload.get()));
        return;
    case kRequestSavePrivateProfiles:
        DoSavePrivateProfiles(static_cast<CViewProfileFolderWrapper*>(request.payload.get()));
        return;
    case kRequestSaveSharedProfiles:
        DoSaveSharedProfiles(static_cast<CViewProfileFolderWrapper*>(request.payload.get()));
        return;
    case kRequestSaveDeviceGroups:
        DoSaveDeviceGroups(static_cast<CDeviceGroupsWrapper*>(request.payload.get()));
        return;
    case kRequestSaveEMaps: {
        // The handler now owns the copies, so it must free them itself on every path.
        QList<CEMapWrapper*> copies = TakeListArgument<CEMapWrapper>(request);
        // Unlike the other lists, the agent keeps SEMapIndicatorItem copies of each wrapper's
        // item, not the wrappers. The wrapper copies are therefore freed after both success and
        // failure.
        if (DoSaveEMaps(copies)) {
            DeleteAll(m_eMapItems);
            for (CEMapWrapper* copy : copies)
                m_eMapItems.append(new SEMapIndicatorItem(*copy->GetItem()));
            if (m_owner)
                m_owner->UpdateEMaps(ValuesOf(m_eMapItems));
        }
        qDeleteAll(copies);
        return;
    }
    case kRequestSavePanoramas: {
        const QList<CPanoramaWrapper*> copies = TakeListArgument<CPanoramaWrapper>(request);
        // On success ReplaceListWhenSaved keeps the copies as m_panoramas, so they must not be
        // freed here; on failure it frees them.
        ReplaceListWhenSaved(DoSavePanoramas(copies), copies, m_panoramas, [this](const QList<CPanoramaWrapper*>& list) {
            if (m_owner)
                m_owner->UpdatePanoramas(list);
        });
        return;
    }
    case kRequestSaveWebBookmarks: {
        const QList<CWebDataWrapper*> copies = TakeListArgument<CWebDataWrapper>(request);
        ReplaceListWhenSaved(DoSaveWebBookmarks(copies), copies, m_webBookmarks, [this](const QList<CWebDataWrapper*>& list) {
            if (m_owner)
                m_owner->UpdateWebBookmarks(list);
        });
        return;
    }
    case kRequestSaveAPPLaunchers: {
        const QList<CAPPDataWrapper*> copies = TakeListArgument<CAPPDataWrapper>(request);
        ReplaceListWhenSaved(DoSaveAPPLaunchers(copies), copies, m_appLaunchers, [this](const QList<CAPPDataWrapper*>& list) {
            if (m_owner)
                m_owner->UpdateAPPLaunchers(list);
        });
        return;
    }
    case kRequestSaveMatrixs:
        // These value requests read their argument by exact type; a mismatch gives the Do method
        // an empty argument.
        DoSaveMatrixs(ArgumentOf<std::vector<MatrixInfo>>(request.first));
        return;
    case kRequestChangePassword:
        DoChangePassword(ArgumentOf<QString>(request.first));
        return;
    case kRequestSaveUserGroupList:
        DoSaveUserGroupList(ArgumentOf<std::vector<SSysConfigReadSwitchableSimpleItem>>(request.first));
        return;
    case kRequestSaveUserGroupMapping:
        DoSaveUserGroupMapping(ArgumentOf<std::vector<UserGroupMappingListItem>>(request.first));
        return;
    case kRequestSaveUserList:
        DoSaveUserList(ArgumentOf<std::vector<SSysConfigReadSwitchableSimpleItem>>(request.first));
        return;
    case kRequestRemoveUsers:
        DoRemoveUsers(ArgumentOf<std::vector<quint64>>(request.first));
        return;
    case kRequestRemoveUserGroups:
        DoRemoveUserGroups(ArgumentOf<std::vector<quint64>>(request.first));
        return;
    case kRequestAddUsers:
        DoAddUsers(ArgumentOf<std::vector<SUserItem>>(request.first));
        return;
    case kRequestModifyUsers:
        DoModifyUsers(ArgumentOf<std::vector<SUserItem>>(request.first));
        return;
    case kRequestAddUserGroups:
        DoAddUserGroups(ArgumentOf<std::vector<SUserGroupItem>>(request.first));
        return;
    case kRequestModifyUserGroups:
        DoModifyUserGroups(ArgumentOf<std::vector<SUserGroupItem>>(request.first));
        return;
    case kRequestCompareUserMatrixPriority:
        DoCompareUserMatrixPriority(ArgumentOf<quint32>(request.first));
        return;
    case kRequestMigrateServer: {
        // The migration pairs come as a payload, not a QVariant. A request without one migrates an
        // empty list.
        const auto* pairs = static_cast<const std::vector<SServerPair>*>(request.payload.get());
        DoMigrateServer(pairs ? *pairs : std::vector<SServerPair>{});
        return;
    }
    case kRequestCommitUserGroupsUsers:
        DoCommitUserGroupsUsers(ArgumentOf<SCommitUserGroupsUsersParameter>(request.first));
        return;
    default:
        // The queued reads (the 2.x agent runs them before passing the rest
        // on) and every other type: the server agent base.
        CServerAgent::HandleRequest(std::move(request));
        return;
    }
}

// ---- base behaviour of the saves: the local setting cache only; user and
// group changes are refused (this server kind does not carry them out) ----

bool CManagementServerAgent::DoSavePrivateViews(CViewFolderWrapper* views)
{
    // A null views pointer skips the cache write but still reports success.
    if (views) {
        std::string text;
        views->WriteXml(text);
        // The private and shared views are stored under the same type key and differ only in the
        // third argument, 1 here and 0 for the shared views.
        m_settingCache->SaveTyped(kTypeViewTree, text, 1);
    }
    emit SavePrivateViewsFinished(true, kResultOk);
    return true;
}

bool CManagementServerAgent::DoSaveSharedViews(CViewFolderWrapper* views)
{
    if (views) {
        std::string text;
        views->WriteXml(text);
        m_settingCache->SaveTyped(kTypeViewTree, text, 0);
    }
    emit SaveSharedViewsFinished(true, kResultOk);
    return true;
}

// The profile saves return false and emit no finished signal.
bool CManagementServerAgent::DoSavePrivateProfiles(CViewProfileFolderWrapper*)
{
    return false;
}

bool CManagementServerAgent::DoSaveSharedProfiles(CViewProfileFolderWrapper*)
{
    return false;
}

// E-maps are not stored by this base. Success is reported, so the handler still replaces
// m_eMapItems and publishes the new items.
bool CManagementServerAgent::DoSaveEMaps(const QList<CEMapWrapper*>&)
{
    emit SaveEMapsFinished(true, kResultOk);
    return true;
}

bool CManagementServerAgent::DoSavePanoramas(const QList<CPanoramaWrapper*>& panoramas)
{
    std::string text;
    // The whole list is written as one text under the panorama type key, replacing what the cache
    // held there.
    WritePanoramasXml(text, panoramas);
    m_settingCache->SaveTyped(kTypePanoramaList, text, 0);
    emit SavePanoramasFinished(true, kResultOk);
    return true;
}

bool CManagementServerAgent::DoSaveWebBookmarks(const QList<CWebDataWrapper*>& bookmarks)
{
    std::string text;
    WriteWebBookmarksXml(text, bookmarks);
    // The web bookmarks, launchers and device groups are stored under client-defined keys looked
    // up in m_clientDefinedKeys. Bookmarks and launchers use 0 as the first argument, and device
    // groups use 1.
    m_settingCache->SaveClientDefined(0, m_clientDefinedKeys[kClientKeyWebBookmarks], text);
    emit SaveWebBookmarksFinished(true, kResultOk);
    return true;
}

bool CManagementServerAgent::DoSaveAPPLaunchers(const QList<CAPPDataWrapper*>& launchers)
{
    std::string text;
    WriteAPPLaunchersXml(text, launchers);
    m_settingCache->SaveClientDefined(0, m_clientDefinedKeys[kClientKeyAPPLaunchers], text);
    emit SaveAPPLaunchersFinished(true, kResultOk);
    return true;
}

bool CManagementServerAgent::DoChangePassword(const QString&)
{
    // The password change is refused with kResultNotSupported, whatever the new password.
    emit ChangePasswordFinished(false, kResultNotSupported);
    return false;
}

bool CManagementServerAgent::DoSaveDeviceGroups(CDeviceGroupsWrapper* groups)
{
    // As with the views, null groups skip the write but still report success.
    if (groups) {
        std::string text;
        groups->WriteXml(text);
        m_settingCache->SaveClientDefined(1, m_clientDefinedKeys[kClientKeyDeviceGroups], text);
    }
    emit SaveDeviceGroupsFinished(true, kResultOk);
    return true;
}

bool CManagementServerAgent::DoSaveMatrixs(const std::vector<MatrixInfo>&)
{
    return false;
}

bool CManagementServerAgent::DoSaveUserGroupMapping(const std::vector<UserGroupMappingListItem>&)
{
    // Each user and group write emits its finished signal with false and kResultNotSupported.
    emit SaveUserGroupMappingFinished(false, kResultNotSupported);
    return false;
}

bool CManagementServerAgent::DoSaveUserGroupList(const std::vector<SSysConfigReadSwitchableSimpleItem>&)
{
    emit SaveUserGroupListFinished(false, kResultNotSupported);
    return false;
}

bool CManagementServerAgent::DoSaveUserList(const std::vector<SSysConfigReadSwitchableSimpleItem>&)
{
    emit SaveUserListFinished(false, kResultNotSupported);
    return false;
}

bool CManagementServerAgent::DoRemoveUsers(const std::vector<quint64>&)
{
    // The failure list is empty, because nothing was attempted.
    emit RemoveUsersFinished(false, kResultNotSupported, kNoFailures);
    return false;
}

bool CManagementServerAgent::DoRemoveUserGroups(const std::vector<quint64>&)
{
    emit RemoveUserGroupsFinished(false, kResultNotSupported, kNoFailures);
    return false;
}

bool CManagementServerAgent::DoAddUsers(const std::vector<SUserItem>&)
{
    emit AddUsersFinished(false, kResultNotSupported, kNoFailures);
    return false;
}

bool CManagementServerAgent::DoModifyUsers(const std::vector<SUserItem>&)
{
    emit ModifyUsersFinished(false, kResultNotSupported, kNoFailures);
    return false;
}

bool CManagementServerAgent::DoAddUserGroups(const std::vector<SUserGroupItem>&)
{
    emit AddUserGroupsFinished(false, kResultNotSupported, kNoFailures);
    return false;
}

bool CManagementServerAgent::DoModifyUserGroups(const std::vector<SUserGroupItem>&)
{
    emit ModifyUserGroupsFinished(false, kResultNotSupported, kNoFailures);
    return false;
}

bool CManagementServerAgent::DoCommitUserGroupsUsers(const SCommitUserGroupsUsersParameter&)
{
    // The commit reports its refusal through one result struct, holding ok and code, not separate
    // arguments.
    SCommitUserGroupsUsersResult result;
    result.ok = false;
    result.code = kResultNotSupported;
    emit CommitUserGroupsUsersFinished(result);
    return false;
}
