#pragma once
// The common base of the management-server agents: what the station needs to
// know about a login's management server, kept in memory (role and access
// rights, version, view and profile folders, device groups, e-maps,
// panoramas, web bookmarks, launchers, matrices, schedules, events, users,
// groups and roles). The variants fill the members from the server; the base
// answers the getters, loads part of them from the local setting cache before
// the server has answered, keeps the login state the dispatcher sets, queues
// the writes and reads of the station (ManagementServerAgentRequests.cpp) and
// passes connection changes on to its e-map image agent and device manager.
//
// Threads: every read, cache load and write of one agent runs on its request
// thread, so no two threads replace a member. LoadCachedData and the
// remote-info reads called from another thread are queued there and waited
// for (request kRequestRunOnAgentThread). A member pointer handed out by a
// getter stays valid until the next data signal of its kind after the one
// that replaced it: the replaced object is kept for one more replacement.
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "agent/api/IManagementServerAgent.h"
#include "agent/core/Version.h"
#include "agent/servers/ManagementCallFrame.h"
#include "agent/servers/ServerAgent.h"
#include "agent/servers/UserRoleInfo.h"

class IDeviceManagerOperations;
class CLocalServerSettingCache;
class CEMapWrapper;
class CPanoramaWrapper;
class CWebDataWrapper;
class CAPPDataWrapper;
struct SEMapIndicatorItem;

// One privilege table entry of the current role: a category and the right
// codes in the order of the role's bit string.
struct SPrivilegeEntry {
    quint16 type = 0;
    std::vector<quint32> bitCodes;
    std::string defaultBits;
};

namespace XavoVorunManagementService {
struct FailoverLogList;
}
// Called by the 2.x failover-log read with the reply's failover log list; the
// list dies with the call, so the receiver copies what it keeps.
using FailoverLogCallback = void (*)(const XavoVorunManagementService::FailoverLogList& list, void* context);

namespace xaagent {

// An owned object that a getter hands out by pointer: a replaced object is
// kept until the next replacement, so a pointer read before a data signal
// stays valid while the signal is delivered. Replacing and reading may happen
// on different threads (a queued save on the station's, a cache load on the
// request thread).
template <class T>
class CRetiringPointer {
public:
    T* Get() const
    {
        const std::lock_guard lock(m_lock);
        return m_current.get();
    }
    void Reset(T* next = nullptr)
    {
        std::unique_ptr<T> gone;
        const std::lock_guard lock(m_lock);
        gone = std::move(m_retired);
        m_retired = std::move(m_current);
        m_current.reset(next);
    }
    void Clear()
    {
        std::unique_ptr<T> current;
        std::unique_ptr<T> retired;
        const std::lock_guard lock(m_lock);
        current = std::move(m_current);
        retired = std::move(m_retired);
    }

private:
    mutable std::mutex m_lock;
    std::unique_ptr<T> m_current;
    std::unique_ptr<T> m_retired;
};

} // namespace xaagent

class CManagementServerAgent : public CServerAgent, public IManagementServerAgent, public IRemoteInfoGetter {
public:
    // Request types of the agent (the number space of CServerAgent's).
    static constexpr int kRequestSavePrivateViews = 6;
    static constexpr int kRequestSaveSharedViews = 7;
    static constexpr int kRequestSavePrivateProfiles = 8;
    static constexpr int kRequestSaveSharedProfiles = 9;
    static constexpr int kRequestSaveEMaps = 10;
    static constexpr int kRequestSavePanoramas = 11;
    static constexpr int kRequestSaveDeviceGroups = 12;
    static constexpr int kRequestSaveWebBookmarks = 13;
    static constexpr int kRequestSaveAPPLaunchers = 14;
    static constexpr int kRequestSaveMatrixs = 15;
    static constexpr int kRequestChangePassword = 16;
    static constexpr int kRequestCompareUserMatrixPriority = 17;
    static constexpr int kRequestMigrateServer = 18;
    static constexpr int kRequestConfigRecordingSchedule = 46;
    static constexpr int kRequestSchedules = 47;
    static constexpr int kRequestUserGroupList = 48;
    static constexpr int kRequestSaveUserGroupList = 49;
    static constexpr int kRequestRoleList = 50;
    static constexpr int kRequestUserGroupMapping = 51;
    static constexpr int kRequestSaveUserGroupMapping = 52;
    static constexpr int kRequestUserList = 53;
    static constexpr int kRequestSaveUserList = 54;
    static constexpr int kRequestRemoveUsers = 55;
    static constexpr int kRequestRemoveUserGroups = 56;
    static constexpr int kRequestUsers = 57;
    static constexpr int kRequestUserGroups = 58;
    static constexpr int kRequestAddUsers = 59;
    static constexpr int kRequestModifyUsers = 60;
    static constexpr int kRequestAddUserGroups = 61;
    static constexpr int kRequestModifyUserGroups = 62;
    static constexpr int kRequestCommitUserGroupsUsers = 63;
    // A call made from another thread and run on the request thread; the
    // payload is the call (RunOnAgentThread).
    static constexpr int kRequestRunOnAgentThread = 1001;

