// The talk-audio encoder library: G.711 mu-law / A-law (kind 5, "Type" 0 / 1)
// and G.726 (kind 7, "Bitrate" 16, 24, 32 or 40 kbit/s), each over the
// libavcodec encoder of that codec. Input is PCM s16le, 8 kHz, mono.
//
// A libavcodec context is opened on the first Encode after a parameter
// changed and kept: G.726 is adaptive, so its state runs on from one buffer
// to the next. Its encoder writes whole bytes per frame, so only a multiple
// of the samples that fill whole bytes goes in per call; the rest waits for
// the next call.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include "agent/api/XaAudioCodec.h"

#define XA_AUDIO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kKindG711 = 5;
constexpr int kKindG726 = 7;
constexpr int kSampleRate = 8000;

class AudioEncoder final : public IXaAudioCodecEncoder {
public:
    explicit AudioEncoder(int kind) : m_kind(kind) {}
    ~AudioEncoder() { Close(); }
    AudioEncoder(const AudioEncoder&) = delete;
    AudioEncoder& operator=(const AudioEncoder&) = delete;

    int GetKind() const override { return m_kind; }

    void SetParameter(const char* name, int value) override
    {
        if (name == nullptr)
            return;
        const std::string key(name);
        if (m_kind == kKindG711 && key == "Type" && (value == 0 || value == 1)) {
            m_type = value;
            Close();
        } else if (m_kind == kKindG726 && key == "Bitrate" && value >= 16 && value <= 40 && value % 8 == 0) {
            m_bitrate = value;
            Close();
        }
    }

    int Encode(const unsigned char* input, int inputBytes, unsigned char* output, int* outputBytes) override
    {
        if (outputBytes == nullptr || inputBytes < 0 || inputBytes % 2 != 0 || (inputBytes > 0 && !input) ||
            *outputBytes < 0 || (*outputBytes > 0 && !output))
            return -1;
        if (!m_context && !Open())
            return -2;
        const size_t held = m_pending.size();
        m_pending.resize(held + static_cast<size_t>(inputBytes / 2));
        if (inputBytes > 0)
            std::memcpy(m_pending.data() + held, input, static_cast<size_t>(inputBytes));
        // Whole bytes only: G.726 at b bits a sample fills a byte every
        // 8 / gcd(8, b) samples.
        const int bits = m_kind == kKindG726 ? m_bitrate / 8 : 8;
        const int group = bits % 2 != 0 ? 8 : bits % 4 != 0 ? 4 : bits % 8 != 0 ? 2 : 1;
        const int samples = static_cast<int>(m_pending.size()) / group * group;
        const int needed = samples * bits / 8;
        if (needed > *outputBytes) {
            m_pending.resize(held);
            return -3;
        }
        int written = 0;
        if (samples > 0) {
            const int result = EncodeSamples(samples, output, *outputBytes, &written);
            if (result != 0) {
                m_pending.resize(held);
                return result;
            }
            m_pending.erase(m_pending.begin(), m_pending.begin() + samples);
        }
        *outputBytes = written;
        return 0;
    }

private:
    bool Open()
    {
        const AVCodecID id = m_kind == kKindG726 ? AV_CODEC_ID_ADPCM_G726
                             : m_type == 1      ? AV_CODEC_ID_PCM_ALAW
                                                : AV_CODEC_ID_PCM_MULAW;
        const AVCodec* codec = avcodec_find_encoder(id);
        if (!codec)
            return false;
        m_context = avcodec_alloc_context3(codec);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_context || !m_frame || !m_packet) {
            Close();
            return false;
        }
        m_context->sample_rate = kSampleRate;
        m_context->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&m_context->ch_layout, 1);
        m_context->bit_rate = static_cast<int64_t>(m_bitrate) * 1000;
        if (avcodec_open2(m_context, codec, nullptr) < 0) {
            Close();
            return false;
        }
        m_fixedFrame = !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
        m_pending.clear();
        return true;
    }

    void Close()
    {
        avcodec_free_context(&m_context);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        m_pending.clear();
    }

    int EncodeSamples(int samples, unsigned char* output, int room, int* written)
    {
        // One frame per call: a codec of fixed frame size is told this
        // call's size, so that no frame counts as the stream's short last
        // one.
        if (m_fixedFrame)
            m_context->frame_size = samples;
        av_frame_unref(m_frame);
        m_frame->nb_samples = samples;
        m_frame->format = AV_SAMPLE_FMT_S16;
        m_frame->sample_rate = kSampleRate;
        if (av_channel_layout_copy(&m_frame->ch_layout, &m_context->ch_layout) < 0 ||
            av_frame_get_buffer(m_frame, 0) < 0)
            return -4;
        std::memcpy(m_frame->data[0], m_pending.data(), static_cast<size_t>(samples) * 2);
        if (avcodec_send_frame(m_context, m_frame) < 0)
            return -5;
        for (;;) {
            const int got = avcodec_receive_packet(m_context, m_packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return 0;
            if (got < 0)
                return -6;
            if (m_packet->size > room - *written) {
                av_packet_unref(m_packet);
                return -3;
            }
            std::memcpy(output + *written, m_packet->data, static_cast<size_t>(m_packet->size));
            *written += m_packet->size;
            av_packet_unref(m_packet);
        }
    }

    int m_kind;
    int m_type = 0;
    int m_bitrate = 16;
    bool m_fixedFrame = false;
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    std::vector<int16_t> m_pending;
};

} // namespace

XA_AUDIO_EXPORT IXaAudioCodecEncoder* CreateAudioEncoder(int kind)
{
    if (kind != kKindG711 && kind != kKindG726)
        return nullptr;
    return new AudioEncoder(kind);
}

XA_AUDIO_EXPORT void ReleaseAudioEncoder(IXaAudioCodecEncoder** encoder)
{
    if (encoder == nullptr || *encoder == nullptr)
        return;
    delete static_cast<AudioEncoder*>(*encoder);
    *encoder = nullptr;
}
