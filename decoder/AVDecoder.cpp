#include "decoder/AVDecoder.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "common/I420Picture.h"
#include "decoder/AudioCodecTables.h"
#include "decoder/DecoderErrorLog.h"
#include "decoder/DecoderSettings.h"
#include "decoder/PictureBufferPool.h"

namespace {

// The Windows build reserved 256 KiB; the thread base raises every thread to
// at least 1 MiB, which libavcodec's decoders need.
constexpr uint32_t kDecoderStackReservation = 0x40000;
constexpr uint32_t kDecoderStopWaitMs = 10000;

// The decoder thread gives way to the render thread and its scale pool. A
// wall of many streams can ask for more decoding than the machine has; at
// equal priority the decoders then crowd out the drawing, the ticks thin
// out and whole ticks' worth of pictures are lost, while a drawing that runs
// first keeps its rate and only the decoding falls behind, each stream alike.
// Batch scheduling (a decoder's wake-up does not preempt the running thread)
// at a nice value this much above the thread's own; lowering the priority
// needs no privilege.
constexpr int kDecoderNiceStep = 10;
constexpr int kLowestNice = 19;

void LowerDecoderThreadPriority()
{
    const sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
    const auto thread = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, std::min(nice + kDecoderNiceStep, kLowestNice));
}

} // namespace

CAVDecoder::CAVDecoder(int channel, const char* threadName, size_t pictureBufferSize)
    : m_channel(channel), m_picture(pictureBufferSize, 0)
{
    SetStackSize(kDecoderStackReservation);
    SetThreadName(threadName);
    m_decodeVideo = !IsVideoDecodingSwitchedOff();
}

CAVDecoder::~CAVDecoder()
{
    StopThread();
    CScopedLock lock(m_queue.Lock());
    m_queue.Clear();
}

void CAVDecoder::StopThread()
{
    if (HasThread())
        PostCommand(kCommandStop);
    WaitAndClose(TakeThread(), kDecoderStopWaitMs);
}

int CAVDecoder::BeginAndRun(int width, int height, uint32_t codecType)
{
    if (!m_binding)
        return 0;
    m_binding->Begin(width, height, codecType);
    if (!HasThread())
        CXaThread::Start();
    return 1;
}

int CAVDecoder::GetVideoSize(int* width, int* height)
{
    if (width != nullptr)
        *width = m_videoWidth;
    if (height != nullptr)
        *height = m_videoHeight;
    return 1;
}

void CAVDecoder::SetTickSource(platform::TickSource clock)
{
    CScopedLock lock(m_queue.Lock());
    m_queue.SetClock(std::move(clock));
}

uint32_t CAVDecoder::Run()
{
    LowerDecoderThreadPriority();
    // While the thread runs the shared picture pool keeps one buffer more.
    struct PoolShare {
        PoolShare() { CPictureBufferPool::Shared().Join(); }
        ~PoolShare() { CPictureBufferPool::Shared().Leave(); }
    } poolShare;
    CInputDataInfo own;
    for (int i = 0; i < 4; ++i)
        m_keyIntervals[i] = 1000;
    m_haveLastKeyStamp = false;
    m_keyIntervalIndex = 0;
    bool idle = false;
    for (;;) {
        if (IsCommandPending(0)) {
            const int code = CommandCode();
            if (code == kCommandDrain) {
                // What was queued when the drain came; items pushed
                // meanwhile belong to a stream that goes on.
                for (int queued = GetQueueCount(); queued > 0 && DecodeNextItem(own); --queued) {
                }
                DeliverHeldPictures();
                Acknowledge(1);
                continue;
            }
            Acknowledge(0);
            if (code == kCommandStop || code == 0) {
                // A stopped decoder keeps its buffer again, so the pool
                // never holds the buffers of decoders that are gone.
                TakeBackPictureBuffer();
                own.ReleaseData();
                return 0;
            }
        }
        // With the queue empty (or no codec yet) the thread sleeps until
        // PushData or a command wakes it; while there is work it goes
        // straight on.
        if (idle)
            WaitForWork();
        // Resting, with the picture buffer lent: a decoder that keeps up
        // with its stream (a few items waiting) lets the pacer hold it here
        // until its last picture is on the screen.
        int queued = 0;
        if (m_pacer != nullptr) {
            CScopedLock lock(m_queue.Lock());
            queued = m_binding ? m_queue.Count() : 0;
        }
        if (queued > 0 && queued <= kMaxPacedBacklog)
            m_pacer(m_channel, m_userContext);
        idle = !DecodeNextItem(own);
    }
}

