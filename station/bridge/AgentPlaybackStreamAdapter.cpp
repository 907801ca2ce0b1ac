/*
 * Turns an agent playback stream into the packet format that GetFrame hands out. The stream's
 * video and audio signals fill a PlaybackFrameQueue under m_frameLock and wake m_frameCondition;
 * GetFrame, on the reader's thread, waits a bounded time for a picture and packs it, with the
 * audio up to its time, into one buffer of sub-frames. StartPlayback attaches the stream once,
 * sets the controller's time range and seeks to its start. A seek clears the queue, suspends the
 * controller, seeks and waits for pictures, stepping forward when woken without one. When the
 * exact seek yields nothing, SeekToTime waits for recording logs, stored by
 * OnRecordingLogsReceived under m_logLock, and tries each later recording start inside the range.
 */
#include "station/bridge/AgentPlaybackStreamAdapter.h"

#include <QMutexLocker>

#include <atomic>
#include <cstring>
#include <new>

#include "agent/api/IPlaybackController.h"
#include "agent/api/IPlaybackStreamClient.h"
#include "agent/api/IServerAgent.h"
#include "common/CodePage.h"
#include "common/Logger.h"
#include "decoder/AudioCodecTables.h"
#include "platform/DateTimeFields.h"

namespace {

// Each sub-frame is a 12-byte little-endian header (marker, type, a 32-bit value, payload length)
// followed by the payload.
constexpr uint16_t kSubFrameMarker = 0x01FF;
// Picture sub-frames use type 1 for a key picture and 2 otherwise; audio sub-frames carry their
// format code as type.
constexpr uint16_t kKeyPictureType = 1;
constexpr uint16_t kOtherPictureType = 2;
constexpr size_t kSubFrameHeader = 12;
// Format record layout: fourcc at 0, the 16-bit value 2 at 4, width at 6, height at 8 and a
// zero-padded name of 48 bytes at 16, so the record is at least 64 bytes long.
constexpr size_t kFormatNameOffset = 16;
constexpr size_t kFormatNameBytes = 48;

// Gives each adapter a distinct number in order of construction, even when adapters are created on
// several threads.
std::atomic<int> g_listenerCounter{0};

const char* const kVideoSlot = SLOT(OnVideoUpdated(time64_t, SysUtils::RefcntPointer, int, int, int,
                                                   IPBPlayer::frameInfo, IStreamClient*));
const char* const kAudioSlot = SLOT(OnAudioUpdated(time64_t, char*, int, int, int, int, IStreamClient*));
const char* const kErrorSlot = SLOT(OnError(IStreamClient::ErrorType, IStreamClient*));

// Little-endian, low byte first, as are the 32-bit values.
void PutU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// One sub-frame at `at`; returns the bytes written.
size_t PutSubFrame(uint8_t* at, uint16_t type, uint32_t value, const uint8_t* bytes, int length)
{
    // The caller must have room for 12 plus length bytes: for example, a 100-byte payload takes
    // 112.
    PutU16(at, kSubFrameMarker);
    PutU16(at + 2, type);
    PutU32(at + 4, value);
    PutU32(at + 8, static_cast<uint32_t>(length));
    if (length > 0)
        std::memcpy(at + kSubFrameHeader, bytes, static_cast<size_t>(length));
    return kSubFrameHeader + static_cast<size_t>(length);
}

// The calendar date of a tick count; an invalid date for fields out of range.
QDate DateOfTicks(int64_t ticks)
{
    const DateTimeFields fields = FieldsFromFileTime(ticks);
    return QDate(fields.year, fields.month, fields.day);
}

} // namespace

// A code of 0 means the format is unsupported, and OnAudioUpdated drops such packets; the kind and
// format fields are fixed, and only bits, rate and channels vary.
int AudioFormatCode(int bitsPerSample, int samplesPerSecond, int channels)
{
    AudioCodecParams description;
    description.kind = 10;
    description.bits = static_cast<uint32_t>(bitsPerSample);
    description.rate = static_cast<uint32_t>(samplesPerSecond);
    description.format = kAudioFormat16Bit;
    description.channels = static_cast<uint32_t>(channels);
    uint32_t type = 0;
    AudioParamsToTypeCode(type, description);
    if (type == 0)
        DebugTrace(551, 0, "Unsupported Audio Packet: bitsPerSample=%d, samplesPerSec=%d, channels=%d\n",
                   bitsPerSample, samplesPerSecond, channels);
    return static_cast<int>(type);
}

