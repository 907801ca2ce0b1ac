#pragma once
// What the station, the dispatcher and the device manager see of the agent of
// a login's management server: cached server data answered from the agent's
// members, queued writes and reads whose outcome comes as an IServerAgent
// signal from the agent's thread, publishing of the agent's lists to the
// device manager, event-source texts, user matrix priority, server migration
// and the server's text form of layouts and carousels. IRemoteInfoGetter is
// what the session's login steps use to make the agent read one kind of
// server data by step code.
//
// IServerAgent is a virtual base, so the agent object (which also derives
// from CServerAgent) holds one QObject; this interface declares no signals of
// its own and needs no moc code.
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

#include "agent/api/IServerAgent.h"
#include "agent/api/ManagementAgentRecords.h"
#include "agent/servers/DeviceManagerRecords.h"

class CViewTypeManager;
class IEmapAgent;
class ISchedule;
class CSchedule;
class IViewFolderWrapper;
class IViewProfileFolderWrapper;
class CViewFolderWrapper;
class CViewProfileFolderWrapper;
class IEMapDataWrapper;
class IPanoramaWrapper;
class IDeviceGroupsWrapper;
class CDeviceGroupsWrapper;
class IWebDataWrapper;
class IAPPDataWrapper;
class ILayoutWrapper;
class IViewCarouselInfo;

// A read by step code that needs ids (server list 1, device list 2,
// recording schedule configuration 3, matrix list 6, event-action items 19).
struct SRemoteInfoRequest {
    int code = 0;
    std::vector<quint64> ids;
    quint64 id = 0;
};

class IRemoteInfoGetter {
public:
    virtual ~IRemoteInfoGetter() = default;
    // Both return once the read is done, with the agent result code (1000 on
    // success; 1000 as well for a step code the agent does not read).
    virtual int RequestRemoteInfo(SRemoteInfoRequest request) = 0;
    virtual int GetRemoteInfo(int code) = 0;
};

class IManagementServerAgent : public virtual IServerAgent {
public:
    // Server kinds (GetServerKind).
    enum EServerKind { ServerKindOneX = 0, ServerKindTwoX = 1, ServerKindJQD = 2, ServerKindRest = 3, ServerKindXaxp = 4 };
    // Login states (GetLoginState).
    enum ELoginState { LoggedOut = 0, LoggingIn = 1, LoggedIn = 2, LoggingOut = 3 };

    // Cached data, answered at once from the agent's members. Pointers stay
    // owned by the agent and valid until the next data signal of their kind
    // after the one that replaced them.
    virtual bool HasAccessRight(int index) = 0;
    virtual bool IsDataAvailable(int kind) = 0;
    virtual int GetServerKind() = 0;
    virtual int GetLoginState() = 0;
    virtual quint32 GetSessionId() = 0;
    virtual CViewTypeManager* GetViewTypeManager() = 0;
    virtual IEmapAgent* GetEMapAgent() = 0;
    virtual quint64 GetDefaultViewProfileId() = 0;
    virtual QList<SSupportedEventEntry> GetSupportedEvents() = 0;
    virtual QList<SSupportedEventEntry> GetSupportedEventsOfServer(quint64 serverId) = 0;
    virtual std::vector<MatrixInfo> GetMatrixList() = 0;
    // The agent keeps the schedules; CreateSchedules makes copies that the
    // caller releases with ReleaseSchedule.
    virtual std::vector<CSchedule*> GetSchedules() = 0;
    virtual std::vector<ISchedule*> CreateSchedules() = 0;
    virtual bool ReleaseSchedule(ISchedule*& schedule) = 0;
    virtual CViewFolderWrapper* GetPrivateViews() = 0;
    virtual CViewFolderWrapper* GetPublicViews() = 0;
    virtual CViewProfileFolderWrapper* GetPrivateViewProfiles() = 0;
    virtual CViewProfileFolderWrapper* GetPublicViewProfiles() = 0;
    // False unless both versions are valid; else both as dotted texts.
    virtual bool GetVersions(QString& serverVersion, QString& referenceVersion) = 0;
    virtual int GetLoginResult() = 0;
    virtual quint64 GetCurrentUserId() = 0;
    virtual QSet<int> GetEventCategoryMap() = 0;
    virtual CDeviceGroupsWrapper* GetDeviceGroups() = 0;
    virtual std::vector<SSysConfigReadSwitchableSimpleItem> GetUserGroupList() = 0;
    virtual std::vector<SRoleListItem> GetRoleList() = 0;
    virtual std::vector<SSysConfigReadSwitchableSimpleItem> GetUserList() = 0;
    virtual std::vector<UserGroupMappingListItem> GetUserGroupMapping() = 0;
    virtual const SUsersRecord& GetUsers() = 0;
    virtual const SUserGroupsRecord& GetUserGroups() = 0;
    virtual bool IsAutoConnectMatrixServer() = 0;
    virtual bool IsManagementVolumeFlagSet() = 0;

