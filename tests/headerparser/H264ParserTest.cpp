/*
 * Checks the H.264 header parser against hand-built Annex B byte strings and against SPS units
 * that the support helpers generate from H264SpsParams. Frame types are checked for all 32 NAL
 * unit types. Resolutions are checked for SPS variants whose expected sizes follow from macroblock
 * counts and cropping. Slice types are checked on short byte strings. Outputs are preset to
 * sentinels, -7 or 99, or to the opposite of the expected flag, so each case shows whether the
 * parser wrote them.
 */
#include "headerparser/H264Parser.h"

#include "tests/support/ByteView.h"
#include "tests/support/SyntheticUnits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using xatest::H264SpsParams;
using xatest::H264SpsUnit;

using xatest::L;
using xatest::U;

// Outputs of one GetResolution call. Each field starts at -7, a value no case expects, so a field
// still at -7 shows it was left unwritten.
struct Size {
    int result = -7, width = -7, height = -7, refs = -7;
};

// Runs a fresh parser over the whole buffer. The first flag chooses between the first and the last
// SPS found, as FirstOrLastSpsOfTheBuffer checks.
Size Resolution(const std::string& data, bool first = true)
{
    CH264Parser parser;
    Size s;
    s.result = parser.GetResolution(U(data), L(data), &s.width, &s.height, &s.refs, first);
    return s;
}

TEST(H264Parser, FrameTypeOfEveryNalType)
{
    CH264Parser parser;
    for (int nal = 0; nal < 32; ++nal) {
        // A four-byte start code, a header byte with nal_ref_idc 3 and type nal, and two payload
        // bytes, so each unit is long enough to be read.
        const std::string unit = std::string("\0\0\0\1", 4) + static_cast<char>(0x60 | nal) + "\x88\x84";
        int expected;
        // Types 12 to 31 expect a return of 0 and still a type of -1, so an unknown type is
        // written out. The bad-input calls below instead leave type at 99.
        if (nal >= 1 && nal <= 4) expected = 7;
        else if (nal == 5) expected = 8;
        else if (nal == 6) expected = 3;
        else if (nal == 7) expected = 1;
        else if (nal == 8) expected = 2;
        else if (nal == 9) expected = 6;
        else if (nal == 0 || nal == 10 || nal == 11) expected = 11;
        else expected = -1;
        int type = 99;
        EXPECT_EQ(parser.GetFrameType(U(unit), L(unit), &type), expected == -1 ? 0 : 1) << nal;
        EXPECT_EQ(type, expected) << nal;
    }
    int type = 99;
    // Four bytes in all, a start code and one header byte, which the parser rejects as too short.
    const std::string tooShort("\0\0\1\x65", 4);
    EXPECT_EQ(parser.GetFrameType(U(tooShort), L(tooShort), &type), 0);
    EXPECT_EQ(parser.GetFrameType(nullptr, 10, &type), 0);
    EXPECT_EQ(parser.GetFrameType(U(tooShort), L(tooShort), nullptr), 0);
    EXPECT_EQ(type, 99);
}

