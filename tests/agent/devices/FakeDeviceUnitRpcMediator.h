#pragma once
// A recording server's device-unit requests as a list of lines ("StartRecording
// 42 1"), so tests see what a device agent asked for.
#include <mutex>
#include <string>
#include <vector>

#include "agent/api/IDeviceUnitRpcMediator.h"

namespace xatest {

class FakeDeviceUnitRpcMediator : public IDeviceUnitRpcMediator {
public:
    std::vector<std::string> Calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

    void StartRecording(qulonglong deviceId, bool start) override
    {
        Note("StartRecording " + std::to_string(deviceId) + " " + std::to_string(start));
    }
    void ControlDigitalOutput(qulonglong deviceId, bool on) override
    {
        Note("ControlDigitalOutput " + std::to_string(deviceId) + " " + std::to_string(on));
    }
    void PtzJoystick(qulonglong deviceId, qint64, qulonglong, uint, int, int, int) override
    {
        Note("PtzJoystick " + std::to_string(deviceId));
    }
    void PtzMove(qulonglong deviceId, qint64, qulonglong, uint, int, int, int, int) override
    {
        Note("PtzMove " + std::to_string(deviceId));
    }
    void PtzStop(qulonglong deviceId, qint64, qulonglong, uint, bool, bool, bool, bool) override
    {
        Note("PtzStop " + std::to_string(deviceId));
    }
    void PtzAutoFocus(qulonglong deviceId, qint64, qulonglong, uint) override
    {
        Note("PtzAutoFocus " + std::to_string(deviceId));
    }
    void PtzAreaZoom(qulonglong deviceId, qint64, qulonglong, uint, int, int, int, int) override
    {
        Note("PtzAreaZoom " + std::to_string(deviceId));
    }
    void PtzAreaZoomInView(qulonglong deviceId, qint64, qulonglong, uint, int, int, int, int, int, int) override
    {
        Note("PtzAreaZoomInView " + std::to_string(deviceId));
    }
    void PtzHome(qulonglong deviceId, qint64, qulonglong, uint) override { Note("PtzHome " + std::to_string(deviceId)); }
    void SetPtzSpeedLevel(qulonglong deviceId, int) override { Note("SetPtzSpeedLevel " + std::to_string(deviceId)); }
    SPresetList GetPresets(qulonglong deviceId, bool) override
    {
        Note("GetPresets " + std::to_string(deviceId));
        return {};
    }
    void GotoPreset(qulonglong deviceId, qint64, qulonglong, uint, int) override
    {
        Note("GotoPreset " + std::to_string(deviceId));
    }
    void SetPreset(qulonglong deviceId, qint64, qulonglong, uint, int, QString) override
    {
        Note("SetPreset " + std::to_string(deviceId));
    }
    void RemovePreset(qulonglong deviceId, qint64, qulonglong, uint, int) override
    {
        Note("RemovePreset " + std::to_string(deviceId));
    }
    void GetPatrolConstraints(qulonglong deviceId) override { Note("GetPatrolConstraints " + std::to_string(deviceId)); }
    void GetPatrolStatus(qulonglong deviceId) override { Note("GetPatrolStatus " + std::to_string(deviceId)); }
    void GetPatrolSettings(qulonglong deviceId) override { Note("GetPatrolSettings " + std::to_string(deviceId)); }
    void SetPatrolSettings(qulonglong deviceId, const SPatrolSettings&) override
    {
        Note("SetPatrolSettings " + std::to_string(deviceId));
    }
    void StartPatrol(qulonglong deviceId, qint64, qulonglong, uint, uint) override
    {
        Note("StartPatrol " + std::to_string(deviceId));
    }
    void StopPatrol(qulonglong deviceId, qint64, qulonglong, uint) override
    {
        Note("StopPatrol " + std::to_string(deviceId));
    }
    void StartAutoPan(qulonglong deviceId, qint64, qulonglong, uint) override
    {
        Note("StartAutoPan " + std::to_string(deviceId));
    }
    void StopAutoPan(qulonglong deviceId, qint64, qulonglong, uint) override
    {
        Note("StopAutoPan " + std::to_string(deviceId));
    }
    void GetPTZSpeedParameter(qulonglong deviceId, qulonglong, uint) override
    {
        Note("GetPTZSpeedParameter " + std::to_string(deviceId));
    }
    void SetPTZSpeedParameter(qulonglong deviceId, qulonglong, uint, QString) override
    {
        Note("SetPTZSpeedParameter " + std::to_string(deviceId));
    }
    void SetPTZControlLock(qulonglong deviceId, bool) override
    {
        Note("SetPTZControlLock " + std::to_string(deviceId));
    }

private:
    void Note(std::string call)
    {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

} // namespace xatest
