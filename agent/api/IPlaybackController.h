#pragma once
// A playback controller: one playback player of the streaming engine, the
// playback stream clients attached to it (one per device and stream
// profile), at most one thumbnail client and an optional time range. The
// station reaches controllers only through the playback controller manager.
#include <map>
#include <string>
#include <vector>

#include <QDate>
#include <QString>
#include <QtGlobal>

#include "agent/api/AgentTypes.h"
#include "agent/api/ClientEngine.h"

class IDeviceAgent;
class IPlaybackStreamClient;

class IPlaybackController {
public:
    // Zeroes the counters of every attached client.
    virtual void ResetClientCounters() = 0;
    // The client of the device and profile (-1: the stream switch chooses
    // the profile), made on first use and owned by the controller; null when
    // the agent is no device agent of this library.
    virtual IPlaybackStreamClient* AttachStream(IDeviceAgent* agent, int profile) = 0;
    // For each server id, the first attached stream of that server (in key
    // order) takes the server's current address and reconnects.
    virtual void DetachStreams(const std::vector<quint64>& serverIds) = 0;
    virtual void PlayForward() = 0;
    // Stops the player, closes every client's session and drops the clients.
    virtual void DetachAllStreams() = 0;
    virtual void PlayReverse() = 0;
    virtual void Suspend() = 0;
    virtual void Seek(time64_t time) = 0;
    // Handle 0 steps every stream; another handle steps that session.
    virtual void StepForward(int handle) = 0;
    virtual void StepBackward(int handle) = 0;
    virtual void PlayerCommand16() = 0;
    virtual void PlayerCommand17() = 0;
    virtual void PlayerCommand20(int first, int second) = 0;
    virtual void SetSpeed(double speed) = 0;
    // 1.0 without a player.
    virtual double GetSpeed() = 0;
    // 0 without a player.
    virtual time64_t GetPlayTime() = 0;
    virtual qint64 GetPlayerValue28() = 0;
    virtual void SetTimeRange(bool enabled, time64_t start, time64_t end) = 0;
    // Each pointer may be null.
    virtual void GetTimeRange(bool* enabled, time64_t* start, time64_t* end) = 0;
    // True with the range disabled; else whether the play time is not later
    // than the range end.
    virtual bool IsWithinTimeRange() = 0;
    // False without a player.
    virtual bool PlayerRecordCommand(int handle, SExportItem item, qint32 a, qint32 b, qint32 c, qint32 d,
                                     qint32 e) = 0;
    // Closes the session whose handle `handleAddress` points at; false
    // without a player.
    virtual bool CloseEngineStream(quintptr handleAddress) = 0;
    // Replaces the thumbnail client; null for a null agent.
    virtual IPlaybackStreamClient* CreateThumbnailClient(IDeviceAgent* agent) = 0;
    virtual void ReleaseThumbnailClient() = 0;
    // Asks the thumbnail client for the picture at `time` (moving it to the
    // server that serves that time first).
    virtual void RequestThumbnail(time64_t time) = 0;

protected:
    virtual ~IPlaybackController() = default;
};

// A controller that plays recorded files from disk.
class ILocalPlaybackController : public virtual IPlaybackController {
public:
    // Takes one file as a recording of server and device.
    virtual void OpenLocalFileA(const QString& path, int serverId, int deviceId) = 0;
    // Takes the recorded files of a folder (and of its subfolders unless 0).
    virtual void OpenLocalFileB(const QString& path, int subfolders) = 0;
    // The recorded periods of one day of the source's device.
    virtual bool SetLocalSource(SLocalSourceInfo source, int year, int month, int day, SLocalPeriodList* out) = 0;
    virtual qint64 GetLocalValue() = 0;
    // Appends "1" or "0" per day of the month (recorded or not) to `out`.
    virtual bool GetRecordingDays(const QDate& month, int utcOffsetMinutes, std::string* out) = 0;
    // Replaces the player with a new one.
    virtual void ResetPlayer() = 0;
};

// A controller that plays from recording servers.
class IRemotePlaybackController : public virtual IPlaybackController {
public:
    // Clears `out`, then the bit rate of every attached client under its
    // device id.
    virtual bool GetStreamBitrates(std::map<qulonglong, float>* out) = 0;
};
