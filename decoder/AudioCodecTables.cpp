/*
 * Translates stream audio type numbers into codec descriptions and back. AudioTypeToCodecParams
 * copies one row of kAudioTypes (kind, channels, rate, bits, format and up to three named
 * parameters) into an AudioCodecParams. AudioParamsToTypeCode goes the other way: it switches on
 * the kind and either looks the rate or a "bitrate" parameter up in a small rule table, or asks a
 * per-kind helper that reads parameters with defaults. The codes it returns are decimal numbers,
 * and many equal a table type (16387 is 0x4003). TalkAudioCodeFromName turns a talk-audio name
 * into a 1-based code.
 */
#include "decoder/AudioCodecTables.h"

#include <cstring>
#include <iterator>

namespace {

struct ParamRow {
    const char* name;
    uint32_t value;
};

// One row per stream audio type; every row has format 101 except 0x3100, which has 100.
struct AudioTypeRow {
    uint32_t type;
    uint32_t kind;
    uint32_t channels;
    uint32_t rate;
    uint32_t bits;
    uint32_t format;
    // Up to three name/value pairs; entries a row leaves out are zero-initialised with a null
    // name, which AudioTypeToCodecParams skips.
    ParamRow params[3];
};

// Stream audio types as the recording servers number them.
const AudioTypeRow kAudioTypes[] = {
    {0x0008, 2, 1, 16000, 16, 101, {}},
    {0x0009, 16, 1, 16000, 16, 101, {}},
    {0x1001, 10, 1, 8000, 16, 101, {}},
    {0x1002, 7, 1, 8000, 16, 101, {{"Bitrate", 24}, {"BigEndian", 0}}},
    {0x1003, 7, 1, 8000, 16, 101, {{"Bitrate", 32}, {"BigEndian", 1}}},
    {0x1004, 1, 2, 16000, 16, 101, {}},
    {0x1005, 4, 2, 8000, 16, 101, {}},
    {0x1006, 7, 1, 8000, 16, 101, {{"Bitrate", 16}, {"BigEndian", 1}}},
    {0x1007, 7, 1, 8000, 16, 101, {{"Bitrate", 16}, {"BigEndian", 0}}},
    {0x1008, 7, 1, 8000, 16, 101, {{"Bitrate", 24}, {"BigEndian", 1}}},
    {0x1009, 7, 1, 8000, 16, 101, {{"Bitrate", 32}, {"BigEndian", 0}}},
    {0x100A, 7, 1, 8000, 16, 101, {{"Bitrate", 40}, {"BigEndian", 1}}},
    {0x100B, 7, 1, 8000, 16, 101, {{"Bitrate", 40}, {"BigEndian", 0}}},
    {0x100C, 15, 1, 8000, 16, 101, {}},
    {0x100D, 10, 1, 8000, 16, 101, {{"swapbyte", 1}}},
    {0x1010, 7, 1, 8000, 16, 101, {{"Bitrate", 16}, {"BigEndian", 1}, {"SetWavOutShift", 2}}},
    {0x1011, 7, 1, 8000, 16, 101, {{"Bitrate", 24}, {"BigEndian", 1}, {"SetWavOutShift", 3}}},
    {0x1012, 7, 1, 8000, 16, 101, {{"Bitrate", 32}, {"BigEndian", 1}, {"SetWavOutShift", 2}}},
    {0x1013, 7, 1, 8000, 16, 101, {{"Bitrate", 40}, {"BigEndian", 1}, {"SetWavOutShift", 2}}},
    {0x2007, 1, 2, 44100, 16, 101, {}},
    {0x2008, 1, 2, 8000, 16, 101, {}},
    {0x2009, 1, 1, 6000, 16, 101, {}},
    {0x200A, 1, 1, 4000, 16, 101, {}},
    {0x200B, 1, 1, 3000, 16, 101, {}},
    {0x200C, 1, 1, 2000, 16, 101, {}},
    {0x200D, 1, 1, 1000, 16, 101, {}},
    {0x200E, 1, 2, 32000, 16, 101, {}},
    {0x200F, 1, 2, 48000, 16, 101, {}},
    {0x2010, 1, 1, 24000, 16, 101, {}},
    {0x2011, 1, 1, 8000, 16, 101, {}},
    {0x2012, 1, 1, 16000, 16, 101, {}},
    {0x2013, 1, 1, 32000, 16, 101, {}},
    {0x2014, 1, 1, 40000, 16, 101, {}},
    {0x2015, 1, 1, 48000, 16, 101, {}},
    {0x2016, 1, 1, 56000, 16, 101, {}},
    {0x2017, 1, 1, 64000, 16, 101, {}},
    {0x2018, 1, 1, 72000, 16, 101, {}},
    {0x2019, 1, 1, 80000, 16, 101, {}},
    {0x201A, 1, 1, 88000, 16, 101, {}},
    {0x201B, 1, 1, 48000, 16, 101, {}},
    {0x3000, 2, 1, 22050, 16, 101, {}},
    {0x3002, 11, 2, 8000, 16, 101, {}},
    {0x3003, 11, 2, 16000, 16, 101, {}},
    {0x3004, 11, 2, 8000, 16, 101, {}},
    {0x3005, 10, 1, 8000, 8, 101, {}},
    {0x3100, 2, 1, 8000, 8, 100, {}},
    {0x4000, 5, 1, 8000, 16, 101, {{"Type", 1}}},
    {0x4003, 5, 1, 8000, 16, 101, {{"Type", 0}}},
    {0x4004, 13, 1, 16000, 16, 101, {{"bitrate", 24000}, {"bandwidth", 7000}}},
    {0x4005, 13, 1, 16000, 16, 101, {{"bitrate", 32000}, {"bandwidth", 7000}}},
    {0x4006, 5, 2, 8000, 16, 101, {{"Type", 1}}},
    {0x4007, 5, 1, 8000, 16, 101, {{"Type", 0}}},
    {0x4008, 5, 1, 8000, 16, 101, {{"Type", 1}, {"OutputScale", 8}}},
    {0x4009, 14, 1, 8000, 16, 101, {}},
    {0x400A, 5, 1, 12000, 16, 101, {}},
    {0x5000, 9, 1, 8000, 16, 101, {{"bitrate", 4750}}},
    {0x5001, 9, 1, 8000, 16, 101, {{"bitrate", 5150}}},
    {0x5002, 9, 1, 8000, 16, 101, {{"bitrate", 5900}}},
    {0x5003, 9, 1, 8000, 16, 101, {{"bitrate", 6700}}},
    {0x5004, 9, 1, 8000, 16, 101, {{"bitrate", 7400}}},
    {0x5005, 9, 1, 8000, 16, 101, {{"bitrate", 7950}}},
    {0x5006, 9, 1, 8000, 16, 101, {{"bitrate", 10200}}},
    {0x5007, 9, 1, 8000, 16, 101, {{"bitrate", 12200}}},
    {0xA010, 10, 1, 12000, 8, 101, {}},
    {0xA011, 10, 1, 12000, 16, 101, {{"swapbyte", 1}}},
    {0xA012, 10, 1, 24000, 8, 101, {}},
    {0xA013, 10, 1, 24000, 16, 101, {{"swapbyte", 1}}},
    {0xA014, 10, 1, 48000, 8, 101, {}},
    {0xA015, 10, 1, 48000, 16, 101, {{"swapbyte", 1}}},
    {0xA016, 10, 1, 16000, 16, 101, {{"swapbyte", 1}}},
    {0xA017, 10, 1, 11950, 16, 101, {}},
    {0xA018, 11, 1, 8000, 16, 101, {}},
    {0xA019, 10, 1, 16000, 16, 101, {}},
    {0xA01A, 10, 1, 11025, 16, 101, {}},
    {0xA01B, 10, 2, 32000, 16, 101, {}},
};

} // namespace