// Gives the fourcc for the format record. MPEG4, MJPEG and MxPEG get codes that differ from their
// names, and an unknown name logs a debug line and falls back to H264.
std::string FourccFromCodecName(const QString& codecName)
{
    if (codecName == QLatin1String("H264"))
        return "H264";
    if (codecName == QLatin1String("MPEG4"))
        return "XAM4";
    if (codecName == QLatin1String("MJPEG"))
        return "XAMJ";
    if (codecName == QLatin1String("MxPEG"))
        return "MXPG";
    if (codecName == QLatin1String("H265") || codecName == QLatin1String("G265"))
        return "G265";
    DebugTrace(527, 0, "Unknown codec: %s\n", codecName.toLocal8Bit().constData());
    return "H264";
}

// ---------------------------------------------------------------------------
// PlaybackFrameQueue

size_t PlaybackFrameQueue::BufferSize(int length)
{
    // Rounds up to a multiple of kBufferUnit, and a non-positive length counts 0. With a unit of
    // U, lengths from 1 to U count U, and U+1 counts 2U.
    const size_t bytes = length > 0 ? static_cast<size_t>(length) : 0;
    return (bytes + kBufferUnit - 1) / kBufferUnit * kBufferUnit;
}

bool PlaybackFrameQueue::MakeRoom(size_t incoming)
{
    // Drops whole groups from the front until the incoming bytes fit or no picture is left. Audio
    // on its own is never dropped here, so a queue holding only audio can still refuse.
    while (m_bytes + incoming > m_byteCap && !m_pictures.empty()) {
        // One group: the front picture and every picture up to the next key
        // picture, with the audio up to the last of them.
        size_t end = 1;
        // Example: with keys K,P,P,K,P, end stops at index 3 and the first three pictures go. The
        // front picture is always taken, whether it is a key picture or not.
        while (end < m_pictures.size() && m_pictures[end].key == 0)
            ++end;
        const int64_t lastTime = m_pictures[end - 1].time;
        for (size_t i = 0; i < end; ++i)
            m_bytes -= BufferSize(m_pictures[i].length);
        m_pictures.erase(m_pictures.begin(), m_pictures.begin() + static_cast<std::ptrdiff_t>(end));
        size_t audioEnd = 0;
        // Audio at or before the last dropped picture goes; once no picture is left, all remaining
        // audio goes too.
        while (audioEnd < m_audio.size() && (m_audio[audioEnd].time <= lastTime || m_pictures.empty()))
            m_bytes -= BufferSize(m_audio[audioEnd++].length);
        m_audio.erase(m_audio.begin(), m_audio.begin() + static_cast<std::ptrdiff_t>(audioEnd));
        // With nothing left, the next picture queued must be a key picture.
        if (m_pictures.empty())
            m_firstPictureTime = kNoTime;
    }
    // False when the bytes still do not fit, and the caller then drops the incoming frame.
    return m_bytes + incoming <= m_byteCap;
}

void PlaybackFrameQueue::PushVideo(int64_t time, int width, int height, bool key, const uint8_t* bytes, int length)
{
    // While the queue has no first picture (after Clear, or after MakeRoom emptied it), non-key
    // pictures are discarded.
    if (m_firstPictureTime == kNoTime && !key)
        return;
    const size_t size = BufferSize(length);
    // Checked again because MakeRoom can empty the queue and reset the first picture time.
    if (!MakeRoom(size) || (m_firstPictureTime == kNoTime && !key))
        return;
    QueuedVideoFrame frame;
    // A failed allocation drops the frame silently; at least one byte is allocated, so a
    // zero-length frame still has a buffer.
    frame.data.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
    if (!frame.data)
        return;
    if (m_firstPictureTime == kNoTime)
        m_firstPictureTime = time;
    // Milliseconds since the previous queued picture: for example, a picture 40 ms after the last
    // gets gap 40, and the first one after Clear gets 0.
    frame.gap = m_lastPictureTime == kNoTime ? 0 : static_cast<int>((time - m_lastPictureTime) / kTicksPerMillisecond);
    m_lastPictureTime = time;
    frame.time = time;
    frame.width = width;
    frame.height = height;
    frame.key = key ? 1 : 0;
    frame.length = length > 0 ? length : 0;
    if (frame.length > 0)
        std::memcpy(frame.data.get(), bytes, static_cast<size_t>(frame.length));
    m_bytes += size;
    m_pictures.push_back(std::move(frame));
}