    // Result codes: success, and a change this server kind does not carry out.
    static constexpr int kResultOk = 1000;
    static constexpr int kResultNotSupported = 1057;
    // A remote-info read asked of an agent whose request thread has stopped:
    // nothing was read.
    static constexpr int kResultAgentStopped = -1;

    // Client-defined keys of the setting cache.
    static constexpr int kClientKeyDeviceGroups = 1;
    static constexpr int kClientKeyWebBookmarks = 2;
    static constexpr int kClientKeyAPPLaunchers = 3;
    // Typed entries of the setting cache the base loads and saves.
    static constexpr int kTypeViewTree = 176;
    static constexpr int kTypePanoramaList = 1224;

    // `owner`: the device manager that creates the agent (not owned).
    // `cacheKeyFile`: the setting cache's key file (empty: next to the file).
    explicit CManagementServerAgent(IDeviceManagerOperations* owner, const QString& cacheKeyFile = {});
    ~CManagementServerAgent() override;
    CManagementServerAgent(const CManagementServerAgent&) = delete;
    CManagementServerAgent& operator=(const CManagementServerAgent&) = delete;

    // IManagementServerAgent: cached data.
    bool HasAccessRight(int index) override;
    bool IsDataAvailable(int kind) override = 0;
    int GetServerKind() override = 0;
    int GetLoginState() override;
    quint32 GetSessionId() override;
    CViewTypeManager* GetViewTypeManager() override { return m_viewTypeManager.get(); }
    IEmapAgent* GetEMapAgent() override { return m_emapAgent.get(); }
    quint64 GetDefaultViewProfileId() override { return m_currentRole.GetDefaultViewProfileId(); }
    QList<SSupportedEventEntry> GetSupportedEvents() override { return m_mergedSupportedEvents; }
    QList<SSupportedEventEntry> GetSupportedEventsOfServer(quint64 serverId) override;
    std::vector<MatrixInfo> GetMatrixList() override;
    std::vector<CSchedule*> GetSchedules() override;
    std::vector<ISchedule*> CreateSchedules() override;
    bool ReleaseSchedule(ISchedule*& schedule) override;
    CViewFolderWrapper* GetPrivateViews() override { return m_privateViews.Get(); }
    CViewFolderWrapper* GetPublicViews() override { return m_publicViews.Get(); }
    CViewProfileFolderWrapper* GetPrivateViewProfiles() override { return m_privateProfiles.Get(); }
    CViewProfileFolderWrapper* GetPublicViewProfiles() override { return m_publicProfiles.Get(); }
    bool GetVersions(QString& serverVersion, QString& referenceVersion) override;
    int GetLoginResult() override { return m_loginResult; }
    quint64 GetCurrentUserId() override { return m_currentUserId; }
    QSet<int> GetEventCategoryMap() override { return {}; }
    CDeviceGroupsWrapper* GetDeviceGroups() override { return m_deviceGroups.Get(); }
    std::vector<SSysConfigReadSwitchableSimpleItem> GetUserGroupList() override;
    std::vector<SRoleListItem> GetRoleList() override;
    std::vector<SSysConfigReadSwitchableSimpleItem> GetUserList() override;
    std::vector<UserGroupMappingListItem> GetUserGroupMapping() override;
    const SUsersRecord& GetUsers() override { return m_users; }
    const SUserGroupsRecord& GetUserGroups() override { return m_userGroups; }
    bool IsAutoConnectMatrixServer() override { return m_currentRole.IsAutoConnectMatrixServer(); }
    bool IsManagementVolumeFlagSet() override { return m_managementVolumeFlag; }

