// Both parsers against streams made by ffmpeg (libx264, libx265) at test time:
// every NAL unit's frame type, the SPS sizes and reference counts, the H.265
// SPS and PPS fields and every slice type must equal what ffmpeg's
// trace_headers filter reads and what ffprobe reports.
#include "headerparser/H264Parser.h"
#include "headerparser/H265Parser.h"

#include "tests/support/ByteView.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using xatest::AnnexBUnitBytes;
using xatest::TracedUnit;

using xatest::L;
using xatest::U;

// One encoder setting. name becomes the test name, size and frames go to MakeTestVideo, and
// options are the encoder arguments, to which the output format is appended.
struct StreamCase {
    const char* name;
    const char* size;
    int frames;
    const char* options;
    // A syntax element and value some unit of the stream must show, so each
    // case is known to exercise what it is named after.
    const char* feature;
    int64_t featureValue;
};

// Lets gtest print a failing parameter by its name instead of as raw bytes.
void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

// Names each instantiated test after its case, so names within a suite must be unique and valid
// gtest names.
std::string CaseName(const ::testing::TestParamInfo<StreamCase>& info)
{
    return info.param.name;
}

// A stream made and read by both oracles, split into units that line up with
// the traced ones.
struct OracleStream {
    std::vector<AnnexBUnitBytes> units;
    std::vector<TracedUnit> traced;
    xatest::ProbedVideo probe;
};

// Encodes the test video, splits its bytes at start codes, and runs the trace and probe oracles on
// the same file. The ASSERTs here only leave this function, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE.
void MakeOracleStream(const StreamCase& c, const char* format, OracleStream& out)
{
    xatest::TempDir dir;
    const std::string file = dir.File(std::string("stream.") + format);
    // Appending " -f h264" or " -f hevc" writes a raw Annex B elementary stream, which SplitAnnexB
    // can cut into units.
    ASSERT_EQ(xatest::MakeTestVideo(c.size, c.frames, std::string(c.options) + " -f " + format, file), 0);
    out.units = xatest::SplitAnnexB(xatest::ReadFile(file));
    out.traced = xatest::TraceHeaders(file);
    out.probe = xatest::ProbeVideo(file);
    ASSERT_FALSE(out.traced.empty());
    // Equal counts let units[i] and traced[i] describe the same NAL unit throughout the tests.
    ASSERT_EQ(out.units.size(), out.traced.size());
    const bool featureShown = std::any_of(out.traced.begin(), out.traced.end(), [&](const TracedUnit& u) {
        for (const auto& f : u.fields)
            if (f.name == c.feature && f.value == c.featureValue)
                return true;
        return false;
    });
    ASSERT_TRUE(featureShown) << "no unit with " << c.feature << " = " << c.featureValue;
}

// The units of each packet, joined: what a decoder hands over per frame.
std::vector<std::string> AccessUnits(const OracleStream& s)
{
    // Concatenates the units of each packet in stream order; resize leaves empty strings for
    // packet numbers that have no unit.
    std::vector<std::string> aus;
    for (size_t i = 0; i < s.units.size(); ++i) {
        if (static_cast<size_t>(s.traced[i].packet) >= aus.size())
            aus.resize(static_cast<size_t>(s.traced[i].packet) + 1);
        aus[static_cast<size_t>(s.traced[i].packet)] += s.units[i].bytes;
    }
    return aus;
}

// Keeps the slice type of the first slice of each packet, which is what the
// parsers must report for the whole access unit.
void NoteFirstSliceOfPacket(std::vector<int>& firstOfPacket, int packet, int sliceType)
{
    // Only the first slice of a packet is kept. This depends on packets arriving in order and
    // numbered from 0 without gaps, so that push_back lands at index packet.
    if (static_cast<size_t>(packet) >= firstOfPacket.size())
        firstOfPacket.push_back(sliceType);
}

// ---------------------------------------------------------------- H.264

int ExpectedH264FrameType(int64_t nal)
{
    // Expected frame type by nal_unit_type, with 11 for any type not listed: 5 gives 8, 7 gives 1,
    // and 14 gives 11.
    static const std::map<int64_t, int> kTypes = {{1, 7}, {5, 8}, {6, 3}, {7, 1}, {8, 2}, {9, 6}};
    const auto it = kTypes.find(nal);
    return it == kTypes.end() ? 11 : it->second;
}