void PlaybackFrameQueue::PushAudio(int64_t time, int type, int bitsPerSample, int samplesPerSecond, int channels,
                                   const uint8_t* bytes, int length)
{
    // Audio is taken only once a first picture is queued and only if it is not older than that
    // picture; the check after MakeRoom covers a reset made there.
    if (m_firstPictureTime == kNoTime || time < m_firstPictureTime)
        return;
    const size_t size = BufferSize(length);
    if (!MakeRoom(size) || m_firstPictureTime == kNoTime)
        return;
    QueuedAudioPacket packet;
    packet.data.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
    if (!packet.data)
        return;
    packet.time = time;
    packet.type = type;
    packet.bitsPerSample = bitsPerSample;
    packet.samplesPerSecond = samplesPerSecond;
    packet.channels = channels;
    packet.length = length > 0 ? length : 0;
    if (packet.length > 0)
        std::memcpy(packet.data.get(), bytes, static_cast<size_t>(packet.length));
    m_bytes += size;
    m_audio.push_back(std::move(packet));
}

// The picture stays queued. Audio up to its time is marked taken, so that DropFirst, which
// BuildFramePacket calls after reading these pointers, removes exactly those packets.
bool PlaybackFrameQueue::PopVideo(const QueuedVideoFrame*& picture, std::vector<const QueuedAudioPacket*>& audio)
{
    if (m_pictures.empty())
        return false;
    picture = &m_pictures.front();
    for (QueuedAudioPacket& packet : m_audio) {
        if (packet.time > picture->time)
            break;
        packet.taken = 1;
        audio.push_back(&packet);
    }
    return true;
}

void PlaybackFrameQueue::DropFirst()
{
    if (!m_pictures.empty()) {
        m_bytes -= BufferSize(m_pictures.front().length);
        m_pictures.erase(m_pictures.begin());
    }
    size_t end = 0;
    // Only a leading run of taken packets goes; audio later than the picture stays for the next
    // one.
    while (end < m_audio.size() && m_audio[end].taken != 0)
        m_bytes -= BufferSize(m_audio[end++].length);
    m_audio.erase(m_audio.begin(), m_audio.begin() + static_cast<std::ptrdiff_t>(end));
}

void PlaybackFrameQueue::Clear()
{
    m_pictures.clear();
    m_audio.clear();
    m_bytes = 0;
    m_firstPictureTime = kNoTime;
    // Both times are reset, so the next picture must be a key picture and its gap is 0.
    m_lastPictureTime = kNoTime;
}

// ---------------------------------------------------------------------------
// CPlaybackStreamClientAdapter

CPlaybackStreamClientAdapter::CPlaybackStreamClientAdapter(int streamKind, int* slot, IDeviceAgent* camera,
                                                           uint64_t serverId, int64_t timeBias)
    : QObject(nullptr), m_listenerNumber(g_listenerCounter.fetch_add(1)), m_streamKind(streamKind), m_slot(slot),
      m_camera(camera), m_serverId(serverId), m_timeBias(timeBias)
{
    if (m_camera != nullptr) {
        m_cameraDeviceId = m_camera->GetDeviceId();
        std::string name = m_camera->GetDisplayName().toUtf8().toStdString();
        // The display name is kept only when the conversion to the ANSI code page succeeds.
        if (Utf8ToAnsiInPlace(name))
            m_cameraName = std::move(name);
    }
}

CPlaybackStreamClientAdapter::~CPlaybackStreamClientAdapter()
{
    // The stream is unregistered, waiting for a slot under way, before the controller detaches all
    // streams.
    DetachStream();
    if (m_controller != nullptr)
        m_controller->DetachAllStreams();
}

void CPlaybackStreamClientAdapter::DetachStream()
{
    if (m_stream == nullptr)
        return;
    m_stream->UnregisterReceiver(this, true);
    m_stream = nullptr;
}

void CPlaybackStreamClientAdapter::SetQueueByteCap(size_t bytes)
{
    QMutexLocker lock(&m_frameLock);
    m_queue.SetByteCap(bytes);
}

