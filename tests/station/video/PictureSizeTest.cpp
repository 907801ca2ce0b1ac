/*
 * Tests GetPictureSizeFromHeader and its per-codec helpers on hand-built bitstreams. The inputs
 * are MPEG-4 VOL headers written bit by bit, JPEG marker sequences, H.264 SPS and slice units, and
 * H.265 units read through the header parser library. Each case goes through Measure, which starts
 * all outputs at zero. A case can thus check both the boolean result and that a failing or
 * size-unknown parse wrote no size. The FourCC table is checked first, since the codec numbers
 * used by the later cases come from it.
 */
#include "decoder/PictureSize.h"

#include "common/CodecType.h"
#include "decoder/H265ParserCreator.h"

#include "tests/support/ByteView.h"
#include "tests/support/SyntheticUnits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using xatest::BitWriter;

using xatest::L;
using xatest::U;

// The zero defaults double as the expected values when a parse fails or finds no size.
struct Measured {
    bool result = false;
    int width = 0, height = 0, hcrop = 0, vcrop = 0;
};

// U and L give the string's bytes and length. All four outputs are passed, so H.264 crops are
// written as well.
Measured Measure(int codecType, const std::string& data)
{
    Measured m;
    m.result = GetPictureSizeFromHeader(codecType, U(data), L(data), &m.width, &m.height, &m.hcrop, &m.vcrop);
    return m;
}

TEST(CodecType, FourccTableAndNames)
{
    struct Case {
        const char* fourcc;
        int type;
        const char* name;
    };
    // Lookup is exact and case-sensitive: lower-case h264, three or five characters and the empty
    // string all give -1 with an empty name. The name MPEG4 belongs to both 0 and 2.
    const Case cases[] = {
        {"XAM4", 0, "MPEG4"}, {"XAMJ", 1, "MJPEG"}, {"M4NP", 2, "MPEG4"}, {"H264", 4, "H264"},
        {"MXPG", 5, "MXPEG"}, {"H265", 6, "H265"},  {"G265", 7, "G265"},  {"h264", -1, ""},
        {"H26", -1, ""},      {"H2645", -1, ""},   {"", -1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodecTypeFromFourcc(c.fourcc), c.type) << c.fourcc;
        EXPECT_STREQ(CodecTypeName(c.type), c.name) << c.fourcc;
    }
    // 3 is a gap between the numbered types and 8 lies past G265, so neither has a name.
    EXPECT_STREQ(CodecTypeName(3), "");
    EXPECT_STREQ(CodecTypeName(8), "");
}

// ---------------------------------------------------------------- MPEG-4

struct VolParams {
    bool identifier = true;
    int verid = 2;
    bool extendedPar = false;
    bool volControl = true;
    bool vbv = false;
    int shape = 0;
    int timeResolution = 25;
    bool fixedRate = false;
    int fixedIncrementBits = 5;
    bool zeroMarkerBeforeWidth = false;
    int width = 352;
    int height = 288;
};

// Writes the sequence, object and VOL start codes, then the VOL fields in bitstream order. Each
// VolParams switch adds or drops an optional field that the parser must step over before it
// reaches width and height.
std::string Vol(const VolParams& p)
{
    BitWriter w;
    w.Bits(0x000001B0, 32).Byte(0xF5); // visual_object_sequence start code and profile
    w.Bits(0x00000100, 32);            // video_object_start_code
    w.Bits(0x00000120, 32);            // video_object_layer_start_code
    // random_accessible_vol 0 and an 8-bit video_object_type_indication of 1.
    w.Bits(0, 1).Bits(1, 8);
    w.Bits(p.identifier, 1);
    if (p.identifier)
        w.Bits(static_cast<uint64_t>(p.verid), 4).Bits(1, 3);
    // aspect_ratio_info 15 means an extended PAR, followed by its 8-bit width and height, 7:5
    // here.
    w.Bits(p.extendedPar ? 15 : 1, 4);
    if (p.extendedPar)
        w.Bits(7, 8).Bits(5, 8);
    w.Bits(p.volControl, 1);
    if (p.volControl) {
        // chroma_format 1, low_delay 1, then the vbv_parameters flag. When that flag is set, 79
        // bits of VBV fields and markers follow: 15+1+15+1+15+1+3+11+1+15+1.
        w.Bits(1, 2).Bits(1, 1).Bits(p.vbv, 1);
        if (p.vbv)
            w.Bits(0x1234, 15).Bits(1, 1).Bits(0x0567, 15).Bits(1, 1).Bits(0x0089, 15).Bits(1, 1).Bits(5, 3)
                .Bits(0x123, 11).Bits(1, 1).Bits(0x4567, 15).Bits(1, 1);
    }
    w.Bits(static_cast<uint64_t>(p.shape), 2);
    // Shape 3 with a verid other than 1 carries a 4-bit shape extension. The cases expect any
    // non-rectangular shape to fail.
    if (p.shape == 3 && p.verid != 1)
        w.Bits(0, 4);
    // Marker, 16-bit vop_time_increment_resolution, marker.
    w.Bits(1, 1).Bits(static_cast<uint64_t>(p.timeResolution), 16).Bits(1, 1);
    w.Bits(p.fixedRate, 1);
    // fixed_vop_time_increment takes as many bits as resolution - 1 needs, with a minimum of one.
    // So 30000 needs 15 bits, since 2^15 = 32768, and resolution 1 needs 1; the cases set
    // fixedIncrementBits to match.
    if (p.fixedRate)
        w.Bits(1, p.fixedIncrementBits);
    // The marker before the 13-bit width must be 1; writing 0 checks that a bad marker fails the
    // parse.
    w.Bits(p.zeroMarkerBeforeWidth ? 0 : 1, 1).Bits(static_cast<uint64_t>(p.width), 13);
    w.Bits(1, 1).Bits(static_cast<uint64_t>(p.height), 13).Bits(1, 1);
    w.Bits(0, 1).Bits(1, 1).Bits(0, 6); // interlaced, obmc_disable, and so on
    return w.Bytes();
}

