#pragma once
// The recording-server agent of the older 1.x installations. It speaks no
// SOAP: every server operation is one call of the protocol object of the
// library "Vorun1XRPCProtocol", which the agent loads and owns, or is
// answered at once without asking the server (auto pan, PTZ speed
// parameters, the control lock, device and storage status). Devices are
// addressed by sensor id, the low 32 bits of the device id.
//
// Every call is preceded by the set-up of the protocol object (the three
// time-outs of 15 s, "http://host:port", user name and password, read anew
// each time) and is followed, on a non-zero library result, by the text
// "RPC Failed, retCode:<result>". Results reach callers as
// MapOneXRpcResultCode of the library's result.
//
// Locks: the call lock serialises the set-up and call of the one protocol
// object (and the reading of its reply records), since the backup-size
// query runs on its caller's thread beside the agent thread. It is taken
// before the base's preset lock and never held while a signal is emitted.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "agent/api/Vorun1XRPCProtocol.h"
#include "agent/servers/RecordingServerAgent.h"

class COneXProtocolLibrary;

class CRecordingServerAgentOneX : public CRecordingServerAgent {
public:
    static constexpr int kCallTimeoutSeconds = 15;
    static constexpr int kDefaultPtzSpeedLevel = 50;
    // The library's code for a call it could not make; the agent's own
    // answer when the library or its protocol object is missing (1001).
    static constexpr int kNoProtocolObject = 10001;
    // Entries read from one reply list at most.
    static constexpr std::uint32_t kMaxReplyEntries = 4096;

    // `libraryName` is for tests: another library in place of the 1.x one.
    explicit CRecordingServerAgentOneX(const char* libraryName = "Vorun1XRPCProtocol");
    ~CRecordingServerAgentOneX() override;

    // True when the library and its protocol object are there.
    bool HasProtocolObject() const;

    // Basic status: ArchiveBasicStatusArrival, also after a failure.
    void RefreshServerBasicStatus() override;

    void FetchRecordingDates(qulonglong serverId, qulonglong deviceId, const QDate& month,
                             int timeZoneOffsetMinutes) override;
    void SendRecordingControl(qulonglong deviceId, bool start) override;
    void SendOutputRelayControl(qulonglong deviceId, bool on) override;
    void SendPtzJoystick(qulonglong deviceId, const SPTZCommandHeader& header, int x, int y, int z) override;
    void SendPtzMove(qulonglong deviceId, const SPTZCommandHeader& header, int pan, int tilt, int zoom,
                     int focus) override;
    void SendPtzStop(qulonglong deviceId, const SPTZCommandHeader& header, bool pan, bool tilt, bool zoom,
                     bool focus) override;
    void SendPtzAutoFocus(qulonglong deviceId, const SPTZCommandHeader& header) override;
    void SendPtzAreaZoom(qulonglong deviceId, const SPTZCommandHeader& header, int currentWidth, int currentHeight,
                         int left, int top, int right, int bottom) override;
    void SendPtzHome(qulonglong deviceId, const SPTZCommandHeader& header) override;
    void FetchPresets(qulonglong deviceId) override;
    void SendGotoPreset(qulonglong deviceId, const SPTZCommandHeader& header, int presetNo) override;
    void SendSetPreset(qulonglong deviceId, const SPTZCommandHeader& header, int presetNo,
                       const QString& presetName) override;
    void SendClearPreset(qulonglong deviceId, const SPTZCommandHeader& header, int presetNo) override;
    void FetchPatrolConstraints(qulonglong deviceId) override;
    void FetchPatrolStatus(qulonglong deviceId) override;
    void FetchPatrolSettings(qulonglong deviceId) override;
    void SendPatrolSettings(qulonglong deviceId, const SPatrolSettings* settings) override;
    void SendStartPatrol(qulonglong deviceId, const SPTZCommandHeader& header, uint patrolIndex) override;
    void SendStopPatrol(qulonglong deviceId, const SPTZCommandHeader& header) override;
    void SendStartAutoPan(qulonglong deviceId, const SPTZCommandHeader& header) override;
    void SendStopAutoPan(qulonglong deviceId, const SPTZCommandHeader& header) override;
    void FetchPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint streamProfileId) override;
    void SendPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint streamProfileId,
                               const QString& parameter) override;
    void SendPTZControlLock(qulonglong deviceId, bool lock) override;
    void FetchFisheyeCalibration(qulonglong) override {}
    void FetchBookmarks() override {}
    bool FetchDeviceStatus(const std::vector<qulonglong>& deviceIds, std::vector<SDeviceStatusNode>& nodes) override;
    bool FetchStorageModuleStatus() override;

    // Runs on the caller's thread.
    quint64 QueryBackupDataSize(std::pair<quint64, quint64> camera, time64_t start, time64_t end,
                                int& resultCode) override;

    static std::uint32_t SensorIdOf(qulonglong deviceId) { return static_cast<std::uint32_t>(deviceId); }

private:
    using LibraryCall = std::function<void(IVorun1XRPCProtocol& protocol, int* result)>;
    // Under the call lock: the set-up, then `call` with the result set to 0;
    // the failure text on a non-zero result. The library's result, or
    // kNoProtocolObject (no text) when there is no protocol object.
    int CallLibrary(const LibraryCall& call);
    // A PTZ command with the failure text; the library's result.
    int SendPtzCommand(qulonglong deviceId, const VORUN_PTZCommand& command);

    std::mutex m_callLock;
    std::unique_ptr<COneXProtocolLibrary> m_library;
};
