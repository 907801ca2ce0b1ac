/*
 * Checks the H.265 header parser on frame types for all 64 NAL unit types, on SPS and PPS parsing,
 * and on slice types read from slice headers. SPS and PPS are parsed into records reached through
 * GetSPS/GetPPS and the field views SPS()/PPS(), and those records are printed as text dumps.
 * Units come from the support generators, which write each parameter record as RBSP behind a start
 * code and a two-byte NAL header, so expected values follow from the parameters each test sets.
 * ParseSPS and ParsePPS leave records in the parser that later calls depend on. GetSliceType needs
 * both records, with the SPS read to its end, before it can size the slice address.
 */
#include "headerparser/H265Parser.h"

#include "tests/support/ByteView.h"
#include "tests/support/SyntheticUnits.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using xatest::AnnexBUnit;
using xatest::H265Header;
using xatest::H265PpsParams;
using xatest::H265SliceParams;
using xatest::H265SpsParams;
using xatest::H265SpsRbsp;
using xatest::H265SpsUnit;

using xatest::L;
using xatest::U;

// Calls Dump twice. With nullptr it returns the size needed, counting a terminating NUL. The
// second call must write exactly that many bytes, ending in the NUL, which is then dropped.
std::string Dump(H265Parser::ISPS* sps)
{
    const int size = sps->Dump(nullptr);
    std::string text(static_cast<size_t>(size), '?');
    EXPECT_EQ(sps->Dump(text.data()), size);
    EXPECT_EQ(text.back(), '\0');
    text.pop_back();
    return text;
}

std::string PpsUnit(const H265PpsParams& p, int startCodeLength = 4)
{
    // NAL type 34 carries the PPS; the start code is four bytes unless a test asks for three.
    return AnnexBUnit(startCodeLength, H265Header(34), xatest::H265PpsRbsp(p));
}

std::string SliceUnit(const H265SliceParams& p)
{
    // Slices always get a three-byte start code and the NAL type chosen in the params.
    return AnnexBUnit(3, H265Header(p.nalType), xatest::H265SliceRbsp(p));
}

TEST(H265Parser, FrameTypeOfEveryNalType)
{
    CH265Parser parser;
    for (int nal = 0; nal < 64; ++nal) {
        // Two payload bytes follow each header, so every unit passes the length check.
        const std::string unit = AnnexBUnit(4, H265Header(nal), "\xAF\x01");
        int expected = 11;
        // Types 0 to 31 map to 7, except 19 and 20, which map to 8. Types 32, 33, 34, 39 and 40
        // have their own codes, and all other types map to 11. Unlike the H.264 parser, every type
        // returns 1.
        if (nal < 32) expected = (nal == 19 || nal == 20) ? 8 : 7;
        else if (nal == 32) expected = 0;
        else if (nal == 33) expected = 1;
        else if (nal == 34) expected = 2;
        else if (nal == 39) expected = 4;
        else if (nal == 40) expected = 5;
        int type = 99;
        EXPECT_EQ(parser.GetFrameType(U(unit), L(unit), &type), 1) << nal;
        EXPECT_EQ(type, expected) << nal;
    }
    int type = 99;
    EXPECT_EQ(parser.GetFrameType(nullptr, 6, &type), 0);
    const std::string four("\0\0\1\x26", 4);
    // A three-byte start code and one header byte cannot hold the two-byte header, so the call
    // fails and type keeps 99.
    EXPECT_EQ(parser.GetFrameType(U(four), L(four), &type), 0);
    EXPECT_EQ(type, 99);
}