// The parser's quick guess: IDR and I slices that start a picture are key
// pictures; everything else that fits is reported as P.
int ExpectedH264SliceType(const TracedUnit& t)
{
    if (t.Get("nal_unit_type") == 5)
        return 8;
    const bool first = t.Get("first_mb_in_slice") == 0;
    // slice_type is taken modulo 5 because H.264 codes each slice kind both as 0 to 4 and as 5 to
    // 9. A first slice with type 7 (7 % 5 = 2) gives 8, while a B slice of type 6 gives 9.
    return first && t.Get("slice_type") % 5 == 2 ? 8 : 9;
}

class H264Streams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(H264Streams, MatchTraceHeadersAndFfprobe)
{
    OracleStream s;
    ASSERT_NO_FATAL_FAILURE(MakeOracleStream(GetParam(), "h264", s));
    CH264Parser parser;
    int spsSeen = 0, slicesSeen = 0;
    std::vector<int> firstSliceTypeOfPacket;
    for (size_t i = 0; i < s.units.size(); ++i) {
        const std::string& unit = s.units[i].bytes;
        const TracedUnit& t = s.traced[i];
        const int64_t nal = t.Get("nal_unit_type");
        SCOPED_TRACE("unit " + std::to_string(i) + " (" + t.title + ")");
        // The NAL type is the low 5 bits of the byte after the start code; this confirms that the
        // split and the trace line up before anything else is compared.
        ASSERT_EQ(nal, static_cast<uint8_t>(unit[static_cast<size_t>(s.units[i].startCodeLength)]) & 0x1F);

        // Seeded with 99 so that an output the parser never writes cannot match.
        int type = 99;
        EXPECT_EQ(parser.GetFrameType(U(unit), L(unit), &type), 1);
        EXPECT_EQ(type, ExpectedH264FrameType(nal));

        if (nal == 7) {
            ++spsSeen;
            int width = 0, height = 0, refs = 0;
            // Width and height must equal ffprobe's display size, which means the SPS cropping
            // offsets have been applied.
            ASSERT_EQ(parser.GetResolution(U(unit), L(unit), &width, &height, &refs, true), 1);
            EXPECT_EQ(width, s.probe.width);
            EXPECT_EQ(height, s.probe.height);
            EXPECT_EQ(refs, t.Get("max_num_ref_frames"));
        }
        if (nal == 1 || nal == 5) {
            ++slicesSeen;
            int sliceType = 99;
            bool first = false;
            EXPECT_EQ(parser.GetSliceType(U(unit), L(unit), &sliceType, &first), 1);
            EXPECT_EQ(first, t.Get("first_mb_in_slice") == 0);
            EXPECT_EQ(sliceType, ExpectedH264SliceType(t));
            NoteFirstSliceOfPacket(firstSliceTypeOfPacket, t.packet, sliceType);
        }
    }
    EXPECT_GT(spsSeen, 0);
    // Each frame has at least one slice, so there are at least as many slices as frames; the
    // slices case has four per frame.
    EXPECT_GE(slicesSeen, GetParam().frames);

    // Whole access units as the station's decoder sees them.
    const auto aus = AccessUnits(s);
    // The sizes match only if every packet held at least one slice.
    ASSERT_EQ(aus.size(), firstSliceTypeOfPacket.size());
    for (size_t p = 0; p < aus.size(); ++p) {
        int sliceType = 99;
        bool first = false;
        EXPECT_EQ(parser.GetSliceType(U(aus[p]), L(aus[p]), &sliceType, &first), 1);
        EXPECT_EQ(sliceType, firstSliceTypeOfPacket[p]) << "packet " << p;
    }
    int width = 0, height = 0, refs = 0;
    ASSERT_EQ(parser.GetResolution(U(aus[0]), L(aus[0]), &width, &height, &refs, false), 1);
    EXPECT_EQ(width, s.probe.width);
    EXPECT_EQ(height, s.probe.height);
}