bool CAVDecoder::DecodeNextItem(CInputDataInfo& item)
{
    int lateness = CInputDataQueue::kOnTime;
    {
        CScopedLock lock(m_queue.Lock());
        if (m_queue.IsEmpty() || !m_binding)
            return false;
        lateness = m_queue.PeekHead(item);
        m_queue.PopHead();
        m_queue.lastTakenArrival = item.arrival;
    }
    TakeBackPictureBuffer();
    DecodeItem(item, lateness);
    LendPictureBuffer();
    return true;
}

int CAVDecoder::Drain()
{
    if (!m_binding || !HasThread())
        return 0;
    return PostCommand(kCommandDrain) == 1 ? 1 : 0;
}

void CAVDecoder::TakeBackPictureBuffer()
{
    if (!m_picture.empty() || m_lentPictureSize == 0)
        return;
    if (!CPictureBufferPool::Shared().Take(m_lentPictureSize, m_picture))
        m_picture.resize(m_lentPictureSize);
    m_lentPictureSize = 0;
}

void CAVDecoder::LendPictureBuffer()
{
    // Only a buffer that came back by exchange: it holds nothing the decoder
    // needs, while a buffer the callback path copies from, or a codec keeps
    // (MxPEG), stays.
    if (!m_pictureExchanged || m_keepPictureBuffer)
        return;
    m_pictureExchanged = false;
    m_lentPictureSize = m_picture.size();
    CPictureBufferPool::Shared().Lend(m_picture);
}

int CAVDecoder::PushData(const uint8_t* payload, int length, uint32_t key, const std::vector<uint32_t>& stamps,
                         bool deliver)
{
    if (m_gateOn) {
        if (m_waitingForKeyFrame && !m_skipKeyFrameWait) {
            SubFrameHeader first;
            if (!ReadSubFrameHeader(payload, length > 0 ? static_cast<size_t>(length) : 0, first) ||
                !IsKeyFrameType(first.type))
                return 0;
            m_waitingForKeyFrame = false;
        }
        // Every queued item counts, audio or video alike.
        if (GetQueueCount() > kMaxQueuedItems) {
            m_waitingForKeyFrame = true;
            return 0;
        }
    }
    {
        CScopedLock lock(m_queue.Lock());
        m_queue.Push(payload, length, key, stamps, &m_pool, deliver);
    }
    WakeBody();
    return 1;
}

int CAVDecoder::Flush()
{
    CScopedLock lock(m_queue.Lock());
    m_queue.Clear();
    m_queue.span = 0;
    m_queue.resetTiming = true;
    return 1;
}

int CAVDecoder::StopDecoding()
{
    if (!m_binding)
        return 0;
    StopThread();
    m_binding->End();
    return 1;
}

int CAVDecoder::Close()
{
    if (!m_binding)
        return 0;
    // The thread uses both; an owner that skipped StopDecoding must not pull
    // them from under it.
    StopThread();
    m_binding->Close();
    m_binding.reset();
    m_audio.reset();
    return 1;
}

int CAVDecoder::SetOption(const char* name, int value)
{
    if (name == nullptr || std::strcmp(name, "Interlace") != 0)
        return 0;
    m_interlace = value;
    return 1;
}

int CAVDecoder::SetCallback(DecodedFrameCallback callback, void* userContext)
{
    m_callback = callback;
    m_userContext = userContext;
    return 1;
}