void AudioCodecParams::AddParam(const std::string& name, uint32_t value)
{
    AudioCodecParam param;
    // Copies at most one byte less than the name buffer, so a longer name is cut short.
    std::strncpy(param.name, name.c_str(), sizeof param.name - 1);
    param.value = value;
    params.push_back(param);
}

// Format, bits, rate and the parameter list are reset first, but kind and channels are not, so for
// an unknown type they keep whatever the caller had. The first row with an equal type wins. For
// example, 0x1002 gives kind 7, 1 channel, 8000 Hz, 16 bits, format 101, Bitrate 24 and BigEndian
// 0.
void AudioTypeToCodecParams(uint32_t type, AudioCodecParams& description)
{
    description.format = kAudioFormat16Bit;
    description.bits = 0;
    description.rate = 0;
    description.params.clear();
    for (const AudioTypeRow& row : kAudioTypes) {
        if (row.type != type)
            continue;
        description.kind = row.kind;
        description.channels = row.channels;
        description.rate = row.rate;
        description.bits = row.bits;
        description.format = row.format;
        for (const ParamRow& param : row.params)
            if (param.name != nullptr)
                description.AddParam(param.name, param.value);
        return;
    }
}

// Matches names exactly within the name buffer's length, and the first equal entry wins. When the
// name is absent, `value` is left untouched, which ParamOr relies on for its fallback.
bool FindAudioCodecParam(const AudioCodecParams& description, const char* name, uint32_t& value)
{
    for (const AudioCodecParam& param : description.params) {
        if (std::strncmp(param.name, name, sizeof param.name) == 0) {
            value = param.value;
            return true;
        }
    }
    return false;
}