TEST(H265Parser, RecordsExistOnlyAfterAParseAndStayAfterFailure)
{
    CH265Parser parser;
    EXPECT_EQ(parser.GetSPS(), nullptr);
    EXPECT_EQ(parser.GetPPS(), nullptr);

    // A type-32 unit, so ParseSPS finds no SPS; it fails but still creates an empty record.
    const std::string noSps = AnnexBUnit(4, H265Header(32), "\x0C\x01\xFF\xFF");
    EXPECT_EQ(parser.ParseSPS(U(noSps), L(noSps)), 0);
    ASSERT_NE(parser.GetSPS(), nullptr);
    int width = -1, height = -1, refs = -1;
    // The empty record reports 0 by 0 with success, but GetMaxRefFrames fails on it.
    EXPECT_EQ(parser.GetSPS()->GetResolution(&width, &height), 1);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(parser.GetSPS()->GetMaxRefFrames(&refs), 0);
    // A null output pointer fails GetResolution.
    EXPECT_EQ(parser.GetSPS()->GetResolution(nullptr, &height), 0);

    // Even a null buffer leaves a PPS record behind, with its fields zero.
    EXPECT_EQ(parser.ParsePPS(nullptr, 0), 0);
    ASSERT_NE(parser.GetPPS(), nullptr);
    EXPECT_EQ(parser.PPS()->num_extra_slice_header_bits, 0u);
}

TEST(H265Parser, SpsFieldsAndDump)
{
    H265SpsParams p;
    p.width = 1920;
    p.height = 1088;
    p.confWindow = {0, 0, 0, 4};
    CH265Parser parser;
    const std::string unit = H265SpsUnit(p);
    ASSERT_EQ(parser.ParseSPS(U(unit), L(unit)), 1);
    int width = 0, height = 0, refs = 0;
    ASSERT_EQ(parser.GetSPS()->GetResolution(&width, &height), 1);
    EXPECT_EQ(width, 1920); // the conformance window is not applied
    EXPECT_EQ(height, 1088);
    ASSERT_EQ(parser.GetSPS()->GetMaxRefFrames(&refs), 1);
    EXPECT_EQ(refs, 4);
    const CSPSInfo& sps = *parser.SPS();
    EXPECT_EQ(sps.profile_tier_level.general_profile_idc, 1u);
    EXPECT_EQ(sps.profile_tier_level.general_profile_compatibility_flag[1], 1u);
    EXPECT_EQ(sps.profile_tier_level.general_progressive_source_flag, 1u);
    EXPECT_EQ(sps.profile_tier_level.general_frame_only_constraint_flag, 1u);
    // The reserved bits are kept as read, so the value the generator wrote comes back.
    EXPECT_EQ(sps.profile_tier_level.general_reserved_44bits, 0xABCDEFu);
    EXPECT_EQ(sps.profile_tier_level.general_level_idc, 93u);

    // One "name = value" line per field. The conformance offsets are indented four spaces under
    // their flag, and the derived reference count comes last.
    EXPECT_EQ(Dump(parser.GetSPS()), "sps_video_parameter_set_id = 0\n"
                                     "sps_max_sub_layers_minus1 = 0\n"
                                     "sps_temporal_id_nesting_flag = 1\n"
                                     "sps_seq_parameter_set_id = 0\n"
                                     "chroma_format_idc = 1\n"
                                     "pic_width_in_luma_samples = 1920\n"
                                     "pic_height_in_luma_samples = 1088\n"
                                     "conformance_window_flag = 1\n"
                                     "    conf_win_left_offset = 0\n"
                                     "    conf_win_right_offset = 0\n"
                                     "    conf_win_top_offset = 0\n"
                                     "    conf_win_bottom_offset = 4\n"
                                     "bit_depth_luma_minus8 = 0\n"
                                     "bit_depth_chroma_minus8 = 0\n"
                                     "log2_max_pic_order_cnt_lsb_minus4 = 4\n"
                                     "sps_sub_layer_ordering_info_present_flag = 1\n"
                                     "log2_min_luma_coding_block_size_minus3 = 0\n"
                                     "log2_diff_max_min_luma_coding_block_size = 3\n"
                                     "max reference frame count = 4\n");

    H265SpsParams yuv444;
    yuv444.chromaFormatIdc = 3;
    const std::string unit444 = H265SpsUnit(yuv444);
    ASSERT_EQ(parser.ParseSPS(U(unit444), L(unit444)), 1);
    // separate_colour_plane_flag appears in the dump only for chroma_format_idc 3, right after
    // that field.
    EXPECT_NE(Dump(parser.GetSPS()).find("chroma_format_idc = 3\nseparate_colour_plane_flag = 0\n"), std::string::npos);
}

