// The 2.x agent's write transactions: views, view profiles, e-maps,
// panoramas, client-defined texts, matrices, users, user groups, their order
// and mapping, password changes and the combined user and group change.
//
// Every write runs on one write frame (one context, 15 / 15 / 15, keep-alive
// cleared): np:beginCommit, the write with the commit id it returned, then
// np:endCommit with the same id, also after a failed write. The request
// records are made in the frame's context and go with it; e-map trees are
// made with new and released here.
#include "agent/servers/ManagementServerAgentTwoX.h"

#include <QXmlStreamWriter>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <stdsoap2.h>

#include "agent/api/IViewWrappers.h"
#include "agent/servers/ManagementRecordConversions.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/soap/SoapBindings.h"
#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/DeviceGroupsWrapper.h"
#include "agent/wrappers/EMapWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/ViewFolderWrapper.h"
#include "agent/wrappers/ViewProfileWrapper.h"

namespace ms = XavoVorunManagementService;

namespace {

// The login user is not in the server's user list.
constexpr int kResultUserNotFound = 1020;
// The view and profile tree types of the server: 0 shared, 1 private.
constexpr int kShared = 0;
// These values go to the server as the tree type, and WriteTree also uses them as the cache
// sub-key, so the private and shared trees are cached apart.
constexpr int kPrivate = 1;

// Overwrites a secret before its memory is given back.
void WipeText(std::string& text)
{
    // Writing through a volatile pointer keeps the zeroing from being dropped as dead stores
    // before clear() and the later release of the memory.
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[i] = 0;
    text.clear();
}

// ok stays false when beginCommit fails, and endCommit's own result never reaches this outcome.
struct SWriteOutcome {
    bool ok = false; // the write succeeded
    int code = 0;    // the write's result code, or beginCommit's
};

// np:beginCommit on the frame; false (with its code) when it failed.
bool BeginCommit(CManagementCallFrame& frame, unsigned& commitId, int& code)
{
    ms::np__beginCommitResponse reply;
    int status = SOAP_EOM;
    code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__beginCommit(ctx, endpoint, nullptr, frame.SessionId(), &reply);
        return status;
    });
    // On failure commitId is left unchanged and code holds the frame's code for the begin call.
    if (status != SOAP_OK)
        return false;
    commitId = reply.commitId;
    return true;
}

// np:endCommit; its outcome is neither printed nor reported.
void EndCommitQuietly(CManagementCallFrame& frame, unsigned commitId)
{
    ms::np__endCommitResponse reply;
    // Its result is dropped, so a failed endCommit cannot turn a successful write into a failure;
    // DoChangePassword is the one write here that checks endCommit itself.
    frame.CallQuietly([&](soap* ctx, const char* endpoint) {
        return ms::soap_call_np__endCommit(ctx, endpoint, nullptr, frame.SessionId(), commitId, &reply);
    });
}

// One write call with the commit id: `write(ctx, endpoint, commitId)` runs
// the stub and copies what it needs out of the reply before returning.
template <class Write>
int CallWrite(CManagementCallFrame& frame, unsigned commitId, bool& ok, Write&& write)
{
    // status starts as SOAP_EOM, so ok is false unless the lambda ran and returned SOAP_OK; code
    // is whatever Call derives.
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = write(ctx, endpoint, commitId);
        return status;
    });
    ok = status == SOAP_OK;
    return code;
}

// beginCommit, the write, endCommit.
template <class Write>
SWriteOutcome RunSingleWrite(CManagementCallFrame& frame, Write&& write)
{
    SWriteOutcome outcome;
    unsigned commitId = 0;
    // endCommit is sent only after a successful begin, and then whether or not the write
    // succeeded.
    if (!BeginCommit(frame, commitId, outcome.code))
        return outcome;
    outcome.code = CallWrite(frame, commitId, outcome.ok, write);
    EndCommitQuietly(frame, commitId);
    return outcome;
}

template <class Reply>
QList<FailListItem> FailuresOf(const Reply& reply)
{
    // A reply without a fail list gives an empty list.
    QList<FailListItem> failures;
    if (reply.failList)
        for (const ms::FailConfigItem& item : reply.failList->item)
            failures.append(FailListItem{item.id, static_cast<qint32>(item.errorCode)});
    return failures;
}

