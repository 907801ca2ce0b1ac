/*
 * Stands in for the recording server's request interface: each override passes its operation name
 * and arguments to Note, which streams them into one line and appends it to m_calls under a mutex,
 * and Calls hands tests a copy taken under the same mutex. GetPresets is the only override that
 * returns anything, after recording its call. Nothing is forwarded or checked, so a test sees
 * requests in the order the agents made them.
 */
#pragma once
// A recording server's device-unit requests as a list of lines: the
// operation's name, then its arguments in order, blank-separated ("PtzMove 42
// 1000 7 2 1 -1 0 0"; bools as 0/1, texts as they are; a patrol settings
// record as the device id only), so tests see what a device agent asked for.
// GetPresets answers `presets`.
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "agent/api/IDeviceUnitRpcMediator.h"

namespace xatest {

class FakeDeviceUnitRpcMediator : public IDeviceUnitRpcMediator {
public:
    // Returns a copy rather than a reference, so the caller holds a stable list even if an agent
    // records another call afterwards.
    std::vector<std::string> Calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

    // Public so a test can set the answer before an agent asks; this class returns it by value and
    // never changes it.
    SPresetList presets;

    void StartRecording(qulonglong deviceId, bool start) override { Note("StartRecording", deviceId, start); }
    void ControlDigitalOutput(qulonglong deviceId, bool on) override { Note("ControlDigitalOutput", deviceId, on); }
    void PtzJoystick(qulonglong deviceId, qint64 time, qulonglong camera, uint profile, int x, int y, int z) override
    {
        Note("PtzJoystick", deviceId, time, camera, profile, x, y, z);
    }
    void PtzMove(qulonglong deviceId, qint64 time, qulonglong camera, uint profile, int pan, int tilt, int zoom,
                 int focus) override
    {
        Note("PtzMove", deviceId, time, camera, profile, pan, tilt, zoom, focus);
    }
    void PtzStop(qulonglong deviceId, qint64 time, qulonglong camera, uint profile, bool pan, bool tilt, bool zoom,
                 bool focus) override
    {
        Note("PtzStop", deviceId, time, camera, profile, pan, tilt, zoom, focus);
    }
    void PtzAutoFocus(qulonglong deviceId, qint64 time, qulonglong camera, uint profile) override
    {
        Note("PtzAutoFocus", deviceId, time, camera, profile);
    }
    void PtzAreaZoom(qulonglong deviceId, qint64 time, qulonglong camera, uint profile, int width, int height, int x,
                     int y) override
    {
        Note("PtzAreaZoom", deviceId, time, camera, profile, width, height, x, y);
    }
    void PtzAreaZoomInView(qulonglong deviceId, qint64 time, qulonglong camera, uint profile, int viewWidth,
                           int viewHeight, int x, int y, int width, int height) override
    {
        Note("PtzAreaZoomInView", deviceId, time, camera, profile, viewWidth, viewHeight, x, y, width, height);
    }
    void PtzHome(qulonglong deviceId, qint64 time, qulonglong camera, uint profile) override
    {
        Note("PtzHome", deviceId, time, camera, profile);
    }
    void SetPtzSpeedLevel(qulonglong deviceId, int level) override { Note("SetPtzSpeedLevel", deviceId, level); }
    // Records the call, wait flag as 0 or 1, before answering, so it shows in Calls even when the
    // answer is ignored.
    SPresetList GetPresets(qulonglong deviceId, bool wait) override
    {
        Note("GetPresets", deviceId, wait);
        return presets;
    }
    void GotoPreset(qulonglong deviceId, qint64 time, qulonglong camera, uint profile, int presetNo) override
    {
        Note("GotoPreset", deviceId, time, camera, profile, presetNo);
    }
    void SetPreset(qulonglong deviceId, qint64 time, qulonglong camera, uint profile, int presetNo,
                   QString presetName) override
    {
        // The QString is converted with toStdString so the ostringstream can take it; a name with
        // blanks would read as several words in the line.
        Note("SetPreset", deviceId, time, camera, profile, presetNo, presetName.toStdString());
    }
    void RemovePreset(qulonglong deviceId, qint64 time, qulonglong camera, uint profile, int presetNo) override
    {
        Note("RemovePreset", deviceId, time, camera, profile, presetNo);
    }
    void GetPatrolConstraints(qulonglong deviceId) override { Note("GetPatrolConstraints", deviceId); }
    void GetPatrolStatus(qulonglong deviceId) override { Note("GetPatrolStatus", deviceId); }
    void GetPatrolSettings(qulonglong deviceId) override { Note("GetPatrolSettings", deviceId); }
    // The settings record is left out of the line, so only the device id reaches it.
    void SetPatrolSettings(qulonglong deviceId, const SPatrolSettings&) override
    {
        Note("SetPatrolSettings", deviceId);
    }
    void StartPatrol(qulonglong deviceId, qint64 time, qulonglong camera, uint profile, uint patrolIndex) override
    {
        Note("StartPatrol", deviceId, time, camera, profile, patrolIndex);
    }
    void StopPatrol(qulonglong deviceId, qint64 time, qulonglong camera, uint profile) override
    {
        Note("StopPatrol", deviceId, time, camera, profile);
    }
    void StartAutoPan(qulonglong deviceId, qint64 time, qulonglong camera, uint profile) override
    {
        Note("StartAutoPan", deviceId, time, camera, profile);
    }
    void StopAutoPan(qulonglong deviceId, qint64 time, qulonglong camera, uint profile) override
    {
        Note("StopAutoPan", deviceId, time, camera, profile);
    }
    void GetPTZSpeedParameter(qulonglong deviceId, qulonglong camera, uint profile) override
    {
        Note("GetPTZSpeedParameter", deviceId, camera, profile);
    }
    void SetPTZSpeedParameter(qulonglong deviceId, qulonglong camera, uint profile, QString parameter) override
    {
        Note("SetPTZSpeedParameter", deviceId, camera, profile, parameter.toStdString());
    }
    void SetPTZControlLock(qulonglong deviceId, bool lock) override { Note("SetPTZControlLock", deviceId, lock); }

private:
    // Variadic so each override passes its arguments as they are; the fold streams a blank before
    // each, giving "GetPatrolStatus 31" for one argument and just the name for none.
    template <typename... Args>
    void Note(const char* name, const Args&... args)
    {
        std::ostringstream line;
        line << name;
        ((line << ' ' << args), ...);
        // The line is built before locking, so only the append is serialized; lines from several
        // threads stay whole and keep their append order.
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(line.str());
    }

    // Mutable so the const Calls can still lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

} // namespace xatest
