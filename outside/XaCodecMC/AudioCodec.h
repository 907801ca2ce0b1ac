#pragma once
// One audio codec of the stand-in: its kind, the parameters set on it, and,
// once begun, a libavcodec decoder whose output is converted to interleaved
// signed 16-bit samples.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

extern "C" {
struct AVCodecContext;
struct AVCodecParserContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
}

namespace xacodec {

class AudioCodec {
public:
    ~AudioCodec();
    AudioCodec(const AudioCodec&) = delete;
    AudioCodec& operator=(const AudioCodec&) = delete;

    // Null for a kind the library does not decode.
    static AudioCodec* Create(int kind);

    void GetInfo(int* kind, int* bits, int* rate, int* channels) const;
    int ParamCount() const { return static_cast<int>(m_params.size()); }
    bool GetParam(int index, char* name, uint32_t* value) const;
    bool SetParam(const std::string& name, uint32_t value);
    int Begin(int channels, int bits, int rate);
    int Decompress(const uint8_t* input, int* inputLength, uint8_t* output, int* outputLength, int* extra);

private:
    explicit AudioCodec(int kind) : m_kind(kind) {}
    uint32_t Param(const char* name, uint32_t fallback) const;
    void CloseDecoder();
    int DecodePacket(const uint8_t* data, int size, std::vector<uint8_t>& out, int* samples);
    bool AppendFrame(std::vector<uint8_t>& out, int* samples);

    int m_kind;
    int m_bits = 16;
    int m_rate = 8000;
    int m_channels = 1;
    std::vector<std::pair<std::string, uint32_t>> m_params;

    AVCodecContext* m_context = nullptr;
    AVCodecParserContext* m_parser = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    SwrContext* m_swr = nullptr;
    int m_swrFormat = -1;
    int m_swrRate = 0;
    int m_swrChannels = 0;
    std::vector<uint8_t> m_padded;
    std::vector<uint8_t> m_decoded;
};

} // namespace xacodec