TEST(H264Parser, ResolutionFromSyntheticSps)
{
    struct Case {
        const char* name;
        H264SpsParams sps;
        int width, height;
    };
    // For 1920x1080, 120 macroblocks of 16 give 1920 and 68 give 1088. A bottom crop of 4, in
    // 4:2:0 units of two rows, then removes 8.
    H264SpsParams hd;
    hd.widthInMbsMinus1 = 119;
    hd.heightInMapUnitsMinus1 = 67;
    hd.crop = {0, 0, 0, 4};
    H264SpsParams interlaced = hd;
    interlaced.frameMbsOnly = 0;
    // With frame_mbs_only 0 each map unit spans two macroblock rows and each vertical crop unit
    // four rows. So 34 map units give 1088, and a crop of 2 removes 8, again giving 1080.
    interlaced.heightInMapUnitsMinus1 = 33;
    interlaced.crop = {0, 0, 0, 2};
    H264SpsParams baseline;
    baseline.profileIdc = 66;
    baseline.pocType = 1;
    // Crop order is left, right, top, bottom: 1 plus 2 columns at two samples each trim 6 from the
    // default 352 width.
    baseline.crop = {1, 2, 0, 0};
    H264SpsParams scaling420;
    scaling420.scalingMatrix = true;
    H264SpsParams scaling444 = scaling420;
    scaling444.profileIdc = 244;
    scaling444.chromaFormatIdc = 3;
    // In 4:4:4 a crop unit is one sample, so this crop trims 1 + 2 = 3 columns and 3 + 4 = 7 rows.
    scaling444.crop = {1, 2, 3, 4};
    H264SpsParams mvc = scaling444; // profiles beyond the first High ones carry chroma_format_idc too
    mvc.profileIdc = 128;
    H264SpsParams mono;
    mono.chromaFormatIdc = 0;
    mono.frameMbsOnly = 0;
    // Monochrome crops one sample per unit horizontally. Field coding doubles the default height
    // to 576 and the vertical unit to 2, giving 352 - 2 = 350 by 576 - 4 = 572.
    mono.crop = {1, 1, 1, 1};
    H264SpsParams yuv422;
    yuv422.profileIdc = 122;
    yuv422.chromaFormatIdc = 2;
    // 4:2:2 halves chroma only horizontally, so crop units are 2 wide and 1 high: 352 - 4 = 348 by
    // 288 - 2 = 286.
    yuv422.crop = {1, 1, 1, 1};
    H264SpsParams fullBuffer;
    fullBuffer.maxRefFrames = 16;

    const Case cases[] = {
        {"1080p", hd, 1920, 1080},
        {"interlaced doubles map units and vertical crop", interlaced, 1920, 1080},
        {"baseline with poc type 1", baseline, 352 - 6, 288},
        {"scaling lists", scaling420, 352, 288},
        {"4:4:4 with 12 scaling lists", scaling444, 352 - 3, 288 - 7},
        {"multiview profile", mvc, 352 - 3, 288 - 7},
        {"monochrome field coding", mono, 350, 576 - 4},
        {"4:2:2", yuv422, 348, 286},
        {"16 reference frames, the largest buffer", fullBuffer, 352, 288},
    };
    for (const auto& c : cases) {
        const Size s = Resolution(H264SpsUnit(c.sps));
        EXPECT_EQ(s.result, 1) << c.name;
        EXPECT_EQ(s.width, c.width) << c.name;
        EXPECT_EQ(s.height, c.height) << c.name;
        // The reference count is reported as signalled, up to 16 in fullBuffer.
        EXPECT_EQ(s.refs, c.sps.maxRefFrames) << c.name;
    }
}

TEST(H264Parser, FirstOrLastSpsOfTheBuffer)
{
    H264SpsParams small;
    H264SpsParams large;
    large.widthInMbsMinus1 = 39;
    large.heightInMapUnitsMinus1 = 29;
    large.maxRefFrames = 1;
    // Two SPS units with a PPS between them and an IDR slice after. The last SPS is therefore
    // neither the final unit of the buffer nor adjacent to the first.
    const std::string data = H264SpsUnit(small) + std::string("\0\0\0\1\x68\xCE\x38\x80", 8) + H264SpsUnit(large) +
                             std::string("\0\0\1\x65\x88\x84\x00", 7);
    // The default SPS is 352 wide with 4 reference frames; the large one is 40 by 30 macroblocks,
    // so 640 by 480.
    const Size first = Resolution(data, true);
    EXPECT_EQ(first.width, 352);
    EXPECT_EQ(first.refs, 4);
    const Size last = Resolution(data, false);
    EXPECT_EQ(last.width, 640);
    EXPECT_EQ(last.height, 480);
    EXPECT_EQ(last.refs, 1);
}