void CPlaybackStreamClientAdapter::GetFrameSize(int& width, int& height)
{
    QMutexLocker lock(&m_frameLock);
    width = m_lastWidth;
    height = m_lastHeight;
}

void CPlaybackStreamClientAdapter::SetStreamValue(int value)
{
    if (m_stream != nullptr)
        m_stream->SetPlayerOption(value);
}

bool CPlaybackStreamClientAdapter::StartPlayback(const CFileDateTime& start, const CFileDateTime& end,
                                                 std::vector<PlaybackClipEntry>& clips, XaspStreamFormat& format)
{
    // Stream kinds other than 0 and 1 report success and do nothing; GetFrame returns 1 for them.
    if (m_streamKind != 0 && m_streamKind != 1)
        return true;
    if (!HasPlayer())
        return false;
    // Attached once: a later start keeps the stream it has.
    if (m_stream == nullptr) {
        m_stream = m_controller->AttachStream(m_camera, m_streamKind);
        if (m_stream != nullptr) {
            m_stream->RegisterReceiver(this, kVideoSlot, kAudioSlot, kErrorSlot);
            m_stream->SetPlayerOption(0);
        }
    }
    // The range is converted to the controller's time by subtracting m_timeBias.
    m_controller->SetTimeRange(true, start.GetTicks() - m_timeBias, end.GetTicks() - m_timeBias);
    int64_t milliseconds = 0;
    // Offset 0 means the range start; when no picture is found there, SeekToTime tries later
    // recording starts.
    if (SeekToTime(milliseconds)) {
        PlaybackClipEntry clip;
        clip.serverType = "Brannic";
        clip.start = start;
        clip.end = end;
        clips.push_back(std::move(clip));
        // A record with an empty name; *m_slot becomes 1 when a picture was reached and 0
        // otherwise.
        FillFormatRecord({}, format);
        if (m_slot != nullptr)
            *m_slot = 1;
    } else if (m_slot != nullptr) {
        *m_slot = 0;
    }
    return true;
}

int CPlaybackStreamClientAdapter::GetFrame(std::vector<uint8_t>& buffer, PlaybackPacketInfo& info,
                                           std::vector<uint32_t>& times, std::string& name, uint32_t& deviceId,
                                           XaspStreamFormat& format)
{
    // Returns 1 for no frame and 0 when buffer, info, times, name, deviceId and format hold one.
    if ((m_streamKind != 0 && m_streamKind != 1) || !HasPlayer() || !m_controller->IsWithinTimeRange())
        return 1;
    QMutexLocker lock(&m_frameLock);
    if (m_paused)
        return 1;
    // Waits only when no seek has just filled the queue and no picture is queued. The wait
    // releases m_frameLock so that the signals can push.
    if (!m_seekFilled && !m_queue.HasPictures())
        m_frameCondition.wait(&m_frameLock, kFrameWaitMs);
    // m_seekFilled counts once, so the next call waits again when the queue is empty.
    m_seekFilled = false;
    if (!m_queue.HasPictures())
        return 1;
    if (!BuildFramePacket(info, buffer, times))
        return 1;
    name = m_cameraName;
    deviceId = static_cast<uint32_t>(m_cameraDeviceId);
    // Unlocked first, because FillFormatRecord locks m_frameLock again through GetFrameSize.
    lock.unlock();
    FillFormatRecord(m_cameraName, format);
    return 0;
}

