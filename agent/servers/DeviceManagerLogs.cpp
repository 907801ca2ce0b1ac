// CDeviceManager: log queries, recording dates, the event-query split and
// the relay slots of the recording-server agents.
//
// The log queries, recording dates and event-query split are not written
// yet: until they are, those operations send nothing and report nothing
// (as without a failover resolver).
#include "agent/servers/DeviceManager.h"

#include "agent/devices/CameraAgent.h"
#include "agent/devices/PTZAgent.h"

void CDeviceManager::GetRecordingLogs(const DeviceKeyList&, const QDateTime&, const QDateTime&) {}

void CDeviceManager::GetEventLogs(const DeviceKeyList&, const QDateTime&, const QDateTime&) {}

void CDeviceManager::RequestRecordingDates(const QList<SDeviceIDItem>&, const QDate&, int) {}

void CDeviceManager::MapRequestToRecordingServers(const SEventQueryParameter&,
                                                  QMap<IServerAgent*, SEventQueryParameter>&)
{
}

void CDeviceManager::ProcessServerRequests(const SEventQueryParameter&) {}

void CDeviceManager::AddObserverToRecordingServers(const SEventQueryParameter&, IEventQueryListener*) {}

void CDeviceManager::OnEventLogsReceived(quint64, quint64, const QDate&, const QList<SEventLogEntry>&) {}

void CDeviceManager::OnRecordingLogsReceived(quint64, quint64, const QDate&, const QList<SRecordingLogEntry>&) {}

void CDeviceManager::OnGetLogFinished(quint64, qint32, time64_t, time64_t) {}

void CDeviceManager::OnSetPTZControlLockFinished(qulonglong serverId, qulonglong deviceId, bool locked,
                                                 QString holder, bool own)
{
    {
        QMutexLocker locker(&m_tableLock);
        if (auto* ptz = dynamic_cast<CPTZAgent*>(m_devices.value(Key(serverId, deviceId))))
            ptz->SetControlLock(locked, own);
    }
    emit SetPTZControlLockFinished(locked, holder);
}

void CDeviceManager::OnRuDodivorCalibrationUpdated(qulonglong serverId, qulonglong deviceId,
                                                   CalibrateParameterList list)
{
    {
        QMutexLocker locker(&m_tableLock);
        auto* camera = dynamic_cast<CCameraAgent*>(m_devices.value(Key(serverId, deviceId)));
        if (!camera)
            return;
        camera->SetFisheyeCalibration(list);
    }
    emit RuDodivorCalibrationUpdated(serverId, deviceId);
}

void CDeviceManager::OnGetBookmarkFinished(int result, qulonglong serverId)
{
    emit GetBookmarkFinished(result, serverId);
}

void CDeviceManager::RequestPTZPatrolStatus(quint64 serverId, quint64 deviceId)
{
    QMutexLocker locker(&m_tableLock);
    if (auto* ptz = dynamic_cast<CPTZAgent*>(m_devices.value(Key(serverId, deviceId))))
        ptz->GetPatrolStatus();
}

void CDeviceManager::RequestPTZPatrolSettings(quint64 serverId, quint64 deviceId)
{
    QMutexLocker locker(&m_tableLock);
    if (auto* ptz = dynamic_cast<CPTZAgent*>(m_devices.value(Key(serverId, deviceId))))
        ptz->GetPatrolSettings();
}

// A query of the head's speed parameter, which stops no move by itself.
void CDeviceManager::StopPTZMoveOfDevice(quint64 serverId, quint64 deviceId)
{
    QMutexLocker locker(&m_tableLock);
    if (auto* ptz = dynamic_cast<CPTZAgent*>(m_devices.value(Key(serverId, deviceId))))
        ptz->GetPTZSpeedParameter(0, 0);
}
