#pragma once
// The management-server agent of the 2.x and 3.x servers: it talks to the
// management service at "http://host:port/api/RPC". Every call it makes goes
// through one frame (ManagementCallFrame.h): a context of its own per read or
// per write transaction with the login's credentials and the operation's
// time-outs, the login's session id as the first request value, the begin
// and failure texts, and the agent result code.
//
// The remote-info reads by step code (ManagementServerAgentTwoXReads.cpp):
// servers, device trees, e-maps, panoramas, views, view profiles, layouts,
// device groups and launchers; and the cache loads of what those reads saved.
// The reads of events, metadata, roles, rights and users, the queued reads
// and the privilege checks have files of their own (...TwoXEventReads.cpp,
// ...TwoXMetadataReads.cpp, ...TwoXRoleReads.cpp, ...TwoXUserReads.cpp).
// The writes and the e-map image agent come with their own pieces; until
// then the base answers, and the e-map image agent slot stays empty (the base
// answers the e-map id-list reads with 1000 then).
#include <QDateTime>

#include <functional>
#include <list>
#include <map>
#include <string_view>
#include <vector>

#include "agent/servers/ManagementCallFrame.h"
#include "agent/servers/ManagementServerAgent.h"
#include "agent/servers/ServerListItem.h"

namespace XavoVorunManagementService {
class ViewFolder;
class ViewProfileFolder;
class ViewProfile;
class Panorama;
struct np__getEventActionItemListResponse;
} // namespace XavoVorunManagementService
struct soap;
class IViewProfileWrapper;


// One entry of the server's connection status list.
struct SServerConnectionStatusEntry {
    quint64 id = 0;
    quint32 serverType = 0;
    quint32 status = 0;
    quint64 failoverTargetId = 0;
    quint64 launchedTime = 0;
};

class CManagementServerAgentTwoX : public CManagementServerAgent {
public:
    explicit CManagementServerAgentTwoX(IDeviceManagerOperations* owner, const QString& cacheKeyFile = {});
    // Stops the request thread first: a request being handled finishes, the
    // queued ones are dropped, and none runs against a half-destroyed agent.
    ~CManagementServerAgentTwoX() override;

    int GetServerKind() override { return ServerKindTwoX; }

    // Kinds 3, 4 and 5: whether device groups, web bookmarks and launchers
    // were read or loaded; every other kind: true.
    bool IsDataAvailable(int kind) override;
    // Request type 5: the server's basic status, announced with
    // ArchiveBasicStatusArrival whether or not the read succeeded.
    void RefreshServerBasicStatus() override;

    // With a cache file: views, profiles, e-maps, panoramas, web bookmarks,
    // launchers, matrices and layouts from the setting cache, then the e-map
    // image lists, then device groups. Without one: nothing at all.
    void LoadCachedData() override;

    // The server's text forms of a view (or one of its items) and of a
    // carousel (ManagementServerText.h); the readers never return null.
    void LayoutToServerText(ILayoutWrapper* layout, int itemIndex, std::string& text) override;
    ILayoutWrapper* LayoutFromServerText(const std::string& text) override;
    void CarouselToServerText(IViewCarouselInfo* carousel, std::string& text) override;
    IViewCarouselInfo* CarouselFromServerText(const std::string& text) override;

    // The reads by step code. Each returns the agent result code of its last
    // server call: 1000, the server's error code or the gSOAP error.
    virtual int GetServerList(const std::vector<quint64>& serverIds);
    virtual int GetServerConnectionStatus(std::list<SServerConnectionStatusEntry>& out);
    // The ids of the listed servers (not of type 2) whose agent reports
    // connect status 1 (not connected); false when the status list could not
    // be read.
    bool GetOnlineServerStatus(std::list<quint64>& out) override;
    virtual int GetDeviceList(quint64 serverId, const std::vector<quint64>& unitIds);
    int RemotelyGetDeviceLists(quint64 serverId, const std::vector<quint64>& unitIds);
    int RemotelyGetEMapTreeList();
    int RemotelyGetPanoramaList();
    int RemotelyGetPrivateViews();
    int RemotelyGetPublicViews();
    int RemotelyGetPrivateViewProfiles();
    int RemotelyGetPublicViewProfiles();
    int RemotelyGetViewLayoutList();
    int RemotelyGetDeviceGroups();
    int RemotelyGetAPPLaunchers();

