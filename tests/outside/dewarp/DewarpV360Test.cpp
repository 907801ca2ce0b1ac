// The dewarp tool's pictures against ffmpeg's v360 filter. ffmpeg makes the
// fisheye sources (v360 from an equirectangular test pattern into an
// equidistant fisheye of the lens's circle) and the expected views
// (input=fisheye, output=flat for PTZ views; output=equirect and a crop for
// panoramas). The PTZ views' filters are written here from the lens rules;
// quad views and panoramas use the chain the tool prints.
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480;
constexpr const char* kSize = "640x480";

struct Source {
    const char* name;
    double hFov; // v360's fov across the whole picture width
    double vFov;
};
// ImmerVision and Korvel: a circle of radius 240 in the middle (180 degrees
// across 480 pixels). Generic: the ellipse touching the sides, and a lens of
// 200 degrees with a circle of radius 240.
const Source kCircle{"circle.yuv", 240.0, 180.0};
const Source kEllipse{"ellipse.yuv", 180.0, 180.0};
const Source kWide{"wide.yuv", 200.0 * 640.0 / 480.0, 200.0};

std::string Num(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.6f", value);
    return text;
}

double VerticalFov(double h)
{
    const double pi = 3.14159265358979323846;
    return 2.0 * std::atan(std::tan(h * pi / 360.0) * kH / kW) * 180.0 / pi;
}

// A PTZ view as v360 states it: a wall turns by yaw and pitch; a ceiling
// leaves the axis by 90 - tilt towards the picture's top, then turns by pan
// about the axis.
std::string Ptz(const Source& s, int mount, double pan, double tilt, double fov)
{
    std::string chain = "v360=input=fisheye:ih_fov=" + Num(s.hFov) + ":iv_fov=" + Num(s.vFov) +
                        ":output=flat:h_fov=" + Num(fov) + ":v_fov=" + Num(VerticalFov(fov)) + ":w=640:h=480";
    if (mount == 0)
        return chain + ":yaw=" + Num(pan) + ":pitch=" + Num(tilt);
    return chain + ":rorder=rpy:pitch=" + Num(90.0 - tilt) + ":roll=" + Num(pan);
}

