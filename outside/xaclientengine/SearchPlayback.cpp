/*
 * Plays a canned clip for a search request. Start finds the canned search for the item's session,
 * registers a SearchRun under a fresh positive handle and starts its thread. The run decodes the
 * clip with libavformat and libavcodec and times each picture from the clip start. It skips
 * pictures before the range, scales those inside it to a grey picture of the requested size, and
 * hands each to the frame callback. A status code goes out when the range or clip ends, a scripted
 * error comes due, or decoding fails. Stop and the destructor take runs out of the map under the
 * lock and end them outside it.
 */
#include "outside/xaclientengine/SearchPlayback.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QtGlobal>

#include <string>
#include <thread>
#include <vector>

#include "outside/xaclientengine/CannedScript.h"
#include "outside/xaclientengine/EngineObjects.h"

namespace xaengine {

namespace {

// Engine time counts 10,000,000 ticks a second, so half a second is 5,000,000 ticks.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int kDefaultWidth = 352;
constexpr int kDefaultHeight = 240;
// A requested side outside 1 to 4096 falls back to the default, so a value0 of 0 gives a width of
// 352.
constexpr int kLargestSide = 4096;
// Pictures a second of a stream that tells no rate.
constexpr int kDefaultRate = 25;

// libav objects of one decoding, freed together.
struct Decoding {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;

    // The destructor frees every member however far Open got; each libav free function used here
    // accepts a null object.
    ~Decoding()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool Open(const std::string& file)
    {
        if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
            return false;
        if (avformat_find_stream_info(format, nullptr) < 0)
            return false;
        const AVCodec* decoder = nullptr;
        // The chosen stream's index is kept so that Run can drop packets of other streams.
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream < 0 || decoder == nullptr)
            return false;
        codec = avcodec_alloc_context3(decoder);
        if (codec == nullptr || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0)
            return false;
        codec->thread_count = 1;
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        return avcodec_open2(codec, decoder, nullptr) >= 0 && packet != nullptr && frame != nullptr;
    }
};

} // namespace

// One running playback.
class SearchRun {
public:
    SearchRun(const SExportItem& item, CannedSearch search, SearchFrameCallback frame, void* frameContext,
              SearchStatusCallback status, void* statusContext)
        : m_search(std::move(search)), m_frame(frame), m_frameContext(frameContext), m_status(status),
          m_statusContext(statusContext)
    {
        // Both range ends are inclusive: Hand skips pictures before m_start and ends at the first
        // picture after m_end.
        m_start = item.start;
        m_end = item.end;
        m_width = item.value0 > 0 && item.value0 <= kLargestSide ? item.value0 : kDefaultWidth;
        m_height = item.value1 > 0 && item.value1 <= kLargestSide ? item.value1 : kDefaultHeight;
    }

    // The thread holds its own shared pointer, so the run outlives its removal from the map by
    // Stop.
    void Begin(std::shared_ptr<SearchRun> self)
    {
        m_thread = std::thread([self] { self->Run(); });
    }
    // No callback starts after this; waits for the thread unless called from
    // one of its callbacks.
    void End()
    {
        // Setting the flag first stops both the Run loop and Report before the join.
        m_stopping.store(true);
        JoinUnlessSelf(m_thread);
    }

private:
    void Report(int code)
    {
        if (m_status != nullptr && !m_stopping.load())
            m_status(code, m_statusContext);
    }

