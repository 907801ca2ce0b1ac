#pragma once
// The playback stream adapter: one camera's recorded pictures and audio from
// a playback controller of the agent library, handed to a client of the
// client-communication map one packet at a time. A packet is the audio that
// goes with one picture, then the picture, each as a sub-frame in the layout
// of XASP payloads:
//
//   u16 0x01FF, u16 type (audio: its stream audio type; picture: 1 key,
//   2 other), u32 (audio 0; picture: milliseconds since the picture queued
//   before it), u32 length, the bytes. Little-endian.
//
// The adapter also listens to the camera's recording logs, so that a seek
// into a gap moves on to the next recorded period.
//
// Threads: the stream's signals reach OnVideoUpdated, OnAudioUpdated and
// OnError directly on the library's stream thread; GetFrame and the seeks run
// on the caller's thread and wait (bounded) on the frame condition. The log
// lock may be taken before the frame lock, never the other way round.
#include <QDate>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "agent/api/EventQueryListeners.h"
#include "agent/api/IStreamClient.h"
#include "agent/api/LogEntries.h"
#include "station/bridge/XAPPClientComm.h"

class IDeviceAgent;
class IPlaybackController;
class IPlaybackStreamClient;

// Stream audio type of PCM audio; 0 when the format has none (with a debug
// line).
int AudioFormatCode(int bitsPerSample, int samplesPerSecond, int channels);
// The FOURCC of the format record for a codec name of the stream; "H264"
// (with a debug line) for a name it does not know.
std::string FourccFromCodecName(const QString& codecName);

struct QueuedVideoFrame {
    int64_t time = 0;
    int width = 0;
    int height = 0;
    uint8_t key = 0;
    int gap = 0;
    std::unique_ptr<uint8_t[]> data;
    int length = 0;
};

struct QueuedAudioPacket {
    int64_t time = 0;
    int type = 0;
    uint8_t taken = 0;
    int bitsPerSample = 0;
    int samplesPerSecond = 0;
    int channels = 0;
    std::unique_ptr<uint8_t[]> data;
    int length = 0;
};

// Pictures and audio waiting to be taken. Buffers are whole multiples of
// 16384 bytes. Nothing is queued before the first key picture after a clear,
// audio older than that picture neither. The buffers together stay under the
// byte cap: a push that would pass it drops whole groups of pictures from the
// oldest key picture on, with their audio.
class PlaybackFrameQueue {
public:
    static constexpr int64_t kNoTime = -1;
    static constexpr size_t kBufferUnit = 16384;
    static constexpr size_t kDefaultByteCap = size_t{64} << 20;

    void PushVideo(int64_t time, int width, int height, bool key, const uint8_t* bytes, int length);
    void PushAudio(int64_t time, int type, int bitsPerSample, int samplesPerSecond, int channels,
                   const uint8_t* bytes, int length);
    // The first picture and the audio packets up to its time (marked taken).
    bool PopVideo(const QueuedVideoFrame*& picture, std::vector<const QueuedAudioPacket*>& audio);
    // Removes the first picture and the taken audio in front.
    void DropFirst();
    void Clear();

    bool HasPictures() const { return !m_pictures.empty(); }
    size_t PictureCount() const { return m_pictures.size(); }
    size_t AudioCount() const { return m_audio.size(); }
    size_t QueuedBytes() const { return m_bytes; }
    void SetByteCap(size_t bytes) { m_byteCap = bytes; }

private:
    static size_t BufferSize(int length);
    // Drops groups until `incoming` more bytes fit; false when they cannot.
    bool MakeRoom(size_t incoming);

    std::vector<QueuedVideoFrame> m_pictures;
    std::vector<QueuedAudioPacket> m_audio;
    int64_t m_firstPictureTime = kNoTime;
    int64_t m_lastPictureTime = kNoTime;
    size_t m_bytes = 0;
    size_t m_byteCap = kDefaultByteCap;
};

