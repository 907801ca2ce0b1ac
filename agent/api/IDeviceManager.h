#pragma once
// The station's view of one management server's installation (CDeviceManager)
// or of all logged-in ones (the device manager centre): its server and device
// agents, the data wrappers the station edits, log queries with their cache,
// and the signals the agents' news arrive by. The event dispatcher hands it
// out. The order of the operations is part of the contract with the station:
// add new ones at the end only.
//
// Lookups answer null, an empty list or false when nothing matches. Agents
// handed out stay valid until the device manager is cleared; wrappers until
// their list has been rebuilt twice.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include <string>

#include "agent/api/CalibrateParameterList.h"
#include "agent/api/EventQueryListeners.h"
#include "agent/api/IServerAgent.h"
#include "agent/api/ServerAgentTypes.h"
#include "agent/api/StreamProfile.h"

class IRecordingServerAgent;
class IMetadataServerAgent;
class IIVSServerAgent;
class IManagementServerAgent;
class IRemoteInfoGetter;
class IDeviceUnitAgent;
class ICameraAgent;
class CEMapWrapper;
class CPanoramaWrapper;
class CWebDataWrapper;
class CAPPDataWrapper;

// (server id, device id) pairs as the station passes devices.
using DeviceKeyList = QList<QPair<qulonglong, qulonglong> >;

class IDeviceManager : public QObject {
    Q_OBJECT

public:
    explicit IDeviceManager(QObject* parent = nullptr) : QObject(parent) {}
    ~IDeviceManager() override;

    // Server agents. The ...Of variants answer for one management server id.
    virtual QList<IServerAgent*> GetServerAgentsOf(quint64 managementId) = 0;
    // The management agent first, then recording, metadata and analytics
    // server agents; empty without a management agent.
    virtual QList<IServerAgent*> GetAllServerAgents() = 0;
    virtual QList<IRecordingServerAgent*> GetRecordingServerAgentsOf(quint64 managementId) = 0;
    virtual QList<IRecordingServerAgent*> GetRecordingServerAgents() = 0;
    virtual QList<IMetadataServerAgent*> GetMetadataServerAgentsOf(quint64 managementId) = 0;
    virtual QList<IMetadataServerAgent*> GetMetadataServerAgents() = 0;
    virtual QList<IIVSServerAgent*> GetIVSServerAgentsOf(quint64 managementId) = 0;
    virtual QList<IIVSServerAgent*> GetIVSServerAgents() = 0;
    virtual QList<IServerAgent*> GetManagementServerAgents() = 0;
    // Recording, metadata, analytics, then management server, in that order.
    virtual IServerAgent* GetServerAgent(quint64 serverId) = 0;
    virtual IServerAgent* GetServerAgentByAddress(const std::string& host, int port) = 0;
    virtual IRecordingServerAgent* GetRecordingServerAgent(quint64 serverId) = 0;
    virtual IRecordingServerAgent* GetRecordingServerAgentByAddress(const std::string& host, int port) = 0;
    virtual IMetadataServerAgent* GetMetadataServerAgent(quint64 serverId) = 0;
    virtual IMetadataServerAgent* GetMetadataServerAgentByAddress(const std::string& host, int port) = 0;
    virtual IIVSServerAgent* GetIVSServerAgent(quint64 serverId) = 0;
    virtual IIVSServerAgent* GetIVSServerAgentByAddress(const std::string& host, int port) = 0;
    virtual IManagementServerAgent* GetManagementServerAgentById(quint64 id) = 0;
    virtual IServerAgent* GetManagementServerAgentByAddress(const std::string& host, int port) = 0;
    // The management agent when the id is one of its recording, metadata or
    // analytics servers.
    virtual IManagementServerAgent* GetOwningManagementServerAgent(quint64 serverId) = 0;

    // Devices.
    virtual QList<IDeviceUnitAgent*> GetDeviceUnitAgents(quint64 serverId) = 0;
    virtual IDeviceUnitAgent* GetDeviceUnitAgent(quint64 serverId, quint64 unitId) = 0;
    virtual IDeviceUnitAgent* GetDeviceUnitAgentOfDevice(quint64 serverId, quint64 deviceId) = 0;
    // The cameras associated with the device, as (original server id, device
    // id) pairs.
    virtual QList<QPair<qulonglong, qulonglong> > GetCamerasAssociatedWith(quint64 serverId, quint64 deviceId) = 0;
    virtual QList<IDeviceAgent*> GetDeviceAgentsOfServer(quint64 serverId) = 0;
    virtual IDeviceAgent* GetDeviceAgent(quint64 serverId, quint64 deviceId) = 0;
    virtual ICameraAgent* FindDeviceAssociatedWith(quint64 serverId, quint64 deviceId) = 0;

    // Data wrappers.
    virtual QList<CEMapWrapper*> GetEMaps() = 0;
    virtual QList<CPanoramaWrapper*> GetPanoramas() = 0;
    virtual QList<CWebDataWrapper*> GetWebBookmarks() = 0;
    virtual QList<CAPPDataWrapper*> GetAPPLaunchers() = 0;
    virtual CEMapWrapper* GetEMap(quint64 id) = 0;
    virtual CEMapWrapper* GetParentEMap(quint64 id) = 0;
    virtual CPanoramaWrapper* GetPanorama(quint64 id) = 0;
    virtual CWebDataWrapper* GetWebBookmark(quint64 id) = 0;
    virtual CAPPDataWrapper* GetAPPLauncher(quint64 id) = 0;

    // Deletes the agents removed from the tree since the last call.
    virtual void DeleteRetiredAgents() = 0;
    // Three empty stream profiles numbered 0, 1 and 2.
    virtual QList<SStreamProfile> GetDefaultStreamProfiles() = 0;
    virtual IManagementServerAgent* GetManagementServerAgent() = 0;