    // IManagementServerAgent: queued writes, publishing, queued reads
    // (ManagementServerAgentRequests.cpp).
    void SavePrivateViews(IViewFolderWrapper* views) override;
    void SaveSharedViews(IViewFolderWrapper* views) override;
    void SavePrivateProfiles(IViewProfileFolderWrapper* profiles) override;
    void SaveSharedProfiles(IViewProfileFolderWrapper* profiles) override;
    void SaveEMaps(const QList<IEMapDataWrapper*>& eMaps) override;
    void SavePanoramas(const QList<IPanoramaWrapper*>& panoramas) override;
    void SaveDeviceGroups(IDeviceGroupsWrapper* groups) override;
    void SaveWebBookmarks(const QList<IWebDataWrapper*>& bookmarks) override;
    void SaveAPPLaunchers(const QList<IAPPDataWrapper*>& launchers) override;
    void SaveMatrixs(const std::vector<MatrixInfo>& matrices) override;
    void ChangePassword(const QString& oldPassword, const QString& newPassword, int& result) override;
    void SaveUserGroupMapping(const std::vector<UserGroupMappingListItem>& mapping) override;
    void SaveUserGroupList(const std::vector<SSysConfigReadSwitchableSimpleItem>& groups) override;
    void SaveUserList(const std::vector<SSysConfigReadSwitchableSimpleItem>& users) override;
    void RemoveUsers(const std::vector<quint64>& userIds) override;
    void RemoveUserGroups(const std::vector<quint64>& groupIds) override;
    void AddUsers(const std::vector<SUserItem>& users) override;
    void ModifyUsers(const std::vector<SUserItem>& users) override;
    void AddUserGroups(const std::vector<SUserGroupItem>& groups) override;
    void ModifyUserGroups(const std::vector<SUserGroupItem>& groups) override;
    void CommitUserGroupsUsers(const SCommitUserGroupsUsersParameter& parameter) override;
    void PublishEMaps() override;
    void PublishPanoramas() override;
    void PublishWebBookmarks() override;
    void PublishAPPLaunchers() override;
    void RequestSchedules() override;
    void RequestConfigRecordingSchedule(const std::vector<quint64>& ids, quint64 id) override;
    void RequestUserGroupMapping() override;
    void RequestUserGroupList() override;
    void RequestRoleList() override;
    void RequestUserList() override;
    void RequestUsers(const std::vector<quint64>& userIds) override;
    void RequestUserGroups(const std::vector<quint64>& groupIds) override;

    // IManagementServerAgent: events.
    int GetEventSourceText(QString& text, quint32 eventCode, quint64 firstId, quint64 secondId) override;
    int GetEventCategory(quint32 eventCode) override;

    // IManagementServerAgent: server-wide operations (queueing side).
    void CompareUserMatrixPriority(quint32 otherSessionId) override;
    void MigrateServer(const std::vector<SServerIdEntry>& sources,
                       const std::vector<SServerIdEntry>& targets) override;

    // IManagementServerAgent: the wrappers' own XML form in the base.
    void LayoutToServerText(ILayoutWrapper* layout, int itemIndex, std::string& text) override;
    ILayoutWrapper* LayoutFromServerText(const std::string& text) override;
    void CarouselToServerText(IViewCarouselInfo* carousel, std::string& text) override;
    IViewCarouselInfo* CarouselFromServerText(const std::string& text) override;

    // IRemoteInfoGetter. The base reads nothing by ids (the variants do) and
    // reads the e-map image (16) and icon (17) id lists through its e-map
    // image agent; called from another thread, both run on the request
    // thread and are waited for.
    int RequestRemoteInfo(SRemoteInfoRequest request) override;
    int GetRemoteInfo(int code) override;

    // CServerAgent: the request dispatcher (ManagementServerAgentRequests.cpp).
    void HandleRequest(SServerAgentRequest request) override;

    // Called by the dispatcher and the device manager.
    bool TryChangeLoginState(int state);
    void SetLoginState(int state);
    void SetLoginResult(int code) { m_loginResult = code; }
    void SetSessionKey(const std::string& key) { m_sessionKey = key; }
    const std::string& GetSessionKey() const { return m_sessionKey; }
    void SetServerVersion(const CVersion& version);
    const CVersion& GetServerVersion() const { return m_serverVersion; }
    void SetCacheFile(const QString& folder, const QString& name);
    void ClearSettingCacheChanged();
    bool IsRoleLoaded() const { return m_roleLoaded; }
    SUserRoleInfo GetCurrentRole() const { return m_currentRole; }
    bool HasEventCouple(int kind) const { return m_eventCouples.contains(static_cast<quint32>(kind)); }
    QSet<quint32> GetEventCouple(int kind) const { return m_eventCouples.value(static_cast<quint32>(kind)); }
    bool HasMatrix(quint64 id) const;
    std::map<int, std::string> GetClientDefinedKeys() const { return m_clientDefinedKeys; }
    void SetFailoverLogCallback(FailoverLogCallback callback, void* context);
    void PruneMetadataServerDevices();
    void ClearLoginData();
    // Sorts the placed items of every view directly in the folder; returns
    // the number of views.
    static int SortFolderViews(IViewFolderWrapper* folder);