class CPlaybackStreamClientAdapter : public QObject, public IRPBClient, public ILogListener {
    Q_OBJECT

public:
    // Bounds of the waits (milliseconds).
    static constexpr int kFrameWaitMs = 3000;
    static constexpr int kStepWaitMs = 1000;
    static constexpr int kStepRounds = 200;
    static constexpr int kLogWaitMs = 5000;

    // `slot` (may be null) is set to 1 when a start found pictures, else 0.
    CPlaybackStreamClientAdapter(int streamKind, int* slot, IDeviceAgent* camera, uint64_t serverId,
                                 int64_t timeBias);
    ~CPlaybackStreamClientAdapter() override;
    CPlaybackStreamClientAdapter(const CPlaybackStreamClientAdapter&) = delete;
    CPlaybackStreamClientAdapter& operator=(const CPlaybackStreamClientAdapter&) = delete;

    void SetController(IPlaybackController* controller) { m_controller = controller; }
    IPlaybackController* Controller() const { return m_controller; }
    IPlaybackStreamClient* Stream() const { return m_stream; }
    // Unregisters from the stream (waiting for its callbacks) and forgets it.
    void DetachStream();
    int StreamKind() const { return m_streamKind; }
    int ListenerNumber() const { return m_listenerNumber; }
    const std::string& CameraName() const { return m_cameraName; }
    uint64_t CameraDeviceId() const { return m_cameraDeviceId; }
    // Tests set a small cap to see groups dropped.
    void SetQueueByteCap(size_t bytes);

    // IRPBClient
    void GetFrameSize(int& width, int& height) override;
    void SetStreamValue(int value) override;
    bool StartPlayback(const CFileDateTime& start, const CFileDateTime& end, std::vector<PlaybackClipEntry>& clips,
                       XaspStreamFormat& format) override;
    int GetFrame(std::vector<uint8_t>& buffer, PlaybackPacketInfo& info, std::vector<uint32_t>& times,
                 std::string& name, uint32_t& deviceId, XaspStreamFormat& format) override;
    bool SeekToTime(int64_t& milliseconds) override;
    void Play() override;
    void Pause() override;
    bool SetMute(int flag) override;

    // ILogListener
    void OnEventLogsReceived(quint64, quint64, const QDate&, const QList<SEventLogEntry>&) override {}
    void OnRecordingLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                                 const QList<SRecordingLogEntry>& logs) override;
    void NotifyLogProgress(qint32, qint32, qint32) override {}
    void OnGetLogFinished(quint64, qint32, time64_t, time64_t) override {}
    void ResetLogs() override;

    // Fills the format record from the stream's codec and the last picture
    // size; `name` goes into bytes 16.. (at most 47 bytes).
    void FillFormatRecord(const std::string& name, XaspStreamFormat& format);

public slots:
    void OnVideoUpdated(time64_t time, SysUtils::RefcntPointer data, int length, int width, int height,
                        IPBPlayer::frameInfo info, IStreamClient* client);
    void OnAudioUpdated(time64_t time, char* data, int length, int bitsPerSample, int samplesPerSecond,
                        int channels, IStreamClient* client);
    void OnError(IStreamClient::ErrorType error, IStreamClient* client);

private:
    bool SeekTo(int64_t target);
    bool BuildFramePacket(PlaybackPacketInfo& info, std::vector<uint8_t>& buffer, std::vector<uint32_t>& times);
    bool HasPlayer() const { return m_controller != nullptr && m_camera != nullptr; }

    const int m_listenerNumber;
    const int m_streamKind;
    int* const m_slot;
    IPlaybackController* m_controller = nullptr;
    IDeviceAgent* const m_camera;
    IPlaybackStreamClient* m_stream = nullptr;
    std::string m_cameraName;

    QMutex m_frameLock;
    bool m_paused = false;
    bool m_seekFilled = false;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    PlaybackFrameQueue m_queue;
    QWaitCondition m_frameCondition;

    QMutex m_logLock;
    std::map<QDate, QList<SRecordingLogEntry>> m_logs;
    QDate m_awaitedDate;
    QWaitCondition m_logCondition;

    const uint64_t m_serverId;
    uint64_t m_cameraDeviceId = 0;
    const int64_t m_timeBias;
};
