// The parsers built so that any signed overflow stops the program (a trap),
// fed with stream values from the far ends of what Exp-Golomb codes can carry
// and with the whole seed corpus of their fuzz target. In the normal,
// optimised build such an overflow would pass unnoticed, or be optimised on
// the assumption that it cannot happen.
#include "headerparser/H264Parser.h"
#include "headerparser/H265Parser.h"

#include "tests/support/ByteView.h"
#include "tests/support/SyntheticUnits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using xatest::L;
using xatest::U;

TEST(HeaderParserChecked, ScalingListDeltasOfAnySizeWrapModulo256)
{
    struct Case {
        const char* name;
        std::vector<int64_t> deltas;
    };
    // Each list must end after its deltas (the next scale reaches 0 modulo
    // 256), or the fields after it are read from the wrong bits.
    const Case cases[] = {
        {"scale plus delta exactly 2^31", {INT64_C(2147483640)}},
        {"largest delta", {INT64_C(2147483647), -7}},
        {"most negative delta", {-INT64_C(2147483647), -9}},
        {"ordinary deltas", {8, -3, -13}},
    };
    for (const auto& c : cases) {
        // Check the case against the rule before the parser sees it.
        int64_t scale = 8;
        for (const int64_t delta : c.deltas)
            scale = ((scale + delta) % 256 + 256) % 256;
        ASSERT_EQ(scale, 0) << c.name;

        xatest::H264SpsParams sps;
        sps.scalingMatrix = true;
        sps.scalingDeltas = c.deltas;
        // Without emulation prevention: the long zero runs of these codes
        // would get 0x03 bytes, which the parser reads as they stand.
        const std::string unit = std::string("\0\0\0\1\x67", 5) + xatest::H264SpsRbsp(sps);
        CH264Parser parser;
        int width = 0, height = 0, refs = 0;
        EXPECT_EQ(parser.GetResolution(U(unit), L(unit), &width, &height, &refs, true), 1) << c.name;
        EXPECT_EQ(width, 352) << c.name;
        EXPECT_EQ(height, 288) << c.name;
        EXPECT_EQ(refs, sps.maxRefFrames) << c.name;
    }
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every operation of both parsers on every seed and each of its truncations.
TEST(HeaderParserChecked, SeedCorpusRunsWithoutOverflow)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(XA_HEADERPARSER_CORPUS)) {
        const std::string bytes = ReadFile(entry.path());
        for (size_t cut = 0; cut <= bytes.size(); ++cut) {
            const std::string data = bytes.substr(0, bytes.size() - cut);
            int type = 0, width = 0, height = 0, refs = 0;
            bool first = false;
            CH264Parser h264;
            h264.GetFrameType(U(data), L(data), &type);
            h264.GetResolution(U(data), L(data), &width, &height, &refs, true);
            h264.GetResolution(U(data), L(data), &width, &height, &refs, false);
            h264.GetSliceType(U(data), L(data), &type, &first);
            CH265Parser h265;
            h265.GetFrameType(U(data), L(data), &type);
            h265.GetSliceType(U(data), L(data), &type, &first);
            h265.ParseSPS(U(data), L(data));
            h265.ParsePPS(U(data), L(data));
            h265.GetSPS()->GetResolution(&width, &height);
            h265.GetSPS()->GetMaxRefFrames(&refs);
        }
        ++files;
    }
    EXPECT_GT(files, 0);
}

} // namespace
