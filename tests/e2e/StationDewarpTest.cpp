// Fisheye panes end to end: a fake XASP server lists an ImmerVision ceiling
// camera, the management client sets a PTZ view with IMV, and the pane on
// the grabbed wall must show what ffmpeg's v360 makes of the same decoded
// picture; GETIMVINFO reports the positions the lens library settled on. A
// camera of 320 x 240 pictures cannot be dewarped: at the third picture the
// station switches the pane back to the plain picture and logs status 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/StationRig.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/YuvOracle.h"

namespace {

using xatest::Grab;
using xatest::RecordingServer;
using xatest::StationProcess;

constexpr int kSinglePane = 0;

std::string Num(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.6f", value);
    return text;
}

// A still fisheye picture as an H.264 stream: a blurred test pattern seen
// through an equidistant lens whose circle has the radius of half the
// picture's height (as the ImmerVision library assumes), and the decoded
// last picture.
struct FisheyeCamera {
    std::string file;
    int width = 0;
    int height = 0;
    std::string decoded; // I420 of the last picture
};

FisheyeCamera MakeFisheyeCamera(const std::string& folder, int width, int height)
{
    FisheyeCamera camera{folder + "/fisheye" + std::to_string(width) + ".h264", width, height, {}};
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const double hFov = 180.0 * width / height;
    const std::string raw = folder + "/fisheye" + std::to_string(width) + ".yuv";
    const std::string decoded = folder + "/decoded" + std::to_string(width) + ".yuv";
    if (!xatest::RunFfmpeg("-f lavfi -i testsrc2=s=1440x720 -frames:v 1 -vf " +
                           xatest::ShellQuote("gblur=sigma=3,v360=input=equirect:output=fisheye:h_fov=" + Num(hFov) +
                                              ":v_fov=180:w=" + std::to_string(width) + ":h=" +
                                              std::to_string(height)) +
                           " -pix_fmt yuv420p -f rawvideo " + xatest::ShellQuote(raw)) ||
        !xatest::RunFfmpeg("-f rawvideo -pix_fmt yuv420p -s " + size + " -r 25 -stream_loop 49 -i " +
                           xatest::ShellQuote(raw) + " -c:v libx264 -preset ultrafast -qp 4 -bf 0 -g 10 " +
                           xatest::ShellQuote(camera.file)) ||
        !xatest::RunFfmpeg("-i " + xatest::ShellQuote(camera.file) + " -f rawvideo -pix_fmt yuv420p " +
                           xatest::ShellQuote(decoded)))
        return {};
    const std::string pictures = xatest::ReadFile(decoded);
    const size_t one = static_cast<size_t>(width) * height * 3 / 2;
    if (pictures.size() < one)
        return {};
    camera.decoded = pictures.substr(pictures.size() - one);
    return camera;
}

// ffmpeg's rgb24 of the picture after a filter chain (empty chain: as it is).
std::vector<uint8_t> Expected(const FisheyeCamera& camera, const std::string& folder, const std::string& chain)
{
    std::string picture = camera.decoded;
    if (!chain.empty()) {
        const std::string in = folder + "/in.yuv", out = folder + "/out.yuv";
        xatest::WriteFile(in, camera.decoded);
        const std::string size = std::to_string(camera.width) + "x" + std::to_string(camera.height);
        if (!xatest::RunFfmpeg("-f rawvideo -pix_fmt yuv420p -s " + size + " -i " + xatest::ShellQuote(in) +
                               " -vf " + xatest::ShellQuote(chain) + " -pix_fmt yuv420p -f rawvideo " +
                               xatest::ShellQuote(out)))
            return {};
        picture = xatest::ReadFile(out);
    }
    return xatest::FfmpegRgb24(std::vector<uint8_t>(picture.begin(), picture.end()), camera.width, camera.height);
}

// The mean difference per channel of the pane's inner part (clear of the
// caption) from the picture stretched over the pane.
double MeanDifference(const Grab& grab, const XaRect& pane, const std::vector<uint8_t>& rgb, int width, int height)
{
    if (grab.width == 0 || rgb.empty())
        return 255.0;
    double sum = 0.0;
    int count = 0;
    for (int y = pane.Height() / 8; y < pane.Height() - 8; y += 5) {
        for (int x = pane.Width() / 8; x < pane.Width() - 8; x += 5) {
            const uint8_t* expected = &rgb[(size_t(y * height / pane.Height()) * width + x * width / pane.Width()) * 3];
            const uint32_t got = grab.At(pane.left + x, pane.top + y);
            const int channels[3] = {int(got >> 16) & 0xff, int(got >> 8) & 0xff, int(got) & 0xff};
            for (int c = 0; c < 3; ++c, ++count)
                sum += std::abs(channels[c] - expected[c]);
        }
    }
    return sum / count;
}

// Near enough for the scaling of the pane and the two dewarpers' rounding;
// a view a degree off differs by far more.
constexpr double kSameView = 4.0;

class StationDewarp : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(station.WriteConfiguration(xatest::FreePort()));
    }

    void TearDown() override
    {
        if (station.Pid() > 0) {
            station.Logout();
            EXPECT_EQ(station.Stop(), 0) << station.Log();
        }
    }

    void ShowFisheye(RecordingServer& server)
    {
        server.SetFisheye(1, "Ceiling", "ImmerVision");
        ASSERT_TRUE(server.Start()) << server.Error();
        ASSERT_TRUE(station.Start());
        ASSERT_TRUE(station.WaitForLog("matrix server listening on port", 20000)) << station.Log();
        ASSERT_FALSE(station.Login().empty());
        ASSERT_NE(station.Request("SHOW", xatest::ShowHeaders(station.Session(), server, 1, kSinglePane, 0, "Fish"))
                      .find("200 OK"),
                  std::string::npos);
    }

    std::string Imv(const xatest::XamxHeaders& values)
    {
        xatest::XamxHeaders headers = {{"UserSessionNo", station.Session()},
                                       {"GridType", std::to_string(kSinglePane)},
                                       {"GridIndex", "0"}};
        headers.insert(headers.end(), values.begin(), values.end());
        return station.Request("IMV", headers);
    }

    // Waits until the single pane shows the picture (rgb24 of width x
    // height); false with the last difference in `difference`.
    bool WaitForPicture(const std::vector<uint8_t>& rgb, int width, int height, int timeoutMs, double& difference)
    {
        const XaRect pane = xatest::WallPanes(kSinglePane)[0];
        return xatest::WaitUntil(
            [&] { return (difference = MeanDifference(xatest::GrabScreen(), pane, rgb, width, height)) <= kSameView; },
            timeoutMs, xatest::kScreenPollMs);
    }

    std::string ImvInfo()
    {
        return station.Request("GETIMVINFO", {{"UserSessionNo", station.Session()},
                                              {"GridType", std::to_string(kSinglePane)},
                                              {"GridIndex", "0"}});
    }

    StationProcess station;
};

