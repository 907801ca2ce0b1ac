// The 2.x agent's reads of users, user groups, their mapping and the web
// bookmarks, and its dispatch of the queued reads.
//
// The user reads empty their list under its lock before the call, so a
// failed read leaves it empty; the reply is cached, then converted under the
// lock in reply order.
#include <QMetaType>
#include <QMutexLocker>
#include <QVariant>

#include <stdsoap2.h>

#include "agent/core/Progress.h"
#include "agent/servers/ManagementServerAgentTwoX.h"
#include "agent/servers/DeviceManagerOperations.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/soap/SoapBindings.h"
#include "agent/wrappers/DataListWrappers.h"

namespace ms = XavoVorunManagementService;

namespace {

constexpr int kTypeUserGroupList = 450;
constexpr int kTypeUserGroups = 463;
constexpr int kTypeUserGroupMapping = 484;
constexpr int kTypeUserList = 493;
constexpr int kTypeUsers = 505;

constexpr int kResultOk = CManagementServerAgent::kResultOk;

// An argument of exactly the type asked for; anything else reads as empty.
template <class T>
T ArgumentOf(const QVariant& value)
{
    // Matching is exact, with no conversion: a QVariant holding int 5 where a quint64 is asked for
    // fails this check and yields 0, and an invalid QVariant yields an empty id vector.
    if (value.metaType() != QMetaType::fromType<T>())
        return T{};
    return value.value<T>();
}

SSysConfigReadSwitchableSimpleItem SimpleItemOf(const ms::SysConfigReadSwitchableSimpleItem& item)
{
    // Brace initialization assigns by position, so this order has to follow the declaration order
    // of SSysConfigReadSwitchableSimpleItem's members.
    return {item.id, item.order, item.enable, item.name, item.info, item.accessType, item.defaultDataType};
}

std::vector<SLogonScheduleItem> LogonSchedulesOf(const ms::AttributedScheduleList& list)
{
    std::vector<SLogonScheduleItem> out;
    for (const ms::AttributedScheduleItem& item : list.item)
        out.push_back({item.scheduleId, static_cast<qint32>(item.attribute)});
    return out;
}

void AppendFailures(const ms::FailConfigItemList* list, std::vector<FailListItem>& out)
{
    // A missing fail list adds nothing; entries are appended after what out already holds, which
    // each caller has reset just before its call.
    if (!list)
        return;
    for (const ms::FailConfigItem& fail : list->item)
        out.push_back({fail.id, static_cast<qint32>(fail.errorCode)});
}

} // namespace

void CManagementServerAgentTwoX::HandleRequest(SServerAgentRequest request)
{
    // Each case unpacks only the arguments its read takes; an argument of the wrong type reaches
    // the read as a zero or an empty id vector.
    switch (request.type) {
    case kRequestConfigRecordingSchedule:
        GetConfigRecordingSchedule(ArgumentOf<quint64>(request.first),
                                   ArgumentOf<std::vector<quint64>>(request.second));
        return;
    case kRequestSchedules:
        RemotelyGetSchedules();
        return;
    case kRequestUserGroupList:
        RemotelyGetUserGroupList();
        return;
    case kRequestRoleList:
        RemotelyGetRoleList();
        return;
    case kRequestUserGroupMapping:
        RemotelyGetUserGroupMapping();
        return;
    case kRequestUserList:
        RemotelyGetUserList();
        return;
    case kRequestUsers:
        RemotelyGetUsers(ArgumentOf<std::vector<quint64>>(request.first));
        return;
    case kRequestUserGroups:
        RemotelyGetUserGroups(ArgumentOf<std::vector<quint64>>(request.first));
        return;
    default:
        // Request types not handled here are passed to the base agent by move, so request is not
        // used after this call.
        CManagementServerAgent::HandleRequest(std::move(request));
        return;
    }
}