TEST(PictureSize, Mpeg4VolHeaders)
{
    struct Case {
        const char* name;
        VolParams vol;
        bool result;
    };
    // Starts from the defaults and applies one change, so each case names only what differs.
    const auto with = [](auto change) {
        VolParams p;
        change(p);
        return p;
    };
    const Case cases[] = {
        {"plain", {}, true},
        {"no layer identifier", with([](VolParams& p) { p.identifier = false; }), true},
        {"extended PAR", with([](VolParams& p) { p.extendedPar = true; }), true},
        {"vbv parameters", with([](VolParams& p) { p.vbv = true; }), true},
        {"no vol control", with([](VolParams& p) { p.volControl = false; }), true},
        {"fixed rate 30000 takes 15 bits", with([](VolParams& p) { p.fixedRate = true; p.timeResolution = 30000; p.fixedIncrementBits = 15; }), true},
        {"fixed rate resolution 1 takes 1 bit", with([](VolParams& p) { p.fixedRate = true; p.timeResolution = 1; p.fixedIncrementBits = 1; }), true},
        {"odd size", with([](VolParams& p) { p.width = 641; p.height = 361; }), true},
        {"zero marker before the width", with([](VolParams& p) { p.zeroMarkerBeforeWidth = true; }), false},
        {"binary shape", with([](VolParams& p) { p.shape = 1; }), false},
        {"grayscale shape with extension", with([](VolParams& p) { p.shape = 3; }), false},
        {"width 0", with([](VolParams& p) { p.width = 0; }), false},
    };
    for (const auto& c : cases) {
        // M4NP goes through the same VOL parser, so every case must give the same answer for both
        // codec numbers.
        for (int codec : {kCodecMpeg4, kCodecM4np}) {
            const Measured m = Measure(codec, Vol(c.vol));
            EXPECT_EQ(m.result, c.result) << c.name;
            EXPECT_EQ(m.width, c.result ? c.vol.width : 0) << c.name;
            EXPECT_EQ(m.height, c.result ? c.vol.height : 0) << c.name;
        }
    }
    const std::string vol = Vol({});
    EXPECT_FALSE(Measure(kCodecMpeg4, vol.substr(0, vol.size() - 6)).result) << "cut before the height";
    // Twelve bytes hold the 9 bytes of sequence and object headers and only 3 of the 4-byte VOL
    // start code.
    EXPECT_FALSE(Measure(kCodecMpeg4, vol.substr(0, 12)).result) << "no VOL start code";
}

// ---------------------------------------------------------------- JPEG

std::string Segment(uint8_t marker, const std::string& body)
{
    // The JPEG length counts its own two bytes plus the body, high byte first; a 14-byte body
    // gives 16, written as 00 10.
    const size_t length = body.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} + body;
}

std::string Sof(uint8_t marker, int width, int height)
{
    // SOF body: 8-bit precision, height before width, each as two big-endian bytes, then a single
    // component.
    return Segment(marker, std::string{'\x08', static_cast<char>(height >> 8), static_cast<char>(height & 0xFF),
                                       static_cast<char>(width >> 8), static_cast<char>(width & 0xFF), '\x01', '\x01',
                                       '\x11', '\x00'});
}

