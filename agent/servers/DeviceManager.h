#pragma once
// The device manager of one management server: the tree of agents built from
// the server's lists (management agent, recording, metadata and analytics
// server agents, their device units and the units' channel agents), the data
// wrappers the station edits, the log cache, and the relays of the agents'
// signals. The event dispatcher makes one per logged-in management server and
// keeps it for the session.
//
// Ownership: every agent, unit, mediator wrapper and data wrapper belongs to
// the device manager. Removed agents are retired, not deleted: they stay
// allocated (callers may still hold them) until DeleteRetiredAgents or Clear.
//
// Locking: one recursive lock guards every table; every operation takes it
// (operations re-enter on the same thread through direct connections, e.g. a
// status change made on an agent reaches OnServerConnectionStatusChanged).
// It is never held while another thread is waited for: agents are deleted,
// and their threads stopped, after it has been released.
//
// The members are implemented in:
//   DeviceManager.cpp        construction, interface lookups, observers,
//                            access checks, log-cache settings
//   DeviceManagerTree.cpp    management agent, server agents, retirement
//   DeviceManagerKinds.cpp   the makers of the agent variants
//   DeviceManagerUnits.cpp   device units and their channel agents
//   DeviceManagerUpdates.cpp wrapper lists, associations, events, alarms
//   DeviceManagerStates.cpp  connection states, failover, confirmed addresses
//   DeviceManagerLogs.cpp    log queries, recording dates, event-query split,
//                            relay slots
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QReadWriteLock>
#include <QRecursiveMutex>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "agent/api/IDeviceManager.h"
#include "agent/api/DeviceStatusNode.h"
#include "agent/api/LogEntries.h"
#include "agent/servers/DeviceManagerOperations.h"
#include "agent/servers/LogCacheClock.h"
#include "agent/servers/LogDataCache.h"
#include "agent/servers/ManagementServerAgent.h"

class CServerAgent;
class CRecordingServerAgent;
class CManagementServerAgent;
class CDeviceAgent;
class CDeviceUnitAgent;
class CCameraAgent;
class CMetadataAgent;
class CIVSAgent;
class CDeviceUnitRpcMediatorWrapper;
class ILocalPlaybackController;

// One stretch of a device's (or with device id 0 a server's) time during
// which one server served it: the failover resolver's answer.
struct SFailoverSegment {
    quint64 serverId = 0;
    quint64 servingServerId = 0;
    quint64 deviceId = 0;
    quint64 start = 0; // time64_t ticks
    quint64 end = 0;
};

// Fills `pieces` in time order for (server id, device id, start, end).
using FailoverResolver = void (*)(std::vector<SFailoverSegment>& pieces, quint64 serverId, quint64 deviceId,
                                  quint64 start, quint64 end, void* context);
// The recorded periods of one device and day that the local path merged.
using LocalRecordingLogCallback = void (*)(quint64 serverId, quint64 deviceId, const QDate& day,
                                           const QList<SRecordingLogEntry>& periods, void* context);

// The recorded periods of one device and day in a local source, as the
// station shows them: the periods `ownServerId` recorded and those other
// (failover) servers recorded, each in start order, merged so that where
// they overlap the other server's period wins; every piece of 5 s or less
// is dropped.
QList<SRecordingLogEntry> MergeLocalRecordingPeriods(quint64 ownServerId, const QList<SRecordingLogEntry>& periods);

class CDeviceManager : public IDeviceManager, public ILogListener, public IDeviceManagerOperations {
    Q_OBJECT

public:
    // Management server kinds (selectManagementAgent).
    static constexpr int kManagementOneX = 0;
    static constexpr int kManagementTwoX = 1;
    static constexpr int kManagementJQD = 3;
    static constexpr int kManagementXaProtocol = 4;
    static constexpr int kManagementXaxp = 5;

    // `clock`: the log cache's clock (the machine's when null).
    explicit CDeviceManager(std::shared_ptr<ILogCacheClock> clock = nullptr, QObject* parent = nullptr);
    ~CDeviceManager() override;
    CDeviceManager(const CDeviceManager&) = delete;
    CDeviceManager& operator=(const CDeviceManager&) = delete;