int CManagementServerAgentTwoX::RemotelyGetUserGroupList()
{
    {
        const QMutexLocker lock(&m_userGroupListLock);
        m_userGroupList.clear();
    }
    // This read calls the stub on the frame's context directly instead of through Call; status
    // stays SOAP_EOM when there is no context, so nothing is sent and the read counts as failed.
    CManagementCallFrame frame = ReadFrame("getUserGroupList");
    ms::np__getUserGroupListResponse reply;
    int status = SOAP_EOM;
    if (frame.Context())
        status = ms::soap_call_np__getUserGroupList(frame.Context(), frame.Endpoint(), nullptr, frame.SessionId(),
                                                    &reply);
    // Finish derives the returned code from the status and runs on both outcomes.
    const int code = frame.Finish(status);
    if (status != SOAP_OK) {
        // A failed read prints the session id and returns without emitting RemotelyGotData, so
        // listeners hear nothing for it.
        xaagent::PrintProgressOf(", sessionID:", frame.SessionId());
        return code;
    }
    // The raw reply is cached only after a successful call, before it is converted.
    SettingCache().SaveSoapObject(kTypeUserGroupList, &reply, 0);
    {
        const QMutexLocker lock(&m_userGroupListLock);
        // A null list or null item is skipped; a reply without a list leaves m_userGroupList empty
        // and still emits below.
        if (reply.userGroupList)
            for (const ms::SysConfigReadSwitchableSimpleItem* item : reply.userGroupList->item)
                if (item)
                    m_userGroupList.push_back(SimpleItemOf(*item));
    }
    emit RemotelyGotData(UserGroupList);
    return code;
}

int CManagementServerAgentTwoX::RemotelyGetUserGroupMapping()
{
    {
        const QMutexLocker lock(&m_userGroupMappingLock);
        m_userGroupMapping.clear();
    }
    CManagementCallFrame frame = ReadFrame("getUserGroupMapping");
    ms::np__getUserGroupMappingResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getUserGroupMapping(ctx, endpoint, nullptr, frame.SessionId(), &reply);
        return status;
    });
    // As in the group list read, a failed call returns without emitting RemotelyGotData.
    if (status != SOAP_OK)
        return code;
    SettingCache().SaveSoapObject(kTypeUserGroupMapping, &reply, 0);
    {
        const QMutexLocker lock(&m_userGroupMappingLock);
        if (reply.userGroupMappingList)
            for (const ms::GroupMappingListItem* item : reply.userGroupMappingList->item)
                if (item)
                    m_userGroupMapping.push_back(
                        {item->groupId, std::vector<quint64>(item->userIdList.id.begin(), item->userIdList.id.end())});
    }
    emit RemotelyGotData(UserGroupMapping);
    return code;
}

int CManagementServerAgentTwoX::RemotelyGetUserGroups(const std::vector<quint64>& groupIds)
{
    {
        const QMutexLocker lock(&m_userGroupsLock);
        // Assigning a default value clears both the items and the failures.
        m_userGroups = {};
    }
    CManagementCallFrame frame = ReadFrame("getUserGroups");
    ms::BITS64_IDList ids;
    ids.id.assign(groupIds.begin(), groupIds.end());
    ms::np__getUserGroupsResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getUserGroups(ctx, endpoint, nullptr, frame.SessionId(), &ids, &reply);
        return status;
    });
    // Unlike the group list and mapping reads, this read emits UserGroups after a failed call too,
    // with m_userGroups still empty.
    if (status == SOAP_OK) {
        SettingCache().SaveSoapObject(kTypeUserGroups, &reply, 0);
        const QMutexLocker lock(&m_userGroupsLock);
        if (reply.userGroupList)
            for (const ms::UserGroup* group : reply.userGroupList->item) {
                if (!group)
                    continue;
                SUserGroupItem item;
                item.id = group->id;
                item.info = group->info;
                item.name = group->name;
                item.defaultDataType = group->defaultDataType;
                item.enable = group->enable;
                item.isLogOnSchedule = group->isLogOnSchedule;
                item.roleId = group->roleId;
                item.logonSchedules = LogonSchedulesOf(group->logonSchedules);
                m_userGroups.items.push_back(std::move(item));
            }
        // The reply's fail list entries, each an id with its error code, go into failures beside
        // the returned groups.
        AppendFailures(reply.failList, m_userGroups.failures);
    }
    emit RemotelyGotData(UserGroups);
    return code;
}

int CManagementServerAgentTwoX::RemotelyGetUserList()
{
    {
        const QMutexLocker lock(&m_userListLock);
        m_userList.clear();
    }
    // The current user's id is reset before the call, so it stays 0 when the read fails or no name
    // matches the login.
    m_currentUserId = 0;
    CManagementCallFrame frame = ReadFrame("getUserList");
    ms::np__getUserListResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getUserList(ctx, endpoint, nullptr, frame.SessionId(), &reply);
        return status;
    });
    if (status == SOAP_OK) {
        SettingCache().SaveSoapObject(kTypeUserList, &reply, 0);
        // The login name is fetched before the lock is taken, so only the conversion runs under
        // it.
        const std::string login = GetUserName();
        const QMutexLocker lock(&m_userListLock);
        if (reply.userList)
            for (const ms::SysConfigReadSwitchableSimpleItem* item : reply.userList->item) {
                if (!item)
                    continue;
                m_userList.push_back(SimpleItemOf(*item));
                // Each match overwrites the id, so with two users of the same name the later one
                // in the reply wins.
                if (item->name == login)
                    m_currentUserId = item->id;
            }
    }
    emit RemotelyGotData(UserList);
    return code;
}