namespace {

// Yields the parameter's value, or `fallback` when the description has no parameter of that name.
uint32_t ParamOr(const AudioCodecParams& description, const char* name, uint32_t fallback)
{
    uint32_t value = fallback;
    FindAudioCodecParam(description, name, value);
    return value;
}

struct RateRule {
    uint32_t rate;
    uint32_t type;
};

// Linear search: the first rule whose rate equals `rate` sets `type`, and `type` is unchanged when
// no rule matches.
bool ByRate(const RateRule* rules, size_t count, uint32_t rate, uint32_t& type)
{
    for (size_t i = 0; i < count; ++i) {
        if (rules[i].rate == rate) {
            type = rules[i].type;
            return true;
        }
    }
    return false;
}

template <size_t N>
bool ByRate(const RateRule (&rules)[N], uint32_t rate, uint32_t& type)
{
    return ByRate(rules, N, rate, type);
}

// "Type" defaults to 1 and "OutputScale" to 1. Type 0 gives 16387 whatever else is set, and any
// Type other than 0 or 1 fails.
bool Kind5TypeCode(uint32_t& type, const AudioCodecParams& d)
{
    const uint32_t g711Type = ParamOr(d, "Type", 1);
    const uint32_t outputScale = ParamOr(d, "OutputScale", 1);
    if (g711Type == 0) {
        type = 16387;
        return true;
    }
    if (g711Type != 1)
        return false;
    if (d.channels == 2) {
        type = 16390;
        return true;
    }
    // For mono at 12000 Hz, 16394 is written first, but an OutputScale of 1 or 8 then overwrites
    // it. Row 0x400A has no parameters, so the defaults give 16384 and 16394 survives only when
    // OutputScale is neither 1 nor 8.
    bool written = false;
    if (d.rate == 12000) {
        type = 16394;
        written = true;
    }
    if (outputScale == 1) {
        type = 16384;
        written = true;
    } else if (outputScale == 8) {
        type = 16392;
        written = true;
    }
    return written;
}

// The defaults are Bitrate 16, BigEndian 1 and SetWavOutShift 0. Traced on row 0x1002 (Bitrate 24,
// BigEndian 0, no shift), it gives 4098, which is 0x1002 again. A shift of 2 needs big-endian and
// a bitrate of 16, 32 or 40. A shift of 3 accepts only 24 big-endian.
bool Kind7TypeCode(uint32_t& type, const AudioCodecParams& d)
{
    const uint32_t bitrate = ParamOr(d, "Bitrate", 16);
    const bool bigEndian = ParamOr(d, "BigEndian", 1) != 0;
    const uint32_t shift = ParamOr(d, "SetWavOutShift", 0);
    if (shift == 0) {
        switch (bitrate) {
        case 16: type = bigEndian ? 4102 : 4103; return true;
        case 24: type = bigEndian ? 4104 : 4098; return true;
        case 32: type = bigEndian ? 4099 : 4105; return true;
        case 40: type = bigEndian ? 4106 : 4107; return true;
        default: return false;
        }
    }
    if (shift == 2 && bigEndian) {
        switch (bitrate) {
        case 16: type = 4112; return true;
        case 32: type = 4114; return true;
        case 40: type = 4115; return true;
        default: return false;
        }
    }
    if (shift == 3 && bitrate == 24 && bigEndian) {
        type = 4113;
        return true;
    }
    return false;
}

// Stereo succeeds only at 32000 Hz with 16 bits, and any count other than 1 or 2 fails. For mono,
// the rate picks the case. "swapbyte" chooses between two codes at 8000 and 16000 Hz with 16 bits.
// At 12000, 24000 and 48000 Hz, 16 bits is accepted only with swapbyte set. Row 0xA011 (12000 Hz,
// 16 bits, swapbyte 1) gives 40977, which is 0xA011.
bool Kind10TypeCode(uint32_t& type, const AudioCodecParams& d)
{
    const bool swap = ParamOr(d, "swapbyte", 0) != 0;
    const uint32_t rate = d.rate;
    const uint32_t bits = d.bits;
    auto write = [&type](uint32_t value) {
        type = value;
        return true;
    };
    if (d.channels == 2)
        return rate == 32000 && bits == 16 ? write(40987) : false;
    if (d.channels != 1)
        return false;
    switch (rate) {
    case 8000:
        if (bits == 16)
            return write(swap ? 4109 : 4097);
        return bits == 8 ? write(12293) : false;
    case 11025: return bits == 16 ? write(40986) : false;
    case 11950: return bits == 16 ? write(40983) : false;
    case 12000:
        if (bits == 8)
            return write(40976);
        return bits == 16 && swap ? write(40977) : false;
    case 16000: return bits == 16 ? write(swap ? 40982 : 40985) : false;
    case 24000:
        if (bits == 8)
            return write(40978);
        return bits == 16 && swap ? write(40979) : false;
    case 48000:
        if (bits == 8)
            return write(40980);
        return bits == 16 && swap ? write(40981) : false;
    default: return false;
    }
}

// 16000 Hz gives 12291 whatever the channel count. 8000 Hz needs 1 or 2 channels, and every other
// rate fails.
bool Kind11TypeCode(uint32_t& type, const AudioCodecParams& d)
{
    if (d.rate == 16000) {
        type = 12291;
        return true;
    }
    if (d.rate != 8000)
        return false;
    if (d.channels == 1) {
        type = 40984;
        return true;
    }
    if (d.channels == 2) {
        type = 12292;
        return true;
    }
    return false;
}

} // namespace

