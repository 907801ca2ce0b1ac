#pragma once
// The device-unit requests of one recording server, as the PTZ and I/O
// agents hold them. The wrapper forwards each call to the agent that serves
// the server now; a failover points it at the other agent and every device
// agent follows untouched. Calls share the read lock, so they are not
// serialised against each other; a retarget waits for the running calls,
// including a GetPresets that waits for its fetch.
#include <QReadWriteLock>

#include "agent/api/IDeviceUnitRpcMediator.h"

class CDeviceUnitRpcMediatorWrapper : public IDeviceUnitRpcMediator {
public:
    // The target is not owned; it must be set before any call.
    explicit CDeviceUnitRpcMediatorWrapper(IDeviceUnitRpcMediator* target) : m_target(target) {}

    // New calls go to `target`; requests already queued stay where they are.
    void SetTarget(IDeviceUnitRpcMediator* target);

    void StartRecording(qulonglong deviceId, bool start) override;
    void ControlDigitalOutput(qulonglong deviceId, bool on) override;
    void PtzJoystick(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, int x,
                     int y, int z) override;
    void PtzMove(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, int pan,
                 int tilt, int zoom, int focus) override;
    void PtzStop(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, bool pan,
                 bool tilt, bool zoom, bool focus) override;
    void PtzAutoFocus(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId) override;
    void PtzAreaZoom(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, int width,
                     int height, int x, int y) override;
    void PtzAreaZoomInView(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                           int viewWidth, int viewHeight, int x, int y, int width, int height) override;
    void PtzHome(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId) override;
    void SetPtzSpeedLevel(qulonglong deviceId, int level) override;
    SPresetList GetPresets(qulonglong deviceId, bool wait) override;
    void GotoPreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                    int presetNo) override;
    void SetPreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, int presetNo,
                   QString presetName) override;
    void RemovePreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                      int presetNo) override;
    void GetPatrolConstraints(qulonglong deviceId) override;
    void GetPatrolStatus(qulonglong deviceId) override;
    void GetPatrolSettings(qulonglong deviceId) override;
    void SetPatrolSettings(qulonglong deviceId, const SPatrolSettings& settings) override;
    void StartPatrol(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                     uint patrolIndex) override;
    void StopPatrol(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId) override;
    void StartAutoPan(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId) override;
    void StopAutoPan(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId) override;
    void GetPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint streamProfileId) override;
    void SetPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint streamProfileId,
                              QString parameter) override;
    void SetPTZControlLock(qulonglong deviceId, bool lock) override;

private:
    QReadWriteLock m_lock;
    IDeviceUnitRpcMediator* m_target;
};