int CAVDecoder::GetFrameInfo(const uint8_t* payload, int length, PayloadFrameInfo* info)
{
    if (info == nullptr)
        return 0;
    *info = PayloadFrameInfo{};
    SubFrameHeader first;
    if (!ReadSubFrameHeader(payload, length > 0 ? static_cast<size_t>(length) : 0, first))
        return 0;
    info->time = first.time;
    info->isAudio = first.type == kSubFrameTypeAudioProbe;
    info->count = 1;
    return 1;
}

bool CAVDecoder::CountQueuedFrames(int* audio, int* video)
{
    int a = 0, v = 0;
    CScopedLock lock(m_queue.Lock());
    for (const CInputDataInfo& item : m_queue.Items()) {
        SubFrameHeader first;
        if (ReadSubFrameHeader(item.data, static_cast<size_t>(item.size), first) && IsAudioFrameType(first.type))
            ++a;
        else
            ++v;
    }
    if (audio != nullptr)
        *audio = a;
    if (video != nullptr)
        *video = v;
    return true;
}

void CAVDecoder::SetWaitForKeyFrame(bool on)
{
    m_gateOn = on;
    CScopedLock lock(m_queue.Lock());
    m_queue.lateDrop = on;
}

int CAVDecoder::GetAverageFrameInterval()
{
    uint32_t sum = 3;
    for (const auto& interval : m_keyIntervals)
        sum += interval;
    const int average = static_cast<int32_t>(sum) >> 2;
    return average == 0 ? 1000 : average;
}

uint32_t CAVDecoder::GetQueueSpan()
{
    CScopedLock lock(m_queue.Lock());
    return m_queue.span;
}

int CAVDecoder::GetQueueCount()
{
    CScopedLock lock(m_queue.Lock());
    return m_queue.Count();
}

uint32_t CAVDecoder::GetQueuedVideoTime(int* count)
{
    uint32_t total = 0;
    int n = 0;
    CScopedLock lock(m_queue.Lock());
    for (const CInputDataInfo& item : m_queue.Items()) {
        SubFrameHeader first;
        if (!ReadSubFrameHeader(item.data, static_cast<size_t>(item.size), first) || IsAudioFrameType(first.type))
            continue;
        total += first.time;
        ++n;
    }
    if (count != nullptr)
        *count = n;
    return total;
}

bool CAVDecoder::NextSubFrame(CInputDataInfo& item, size_t position, SubFrameHeader& header, const char* tag)
{
    const size_t size = item.data != nullptr && item.size > 0 ? static_cast<size_t>(item.size) : 0;
    if (position >= size)
        return false;
    const size_t remaining = size - position;
    uint8_t* at = item.data + position;
    if (!ReadSubFrameHeader(at, remaining, header)) {
        WriteDecoderErrorLog(at, static_cast<int>(remaining),
                             "Sub-frame header cut short>>%s:left=%zu,bKey=%d\n", tag, remaining,
                             static_cast<int>(item.bKey));
        return false;
    }
    if (!SubFrameFits(header, remaining)) {
        WriteDecoderErrorLog(at, static_cast<int>(remaining),
                             "Sub-frame runs past the payload>>%s:p_sz=%u,p_type=%u,time=%u,left=%zu,bKey=%d\n", tag,
                             header.size, header.type, header.time, remaining, static_cast<int>(item.bKey));
        return false;
    }
    WriteLe16(at, kSubFrameMarker);
    header.marker = kSubFrameMarker;
    return true;
}

uint32_t CAVDecoder::PictureStamp(const CInputDataInfo& item, size_t index)
{
    if (index < item.stamps.size())
        return item.stamps[index];
    return item.stamps.empty() ? 0 : item.stamps.back();
}

void CAVDecoder::Deliver(const uint8_t* data, int size, const DecodedFrameInfo& info, int channels, int rate,
                         const CInputDataInfo& item)
{
    if (item.deliver && m_callback != nullptr)
        m_callback(m_channel, data, size, &info, channels, rate, m_userContext);
}

