// Scramble areas: pixel corners of normalised areas and their pixelation,
// checked against a pixelation Python computes on its own from the rules.
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <string>
#include <vector>

#include "station/bridge/MosaicRegion.h"
#include "station/overlay/IMatrixIVSDataManager.h"
#include "tests/support/Python.h"

namespace {

// Puts `low` in bits 0–15 and `high` in bits 16–31, the layout the Python script unpacks as x
// (low) and y (high). For example, Pack(32768, 32768) is 0x80008000.
constexpr uint32_t Pack(uint32_t low, uint32_t high)
{
    return low | high << 16;
}

TEST(MosaicRegion, NormalisedAreasBecomeInclusivePixelCornersCutToThePicture)
{
    struct Case {
        int width;
        int height;
        uint32_t centre;
        uint32_t size;
        XaRect expected;
    };
    // First case, by the script's rule: the half size is 8192, so left = (32768 − 8192) · 703 /
    // 65535 = 263 and right = 40960 · 703 / 65535 = 439, with integer division; against 479 the
    // same two numbers give top 179 and bottom 299. In the corner cases, negative values clamp to
    // 0 and values past the edge clamp to 703 or 479. A zero size keeps only the centre pixel,
    // which for 100 and 200 still scales to 0.
    const Case cases[] = {
        {704, 480, Pack(32768, 32768), Pack(16384, 16384), {263, 179, 439, 299}},
        {704, 480, Pack(0, 0), Pack(16384, 16384), {0, 0, 87, 59}},
        {704, 480, Pack(65535, 65535), Pack(16384, 16384), {615, 419, 703, 479}},
        {704, 480, Pack(32768, 32768), Pack(65535, 65535), {0, 0, 703, 479}},
        {352, 288, Pack(100, 200), Pack(0, 0), {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        XaRect out;
        NormalizedRectToPixels(c.width, c.height, c.centre, c.size, out);
        EXPECT_EQ(std::vector<int>({out.left, out.top, out.right, out.bottom}),
                  std::vector<int>({c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << c.width << "x" << c.height << " centre " << std::hex << c.centre;
    }
}

TEST(MosaicRegion, CellsGrowWithThePicturesLargerSide)
{
    struct Case {
        int width;
        int height;
        int block;
    };
    // The rule these cases pin: block 4 while the larger side is at most 400. Above that the block
    // starts at 8 and doubles while block · 100 is below the larger side. So 801 gives 16 (800 <
    // 801, then 1600 ≥ 801), and 3840 goes 8, 16, 32, 64. A 300x500 picture gives 8 because the
    // height is the larger side.
    for (const Case& c : {Case{352, 288, 4}, Case{400, 400, 4}, Case{401, 100, 8}, Case{704, 576, 8},
                          Case{800, 600, 8}, Case{801, 600, 16}, Case{1600, 900, 16}, Case{1920, 1080, 32},
                          Case{3200, 1800, 32}, Case{3840, 2160, 64}, Case{300, 500, 8}})
        EXPECT_EQ(MosaicBlockSize(c.width, c.height), c.block) << c.width << "x" << c.height;
}

TEST(MosaicRegion, AOnePixelWideRegionFillsOneColumnOfEachCell)
{
    const int width = 16;
    const int height = 12;
    std::vector<uint8_t> plane(width * height);
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> expected = plane;
    // For 16x12 the block is 4, and cells start at the region's own top row, 2, not at a multiple
    // of 4. Rows 2–5 therefore copy row 2's pixel in column 5, and rows 6–9 copy row 6's.
    for (int y = 2; y <= 9; ++y)
        expected[static_cast<size_t>(y * width + 5)] = plane[static_cast<size_t>((y < 6 ? 2 : 6) * width + 5)];
    // The region is x 5..5 and y 2..9; every pixel outside it must stay as it was.
    MosaicRegion(plane.data(), width, 5, 2, 5, 9, height);
    EXPECT_EQ(plane, expected);
}

// argv: input file: "width height" and pairs "centre size" on the first
// line, then the plane. Prints the SHA-256 of the pixelated plane.
constexpr const char* kPixelate = R"PY(
import hashlib, sys
data = open(sys.argv[1], 'rb').read()
head, plane = data.split(b'\n', 1)
numbers = list(map(int, head.split()))
w, h, pairs = numbers[0], numbers[1], numbers[2:]
plane = bytearray(plane)
larger = max(w, h)
block = 4
if larger > 400:
    block = 8
    while block * 100 < larger:
        block *= 2
def scale(v, extent):
    q = abs(v) * extent // 65535
    return q if v >= 0 else -q
for centre, size in zip(pairs[0::2], pairs[1::2]):
    x, y = centre & 0xFFFF, centre >> 16
    hw, hh = (size & 0xFFFF) // 2, (size >> 16) // 2
    left = max(0, scale(x - hw, w - 1)); top = max(0, scale(y - hh, h - 1))
    right = min(w - 1, scale(x + hw, w - 1)); bottom = min(h - 1, scale(y + hh, h - 1))
    for cy in range(top, bottom + 1, block):
        for cx in range(left, right + 1, block):
            v = plane[cy * w + cx]
            for yy in range(cy, min(cy + block - 1, bottom) + 1):
                for xx in range(cx, min(cx + block - 1, right) + 1):
                    plane[yy * w + xx] = v
print(hashlib.sha256(bytes(plane)).hexdigest())
)PY";

TEST(MosaicRegion, ScrambleAreasArePixelatedAsPythonPixelatesThem)
{
    struct Case {
        int width;
        int height;
        std::vector<IVSScrambleRecord> areas;
    };
    const Case cases[] = {
        {352, 288, {{Pack(32768, 32768), Pack(16384, 16384)}}},
        {704, 576, {{Pack(10000, 50000), Pack(30000, 20000)}, {Pack(65535, 0), Pack(9000, 9000)}}},
        {1920, 1080, {{Pack(20000, 30000), Pack(12345, 23456)}}},
        {333, 241, {{Pack(1, 65535), Pack(65535, 65535)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // An I420 picture; only its first plane is pixelated.
        const size_t luma = static_cast<size_t>(c.width) * static_cast<size_t>(c.height);
        // An I420 buffer: the luma plane plus two chroma planes of ceil(w/2) · ceil(h/2) each. For
        // 333x241 that is 80253 + 2 · 167 · 121 bytes.
        std::vector<uint8_t> picture(luma + 2 * static_cast<size_t>((c.width + 1) / 2) * ((c.height + 1) / 2));
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
        // Builds the script's input: one header line of width, height and each area's centre and
        // size, followed only by the luma bytes.
        std::string input = std::to_string(c.width) + " " + std::to_string(c.height);
        for (const IVSScrambleRecord& area : c.areas) {
            input += ' ';
            input += std::to_string(area.first);
            input += ' ';
            input += std::to_string(area.second);
        }
        input += "\n";
        input.append(reinterpret_cast<const char*>(picture.data()), luma);
        // The chroma bytes are saved before pixelation, so the last check can show they were left
        // untouched.
        const std::vector<uint8_t> chroma(picture.begin() + static_cast<std::ptrdiff_t>(luma), picture.end());

        PixelateScrambleAreas(picture.data(), c.width, c.height, c.areas.data(), c.areas.size());

        const std::vector<std::string> lines = xatest::AskPython(kPixelate, input);
        // The script prints exactly one line, the SHA-256 hex digest.
        ASSERT_EQ(lines.size(), 1u);
        const QByteArray digest =
            QCryptographicHash::hash(QByteArrayView(picture.data(), static_cast<qsizetype>(luma)),
                                     QCryptographicHash::Sha256)
                .toHex();
        EXPECT_EQ(digest.toStdString(), lines[0]);
        EXPECT_TRUE(std::equal(chroma.begin(), chroma.end(), picture.begin() + static_cast<std::ptrdiff_t>(luma)));
    }
}

} // namespace