// The crop cases rely on coded sizes being rounded up to 16: 1080 is coded as 1088 and cropped by
// 4 × 2 rows, and 1366 is coded as 1376 and cropped by 5 × 2 columns.
const StreamCase kH264Cases[] = {
    {"cif_b_frames", "352x288", 10, "-pix_fmt yuv420p -c:v libx264 -preset veryfast -bf 2", "slice_type", 6},
    {"hd_cropped", "1920x1080", 2, "-pix_fmt yuv420p -c:v libx264 -preset ultrafast", "frame_crop_bottom_offset", 4},
    {"wxga", "1366x768", 2, "-pix_fmt yuv420p -c:v libx264 -preset ultrafast", "frame_crop_right_offset", 5},
    {"odd_crop", "642x362", 3, "-pix_fmt yuv420p -c:v libx264 -preset ultrafast", "frame_crop_bottom_offset", 3},
    {"yuv422p", "640x361", 3, "-pix_fmt yuv422p -c:v libx264 -preset ultrafast", "chroma_format_idc", 2},
    {"yuv444p", "641x361", 3, "-pix_fmt yuv444p -c:v libx264 -preset ultrafast", "profile_idc", 244},
    {"gray", "641x361", 3, "-pix_fmt gray -c:v libx264 -preset ultrafast", "chroma_format_idc", 0},
    {"interlaced", "720x576", 4, "-pix_fmt yuv420p -c:v libx264 -preset veryfast -flags +ildct+ilme -x264-params interlaced=1",
     "frame_mbs_only_flag", 0},
    {"slices", "352x288", 4, "-pix_fmt yuv420p -c:v libx264 -preset veryfast -x264-params slices=4", "first_mb_in_slice", 110},
    {"cqm_jvt", "352x288", 3, "-pix_fmt yuv420p -c:v libx264 -preset veryfast -x264-params cqm=jvt",
     "pic_scaling_matrix_present_flag", 1},
};

INSTANTIATE_TEST_SUITE_P(X264, H264Streams, ::testing::ValuesIn(kH264Cases), CaseName);

// ---------------------------------------------------------------- H.265

int ExpectedH265FrameType(int64_t nal)
{
    // VCL types below 32 give 8 for types 19 and 20 and 7 for all others; among the higher types
    // only those listed have their own value.
    if (nal < 32)
        return nal == 19 || nal == 20 ? 8 : 7;
    static const std::map<int64_t, int> kTypes = {{32, 0}, {33, 1}, {34, 2}, {39, 4}, {40, 5}};
    const auto it = kTypes.find(nal);
    return it == kTypes.end() ? 11 : it->second;
}

int ExpectedH265SliceType(const TracedUnit& t)
{
    const int64_t nal = t.Get("nal_unit_type");
    if (nal == 19 || nal == 20)
        return 8;
    // The second argument is the value used when the trace lacks the field, which happens for a
    // first slice segment.
    if (t.Get("dependent_slice_segment_flag", 0) == 1)
        return 10;
    // Indexed by the H.265 slice_type: 0 (B) gives 10, 1 (P) gives 9, and 2 (I) gives 8.
    static const int kBySliceType[] = {10, 9, 8};
    return kBySliceType[t.Get("slice_type")];
}

// "name = value" lines of a dump, leading blanks dropped.
std::map<std::string, int64_t> DumpFields(const std::string& text)
{
    // "  pic_width = 352" gives the key "pic_width" with the value 352; the name runs from the
    // first non-blank character to " = ".
    std::map<std::string, int64_t> fields;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find(" = ");
        const auto start = line.find_first_not_of(' ');
        fields[line.substr(start, eq - start)] = std::stoll(line.substr(eq + 3));
    }
    return fields;
}

template <typename Record>
std::string DumpOf(Record* record)
{
    // The first call with null asks only for the needed size. The second call writes the text, and
    // pop_back drops its last character, the trailing terminator.
    std::string text(static_cast<size_t>(record->Dump(nullptr)), '\0');
    record->Dump(text.data());
    text.pop_back();
    return text;
}