TEST(H265Parser, SubLayersAndTheirReservedBits)
{
    struct Case {
        const char* name;
        H265SpsParams sps;
    };
    // The sub-layer level and profile arrays hold maxSubLayersMinus1 entries. The buffer sizes
    // hold one more, one for each sub-layer including the highest.
    H265SpsParams none;
    H265SpsParams two;
    two.maxSubLayersMinus1 = 2;
    two.decPicBufferingMinus1 = {1, 5, 2};
    H265SpsParams levelsOnly = two;
    // Without sub-layer profiles, sub_layer_profile_idc stays 0 while the levels are still read.
    levelsOnly.subLayerProfilePresent = false;
    H265SpsParams seven = two;
    seven.maxSubLayersMinus1 = 7;
    // With ordering info absent only one buffer size is signalled. The record must still hold
    // eight entries, and the last one must equal the signalled value.
    seven.orderingInfoPresent = false;
    seven.decPicBufferingMinus1 = {6};
    const Case cases[] = {{"none", none}, {"two", two}, {"levels only", levelsOnly}, {"seven", seven}};
    for (const auto& c : cases) {
        CH265Parser parser;
        const std::string unit = H265SpsUnit(c.sps);
        ASSERT_EQ(parser.ParseSPS(U(unit), L(unit)), 1) << c.name;
        const CSPSInfo& sps = *parser.SPS();
        EXPECT_EQ(sps.pic_width_in_luma_samples, 352u) << c.name;
        EXPECT_EQ(sps.pic_height_in_luma_samples, 288u) << c.name;
        EXPECT_EQ(sps.log2_diff_max_min_luma_coding_block_size, 3u) << c.name;
        const auto& ptl = sps.profile_tier_level;
        ASSERT_EQ(ptl.sub_layer_level_idc.size(), static_cast<size_t>(c.sps.maxSubLayersMinus1)) << c.name;
        for (int i = 0; i < c.sps.maxSubLayersMinus1; ++i) {
            // The test expects level 60 + i for sub-layer i, as the generator writes it.
            EXPECT_EQ(ptl.sub_layer_level_idc[i], static_cast<uint32_t>(60 + i)) << c.name;
            EXPECT_EQ(ptl.sub_layer_profile_idc[i], c.sps.subLayerProfilePresent ? 2u : 0u) << c.name;
        }
        ASSERT_EQ(sps.sps_max_dec_pic_buffering_minus1.size(), static_cast<size_t>(c.sps.maxSubLayersMinus1 + 1));
        int maxDec = 0;
        for (int v : c.sps.decPicBufferingMinus1)
            maxDec = std::max(maxDec, v);
        EXPECT_EQ(sps.sps_max_dec_pic_buffering_minus1.back(), static_cast<uint32_t>(c.sps.decPicBufferingMinus1.back()));
        int refs = 0;
        ASSERT_EQ(parser.GetSPS()->GetMaxRefFrames(&refs), 1);
        // The reference count is the largest buffer size over all sub-layers plus one: {1, 5, 2}
        // gives 6, not the last entry plus one, which would be 3.
        EXPECT_EQ(refs, maxDec + 1) << c.name;
    }
}