void FillSchedules(const std::vector<SLogonScheduleItem>& schedules, ms::AttributedScheduleList& out)
{
    // Schedules are appended in input order; out is not cleared first, so a freshly made record
    // ends up holding exactly these.
    for (const SLogonScheduleItem& schedule : schedules) {
        ms::AttributedScheduleItem item{};
        item.scheduleId = schedule.scheduleId;
        item.attribute = static_cast<unsigned int>(schedule.attribute);
        out.item.push_back(item);
    }
}

// The fields users and user groups share.
template <class Record, class Item>
void FillAccount(const Item& item, Record& record)
{
    // Shared by the group path (SUserGroupItem to UserGroup) and the user path (SUserItem to
    // User); MakeUserList sets the fields only users have.
    record.id = item.id;
    record.info = item.info;
    record.name = item.name;
    record.defaultDataType = item.defaultDataType;
    record.enable = item.enable;
    record.isLogOnSchedule = item.isLogOnSchedule;
    record.roleId = item.roleId;
    FillSchedules(item.logonSchedules, record.logonSchedules);
}

ms::UserGroupList* MakeGroupList(soap* ctx, const std::vector<SUserGroupItem>& groups)
{
    // Every record is made in ctx and lives until the frame's context goes; the input order is
    // kept.
    ms::UserGroupList* list = ms::soap_new_UserGroupList(ctx);
    for (const SUserGroupItem& group : groups) {
        ms::UserGroup* record = ms::soap_new_UserGroup(ctx);
        FillAccount(group, *record);
        list->item.push_back(record);
    }
    return list;
}

ms::UserList* MakeUserList(soap* ctx, const std::vector<SUserItem>& users)
{
    ms::UserList* list = ms::soap_new_UserList(ctx);
    for (const SUserItem& user : users) {
        ms::User* record = ms::soap_new_User(ctx);
        FillAccount(user, *record);
        // The plaintext password is copied into the request record, which is why the user writes
        // call WipeUserList after the call.
        record->password = user.password;
        record->isSameAsUserGroup = user.isSameAsUserGroup;
        record->whichUserGroup = user.whichUserGroup;
        list->item.push_back(record);
    }
    return list;
}

void WipeUserList(ms::UserList* list)
{
    // Both password fields of each record are zeroed in place before the context frees the
    // records.
    for (ms::User* user : list->item) {
        WipeText(user->password);
        WipeText(user->secondPassword);
    }
}

void WipePasswordList(ms::PasswordModifyList& list)
{
    // Both passwords of each change are zeroed in place once the change has been sent.
    for (ms::PasswordModifyItem& item : list.item) {
        WipeText(item.oldPassword);
        WipeText(item.newPassword);
    }
}

ms::SysConfigBasicSimpleItemList* MakeOrderList(soap* ctx, const std::vector<SSysConfigReadSwitchableSimpleItem>& items)
{
    ms::SysConfigBasicSimpleItemList* list = ms::soap_new_SysConfigBasicSimpleItemList(ctx);
    for (const SSysConfigReadSwitchableSimpleItem& item : items) {
        ms::SysConfigBasicSimpleItem* record = ms::soap_new_SysConfigBasicSimpleItem(ctx);
        // Only id and order reach the server; the other fields of the items are ignored.
        record->id = item.id;
        record->order = item.order;
        list->item.push_back(record);
    }
    return list;
}

ms::UserGroupMappingList* MakeMappingList(soap* ctx, const std::vector<UserGroupMappingListItem>& mapping)
{
    ms::UserGroupMappingList* list = ms::soap_new_UserGroupMappingList(ctx);
    for (const UserGroupMappingListItem& entry : mapping) {
        ms::GroupMappingListItem* record = ms::soap_new_GroupMappingListItem(ctx);
        record->groupId = entry.groupId;
        // Each group's user ids are copied in input order.
        record->userIdList.id.assign(entry.userIds.begin(), entry.userIds.end());
        list->item.push_back(record);
    }
    return list;
}

// The user and group writes inside a commit, with and without a fail list.
template <class Reply, class Stub, class List>
int CallListWrite(CManagementCallFrame& frame, unsigned commitId, Stub stub, List* list, bool& ok,
                  QList<FailListItem>& failures)
{
    // failures is replaced, not appended to, with the reply's fail list, even after a failed call,
    // when it ends up empty unless the reply holds one; the copy is made here because reply is
    // destroyed when the lambda returns.
    return CallWrite(frame, commitId, ok, [&](soap* ctx, const char* endpoint, unsigned id) {
        Reply reply;
        const int status = stub(ctx, endpoint, nullptr, frame.SessionId(), id, list, &reply);
        failures = FailuresOf(reply);
        return status;
    });
}

