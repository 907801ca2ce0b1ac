/*
 * Declares the PTZ agent, which joins the CDeviceAgent base to the IPTZAgent interface. Its
 * capability and lock getters only load atomics, and those atomics are written only by the setters
 * declared below. Until a setter runs, every capability reads false, the motor id reads 0 and both
 * lock flags read false. The setters store without checking or notifying, so a reader sees a
 * change on its next call. Requests and unit questions are defined out of line and forward to the
 * two mediators fixed at construction.
 */
#pragma once
// The device agent of one PTZ head of a device unit: its capabilities (set by
// the device manager from the device list), its control-lock state (set from
// the unit's status and the server's lock answers) and the forwarding of its
// requests to the recording server. The flags are single atomics: written by
// the device manager's thread and the recording agent's worker, read by any.
#include <atomic>

#include "agent/api/IDeviceUnitMediator.h"
#include "agent/api/IDeviceUnitRpcMediator.h"
#include "agent/api/IPTZAgent.h"
#include "agent/devices/DeviceAgent.h"

// The capability setters further down are declared without override, unlike the IPTZAgent members
// above them.
class CPTZAgent : public CDeviceAgent, public IPTZAgent {
public:
    // Neither mediator is owned; either may be null (the requests then do
    // nothing, the unit questions answer false).
    CPTZAgent(IDeviceUnitMediator* unitMediator, IDeviceUnitRpcMediator* requestMediator);

    // IPTZAgent
    SPresetList GetPresets(qulonglong deviceId, bool wait) override;
    // Answers 0 until SetMotorInfo stores an id; 0 can also be stored, so it does not by itself
    // mean no id was set.
    qulonglong GetMotorId() const override { return m_motorId.load(); }
    // Each Supports getter is a plain sequentially consistent load with no lock, so reading
    // several of them can mix values from before and after concurrent setter calls.
    bool SupportsPan() const override { return m_supportPan.load(); }
    bool SupportsTilt() const override { return m_supportTilt.load(); }
    bool SupportsZoom() const override { return m_supportZoom.load(); }
    bool SupportsFocus() const override { return m_supportFocus.load(); }
    bool SupportsPreset() const override { return m_supportPreset.load(); }
    bool SupportsAutoPan() const override { return m_supportAutoPan.load(); }
    bool SupportsAreaZoom() const override { return m_supportAreaZoom.load(); }
    bool SupportsHome() const override { return m_supportHome.load(); }
    bool SupportsMove() const override { return m_supportMove.load(); }
    bool SupportsContinuous() const override { return m_supportContinuous.load(); }
    bool SupportsDynamicSpeed() const override { return m_supportDynamicSpeed.load(); }
    bool SupportsAutoFocus() const override { return m_supportAutoFocus.load(); }
    // Reads back whatever SetExtraCapabilityA stored; nothing in this class acts on it.
    bool GetExtraCapabilityA() const override { return m_extraCapabilityA.load(); }
    bool GetExtraCapabilityB() const override { return m_extraCapabilityB.load(); }
    // Defined out of line: false when the unit mediator is null, otherwise the mediator's answer;
    // the same holds for the two flag getters below.
    bool UnitHasPTZAgent() const override;
    bool GetUnitFlag() const override;
    bool GetUnitFlagB() const override;
    // Reflects only the last SetControlLock call; SetPTZControlLock does not change it.
    bool IsControlLocked() const override { return m_controlLocked.load(); }
    // Read together with IsControlLocked, since SetControlLock stores the pair; both start false.
    bool IsControlLockedBySelf() const override { return m_controlLockedBySelf.load(); }
    void PtzJoystick(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, int x, int y,
                     int z) override;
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
    void GotoPreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                    int presetNo) override;
    void SetPreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, int presetNo,
                   QString presetName) override;
    void RemovePreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                      int presetNo) override;
    void GetPatrolConstraints() override;
    void GetPatrolStatus() override;
    void GetPatrolSettings() override;
    void SetPatrolSettings(const SPatrolSettings& settings) override;
    void StartPatrol(qint64 currentTime, qulonglong cameraId, uint streamProfileId, uint patrolIndex) override;
    void StopPatrol(qint64 currentTime, qulonglong cameraId, uint streamProfileId) override;
    void StartAutoPan(qint64 currentTime, qulonglong cameraId, uint streamProfileId) override;
    void StopAutoPan(qint64 currentTime, qulonglong cameraId, uint streamProfileId) override;
    void GetPTZSpeedParameter(qulonglong cameraId, uint streamProfileId) override;
    void SetPTZSpeedParameter(qulonglong cameraId, uint streamProfileId, QString parameter) override;
    void SetPTZControlLock(bool lock) override;

    // Stores the id that GetMotorId returns; any value is accepted.
    void SetMotorInfo(qulonglong motorId) { m_motorId.store(motorId); }
    // Each capability setter is a single atomic store with no validation and no signal, so it can
    // be called from any thread in any order.
    void SetSupportPan(bool on) { m_supportPan.store(on); }
    void SetSupportTilt(bool on) { m_supportTilt.store(on); }
    void SetSupportZoom(bool on) { m_supportZoom.store(on); }
    void SetSupportFocus(bool on) { m_supportFocus.store(on); }
    void SetSupportPreset(bool on) { m_supportPreset.store(on); }
    void SetSupportAutoPan(bool on) { m_supportAutoPan.store(on); }
    void SetSupportAreaZoom(bool on) { m_supportAreaZoom.store(on); }
    void SetSupportHome(bool on) { m_supportHome.store(on); }
    void SetSupportMove(bool on) { m_supportMove.store(on); }
    void SetSupportContinuous(bool on) { m_supportContinuous.store(on); }
    void SetSupportDynamicSpeed(bool on) { m_supportDynamicSpeed.store(on); }
    void SetSupportAutoFocus(bool on) { m_supportAutoFocus.store(on); }
    void SetExtraCapabilityA(bool on) { m_extraCapabilityA.store(on); }
    void SetExtraCapabilityB(bool on) { m_extraCapabilityB.store(on); }
    // Sets both lock flags.
    void SetControlLock(bool locked, bool bySelf);

private:
    // Const pointer: it cannot be reseated after construction, and it is checked for null on each
    // call rather than once.
    IDeviceUnitMediator* const m_unitMediator;
    IDeviceUnitRpcMediator* const m_requestMediator;
    // Default member initializers fix the state before any setter runs: motor id 0 and every flag
    // below false.
    std::atomic<qulonglong> m_motorId{0};
    std::atomic<bool> m_supportPan{false};
    std::atomic<bool> m_supportTilt{false};
    std::atomic<bool> m_supportZoom{false};
    std::atomic<bool> m_supportFocus{false};
    std::atomic<bool> m_supportPreset{false};
    std::atomic<bool> m_supportAutoPan{false};
    std::atomic<bool> m_supportAreaZoom{false};
    std::atomic<bool> m_supportHome{false};
    std::atomic<bool> m_supportMove{false};
    std::atomic<bool> m_supportContinuous{false};
    std::atomic<bool> m_supportDynamicSpeed{false};
    std::atomic<bool> m_supportAutoFocus{false};
    std::atomic<bool> m_extraCapabilityA{false};
    std::atomic<bool> m_extraCapabilityB{false};
    // Written only through SetControlLock, which stores it before m_controlLockedBySelf.
    std::atomic<bool> m_controlLocked{false};
    std::atomic<bool> m_controlLockedBySelf{false};
};