// A sub-layer's picture buffer holds at most 16 pictures; the largest
// sps_max_dec_pic_buffering_minus1 beyond 15 is a damaged header, whose count
// is not reported and whose dump leaves the count out.
TEST(H265Parser, MaxRefFramesOnlyWithinTheLargestPictureBuffer)
{
    struct Case {
        const char* name;
        int maxSubLayersMinus1;
        std::vector<uint32_t> decPicBufferingMinus1;
        int result;
        int count;
    };
    const Case cases[] = {
        {"one picture", 0, {0}, 1, 1},
        {"largest buffer", 0, {15}, 1, 16},
        {"largest buffer in a middle sub-layer", 2, {1, 15, 2}, 1, 16},
        {"one beyond", 0, {16}, 0, 0},
        {"largest signed value", 0, {0x7FFFFFFF}, 0, 0},
        {"largest value a ue(v) code carries", 0, {0xFFFFFFFE}, 0, 0},
        {"beyond in a middle sub-layer", 2, {1, 0x80000000, 2}, 0, 0},
    };
    for (const auto& c : cases) {
        H265SpsParams p;
        p.maxSubLayersMinus1 = c.maxSubLayersMinus1;
        p.decPicBufferingMinus1 = c.decPicBufferingMinus1;
        CH265Parser parser;
        const std::string unit = H265SpsUnit(p);
        ASSERT_EQ(parser.ParseSPS(U(unit), L(unit)), 1) << c.name;
        // Oversized values are stored in the record unchanged; only the derived count rejects
        // them.
        EXPECT_EQ(parser.SPS()->sps_max_dec_pic_buffering_minus1, c.decPicBufferingMinus1) << c.name;
        int count = 0;
        EXPECT_EQ(parser.GetSPS()->GetMaxRefFrames(&count), c.result) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
        const std::string dump = Dump(parser.GetSPS());
        const std::string lastField = "log2_diff_max_min_luma_coding_block_size = 3\n";
        // The dump ends with the reference count line only when GetMaxRefFrames succeeds;
        // otherwise it ends with the last SPS field.
        const std::string tail =
            c.result == 1 ? lastField + "max reference frame count = " + std::to_string(c.count) + "\n" : lastField;
        EXPECT_TRUE(dump.ends_with(tail)) << c.name << "\n" << dump;
    }
}

TEST(H265Parser, SpsUnitBoundariesAndEmulationPrevention)
{
    H265SpsParams p;
    p.width = 65536; // ue(v) 0000000000000000 1 0000000000000001: two bytes of zero in the RBSP
    p.height = 256;
    const std::string rbsp = xatest::H265SpsRbsp(p);
    const std::string unit = AnnexBUnit(3, H265Header(33), rbsp);
    // A three-byte start code and a two-byte header add 5 bytes. Any more means an
    // emulation-prevention byte was inserted, which the parser must remove to read 65536.
    ASSERT_NE(unit.size(), rbsp.size() + 5) << "the SPS must contain an emulation-prevention byte";

    // An SPS behind a three-byte start code, between other units; a stray
    // start code inside the unit would end it early.
    const std::string vps = AnnexBUnit(4, H265Header(32), "\x0C\x01\xFF\xFF\x01\x60");
    const std::string pps = PpsUnit({});
    const std::string data = vps + unit + pps;
    CH265Parser parser;
    ASSERT_EQ(parser.ParseSPS(U(data), L(data)), 1);
    EXPECT_EQ(parser.SPS()->pic_width_in_luma_samples, 65536u);
    EXPECT_EQ(parser.SPS()->pic_height_in_luma_samples, 256u);
    int w = 0, h = 0;
    EXPECT_EQ(parser.GetSPS()->GetResolution(&w, &h), 0) << "65536 is no usable width";

    // The next unit ends the SPS: cut inside its fields it fails, keeping the fields read.
    const std::string cut = AnnexBUnit(4, H265Header(33), H265SpsRbsp({}).substr(0, 16)) + pps;
    EXPECT_EQ(parser.ParseSPS(U(cut), L(cut)), 0);
    // The level sits in profile_tier_level, ahead of the cut, so it stays in the record.
    EXPECT_EQ(parser.SPS()->profile_tier_level.general_level_idc, 93u);
    // IsComplete tells a record cut short from one read to its end, which GetSliceType depends on.
    EXPECT_FALSE(parser.SPS()->IsComplete());
}