TEST(PictureSize, JpegMarkers)
{
    const std::string soi("\xFF\xD8", 2);
    const std::string eoi("\xFF\xD9", 2);
    const std::string app0 = Segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    const std::string dht = Segment(0xC4, std::string(20, '\x01'));
    const std::string sos = Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6)) +
                            std::string("\x12\xFF\x00\x34\xFF\xD0\x56\x78", 8); // entropy data, a stuffed FF, RST0

    struct Case {
        const char* name;
        std::string data;
        bool result;
        int width, height;
    };
    // C8 is not a frame header, so the parser must skip that segment and report the C3 frame. An
    // EOI seen before any SOF ends the search with failure.
    const Case cases[] = {
        {"SOF0 right after SOI", soi + Sof(0xC0, 640, 480) + eoi, true, 640, 480},
        {"after APP0 and DHT", soi + app0 + dht + Sof(0xC2, 1280, 720), true, 1280, 720},
        {"after entropy-coded data", soi + app0 + sos + Sof(0xC1, 320, 240), true, 320, 240},
        {"SOF11", soi + Sof(0xCB, 16, 8), true, 16, 8},
        {"C8 is no SOF", soi + Sof(0xC8, 16, 8) + Sof(0xC3, 32, 16), true, 32, 16},
        {"EOI before any SOF", soi + app0 + eoi + Sof(0xC0, 640, 480), false, 0, 0},
        {"no SOI", app0 + Sof(0xC0, 640, 480), false, 0, 0},
        {"no FF where a marker belongs", soi + app0 + std::string(1, '\0') + Sof(0xC0, 640, 480), false, 0, 0},
        {"FF 00 as a marker", soi + std::string("\xFF\x00\x00\x04", 4) + Sof(0xC0, 640, 480), false, 0, 0},
        {"SOF cut short", soi + Sof(0xC0, 640, 480).substr(0, 8), false, 0, 0},
        {"height 0 (defined later by DNL)", soi + Sof(0xC0, 640, 0), false, 0, 0},
        {"width above 16384", soi + Sof(0xC0, 20000, 100), false, 0, 0},
        {"segment runs past the end", soi + Segment(0xE1, "").substr(0, 4) + std::string("\xFF\xFF", 2), false, 0, 0},
    };
    for (const auto& c : cases) {
        const Measured m = Measure(kCodecMjpeg, c.data);
        EXPECT_EQ(m.result, c.result) << c.name;
        EXPECT_EQ(m.width, c.width) << c.name;
        EXPECT_EQ(m.height, c.height) << c.name;
    }

    // MxPEG frames without a picture header keep the size unknown, never fail.
    const Measured noSof = Measure(kCodecMxpeg, soi + app0 + eoi);
    EXPECT_TRUE(noSof.result);
    EXPECT_EQ(noSof.width, 0);
    EXPECT_EQ(noSof.height, 0);
    const Measured withSof = Measure(kCodecMxpeg, soi + app0 + Sof(0xC0, 704, 576));
    EXPECT_TRUE(withSof.result);
    EXPECT_EQ(withSof.width, 704);
    EXPECT_EQ(withSof.height, 576);
}

// ---------------------------------------------------------------- H.264

TEST(PictureSize, H264SpsKeyFramesAndCrops)
{
    // 120 macroblocks * 16 = 1920 wide and 68 map units * 16 = 1088 high. A bottom crop of 4 units
    // at two lines each gives vcrop 8 and a height of 1080.
    xatest::H264SpsParams hd;
    hd.widthInMbsMinus1 = 119;
    hd.heightInMapUnitsMinus1 = 67;
    hd.crop = {0, 0, 0, 4};
    const std::string idr("\0\0\1\x65\x88\x84\x00\x33", 8);
    const std::string nonIdr("\0\0\1\x41\x9A\x22\x33\x44", 8);
    const std::string sei("\0\0\0\1\x06\x05\x01\x00\x80", 9);

    const Measured key = Measure(kCodecH264, xatest::H264SpsUnit(hd) + idr);
    EXPECT_TRUE(key.result);
    EXPECT_EQ(key.width, 1920);
    EXPECT_EQ(key.height, 1080);
    EXPECT_EQ(key.hcrop, 0);
    EXPECT_EQ(key.vcrop, 8);

    // hcrop starts at -1 so an untouched value stands out when vcrop is null.
    int width = 0, height = 0, hcrop = -1;
    const std::string both = xatest::H264SpsUnit(hd) + idr;
    EXPECT_TRUE(ParseH264SpsSize(U(both), L(both), &width, &height, &hcrop, nullptr));
    EXPECT_EQ(hcrop, -1) << "crops are written only when both outputs are given";

    struct Case {
        const char* name;
        std::string data;
        bool result;
    };
    // Data with no IDR counts as size unknown and succeeds with zero size, while an IDR without a
    // usable SPS fails. An SPS behind a three-byte start code is not picked up, so that key frame
    // fails too.
    const Case unknown[] = {
        {"P picture without SPS", sei + nonIdr, true},
        {"IDR without SPS", sei + idr, false},
        {"IDR with an SPS behind a three-byte start code", xatest::H264SpsUnit(hd, 3) + idr, false},
        {"nothing but SEI", sei, true},
    };
    for (const auto& c : unknown) {
        const Measured m = Measure(kCodecH264, c.data);
        EXPECT_EQ(m.result, c.result) << c.name;
        EXPECT_EQ(m.width, 0) << c.name;
        EXPECT_EQ(m.height, 0) << c.name;
    }

    // A leading SEI does not stop the IDR from counting as a key frame, but a non-IDR slice in
    // front of it does. A null buffer gives false whatever length is passed.
    EXPECT_TRUE(IsH264KeyFrame(U(sei + idr), L(sei + idr)));
    EXPECT_FALSE(IsH264KeyFrame(U(nonIdr + idr), L(nonIdr + idr)));
    EXPECT_FALSE(IsH264KeyFrame(U(sei), L(sei)));
    EXPECT_FALSE(IsH264KeyFrame(nullptr, 100));
}