    // The picture's time from the start of the clip in ticks. A picture
    // without a time stamp (those of a raw elementary stream carry none) is
    // timed at the stream's rate, one picture after the one before it; the
    // rate is what the stream's headers give, else 25 a second, as the
    // demuxer takes it.
    int64_t ClipTime(const AVFrame* picture, const AVStream* stream)
    {
        // With a time base of 1/90000, a start_time of 0 and a pts of 45000, the picture is at
        // 5,000,000 ticks.
        int64_t pts = picture->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE) {
            if (stream->start_time != AV_NOPTS_VALUE)
                pts -= stream->start_time;
            m_timed = av_rescale_q(pts, stream->time_base, AVRational{1, kTicksPerSecond});
            // The counter is reset to 1 so that the next untimed picture falls one frame after
            // this one.
            m_untimed = 1;
            return m_timed;
        }
        // r_frame_rate is tried first, then avg_frame_rate, then 25. At 25 a second, untimed
        // pictures after a timed one at T fall at T+400,000, then T+800,000. With no timed picture
        // at all, the first one lands at 0.
        AVRational rate = stream->r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0)
            rate = stream->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0)
            rate = AVRational{kDefaultRate, 1};
        return m_timed + av_rescale_q(m_untimed++, av_inv_q(rate), AVRational{1, kTicksPerSecond});
    }

    // Ends the playback at the end of the clip or of the range: status 9
    // after pictures of the range, 4 when none of them was in it.
    void Finish()
    {
        if (m_count == 0) {
            qWarning("xaclientengine: search playback found no picture of the range in %s", m_search.file.c_str());
            Report(SearchStatus::kNoRecording);
            return;
        }
        Report(SearchStatus::kRangeEnded);
    }

    // Answers false once the playback is to end.
    bool Hand(const AVFrame* picture, std::vector<uint8_t>& luma, Decoding& decoding)
    {
        const time64_t time = m_clipStart + ClipTime(picture, decoding.format->streams[decoding.stream]);
        if (time > m_end) {
            Finish();
            return false;
        }
        if (time < m_start)
            return true;
        // The cached context is reused while sizes and formats match. Its GRAY8 output is a single
        // luma plane of width times height bytes, with a stride of m_width.
        decoding.scaler = sws_getCachedContext(decoding.scaler, picture->width, picture->height,
                                               static_cast<AVPixelFormat>(picture->format), m_width, m_height,
                                               AV_PIX_FMT_GRAY8, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (decoding.scaler == nullptr) {
            Report(SearchStatus::kDecodeFailed);
            return false;
        }
        uint8_t* planes[4] = {luma.data(), nullptr, nullptr, nullptr};
        int strides[4] = {m_width, 0, 0, 0};
        sws_scale(decoding.scaler, picture->data, picture->linesize, 0, picture->height, planes, strides);
        // This check comes after scaling, so that no frame callback starts once End has begun.
        if (m_stopping.load())
            return false;
        if (m_frame != nullptr) {
            SSearchFrameInfo info;
            info.width = m_width;
            info.height = m_height;
            m_frame(time, MakeHolder(luma.data(), luma.size()), info, m_frameContext);
        }
        ++m_count;
        // With errorAfterFrames 3, the scripted code is reported after the third picture of the
        // range and playback ends. The case of 0 is handled in Run.
        if (m_search.errorCode && m_count >= m_search.errorAfterFrames) {
            Report(*m_search.errorCode);
            return false;
        }
        return true;
    }

    void Run()
    {
        Decoding decoding;
        if (!decoding.Open(m_search.file)) {
            qWarning("xaclientengine: search playback cannot decode %s", m_search.file.c_str());
            Report(SearchStatus::kOpenFailed);
            return;
        }
        // Without a scripted clip start, the clip's first picture is placed at the start of the
        // range.
        m_clipStart = m_search.start.value_or(m_start);
        if (m_search.errorCode && m_search.errorAfterFrames == 0) {
            Report(*m_search.errorCode);
            return;
        }
        // One buffer serves every picture, sized for the requested output.
        std::vector<uint8_t> luma(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
        bool going = true;
        bool draining = false;
        while (going && !m_stopping.load()) {
            if (!draining) {
                const int read = av_read_frame(decoding.format, decoding.packet);
                // At the end of input, a null packet puts the decoder into draining, and from then
                // on frames are only received.
                if (read < 0) {
                    draining = true;
                    avcodec_send_packet(decoding.codec, nullptr);
                } else {
                    const bool ours = decoding.packet->stream_index == decoding.stream;
                    // Packets of other streams count as sent, and EAGAIN is not treated as a
                    // failure.
                    const int sent = ours ? avcodec_send_packet(decoding.codec, decoding.packet) : 0;
                    av_packet_unref(decoding.packet);
                    if (sent < 0 && sent != AVERROR(EAGAIN)) {
                        Report(SearchStatus::kDecodeFailed);
                        return;
                    }
                }
            }
            // Every frame the decoder has ready is taken before the next packet is read.
            for (;;) {
                const int received = avcodec_receive_frame(decoding.codec, decoding.frame);
                if (received == AVERROR(EAGAIN))
                    break;
                // EOF comes only after draining, so the clip ended inside the range, or with
                // nothing in it.
                if (received == AVERROR_EOF) {
                    Finish();
                    going = false;
                    break;
                }
                if (received < 0) {
                    Report(SearchStatus::kDecodeFailed);
                    going = false;
                    break;
                }
                going = Hand(decoding.frame, luma, decoding);
                av_frame_unref(decoding.frame);
                if (!going)
                    break;
            }
        }
    }

    const CannedSearch m_search;
    const SearchFrameCallback m_frame;
    void* const m_frameContext;
    const SearchStatusCallback m_status;
    void* const m_statusContext;
    time64_t m_start = 0;
    time64_t m_end = 0;
    time64_t m_clipStart = 0;
    int m_width = kDefaultWidth;
    int m_height = kDefaultHeight;
    // Pictures of the range handed out.
    int64_t m_count = 0;
    // The time of the last picture with a time stamp (0 before any) and the
    // place after it of the next picture without one.
    int64_t m_timed = 0;
    int64_t m_untimed = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

SearchPlayback::~SearchPlayback()
{
    // The runs are swapped out under the lock, then ended without it, since End may wait for a
    // thread.
    std::map<int, std::shared_ptr<SearchRun>> runs;
    {
        const std::lock_guard lock(m_lock);
        runs.swap(m_runs);
    }
    for (auto& [handle, run] : runs)
        run->End();
}

// Start returns the new handle, or 0 when handle is null or the session has no canned search.
int SearchPlayback::Start(int* handle, SExportItem item, int, SearchFrameCallback frame, void* frameContext,
                          SearchStatusCallback status, void* statusContext)
{
    if (handle == nullptr)
        return 0;
    *handle = 0;
    CannedSearch search;
    std::string error;
    if (!FindCannedSearch(item.session, search, error)) {
        qWarning("xaclientengine: search playback refused: %s", error.c_str());
        return 0;
    }
    auto run = std::make_shared<SearchRun>(item, std::move(search), frame, frameContext, status, statusContext);
    {
        const std::lock_guard lock(m_lock);
        *handle = m_nextHandle++;
        // The next handle is kept positive, because 0 marks no run.
        if (m_nextHandle <= 0)
            m_nextHandle = 1;
        m_runs.emplace(*handle, run);
    }
    // The thread starts only after the run is registered and the lock is released.
    run->Begin(run);
    return *handle;
}

void SearchPlayback::Stop(int* handle)
{
    if (handle == nullptr || *handle == 0)
        return;
    std::shared_ptr<SearchRun> run;
    {
        const std::lock_guard lock(m_lock);
        const auto found = m_runs.find(*handle);
        if (found != m_runs.end()) {
            run = found->second;
            m_runs.erase(found);
        }
    }
    *handle = 0;
    // End runs outside the lock; when called from one of the run's own callbacks, it does not
    // join.
    if (run != nullptr)
        run->End();
}

} // namespace xaengine
