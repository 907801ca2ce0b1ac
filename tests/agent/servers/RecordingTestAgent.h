/*
 * Overrides a recording-server agent's protocol operations so that each one adds a formatted line
 * to m_records instead of talking to a server. Record builds the line without holding a lock, then
 * appends it under m_mutex. The same mutex guards m_held. Records returns a copy taken under that
 * mutex, so a test can read it while the agent thread is still running. Hold and Release set and
 * clear m_held and wake m_changed, which SendRecordingControl waits on. The destructor releases
 * any held call before it stops the agent thread.
 */
#pragma once
// A recording-server agent variant of the tests: every protocol operation is
// written down as one line ("SendPtzHome(7,{111,222,3})") in the order the
// agent thread ran it, and the fetches answer canned results: presets and
// recording dates are stored and signalled, the device status hands out
// `cannedNodes`, the storage module reports `cannedStorageStatus`. While not
// connected the fetches fail as a real variant's would: nothing is stored.
// A test may hold the agent thread inside SendRecordingControl with `Hold`.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "agent/servers/RecordingServerAgent.h"

namespace xatest {

class RecordingTestAgent : public CRecordingServerAgent {
public:
    // The device id given to SetDeviceId in the constructor.
    static constexpr quint64 kOwnId = 42;
    // Passed as both server-id arguments of SetConnection.
    static constexpr quint64 kOriginalServerId = 0x8000000000000042ull;

    // connected sets the initial connect status; passing false makes FetchPresets emit
    // kResultTcpError and store nothing.
    explicit RecordingTestAgent(bool connected = true)
    {
        SetDeviceId(kOwnId);
        SetConnection("127.0.0.1", 80, kOriginalServerId, kOriginalServerId);
        SetConnectStatus(connected ? Connected : NotConnected);
    }
    ~RecordingTestAgent() override
    {
        // Release comes first so that a call held in SendRecordingControl leaves its wait loop at
        // once, instead of waiting for its next poll of the stop flag.
        Release();
        StopAgentThread();
    }

