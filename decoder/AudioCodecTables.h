#pragma once
// Audio codec descriptions and the station's audio tables: stream audio types
// to codec parameters and back, and talk codec names to talk codes.
#include <cstdint>
#include <string>
#include <vector>

// One named codec parameter; the name is a zero-terminated text of at most
// 255 characters, as the codec library hands it over.
struct AudioCodecParam {
    char name[256] = {};
    uint32_t value = 0;
};

// Sample formats of a description.
inline constexpr uint32_t kAudioFormat8Bit = 100;
inline constexpr uint32_t kAudioFormat16Bit = 101;

// An audio codec description. The defaults are the decoders' starting record.
struct AudioCodecParams {
    uint32_t kind = 0;
    uint32_t bits = 16;
    uint32_t rate = 8000;
    uint32_t format = kAudioFormat16Bit;
    uint32_t channels = 1;
    std::vector<AudioCodecParam> params;

    void AddParam(const std::string& name, uint32_t value);
};

// Fills the description for a stream audio type: format 16-bit, no
// parameters, then the type's kind, channels, rate, bits and parameters. A type
// without a row keeps kind and channels and gets bits and rate 0.
void AudioTypeToCodecParams(uint32_t type, AudioCodecParams& description);

// Writes the stream audio type of a description when a rule matches; `type`
// stays as it was otherwise. True when it was written.
bool AudioParamsToTypeCode(uint32_t& type, const AudioCodecParams& description);

// The value of the first parameter named exactly `name`.
bool FindAudioCodecParam(const AudioCodecParams& description, const char* name, uint32_t& value);

// Talk codec names of the server to talk codes ("TALK_AUDIO_PCM" 1 ...
// "TALK_AUDIO_IMAADPCM_MS_1CH" 12); 0 for any other text.
int TalkAudioCodeFromName(const std::string& name);