template <class Reply, class Stub, class List>
int CallPlainWrite(CManagementCallFrame& frame, unsigned commitId, Stub stub, List* list, bool& ok)
{
    // The reply is read for nothing but its status.
    return CallWrite(frame, commitId, ok, [&](soap* ctx, const char* endpoint, unsigned id) {
        Reply reply;
        return stub(ctx, endpoint, nullptr, frame.SessionId(), id, list, &reply);
    });
}

// One write with a fail list in its own commit.
template <class Reply, class Stub, class List>
SWriteOutcome RunListWrite(CManagementCallFrame& frame, Stub stub, List* list, QList<FailListItem>& failures)
{
    // Works like CallListWrite, but opens and closes its own commit around the call.
    return RunSingleWrite(frame, [&](soap* ctx, const char* endpoint, unsigned id) {
        Reply reply;
        const int status = stub(ctx, endpoint, nullptr, frame.SessionId(), id, list, &reply);
        failures = FailuresOf(reply);
        return status;
    });
}

template <class Reply, class Stub, class List>
SWriteOutcome RunPlainWrite(CManagementCallFrame& frame, Stub stub, List* list)
{
    return RunSingleWrite(frame, [&](soap* ctx, const char* endpoint, unsigned id) {
        Reply reply;
        return stub(ctx, endpoint, nullptr, frame.SessionId(), id, list, &reply);
    });
}

// A view or view-profile tree of `type` (1 private, 0 shared) in one commit;
// once the server took it, the tree is cached as the tree read's reply
// (`member` of GetReply) under `typeId`, where the cache loads find it.
template <class SetReply, class GetReply, class Folder, class Stub>
SWriteOutcome WriteTree(CManagementCallFrame& frame, int type, Folder* folder, Stub stub, Folder* GetReply::*member,
                        CServerSettingCache& cache, int typeId)
{
    // type goes to the server and, after success, to the cache as the sub-key.
    const SWriteOutcome outcome = RunSingleWrite(frame, [&](soap* ctx, const char* endpoint, unsigned id) {
        SetReply reply;
        return stub(ctx, endpoint, nullptr, frame.SessionId(), id, type, folder, &reply);
    });
    if (outcome.ok) {
        GetReply cached;
        // The cached reply only points at the caller's folder and is saved right away, while the
        // frame's context still holds the tree.
        cached.*member = folder;
        cache.SaveSoapObject(typeId, &cached, static_cast<quint64>(type));
    }
    return outcome;
}

} // namespace

// ---- matrices ----