TEST_F(StationDewarp, ImmerVisionPaneShowsTheV360ViewAndReportsSettledPositions)
{
    const FisheyeCamera camera = MakeFisheyeCamera(station.File(""), 640, 480);
    ASSERT_FALSE(camera.decoded.empty());
    const XaRect pane = xatest::WallPanes(kSinglePane)[0];
    const std::vector<uint8_t> plain = Expected(camera, station.File(""), "");
    RecordingServer server(camera.file, "127.0.0.2");
    ShowFisheye(server);
    double difference = 0.0;
    ASSERT_TRUE(WaitForPicture(plain, 640, 480, 20000, difference)) << difference << "\n" << station.Log();

    // The first IMV makes the dewarper, which opens with the next picture;
    // positions then move the opened view. A pan of 380 settles at 20.
    const xatest::XamxHeaders view = {{"IMVOperation", "16"},          {"IMVViewType", "1"},
                                      {"IMV-PositionPanView0", "380"}, {"IMV-PositionTiltView0", "50"},
                                      {"IMV-PositionZoomView0", "70"}};
    ASSERT_NE(Imv(view).find("200 OK"), std::string::npos);
    ASSERT_TRUE(xatest::WaitUntil([&] { return ImvInfo().find("IMV-PositionZoomView0: 40.000000") != std::string::npos; },
                                  10000, 50))
        << ImvInfo() << station.Log();
    ASSERT_NE(Imv(view).find("200 OK"), std::string::npos);
    // Commands are carried out by the queue after the reply.
    const std::string settled = "IMVPosition: 1\r\nIMVViewType: 1\r\nIMVType: 0\r\nDPTZEnable: 0\r\n"
                                "IMV-PositionPanView0: 20.000000\r\nIMV-PositionTiltView0: 50.000000\r\n"
                                "IMV-PositionZoomView0: 70.000000\r\n";
    EXPECT_TRUE(xatest::WaitUntil([&] { return ImvInfo().find(settled) != std::string::npos; }, 10000, 50))
        << ImvInfo();

    // A ceiling view 50 degrees below the horizon is 40 degrees off the axis,
    // turned by 20 degrees about it.
    const std::vector<uint8_t> dewarped = Expected(
        camera, station.File(""),
        "v360=input=fisheye:ih_fov=240:iv_fov=180:output=flat:h_fov=70:v_fov=" +
            Num(2.0 * std::atan(std::tan(35.0 * M_PI / 180.0) * 480.0 / 640.0) * 180.0 / M_PI) +
            ":w=640:h=480:rorder=rpy:pitch=40:roll=20");
    ASSERT_FALSE(dewarped.empty());
    EXPECT_TRUE(WaitForPicture(dewarped, 640, 480, 10000, difference))
        << "mean difference " << difference << ", from the plain picture "
        << MeanDifference(xatest::GrabScreen(), pane, plain, 640, 480) << "\n" << station.Log();
    EXPECT_GT(MeanDifference(xatest::GrabScreen(), pane, plain, 640, 480), 3 * kSameView);
}

TEST_F(StationDewarp, SmallImmerVisionPicturesSwitchDewarpingOffWithStatusOne)
{
    const FisheyeCamera camera = MakeFisheyeCamera(station.File(""), 320, 240);
    ASSERT_FALSE(camera.decoded.empty());
    const std::vector<uint8_t> plain = Expected(camera, station.File(""), "");
    RecordingServer server(camera.file, "127.0.0.3");
    ShowFisheye(server);
    double difference = 0.0;
    ASSERT_TRUE(WaitForPicture(plain, 320, 240, 20000, difference)) << difference << "\n" << station.Log();
    ASSERT_NE(Imv({{"IMVOperation", "16"}, {"IMVViewType", "1"}}).find("200 OK"), std::string::npos);
    EXPECT_TRUE(station.WaitForLog("dewarp status 1:", 10000)) << station.Log();
    EXPECT_TRUE(WaitForPicture(plain, 320, 240, 5000, difference)) << difference;
}

} // namespace