    // ---- IDeviceManager (DeviceManager.cpp unless noted) ----
    QList<IServerAgent*> GetServerAgentsOf(quint64 managementId) override;
    QList<IServerAgent*> GetAllServerAgents() override;
    QList<IRecordingServerAgent*> GetRecordingServerAgentsOf(quint64 managementId) override;
    QList<IRecordingServerAgent*> GetRecordingServerAgents() override;
    QList<IMetadataServerAgent*> GetMetadataServerAgentsOf(quint64 managementId) override;
    QList<IMetadataServerAgent*> GetMetadataServerAgents() override;
    QList<IIVSServerAgent*> GetIVSServerAgentsOf(quint64 managementId) override;
    QList<IIVSServerAgent*> GetIVSServerAgents() override;
    QList<IServerAgent*> GetManagementServerAgents() override;
    IServerAgent* GetServerAgent(quint64 serverId) override;
    IServerAgent* GetServerAgentByAddress(const std::string& host, int port) override;
    IRecordingServerAgent* GetRecordingServerAgent(quint64 serverId) override;
    IRecordingServerAgent* GetRecordingServerAgentByAddress(const std::string& host, int port) override;
    IMetadataServerAgent* GetMetadataServerAgent(quint64 serverId) override;
    IMetadataServerAgent* GetMetadataServerAgentByAddress(const std::string& host, int port) override;
    IIVSServerAgent* GetIVSServerAgent(quint64 serverId) override;
    IIVSServerAgent* GetIVSServerAgentByAddress(const std::string& host, int port) override;
    IManagementServerAgent* GetManagementServerAgentById(quint64 id) override;
    IServerAgent* GetManagementServerAgentByAddress(const std::string& host, int port) override;
    IManagementServerAgent* GetOwningManagementServerAgent(quint64 serverId) override;
    QList<IDeviceUnitAgent*> GetDeviceUnitAgents(quint64 serverId) override;
    IDeviceUnitAgent* GetDeviceUnitAgent(quint64 serverId, quint64 unitId) override;
    IDeviceUnitAgent* GetDeviceUnitAgentOfDevice(quint64 serverId, quint64 deviceId) override;
    QList<QPair<qulonglong, qulonglong> > GetCamerasAssociatedWith(quint64 serverId, quint64 deviceId) override;
    QList<IDeviceAgent*> GetDeviceAgentsOfServer(quint64 serverId) override;
    IDeviceAgent* GetDeviceAgent(quint64 serverId, quint64 deviceId) override;
    ICameraAgent* FindDeviceAssociatedWith(quint64 serverId, quint64 deviceId) override;
    QList<CEMapWrapper*> GetEMaps() override;
    QList<CPanoramaWrapper*> GetPanoramas() override;
    QList<CWebDataWrapper*> GetWebBookmarks() override;
    QList<CAPPDataWrapper*> GetAPPLaunchers() override;
    CEMapWrapper* GetEMap(quint64 id) override;
    CEMapWrapper* GetParentEMap(quint64 id) override; // DeviceManagerUpdates.cpp
    CPanoramaWrapper* GetPanorama(quint64 id) override;
    CWebDataWrapper* GetWebBookmark(quint64 id) override;
    CAPPDataWrapper* GetAPPLauncher(quint64 id) override;
    void DeleteRetiredAgents() override; // DeviceManagerTree.cpp
    QList<SStreamProfile> GetDefaultStreamProfiles() override;
    IManagementServerAgent* GetManagementServerAgent() override;
    // DeviceManagerLogs.cpp
    void GetRecordingLogs(const DeviceKeyList& devices, const QDateTime& from, const QDateTime& to) override;
    void GetEventLogs(const DeviceKeyList& devices, const QDateTime& from, const QDateTime& to) override;
    IRemoteInfoGetter* GetRemoteInfoGetter() override;
    void SetLogCacheEnabled(bool enabled) override;
    void SetLogCacheAutoRefresh(bool autoRefresh) override;
    void SetLogCacheWhiteList(const DeviceKeyList& devices) override;
    void ClearLogCache() override;
    // DeviceManagerLogs.cpp
    void RequestRecordingDates(const QList<SDeviceIDItem>& devices, const QDate& startDate, int value) override;
    void ClearRecordingDatesCaches() override;
    // DeviceManagerLogs.cpp
    void MapRequestToRecordingServers(const SEventQueryParameter& request,
                                      QMap<IServerAgent*, SEventQueryParameter>& perServer) override;
    void ProcessServerRequests(const SEventQueryParameter& request) override;
    void AddObserverToRecordingServers(const SEventQueryParameter& request, IEventQueryListener* listener) override;
    void RemoveObserverFromAllServers(IEventQueryListener* listener) override;
    // DeviceManagerUpdates.cpp
    CEMapWrapper* CreateEMap(quint64 parentMapId) override;
    CPanoramaWrapper* CreatePanorama() override;
    CWebDataWrapper* CreateWebBookmark() override;
    CAPPDataWrapper* CreateAPPLauncher() override;
    void RemoveEMap(quint64 id) override;
    void RemovePanorama(quint64 id) override;
    void RemoveWebBookmark(quint64 id) override;
    void RemoveAPPLauncher(quint64 id) override;
    int CountPanoramasNamed(const QString& name) override;
    bool HasAccessRight(int kind, int right, quint64 serverId, quint64 targetId) override;
    bool HasAccessRightOnAnyDevice(int kind, int right) override;
    void ResetDeviceAgents() override; // DeviceManagerUnits.cpp
    void AddDeviceManagerObserver(ILogListener* observer) override;
    void RemoveDeviceManagerObserver(ILogListener* observer) override;
    bool HasDeviceManagerObserver(ILogListener* observer) override;

