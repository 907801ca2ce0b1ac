#include <gtest/gtest.h>

#include <QImage>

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

struct Probe {
    int x, y;
    unsigned rgb;
};

TEST(OverlayDraw, DrawsPythonsDocumentOverTheBackground)
{
    xatest::TempDir dir;
    const std::string json = dir.File("shapes.json");
    const std::string background = dir.File("grey.png");
    const std::string picture = dir.File("out.png");
    std::string printed;
    ASSERT_EQ(xatest::RunPython(kDocumentScript, {json}, printed), 0);
    QImage grey(320, 240, QImage::Format_RGB32);
    grey.fill(qRgb(0x80, 0x80, 0x80));
    ASSERT_TRUE(grey.save(QString::fromStdString(background)));

    std::string output;
    ASSERT_EQ(xatest::RunCommand(std::string(XA_OVERLAYDRAW) + " --size 640x480 --background " +
                                     ShellQuote(background) + " --mdx " + ShellQuote(json) + " --out " +
                                     ShellQuote(picture),
                                 &output),
              0);
    EXPECT_NE(output.find("lines 1 polygons 1 rectangles 1"), std::string::npos) << output;
    const QImage drawn(QString::fromStdString(picture));
    ASSERT_EQ(drawn.size(), QSize(640, 480));
    std::istringstream lines(printed);
    int x = 0, y = 0, probes = 0;
    std::string hex;
    while (lines >> x >> y >> hex) {
        ++probes;
        EXPECT_EQ(drawn.pixel(x, y) & 0xFFFFFF, std::stoul(hex, nullptr, 16)) << x << "," << y;
    }
    EXPECT_EQ(probes, 4);
}

TEST(OverlayDraw, RefusesWhatItCannotDraw)
{
    xatest::TempDir dir;
    const std::string notJson = dir.File("bad.json");
    ASSERT_EQ(xatest::RunCommand("printf '[1,2]' > " + ShellQuote(notJson)), 0);
    const std::string out = " --out " + ShellQuote(dir.File("o.png"));
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"--size 64x48 --mdx " + ShellQuote(notJson) + out, 1},
        {"--size 64x48 --mdx " + ShellQuote(dir.File("missing.json")) + out, 2},
        {"--size 64 --mdx " + ShellQuote(notJson) + out, 2},
        {"--size 64x48 --mdx " + ShellQuote(notJson), 2},
        {"--size 64x48 --background " + ShellQuote(notJson) + " --mdx " + ShellQuote(notJson) + out, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(xatest::RunCommand(std::string(XA_OVERLAYDRAW) + " " + c.arguments + " 2>/dev/null"), c.status);
    }
}

} // namespace