TEST(H264Parser, BadSpsFailsAndLeavesOutputsAlone)
{
    const std::string good = H264SpsUnit({});
    H264SpsParams badChroma;
    badChroma.chromaFormatIdc = 4;
    H264SpsParams longCycle;
    longCycle.pocType = 1;
    longCycle.pocCycle = 256;
    H264SpsParams huge;
    huge.widthInMbsMinus1 = 1024; // 16400 samples
    H264SpsParams overCropped;
    // 100 + 100 columns at two samples each would remove 400 of 352 samples.
    overCropped.crop = {100, 100, 0, 0};
    std::string overlong = good.substr(0, 8) + std::string(5, '\0') + "\x80\xFF\xFF";
    // No picture buffer holds more than 16 reference frames; larger counts
    // reached the caller as they stood, the largest ones as negative numbers.
    // Without emulation prevention: the parser reads the bytes as they stand,
    // and the long zero runs of these codes would get 0x03 bytes.
    const auto refFrames = [](int64_t count) {
        H264SpsParams p;
        p.maxRefFrames = count;
        return std::string("\0\0\0\1\x67", 5) + xatest::H264SpsRbsp(p);
    };

    struct Case {
        const char* name;
        std::string data;
    };
    // overlong keeps the first 8 bytes of a valid SPS and then adds 40 zero bits, which the parser
    // must refuse as a ue(v) prefix. Every case here must fail.
    const Case cases[] = {
        {"three-byte start code", H264SpsUnit({}, 3)},
        {"truncated", good.substr(0, good.size() - 4)},
        {"no SPS", std::string("\0\0\0\1\x65\x88\x84\x00\x00", 9)},
        {"chroma_format_idc 4", H264SpsUnit(badChroma)},
        {"poc cycle above 255", H264SpsUnit(longCycle)},
        {"width above 16384", H264SpsUnit(huge)},
        {"cropped to nothing", H264SpsUnit(overCropped)},
        {"ue(v) with 40 leading zeros", overlong},
        {"17 reference frames", refFrames(17)},
        {"largest signed count of reference frames", refFrames(0x7FFFFFFF)},
        {"largest count a ue(v) code carries", refFrames(0xFFFFFFFE)},
        {"empty", std::string()},
    };
    // Each failure must also leave all three outputs at -7, so no partial result reaches the
    // caller.
    for (const auto& c : cases) {
        const Size s = Resolution(c.data);
        EXPECT_EQ(s.result, 0) << c.name;
        EXPECT_EQ(s.width, -7) << c.name;
        EXPECT_EQ(s.height, -7) << c.name;
        EXPECT_EQ(s.refs, -7) << c.name;
    }
    CH264Parser parser;
    int w = 0, h = 0;
    // A null refs pointer fails the call even though width and height could be filled.
    EXPECT_EQ(parser.GetResolution(U(good), L(good), &w, &h, nullptr, true), 0);
    // Null data fails with every output pointer given.
    EXPECT_EQ(parser.GetResolution(nullptr, L(good), &w, &h, &w, true), 0);
}

TEST(H264Parser, SliceTypeGuessFromTheFirstBytes)
{
    struct Case {
        const char* name;
        std::string data;
        int sliceType;
        bool first;
    };
    const std::string sc4("\0\0\0\1", 4);
    const std::string sc3("\0\0\1", 3);
    // Expected types are 8 for IDR units and slice types 2 and 7, and 9 for slice types 0, 5 and
    // 6. They are -1 when no slice or no complete first_mb_in_slice code is found.
    const Case cases[] = {
        {"IDR", sc4 + "\x65\x88\x84\x00\x10", 8, true},
        {"IDR not first", sc3 + "\x65\x40\x84\x00\x10", 8, false},
        {"slice_type 7", sc3 + "\x41\x88\x22\x33", 8, true},
        {"slice_type 2", sc3 + "\x41\xB0\x22\x33", 8, true},
        {"slice_type 0", sc3 + "\x41\xE0\x22\x33", 9, true},
        {"slice_type 5", sc3 + "\x41\x9A\x22\x33", 9, true},
        {"slice_type 6 (B) reads as P", sc3 + "\x41\x9E\x22\x33", 9, true},
        {"not first, code fits", sc3 + "\x41\x40\x22\x33", 9, false},
        {"first code does not fit", sc3 + std::string("\x41\x01\x00", 3), -1, false},
        {"zero bytes to the end", sc3 + std::string("\x41\x00\x00\x00", 4), -1, false},
        {"SPS and PPS skipped", sc4 + "\x67\x42\x00\x1E" + sc4 + "\x68\xCE" + sc3 + "\x41\xE0\x22", 9, true},
        {"no slice", sc4 + "\x67\x42\x00\x1E\x99", -1, false},
        {"below six bytes", sc3 + "\x65\x88", -1, false},
        {"first_mb_in_slice cut off", sc3 + std::string("\x65\x00\x00", 3), -1, false},
    };
    CH264Parser parser;
    for (const auto& c : cases) {
        int type = 99;
        // first starts opposite to the expected value, so each case proves the parser wrote the
        // flag.
        bool first = !c.first;
        // Every case returns 1, even those with no readable slice; those report type -1 and first
        // false.
        EXPECT_EQ(parser.GetSliceType(U(c.data), L(c.data), &type, &first), 1) << c.name;
        EXPECT_EQ(type, c.sliceType) << c.name;
        EXPECT_EQ(first, c.first) << c.name;
    }
    int type = 0;
    bool first = false;
    // Return 0 is kept for bad arguments: null data, zero length, or a null first pointer.
    EXPECT_EQ(parser.GetSliceType(nullptr, 10, &type, &first), 0);
    EXPECT_EQ(parser.GetSliceType(U(cases[0].data), 0, &type, &first), 0);
    EXPECT_EQ(parser.GetSliceType(U(cases[0].data), L(cases[0].data), &type, nullptr), 0);
}

} // namespace