TEST(H265Parser, PpsFieldsBehindThreeByteStartCode)
{
    H265PpsParams p;
    p.ppsId = 5;
    p.dependentSliceSegmentsEnabled = true;
    p.numExtraSliceHeaderBits = 2;
    // A type-39 unit ahead of the PPS must be skipped; the PPS itself sits behind a three-byte
    // start code.
    const std::string data = AnnexBUnit(4, H265Header(39), "\x05\x01\x80") + PpsUnit(p, 3);
    CH265Parser parser;
    ASSERT_EQ(parser.ParsePPS(U(data), L(data)), 1);
    const int size = parser.GetPPS()->Dump(nullptr);
    // The buffer is zero-filled and the dump's size counts its NUL, so c_str ends where the dump
    // does.
    std::string text(static_cast<size_t>(size), '\0');
    parser.GetPPS()->Dump(text.data());
    EXPECT_STREQ(text.c_str(), "pps_pic_parameter_set_id = 5\n"
                               "pps_seq_parameter_set_id = 0\n"
                               "dependent_slice_segments_enabled_flag = 1\n"
                               "output_flag_present_flag = 0\n"
                               "num_extra_slice_header_bits = 2\n"
                               "sign_data_hiding_enabled_flag = 1\n"
                               "cabac_init_present_flag = 1\n");
    // Six bytes are only the start code and NAL header, with no PPS payload.
    const std::string truncated = PpsUnit(p).substr(0, 6);
    EXPECT_EQ(parser.ParsePPS(U(truncated), L(truncated)), 0);
}

// The fixture's parser holds the SPS and PPS that Prepare parses, which GetSliceType needs before
// it reads a slice.
class H265SliceTypeTest : public ::testing::Test {
protected:
    // 352 x 288 with 16 x 16 CTBs: 22 x 18 = 396 CTBs, a 9-bit slice address.
    void Prepare(const H265PpsParams& pps, uint32_t log2DiffMaxMinCb = 1, uint32_t log2MinCbMinus3 = 0)
    {
        // Both parses scan the same buffer, each taking the unit of its own type, and replace the
        // parser's records. The CTB size is 1 << (log2MinCbMinus3 + 3 + log2DiffMaxMinCb), which
        // is 16 with the defaults.
        H265SpsParams sps;
        sps.log2DiffMaxMinCb = log2DiffMaxMinCb;
        sps.log2MinCbMinus3 = log2MinCbMinus3;
        const std::string data = H265SpsUnit(sps) + PpsUnit(pps);
        ASSERT_EQ(parser.ParseSPS(U(data), L(data)), 1);
        ASSERT_EQ(parser.ParsePPS(U(data), L(data)), 1);
    }
    CH265Parser parser;
};

TEST_F(H265SliceTypeTest, SliceTypesOfSliceHeaders)
{
    H265PpsParams pps;
    pps.dependentSliceSegmentsEnabled = true;
    // The slices below carry the dependent flag and two extra header bits to match this PPS, so
    // slice_type is found after them.
    pps.numExtraSliceHeaderBits = 2;
    Prepare(pps);

    struct Case {
        const char* name;
        H265SliceParams slice;
        int sliceType;
    };
    // Each slice writes address 300 in 9 bits, the width that 396 CTBs need, followed by two extra
    // bits.
    const auto slice = [](int nalType, bool first, int sliceType, bool dependent = false) {
        H265SliceParams s;
        s.nalType = nalType;
        s.firstSliceSegment = first;
        s.writeDependentFlag = true;
        s.dependent = dependent;
        s.addressBits = 9;
        s.address = 300;
        s.extraBits = 2;
        s.sliceType = sliceType;
        return s;
    };
    // slice_type 0 gives 10, 1 gives 9 and 2 gives 8. A dependent segment reads as 10 unless its
    // unit is an IDR, which gives 8 whatever the slice_type.
    const Case cases[] = {
        {"B", slice(1, true, 0), 10},
        {"P", slice(0, true, 1), 9},
        {"I", slice(1, true, 2), 8},
        {"CRA", slice(21, true, 2), 8},
        {"IDR_W_RADL", slice(19, true, 2), 8},
        {"IDR_N_LP", slice(20, true, 2), 8},
        {"second P segment", slice(1, false, 1), 9},
        {"dependent segment keeps slice type 0", slice(1, false, 1, true), 10},
        {"dependent IDR segment", slice(20, false, 0, true), 8},
    };
    for (const auto& c : cases) {
        const std::string unit = SliceUnit(c.slice);
        int type = 99;
        // first starts opposite to the expected value, so each case proves the parser wrote it.
        bool first = !c.slice.firstSliceSegment;
        EXPECT_EQ(parser.GetSliceType(U(unit), L(unit), &type, &first), 1) << c.name;
        EXPECT_EQ(type, c.sliceType) << c.name;
        EXPECT_EQ(first, c.slice.firstSliceSegment) << c.name;
    }

    H265SliceParams bad = slice(1, true, 3);
    const std::string badUnit = SliceUnit(bad);
    int type = 99;
    // slice_type 3 is refused; the first pointer may be null.
    EXPECT_EQ(parser.GetSliceType(U(badUnit), L(badUnit), &type, nullptr), 0) << "slice_type 3";

    // Parameter sets and SEI ahead of the slice are skipped; the first-slice output is optional.
    const std::string au = AnnexBUnit(4, H265Header(32), "\x0C\x01") + AnnexBUnit(4, H265Header(39), "\x05\x01\x80") +
                           SliceUnit(slice(19, true, 2));
    EXPECT_EQ(parser.GetSliceType(U(au), L(au), &type, nullptr), 1);
    EXPECT_EQ(type, 8);
    const std::string onlyParameterSets = AnnexBUnit(4, H265Header(34), "\xC1\x72\xB4\x62\x40");
    // A buffer holding only a PPS has no slice and fails. The H.264 parser instead returns 1 with
    // type -1.
    EXPECT_EQ(parser.GetSliceType(U(onlyParameterSets), L(onlyParameterSets), &type, nullptr), 0);
}

