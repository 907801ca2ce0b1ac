/*
 * Wraps one libavcodec audio decoder per codec object. Create accepts only the kinds in
 * IsKnownKind, and SetParam records name/value pairs that Begin later reads to choose the decoder
 * and its coded bit width, so parameters must be set before Begin to take effect. Decompress
 * copies each input into a padded buffer and may split it into frames with a libavcodec parser. It
 * hands each piece to DecodePacket, and AppendFrame turns every decoded frame into interleaved
 * signed 16-bit bytes, converting through libswresample when needed. The bytes collect in
 * m_decoded and are copied out only when the caller's buffer can hold all of them.
 */
#include "outside/XaCodecMC/AudioCodec.h"

#include <algorithm>
#include <cstring>

#include "outside/XaCodecMC/XaCodecMC.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace xacodec {

namespace {

// Size of the name buffer GetParam writes into, terminator included. SetParam refuses names this
// long or longer, so every stored name fits whole.
constexpr size_t kParamNameSize = 256;

// Must list the same kinds as Begin's switch, since Create builds no object for any other kind.
bool IsKnownKind(int kind)
{
    switch (kind) {
    case 1: case 2: case 5: case 7: case 10: case 15: case 16:
        return true;
    default:
        return false;
    }
}

} // namespace

AudioCodec* AudioCodec::Create(int kind)
{
    return IsKnownKind(kind) ? new AudioCodec(kind) : nullptr;
}

AudioCodec::~AudioCodec()
{
    CloseDecoder();
}

// Releases everything Begin allocated. The libav free calls null their pointers, so calling this
// twice or before Begin does nothing further. Resetting m_swrFormat makes AppendFrame build a new
// resampler.
void AudioCodec::CloseDecoder()
{
    swr_free(&m_swr);
    if (m_parser != nullptr) {
        av_parser_close(m_parser);
        m_parser = nullptr;
    }
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_context);
    m_swrFormat = -1;
}

void AudioCodec::GetInfo(int* kind, int* bits, int* rate, int* channels) const
{
    *kind = m_kind;
    *bits = m_bits;
    *rate = m_rate;
    *channels = m_channels;
}

// Copies the name at index, cut to at most 255 bytes plus a terminator, so name must hold
// kParamNameSize bytes; an out-of-range index or a null pointer answers false.
bool AudioCodec::GetParam(int index, char* name, uint32_t* value) const
{
    if (index < 0 || index >= ParamCount() || name == nullptr || value == nullptr)
        return false;
    const auto& [text, number] = m_params[static_cast<size_t>(index)];
    const size_t n = std::min(text.size(), kParamNameSize - 1);
    std::memcpy(name, text.data(), n);
    name[n] = '\0';
    *value = number;
    return true;
}

// A known name is overwritten in place, so the indexes GetParam sees do not shift. A new name is
// appended at the end.
bool AudioCodec::SetParam(const std::string& name, uint32_t value)
{
    if (name.empty() || name.size() >= kParamNameSize)
        return false;
    for (auto& entry : m_params) {
        if (entry.first == name) {
            entry.second = value;
            return true;
        }
    }
    m_params.emplace_back(name, value);
    return true;
}

// Linear search by exact, case-sensitive name; the fallback is returned when the name was never
// set.
uint32_t AudioCodec::Param(const char* name, uint32_t fallback) const
{
    for (const auto& [text, value] : m_params)
        if (text == name)
            return value;
    return fallback;
}