// ---------------------------------------------------------------- H.265

TEST(PictureSize, H265ThroughTheHeaderParserLibrary)
{
    // The SPS codes 1920x1088 with a bottom conformance window of 4; the expected height stays
    // 1088.
    xatest::H265SpsParams p;
    p.width = 1920;
    p.height = 1088;
    p.confWindow = {0, 0, 0, 4};
    // VPS, SPS and a slice of NAL type 19 (IDR_W_RADL in H.265) make a key frame. Type 1 below is
    // a trailing picture with no SPS ahead of it.
    const std::string vps = xatest::AnnexBUnit(4, xatest::H265Header(32), "\x0C\x01\xFF\xFF");
    const std::string keyFrame = vps + xatest::H265SpsUnit(p) + xatest::AnnexBUnit(4, xatest::H265Header(19), "\xAF\x00");

    for (int codec : {kCodecH265, kCodecG265}) {
        const Measured m = Measure(codec, keyFrame);
        EXPECT_TRUE(m.result);
        EXPECT_EQ(m.width, 1920) << "the conformance window is the decoder's business";
        EXPECT_EQ(m.height, 1088);
        const Measured noSps = Measure(codec, xatest::AnnexBUnit(4, xatest::H265Header(1), "\xAF\x00\x12"));
        EXPECT_TRUE(noSps.result) << "no SPS: size unknown";
        EXPECT_EQ(noSps.width, 0);
        EXPECT_EQ(noSps.height, 0);
    }
    p.width = 40000;
    EXPECT_FALSE(Measure(kCodecH265, xatest::H265SpsUnit(p)).result) << "a side no decoder should allocate";

    // A library that cannot be loaded must make ParseH265SizeViaLibrary fail instead of reporting
    // a size.
    const CH265ParserCreator missing("/nonexistent/libXaHeaderParser.so");
    EXPECT_FALSE(missing.IsLoaded());
    int width = 0, height = 0;
    EXPECT_FALSE(ParseH265SizeViaLibrary(missing, U(keyFrame), L(keyFrame), &width, &height));

    // Neither 3 nor kCodecUnknown is dispatched to a parser, so both fail even on a valid H.265
    // key frame.
    EXPECT_FALSE(Measure(3, keyFrame).result);
    EXPECT_FALSE(Measure(kCodecUnknown, keyFrame).result);
}

TEST(PictureSize, NullAndEmptyInputFailWithoutTouchingOutputs)
{
    // Every known codec number is given a null buffer of length 0.
    for (int codec : {kCodecMpeg4, kCodecMjpeg, kCodecM4np, kCodecH264, kCodecH265, kCodecG265}) {
        int width = 0, height = 0, hcrop = 0, vcrop = 0;
        const bool result = GetPictureSizeFromHeader(codec, nullptr, 0, &width, &height, &hcrop, &vcrop);
        // H.264 without a key frame and H.265 without an SPS mean "size unknown".
        EXPECT_EQ(result, codec == kCodecH264 || codec == kCodecH265 || codec == kCodecG265) << codec;
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }
    const std::string sof("\xFF\xD8\xFF\xC0\x00\x11\x08\x01\xE0\x02\x80", 11);
    // Null width and height pointers make the JPEG helper return false, even on bytes that carry a
    // frame header.
    EXPECT_FALSE(GetMJPEGPictureSize(reinterpret_cast<const uint8_t*>(sof.data()), 11, nullptr, nullptr));
}

} // namespace