    // ---- ILogListener ----
    // DeviceManagerLogs.cpp
    void OnEventLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                             const QList<SEventLogEntry>& logs) override;
    void OnRecordingLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                                 const QList<SRecordingLogEntry>& logs) override;
    void OnGetLogFinished(quint64 serverId, qint32 logType, time64_t start, time64_t end) override;
    // DeviceManager.cpp
    void NotifyLogProgress(qint32 first, qint32 second, qint32 third) override;
    void ResetLogs() override;

    // ---- The tree: management agent and servers (DeviceManagerTree.cpp) ----
    // Replaces the management agent by one of `kind` (none for an unknown
    // kind or a variant this build lacks).
    void selectManagementAgent(int kind);
    int GetManagementServerKind() const;
    void UpdateServers(const std::vector<SServerListItem>& servers) override;
    // The three lists: every address item's first, second and third address
    // with its port, in list order (empty ones included).
    void AddServer(const SServerListItem& item, const SServerAddressItem& chosen, const RelationList& firstAddresses,
                   const RelationList& secondAddresses, const RelationList& thirdAddresses);
    void RemoveServer(quint64 serverId);
    void RemoveVanishedServers(const std::vector<quint64>& oldIds,
                               const std::vector<SServerListItem>& servers) override;
    void RemoveNonManagementServers();
    // Deletes the whole tree and the wrappers; the management agent stays.
    void Clear();

    // ---- The tree: units and channels (DeviceManagerUnits.cpp) ----
    void UpdateDevices(quint64 serverId, const std::vector<SDeviceListItem>& devices) override;
    void AddDeviceEntry(const SDeviceListItem& unitItem, CDeviceUnitAgent* unit, quint64 serverId);
    void RemoveDevice(quint64 serverId, quint64 deviceId) override;
    void RemoveVanishedDevices(quint64 serverId, const std::vector<quint64>& oldIds,
                               const std::vector<SDeviceListItem>& devices) override;
    void SetDeviceAgentsSessionTextA(const std::string& text);
    void SetDeviceAgentsSessionId(qint32 sessionId);
    void SetDeviceAgentsSessionTextB(const std::string& text);
    // The management agents' names of the three above.
    void SetAgentsSessionId(qint32 sessionId) override { SetDeviceAgentsSessionId(sessionId); }
    void SetAgentsSessionTextA(const std::string& text) override { SetDeviceAgentsSessionTextA(text); }
    void SetAgentsSessionTextB(const std::string& text) override { SetDeviceAgentsSessionTextB(text); }

    // ---- Updates from the management agent and the dispatcher
    //      (DeviceManagerUpdates.cpp) ----
    void UpdateAPPLaunchers(const QList<CAPPDataWrapper*>& launchers) override;
    void UpdateWebBookmarks(const QList<CWebDataWrapper*>& bookmarks) override;
    void UpdatePanoramas(const QList<CPanoramaWrapper*>& panoramas) override;
    void UpdateEMaps(const QList<SEMapIndicatorItem>& eMaps) override;
    void AddEMapTree(const SEMapIndicatorItem& record);
    void UpdateCameraAssociations(const std::vector<SCameraAssociationGroup>& groups) override;
    void UpdateCustomEvents(quint64 serverId, const std::vector<SSupportedEventEntry>& events) override;
    void UpdateEdgeEvents(quint64 serverId, const std::vector<SSupportedEventEntry>& events) override;
    void UpdateMetadataNodeParameters(const std::map<DeviceKey, SMetadataNodeOsdInfo>& parameters) override;
    void UpdateEventActionItems(quint64 serverId, const std::vector<CEventActionPairItem>& items) override;
    const std::vector<CEventActionPairItem>* GetEventActionItems(quint64 serverId, quint64 deviceId) override;
    void UpdateRecordingSchedules(quint64 serverId, quint64 cameraId, bool recordAudio, int retention,
                                  const std::vector<CRecordingSchedule*>& schedules) override;
    void EmitDeviceUpdated(quint64 serverId) override;
    void UpdateAlarmStates(quint64 serverId, quint64 deviceId, int eventValue, bool on);
    void SetCameraRecording(quint64 serverId, quint64 deviceId, bool state);
    void SetCameraSecondStreamRecording(quint64 serverId, quint64 deviceId, bool state);
    void SetCameraManualRecording(quint64 serverId, quint64 deviceId, bool state);
    void SetDigitalIOState(quint64 serverId, quint64 deviceId, bool state);
    void EmitUpdateDeviceConnectionStatus(quint64 serverId, quint64 deviceId, bool connected);

    // ---- Connection states, failover, confirmed addresses
    //      (DeviceManagerStates.cpp) ----
    // The recording agents' device-unit status callback; `context` is the
    // device manager.
    static void HandleDeviceUnitStatus(qulonglong serverId, std::vector<SDeviceStatusNode>* entries,
                                       int storageStatus, void* context);
    void ApplyFailoverStatus(quint64 serverId) override;
    void FinishFailoverOperation(quint64 serverId, quint64 actingServerId);
    // RemoveServer's first step for a recording server that a failover
    // server is serving.
    void CleanUpFailoverOfRemovedServer(quint64 serverId);
    void SetConfirmedIP(const std::string& host, int port, quint64 serverId);
    void UpdatePTZControlLockOwner(quint64 serverId, quint64 deviceId, bool locked);

    // ---- Callbacks of the dispatcher, the local source (DeviceManager.cpp) ----
    void SetLocalPlaybackController(ILocalPlaybackController* controller);
    void SetFailoverResolver(FailoverResolver resolver, void* context);
    void SetLogQueryCallbacks(FailoverLogCallback managementLogCallback, LocalRecordingLogCallback localCallback,
                              void* context);

    // ---- Dispatcher requests to PTZ heads (DeviceManagerLogs.cpp) ----
    void RequestPTZPatrolStatus(quint64 serverId, quint64 deviceId);
    void RequestPTZPatrolSettings(quint64 serverId, quint64 deviceId);
    void StopPTZMoveOfDevice(quint64 serverId, quint64 deviceId);

    // The agents retired since the last DeleteRetiredAgents, in order.
    std::vector<IDeviceAgent*> GetRetiredAgents() const;

    // The log cache, for its settings and tests.
    CLogDataCache& LogCache() { return m_logCache; }

