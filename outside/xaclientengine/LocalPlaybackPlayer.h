#pragma once
// The local playback player of the streaming engine stand-in: it plays
// recorded files of a folder through libavformat and libavcodec. A file is a
// recording of one device when its name reads
// "<server id>_<device id>_<YYYYMMDDhhmmss>.<ext>", the time being its first
// picture's in UTC; its length is what libavformat reads. Operation 30 adds
// one file under given ids (its name still carries the time); given a folder
// it takes the recordings of the folder and of its sub-folders under the ids
// their names carry, as operation 29 does, the two ids left unread. Files
// that do not fit are left out with a warning.
//
// Operation 33 lists one device per (server id, device id) of the files held:
// its name is the name of the folder holding its first file (in path order)
// as the group, a line feed, and the device id in decimal as the device; the
// 64-bit value is the device's earliest recorded time. Names longer than the
// record holds are cut at a character's boundary.
//
// A session (operation 4) plays the files of its record's device (0: every
// file) one after another on a thread of its own, with the same play, pause,
// seek, step and speed rules as the remote player; pictures are packed I420.
// Video only: these files' audio is not played.
#include <string>
#include <vector>

#include "agent/api/ClientEngine.h"
#include "outside/xaclientengine/SessionPlayer.h"

namespace xaengine {

struct LocalRecording {
    std::string path;
    uint64_t serverId = 0;
    uint64_t deviceId = 0;
    time64_t start = 0;
    time64_t length = 0; // ticks
};

// Reads a recording's ids and start from its file name (ids left as given
// when `withIds` is false); false when the name does not fit.
bool ParseRecordingName(const std::string& fileName, LocalRecording& recording, bool withIds);

class LocalSession;

class LocalPlaybackPlayer final : public SessionPlayer {
public:
    LocalPlaybackPlayer();
    ~LocalPlaybackPlayer() override;

    bool SetLocalSource(SLocalSourceInfo source, int year, int month, int day, SLocalPeriodList* out) override;
    int64_t GetLocalValue() override;
    bool GetRecordingDays(uint64_t serverId, uint64_t deviceId, time64_t start, time64_t end, int utcOffsetMinutes,
                          uint8_t* flags, int* count) override;
    bool Open(int* handle, const SConnectSessionInfo* record, VideoCallback video, void* videoContext,
              AudioCallback audio, void* audioContext, StatusCallback status, void* statusContext) override;
    bool OpenThumbnail(int* handle, const SConnectSessionInfo* record, ThumbnailCallback thumbnail,
                       void* thumbnailContext, StatusCallback status, void* statusContext) override;
    bool RecordCommand(int handle, SExportItem item, int32_t, int32_t, int32_t, int32_t, int32_t) override;
    bool RequestThumbnail(time64_t time) override;
    bool OpenLocalFolder(const char16_t* path, int subfolders) override;
    bool OpenLocalFile(const char16_t* path, int serverId, int deviceId) override;
    bool GetLocalDevices(SLocalDeviceRecord* records, int* count) override;

    // The recordings of a device (0: all) in time order.
    std::vector<LocalRecording> RecordingsOf(uint64_t deviceId);

private:
    bool Add(const std::string& path, LocalRecording recording);

    std::vector<LocalRecording> m_recordings; // under m_lock
};

} // namespace xaengine