    // Reads of events, metadata, roles, users
    // (ManagementServerAgentTwoXEventReads.cpp, ...TwoXRoleReads.cpp,
    // ...TwoXUserReads.cpp). Each returns the agent result code of its last
    // server call unless its comment says otherwise.
    // The queued reads (request types 46 to 58) run here; the rest go on to
    // the base.
    void HandleRequest(SServerAgentRequest request) override;
    // Supported events: per-server names and entries, and the merged list.
    int RemotelyGetSupportedEventActionList();
    // One call per metadata, then analytics server; a failed server is
    // skipped. Always 1000.
    int RemotelyGetCustomEventList();
    // One call per recording server; only active edge events. Always 1000.
    int RemotelyGetEdgeEventList();
    int RemotelyGetEventCouplesList();
    // Server error 1036 counts as success (the reply as it came).
    virtual int GetEventActionItemList(quint64 serverId, const std::vector<quint64>& deviceIds);
    // Every server agent in turn; stops at the first result other than 1000.
    int RemotelyGetEventActionItemsOfAllServers();
    // Hands the failover log (start 0, end now plus one day) to the receiver.
    int RemotelyGetFailoverLog();
    // The clock of the failover-log read's end time (tests set their own).
    void SetUtcClock(std::function<QDateTime()> clock) { m_utcClock = std::move(clock); }
    using CManagementServerAgent::HasDeviceEventKind;
    // Category 9 events always; others when the device's event-action
    // records name the event.
    virtual bool HasDeviceEventKind(int eventId, quint64 serverId, quint64 deviceId);
    QSet<int> GetEventCategoryMap() override { return {0, 1, 2, 3, 4, 5, 6}; }
    int RemotelyGetMetadataSourceNodeAdditionalParameter();
    // Per metadata server; a failed server is skipped. The code of the last
    // call (1000 with no server).
    int RemotelyGetMetadataSourceNodeTag();
    // The first form below server version 3.1.0.0, else (also for an empty
    // or unreadable info text) the second; stops at the first failed call,
    // and then neither hands anything on nor signals.
    int RemotelyGetSupportMetadataPluginInfo();
    // Per analytics server; a failed server is skipped. Always 1000.
    int RemotelyGetMetadataDisplayOption();
    int RemotelyGetMatrixList(const std::vector<quint64>& matrixIds);
    int RemotelyGetManagementVolume();
    int RemotelyGetCurrentRole();
    int RemotelyGetRoleList();
    int RemotelyGetAccessRightBitStreamTable();
    int RemotelyGetCameraAssociateList();
    // Per camera (all camera agents of the server when none are given); a
    // failed camera is skipped. Always 1000.
    virtual int GetConfigRecordingSchedule(quint64 serverId, const std::vector<quint64>& cameraIds);
    int RemotelyGetSchedules();
    // ids: the first is the server id (or matrix id), the second the device
    // id. No role loaded: false.
    bool CheckPrivilege(int category, int right, const std::vector<quint64>& ids) override;
    bool HasPrivilege(int category, int right) override;
    int RemotelyGetUserGroupList();
    int RemotelyGetUserGroupMapping();
    int RemotelyGetUserGroups(const std::vector<quint64>& groupIds);
    int RemotelyGetUserList();
    int RemotelyGetUsers(const std::vector<quint64>& userIds);
    // Codes 1023 and 13 count as success.
    int RemotelyGetWebBookmarks();

    // Wrappers to server records: the records they add are made in `ctx`
    // and owned by the record given (release the tree with the helpers of
    // SoapTreeRelease.h).
    static void FillServerViewFolder(const IViewFolderWrapper* folder, XavoVorunManagementService::ViewFolder* record,
                                     soap* ctx);
    static void FillServerViewProfileFolder(const IViewProfileFolderWrapper* folder,
                                            XavoVorunManagementService::ViewProfileFolder* record, soap* ctx);
    static void FillServerViewProfile(const IViewProfileWrapper* profile,
                                      XavoVorunManagementService::ViewProfile* record, soap* ctx);
    static void FillServerPanorama(const IPanoramaWrapper* panorama, XavoVorunManagementService::Panorama* record,
                                   soap* ctx);

protected:
    int DoRequestRemoteInfo(const SRemoteInfoRequest& request) override;
    int DoGetRemoteInfo(int code) override;
    bool LoadPublicViewsFromCache() override;
    bool LoadPrivateViewsFromCache() override;
    bool LoadPanoramasFromCache() override;
    bool LoadPublicViewProfilesFromCache();
    bool LoadPrivateViewProfilesFromCache();
    bool LoadEMapsFromCache();
    bool LoadMatrixsFromCache();
    bool LoadViewLayoutsFromCache();

    // The frame of one read of `operation` ("getDeviceList"), and of one
    // write transaction (np:beginCommit ... np:endCommit).
    CManagementCallFrame ReadFrame(std::string_view operation);
    CManagementCallFrame WriteFrame();