bool CPlaybackStreamClientAdapter::BuildFramePacket(PlaybackPacketInfo& info, std::vector<uint8_t>& buffer,
                                                    std::vector<uint32_t>& times)
{
    // Runs with m_frameLock held by GetFrame.
    bool enabled = false;
    time64_t rangeStart = 0;
    time64_t rangeEnd = 0;
    m_controller->GetTimeRange(&enabled, &rangeStart, &rangeEnd);
    const QueuedVideoFrame* picture = nullptr;
    std::vector<const QueuedAudioPacket*> audio;
    if (!m_queue.PopVideo(picture, audio))
        return false;
    // Example: a 5000-byte picture with two 320-byte audio packets needs 12 + 5000 + 2 × (12 +
    // 320) = 5676 bytes.
    size_t total = kSubFrameHeader + static_cast<size_t>(picture->length);
    for (const QueuedAudioPacket* packet : audio)
        total += kSubFrameHeader + static_cast<size_t>(packet->length);
    if (buffer.size() < total) {
        // The buffer only grows, by doubling; a capacity of 0 counts as 1.
        size_t capacity = buffer.empty() ? 1 : buffer.size();
        while (capacity < total)
            capacity *= 2;
        try {
            buffer.resize(capacity);
        } catch (const std::bad_alloc&) {
        }
    }
    if (buffer.size() < total)
        return false;
    info.totalLength = static_cast<uint32_t>(total);
    info.videoCount = 1;
    info.audioCount = static_cast<uint8_t>(audio.size());
    info.reserved = 0;
    // Milliseconds from the start of the controller's range.
    info.time = static_cast<uint32_t>((picture->time - rangeStart) / kTicksPerMillisecond);
    uint8_t* at = buffer.data();
    // Audio sub-frames come first, then the picture, whose value field carries its gap in
    // milliseconds.
    for (const QueuedAudioPacket* packet : audio)
        at += PutSubFrame(at, static_cast<uint16_t>(packet->type), 0, packet->data.get(), packet->length);
    PutSubFrame(at, picture->key != 0 ? kKeyPictureType : kOtherPictureType, static_cast<uint32_t>(picture->gap),
                picture->data.get(), picture->length);
    times.push_back(info.time);
    m_queue.DropFirst();
    return true;
}

bool CPlaybackStreamClientAdapter::SeekToTime(int64_t& milliseconds)
{
    if (!HasPlayer())
        return false;
    bool enabled = false;
    time64_t rangeStart = 0;
    time64_t rangeEnd = 0;
    m_controller->GetTimeRange(&enabled, &rangeStart, &rangeEnd);
    // target = milliseconds × kTicksPerMillisecond + range start, so 0 means the range start
    // itself; a target of 0 fails at once.
    const int64_t target = milliseconds * kTicksPerMillisecond + rangeStart;
    if (target == 0)
        return false;
    if (SeekTo(target))
        return true;

    // Logs are kept per date. The wait, of up to kLogWaitMs, happens only when no stored date is
    // on or after the target's date, and OnRecordingLogsReceived ends it early.
    const QDate date = DateOfTicks(target);
    QMutexLocker lock(&m_logLock);
    if (m_logs.empty() || m_logs.rbegin()->first < date) {
        m_awaitedDate = date;
        m_logCondition.wait(&m_logLock, kLogWaitMs);
        m_awaitedDate = QDate();
    }
    // Tries recording starts strictly after the target and before the range end, from the target's
    // date onward. On success, milliseconds is rewritten to that start's offset from the range
    // start.
    for (auto day = m_logs.lower_bound(date); day != m_logs.end(); ++day) {
        for (const SRecordingLogEntry& entry : day->second) {
            const int64_t start = entry.start;
            if (start > target && start < rangeEnd && SeekTo(start)) {
                milliseconds = (start - rangeStart) / kTicksPerMillisecond;
                return true;
            }
        }
    }
    return false;
}

bool CPlaybackStreamClientAdapter::SeekTo(int64_t target)
{
    // m_frameLock is held throughout, and each wait releases it so that the stream's signals can
    // fill the queue.
    QMutexLocker lock(&m_frameLock);
    m_queue.Clear();
    // Suspended while seeking unless already paused; playback resumes below only when a picture
    // arrived and the adapter is not paused.
    if (!m_paused)
        m_controller->Suspend();
    m_controller->Seek(target);
    // A wake without a queued picture (an error, or a picture the queue refused) leads to at most
    // kStepRounds single steps; a timeout leads to none.
    if (m_frameCondition.wait(&m_frameLock, kFrameWaitMs) && !m_queue.HasPictures()) {
        const int handle = m_stream != nullptr ? m_stream->GetSessionHandle() : 0;
        for (int round = 0; round < kStepRounds; ++round) {
            m_controller->StepForward(handle);
            if (m_frameCondition.wait(&m_frameLock, kStepWaitMs) && m_queue.HasPictures())
                break;
        }
    }
    // Tells the next GetFrame not to wait, since the seek already queued a picture.
    m_seekFilled = m_queue.HasPictures();
    if (m_seekFilled && !m_paused)
        m_controller->PlayForward();
    return m_seekFilled;
}

