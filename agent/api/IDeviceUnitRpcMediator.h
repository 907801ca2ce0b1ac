#pragma once
// How everything that acts on one device of a recording server (PTZ,
// presets, patrols, PTZ speed and lock, manual recording, digital outputs)
// reaches the recording-server agent that serves the device. Each operation
// queues one request on that agent and returns at once; results come back as
// the agent's signals. Every operation takes the device id first; the PTZ
// commands then take the three values of SPTZCommandHeader. Any thread may
// call them; GetPresets with `wait` blocks until the agent has fetched, so it
// must not be called on the agent's own thread.
#include <QString>
#include <QtGlobal>

#include "agent/api/DeviceUnitTypes.h"
#include "agent/api/ServerAgentTypes.h"

class IDeviceUnitRpcMediator {
public:
    virtual ~IDeviceUnitRpcMediator() = default;

    virtual void StartRecording(qulonglong deviceId, bool start) = 0;
    virtual void ControlDigitalOutput(qulonglong deviceId, bool on) = 0;
    virtual void PtzJoystick(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                             int x, int y, int z) = 0;
    virtual void PtzMove(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, int pan,
                         int tilt, int zoom, int focus) = 0;
    virtual void PtzStop(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, bool pan,
                         bool tilt, bool zoom, bool focus) = 0;
    virtual void PtzAutoFocus(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                              uint streamProfileId) = 0;
    // The rectangle's own size stands for the view it was drawn in.
    virtual void PtzAreaZoom(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                             int width, int height, int x, int y) = 0;
    virtual void PtzAreaZoomInView(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                   uint streamProfileId, int viewWidth, int viewHeight, int x, int y, int width,
                                   int height) = 0;
    virtual void PtzHome(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId) = 0;
    // 0 to 99; anything else is ignored. Queues nothing.
    virtual void SetPtzSpeedLevel(qulonglong deviceId, int level) = 0;
    // The presets of the last fetch, after a fresh fetch when `wait` is true.
    virtual SPresetList GetPresets(qulonglong deviceId, bool wait) = 0;
    virtual void GotoPreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                            int presetNo) = 0;
    virtual void SetPreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                           int presetNo, QString presetName) = 0;
    // Clears the preset, then fetches the presets again.
    virtual void RemovePreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                              int presetNo) = 0;
    virtual void GetPatrolConstraints(qulonglong deviceId) = 0;
    virtual void GetPatrolStatus(qulonglong deviceId) = 0;
    virtual void GetPatrolSettings(qulonglong deviceId) = 0;
    virtual void SetPatrolSettings(qulonglong deviceId, const SPatrolSettings& settings) = 0;
    virtual void StartPatrol(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                             uint patrolIndex) = 0;
    virtual void StopPatrol(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId) = 0;
    virtual void StartAutoPan(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                              uint streamProfileId) = 0;
    virtual void StopAutoPan(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                             uint streamProfileId) = 0;
    virtual void GetPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint streamProfileId) = 0;
    virtual void SetPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint streamProfileId,
                                      QString parameter) = 0;
    virtual void SetPTZControlLock(qulonglong deviceId, bool lock) = 0;
};
