/*
 * Turns each PTZ, preset, patrol, auto-pan and speed request into one call on the request
 * mediator, passing its arguments through unchanged, and answers the unit questions from the unit
 * mediator. Every method first checks its mediator for null. A null mediator drops a request with
 * no error, makes a question answer false, and makes a preset query return an empty list. Direct
 * commands take the device id from the caller, while the patrol, auto-pan, speed-parameter and
 * lock requests use the inherited GetDeviceId(). Only SetControlLock changes state here, and it
 * sends nothing.
 */
#include "agent/devices/PTZAgent.h"

// Both pointers go into const members, so the null check in each method sees the same value for
// the agent's whole life.
CPTZAgent::CPTZAgent(IDeviceUnitMediator* unitMediator, IDeviceUnitRpcMediator* requestMediator)
    : m_unitMediator(unitMediator), m_requestMediator(requestMediator)
{
}

SPresetList CPTZAgent::GetPresets(qulonglong deviceId, bool wait)
{
    // The wait flag is forwarded as given; without a request mediator the answer is a
    // default-constructed SPresetList, whatever wait says.
    return m_requestMediator != nullptr ? m_requestMediator->GetPresets(deviceId, wait) : SPresetList{};
}

// The && short-circuits, so a null unit mediator answers false without being called; the two flag
// questions below follow the same rule.
bool CPTZAgent::UnitHasPTZAgent() const { return m_unitMediator != nullptr && m_unitMediator->HasPTZAgent(); }

bool CPTZAgent::GetUnitFlag() const { return m_unitMediator != nullptr && m_unitMediator->GetUnitFlag(); }

bool CPTZAgent::GetUnitFlagB() const { return m_unitMediator != nullptr && m_unitMediator->GetUnitFlagB(); }

void CPTZAgent::PtzJoystick(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, int x,
                            int y, int z)
{
    // Coordinates go through unscaled and unchecked; any range rule for x, y and z is left to the
    // mediator.
    if (m_requestMediator != nullptr)
        m_requestMediator->PtzJoystick(deviceId, currentTime, cameraId, streamProfileId, x, y, z);
}

void CPTZAgent::PtzMove(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, int pan,
                        int tilt, int zoom, int focus)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->PtzMove(deviceId, currentTime, cameraId, streamProfileId, pan, tilt, zoom, focus);
}

// Each bool picks one axis to stop; they are forwarded as given, so all false still sends a
// request.
void CPTZAgent::PtzStop(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, bool pan,
                        bool tilt, bool zoom, bool focus)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->PtzStop(deviceId, currentTime, cameraId, streamProfileId, pan, tilt, zoom, focus);
}

void CPTZAgent::PtzAutoFocus(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->PtzAutoFocus(deviceId, currentTime, cameraId, streamProfileId);
}

void CPTZAgent::PtzAreaZoom(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                            int width, int height, int x, int y)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->PtzAreaZoom(deviceId, currentTime, cameraId, streamProfileId, width, height, x, y);
}

// The argument order differs from PtzAreaZoom: the view size comes first, then x and y, and the
// rectangle's width and height last, while PtzAreaZoom puts width and height before x and y.
void CPTZAgent::PtzAreaZoomInView(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                                  int viewWidth, int viewHeight, int x, int y, int width, int height)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->PtzAreaZoomInView(deviceId, currentTime, cameraId, streamProfileId, viewWidth, viewHeight,
                                             x, y, width, height);
}

void CPTZAgent::PtzHome(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->PtzHome(deviceId, currentTime, cameraId, streamProfileId);
}

// The only request here without time, camera or profile; the level is forwarded without a range
// check.
void CPTZAgent::SetPtzSpeedLevel(qulonglong deviceId, int level)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->SetPtzSpeedLevel(deviceId, level);
}

void CPTZAgent::GotoPreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                           int presetNo)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->GotoPreset(deviceId, currentTime, cameraId, streamProfileId, presetNo);
}

void CPTZAgent::SetPreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                          int presetNo, QString presetName)
{
    // presetName is taken by value and moved on, so this local copy is left empty after the call.
    if (m_requestMediator != nullptr)
        m_requestMediator->SetPreset(deviceId, currentTime, cameraId, streamProfileId, presetNo,
                                     std::move(presetName));
}

void CPTZAgent::RemovePreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                             int presetNo)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->RemovePreset(deviceId, currentTime, cameraId, streamProfileId, presetNo);
}

// Unlike the direct commands, the patrol requests take no device id and use this agent's own
// GetDeviceId(); the method returns nothing, so no answer reaches the caller through it.
void CPTZAgent::GetPatrolConstraints()
{
    if (m_requestMediator != nullptr)
        m_requestMediator->GetPatrolConstraints(GetDeviceId());
}

void CPTZAgent::GetPatrolStatus()
{
    if (m_requestMediator != nullptr)
        m_requestMediator->GetPatrolStatus(GetDeviceId());
}

void CPTZAgent::GetPatrolSettings()
{
    if (m_requestMediator != nullptr)
        m_requestMediator->GetPatrolSettings(GetDeviceId());
}

void CPTZAgent::SetPatrolSettings(const SPatrolSettings& settings)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->SetPatrolSettings(GetDeviceId(), settings);
}

// patrolIndex is forwarded unchecked; no bound from GetPatrolConstraints is applied here.
void CPTZAgent::StartPatrol(qint64 currentTime, qulonglong cameraId, uint streamProfileId, uint patrolIndex)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->StartPatrol(GetDeviceId(), currentTime, cameraId, streamProfileId, patrolIndex);
}

void CPTZAgent::StopPatrol(qint64 currentTime, qulonglong cameraId, uint streamProfileId)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->StopPatrol(GetDeviceId(), currentTime, cameraId, streamProfileId);
}

void CPTZAgent::StartAutoPan(qint64 currentTime, qulonglong cameraId, uint streamProfileId)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->StartAutoPan(GetDeviceId(), currentTime, cameraId, streamProfileId);
}

void CPTZAgent::StopAutoPan(qint64 currentTime, qulonglong cameraId, uint streamProfileId)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->StopAutoPan(GetDeviceId(), currentTime, cameraId, streamProfileId);
}

void CPTZAgent::GetPTZSpeedParameter(qulonglong cameraId, uint streamProfileId)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->GetPTZSpeedParameter(GetDeviceId(), cameraId, streamProfileId);
}

void CPTZAgent::SetPTZSpeedParameter(qulonglong cameraId, uint streamProfileId, QString parameter)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->SetPTZSpeedParameter(GetDeviceId(), cameraId, streamProfileId, std::move(parameter));
}

// Only sends the lock request; IsControlLocked keeps its old answer until SetControlLock is
// called.
void CPTZAgent::SetPTZControlLock(bool lock)
{
    if (m_requestMediator != nullptr)
        m_requestMediator->SetPTZControlLock(GetDeviceId(), lock);
}

void CPTZAgent::SetControlLock(bool locked, bool bySelf)
{
    // The stores are separate: locked is written before bySelf, and the two getters read them one
    // at a time.
    m_controlLocked.store(locked);
    m_controlLockedBySelf.store(bySelf);
}