    // Queued writes: each returns at once and ends with its "Finished"
    // signal. The agent copies what it is given; the caller keeps its own.
    virtual void SavePrivateViews(IViewFolderWrapper* views) = 0;
    virtual void SaveSharedViews(IViewFolderWrapper* views) = 0;
    virtual void SavePrivateProfiles(IViewProfileFolderWrapper* profiles) = 0;
    virtual void SaveSharedProfiles(IViewProfileFolderWrapper* profiles) = 0;
    virtual void SaveEMaps(const QList<IEMapDataWrapper*>& eMaps) = 0;
    virtual void SavePanoramas(const QList<IPanoramaWrapper*>& panoramas) = 0;
    virtual void SaveDeviceGroups(IDeviceGroupsWrapper* groups) = 0;
    virtual void SaveWebBookmarks(const QList<IWebDataWrapper*>& bookmarks) = 0;
    virtual void SaveAPPLaunchers(const QList<IAPPDataWrapper*>& launchers) = 0;
    virtual void SaveMatrixs(const std::vector<MatrixInfo>& matrices) = 0;
    // result: 0 wrong old password, 1 new equals old (nothing queued in both
    // cases); else left as the caller set it and the request is queued.
    virtual void ChangePassword(const QString& oldPassword, const QString& newPassword, int& result) = 0;
    virtual void SaveUserGroupMapping(const std::vector<UserGroupMappingListItem>& mapping) = 0;
    virtual void SaveUserGroupList(const std::vector<SSysConfigReadSwitchableSimpleItem>& groups) = 0;
    virtual void SaveUserList(const std::vector<SSysConfigReadSwitchableSimpleItem>& users) = 0;
    virtual void RemoveUsers(const std::vector<quint64>& userIds) = 0;
    virtual void RemoveUserGroups(const std::vector<quint64>& groupIds) = 0;
    virtual void AddUsers(const std::vector<SUserItem>& users) = 0;
    virtual void ModifyUsers(const std::vector<SUserItem>& users) = 0;
    virtual void AddUserGroups(const std::vector<SUserGroupItem>& groups) = 0;
    virtual void ModifyUserGroups(const std::vector<SUserGroupItem>& groups) = 0;
    virtual void CommitUserGroupsUsers(const SCommitUserGroupsUsersParameter& parameter) = 0;

    // Hand the agent's list of that kind to the device manager, at once.
    virtual void PublishEMaps() = 0;
    virtual void PublishPanoramas() = 0;
    virtual void PublishWebBookmarks() = 0;
    virtual void PublishAPPLaunchers() = 0;

    // 0 and the name when found, -1 when not (the text is emptied first);
    // for a device source the device agent's own answer.
    virtual int GetEventSourceText(QString& text, quint32 eventCode, quint64 firstId, quint64 secondId) = 0;
    // 0 to 10, or -1.
    virtual int GetEventCategory(quint32 eventCode) = 0;

    // Server-wide operations, queued.
    virtual void CompareUserMatrixPriority(quint32 otherSessionId) = 0;
    virtual void MigrateServer(const std::vector<SServerIdEntry>& sources,
                               const std::vector<SServerIdEntry>& targets) = 0;

    // Queued reads: each empties the list it refills at once.
    virtual void RequestSchedules() = 0;
    virtual void RequestConfigRecordingSchedule(const std::vector<quint64>& ids, quint64 id) = 0;
    virtual void RequestUserGroupMapping() = 0;
    virtual void RequestUserGroupList() = 0;
    virtual void RequestRoleList() = 0;
    virtual void RequestUserList() = 0;
    virtual void RequestUsers(const std::vector<quint64>& userIds) = 0;
    virtual void RequestUserGroups(const std::vector<quint64>& groupIds) = 0;

    // The server's text form of layouts and carousels. itemIndex -1 (or out
    // of range) converts the whole layout, else that item only. The
    // FromServerText results are new objects the caller owns (null when the
    // server kind cannot convert or the text holds none).
    virtual void LayoutToServerText(ILayoutWrapper* layout, int itemIndex, std::string& text) = 0;
    virtual ILayoutWrapper* LayoutFromServerText(const std::string& text) = 0;
    virtual void CarouselToServerText(IViewCarouselInfo* carousel, std::string& text) = 0;
    virtual IViewCarouselInfo* CarouselFromServerText(const std::string& text) = 0;
};
