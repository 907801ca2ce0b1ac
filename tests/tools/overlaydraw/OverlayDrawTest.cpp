/*
 * Tests the overlaydraw tool from the outside. Python scripts write its inputs and print probe
 * lines "x y rrggbb [tolerance]". The tool draws over a grey PNG into a 640x480 PNG, and
 * CheckProbes samples that picture at each probe. Refusal cases check exit statuses: 1 for input
 * it cannot use or a picture it cannot write, 2 for usage errors, with usage text only on 2. The
 * analytics test also counts red pixels in a middle band to see the tamper banner shown or hidden
 * for a given --frames.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FfmpegOracle.h"
#include "tests/support/Python.h"
#include "tests/support/TempDir.h"

namespace {

using xatest::ShellQuote;

// Writes the document and prints, per shape, a pixel that must show it:
// "x y rrggbb", where Python maps the packed coordinates itself.
constexpr const char* kDocumentScript = R"(
import json, sys
W, H = 640, 480
def at(v, size): return v * size // 65535
def packed(x, y): return (x << 9) | y
def edges(x1, y1, x2, y2): return (x1 << 27) | (y1 << 18) | (x2 << 9) | y2
doc = {
  "ps": [{"ol": [{"xy": packed(128, 128)}, {"xy": packed(256, 128)}, {"xy": packed(256, 256)},
                 {"xy": packed(192, 300)}, {"xy": packed(128, 256)}], "c": 0xFF0000, "a": 255}],
  "rect": [{"rc": edges(300, 40, 480, 200), "ci": 1}],
  "lds": [{"rc": edges(20, 400, 500, 400), "c": 0x00FFFF}],
}
with open(sys.argv[1], "w") as out:
    json.dump(doc, out)
print(at(200 * 128, W), at(200 * 128, H), "0000ff")      # inside the blue polygon
print(at(300 * 128, W), at(120 * 128, H), "ff0000")      # left edge of the red rectangle
print(at(390 * 128, W), at(120 * 128, H), "808080")      # inside it: the background
print(at(250 * 128, W), at(400 * 128, H), "ffff00")      # the yellow line
)";

// Checks the picture at every probe line "x y rrggbb [tolerance]" (each
// channel within the tolerance, default 0); the number of probes.
int CheckProbes(const QImage& drawn, const std::string& printed)
{
    // Each line of the script's standard output is one probe.
    std::istringstream lines(printed);
    std::string line;
    int probes = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int x = 0, y = 0, tolerance = 0;
        std::string hex;
        // A line without three leading fields is skipped and not counted, so stray or blank lines
        // do no harm.
        if (!(fields >> x >> y >> hex))
            continue;
        // The tolerance is optional and stays 0 when absent, meaning an exact match.
        fields >> tolerance;
        ++probes;
        // Read in base 16. "ff0000" gives 0xFF0000: red 255, green 0, blue 0 after the shifts
        // below.
        const unsigned expected = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
        const QRgb shown = drawn.pixel(x, y);
        EXPECT_LE(std::abs(qRed(shown) - static_cast<int>(expected >> 16)), tolerance) << x << "," << y;
        EXPECT_LE(std::abs(qGreen(shown) - static_cast<int>(expected >> 8 & 0xFF)), tolerance) << x << "," << y;
        EXPECT_LE(std::abs(qBlue(shown) - static_cast<int>(expected & 0xFF)), tolerance) << x << "," << y;
    }
    // The caller compares this count with the number of probes the script prints, so a probe line
    // that fails to parse is caught.
    return probes;
}

TEST(OverlayDraw, DrawsPythonsDocumentOverTheBackground)
{
    xatest::TempDir dir;
    const std::string json = dir.File("shapes.json");
    const std::string background = dir.File("grey.png");
    const std::string picture = dir.File("out.png");
    std::string printed;
    // The script's first probe is at(200*128, 640) = 25600*640//65535 = 250 and at(200*128, 480) =
    // 187, so pixel (250, 187) is checked.
    ASSERT_EQ(xatest::RunPython(kDocumentScript, {json}, printed), 0);
    // The background is 320x240 while the picture asked for is 640x480. Being uniform grey, it
    // shows as 0x808080 wherever nothing is drawn.
    QImage grey(320, 240, QImage::Format_RGB32);
    grey.fill(qRgb(0x80, 0x80, 0x80));
    ASSERT_TRUE(grey.save(QString::fromStdString(background)));

    std::string output;
    ASSERT_EQ(xatest::RunCommand(std::string(XA_OVERLAYDRAW) + " --size 640x480 --background " +
                                     ShellQuote(background) + " --mdx " + ShellQuote(json) + " --out " +
                                     ShellQuote(picture),
                                 &output),
              0);
    // The tool reports what it read, and the document holds one line, one polygon and one
    // rectangle.
    EXPECT_NE(output.find("lines 1 polygons 1 rectangles 1"), std::string::npos) << output;
    const QImage drawn(QString::fromStdString(picture));
    ASSERT_EQ(drawn.size(), QSize(640, 480));
    EXPECT_EQ(CheckProbes(drawn, printed), 4);
}

TEST(OverlayDraw, RefusesWhatItCannotDraw)
{
    xatest::TempDir dir;
    const std::string notJson = dir.File("bad.json");
    // "[1,2]" is valid JSON but not an object. The first case expects status 1 for it, not a usage
    // error.
    ASSERT_EQ(xatest::RunCommand("printf '[1,2]' > " + ShellQuote(notJson)), 0);
    const std::string out = " --out " + ShellQuote(dir.File("o.png"));
    struct Case {
        std::string arguments;
        int status;
    };
    const std::string shapeless = dir.File("shapeless.json");
    xatest::WriteFile(shapeless, "{}");
    const Case cases[] = {
        {"--size 64x48 --mdx " + ShellQuote(notJson) + out, 1},
        {"--size 64x48 --mdx " + ShellQuote(dir.File("missing.json")) + out, 2},
        {"--size 64 --mdx " + ShellQuote(notJson) + out, 2},
        {"--size 64x48 --mdx " + ShellQuote(notJson), 2},
        {"--size 64x48 --background " + ShellQuote(notJson) + " --mdx " + ShellQuote(notJson) + out, 2},
        // A picture that cannot be written: into a missing folder, over a folder.
        {"--size 64x48 --mdx " + ShellQuote(shapeless) + " --out " + ShellQuote(dir.File("no/such/o.png")), 1},
        {"--size 64x48 --mdx " + ShellQuote(shapeless) + " --out " + ShellQuote(dir.Path().string()), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string shown;
        // Standard error is merged into the captured text so the usage text can be seen.
        EXPECT_EQ(xatest::RunCommand(std::string(XA_OVERLAYDRAW) + " " + c.arguments + " 2>&1", &shown), c.status);
        // The usage text goes with a usage error only.
        EXPECT_EQ(shown.find("usage:") != std::string::npos, c.status == 2) << shown;
    }
    // A failed write must not create the missing folders on its way.
    EXPECT_FALSE(std::filesystem::exists(dir.File("no")));
}

// argv: block file, metadata file, block size. Writes a configuration block
// of one area zone (the top-left quarter, green at alpha 128) and a
// metadata document with a rule-5 event box and a tamper event; prints the
// probes "x y rrggbb tolerance" of a 640 x 480 picture over grey 0x808080.
constexpr const char* kAnalyticsScript = R"(
import base64, struct, sys
block_path, meta_path, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
W, H = 640, 480
def px(v): return (W - 1) * v // 65535
def py(v): return (H - 1) * v // 65535
block = bytearray(404576)
struct.pack_into('<I', block, 0, 1)
corners = [(0, 0), (32768, 0), (32768, 32768), (0, 32768), (0, 0)]
struct.pack_into('<HHHHI', block, 4, 1, 0, 2, 0, len(corners))
for k, (x, y) in enumerate(corners):
    struct.pack_into('<HH', block, 16 + 4 * k, x, y)
struct.pack_into('<II', block, 4 + 428, 8, 0x0000FF00)
with open(block_path, "w") as out:
    out.write(base64.b64encode(bytes(block[:size])).decode())
bx, by, bw, bh = 49152, 49152, 16384, 16384
with open(meta_path, "w") as out:
    out.write("<vca><events><event><type>zone</type><rule_id>5</rule_id>"
              f"<bb><x>{bx}</x><y>{by}</y><w>{bw}</w><h>{bh}</h></bb></event>"
              "<event><type>tamper</type></event></events></vca>")
blend = lambda c: round(c * 128 / 255 + 0x80 * (1 - 128 / 255))
print(px(8192), py(8192), "%02x%02x%02x" % (blend(0), blend(255), blend(0)), 4)
print(px(40000), py(8192), "808080", 0)
l, t, r, b = px(bx - bw // 2), py(by - bh // 2), px(bx + bw // 2), py(by + bh // 2)
print((l + r) // 2, t, "ff0000", 0)
print(l, (t + b) // 2, "ff0000", 0)
)";

// Red pixels of the picture's band where the tamper banner goes.
int BannerPixels(const QImage& picture)
{
    // Rows 200 to 279, full width.
    int red = 0;
    for (int y = 200; y < 280; ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // Counts strongly red pixels only, so grey background and the green zone do not count.
            red += qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
        }
    return red;
}

TEST(OverlayDraw, DrawsAnalyticsOfPythonsBlockAndDocumentAndBlinksTheTamperBanner)
{
    xatest::TempDir dir;
    const std::string block = dir.File("config.b64");
    const std::string meta = dir.File("meta.xml");
    const std::string background = dir.File("grey.png");
    std::string printed;
    // The script writes the first "404576" bytes of its block as base64. The refusals below pass
    // one byte fewer.
    ASSERT_EQ(xatest::RunPython(kAnalyticsScript, {block, meta, "404576"}, printed), 0);
    QImage grey(64, 48, QImage::Format_RGB32);
    grey.fill(qRgb(0x80, 0x80, 0x80));
    ASSERT_TRUE(grey.save(QString::fromStdString(background)));
    const std::string command = std::string(XA_OVERLAYDRAW) + " --size 640x480 --background " +
                                ShellQuote(background) + " --vca-config " + ShellQuote(block) + " --vca-meta " +
                                ShellQuote(meta) + " --zones --flags 2";

    struct Case {
        int frames;
        bool banner;
    };
    // With these counts the banner must show at 1, 15 and 31 frames and be absent at 16.
    for (const Case& c : {Case{1, true}, Case{15, true}, Case{16, false}, Case{31, true}}) {
        SCOPED_TRACE(c.frames);
        const std::string picture = dir.File("analytics" + std::to_string(c.frames) + ".png");
        std::string output;
        ASSERT_EQ(xatest::RunCommand(command + " --frames " + std::to_string(c.frames) + " --out " +
                                         ShellQuote(picture),
                                     &output),
                  0);
        // The metadata document holds two events, a zone event and a tamper event, and the block
        // holds one zone.
        EXPECT_NE(output.find("zones 1 counters 0 objects 0 events 2 state 0 tamper 300"), std::string::npos)
            << output;
        const QImage drawn(QString::fromStdString(picture));
        ASSERT_EQ(drawn.size(), QSize(640, 480));
        // Every run uses the same probes, so the zone fill and event box must not change with the
        // frame count. The first probe is (639*8192//65535, 479*8192//65535) = (79, 59), expecting
        // green blended at alpha 128 over grey: 40c040 within 4.
        EXPECT_EQ(CheckProbes(drawn, printed), 4);
        if (c.banner) {
            // More than 50 red pixels in the band count as the banner being shown.
            EXPECT_GT(BannerPixels(drawn), 50);
        } else {
            EXPECT_EQ(BannerPixels(drawn), 0);
        }
    }

    // A short block is refused; the options go together.
    const std::string shortBlock = dir.File("short.b64");
    // The same script with one byte fewer produces the short block. Its probes are not used again.
    ASSERT_EQ(xatest::RunPython(kAnalyticsScript, {shortBlock, meta, "404575"}, printed), 0);
    const std::string out = " --out " + ShellQuote(dir.File("o.png"));
    struct Refusal {
        std::string arguments;
        int status;
    };
    // Only the short block fails with 1. Missing --vca-meta, --frames 0, a non-numeric --flags,
    // and --mdx mixed with the analytics options are usage errors and end with 2.
    const Refusal refusals[] = {
        {"--size 64x48 --vca-config " + ShellQuote(shortBlock) + " --vca-meta " + ShellQuote(meta) + out, 1},
        {"--size 64x48 --vca-config " + ShellQuote(block) + out, 2},
        {"--size 64x48 --vca-config " + ShellQuote(block) + " --vca-meta " + ShellQuote(meta) + " --frames 0" + out,
         2},
        {"--size 64x48 --vca-config " + ShellQuote(block) + " --vca-meta " + ShellQuote(meta) + " --flags x" + out,
         2},
        {"--size 64x48 --mdx " + ShellQuote(meta) + " --vca-config " + ShellQuote(block) + " --vca-meta " +
             ShellQuote(meta) + out,
         2},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.arguments);
        EXPECT_EQ(xatest::RunCommand(std::string(XA_OVERLAYDRAW) + " " + r.arguments + " 2>/dev/null"), r.status);
    }
}

} // namespace