void ExpectDumpMatchesTrace(const std::string& dump, const TracedUnit& t)
{
    for (const auto& [name, value] : DumpFields(dump)) {
        // The dump folds the sub-layers into one value, the largest
        // sps_max_dec_pic_buffering_minus1 plus 1: values 3 and 4 give 5.
        if (name == "max reference frame count") {
            const auto dpb = t.All("sps_max_dec_pic_buffering_minus1");
            ASSERT_FALSE(dpb.empty());
            EXPECT_EQ(value, *std::max_element(dpb.begin(), dpb.end()) + 1);
            continue;
        }
        // Every other dumped line must be named after a traced syntax element and carry the same
        // value.
        ASSERT_TRUE(t.Has(name)) << name;
        EXPECT_EQ(value, t.Get(name)) << name;
    }
}

// Compares the general profile fields and all 32 compatibility flags. A sub-layer level is
// compared only where its present flag is set, because the trace lists only those.
void ExpectProfileTierLevelMatchesTrace(const CProfileTierLevel& ptl, const TracedUnit& t)
{
    EXPECT_EQ(ptl.general_profile_space, t.Get("general_profile_space"));
    EXPECT_EQ(ptl.general_tier_flag, t.Get("general_tier_flag"));
    EXPECT_EQ(ptl.general_profile_idc, t.Get("general_profile_idc"));
    const auto compatibility = t.All("general_profile_compatibility_flag");
    ASSERT_EQ(compatibility.size(), 32u);
    for (size_t j = 0; j < 32; ++j)
        EXPECT_EQ(ptl.general_profile_compatibility_flag[j], compatibility[j]) << j;
    EXPECT_EQ(ptl.general_progressive_source_flag, t.Get("general_progressive_source_flag"));
    EXPECT_EQ(ptl.general_interlaced_source_flag, t.Get("general_interlaced_source_flag"));
    EXPECT_EQ(ptl.general_non_packed_constraint_flag, t.Get("general_non_packed_constraint_flag"));
    EXPECT_EQ(ptl.general_frame_only_constraint_flag, t.Get("general_frame_only_constraint_flag"));
    EXPECT_EQ(ptl.general_level_idc, t.Get("general_level_idc"));
    const auto profilePresent = t.All("sub_layer_profile_present_flag");
    const auto levelPresent = t.All("sub_layer_level_present_flag");
    ASSERT_EQ(ptl.sub_layer_profile_present_flag.size(), profilePresent.size());
    for (size_t i = 0; i < profilePresent.size(); ++i) {
        EXPECT_EQ(ptl.sub_layer_profile_present_flag[i], profilePresent[i]);
        EXPECT_EQ(ptl.sub_layer_level_present_flag[i], levelPresent[i]);
    }
    const auto levels = t.All("sub_layer_level_idc");
    std::vector<int64_t> ours;
    for (size_t i = 0; i < ptl.sub_layer_level_idc.size(); ++i)
        if (ptl.sub_layer_level_present_flag[i])
            ours.push_back(ptl.sub_layer_level_idc[i]);
    EXPECT_EQ(ours, levels);
}

class H265Streams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(H265Streams, MatchTraceHeadersAndFfprobe)
{
    OracleStream s;
    ASSERT_NO_FATAL_FAILURE(MakeOracleStream(GetParam(), "hevc", s));
    CH265Parser parser;
    int spsSeen = 0, ppsSeen = 0, slicesSeen = 0;
    std::vector<int> firstSliceTypeOfPacket;
    for (size_t i = 0; i < s.units.size(); ++i) {
        const std::string& unit = s.units[i].bytes;
        const TracedUnit& t = s.traced[i];
        const int64_t nal = t.Get("nal_unit_type");
        SCOPED_TRACE("unit " + std::to_string(i) + " (" + t.title + ")");
        // The H.265 type is bits 1 to 6 of the first header byte after the start code: 0x40 gives
        // 32.
        ASSERT_EQ(nal, (static_cast<uint8_t>(unit[static_cast<size_t>(s.units[i].startCodeLength)]) >> 1) & 0x3F);

        int type = 99;
        EXPECT_EQ(parser.GetFrameType(U(unit), L(unit), &type), 1);
        EXPECT_EQ(type, ExpectedH265FrameType(nal));

        if (nal == 33) {
            ++spsSeen;
            ASSERT_EQ(parser.ParseSPS(U(unit), L(unit)), 1);
            ExpectDumpMatchesTrace(DumpOf(parser.GetSPS()), t);
            ExpectProfileTierLevelMatchesTrace(parser.SPS()->profile_tier_level, t);
            int width = 0, height = 0;
            ASSERT_EQ(parser.GetSPS()->GetResolution(&width, &height), 1);
            EXPECT_EQ(width, s.probe.codedWidth);
            EXPECT_EQ(height, s.probe.codedHeight);
        } else if (nal == 34) {
            ++ppsSeen;
            ASSERT_EQ(parser.ParsePPS(U(unit), L(unit)), 1);
            ExpectDumpMatchesTrace(DumpOf(parser.GetPPS()), t);
        } else if (nal < 32) {
            ++slicesSeen;
            int sliceType = 99;
            bool first = false;
            ASSERT_EQ(parser.GetSliceType(U(unit), L(unit), &sliceType, &first), 1);
            EXPECT_EQ(first, t.Get("first_slice_segment_in_pic_flag") == 1);
            EXPECT_EQ(sliceType, ExpectedH265SliceType(t));
            NoteFirstSliceOfPacket(firstSliceTypeOfPacket, t.packet, sliceType);
        }
    }
    EXPECT_GT(spsSeen, 0);
    EXPECT_GT(ppsSeen, 0);
    EXPECT_GE(slicesSeen, GetParam().frames);