    // Where an edition addresses a server under another id than the station
    // does. The id a server read sends for server `serverId` (the server
    // list, device list, recording schedule and event-action reads): here
    // `serverId` itself.
    virtual quint64 RequestedServerIdOf(quint64 serverId) { return serverId; }
    // A server entry of the server list once converted, before it is handed
    // on: here as converted.
    virtual void AdjustServerEntry(SServerListItem& /*entry*/) {}
    // The event-action reply of server `serverId` after it was cached and
    // before it is converted: here as received.
    virtual void AdjustEventActionReply(quint64 /*serverId*/,
                                        XavoVorunManagementService::np__getEventActionItemListResponse& /*reply*/)
    {
    }

private:
    int ReadViews(int type);
    int ReadViewProfiles(int type);
    bool LoadViewsFromCache(int type);
    bool LoadViewProfilesFromCache(int type);

    // serveMode of each server of the last server list, by id: a recording
    // server in mode 2 (failover) has its units removed instead of read.
    QMutex m_serveModeLock;
    std::map<quint64, int> m_serveModes;

    // Write transactions (ManagementServerAgentTwoXWrites.cpp). Each opens a
    // commit (np:beginCommit), sends its write with that commit id and closes
    // the commit (np:endCommit) whether or not the write succeeded; after a
    // failed beginCommit nothing more is sent. The setting cache keeps a
    // written tree or text only once the server accepted it. Request objects
    // that hold passwords are wiped after the call; no password is printed.
public:
    // Typed cache entries the writes store and the cache loads read back.
    static constexpr int kTypeViewProfileTree = 196;
    static constexpr int kTypeEMapTreeList = 1161;

    bool DoSavePrivateViews(CViewFolderWrapper* views) override;
    bool DoSaveSharedViews(CViewFolderWrapper* views) override;
    bool DoSavePrivateProfiles(CViewProfileFolderWrapper* profiles) override;
    bool DoSaveSharedProfiles(CViewProfileFolderWrapper* profiles) override;
    bool DoSaveEMaps(const QList<CEMapWrapper*>& eMaps) override;
    bool DoSavePanoramas(const QList<CPanoramaWrapper*>& panoramas) override;
    bool DoSaveWebBookmarks(const QList<CWebDataWrapper*>& bookmarks) override;
    bool DoSaveAPPLaunchers(const QList<CAPPDataWrapper*>& launchers) override;
    bool DoSaveDeviceGroups(CDeviceGroupsWrapper* groups) override;
    bool DoSaveMatrixs(const std::vector<MatrixInfo>& matrices) override;
    // Finds the login user in the server's user list (np:getUsers; 1020
    // when it is not listed or has id 0), then changes its password from
    // the login password to `newPassword` in one commit. The agent's stored
    // login password stays as it is.
    bool DoChangePassword(const QString& newPassword) override;
    bool DoAddUserGroups(const std::vector<SUserGroupItem>& groups) override;
    bool DoModifyUserGroups(const std::vector<SUserGroupItem>& groups) override;
    bool DoAddUsers(const std::vector<SUserItem>& users) override;
    bool DoModifyUsers(const std::vector<SUserItem>& users) override;
    bool DoRemoveUserGroups(const std::vector<quint64>& groupIds) override;
    bool DoRemoveUsers(const std::vector<quint64>& userIds) override;
    bool DoSaveUserGroupList(const std::vector<SSysConfigReadSwitchableSimpleItem>& groups) override;
    bool DoSaveUserList(const std::vector<SSysConfigReadSwitchableSimpleItem>& users) override;
    bool DoSaveUserGroupMapping(const std::vector<UserGroupMappingListItem>& mapping) override;
    // Ten writes in one commit, each run whatever the ones before it did;
    // the head of the result repeats the last (group mapping).
    bool DoCommitUserGroupsUsers(const SCommitUserGroupsUsersParameter& parameter) override;

    // The monitor layout a matrix is written with ("parameterXMLString"):
    // <MontiorList><position><monitor>k</monitor><row>..</row><col>..</col>
    // </position>...</MontiorList> for monitors 0 to monitorNumbers - 1, at
    // most the 64 the record has positions for.
    static std::string MatrixLayoutText(const MatrixInfo& matrix);

private:
    bool SaveViewTree(int type, CViewFolderWrapper* views, int& code);
    bool SaveViewProfileTree(int type, CViewProfileFolderWrapper* profiles, int& code);
    // np:setConfigDefinedByClient of one named text; cached under (type, name).
    bool SaveClientDefinedText(unsigned type, int key, const std::string& text, int& code);
    // Reads of events, metadata, roles, users
    int ReadMetadataPluginInfo();
    int ReadMetadataPluginInfoV2();
    std::function<QDateTime()> m_utcClock = [] { return QDateTime::currentDateTimeUtc(); };
};
