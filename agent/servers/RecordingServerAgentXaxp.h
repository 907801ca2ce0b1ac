#pragma once
// The recording-server agent of Xaxp servers (server kind 5), reached through
// the streaming engine's Xaxp manager instead of SOAP. It drives PTZ
// movements, presets and patrols through the manager's PTZ control object:
// each command makes a server object from the agent's address and login,
// calls one control operation and deletes the server again. The basic status
// and the backup size are the REST variant's local answers, every other
// protocol operation returns at once; queue, caches and video-log queries are
// the base's.
//
// Channels: movements and preset commands address the low 32 bits of the
// request's camera id, the preset and patrol reads the device id minus
// 200000.
#include <cstdint>
#include <functional>

#include "agent/servers/RecordingServerAgentXaProtocol.h"

class IXaxpManager;
class IXaxpPtzControl;

class CRecordingServerAgentXaxp : public CRecordingServerAgentXaProtocol {
public:
    static constexpr int kResultFailure = 1001;
    // Device ids of an Xaxp server's cameras: this base plus the channel.
    static constexpr qulonglong kDeviceIdBase = 200000;
    // The engine's joystick speeds run from -9 to 9, the station's from -99
    // to 99.
    static int ScaleJoystick(int value) { return static_cast<int>(value * 9.0 / 99.0); }

    using ManagerSource = std::function<IXaxpManager*()>;

    // `manager` gives the engine's Xaxp manager (GetXaxpManager when empty).
    explicit CRecordingServerAgentXaxp(ManagerSource manager = {});
    ~CRecordingServerAgentXaxp() override;

    void SendPtzJoystick(qulonglong deviceId, const SPTZCommandHeader& header, int x, int y, int z) override;
    void SendPtzMove(qulonglong deviceId, const SPTZCommandHeader& header, int pan, int tilt, int zoom,
                     int focus) override;
    void SendPtzStop(qulonglong deviceId, const SPTZCommandHeader& header, bool pan, bool tilt, bool zoom,
                     bool focus) override;
    void SendPtzAutoFocus(qulonglong deviceId, const SPTZCommandHeader& header) override;
    void SendPtzHome(qulonglong deviceId, const SPTZCommandHeader& header) override;
    void FetchPresets(qulonglong deviceId) override;
    void SendGotoPreset(qulonglong deviceId, const SPTZCommandHeader& header, int presetNo) override;
    void SendSetPreset(qulonglong deviceId, const SPTZCommandHeader& header, int presetNo,
                       const QString& presetName) override;
    void SendClearPreset(qulonglong deviceId, const SPTZCommandHeader& header, int presetNo) override;
    void FetchPatrolStatus(qulonglong deviceId) override;
    void FetchPatrolSettings(qulonglong deviceId) override;
    void SendStartPatrol(qulonglong deviceId, const SPTZCommandHeader& header, uint patrolIndex) override;
    void SendStopPatrol(qulonglong deviceId, const SPTZCommandHeader& header) override;

    // Copies the login block into the query, then the base's.
    void AddVideoLogQuery(SVideoLogQuery* query, int logKind) override;

private:
    // Makes a server object, calls `operation` on its control object and
    // deletes the server. False without a manager, server or control object,
    // or when the operation answered false.
    bool WithControl(const std::function<bool(IXaxpPtzControl&)>& operation);
    static int ChannelOf(const SPTZCommandHeader& header) { return static_cast<int32_t>(header.cameraId); }
    static int ChannelOfDevice(qulonglong deviceId) { return static_cast<int32_t>(deviceId - kDeviceIdBase); }

    ManagerSource m_manager;
    // Zero; copied into every video-log query.
    uint8_t m_loginBlock[SVideoLogQuery::kLoginBlockSize] = {};
};