public slots:
    // DeviceManagerStates.cpp
    void OnChangeServerConnection(qulonglong serverId, IServerAgent::EConnectStatus status);
    void OnServerConnectionStatusChanged(qulonglong serverId);
    // DeviceManagerLogs.cpp
    void OnGetRecordingLogs(QList<QPair<qulonglong, qulonglong> > devices, QDateTime from, QDateTime to);
    void OnGetEventLogs(QList<QPair<qulonglong, qulonglong> > devices, QDateTime from, QDateTime to);
    void OnSetPTZControlLockFinished(qulonglong serverId, qulonglong deviceId, bool locked, QString holder,
                                     bool own);
    void OnRuDodivorCalibrationUpdated(qulonglong serverId, qulonglong deviceId, CalibrateParameterList list);
    void OnGetBookmarkFinished(int result, qulonglong serverId);

protected:
    // ---- Makers of the variants (DeviceManagerKinds.cpp) ----
    // Each makes the agent of one kind, or null (logged) when this build
    // lacks that variant; tests put their own agents in through them.
    virtual CManagementServerAgent* MakeManagementAgent(int kind);
    // `item`: the server list entry (a JQD recording agent takes its
    // attached server id as host server id).
    virtual CRecordingServerAgent* MakeRecordingAgent(int managementKind, const SServerListItem& item);
    virtual CServerAgent* MakeMetadataServerAgent();
    virtual CServerAgent* MakeIVSServerAgent();
    // The views of metadata and analytics server agents.
    virtual IMetadataServerAgent* MetadataView(CServerAgent* agent) const;
    virtual IIVSServerAgent* IVSView(CServerAgent* agent) const;
    // The recorded periods of a device and day in the local source (every
    // server's, unmerged), read through the local playback controller's view
    // of its source; none without a controller.
    virtual QList<SRecordingLogEntry> ReadLocalRecordingPeriods(quint64 deviceId, const QDate& day);
    // The host server id of a JQD recording agent (0 for the other kinds).
    virtual quint64 RecordingHostServerId(CRecordingServerAgent* agent) const;
    // The plug-in information a metadata server holds for `plugin`; empty
    // when it holds none.
    virtual std::string FindPluginInfo(CServerAgent* metadataServer, const std::string& plugin) const;