    // Primary operations (slots 7 to 38 after CServerAgent's). The base
    // behaviour of the saves is in ManagementServerAgentRequests.cpp.
    virtual bool DoSavePrivateViews(CViewFolderWrapper* views);
    virtual bool DoSaveSharedViews(CViewFolderWrapper* views);
    virtual bool DoSavePrivateProfiles(CViewProfileFolderWrapper* profiles);
    virtual bool DoSaveSharedProfiles(CViewProfileFolderWrapper* profiles);
    virtual bool DoSaveEMaps(const QList<CEMapWrapper*>& eMaps);
    virtual bool DoSavePanoramas(const QList<CPanoramaWrapper*>& panoramas);
    virtual bool DoSaveWebBookmarks(const QList<CWebDataWrapper*>& bookmarks);
    virtual bool DoSaveAPPLaunchers(const QList<CAPPDataWrapper*>& launchers);
    virtual bool DoChangePassword(const QString& newPassword);
    virtual bool DoSaveDeviceGroups(CDeviceGroupsWrapper* groups);
    virtual bool DoSaveMatrixs(const std::vector<MatrixInfo>& matrices);
    virtual bool DoSaveUserGroupMapping(const std::vector<UserGroupMappingListItem>& mapping);
    virtual bool DoSaveUserGroupList(const std::vector<SSysConfigReadSwitchableSimpleItem>& groups);
    virtual bool DoSaveUserList(const std::vector<SSysConfigReadSwitchableSimpleItem>& users);
    virtual bool DoRemoveUsers(const std::vector<quint64>& userIds);
    virtual bool DoRemoveUserGroups(const std::vector<quint64>& groupIds);
    virtual bool DoAddUsers(const std::vector<SUserItem>& users);
    virtual bool DoModifyUsers(const std::vector<SUserItem>& users);
    virtual bool DoAddUserGroups(const std::vector<SUserGroupItem>& groups);
    virtual bool DoModifyUserGroups(const std::vector<SUserGroupItem>& groups);
    virtual bool DoCommitUserGroupsUsers(const SCommitUserGroupsUsersParameter& parameter);
    virtual bool HasDeviceEventKind(int /*kind*/) { return false; }
    virtual bool IsSettingCacheChanged();
    // Loads what the setting cache holds (views always; device groups,
    // panoramas, web bookmarks and launchers when the file exists). From
    // another thread it runs on the request thread and is waited for.
    virtual void LoadCachedData();
    virtual bool CheckPrivilege(int category, int right, const std::vector<quint64>& ids) = 0;
    virtual bool HasPrivilege(int category, int right) = 0;
    // The ids of the servers that are online; the base lists none.
    virtual bool GetOnlineServerStatus(std::list<quint64>& /*out*/) { return true; }
    // Stores the credentials and gives them to the e-map image agent.
    virtual void SetAccount(const std::string& userName, const std::string& password);
    virtual bool LoadPublicViewsFromCache();
    virtual bool LoadPrivateViewsFromCache();
    virtual bool LoadDeviceGroupsFromCache();
    virtual bool LoadPanoramasFromCache();

    // CDeviceAgent: a new session id or session text is stored, passed on
    // to every agent of the device manager and to the e-map image agent; an
    // equal one is ignored. A connection is always stored and the e-map image
    // agent gets its endpoint ("http://host:port").
    void SetSessionId(int32_t sessionId) override;
    void SetSessionTextA(const std::string& text) override;
    void SetSessionTextB(const std::string& text) override;
    void SetConnection(const std::string& hostAddress, int32_t port, uint64_t originalServerId,
                       uint64_t targetServerId) override;

    // Runs `call` on the request thread: at once when called there, else
    // queued (kRequestRunOnAgentThread) and waited for. False when the agent
    // stopped before the call ran.
    bool RunOnAgentThread(const std::function<void()>& call);

protected:
    IDeviceManagerOperations* Owner() const { return m_owner; }
    CLocalServerSettingCache& SettingCache() { return *m_settingCache; }
    // Variants that have an e-map image agent install it here (owned).
    void SetEMapAgent(std::unique_ptr<IEmapAgent> agent);
    // True when called on the agent's request thread.
    bool IsOnAgentThread() const;

