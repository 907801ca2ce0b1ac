/*
 * Forwards each device-unit RPC to a target mediator that SetTarget can replace at run time.
 * SetTarget takes the write side of m_lock, and every forwarding method holds the read side for
 * the whole call into the target. Forwarding calls can therefore run side by side, while a swap
 * waits until all calls in progress have returned. No call starts while a swap is in progress.
 * Arguments and the GetPresets result pass through unchanged.
 */
#include "agent/servers/DeviceUnitRpcMediatorWrapper.h"

void CDeviceUnitRpcMediatorWrapper::SetTarget(IDeviceUnitRpcMediator* target)
{
    // Takes the write lock, so the swap waits for forwarding calls already holding the read lock.
    // Calls made after it go to the new target.
    const QWriteLocker lock(&m_lock);
    m_target = target;
}

void CDeviceUnitRpcMediatorWrapper::StartRecording(qulonglong deviceId, bool start)
{
    const QReadLocker guard(&m_lock);
    // Like every method below, this holds the read lock until the target returns, so SetTarget
    // cannot swap the target in the middle of the call.
    m_target->StartRecording(deviceId, start);
}

void CDeviceUnitRpcMediatorWrapper::ControlDigitalOutput(qulonglong deviceId, bool on)
{
    const QReadLocker guard(&m_lock);
    m_target->ControlDigitalOutput(deviceId, on);
}

void CDeviceUnitRpcMediatorWrapper::PtzJoystick(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                                uint streamProfileId, int x, int y, int z)
{
    const QReadLocker guard(&m_lock);
    // Joystick x, y and z go to the target as given, with no range check or scaling here.
    m_target->PtzJoystick(deviceId, currentTime, cameraId, streamProfileId, x, y, z);
}

void CDeviceUnitRpcMediatorWrapper::PtzMove(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                            uint streamProfileId, int pan, int tilt, int zoom, int focus)
{
    const QReadLocker guard(&m_lock);
    // Pan, tilt, zoom and focus values are passed through as given.
    m_target->PtzMove(deviceId, currentTime, cameraId, streamProfileId, pan, tilt, zoom, focus);
}

void CDeviceUnitRpcMediatorWrapper::PtzStop(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                            uint streamProfileId, bool pan, bool tilt, bool zoom, bool focus)
{
    const QReadLocker guard(&m_lock);
    // Each bool chooses one axis to stop. All four flags are forwarded unchanged.
    m_target->PtzStop(deviceId, currentTime, cameraId, streamProfileId, pan, tilt, zoom, focus);
}

void CDeviceUnitRpcMediatorWrapper::PtzAutoFocus(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                                 uint streamProfileId)
{
    const QReadLocker guard(&m_lock);
    m_target->PtzAutoFocus(deviceId, currentTime, cameraId, streamProfileId);
}

void CDeviceUnitRpcMediatorWrapper::PtzAreaZoom(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                                uint streamProfileId, int width, int height, int x, int y)
{
    const QReadLocker guard(&m_lock);
    // The area size and position are forwarded as given.
    m_target->PtzAreaZoom(deviceId, currentTime, cameraId, streamProfileId, width, height, x, y);
}

void CDeviceUnitRpcMediatorWrapper::PtzAreaZoomInView(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                                      uint streamProfileId, int viewWidth, int viewHeight, int x, int y,
                                                      int width, int height)
{
    const QReadLocker guard(&m_lock);
    // Forwards both the view size and the area inside it, so the target gets the frame the
    // coordinates refer to.
    m_target->PtzAreaZoomInView(deviceId, currentTime, cameraId, streamProfileId, viewWidth, viewHeight, x, y, width,
                                height);
}

void CDeviceUnitRpcMediatorWrapper::PtzHome(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                            uint streamProfileId)
{
    const QReadLocker guard(&m_lock);
    m_target->PtzHome(deviceId, currentTime, cameraId, streamProfileId);
}

void CDeviceUnitRpcMediatorWrapper::SetPtzSpeedLevel(qulonglong deviceId, int level)
{
    const QReadLocker guard(&m_lock);
    // Unlike the move calls, this takes only the device id and level, with no time, camera or
    // stream profile.
    m_target->SetPtzSpeedLevel(deviceId, level);
}

