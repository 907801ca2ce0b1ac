#pragma once
// The recording-server agent of the REST servers. It asks the server
// nothing: the basic status is built from what the agent already knows and
// every other protocol operation returns at once, without a signal and
// without touching a cache. The queue, its dispatch and the preset
// waiter's wake-up stay the base's.
#include "agent/servers/RecordingServerAgent.h"

class CRecordingServerAgentXaProtocol : public CRecordingServerAgent {
public:
    CRecordingServerAgentXaProtocol() = default;
    ~CRecordingServerAgentXaProtocol() override;

    // Emits ArchiveBasicStatusArrival(1000, name, id, host, time-zone text).
    void RefreshServerBasicStatus() override;

    void FetchRecordingDates(qulonglong, qulonglong, const QDate&, int) override {}
    void SendRecordingControl(qulonglong, bool) override {}
    void SendOutputRelayControl(qulonglong, bool) override {}
    void SendPtzJoystick(qulonglong, const SPTZCommandHeader&, int, int, int) override {}
    void SendPtzMove(qulonglong, const SPTZCommandHeader&, int, int, int, int) override {}
    void SendPtzStop(qulonglong, const SPTZCommandHeader&, bool, bool, bool, bool) override {}
    void SendPtzAutoFocus(qulonglong, const SPTZCommandHeader&) override {}
    void SendPtzAreaZoom(qulonglong, const SPTZCommandHeader&, int, int, int, int, int, int) override {}
    void SendPtzHome(qulonglong, const SPTZCommandHeader&) override {}
    void FetchPresets(qulonglong) override {}
    void SendGotoPreset(qulonglong, const SPTZCommandHeader&, int) override {}
    void SendSetPreset(qulonglong, const SPTZCommandHeader&, int, const QString&) override {}
    void SendClearPreset(qulonglong, const SPTZCommandHeader&, int) override {}
    void FetchPatrolConstraints(qulonglong) override {}
    void FetchPatrolStatus(qulonglong) override {}
    void FetchPatrolSettings(qulonglong) override {}
    void SendPatrolSettings(qulonglong, const SPatrolSettings*) override {}
    void SendStartPatrol(qulonglong, const SPTZCommandHeader&, uint) override {}
    void SendStopPatrol(qulonglong, const SPTZCommandHeader&) override {}
    void SendStartAutoPan(qulonglong, const SPTZCommandHeader&) override {}
    void SendStopAutoPan(qulonglong, const SPTZCommandHeader&) override {}
    void FetchPTZSpeedParameter(qulonglong, qulonglong, uint) override {}
    void SendPTZSpeedParameter(qulonglong, qulonglong, uint, const QString&) override {}
    void SendPTZControlLock(qulonglong, bool) override {}
    void FetchFisheyeCalibration(qulonglong) override {}
    void FetchBookmarks() override {}
    bool FetchDeviceStatus(const std::vector<qulonglong>&, std::vector<SDeviceStatusNode>&) override { return true; }
    bool FetchStorageModuleStatus() override { return true; }

    // The size is 0; the result code is left as the caller set it.
    quint64 QueryBackupDataSize(std::pair<quint64, quint64>, time64_t, time64_t, int&) override { return 0; }
};