std::string CManagementServerAgentTwoX::MatrixLayoutText(const MatrixInfo& matrix)
{
    // The record holds 64 positions: more monitors than that are written
    // with the 64 there are.
    const int count = std::clamp(matrix.monitorNumbers, 0, MatrixInfo::kMonitorSlots);
    // Example: monitorNumbers 3 writes three position elements for monitors 0, 1 and 2, taken from
    // rows[0..2] and cols[0..2]; a negative count writes an empty MontiorList element.
    QString text;
    QXmlStreamWriter writer(&text);
    writer.writeStartElement(QStringLiteral("MontiorList"));
    for (int k = 0; k < count; ++k) {
        writer.writeStartElement(QStringLiteral("position"));
        writer.writeTextElement(QStringLiteral("monitor"), QString::number(k));
        writer.writeTextElement(QStringLiteral("row"), QString::number(matrix.rows[static_cast<std::size_t>(k)]));
        writer.writeTextElement(QStringLiteral("col"), QString::number(matrix.cols[static_cast<std::size_t>(k)]));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    return text.toStdString();
}

bool CManagementServerAgentTwoX::DoSaveMatrixs(const std::vector<MatrixInfo>& matrices)
{
    CManagementCallFrame frame = WriteFrame();
    soap* ctx = frame.Context();
    ms::MatrixList list;
    if (ctx) {
        for (const MatrixInfo& matrix : matrices) {
            // Without a context no records are built, and the write is still attempted with an
            // empty list.
            ms::Zadaza* record = ms::soap_new_Zadaza(ctx);
            record->id = matrix.id;
            record->name = matrix.name;
            record->info = matrix.info;
            record->ip = matrix.ip;
            record->port = static_cast<unsigned int>(matrix.port);
            // The record keeps the unclamped count, while the layout text holds at most
            // kMonitorSlots positions.
            record->monitorNumbers = static_cast<unsigned int>(matrix.monitorNumbers);
            record->isShowInfo = matrix.isShowInfo;
            record->infoMask = static_cast<unsigned int>(matrix.infoMask);
            // Duplicated into ctx because the std::string returned by MatrixLayoutText is a
            // temporary that ends with this statement.
            record->parameterXMLString = soap_strdup(ctx, MatrixLayoutText(matrix).c_str());
            list.item.push_back(record);
        }
    }
    const SWriteOutcome outcome =
        RunPlainWrite<ms::np__modifyMatrixsResponse>(frame, ms::soap_call_np__modifyMatrixs, &list);
    emit SaveMatrixsFinished(outcome.ok, outcome.code);
    return outcome.ok;
}

// ---- views and view profiles ----

bool CManagementServerAgentTwoX::SaveViewTree(int type, CViewFolderWrapper* views, int& code)
{
    CManagementCallFrame frame = WriteFrame();
    // Without a context the folder is null and is passed on to the fill and the write as null.
    ms::ViewFolder* folder = frame.Context() ? ms::soap_new_ViewFolder(frame.Context()) : nullptr;
    FillServerViewFolder(views, folder, frame.Context());
    // Only the set reply type is given; GetReply, Folder and Stub are deduced from the arguments.
    const SWriteOutcome outcome = WriteTree<ms::np__setViewTreeResponse>(
        frame, type, folder, ms::soap_call_np__setViewTree, &ms::np__getViewTreeResponse::viewFolder, SettingCache(),
        kTypeViewTree);
    code = outcome.code;
    return outcome.ok;
}

bool CManagementServerAgentTwoX::DoSavePrivateViews(CViewFolderWrapper* views)
{
    int code = 0;
    const bool ok = SaveViewTree(kPrivate, views, code);
    emit SavePrivateViewsFinished(ok, code);
    return ok;
}

bool CManagementServerAgentTwoX::DoSaveSharedViews(CViewFolderWrapper* views)
{
    int code = 0;
    const bool ok = SaveViewTree(kShared, views, code);
    emit SaveSharedViewsFinished(ok, code);
    return ok;
}

bool CManagementServerAgentTwoX::SaveViewProfileTree(int type, CViewProfileFolderWrapper* profiles, int& code)
{
    CManagementCallFrame frame = WriteFrame();
    ms::ViewProfileFolder* folder = frame.Context() ? ms::soap_new_ViewProfileFolder(frame.Context()) : nullptr;
    FillServerViewProfileFolder(profiles, folder, frame.Context());
    const SWriteOutcome outcome = WriteTree<ms::np__setViewProfileTreeResponse>(
        frame, type, folder, ms::soap_call_np__setViewProfileTree, &ms::np__getViewProfileTreeResponse::viewProfileFolder,
        SettingCache(), kTypeViewProfileTree);
    code = outcome.code;
    return outcome.ok;
}

bool CManagementServerAgentTwoX::DoSavePrivateProfiles(CViewProfileFolderWrapper* profiles)
{
    int code = 0;
    const bool ok = SaveViewProfileTree(kPrivate, profiles, code);
    emit SavePrivateProfilesFinished(ok, code);
    return ok;
}

bool CManagementServerAgentTwoX::DoSaveSharedProfiles(CViewProfileFolderWrapper* profiles)
{
    int code = 0;
    const bool ok = SaveViewProfileTree(kShared, profiles, code);
    emit SaveSharedProfilesFinished(ok, code);
    return ok;
}

// ---- e-maps and panoramas ----

bool CManagementServerAgentTwoX::DoSaveEMaps(const QList<CEMapWrapper*>& eMaps)
{
    CManagementCallFrame frame = WriteFrame();
    ms::EMapTreeList list;
    for (CEMapWrapper* eMap : eMaps) {
        // Only e-map records (kind 7) become trees.
        if (eMap && eMap->GetItem())
            if (ms::EMapIndicator* tree = xaagent::EMapItemToIndicator(*eMap->GetItem()))
                list.item.push_back(tree);
    }
    // Items that are null, or that EMapItemToIndicator turns into no tree, are left out of the
    // list.
    const SWriteOutcome outcome = RunSingleWrite(frame, [&](soap* ctx, const char* endpoint, unsigned id) {
        ms::np__setEMapTreeListResponse reply;
        return ms::soap_call_np__setEMapTreeList(ctx, endpoint, nullptr, frame.SessionId(), id, &list, &reply);
    });
    // The cache save serializes the trees before they are released below.
    if (outcome.ok) {
        ms::np__getEMapTreeListResponse cached;
        cached.eMapTreeList = &list;
        SettingCache().SaveSoapObject(kTypeEMapTreeList, &cached, 0);
    }
    // Each tree is released whether or not the write succeeded, and the list is then emptied so no
    // released pointer stays in it.
    for (ms::EMapIndicator* tree : list.item)
        xaagent::ReleaseIndicatorTree(tree);
    list.item.clear();
    emit SaveEMapsFinished(outcome.ok, outcome.code);
    return outcome.ok;
}

bool CManagementServerAgentTwoX::DoSavePanoramas(const QList<CPanoramaWrapper*>& panoramas)
{
    CManagementCallFrame frame = WriteFrame();
    soap* ctx = frame.Context();
    ms::PanoramaList list;
    if (ctx) {
        for (const CPanoramaWrapper* panorama : panoramas) {
            // Each wrapper becomes one record, made in ctx, in input order.
            ms::Panorama* record = ms::soap_new_Panorama(ctx);
            FillServerPanorama(panorama, record, ctx);
            list.item.push_back(record);
        }
    }
    const SWriteOutcome outcome = RunSingleWrite(frame, [&](soap* c, const char* endpoint, unsigned id) {
        ms::np__setPanoramaListResponse reply;
        return ms::soap_call_np__setPanoramaList(c, endpoint, nullptr, frame.SessionId(), id, &list, &reply);
    });
    if (outcome.ok) {
        ms::np__getPanoramaListResponse cached;
        cached.panoramaList = &list;
        // As with the e-maps, the panorama list is cached only after the server took it, with
        // sub-key 0.
        SettingCache().SaveSoapObject(kTypePanoramaList, &cached, 0);
    }
    emit SavePanoramasFinished(outcome.ok, outcome.code);
    return outcome.ok;
}

// ---- client-defined texts ----

bool CManagementServerAgentTwoX::SaveClientDefinedText(unsigned type, int key, const std::string& text, int& code)
{
    // The key name is used both for the server item and for the cache entry.
    const std::string name = m_clientDefinedKeys[key];
    CManagementCallFrame frame = WriteFrame();
    ms::ClientDefinedDataList list;
    ms::ClientDefinedDataItem item{};
    item.name = name;
    // The text is duplicated into the context for the request; without a context the item carries
    // a null string.
    item.stringXMLData = frame.Context() ? soap_strdup(frame.Context(), text.c_str()) : nullptr;
    list.item.push_back(item);
    const SWriteOutcome outcome = RunSingleWrite(frame, [&](soap* ctx, const char* endpoint, unsigned id) {
        ms::np__setConfigDefinedByClientResponse reply;
        return ms::soap_call_np__setConfigDefinedByClient(ctx, endpoint, nullptr, frame.SessionId(), type, id, &list,
                                                          &reply);
    });
    if (outcome.ok)
        SettingCache().SaveClientDefined(static_cast<int>(type), name, text);
    code = outcome.code;
    return outcome.ok;
}

bool CManagementServerAgentTwoX::DoSaveAPPLaunchers(const QList<CAPPDataWrapper*>& launchers)
{
    std::string text;
    WriteAPPLaunchersXml(text, launchers);
    int code = 0;
    // Launchers and web bookmarks are stored with type 0, device groups with type 1.
    const bool ok = SaveClientDefinedText(0, kClientKeyAPPLaunchers, text, code);
    emit SaveAPPLaunchersFinished(ok, code);
    return ok;
}

bool CManagementServerAgentTwoX::DoSaveWebBookmarks(const QList<CWebDataWrapper*>& bookmarks)
{
    std::string text;
    WriteWebBookmarksXml(text, bookmarks);
    int code = 0;
    const bool ok = SaveClientDefinedText(0, kClientKeyWebBookmarks, text, code);
    emit SaveWebBookmarksFinished(ok, code);
    return ok;
}

bool CManagementServerAgentTwoX::DoSaveDeviceGroups(CDeviceGroupsWrapper* groups)
{
    std::string text;
    // A null groups pointer saves an empty text.
    if (groups)
        groups->WriteXml(text);
    int code = 0;
    const bool ok = SaveClientDefinedText(1, kClientKeyDeviceGroups, text, code);
    emit SaveDeviceGroupsFinished(ok, code);
    return ok;
}

// ---- users and user groups ----

bool CManagementServerAgentTwoX::DoAddUserGroups(const std::vector<SUserGroupItem>& groups)
{
    CManagementCallFrame frame = WriteFrame();
    // Without a context the list is null, and null is what reaches the stub.
    ms::UserGroupList* list = frame.Context() ? MakeGroupList(frame.Context(), groups) : nullptr;
    QList<FailListItem> failures;
    const SWriteOutcome outcome =
        RunListWrite<ms::np__addUserGroupsResponse>(frame, ms::soap_call_np__addUserGroups, list, failures);
    emit AddUserGroupsFinished(outcome.ok, outcome.code, failures);
    return outcome.ok;
}

bool CManagementServerAgentTwoX::DoModifyUserGroups(const std::vector<SUserGroupItem>& groups)
{
    CManagementCallFrame frame = WriteFrame();
    ms::UserGroupList* list = frame.Context() ? MakeGroupList(frame.Context(), groups) : nullptr;
    QList<FailListItem> failures;
    const SWriteOutcome outcome =
        RunListWrite<ms::np__modifyUserGroupsResponse>(frame, ms::soap_call_np__modifyUserGroups, list, failures);
    emit ModifyUserGroupsFinished(outcome.ok, outcome.code, failures);
    return outcome.ok;
}

bool CManagementServerAgentTwoX::DoAddUsers(const std::vector<SUserItem>& users)
{
    CManagementCallFrame frame = WriteFrame();
    ms::UserList* list = frame.Context() ? MakeUserList(frame.Context(), users) : nullptr;
    QList<FailListItem> failures;
    const SWriteOutcome outcome =
        RunListWrite<ms::np__addUsersResponse>(frame, ms::soap_call_np__addUsers, list, failures);
    // The passwords are wiped after the write whatever its outcome, before the result is
    // signalled.
    if (list)
        WipeUserList(list);
    emit AddUsersFinished(outcome.ok, outcome.code, failures);
    return outcome.ok;
}

bool CManagementServerAgentTwoX::DoModifyUsers(const std::vector<SUserItem>& users)
{
    CManagementCallFrame frame = WriteFrame();
    ms::UserList* list = frame.Context() ? MakeUserList(frame.Context(), users) : nullptr;
    QList<FailListItem> failures;
    const SWriteOutcome outcome =
        RunListWrite<ms::np__modifyUsersResponse>(frame, ms::soap_call_np__modifyUsers, list, failures);
    if (list)
        WipeUserList(list);
    emit ModifyUsersFinished(outcome.ok, outcome.code, failures);
    return outcome.ok;
}

bool CManagementServerAgentTwoX::DoRemoveUserGroups(const std::vector<quint64>& groupIds)
{
    CManagementCallFrame frame = WriteFrame();
    ms::BITS64_IDList ids;
    // The id list lives on the stack, not in the context; only its address is passed to the stub.
    ids.id.assign(groupIds.begin(), groupIds.end());
    QList<FailListItem> failures;
    const SWriteOutcome outcome =
        RunListWrite<ms::np__removeUserGroupsResponse>(frame, ms::soap_call_np__removeUserGroups, &ids, failures);
    emit RemoveUserGroupsFinished(outcome.ok, outcome.code, failures);
    return outcome.ok;
}

bool CManagementServerAgentTwoX::DoRemoveUsers(const std::vector<quint64>& userIds)
{
    CManagementCallFrame frame = WriteFrame();
    ms::BITS64_IDList ids;
    ids.id.assign(userIds.begin(), userIds.end());
    QList<FailListItem> failures;
    const SWriteOutcome outcome =
        RunListWrite<ms::np__removeUsersResponse>(frame, ms::soap_call_np__removeUsers, &ids, failures);
    emit RemoveUsersFinished(outcome.ok, outcome.code, failures);
    return outcome.ok;
}

bool CManagementServerAgentTwoX::DoSaveUserGroupList(const std::vector<SSysConfigReadSwitchableSimpleItem>& groups)
{
    CManagementCallFrame frame = WriteFrame();
    // Only ids and order reach the server.
    ms::SysConfigBasicSimpleItemList* list = frame.Context() ? MakeOrderList(frame.Context(), groups) : nullptr;
    const SWriteOutcome outcome =
        RunPlainWrite<ms::np__setUserGroupListResponse>(frame, ms::soap_call_np__setUserGroupList, list);
    emit SaveUserGroupListFinished(outcome.ok, outcome.code);
    return outcome.ok;
}

bool CManagementServerAgentTwoX::DoSaveUserList(const std::vector<SSysConfigReadSwitchableSimpleItem>& users)
{
    CManagementCallFrame frame = WriteFrame();
    ms::SysConfigBasicSimpleItemList* list = frame.Context() ? MakeOrderList(frame.Context(), users) : nullptr;
    const SWriteOutcome outcome =
        RunPlainWrite<ms::np__setUserListResponse>(frame, ms::soap_call_np__setUserList, list);
    emit SaveUserListFinished(outcome.ok, outcome.code);
    return outcome.ok;
}

bool CManagementServerAgentTwoX::DoSaveUserGroupMapping(const std::vector<UserGroupMappingListItem>& mapping)
{
    CManagementCallFrame frame = WriteFrame();
    ms::UserGroupMappingList* list = frame.Context() ? MakeMappingList(frame.Context(), mapping) : nullptr;
    const SWriteOutcome outcome =
        RunPlainWrite<ms::np__setUserGroupMappingResponse>(frame, ms::soap_call_np__setUserGroupMapping, list);
    emit SaveUserGroupMappingFinished(outcome.ok, outcome.code);
    return outcome.ok;
}

// ---- passwords ----

bool CManagementServerAgentTwoX::DoChangePassword(const QString& newPassword)
{
    CManagementCallFrame frame = WriteFrame();
    // The login name finds the user id below, and GetPassword() later supplies the old password.
    const std::string userName = GetUserName();
    quint64 userId = 0;
    {
        // An empty id list is sent, and the reply is searched by login name; this read runs
        // outside any commit.
        ms::BITS64_IDList all;
        ms::np__getUsersResponse reply;
        int status = SOAP_EOM;
        frame.Call([&](soap* ctx, const char* endpoint) {
            status = ms::soap_call_np__getUsers(ctx, endpoint, nullptr, frame.SessionId(), &all, &reply);
            return status;
        });
        // The later of two users of the same name counts, as in the reads.
        if (status == SOAP_OK && reply.userList)
            for (const ms::User* user : reply.userList->item)
                if (user && user->name == userName)
                    userId = user->id;
    }
    // A failed read and a missing name both end here with kResultUserNotFound, before any commit
    // is opened.
    if (userId == 0) {
        emit ChangePasswordFinished(false, kResultUserNotFound);
        return false;
    }
    unsigned commitId = 0;
    int code = 0;
    if (!BeginCommit(frame, commitId, code)) {
        emit ChangePasswordFinished(false, code);
        return false;
    }
    ms::PasswordModifyList list;
    ms::PasswordModifyItem& item = list.item.emplace_back();
    item.userId = userId;
    item.oldPassword = GetPassword();
    item.newPassword = newPassword.toStdString();
    bool modified = false;
    // The write uses the commit opened above, not RunSingleWrite, because endCommit's result has
    // to be checked here.
    const int modifyCode = CallPlainWrite<ms::np__modifyUserPasswordResponse>(
        frame, commitId, ms::soap_call_np__modifyUserPassword, &list, modified);
    // Wiped right after the write, before endCommit, whether or not the write succeeded.
    WipePasswordList(list);
    ms::np__endCommitResponse endReply;
    int endStatus = SOAP_EOM;
    const int endCode = frame.Call([&](soap* ctx, const char* endpoint) {
        endStatus = ms::soap_call_np__endCommit(ctx, endpoint, nullptr, frame.SessionId(), commitId, &endReply);
        return endStatus;
    });
    const bool ok = modified && endStatus == SOAP_OK;
    // If the modify fails and the end succeeds, code is modifyCode; if the modify succeeds and the
    // end fails, code is endCode; if both succeed, code is 0.
    code = endStatus != SOAP_OK ? endCode : (!modified ? modifyCode : 0);
    emit ChangePasswordFinished(ok, code);
    return ok;
}

// ---- the combined user and group change ----

bool CManagementServerAgentTwoX::DoCommitUserGroupsUsers(const SCommitUserGroupsUsersParameter& parameter)
{
    SCommitUserGroupsUsersResult result;
    CManagementCallFrame frame = WriteFrame();
    unsigned commitId = 0;
    int beginCode = 0;
    // A failed begin is signalled with every step left at its default and no step sent.
    if (!BeginCommit(frame, commitId, beginCode)) {
        result.ok = false;
        result.code = beginCode;
        emit CommitUserGroupsUsersFinished(result);
        return false;
    }
    soap* ctx = frame.Context();
    // step walks result.steps: each listStep or plainStep call fills one entry and advances, so
    // the ten calls below fill entries 0 to 9 in call order.
    SCommitStepResult* step = result.steps;
    // The tag carries the reply type into the generic lambda, because a lambda call cannot take an
    // explicit template argument.
    auto listStep = [&](auto tag, auto stub, auto* list) {
        using Reply = typename decltype(tag)::type;
        step->code = CallListWrite<Reply>(frame, commitId, stub, list, step->ok, step->failList);
        ++step;
    };
    auto plainStep = [&](auto tag, auto stub, auto* list) {
        using Reply = typename decltype(tag)::type;
        step->code = CallPlainWrite<Reply>(frame, commitId, stub, list, step->ok);
        ++step;
    };
    auto ids = [](const std::vector<quint64>& values) {
        ms::BITS64_IDList list;
        list.id.assign(values.begin(), values.end());
        return list;
    };
    ms::BITS64_IDList removedGroups = ids(parameter.removeUserGroupIds);
    ms::BITS64_IDList removedUsers = ids(parameter.removeUserIds);
    ms::PasswordModifyList passwords;
    passwords.item.reserve(parameter.passwordChanges.size());
    for (const SUserPasswordItem& change : parameter.passwordChanges) {
        ms::PasswordModifyItem& item = passwords.item.emplace_back();
        item.userId = change.userId;
        // Otherwise the old password is left empty.
        if (change.useLoginPasswordAsOld)
            item.oldPassword = GetPassword();
        item.newPassword = change.newPassword;
    }
    // Both user lists are made in ctx before any step is sent.
    ms::UserList* modifiedUsers = MakeUserList(ctx, parameter.modifyUsers);
    ms::UserList* addedUsers = MakeUserList(ctx, parameter.addUsers);

    // Every step runs whatever the earlier steps returned: groups are modified, removed, added and
    // ordered first, then passwords and users, and the mapping last.
    listStep(std::type_identity<ms::np__modifyUserGroupsResponse>{}, ms::soap_call_np__modifyUserGroups,
             MakeGroupList(ctx, parameter.modifyUserGroups));
    listStep(std::type_identity<ms::np__removeUserGroupsResponse>{}, ms::soap_call_np__removeUserGroups,
             &removedGroups);
    listStep(std::type_identity<ms::np__addUserGroupsResponse>{}, ms::soap_call_np__addUserGroups,
             MakeGroupList(ctx, parameter.addUserGroups));
    plainStep(std::type_identity<ms::np__setUserGroupListResponse>{}, ms::soap_call_np__setUserGroupList,
              MakeOrderList(ctx, parameter.userGroupOrder));
    listStep(std::type_identity<ms::np__modifyUserPasswordResponse>{}, ms::soap_call_np__modifyUserPassword,
             &passwords);
    // The passwords are wiped right after their step, and each user list right after its own step.
    WipePasswordList(passwords);
    listStep(std::type_identity<ms::np__modifyUsersResponse>{}, ms::soap_call_np__modifyUsers, modifiedUsers);
    WipeUserList(modifiedUsers);
    listStep(std::type_identity<ms::np__removeUsersResponse>{}, ms::soap_call_np__removeUsers, &removedUsers);
    listStep(std::type_identity<ms::np__addUsersResponse>{}, ms::soap_call_np__addUsers, addedUsers);
    WipeUserList(addedUsers);
    plainStep(std::type_identity<ms::np__setUserListResponse>{}, ms::soap_call_np__setUserList,
              MakeOrderList(ctx, parameter.userOrder));
    plainStep(std::type_identity<ms::np__setUserGroupMappingResponse>{}, ms::soap_call_np__setUserGroupMapping,
              MakeMappingList(ctx, parameter.userGroupMapping));
    // endCommit's result is dropped, as in the single writes.
    EndCommitQuietly(frame, commitId);

    // result.ok and result.code come only from the entry at kStepCount - 1; every other step
    // reports only through its own entry in steps.
    const SCommitStepResult& last = result.steps[SCommitUserGroupsUsersResult::kStepCount - 1];
    result.ok = last.ok;
    result.code = last.code;
    emit CommitUserGroupsUsersFinished(result);
    return result.ok;
}
