#pragma once
// The device manager centre: one IDeviceManager over the device managers of
// every logged-in management server, so that the station sees one
// installation. The event dispatcher centre registers each session's device
// manager under its server's address text (MakeHttpAddress) and takes it out
// at log-out; the centre owns none of them.
//
// Each operation is forwarded by a fixed rule: the first answer in key order
// (the address texts' string order), the lists of all managers appended in
// key order, the first manager (the one added while the centre was empty;
// none from its leaving until the centre is empty again), the manager that
// owns a server id, or every manager. The managers' signals are relayed as the
// centre's own (direct connections, so they reach their receivers on the
// emitting agent's thread) and their log notifications go to the centre's
// own observers.
//
// Locking: the manager map and the flags are guarded by one mutex that is
// never held while a manager is called; the observer list by its read-write
// lock.
#include <QMap>
#include <QMutex>
#include <QReadWriteLock>
#include <QString>

#include <list>
#include <string>

#include "agent/api/IDeviceManager.h"

class ILocalPlaybackController;

class CDeviceManagerCenter : public IDeviceManager, public ILogListener {
    Q_OBJECT

public:
    explicit CDeviceManagerCenter(QObject* parent = nullptr);
    ~CDeviceManagerCenter() override;
    CDeviceManagerCenter(const CDeviceManagerCenter&) = delete;
    CDeviceManagerCenter& operator=(const CDeviceManagerCenter&) = delete;

    // Registration. A second manager under an address already registered is
    // ignored (nothing connected).
    void AddDeviceManager(IDeviceManager* manager, const std::string& host, int port);
    void RemoveDeviceManager(IDeviceManager* manager);
    // Stored and handed to every registered manager (and to later ones).
    void SetLocalPlaybackController(ILocalPlaybackController* controller);

    // The registered managers in key order; the first manager.
    QList<IDeviceManager*> Managers() const;
    IDeviceManager* FirstManager() const;

    // ---- IDeviceManager ----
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
    CEMapWrapper* GetParentEMap(quint64 id) override;
    CPanoramaWrapper* GetPanorama(quint64 id) override;
    CWebDataWrapper* GetWebBookmark(quint64 id) override;
    CAPPDataWrapper* GetAPPLauncher(quint64 id) override;
    void DeleteRetiredAgents() override;
    QList<SStreamProfile> GetDefaultStreamProfiles() override;
    IManagementServerAgent* GetManagementServerAgent() override;
    void GetRecordingLogs(const DeviceKeyList& devices, const QDateTime& from, const QDateTime& to) override;
    void GetEventLogs(const DeviceKeyList& devices, const QDateTime& from, const QDateTime& to) override;
    IRemoteInfoGetter* GetRemoteInfoGetter() override;
    void SetLogCacheEnabled(bool enabled) override;
    void SetLogCacheAutoRefresh(bool autoRefresh) override;
    void SetLogCacheWhiteList(const DeviceKeyList& devices) override;
    void ClearLogCache() override;
    void RequestRecordingDates(const QList<SDeviceIDItem>& devices, const QDate& startDate, int value) override;
    void ClearRecordingDatesCaches() override;
    void MapRequestToRecordingServers(const SEventQueryParameter& request,
                                      QMap<IServerAgent*, SEventQueryParameter>& perServer) override;
    void ProcessServerRequests(const SEventQueryParameter& request) override;
    void AddObserverToRecordingServers(const SEventQueryParameter& request, IEventQueryListener* listener) override;
    void RemoveObserverFromAllServers(IEventQueryListener* listener) override;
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
    void ResetDeviceAgents() override;
    void AddDeviceManagerObserver(ILogListener* observer) override;
    void RemoveDeviceManagerObserver(ILogListener* observer) override;
    bool HasDeviceManagerObserver(ILogListener* observer) override;

    // ---- ILogListener: passed on to the centre's observers ----
    void OnEventLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                             const QList<SEventLogEntry>& logs) override;
    void OnRecordingLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                                 const QList<SRecordingLogEntry>& logs) override;
    void NotifyLogProgress(qint32 first, qint32 second, qint32 third) override;
    void OnGetLogFinished(quint64 serverId, qint32 logType, time64_t start, time64_t end) override;
    // Runs the centre's ClearLogCache.
    void ResetLogs() override;

private:
    // The manager that owns a server id (first in key order whose
    // GetServerAgent answers), or null.
    IDeviceManager* OwnerOf(quint64 serverId);
    // Hands each entry to the manager owning its server id; entries without
    // an owner are dropped.
    template <typename Entry, typename ServerOf>
    QList<QPair<IDeviceManager*, QList<Entry> > > SplitByOwner(const QList<Entry>& entries, ServerOf serverOf);
    void ConnectSignals(IDeviceManager* manager);
    void Detach(IDeviceManager* manager);

    mutable QMutex m_mapLock;
    QMap<QString, IDeviceManager*> m_managers;
    IDeviceManager* m_first = nullptr;
    ILocalPlaybackController* m_localPlaybackController = nullptr;
    bool m_logCacheEnabled = true;
    bool m_logCacheAutoRefresh = true;

    mutable QReadWriteLock m_observerLock;
    std::list<ILogListener*> m_observers;
};