// Returns false for an unknown kind or an unmatched rate or parameter. On every path, `type` is
// written only when true is returned.
bool AudioParamsToTypeCode(uint32_t& type, const AudioCodecParams& d)
{
    static const RateRule kKind1[] = {{1000, 8205}, {2000, 8204}, {3000, 8203}, {4000, 8202},
                                      {6000, 8201}, {8000, 8200}, {16000, 4100}, {24000, 8208},
                                      {32000, 8206}, {44100, 8199}, {48000, 8207}};
    static const RateRule kKind2[] = {{8000, 12544}, {11025, 40986}, {16000, 8}, {22050, 12288}};
    static const RateRule kKind9[] = {{4750, 20480}, {5150, 20481}, {5900, 20482}, {6700, 20483},
                                      {7400, 20484}, {7950, 20485}, {10200, 20486}, {12200, 20487}};
    static const RateRule kKind13[] = {{24000, 16388}, {32000, 16389}};
    auto write = [&type](uint32_t value) {
        type = value;
        return true;
    };
    switch (d.kind) {
    case 1: return ByRate(kKind1, d.rate, type);
    case 2: return ByRate(kKind2, d.rate, type);
    case 4: return write(4101);
    case 5: return Kind5TypeCode(type, d);
    case 7: return Kind7TypeCode(type, d);
    // Kinds 9 and 13 key on the lowercase "bitrate" parameter rather than the rate and have no
    // default for it, so a description without it fails. Row 0x5003 (bitrate 6700) gives 20483.
    case 9: {
        uint32_t bitrate = 0;
        return FindAudioCodecParam(d, "bitrate", bitrate) && ByRate(kKind9, bitrate, type);
    }
    case 10: return Kind10TypeCode(type, d);
    case 11: return Kind11TypeCode(type, d);
    case 13: {
        uint32_t bitrate = 0;
        return FindAudioCodecParam(d, "bitrate", bitrate) && ByRate(kKind13, bitrate, type);
    }
    // Kinds 4, 14, 15 and 16 map to one fixed code each, whatever their rate or channels.
    case 14: return write(16393);
    case 15: return write(4108);
    case 16: return write(9);
    default: return false;
    }
}

// Case-sensitive exact match against the list, returning the list position plus 1 (for example,
// "TALK_AUDIO_G711_ALAW" gives 2). An unknown or empty name gives 0.
int TalkAudioCodeFromName(const std::string& name)
{
    static const char* const kNames[] = {
        "TALK_AUDIO_PCM",           "TALK_AUDIO_G711_ALAW",       "TALK_AUDIO_G711_MULAW",
        "TALK_AUDIO_G726_16_B",     "TALK_AUDIO_G726_32_B",       "TALK_AUDIO_G726_24_L",
        "TALK_AUDIO_G726_32_L",     "TALK_AUDIO_G7221_16K",       "TALK_AUDIO_G729A",
        "TALK_AUDIO_GSM_0610",      "TALK_AUDIO_IMAADPCM_MS_2CH", "TALK_AUDIO_IMAADPCM_MS_1CH",
    };
    for (size_t i = 0; i < std::size(kNames); ++i)
        if (name == kNames[i])
            return static_cast<int>(i) + 1;
    return 0;
}