// Validates the format, drops any previous decoder, then opens a new one. For example, kind 7 with
// Bitrate 32 gives G.726 with 32 / 8 = 4 coded bits per sample; without the parameter, 16 / 8
// gives 2.
int AudioCodec::Begin(int channels, int bits, int rate)
{
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 192000 || (bits != 8 && bits != 16))
        return XA_CODEC_E_ARGUMENT;
    CloseDecoder();
    m_channels = channels;
    m_bits = bits;
    m_rate = rate;

    AVCodecID id = AV_CODEC_ID_NONE;
    // Zero leaves bits_per_coded_sample at the decoder's default.
    int codedBits = 0;
    switch (m_kind) {
    case 1: id = AV_CODEC_ID_AAC; break;
    case 2: id = AV_CODEC_ID_MP3; break;
    // Type 0 selects A-law; any other value, or an unset Type, selects mu-law.
    case 5: id = Param("Type", 1) == 0 ? AV_CODEC_ID_PCM_ALAW : AV_CODEC_ID_PCM_MULAW; break;
    case 7:
        id = Param("BigEndian", 1) != 0 ? AV_CODEC_ID_ADPCM_G726 : AV_CODEC_ID_ADPCM_G726LE;
        codedBits = static_cast<int>(Param("Bitrate", 16) / 8);
        break;
    case 10:
        // The bits argument picks 8-bit unsigned or 16-bit; swapbyte is consulted only for 16
        // bits.
        id = bits == 8 ? AV_CODEC_ID_PCM_U8
                       : (Param("swapbyte", 0) != 0 ? AV_CODEC_ID_PCM_S16BE : AV_CODEC_ID_PCM_S16LE);
        break;
    case 15: id = AV_CODEC_ID_GSM; break;
    case 16: id = AV_CODEC_ID_ADPCM_G722; codedBits = 8; break;
    default: return XA_CODEC_E_UNSUPPORTED;
    }
    const AVCodec* codec = avcodec_find_decoder(id);
    if (codec == nullptr)
        return XA_CODEC_E_UNSUPPORTED;
    m_context = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (m_context == nullptr || m_packet == nullptr || m_frame == nullptr) {
        CloseDecoder();
        return XA_CODEC_E_MEMORY;
    }
    m_context->sample_rate = rate;
    // Raw sample streams carry no header, so the decoder learns rate and channel count from here.
    av_channel_layout_default(&m_context->ch_layout, channels);
    if (codedBits != 0)
        m_context->bits_per_coded_sample = codedBits;
    if (avcodec_open2(m_context, codec, nullptr) < 0) {
        CloseDecoder();
        return XA_CODEC_E_UNSUPPORTED;
    }
    // Framed codecs may carry several frames in one input; their parser
    // splits them. Sample codecs take any input length as it is.
    m_parser = av_parser_init(id);
    return XA_CODEC_OK;
}

// Appends the current frame as interleaved S16 and adds its per-channel sample count to *samples;
// an empty frame appends nothing and succeeds. Example: 2 channels of 1024 samples make 2 * 1024 *
// 2 = 4096 bytes.
bool AudioCodec::AppendFrame(std::vector<uint8_t>& out, int* samples)
{
    const int channels = m_frame->ch_layout.nb_channels;
    const int count = m_frame->nb_samples;
    if (channels <= 0 || count <= 0)
        return true;
    const size_t bytes = static_cast<size_t>(channels) * static_cast<size_t>(count) * 2;
    const size_t at = out.size();
    // Packed S16 already has the output layout, so its bytes are copied straight from the single
    // data plane.
    if (m_frame->format == AV_SAMPLE_FMT_S16) {
        out.insert(out.end(), m_frame->data[0], m_frame->data[0] + bytes);
        *samples += count;
        return true;
    }
    // The resampler is rebuilt only when format, rate or channel count changes. It converts the
    // sample format only, with equal input and output rate and layout, so at most count samples
    // come out.
    if (m_swr == nullptr || m_swrFormat != m_frame->format || m_swrRate != m_frame->sample_rate ||
        m_swrChannels != channels) {
        swr_free(&m_swr);
        if (swr_alloc_set_opts2(&m_swr, &m_frame->ch_layout, AV_SAMPLE_FMT_S16, m_frame->sample_rate,
                                &m_frame->ch_layout, static_cast<AVSampleFormat>(m_frame->format),
                                m_frame->sample_rate, 0, nullptr) < 0 ||
            swr_init(m_swr) < 0) {
            swr_free(&m_swr);
            return false;
        }
        m_swrFormat = m_frame->format;
        m_swrRate = m_frame->sample_rate;
        m_swrChannels = channels;
    }
    // Grows out to the full size first so swr_convert can write in place, then trims to what it
    // produced or back to the old size on failure.
    out.resize(at + bytes);
    uint8_t* target = out.data() + at;
    const int converted = swr_convert(m_swr, &target, count, const_cast<const uint8_t**>(m_frame->extended_data), count);
    if (converted < 0) {
        out.resize(at);
        return false;
    }
    out.resize(at + static_cast<size_t>(converted) * static_cast<size_t>(channels) * 2);
    *samples += converted;
    return true;
}