    std::vector<std::string> Records()
    {
        // Returns a copy made under the lock, so the caller's vector does not change when the
        // agent thread records more lines.
        const std::lock_guard lock(m_mutex);
        return m_records;
    }
    void ClearRecords()
    {
        const std::lock_guard lock(m_mutex);
        m_records.clear();
    }
    // Holds the agent thread in the next SendRecordingControl until Release.
    void Hold()
    {
        const std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void Release()
    {
        // Clears the hold and wakes every waiter; the destructor also calls this, so a test need
        // not release a hold it set.
        const std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    // Lets a test stop the agent thread before destruction; the destructor calls StopAgentThread
    // again.
    void StopThread() { StopAgentThread(); }
    // Returns what FetchStorageModuleStatus stored, which is cannedStorageStatus (4 unless a test
    // changes it).
    int StorageStatus() const { return GetStorageModuleStatus(); }

    // These canned answers are public so a test can change them before the fetch that hands them
    // out.
    SPresetList cannedPresets{true, {{1, "door"}, {2, "gate"}}};
    QString cannedDates = "1,2,17";
    std::vector<SDeviceStatusNode> cannedNodes;
    int cannedStorageStatus = 4;

    // The parentheses are written out here because Record adds none when it gets no values.
    void RefreshServerBasicStatus() override { Record("GetServerBasicStatus()"); }
    void FetchRecordingDates(qulonglong serverId, qulonglong deviceId, const QDate& month, int offset) override
    {
        Record("FetchRecordingDates", serverId, deviceId, month.toString(Qt::ISODate).toStdString(), offset);
        // The dates are stored and signalled without a connect check; the signal carries
        // GetTargetServerId, not the serverId argument.
        StoreRecordingDates(deviceId, month, cannedDates);
        emit RecordingDatesArrival(GetTargetServerId(), deviceId, month, cannedDates);
    }
    void SendRecordingControl(qulonglong deviceId, bool start) override
    {
        // Recorded before the wait, so a test can see this line while the thread is still held;
        // bools print as 1 or 0, giving SendRecordingControl(5,1) for a start.
        Record("SendRecordingControl", deviceId, start);
        // The lock is taken only after Record returns, because Record locks the same non-recursive
        // mutex; taking it first would deadlock.
        std::unique_lock lock(m_mutex);
        // The stop is polled: the agent thread's stop does not notify us.
        while (m_held && !IsAgentThreadStopping())
            m_changed.wait_for(lock, std::chrono::milliseconds(2));
    }
    void SendOutputRelayControl(qulonglong deviceId, bool on) override
    {
        Record("SendOutputRelayControl", deviceId, on);
    }
    void SendPtzJoystick(qulonglong deviceId, const SPTZCommandHeader& h, int x, int y, int z) override
    {
        // The header is formatted by Text: header {111,222,3} with x=1, y=-1, z=0 gives
        // SendPtzJoystick(7,{111,222,3},1,-1,0).
        Record("SendPtzJoystick", deviceId, Text(h), x, y, z);
    }
    void SendPtzMove(qulonglong deviceId, const SPTZCommandHeader& h, int pan, int tilt, int zoom, int focus) override
    {
        Record("SendPtzMove", deviceId, Text(h), pan, tilt, zoom, focus);
    }
    void SendPtzStop(qulonglong deviceId, const SPTZCommandHeader& h, bool pan, bool tilt, bool zoom,
                     bool focus) override
    {
        // Without boolalpha the flags print as digits: SendPtzStop(7,{111,222,3},1,0,0,0).
        Record("SendPtzStop", deviceId, Text(h), pan, tilt, zoom, focus);
    }
    void SendPtzAutoFocus(qulonglong deviceId, const SPTZCommandHeader& h) override
    {
        Record("SendPtzAutoFocus", deviceId, Text(h));
    }
    void SendPtzAreaZoom(qulonglong deviceId, const SPTZCommandHeader& h, int width, int height, int left, int top,
                         int right, int bottom) override
    {
        Record("SendPtzAreaZoom", deviceId, Text(h), width, height, left, top, right, bottom);
    }
    void SendPtzHome(qulonglong deviceId, const SPTZCommandHeader& h) override
    {
        Record("SendPtzHome", deviceId, Text(h));
    }
    void FetchPresets(qulonglong deviceId) override
    {
        // Recorded before the connect check, so a failed fetch still leaves its line.
        Record("FetchPresets", deviceId);
        if (GetConnectStatus() == NotConnected) {
            emit GetPresetsFinished(kResultTcpError);
            return;
        }
        // The presets are stored before the success signal, so a receiver of that signal already
        // finds them.
        StorePresets(deviceId, cannedPresets);
        emit GetPresetsFinished(kResultSuccess);
    }
    void SendGotoPreset(qulonglong deviceId, const SPTZCommandHeader& h, int presetNo) override
    {
        Record("SendGotoPreset", deviceId, Text(h), presetNo);
    }
    void SendSetPreset(qulonglong deviceId, const SPTZCommandHeader& h, int presetNo, const QString& name) override
    {
        Record("SendSetPreset", deviceId, Text(h), presetNo, name.toStdString());
    }
    void SendClearPreset(qulonglong deviceId, const SPTZCommandHeader& h, int presetNo) override
    {
        Record("SendClearPreset", deviceId, Text(h), presetNo);
    }
    void FetchPatrolConstraints(qulonglong deviceId) override { Record("FetchPatrolConstraints", deviceId); }
    void FetchPatrolStatus(qulonglong deviceId) override { Record("FetchPatrolStatus", deviceId); }
    void FetchPatrolSettings(qulonglong deviceId) override { Record("FetchPatrolSettings", deviceId); }
    void SendPatrolSettings(qulonglong deviceId, const SPatrolSettings* settings) override
    {
        // Each patrol becomes its name, a slash, its preset count and a semicolon: patrols "a"
        // with 3 presets and "b" with none record SendPatrolSettings(7,a/3;b/0;).
        std::string names;
        for (const auto& patrol : settings->patrols)
            names += patrol.name.toStdString() + "/" + std::to_string(patrol.presets.size()) + ";";
        Record("SendPatrolSettings", deviceId, names);
    }
    void SendStartPatrol(qulonglong deviceId, const SPTZCommandHeader& h, uint index) override
    {
        Record("SendStartPatrol", deviceId, Text(h), index);
    }
    void SendStopPatrol(qulonglong deviceId, const SPTZCommandHeader& h) override
    {
        Record("SendStopPatrol", deviceId, Text(h));
    }
    void SendStartAutoPan(qulonglong deviceId, const SPTZCommandHeader& h) override
    {
        Record("SendStartAutoPan", deviceId, Text(h));
    }
    void SendStopAutoPan(qulonglong deviceId, const SPTZCommandHeader& h) override
    {
        Record("SendStopAutoPan", deviceId, Text(h));
    }
    void FetchPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint profile) override
    {
        Record("FetchPTZSpeedParameter", deviceId, cameraId, profile);
    }
    void SendPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint profile, const QString& p) override
    {
        Record("SendPTZSpeedParameter", deviceId, cameraId, profile, p.toStdString());
    }
    void SendPTZControlLock(qulonglong deviceId, bool lock) override { Record("SendPTZControlLock", deviceId, lock); }
    void FetchFisheyeCalibration(qulonglong deviceId) override { Record("FetchFisheyeCalibration", deviceId); }
    void FetchBookmarks() override { Record("FetchBookmarks()"); }
    bool FetchDeviceStatus(const std::vector<qulonglong>& ids, std::vector<SDeviceStatusNode>& nodes) override
    {
        // The ids are joined with trailing semicolons, so {3,9} records FetchDeviceStatus(3;9;);
        // nodes is then overwritten with cannedNodes and the call reports success.
        std::string list;
        for (auto id : ids)
            list += std::to_string(id) + ";";
        Record("FetchDeviceStatus", list);
        nodes = cannedNodes;
        return true;
    }
    bool FetchStorageModuleStatus() override
    {
        Record("FetchStorageModuleStatus()");
        // Stored through the base setter, so StorageStatus and other readers of the base see the
        // canned value.
        SetStorageModuleStatus(cannedStorageStatus);
        return true;
    }
    quint64 QueryBackupDataSize(std::pair<quint64, quint64>, time64_t, time64_t, int& code) override
    {
        // Not recorded; it reports success and a size of zero for any range.
        code = kResultSuccess;
        return 0;
    }
    void RunVideoLogStep() override
    {
        // Recorded before the base step runs, so this line comes before any line that the step
        // itself causes.
        Record("VideoLogStep()");
        CRecordingServerAgent::RunVideoLogStep();
    }

    // Formats a header as {currentTime,cameraId,streamProfileId}; it is public so a test can build
    // the expected line from the same header.
    static std::string Text(const SPTZCommandHeader& h)
    {
        std::ostringstream text;
        text << '{' << h.currentTime << ',' << h.cameraId << ',' << h.streamProfileId << '}';
        return text.str();
    }

private:
    template <typename... Values>
    void Record(const std::string& name, const Values&... values)
    {
        // Writes the name alone when there are no values, otherwise name(v1,v2,...). The fold
        // prints an empty separator before the first value and a comma before each later one, so
        // Record("SendPtzHome", 7, "{111,222,3}") gives SendPtzHome(7,{111,222,3}). Formatting
        // happens before the lock is taken.
        std::ostringstream line;
        line << name;
        if constexpr (sizeof...(values) > 0) {
            line << '(';
            const char* separator = "";
            ((line << separator << values, separator = ","), ...);
            line << ')';
        }
        const std::lock_guard lock(m_mutex);
        m_records.push_back(line.str());
    }

    // Guards m_records and m_held; SendRecordingControl waits on m_changed with this mutex.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Set by Hold and cleared by Release; it is read only under m_mutex.
    bool m_held = false;
    std::vector<std::string> m_records;
};

} // namespace xatest
