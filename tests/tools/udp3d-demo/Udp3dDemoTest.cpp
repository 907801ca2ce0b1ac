/*
 * Runs the udp3d demo with two models and a PPM screenshot, then uses an inline Python script to
 * work out where model 0's head should land, and checks that the pixels there are clearly blue.
 * The script builds its own model, view and perspective chain, so the demo is checked against a
 * separate calculation. It also checks that a far corner is not blue. A second test checks that
 * missing or malformed options end with status 2. The screenshot test is skipped when no X display
 * is set.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/support/FfmpegOracle.h"
#include "tests/support/Python.h"
#include "tests/support/TempDir.h"

namespace {

using xatest::ShellQuote;

// Python's own projection of model 0's head (its sphere's centre at height
// 1.675): model, view and right-handed perspective matrices as row vectors,
// the view volume's aspect height / width as the drawer has it.
constexpr const char* kProjectScript = R"(
import math, sys
W, H, d, tilt, fov, x, y, a = map(float, sys.argv[1:9])
def mul(p, q): return [[sum(p[i][k] * q[k][j] for k in range(4)) for j in range(4)] for i in range(len(p))]
def T(x, y, z): return [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [x, y, z, 1]]
def Rx(r):
    c, s = math.cos(r), math.sin(r)
    return [[1, 0, 0, 0], [0, c, s, 0], [0, -s, c, 0], [0, 0, 0, 1]]
def Ry(r):
    c, s = math.cos(r), math.sin(r)
    return [[c, 0, -s, 0], [0, 1, 0, 0], [s, 0, c, 0], [0, 0, 0, 1]]
def perspective(fovy, aspect, zn, zf):
    ys = 1 / math.tan(fovy / 2)
    return [[ys / aspect, 0, 0, 0], [0, ys, 0, 0], [0, 0, zf / (zn - zf), -1], [0, 0, zn * zf / (zn - zf), 0]]
model = mul(mul(mul(T(0, 0, -0.9), Ry(a)), T(0, 0, 0.9)), T(x, y, 0))
view = mul(T(0, 0, -d), Rx((tilt - 90) * math.pi / 180))
clip = mul([[0, 0, 1.675, 1]], mul(model, mul(view, perspective(fov * math.pi / 180, H / W, 0.2, 210))))[0]
print(int((clip[0] / clip[3] + 1) / 2 * W), int((1 - clip[1] / clip[3]) / 2 * H))
)";

struct Ppm {
    int width = 0;
    int height = 0;
    std::string rgb;
};

// Returns an empty Ppm unless the magic is P6, the maximum is 255 and the pixel bytes are exactly
// width * height * 3, so a short or odd screenshot fails the size assertions instead of being read
// past its end.
Ppm ReadPpm(const std::string& path)
{
    Ppm ppm;
    const std::string bytes = xatest::ReadFile(path);
    std::istringstream head(bytes);
    std::string magic;
    int maximum = 0;
    head >> magic >> ppm.width >> ppm.height >> maximum;
    if (magic != "P6" || maximum != 255)
        return {};
    // tellg stands just after the maximum value; one more byte skips the single whitespace byte
    // that ends the header.
    const size_t start = static_cast<size_t>(head.tellg()) + 1;
    ppm.rgb = bytes.substr(start);
    if (ppm.rgb.size() != size_t(ppm.width) * size_t(ppm.height) * 3)
        return {};
    return ppm;
}

TEST(Udp3dDemo, ModelZeroIsBluishWherePythonProjectsItsHead)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    xatest::TempDir dir;
    const std::string shot = dir.File("scene.ppm");
    std::string printed;
    // Size, distance, tilt, fov and model 0's three numbers are the same values handed to the
    // Python script below, in its argument order W, H, d, tilt, fov, x, y, a.
    ASSERT_EQ(xatest::RunCommand(std::string(XA_UDP3D_DEMO) +
                                     " --size 640x480 --distance 8 --tilt 75 --fov 45 --model -1,0.5,0 "
                                     "--model 2,0,0.5,h --frames 6 --screenshot " + ShellQuote(shot) + " 2>/dev/null",
                                 &printed),
              0);
    std::string projected;
    ASSERT_EQ(xatest::RunPython(kProjectScript, {"640", "480", "8", "75", "45", "-1", "0.5", "0"}, projected), 0);
    std::istringstream at(projected);
    int x = -1, y = -1;
    at >> x >> y;
    // The projected point must lie at least two pixels inside the 640 x 480 picture, so that the
    // one-pixel neighbours read below stay in the picture.
    ASSERT_TRUE(x >= 2 && x < 638 && y >= 2 && y < 478) << projected;

    const Ppm ppm = ReadPpm(shot);
    ASSERT_EQ(ppm.width, 640);
    ASSERT_EQ(ppm.height, 480);
    // The head's centre and its neighbours (the sphere is several pixels
    // across): blue well above red and green.
    for (const auto& [dx, dy] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        // Byte offset of (x+dx, y+dy) in the 640-wide RGB data; e.g. (320, 240) gives
        // (240*640+320)*3 = 461760.
        const size_t offset = (size_t(y + dy) * 640 + size_t(x + dx)) * 3;
        const int red = static_cast<unsigned char>(ppm.rgb[offset]);
        const int green = static_cast<unsigned char>(ppm.rgb[offset + 1]);
        const int blue = static_cast<unsigned char>(ppm.rgb[offset + 2]);
        // All five pixels must have blue more than 40 above both red and green.
        EXPECT_GT(blue, red + 40) << x + dx << "," << y + dy;
        EXPECT_GT(blue, green + 40) << x + dx << "," << y + dy;
    }
    // Away from the models the camera's grey shows (or the green grid).
    const size_t corner = (size_t(5) * 640 + 5) * 3;
    // Pixel (5, 5) must have blue of at most 136, which shows the blue check above is not passing
    // simply because the whole picture is blue.
    EXPECT_LE(static_cast<unsigned char>(ppm.rgb[corner + 2]), 128 + 8);
}

TEST(Udp3dDemo, RefusesBadArguments)
{
    // Each argument set leaves out or breaks one thing: no --screenshot, a --size without a
    // height, and a --model with only two numbers. All three must end with status 2.
    for (const char* arguments : {"--size 640x480 --distance 8 --tilt 75 --fov 45",
                                  "--size 640 --distance 8 --tilt 75 --fov 45 --screenshot x.ppm",
                                  "--size 640x480 --distance 8 --tilt 75 --fov 45 --model 1,2 --screenshot x.ppm"})
        EXPECT_EQ(xatest::RunCommand(std::string(XA_UDP3D_DEMO) + " " + arguments + " 2>/dev/null"), 2) << arguments;
}

} // namespace