double LumaPsnr(const std::string& a, const std::string& b)
{
    const size_t luma = static_cast<size_t>(kW) * kH;
    if (a.size() < luma || b.size() < luma)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < luma; ++i) {
        const double d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(luma);
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

class DewarpV360 : public ::testing::Test {
protected:
    std::string MakeSource(const Source& s)
    {
        const std::string file = m_dir.File(s.name);
        const std::string filter = "v360=input=equirect:output=fisheye:h_fov=" + Num(s.hFov) + ":v_fov=" +
                                   Num(s.vFov) + ":w=640:h=480";
        EXPECT_TRUE(xatest::RunFfmpeg("-f lavfi -i testsrc2=s=1440x720 -frames:v 1 -vf " + xatest::ShellQuote(filter) +
                                      " -pix_fmt yuv420p -f rawvideo " + xatest::ShellQuote(file)));
        return file;
    }

    // Runs the tool; its exit status, with the chain it printed.
    int Dewarp(const std::string& arguments, const std::string& source, const std::string& out, std::string& chain)
    {
        return xatest::RunCommand(std::string(XA_DEWARPFILE_TOOL) + " " + arguments + " --size " + kSize + " " +
                                      xatest::ShellQuote(source) + " " + xatest::ShellQuote(out) + " --v360",
                                  &chain);
    }

    std::string Expected(const std::string& source, const std::string& chain)
    {
        const std::string file = m_dir.File("expected.yuv");
        EXPECT_TRUE(xatest::RunFfmpeg("-f rawvideo -pix_fmt yuv420p -s " + std::string(kSize) + " -i " +
                                      xatest::ShellQuote(source) + " -filter_complex " + xatest::ShellQuote(chain) +
                                      " -pix_fmt yuv420p -f rawvideo " + xatest::ShellQuote(file)))
            << chain;
        return xatest::ReadFile(file);
    }

    xatest::TempDir m_dir;
};

TEST_F(DewarpV360, EveryLensAndOfferedViewMatchesV360)
{
    struct Case {
        const char* arguments;
        const Source* source;
        std::string expected; // empty: the chain the tool prints
    };
    const Case cases[] = {
        // ImmerVision: PTZ, quad and perimeter on wall and ceiling; zoom
        // settles within 40 to 170 degrees.
        {"--lens imv --mount 0 --view-type 1 --pan 20 --tilt 10 --zoom 60", &kCircle, Ptz(kCircle, 0, 20, 10, 60)},
        {"--lens imv --mount 0 --view-type 1 --pan -30 --tilt -20 --zoom 20", &kCircle,
         Ptz(kCircle, 0, -30, -20, 40)},
        {"--lens imv --mount 1 --view-type 1 --pan 100 --tilt 50 --zoom 70", &kCircle,
         Ptz(kCircle, 1, 100, 50, 70)},
        {"--lens imv --mount 0 --view-type 2 --view 1 --pan -20 --tilt 10 --zoom 50 --view 2 --pan 20 --tilt 10 "
         "--zoom 50 --view 3 --pan -20 --tilt -10 --zoom 50 --view 4 --pan 20 --tilt -20 --zoom 40",
         &kCircle, ""},
        {"--lens imv --mount 1 --view-type 2 --view 1 --pan 0 --tilt 60 --zoom 60 --view 2 --pan 90 --tilt 50 "
         "--zoom 60 --view 3 --pan 180 --tilt 70 --zoom 60 --view 4 --pan -90 --tilt 60 --zoom 60",
         &kCircle, ""},
        {"--lens imv --mount 0 --view-type 4", &kCircle, ""},
        {"--lens imv --mount 1 --view-type 4 --pan 30", &kCircle, ""},
        // Korvel: rectilinear (90 x 100 / zoom degrees; pan clamps to 36 on
        // a wall, a ceiling turns by the rotation), panoramas.
        {"--lens korvel --mount 0 --view-type 1 --pan 50 --tilt 10 --zoom 150", &kCircle,
         Ptz(kCircle, 0, 36, 10, 60)},
        {"--lens korvel --mount 1 --view-type 1 --pan 100 --tilt 40 --zoom 200", &kCircle,
         Ptz(kCircle, 1, 100, 40, 45)},
        {"--lens korvel --mount 0 --view-type 3", &kCircle, ""},
        {"--lens korvel --mount 1 --view-type 3 --pan 30", &kCircle, ""},
        {"--lens korvel --mount 1 --view-type 4 --pan -60", &kCircle, ""},
        // Generic: rectilinear, quad and dual panorama; a calibrated lens.
        {"--lens generic --mount 0 --view-type 1 --pan -20 --tilt 10 --zoom 70", &kEllipse,
         Ptz(kEllipse, 0, -20, 10, 70)},
        {"--lens generic --mount 1 --view-type 1 --pan 45 --tilt 60 --zoom 80", &kEllipse,
         Ptz(kEllipse, 1, 45, 60, 80)},
        {"--lens generic --mount 0 --view-type 2 --view 1 --pan -20 --tilt 10 --zoom 50 --view 2 --pan 20 --tilt 10 "
         "--zoom 50 --view 3 --pan -20 --tilt -10 --zoom 50 --view 4 --pan 20 --tilt -20 --zoom 40",
         &kEllipse, ""},
        {"--lens generic --mount 1 --view-type 2 --view 1 --tilt 60 --zoom 60 --view 2 --pan 90 --tilt 50 --zoom 60 "
         "--view 3 --pan 180 --tilt 70 --zoom 60 --view 4 --pan -90 --tilt 60 --zoom 60",
         &kEllipse, ""},
        {"--lens generic --mount 0 --view-type 4", &kEllipse, ""},
        {"--lens generic --mount 1 --view-type 4 --pan 10", &kEllipse, ""},
        {"--lens generic --mount 0 --view-type 1 --pan 60 --tilt 5 --zoom 60 --fov 200 --lens-values "
         "0.5,0.5,0.375,0.5,0",
         &kWide, Ptz(kWide, 0, 60, 5, 60)},
    };
    std::string sources[3];
    const Source* kinds[3] = {&kCircle, &kEllipse, &kWide};
    for (int i = 0; i < 3; ++i)
        sources[i] = MakeSource(*kinds[i]);
    for (const Case& c : cases) {
        const int kind = c.source == &kCircle ? 0 : c.source == &kEllipse ? 1 : 2;
        const std::string out = m_dir.File("out.yuv");
        std::string printed;
        ASSERT_EQ(Dewarp(c.arguments, sources[kind], out, printed), 0) << c.arguments;
        while (!printed.empty() && printed.back() == '\n')
            printed.pop_back();
        const std::string chain = c.expected.empty() ? printed : c.expected;
        const double psnr = LumaPsnr(xatest::ReadFile(out), Expected(sources[kind], chain));
        EXPECT_GE(psnr, 30.0) << c.arguments << "\n" << chain;
    }
}

TEST_F(DewarpV360, RefusesWhatTheLensDoesNotOffer)
{
    const std::string source = MakeSource(kCircle);
    const std::string out = m_dir.File("out.yuv");
    std::string printed;
    const char* refused[] = {
        "--lens korvel --mount 0 --view-type 4", // dual panorama needs a ceiling or ground
        "--lens korvel --mount 1 --view-type 2", // no quad view
        "--lens imv --mount 0 --view-type 3",
        "--lens generic --mount 1 --view-type 3",
        "--lens fisheye --mount 0 --view-type 1",
        "--lens imv --mount 0 --view-type 1 --view 5",
    };
    for (const char* arguments : refused)
        EXPECT_NE(Dewarp(arguments, source, out, printed), 0) << arguments;
    xatest::WriteFile(m_dir.File("short.yuv"), std::string(1000, '\x10'));
    EXPECT_NE(Dewarp("--lens imv --mount 1 --view-type 1", m_dir.File("short.yuv"), out, printed), 0);
}

} // namespace