int CManagementServerAgentTwoX::RemotelyGetUsers(const std::vector<quint64>& userIds)
{
    {
        const QMutexLocker lock(&m_usersLock);
        m_users = {};
    }
    CManagementCallFrame frame = ReadFrame("getUsers");
    ms::BITS64_IDList ids;
    ids.id.assign(userIds.begin(), userIds.end());
    ms::np__getUsersResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getUsers(ctx, endpoint, nullptr, frame.SessionId(), &ids, &reply);
        return status;
    });
    // On failure no cache save or conversion happens, but Users is still emitted with m_users
    // empty.
    if (status == SOAP_OK) {
        SettingCache().SaveSoapObject(kTypeUsers, &reply, 0);
        const QMutexLocker lock(&m_usersLock);
        if (reply.userList)
            for (const ms::User* user : reply.userList->item) {
                if (!user)
                    continue;
                SUserItem item;
                item.id = user->id;
                item.info = user->info;
                item.name = user->name;
                item.defaultDataType = user->defaultDataType;
                item.enable = user->enable;
                // The password from the reply is kept in the cached user item as it came.
                item.password = user->password;
                item.isSameAsUserGroup = user->isSameAsUserGroup;
                item.whichUserGroup = user->whichUserGroup;
                item.isLogOnSchedule = user->isLogOnSchedule;
                item.roleId = user->roleId;
                item.logonSchedules = LogonSchedulesOf(user->logonSchedules);
                m_users.items.push_back(std::move(item));
            }
        AppendFailures(reply.failList, m_users.failures);
    }
    emit RemotelyGotData(Users);
    return code;
}

int CManagementServerAgentTwoX::RemotelyGetWebBookmarks()
{
    // The same key name selects the item asked for and the only item accepted from the reply.
    const std::string name = m_clientDefinedKeys[kClientKeyWebBookmarks];
    CManagementCallFrame frame = ReadFrame("getConfigDefinedByClient");
    ms::stringList names;
    // One name is requested with type 0, the same type the cache save below uses.
    names.item.push_back(name);
    ms::np__getConfigDefinedByClientResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call(
        [&](soap* ctx, const char* endpoint) {
            status = ms::soap_call_np__getConfigDefinedByClient(ctx, endpoint, nullptr, frame.SessionId(), 0, &names,
                                                                &reply);
            return status;
        },
        "web bookmark");
    if (status == SOAP_OK) {
        // Set on any successful call, even when the reply holds no item of this name.
        m_webBookmarksLoaded = true;
        std::string text;
        if (reply.dataList)
            for (const ms::ClientDefinedDataItem& item : reply.dataList->item) {
                // Only the first item with the requested name is used; the break skips any later
                // duplicates.
                if (item.name != name)
                    continue;
                // A null XML string is read as empty text.
                text = item.stringXMLData ? item.stringXMLData : "";
                // The old bookmark objects are deleted before the list is cleared, so
                // m_webBookmarks owns what it points to; the owner then gets the rebuilt list.
                qDeleteAll(m_webBookmarks);
                m_webBookmarks.clear();
                ReadWebBookmarksXml(text, m_webBookmarks);
                m_owner->UpdateWebBookmarks(m_webBookmarks);
                break;
            }
        // Failures for this name are only printed and do not change the returned code.
        if (reply.failList)
            for (const ms::FailConfigItem4& fail : reply.failList->item)
                if (fail.name == name)
                    xaagent::PrintProgressOf("RemotelyGetWebBookmarks(): Get web bookmark fail, error = ",
                                             fail.errorCode);
        // The cache gets the text even when no item matched; then an empty text is saved while
        // m_webBookmarks keeps its earlier contents.
        SettingCache().SaveClientDefined(0, name, text);
    }
    emit RemotelyGotData(WebBookmarks);
    // The frame codes 1023 and 13, or a stub status of 13, are returned as kResultOk even though
    // the steps above ran only on SOAP_OK; for example, status 13 skips the bookmark update and
    // still returns kResultOk.
    return (code == 1023 || code == 13 || status == 13) ? kResultOk : code;
}