void CPlaybackStreamClientAdapter::Play()
{
    if (m_controller == nullptr)
        return;
    {
        QMutexLocker lock(&m_frameLock);
        m_paused = false;
        // Cleared so that the next GetFrame waits if the queue is empty.
        m_seekFilled = false;
    }
    m_controller->PlayForward();
}

void CPlaybackStreamClientAdapter::Pause()
{
    if (m_controller == nullptr)
        return;
    {
        QMutexLocker lock(&m_frameLock);
        // GetFrame returns 1 while paused.
        m_paused = true;
        m_seekFilled = false;
    }
    m_controller->Suspend();
}

bool CPlaybackStreamClientAdapter::SetMute(int flag)
{
    if (!HasPlayer() || m_stream == nullptr)
        return false;
    // Any non-zero flag turns the audio off.
    m_stream->EnableAudio(flag == 0);
    return true;
}

void CPlaybackStreamClientAdapter::FillFormatRecord(const std::string& name, XaspStreamFormat& format)
{
    const std::string fourcc = FourccFromCodecName(m_stream != nullptr ? m_stream->GetCodecName() : QString());
    int width = 0;
    int height = 0;
    GetFrameSize(width, height);
    uint8_t* bytes = format.bytes;
    // FourccFromCodecName always returns four characters.
    std::memcpy(bytes, fourcc.data(), 4);
    PutU16(bytes + 4, 2);
    PutU16(bytes + 6, static_cast<uint16_t>(width));
    PutU16(bytes + 8, static_cast<uint16_t>(height));
    std::memset(bytes + kFormatNameOffset, 0, kFormatNameBytes);
    // The name is cut to 47 bytes so that the last byte stays 0; format.size only grows, to at
    // least 64.
    std::memcpy(bytes + kFormatNameOffset, name.data(), std::min(name.size(), kFormatNameBytes - 1));
    format.size = std::max<uint32_t>(format.size, kFormatNameOffset + kFormatNameBytes);
}

void CPlaybackStreamClientAdapter::OnRecordingLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                                                           const QList<SRecordingLogEntry>& logs)
{
    // Logs for another server or device are ignored.
    if (serverId != m_serverId || m_camera == nullptr || deviceId != m_camera->GetDeviceId())
        return;
    QMutexLocker lock(&m_logLock);
    m_logs[date] = logs;
    // Logs replace any earlier set for that date. Only logs for the awaited date or a later one
    // wake SeekToTime.
    if (m_awaitedDate.isValid() && !(date < m_awaitedDate))
        m_logCondition.wakeOne();
}

void CPlaybackStreamClientAdapter::ResetLogs()
{
    QMutexLocker lock(&m_logLock);
    m_logs.clear();
}

void CPlaybackStreamClientAdapter::OnVideoUpdated(time64_t time, SysUtils::RefcntPointer data, int length, int width,
                                                  int height, IPBPlayer::frameInfo info, IStreamClient*)
{
    {
        QMutexLocker lock(&m_frameLock);
        // The size is recorded even for pictures the queue refuses.
        m_lastWidth = width;
        m_lastHeight = height;
        m_queue.PushVideo(time, width, height, info.startFlag != 0, static_cast<const uint8_t*>(data.Data()),
                          length);
        // Wakes on every picture, queued or not, which SeekTo relies on to decide whether to step.
        m_frameCondition.wakeOne();
    }
    data.Reset();
    info.object.Reset();
}

void CPlaybackStreamClientAdapter::OnAudioUpdated(time64_t time, char* data, int length, int bitsPerSample,
                                                  int samplesPerSecond, int channels, IStreamClient*)
{
    const int type = AudioFormatCode(bitsPerSample, samplesPerSecond, channels);
    // Unsupported formats are dropped before locking, and no waiter is woken.
    if (type == 0)
        return;
    QMutexLocker lock(&m_frameLock);
    m_queue.PushAudio(time, type, bitsPerSample, samplesPerSecond, channels, reinterpret_cast<const uint8_t*>(data),
                      length);
}

void CPlaybackStreamClientAdapter::OnError(IStreamClient::ErrorType, IStreamClient*)
{
    QMutexLocker lock(&m_frameLock);
    // Ends a waiting GetFrame or SeekTo early; the waiter finds no new picture and acts on that.
    m_frameCondition.wakeOne();
}