private:
    using Key = QPair<qulonglong, qulonglong>;
    // What the agents below take from the management agent.
    struct SManagementValues {
        bool present = false;
        qint32 sessionId = 0;
        std::string sessionTextA;
        std::string sessionTextB;
        std::string userName;
        std::string password;
        std::string host;
        int port = 0;
        int serverKind = -1; // IManagementServerAgent::GetServerKind
        IServerAgent::EConnectStatus connectStatus = IServerAgent::NotConnected;
    };

    // DeviceManagerLogs.cpp
    struct SLogRequestKind;
    void RequestLogs(const SLogRequestKind& kind, const DeviceKeyList& devices, const QDateTime& from,
                     const QDateTime& to);
    void GetLocalRecordingLogs(const DeviceKeyList& devices, const QDateTime& from, const QDateTime& to);
    template <typename Entry>
    void ReceiveLogs(quint64 serverId, quint64 deviceId, const QDate& day, const QList<Entry>& logs);
    std::vector<SFailoverSegment> Resolve(quint64 serverId, quint64 deviceId, quint64 start, quint64 end);
    void TellLogFinished(quint64 serverId, qint32 logType, time64_t start, time64_t end);

    // DeviceManagerTree.cpp
    SManagementValues ReadManagementValues() const;
    // Takes the management agent out of the device manager and its tables;
    // the caller deletes it without the table lock held.
    std::unique_ptr<CManagementServerAgent> TakeManagementAgent();
    CServerAgent* FindServerAgent(quint64 serverId) const;
    void ConnectRecordingAgent(CRecordingServerAgent* agent);
    // Device kind, relation lists, information text and time zone of a
    // server agent from its list item.
    void ApplyServerItem(CServerAgent* agent, const SServerListItem& item, const RelationList& firstAddresses,
                         const RelationList& secondAddresses, const RelationList& thirdAddresses);
    void SetSessionValues(CDeviceAgent* agent, const SManagementValues& values);
    void AddRecordingServer(const SServerListItem& item, const SServerAddressItem& chosen,
                            const SManagementValues& values, const RelationList& firstAddresses,
                            const RelationList& secondAddresses, const RelationList& thirdAddresses);
    // Makes or finds the metadata (analytics) server agent of the item;
    // null when none can be made.
    CServerAgent* AddMetadataServer(const SServerListItem& item, const SServerAddressItem& chosen);
    CServerAgent* AddIVSServer(const SServerListItem& item, const SServerAddressItem& chosen);
    // Enters a new metadata or analytics server agent in its table and the
    // tree, connected to its chosen address.
    void EnterServerAgent(QHash<qulonglong, CServerAgent*>& table, CServerAgent* agent, const SServerListItem& item,
                          const SServerAddressItem& chosen, quint64 targetServerId);
    void AddManagementServer(const SServerListItem& item, const SServerAddressItem& chosen,
                             const RelationList& firstAddresses, const RelationList& secondAddresses,
                             const RelationList& thirdAddresses);
    // The connect kind of the agents below this management server.
    int ConnectKind(const SManagementValues& values) const;
    // Takes a retired channel agent off its unit, so that the unit never
    // passes anything on to it again.
    void DetachFromUnit(quint64 serverId, IDeviceAgent* agent);
    // Queues an agent for deletion (once).
    void Retire(IDeviceAgent* agent);
    // Takes every entry that holds `agent` out of `table`; true when one did.
    template <typename Table, typename Agent>
    static bool TakeOut(Table& table, const Key& key, Agent* agent);
    void RegisterLogListener(CServerAgent* agent);
    // DeviceManagerUnits.cpp
    void AddUnitChannels(const SDeviceListItem& unitItem, CDeviceUnitAgent* unit);
    void AddMetadataChannels(const SDeviceListItem& unitItem, CDeviceUnitAgent* unit, bool analytics);
    // `targetServerId` of the channel's connection; the unit's original
    // server id for all but analytics channels.
    void ApplyCommonSettings(CDeviceAgent* agent, const SDeviceListItem& channel, CDeviceUnitAgent* unit,
                             bool withConnectKind, quint64 targetServerId);

    mutable QRecursiveMutex m_tableLock;

    quint64 m_nextLocalId = 0;
    std::unique_ptr<CManagementServerAgent> m_managementAgent;
    ILocalPlaybackController* m_localPlaybackController = nullptr;
    CLogDataCache m_logCache;
    QHash<qulonglong, CRecordingServerAgent*> m_recordingServers;
    // CMetadataServerAgent and CIVSServerAgent objects, held as their base.
    QHash<qulonglong, CServerAgent*> m_metadataServers;
    QHash<qulonglong, CServerAgent*> m_ivsServers;
    QHash<Key, CCameraAgent*> m_cameras;
    QHash<Key, CMetadataAgent*> m_metadataSources;
    QHash<Key, CIVSAgent*> m_ivsDevices;
    QHash<Key, CDeviceAgent*> m_devices;
    QHash<qulonglong, QList<CDeviceUnitAgent*> > m_units;
    QHash<qulonglong, CDeviceUnitRpcMediatorWrapper*> m_mediatorWrappers;
    std::vector<IDeviceAgent*> m_retiredAgents;
    QList<CDeviceUnitRpcMediatorWrapper*> m_retiredMediatorWrappers;

    QList<CEMapWrapper*> m_eMaps;
    QHash<qulonglong, CEMapWrapper*> m_eMapsById;
    QHash<qulonglong, CEMapWrapper*> m_previousEMapsById;
    QList<CPanoramaWrapper*> m_panoramas;
    QHash<qulonglong, CPanoramaWrapper*> m_panoramasById;
    QList<CPanoramaWrapper*> m_previousPanoramas;
    QList<CWebDataWrapper*> m_webBookmarks;
    QHash<qulonglong, CWebDataWrapper*> m_webBookmarksById;
    QList<CWebDataWrapper*> m_previousWebBookmarks;
    QList<CAPPDataWrapper*> m_appLaunchers;
    QHash<qulonglong, CAPPDataWrapper*> m_appLaunchersById;
    QList<CAPPDataWrapper*> m_previousAppLaunchers;

    FailoverResolver m_failoverResolver = nullptr;
    void* m_failoverResolverContext = nullptr;
    FailoverLogCallback m_managementLogCallback = nullptr;
    LocalRecordingLogCallback m_localRecordingLogCallback = nullptr;
    void* m_logQueryContext = nullptr;
    int m_managementKind = kManagementTwoX;

    mutable QReadWriteLock m_observerLock;
    std::list<ILogListener*> m_observers;

    // Log requests waiting for server answers, per day: request server id ->
    // its pieces with their done flags.
    struct SCollectedPiece {
        SFailoverSegment piece;
        bool done = false;
    };
    using CollectMap = std::map<QDate, std::map<quint64, std::vector<SCollectedPiece> > >;
    QMutex m_collectLock;
    CollectMap m_recordingCollect;
    CollectMap m_eventCollect;
};
