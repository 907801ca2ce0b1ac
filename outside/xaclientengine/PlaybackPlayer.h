#pragma once
// The playback player of the streaming engine stand-in. Each session plays
// one recorded stream of an XASP recording server: it logs in, asks the
// stream's range (RANGE: start, picture rate, picture count), opens the
// stream with the station's live client and decoders, and moves through the
// recording with SEEK, PLAY and PAUSE. A move to another picture than the
// next one (a seek, a step back) opens the stream again at that picture, so
// no picture of the old position can follow. Decoded pictures wait in the
// session's queue and are handed on at their recorded pace times the speed;
// the server is paused while enough wait. Picture k of a recording that
// starts at T is stamped T + k / rate.
//
// The player's state (playing, paused, backward, speed) is shared by all
// sessions; each session runs on a thread of its own, and its pictures come
// from that thread. Thumbnail sessions fetch one picture per request and
// scale it to the record's thumbnail size with the station's scaler rules.
#include <map>
#include <memory>
#include <string>

#include "agent/api/ClientEngine.h"
#include "outside/xaclientengine/SessionPlayer.h"

namespace xaengine {

class PlaybackSession;
class ThumbnailSession;

// A recording's range as its server tells it.
struct RecordingRange {
    int64_t start = 0; // Unix seconds
    int fps = 0;
    int count = 0;
};

// Asks the server for the range of the stream at `url` (own connection,
// plain request "RANGE"); false when it has none or cannot be reached.
bool RequestRecordingRange(const std::string& host, int port, const std::string& url, RecordingRange& range);

// Picture `index` of the range as engine time.
time64_t PictureTime(const RecordingRange& range, int64_t index);
// The first picture at or after `time`.
int64_t PictureAt(const RecordingRange& range, time64_t time);
// The last picture at or before `time` (the one a player shows then); -1
// when the recording begins after it.
int64_t PictureAtOrBefore(const RecordingRange& range, time64_t time);

// Scales a packed I420 picture with libswscale the way the station's scaler
// does (area averaging for sources above 799 x 599, fast bilinear below);
// empty on failure.
std::string ScaleI420(const uint8_t* picture, int width, int height, int toWidth, int toHeight);

class PlaybackPlayer final : public SessionPlayer {
public:
    PlaybackPlayer();
    ~PlaybackPlayer() override;

    bool SetLocalSource(SLocalSourceInfo source, int year, int month, int day, SLocalPeriodList* out) override;
    int64_t GetLocalValue() override;
    bool GetRecordingDays(uint64_t serverId, uint64_t deviceId, time64_t start, time64_t end, int utcOffsetMinutes,
                          uint8_t* flags, int* count) override;
    bool Open(int* handle, const SConnectSessionInfo* record, VideoCallback video, void* videoContext,
              AudioCallback audio, void* audioContext, StatusCallback status, void* statusContext) override;
    bool OpenThumbnail(int* handle, const SConnectSessionInfo* record, ThumbnailCallback thumbnail,
                       void* thumbnailContext, StatusCallback status, void* statusContext) override;
    bool RecordCommand(int handle, SExportItem item, int32_t, int32_t, int32_t, int32_t, int32_t) override;
    bool Close(int* handle) override;
    bool RequestThumbnail(time64_t time) override;
    bool OpenLocalFolder(const char16_t* path, int subfolders) override;
    bool OpenLocalFile(const char16_t* path, int serverId, int deviceId) override;
    int GetSessionCount() override;

private:
    std::map<int, std::shared_ptr<ThumbnailSession>> m_thumbnails; // under m_lock
};

} // namespace xaengine