// Sends one packet and collects every frame it yields. The packet only borrows data, so its fields
// are cleared right after sending and no pointer into the input stays behind.
int AudioCodec::DecodePacket(const uint8_t* data, int size, std::vector<uint8_t>& out, int* samples)
{
    m_packet->data = const_cast<uint8_t*>(data);
    m_packet->size = size;
    const int sent = avcodec_send_packet(m_context, m_packet);
    m_packet->data = nullptr;
    m_packet->size = 0;
    if (sent < 0)
        return XA_CODEC_E_DECODE;
    for (;;) {
        const int received = avcodec_receive_frame(m_context, m_frame);
        // EAGAIN (more input needed) and EOF both end this packet's frames and count as success.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return XA_CODEC_OK;
        if (received < 0)
            return XA_CODEC_E_DECODE;
        const bool appended = AppendFrame(out, samples);
        av_frame_unref(m_frame);
        if (!appended)
            return XA_CODEC_E_DECODE;
    }
}

// Needs a prior Begin. The whole input is decoded into m_decoded before output is touched, so a
// buffer that is too small receives nothing, learns the size needed, and those samples are not
// kept.
int AudioCodec::Decompress(const uint8_t* input, int* inputLength, uint8_t* output, int* outputLength, int* extra)
{
    if (m_context == nullptr)
        return XA_CODEC_E_STATE;
    if (input == nullptr || inputLength == nullptr || *inputLength <= 0 || outputLength == nullptr)
        return XA_CODEC_E_ARGUMENT;
    const int capacity = *outputLength;
    *outputLength = 0;
    m_padded.assign(input, input + *inputLength);
    // libavcodec may read a little past the end of its input, so zero padding follows the copied
    // bytes.
    m_padded.resize(static_cast<size_t>(*inputLength) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    m_decoded.clear();
    int samples = 0;
    int result = XA_CODEC_OK;
    if (m_parser == nullptr) {
        result = DecodePacket(m_padded.data(), *inputLength, m_decoded, &samples);
    } else {
        // The parser keeps a frame cut across two inputs until the rest
        // arrives; a whole frame comes out as soon as its bytes are there.
        const uint8_t* at = m_padded.data();
        int left = *inputLength;
        while (left > 0 && result == XA_CODEC_OK) {
            uint8_t* frame = nullptr;
            int frameSize = 0;
            const int used = av_parser_parse2(m_parser, m_context, &frame, &frameSize, at, left, AV_NOPTS_VALUE,
                                              AV_NOPTS_VALUE, 0);
            // No progress and no frame ends the loop: a negative result is a decode error, zero
            // just means the parser wants more input.
            if (used <= 0 && frameSize == 0) {
                result = used < 0 ? XA_CODEC_E_DECODE : XA_CODEC_OK;
                break;
            }
            at += used;
            left -= used;
            if (frameSize > 0)
                result = DecodePacket(frame, frameSize, m_decoded, &samples);
        }
    }
    if (result != XA_CODEC_OK)
        return result;
    // A capacity of zero or less is treated as zero, so any decoded output then answers buffer too
    // small.
    if (m_decoded.size() > static_cast<size_t>(capacity > 0 ? capacity : 0)) {
        *outputLength = static_cast<int>(m_decoded.size());
        return XA_CODEC_E_BUFFER_TOO_SMALL;
    }
    if (!m_decoded.empty())
        std::memcpy(output, m_decoded.data(), m_decoded.size());
    *outputLength = static_cast<int>(m_decoded.size());
    // extra receives samples per channel, summed over all frames of this call.
    if (extra != nullptr)
        *extra = samples;
    return XA_CODEC_OK;
}

} // namespace xacodec