TEST_F(H265SliceTypeTest, NeedsBothRecordsAndASaneSps)
{
    const std::string unit = SliceUnit({});
    int type = 99;
    {
        CH265Parser fresh;
        EXPECT_EQ(fresh.GetSliceType(U(unit), L(unit), &type, nullptr), 0) << "before any parse";
        const std::string sps = H265SpsUnit({});
        fresh.ParseSPS(U(sps), L(sps));
        EXPECT_EQ(fresh.GetSliceType(U(unit), L(unit), &type, nullptr), 0) << "before ParsePPS";
    }
    {
        CH265Parser truncated;
        const std::string sps = H265SpsUnit({});
        // Dropping the last 3 bytes makes ParseSPS fail. The PPS is then parsed, but the
        // incomplete SPS still blocks slice parsing.
        const std::string cut = sps.substr(0, sps.size() - 3);
        const std::string pps = PpsUnit({});
        EXPECT_EQ(truncated.ParseSPS(U(cut), L(cut)), 0);
        truncated.ParsePPS(U(pps), L(pps));
        EXPECT_EQ(truncated.GetSliceType(U(unit), L(unit), &type, nullptr), 0) << "SPS not read to its end";
    }
    // 1 << (3 + 7) is 1024, a CTB size the parser refuses.
    Prepare({}, 7); // CTBs of 1024 samples
    EXPECT_EQ(parser.GetSliceType(U(unit), L(unit), &type, nullptr), 0) << "impossible CTB size";
    // 0xFFFFFFFE + 3 + 5 is 6 in 32 bits: a CTB size that only looks possible.
    Prepare({}, 5, 0xFFFFFFFE);
    EXPECT_EQ(parser.GetSliceType(U(unit), L(unit), &type, nullptr), 0) << "CTB size beyond 32 bits";
    // With log2DiffMaxMinCb 1 the CTB is 16, and the default slice parses.
    Prepare({}, 1);
    EXPECT_EQ(parser.GetSliceType(U(unit), L(unit), &type, nullptr), 1);
    // A null type pointer fails, while a null first pointer is accepted above.
    EXPECT_EQ(parser.GetSliceType(U(unit), L(unit), nullptr, nullptr), 0);
    EXPECT_EQ(parser.GetSliceType(nullptr, L(unit), &type, nullptr), 0);
    // Five bytes are just the start code and the header.
    const std::string cutSlice = unit.substr(0, 5);
    EXPECT_EQ(parser.GetSliceType(U(cutSlice), L(cutSlice), &type, nullptr), 0);
}

} // namespace