    // Logs: answers reach the observers (AddDeviceManagerObserver).
    virtual void GetRecordingLogs(const DeviceKeyList& devices, const QDateTime& from, const QDateTime& to) = 0;
    virtual void GetEventLogs(const DeviceKeyList& devices, const QDateTime& from, const QDateTime& to) = 0;
    virtual IRemoteInfoGetter* GetRemoteInfoGetter() = 0;
    virtual void SetLogCacheEnabled(bool enabled) = 0;
    virtual void SetLogCacheAutoRefresh(bool autoRefresh) = 0;
    virtual void SetLogCacheWhiteList(const DeviceKeyList& devices) = 0;
    virtual void ClearLogCache() = 0;
    virtual void RequestRecordingDates(const QList<SDeviceIDItem>& devices, const QDate& startDate, int value) = 0;
    virtual void ClearRecordingDatesCaches() = 0;

    // Event queries split over the servers that served the devices.
    virtual void MapRequestToRecordingServers(const SEventQueryParameter& request,
                                              QMap<IServerAgent*, SEventQueryParameter>& perServer) = 0;
    virtual void ProcessServerRequests(const SEventQueryParameter& request) = 0;
    virtual void AddObserverToRecordingServers(const SEventQueryParameter& request,
                                               IEventQueryListener* listener) = 0;
    virtual void RemoveObserverFromAllServers(IEventQueryListener* listener) = 0;

    // Locally made wrappers take the next local id.
    virtual CEMapWrapper* CreateEMap(quint64 parentMapId) = 0;
    virtual CPanoramaWrapper* CreatePanorama() = 0;
    virtual CWebDataWrapper* CreateWebBookmark() = 0;
    virtual CAPPDataWrapper* CreateAPPLauncher() = 0;
    virtual void RemoveEMap(quint64 id) = 0;
    virtual void RemovePanorama(quint64 id) = 0;
    virtual void RemoveWebBookmark(quint64 id) = 0;
    virtual void RemoveAPPLauncher(quint64 id) = 0;
    virtual int CountPanoramasNamed(const QString& name) = 0;

    // The management agent's access checks; false without one.
    virtual bool HasAccessRight(int kind, int right, quint64 serverId, quint64 targetId) = 0;
    virtual bool HasAccessRightOnAnyDevice(int kind, int right) = 0;
    // Resets the counters of every live stream client.
    virtual void ResetDeviceAgents() = 0;

    // Observers of the logs (not owned); one added twice hears twice.
    virtual void AddDeviceManagerObserver(ILogListener* observer) = 0;
    virtual void RemoveDeviceManagerObserver(ILogListener* observer) = 0;
    virtual bool HasDeviceManagerObserver(ILogListener* observer) = 0;

signals:
    void RecordingDatesArrival(qulonglong serverId, qulonglong deviceId, QDate month, QString dates);
    void failoverOperationFinished(qulonglong actingServerId);
    void DeviceUpdated(qulonglong serverId);
    void UpdateDeviceConnectionStatus(qulonglong serverId, qulonglong deviceId, bool connected);
    void StartRecording(qulonglong serverId, qulonglong deviceId, bool recording);
    void StartSecondStreamRecording(qulonglong serverId, qulonglong deviceId, bool recording);
    void StartManualRecording(qulonglong serverId, qulonglong deviceId, bool recording);
    void GetPresetsFinished(int protocolResult);
    void SetPresetsFinished(int protocolResult);
    void RemovePresetsFinished(int protocolResult);
    void GetPatrolConstraintsFinished(int protocolResult, qulonglong serverId, qulonglong deviceId,
                                      SPatrolConstraints constraints);
    void GetPatrolStatusFinished(int protocolResult, qulonglong serverId, qulonglong deviceId, SPatrolStatus status);
    void GetPatrolSettingsFinished(int protocolResult, qulonglong serverId, qulonglong deviceId,
                                   SPatrolSettings settings);
    void SetPatrolSettingsFinished(int protocolResult, qulonglong serverId, qulonglong deviceId);
    void StartPatrolFinished(int protocolResult);
    void StopPatrolFinished(int protocolResult);
    void StartAutoPanFinished(int protocolResult);
    void StopAutoPanFinished(int protocolResult);
    void GetPTZSpeedParameterFinished(int protocolResult, qulonglong serverId, qulonglong deviceId,
                                      qulonglong cameraId, uint streamProfileId, QString parameter);
    void SetPTZSpeedParameterFinished(int protocolResult, qulonglong serverId, qulonglong deviceId,
                                      qulonglong cameraId, uint streamProfileId);
    void UpdatePTZControlLock(qulonglong serverId, qulonglong deviceId, bool locked, QString holder);
    void SetPTZControlLockFinished(bool locked, QString holder);
    void EMapImageHasDownloaded(qulonglong id);
    void ControlDigitalOutputFinished(qulonglong serverId, qulonglong deviceId, bool turnOn, bool success,
                                      int faultCode);
    void HandleServerStorageStatus(qulonglong serverId, uint storageStatus);
    void ServerConnectionChanged(qulonglong serverId);
    void ServerFailoverStatusChanged(qulonglong serverId);
    void AlarmChanged(qulonglong serverId, qulonglong deviceId, bool inAlarm);
    void IOStateUpdated(qulonglong serverId, qulonglong deviceId, bool state);
    void RuDodivorCalibrationUpdated(qulonglong serverId, qulonglong deviceId);
    void GetBookmarkFinished(int protocolResult, qulonglong serverId);
    void LocallyGotData(IServerAgent::ERemotelyGotDataType gotDataType);
};