    // The base reads of the remote-info getter, on the request thread.
    virtual int DoRequestRemoteInfo(const SRemoteInfoRequest& request);
    virtual int DoGetRemoteInfo(int code);
    // LoadCachedData on the request thread.
    void DoLoadCachedData();
    // Request 17: without a login session (true, 0) and no call; else
    // np:compareUserMatrixPriority, success unless the call failed or the
    // server answered -1 (ManagementServerAgentServerWide.cpp).
    void DoCompareUserMatrixPriority(quint32 otherSessionId);
    // Request 18: np:migrateServer with keep-alive off; the fail list holds
    // the failed sources, then the failed targets.
    void DoMigrateServer(const std::vector<SServerPair>& pairs);
    // What every SOAP call of a management agent is made with: the server's
    // host and port, the login's user name, password and session id, as they
    // are now.
    SManagementCallTarget CallTarget();
    // Runs the call a kRequestRunOnAgentThread request carries; HandleRequest
    // passes that type here first.
    static void RunQueuedCall(const SServerAgentRequest& request);
    bool LoadWebBookmarksFromCache();
    bool LoadAPPLaunchersFromCache();

    IDeviceManagerOperations* m_owner;
    std::unique_ptr<CViewTypeManager> m_viewTypeManager;
    std::unique_ptr<CLocalServerSettingCache> m_settingCache;
    std::unique_ptr<IEmapAgent> m_emapAgent;
    bool m_roleLoaded = false;
    SUserRoleInfo m_currentRole;
    std::vector<SPrivilegeEntry> m_privilegeEntries;
    std::string m_accessRightBits;
    bool m_managementVolumeFlag = true;
    quint64 m_currentUserId = 0;
    std::vector<MatrixInfo> m_matrices;
    mutable QMutex m_scheduleLock;
    std::vector<CSchedule*> m_schedules;
    // The schedules a schedules read replaced: callers may still hold them
    // from GetSchedules, so they go at the next read (or with the agent).
    std::vector<std::unique_ptr<CSchedule>> m_retiredSchedules;
    xaagent::CRetiringPointer<CViewFolderWrapper> m_privateViews;
    xaagent::CRetiringPointer<CViewFolderWrapper> m_publicViews;
    xaagent::CRetiringPointer<CViewProfileFolderWrapper> m_privateProfiles;
    xaagent::CRetiringPointer<CViewProfileFolderWrapper> m_publicProfiles;
    bool m_deviceGroupsLoaded = false;
    bool m_webBookmarksLoaded = false;
    bool m_appLaunchersLoaded = false;
    xaagent::CRetiringPointer<CDeviceGroupsWrapper> m_deviceGroups;
    QList<SEMapIndicatorItem*> m_eMapItems;
    QList<CPanoramaWrapper*> m_panoramas;
    QList<CWebDataWrapper*> m_webBookmarks;
    QList<CAPPDataWrapper*> m_appLaunchers;
    QHash<quint32, QSet<quint32>> m_eventCouples;
    QMap<quint64, QMap<int, QString>> m_customEventNames;
    QMap<quint64, QMap<int, QString>> m_serverEventNames;
    QMap<quint64, QList<SSupportedEventEntry>> m_serverSupportedEvents;
    QList<SSupportedEventEntry> m_mergedSupportedEvents;
    FailoverLogCallback m_failoverLogCallback = nullptr;
    void* m_failoverLogContext = nullptr;
    std::map<int, std::string> m_clientDefinedKeys;
    QMutex m_roleListLock;
    std::vector<SRoleListItem> m_roleList;
    QMutex m_userGroupListLock;
    std::vector<SSysConfigReadSwitchableSimpleItem> m_userGroupList;
    QMutex m_userGroupMappingLock;
    std::vector<UserGroupMappingListItem> m_userGroupMapping;
    QMutex m_userListLock;
    std::vector<SSysConfigReadSwitchableSimpleItem> m_userList;
    QMutex m_usersLock;
    SUsersRecord m_users;
    QMutex m_userGroupsLock;
    SUserGroupsRecord m_userGroups;
    std::string m_sessionKey;
    CVersion m_referenceVersion{"3.2.0.2", 4};
    CVersion m_serverVersion{"", 4};
    mutable QMutex m_loginLock;
    int m_loginState = LoggedOut;
    int m_loginResult = 0;
};