    const auto aus = AccessUnits(s);
    ASSERT_EQ(aus.size(), firstSliceTypeOfPacket.size());
    // A second parser, so the records parsed from single units above cannot answer for the access
    // units.
    CH265Parser fromAccessUnits;
    for (size_t p = 0; p < aus.size(); ++p) {
        // A key frame carries VPS, SPS and PPS ahead of its slices; a parse
        // replaces the records, so only those frames are parsed.
        int type = 99;
        if (fromAccessUnits.GetFrameType(U(aus[p]), L(aus[p]), &type) == 1 && type == kFrameTypeVps) {
            ASSERT_EQ(fromAccessUnits.ParseSPS(U(aus[p]), L(aus[p])), 1);
            ASSERT_EQ(fromAccessUnits.ParsePPS(U(aus[p]), L(aus[p])), 1);
        }
        int sliceType = 99;
        bool first = false;
        ASSERT_EQ(fromAccessUnits.GetSliceType(U(aus[p]), L(aus[p]), &sliceType, &first), 1) << "packet " << p;
        EXPECT_EQ(sliceType, firstSliceTypeOfPacket[p]) << "packet " << p;
        // Each packet begins a picture, so its first slice segment must be flagged as first.
        EXPECT_TRUE(first);
    }
}

// 641 wide in 4:4:4 is coded as 648, giving a window offset of 7. A height of 1080 is coded as
// 1088 and cut by 4 chroma rows of 2 lines. The radl case has to show type 19 so that the IDR
// branch of the expected slice type is exercised.
const StreamCase kH265Cases[] = {
    {"cif_b_frames", "352x288", 8, "-pix_fmt yuv420p -c:v libx265 -x265-params log-level=error", "slice_type", 0},
    {"hd_window", "1920x1080", 2, "-pix_fmt yuv420p -c:v libx265 -preset ultrafast -x265-params log-level=error", "conf_win_bottom_offset", 4},
    {"ctu16_slices", "352x288", 4, "-pix_fmt yuv420p -c:v libx265 -x265-params log-level=error:ctu=16:slices=4",
     "first_slice_segment_in_pic_flag", 0},
    {"temporal_layers", "352x288", 8, "-pix_fmt yuv420p -c:v libx265 -x265-params log-level=error:temporal-layers=1",
     "sps_max_sub_layers_minus1", 1},
    {"radl", "352x288", 10, "-pix_fmt yuv420p -c:v libx265 -x265-params log-level=error:radl=2:keyint=8:no-open-gop=1",
     "nal_unit_type", 19},
    {"yuv444p_window", "641x361", 3, "-pix_fmt yuv444p -c:v libx265 -x265-params log-level=error",
     "conf_win_right_offset", 7},
};

INSTANTIATE_TEST_SUITE_P(X265, H265Streams, ::testing::ValuesIn(kH265Cases), CaseName);

} // namespace