SPresetList CDeviceUnitRpcMediatorWrapper::GetPresets(qulonglong deviceId, bool wait)
{
    const QReadLocker guard(&m_lock);
    // The target's preset list is returned by value. The wait flag is passed on, and a waiting
    // target keeps a swap blocked until it returns.
    return m_target->GetPresets(deviceId, wait);
}

void CDeviceUnitRpcMediatorWrapper::GotoPreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                               uint streamProfileId, int presetNo)
{
    const QReadLocker guard(&m_lock);
    m_target->GotoPreset(deviceId, currentTime, cameraId, streamProfileId, presetNo);
}

void CDeviceUnitRpcMediatorWrapper::SetPreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                              uint streamProfileId, int presetNo, QString presetName)
{
    const QReadLocker guard(&m_lock);
    // presetName arrives by value and is handed on with the preset number.
    m_target->SetPreset(deviceId, currentTime, cameraId, streamProfileId, presetNo, presetName);
}

void CDeviceUnitRpcMediatorWrapper::RemovePreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                                 uint streamProfileId, int presetNo)
{
    const QReadLocker guard(&m_lock);
    m_target->RemovePreset(deviceId, currentTime, cameraId, streamProfileId, presetNo);
}

void CDeviceUnitRpcMediatorWrapper::GetPatrolConstraints(qulonglong deviceId)
{
    const QReadLocker guard(&m_lock);
    // Returns nothing; this wrapper gives the caller no patrol constraints back. GetPatrolStatus
    // and GetPatrolSettings below work the same way.
    m_target->GetPatrolConstraints(deviceId);
}

void CDeviceUnitRpcMediatorWrapper::GetPatrolStatus(qulonglong deviceId)
{
    const QReadLocker guard(&m_lock);
    m_target->GetPatrolStatus(deviceId);
}

void CDeviceUnitRpcMediatorWrapper::GetPatrolSettings(qulonglong deviceId)
{
    const QReadLocker guard(&m_lock);
    m_target->GetPatrolSettings(deviceId);
}

void CDeviceUnitRpcMediatorWrapper::SetPatrolSettings(qulonglong deviceId, const SPatrolSettings& settings)
{
    const QReadLocker guard(&m_lock);
    // The settings are forwarded by reference, with the read lock held while the target reads
    // them.
    m_target->SetPatrolSettings(deviceId, settings);
}

void CDeviceUnitRpcMediatorWrapper::StartPatrol(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                                uint streamProfileId, uint patrolIndex)
{
    const QReadLocker guard(&m_lock);
    // patrolIndex is forwarded unchanged; no range is checked here.
    m_target->StartPatrol(deviceId, currentTime, cameraId, streamProfileId, patrolIndex);
}

void CDeviceUnitRpcMediatorWrapper::StopPatrol(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                               uint streamProfileId)
{
    const QReadLocker guard(&m_lock);
    m_target->StopPatrol(deviceId, currentTime, cameraId, streamProfileId);
}

void CDeviceUnitRpcMediatorWrapper::StartAutoPan(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                                 uint streamProfileId)
{
    const QReadLocker guard(&m_lock);
    m_target->StartAutoPan(deviceId, currentTime, cameraId, streamProfileId);
}

void CDeviceUnitRpcMediatorWrapper::StopAutoPan(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                                uint streamProfileId)
{
    const QReadLocker guard(&m_lock);
    m_target->StopAutoPan(deviceId, currentTime, cameraId, streamProfileId);
}

void CDeviceUnitRpcMediatorWrapper::GetPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint streamProfileId)
{
    const QReadLocker guard(&m_lock);
    // Returns nothing; any speed parameter comes from the target, not through this call.
    m_target->GetPTZSpeedParameter(deviceId, cameraId, streamProfileId);
}

void CDeviceUnitRpcMediatorWrapper::SetPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint streamProfileId,
                                                         QString parameter)
{
    const QReadLocker guard(&m_lock);
    // The parameter string is forwarded by value, unparsed.
    m_target->SetPTZSpeedParameter(deviceId, cameraId, streamProfileId, parameter);
}

void CDeviceUnitRpcMediatorWrapper::SetPTZControlLock(qulonglong deviceId, bool lock)
{
    const QReadLocker guard(&m_lock);
    // The lock argument is the control-lock state for the device. It is unrelated to m_lock, which
    // only guards the target pointer.
    m_target->SetPTZControlLock(deviceId, lock);
}
