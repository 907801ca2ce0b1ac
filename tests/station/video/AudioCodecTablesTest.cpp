// The audio tables: stream audio types to codec descriptions and back, and
// talk codec names.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "decoder/AudioCodecTables.h"

namespace {

// Flattens the params into name/value pairs in their stored order, so one EXPECT_EQ checks order,
// duplicates and count.
std::vector<std::pair<std::string, uint32_t>> ParamsOf(const AudioCodecParams& d)
{
    std::vector<std::pair<std::string, uint32_t>> out;
    for (const auto& p : d.params)
        out.emplace_back(p.name, p.value);
    return out;
}

TEST(AudioCodecTables, TypesGiveTheirCodecDescriptions)
{
    struct Case {
        uint32_t type;
        uint32_t kind, channels, rate, bits, format;
        std::vector<std::pair<std::string, uint32_t>> params;
    };
    // Each row: a stream audio type and the full description it must produce. An empty params list
    // means no parameter at all.
    const Case cases[] = {
        {4112, 7, 1, 8000, 16, 101, {{"Bitrate", 16}, {"BigEndian", 1}, {"SetWavOutShift", 2}}},
        {0x3100, 2, 1, 8000, 8, 100, {}},
        {0x4008, 5, 1, 8000, 16, 101, {{"Type", 1}, {"OutputScale", 8}}},
        {0x4004, 13, 1, 16000, 16, 101, {{"bitrate", 24000}, {"bandwidth", 7000}}},
        {0x2007, 1, 2, 44100, 16, 101, {}},
        {0xA01B, 10, 2, 32000, 16, 101, {}},
        {0x5007, 9, 1, 8000, 16, 101, {{"bitrate", 12200}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        AudioCodecParams d;
        // A stale parameter is added first. The exact params comparison then proves that the
        // lookup clears old parameters instead of appending to them.
        d.AddParam("stale", 1);
        AudioTypeToCodecParams(c.type, d);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(d.bits, c.bits);
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(ParamsOf(d), c.params);
    }
}

TEST(AudioCodecTables, TypeWithoutRowKeepsKindAndChannels)
{
    AudioCodecParams d;
    d.kind = 3;
    d.channels = 2;
    d.format = 100;
    // Type 4110 has no row. Kind and channels survive, rate and bits drop to 0, format becomes 101
    // and the params are emptied.
    AudioTypeToCodecParams(4110, d);
    EXPECT_EQ(d.kind, 3u);
    EXPECT_EQ(d.channels, 2u);
    EXPECT_EQ(d.rate, 0u);
    EXPECT_EQ(d.bits, 0u);
    EXPECT_EQ(d.format, 101u);
    EXPECT_TRUE(d.params.empty());
}

// Builds a description with the params added through AddParam in the given order, as a reverse
// lookup would see them.
AudioCodecParams Description(uint32_t kind, uint32_t channels, uint32_t rate, uint32_t bits,
                             std::vector<std::pair<std::string, uint32_t>> params = {})
{
    AudioCodecParams d;
    d.kind = kind;
    d.channels = channels;
    d.rate = rate;
    d.bits = bits;
    for (const auto& [name, value] : params)
        d.AddParam(name, value);
    return d;
}

TEST(AudioCodecTables, DescriptionsGiveTheirTypes)
{
    struct Case {
        AudioCodecParams d;
        uint32_t expected; // 0xFFFF: nothing written
    };
    // Parameters choose between rows that share kind, channels and rate. For example, kind 5 mono
    // at 12000 gives 16384 with no params and 16394 with OutputScale 3. Kind 7 with Bitrate 24
    // gives 4113 with SetWavOutShift 3 but no type with SetWavOutShift 2.
    const Case cases[] = {
        {Description(5, 1, 12000, 16), 16384},
        {Description(5, 1, 12000, 16, {{"OutputScale", 3}}), 16394},
        {Description(5, 1, 8000, 16, {{"OutputScale", 8}}), 16392},
        {Description(5, 2, 8000, 16), 16390},
        {Description(5, 2, 8000, 16, {{"Type", 0}}), 16387},
        {Description(10, 1, 16000, 16, {{"swapbyte", 0}}), 40985},
        {Description(10, 1, 16000, 16, {{"swapbyte", 1}}), 40982},
        {Description(10, 1, 12000, 16), 0xFFFF},
        {Description(7, 1, 8000, 16), 4102},
        {Description(7, 1, 8000, 16, {{"Bitrate", 24}, {"BigEndian", 0}}), 4098},
        {Description(7, 1, 8000, 16, {{"Bitrate", 24}, {"SetWavOutShift", 3}}), 4113},
        {Description(7, 1, 8000, 16, {{"Bitrate", 24}, {"SetWavOutShift", 2}}), 0xFFFF},
        {Description(9, 1, 8000, 16), 0xFFFF},
        {Description(11, 2, 16000, 16), 12291},
        {Description(1, 1, 44100, 16), 8199},
        {Description(2, 1, 11025, 16), 40986},
        {Description(12, 1, 8000, 16), 0xFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.d.kind << " rate " << c.d.rate << " expected " << c.expected);
        // Starting at 0xFFFF lets the cases that expect 0xFFFF check that a false return leaves
        // the type unwritten.
        uint32_t type = 0xFFFF;
        // True exactly when a type was written.
        EXPECT_EQ(AudioParamsToTypeCode(type, c.d), c.expected != 0xFFFF);
        EXPECT_EQ(type, c.expected);
    }
}

// Every row of the type table maps back to its own type, except the rows
// that share their description with another row or that no reverse rule reads.
TEST(AudioCodecTables, TypeTableRoundTrips)
{
    // All 75 type codes. The size check below fails if one is dropped or added.
    const uint32_t allTypes[] = {
        0x0008, 0x0009, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007, 0x1008,
        0x1009, 0x100A, 0x100B, 0x100C, 0x100D, 0x1010, 0x1011, 0x1012, 0x1013, 0x2007,
        0x2008, 0x2009, 0x200A, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x2010, 0x2011,
        0x2012, 0x2013, 0x2014, 0x2015, 0x2016, 0x2017, 0x2018, 0x2019, 0x201A, 0x201B,
        0x3000, 0x3002, 0x3003, 0x3004, 0x3005, 0x3100, 0x4000, 0x4003, 0x4004, 0x4005,
        0x4006, 0x4007, 0x4008, 0x4009, 0x400A, 0x5000, 0x5001, 0x5002, 0x5003, 0x5004,
        0x5005, 0x5006, 0x5007, 0xA010, 0xA011, 0xA012, 0xA013, 0xA014, 0xA015, 0xA016,
        0xA017, 0xA018, 0xA019, 0xA01A, 0xA01B};
    // Marks a type whose description maps back to no type at all.
    constexpr uint32_t kNone = 0xFFFFFFFFu;
    // Types whose description maps back to a different type (the value) or to none (kNone). Every
    // other type must map back to itself.
    const std::map<uint32_t, uint32_t> readOtherwise = {
        {0x2011, 8200}, {0x2012, 4100}, {0x2013, 8206}, {0x2014, kNone}, {0x2015, 8207}, {0x2016, kNone},
        {0x2017, kNone}, {0x2018, kNone}, {0x2019, kNone}, {0x201A, kNone}, {0x201B, 8207},
        {0x3002, 12292}, {0x4007, 16387}, {0x400A, 16384},
    };
    EXPECT_EQ(std::size(allTypes), 75u);
    for (uint32_t type : allTypes) {
        SCOPED_TRACE(type);
        AudioCodecParams d;
        AudioTypeToCodecParams(type, d);
        // Starting at kNone makes a failed reverse lookup show up as kNone and not as a leftover
        // value.
        uint32_t back = kNone;
        AudioParamsToTypeCode(back, d);
        const auto other = readOtherwise.find(type);
        EXPECT_EQ(back, other == readOtherwise.end() ? type : other->second);
    }
}

TEST(AudioCodecTables, TalkNamesMatchExactly)
{
    // Names match exactly: a trailing space, lower case or an empty name all give 0.
    EXPECT_EQ(TalkAudioCodeFromName("TALK_AUDIO_PCM"), 1);
    EXPECT_EQ(TalkAudioCodeFromName("TALK_AUDIO_G726_24_L"), 6);
    EXPECT_EQ(TalkAudioCodeFromName("TALK_AUDIO_IMAADPCM_MS_1CH"), 12);
    EXPECT_EQ(TalkAudioCodeFromName("TALK_AUDIO_PCM "), 0);
    EXPECT_EQ(TalkAudioCodeFromName("talk_audio_pcm"), 0);
    EXPECT_EQ(TalkAudioCodeFromName(""), 0);
}

TEST(AudioCodecTables, FindParamTakesTheFirstExactName)
{
    // Two params spelled exactly "Bitrate" and one "bitrate". The lookup is case-sensitive and
    // takes the first exact match, 24, and "Bit" matches nothing as a prefix.
    const auto d = Description(7, 1, 8000, 16, {{"Bitrate", 24}, {"bitrate", 40}, {"Bitrate", 32}});
    uint32_t value = 0;
    ASSERT_TRUE(FindAudioCodecParam(d, "Bitrate", value));
    EXPECT_EQ(value, 24u);
    EXPECT_FALSE(FindAudioCodecParam(d, "Bit", value));
}

} // namespace
