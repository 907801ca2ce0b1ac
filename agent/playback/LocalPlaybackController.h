#pragma once
// A playback controller over recorded files on disk (the engine's local
// playback player).
#include "agent/playback/PlaybackController.h"

class CLocalPlaybackController : public CPlaybackController, public ILocalPlaybackController {
public:
    CLocalPlaybackController();
    explicit CLocalPlaybackController(SPlaybackEngineFunctions engine);

    void OpenLocalFileA(const QString& path, int serverId, int deviceId) override;
    void OpenLocalFileB(const QString& path, int subfolders) override;
    bool SetLocalSource(SLocalSourceInfo source, int year, int month, int day, SLocalPeriodList* out) override;
    qint64 GetLocalValue() override;
    bool GetRecordingDays(const QDate& month, int utcOffsetMinutes, std::string* out) override;
    void ResetPlayer() override;

    // The devices of the recordings the player holds (the player's
    // operation 33): with null `records` their number into `count`, else at
    // most `*count` records and how many were filled. False without a player.
    bool GetLocalDevices(SLocalDeviceRecord* records, int* count);
};