void CAVDecoder::DeliverPicture(const DecodedFrameInfo& info, const CInputDataInfo& item)
{
    if (!item.deliver)
        return;
    const size_t size = GetI420BufferSize(info.words[DecodedFrameInfo::kWidth], info.words[DecodedFrameInfo::kHeight]);
    if (m_taker != nullptr && !m_keepPictureBuffer && m_picture.size() >= size) {
        // The buffer goes as it is and comes back in the picture's size; a
        // larger picture makes it grow again at its key picture.
        m_picture.resize(size);
        if (m_taker(m_channel, m_picture, info, m_userContext)) {
            if (m_picture.empty()) {
                // Nothing came back (the store's picture was on show): the
                // next picture takes a buffer of this size from the pool.
                m_pictureExchanged = false;
                m_lentPictureSize = size;
                return;
            }
            m_pictureExchanged = true;
            // A receiver that broke the exchange leaves a buffer to be sized.
            if (m_picture.size() != size)
                m_picture.resize(size);
            return;
        }
    }
    Deliver(m_picture.data(), static_cast<int>(size), info, 0, 0, item);
}

bool CAVDecoder::IsWholePicture(int length, int width, int height) const
{
    const size_t pictureSize = GetI420BufferSize(width, height);
    return length != 0 && IsPictureSizeAllowed(width, height) && static_cast<size_t>(length) >= pictureSize &&
           m_picture.size() >= pictureSize;
}

DecodedFrameInfo CAVDecoder::PictureInfo(uint32_t width, uint32_t height, uint32_t rate, uint32_t stamp)
{
    DecodedFrameInfo info;
    info.words[DecodedFrameInfo::kKind] = 1;
    info.words[DecodedFrameInfo::kWidth] = width;
    info.words[DecodedFrameInfo::kHeight] = height;
    info.words[DecodedFrameInfo::kFrameRate] = rate;
    info.words[DecodedFrameInfo::kStamp] = stamp;
    return info;
}

void CAVDecoder::DecodeAudioSubFrame(const uint8_t* bytes, uint32_t size, uint32_t type, const CInputDataInfo& item,
                                     size_t pictureIndex, AudioRules rules)
{
    if (rules.honourDecodeAudio && !m_decodeAudio)
        return;
    if (!m_audio || type != m_audioType) {
        AudioCodecParams params;
        AudioTypeToCodecParams(type, params);
        m_audioType = type;
        m_audio = std::make_unique<CXaAudioDecompressor>(params.kind);
        for (const AudioCodecParam& param : params.params)
            m_audio->SetParam(param.name, param.value);
        m_audio->Begin(params.channels, params.bits, params.rate);
        m_audioChannels = params.channels;
        m_audioBits = params.bits;
        m_audioRate = params.rate;
    }
    int length = static_cast<int>(m_picture.size());
    int extra = -1;
    if (!m_audio->Decompress(bytes, static_cast<int>(size), m_picture.data(), &length, &extra))
        return;
    if (length <= 0 && !rules.deliverEmpty)
        return;
    DecodedFrameInfo info;
    info.words[DecodedFrameInfo::kKind] = 0;
    info.words[DecodedFrameInfo::kBits] = m_audioBits;
    info.words[DecodedFrameInfo::kStamp] = pictureIndex < item.stamps.size() ? item.stamps[pictureIndex] : 0;
    Deliver(m_picture.data(), length > 0 ? length : 0, info, static_cast<int>(m_audioChannels),
            static_cast<int>(m_audioRate), item);
}

void CAVDecoder::RecordKeyFrameInterval(const CInputDataInfo& item)
{
    if (item.bKey == 0 || item.stamps.empty())
        return;
    const uint32_t stamp = item.stamps.front();
    if (!m_haveLastKeyStamp) {
        m_haveLastKeyStamp = true;
        m_lastKeyStamp = stamp;
        return;
    }
    if (stamp <= m_lastKeyStamp)
        return;
    m_keyIntervals[m_keyIntervalIndex] = stamp - m_lastKeyStamp;
    m_keyIntervalIndex = (m_keyIntervalIndex + 1) % 4;
    m_lastKeyStamp = stamp;
}
