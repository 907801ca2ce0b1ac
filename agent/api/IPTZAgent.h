/*
 * Declares the PTZ agent as pure virtual members only, so every answer and command comes from a
 * derived agent class; the capability and lock queries are const reads, while the commands and
 * requests return nothing.
 */
#pragma once
// The device agent of one PTZ head. It holds the head's capabilities and
// control-lock state and passes PTZ, preset, patrol, speed and lock requests
// on to the recording server (IDeviceUnitRpcMediator). The commands from
// PtzJoystick to RemovePreset take the device id as given; the patrol,
// auto-pan, speed-parameter and lock requests use the agent's own device id.
#include <QString>
#include <QtGlobal>

#include "agent/api/DeviceUnitTypes.h"
#include "agent/api/IServerAgent.h"
#include "agent/api/ServerAgentTypes.h"

// Both bases are virtual, so a class that also derives from other device-agent interfaces sharing
// IAgent or IDeviceAgent keeps a single subobject of each.
class IPTZAgent : public virtual IAgent, public virtual IDeviceAgent {
public:
    // The presets come back by value as an SPresetList, so the caller holds its own list rather
    // than a reference into the agent.
    virtual SPresetList GetPresets(qulonglong deviceId, bool wait) = 0;
    virtual qulonglong GetMotorId() const = 0;
    virtual bool SupportsPan() const = 0;
    virtual bool SupportsTilt() const = 0;
    virtual bool SupportsZoom() const = 0;
    virtual bool SupportsFocus() const = 0;
    virtual bool SupportsPreset() const = 0;
    virtual bool SupportsAutoPan() const = 0;
    virtual bool SupportsAreaZoom() const = 0;
    virtual bool SupportsHome() const = 0;
    virtual bool SupportsMove() const = 0;
    virtual bool SupportsContinuous() const = 0;
    virtual bool SupportsDynamicSpeed() const = 0;
    virtual bool SupportsAutoFocus() const = 0;
    virtual bool GetExtraCapabilityA() const = 0;
    virtual bool GetExtraCapabilityB() const = 0;
    virtual bool UnitHasPTZAgent() const = 0;
    virtual bool GetUnitFlag() const = 0;
    virtual bool GetUnitFlagB() const = 0;
    // Both lock queries are const reads of state the agent holds; SetPTZControlLock is the only
    // member here that asks for that state to change.
    virtual bool IsControlLocked() const = 0;
    virtual bool IsControlLockedBySelf() const = 0;
    // Each motion command carries the caller's current time and a camera and stream profile as
    // well as the PTZ device id; none returns a result, so a failure cannot be reported through
    // the call itself.
    virtual void PtzJoystick(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                             int x, int y, int z) = 0;
    virtual void PtzMove(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, int pan,
                         int tilt, int zoom, int focus) = 0;
    virtual void PtzStop(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, bool pan,
                         bool tilt, bool zoom, bool focus) = 0;
    virtual void PtzAutoFocus(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                              uint streamProfileId) = 0;
    virtual void PtzAreaZoom(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                             int width, int height, int x, int y) = 0;
    // Unlike PtzAreaZoom, this one also takes the width and height of the view the rectangle's x,
    // y, width and height belong to.
    virtual void PtzAreaZoomInView(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                   uint streamProfileId, int viewWidth, int viewHeight, int x, int y, int width,
                                   int height) = 0;
    virtual void PtzHome(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId) = 0;
    virtual void SetPtzSpeedLevel(qulonglong deviceId, int level) = 0;
    virtual void GotoPreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                            int presetNo) = 0;
    virtual void SetPreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                           int presetNo, QString presetName) = 0;
    virtual void RemovePreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                              int presetNo) = 0;
    // These three take no arguments and return nothing, so whatever they fetch cannot come back
    // through the call itself.
    virtual void GetPatrolConstraints() = 0;
    virtual void GetPatrolStatus() = 0;
    virtual void GetPatrolSettings() = 0;
    virtual void SetPatrolSettings(const SPatrolSettings& settings) = 0;
    virtual void StartPatrol(qint64 currentTime, qulonglong cameraId, uint streamProfileId, uint patrolIndex) = 0;
    virtual void StopPatrol(qint64 currentTime, qulonglong cameraId, uint streamProfileId) = 0;
    virtual void StartAutoPan(qint64 currentTime, qulonglong cameraId, uint streamProfileId) = 0;
    virtual void StopAutoPan(qint64 currentTime, qulonglong cameraId, uint streamProfileId) = 0;
    // Both speed-parameter calls name a camera and stream profile but no device id, and the set
    // call carries its parameter as a QString.
    virtual void GetPTZSpeedParameter(qulonglong cameraId, uint streamProfileId) = 0;
    virtual void SetPTZSpeedParameter(qulonglong cameraId, uint streamProfileId, QString parameter) = 0;
    virtual void SetPTZControlLock(bool lock) = 0;
};
