// The dewarp engine's own rules: where positions settle, when maps are
// built, what lies outside the lens circle, where points map, how a lens
// circle is found, and which views v360 cannot state.
#include "outside/dewarp/DewarpEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using dewarp::Engine;
using dewarp::PixelFormat;
using dewarp::ViewMode;
using dewarp::ViewPosition;

std::vector<uint8_t> Grey(int width, int height, uint8_t luma)
{
    std::vector<uint8_t> picture(dewarp::PictureBytes(width, height, PixelFormat::I420), 128);
    std::fill(picture.begin(), picture.begin() + width * height, luma);
    return picture;
}

TEST(DewarpEngine, PositionsSettleWithinTheMountsLimits)
{
    struct Case {
        int mount;
        ViewPosition asked;
        ViewPosition settled;
    };
    const Case cases[] = {
        {0, {190, 95, 200}, {-170, 90, 170}},  // pan wraps, tilt and fov clamp
        {0, {-180, -95, 0.5}, {180, -90, 1}},  // -180 is kept as 180
        {1, {370, -20, 60}, {10, 0, 60}},      // ceiling: tilt from the horizon down
        {2, {-725, 120, 45}, {-5, 90, 45}},
        {0, {NAN, INFINITY, NAN}, {0, 0, 90}}, // nothing unbounded reaches the maps
    };
    for (const Case& c : cases) {
        Engine engine;
        ASSERT_TRUE(engine.SetMount(c.mount));
        ViewPosition settled;
        ASSERT_TRUE(engine.SetPosition(2, c.asked, &settled));
        EXPECT_DOUBLE_EQ(settled.pan, c.settled.pan) << c.mount << " " << c.asked.pan;
        EXPECT_DOUBLE_EQ(settled.tilt, c.settled.tilt) << c.mount << " " << c.asked.tilt;
        EXPECT_DOUBLE_EQ(settled.fov, c.settled.fov) << c.mount << " " << c.asked.fov;
        ViewPosition kept;
        ASSERT_TRUE(engine.GetPosition(2, kept));
        EXPECT_DOUBLE_EQ(kept.pan, settled.pan);
    }
    Engine engine;
    ViewPosition any;
    EXPECT_FALSE(engine.SetPosition(0, {}, &any));
    EXPECT_FALSE(engine.SetPosition(5, {}, &any));
    EXPECT_FALSE(engine.GetPosition(5, any));
    EXPECT_FALSE(engine.SetMount(3));
    EXPECT_FALSE(engine.SetFovLimits(90, 40));

    // A mount change pulls the views into its own tilt limits.
    ASSERT_TRUE(engine.SetPosition(1, {0, -30, 90}));
    engine.SetMount(1);
    engine.GetPosition(1, any);
    EXPECT_DOUBLE_EQ(any.tilt, 0.0);
    // Limits clamp the views already placed.
    ASSERT_TRUE(engine.SetFovLimits(40, 180));
    ASSERT_TRUE(engine.SetPosition(1, {0, 45, 20}, &any));
    EXPECT_DOUBLE_EQ(any.fov, 40.0);
    ASSERT_TRUE(engine.SetPosition(1, {0, 45, 180}, &any));
    EXPECT_DOUBLE_EQ(any.fov, dewarp::kMaxViewFov);
}

TEST(DewarpEngine, MapsAreBuiltPerSizeAndView)
{
    Engine engine;
    std::vector<uint8_t> in = Grey(64, 48, 100), out(in.size());
    ASSERT_TRUE(engine.Render(in.data(), 64, 48, PixelFormat::I420, out.data()));
    ASSERT_TRUE(engine.Render(in.data(), 64, 48, PixelFormat::I420, out.data()));
    EXPECT_EQ(engine.MapBuilds(), 1);
    engine.SetPosition(1, {0, 0, 90}); // the position it has: nothing to rebuild
    engine.SetMode(ViewMode::Ptz);
    ASSERT_TRUE(engine.Render(in.data(), 64, 48, PixelFormat::I420, out.data()));
    EXPECT_EQ(engine.MapBuilds(), 1);
    engine.SetPosition(1, {10, 0, 90});
    ASSERT_TRUE(engine.Render(in.data(), 64, 48, PixelFormat::I420, out.data()));
    EXPECT_EQ(engine.MapBuilds(), 2);
    std::vector<uint8_t> larger = Grey(80, 60, 100), largerOut(larger.size());
    ASSERT_TRUE(engine.Render(larger.data(), 80, 60, PixelFormat::I420, largerOut.data()));
    EXPECT_EQ(engine.MapBuilds(), 3);

    // Sizes and pictures it refuses.
    EXPECT_FALSE(engine.Render(in.data(), 3, 48, PixelFormat::I420, out.data()));
    EXPECT_FALSE(engine.Render(in.data(), 64, 16385, PixelFormat::I420, out.data()));
    EXPECT_FALSE(engine.Render(nullptr, 64, 48, PixelFormat::I420, out.data()));
    EXPECT_FALSE(engine.Render(in.data(), 64, 48, PixelFormat::I420, nullptr));
}

TEST(DewarpEngine, OutsideTheCircleIsBlackAndInsideKeepsTheSource)
{
    // A small circle in the middle of a flat grey picture, viewed from 50
    // to 110 degrees right of the axis: the left shows grey, the right
    // (beyond the lens's 90 degrees) black.
    const int w = 64, h = 48;
    Engine engine;
    dewarp::LensCircle lens;
    lens.radiusX = 0.1;
    lens.radiusY = 0.1 * w / h;
    engine.SetLens(lens);
    engine.SetPosition(1, {80, 0, 60});
    std::vector<uint8_t> in = Grey(w, h, 180), out(in.size(), 0);
    ASSERT_TRUE(engine.Render(in.data(), w, h, PixelFormat::I420, out.data()));
    const size_t middle = static_cast<size_t>(h / 2) * w;
    EXPECT_EQ(out[middle], 180);
    EXPECT_EQ(out[middle + w - 1], 16);
    const size_t u = static_cast<size_t>(w) * h, v = u + (w / 2) * (h / 2);
    const size_t chromaRight = static_cast<size_t>(h / 4) * (w / 2) + w / 2 - 1;
    EXPECT_EQ(out[u + chromaRight], 128);
    EXPECT_EQ(out[v + chromaRight], 128);

    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3, 200), rgbOut(rgb.size(), 1);
    ASSERT_TRUE(engine.Render(rgb.data(), w, h, PixelFormat::Rgb24, rgbOut.data()));
    EXPECT_EQ(rgbOut[(middle + w - 1) * 3], 0);
    EXPECT_EQ(rgbOut[middle * 3 + 1], 200);

    // Nearest-pixel sampling copies source pixels.
    engine.SetBilinear(false);
    ASSERT_TRUE(engine.Render(in.data(), w, h, PixelFormat::I420, out.data()));
    EXPECT_EQ(out[middle], 180);
}

TEST(DewarpEngine, PointsMapOntoTheLensCircle)
{
    const int w = 640, h = 480;
    struct Case {
        int mount;
        ViewPosition view;
        double rotationDegrees;
        double x, y; // expected source point of the view's centre pixel
    };
    // Circle of radius 240 in the middle of 640 x 480.
    const Case cases[] = {
        {0, {0, 0, 90}, 0, 320, 240},      // along the axis: the centre
        {1, {0, 0, 90}, 0, 320, 0},        // ceiling, at the horizon: top edge
        {1, {90, 0, 90}, 0, 560, 240},     // turned a quarter about the axis
        {1, {0, 45, 90}, 0, 320, 120},     // half way to the axis
        {0, {90, 0, 90}, 0, 560, 240},     // wall, yaw right: right edge
        {0, {0, 90, 90}, 0, 320, 0},       // wall, straight up: top edge
        {1, {0, 0, 90}, 90, 560, 240},     // a lens turned a quarter
        {2, {0, 0, 90}, 0, 320, 480},      // ground, at the horizon: bottom edge
    };
    for (const Case& c : cases) {
        Engine engine;
        dewarp::LensCircle lens;
        lens.radiusX = 240.0 / w;
        lens.rotation = c.rotationDegrees * 3.14159265358979323846 / 180.0;
        engine.SetLens(lens);
        engine.SetMount(c.mount);
        engine.SetPosition(1, c.view);
        double x = 0, y = 0;
        // The centre of an even-sized view lies between pixels.
        ASSERT_TRUE(engine.MapPoint(w / 2 - 0.5, h / 2 - 0.5, w, h, x, y)) << c.mount << " " << c.view.pan;
        EXPECT_NEAR(x + 0.5, c.x, 0.01) << c.mount << " " << c.view.pan << " " << c.view.tilt;
        EXPECT_NEAR(y + 0.5, c.y, 0.01) << c.mount << " " << c.view.pan << " " << c.view.tilt;
    }
    // Beyond the lens's field of view there is no source point.
    Engine engine;
    dewarp::LensCircle narrow;
    narrow.fieldOfView = 120;
    engine.SetLens(narrow);
    engine.SetPosition(1, {80, 0, 10});
    double x, y;
    EXPECT_FALSE(engine.MapPoint(320, 240, 640, 480, x, y));
}

TEST(DewarpEngine, FindsTheLensCircle)
{
    // A lit disc of radius 100 centred at (300, 200) on black.
    const int w = 640, h = 480;
    std::vector<uint8_t> picture = Grey(w, h, 16);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x + 0.5 - 300) * (x + 0.5 - 300) + (y + 0.5 - 200) * (y + 0.5 - 200) <= 100 * 100)
                picture[static_cast<size_t>(y) * w + x] = 150;
    dewarp::LensCircle found;
    ASSERT_TRUE(Engine::DetectLens(picture.data(), w, h, PixelFormat::I420, found));
    EXPECT_NEAR(found.centreX * w, 300, 1.0);
    EXPECT_NEAR(found.centreY * h, 200, 1.0);
    EXPECT_NEAR(found.radiusX * w, 100, 1.5);
    EXPECT_NEAR(found.radiusY * h, 100, 1.5);

    std::vector<uint8_t> black = Grey(w, h, 16);
    EXPECT_FALSE(Engine::DetectLens(black.data(), w, h, PixelFormat::I420, found));
}

TEST(DewarpEngine, StatesOnlyWhatV360CanMake)
{
    std::string why;
    Engine centred;
    EXPECT_NE(centred.V360Filter(640, 480, &why).find("output=flat"), std::string::npos);

    Engine offCentre;
    dewarp::LensCircle lens;
    lens.centreX = 0.4;
    offCentre.SetLens(lens);
    EXPECT_EQ(offCentre.V360Filter(640, 480, &why), "");
    EXPECT_NE(why.find("centre"), std::string::npos);

    Engine turnedOnWall;
    lens = {};
    lens.rotation = 0.5;
    turnedOnWall.SetLens(lens);
    EXPECT_EQ(turnedOnWall.V360Filter(640, 480, &why), "");
    turnedOnWall.SetMount(1);
    EXPECT_NE(turnedOnWall.V360Filter(640, 480, &why).find("rorder=rpy"), std::string::npos);

    Engine quad;
    quad.SetMode(ViewMode::Quad);
    EXPECT_EQ(quad.V360Filter(642, 480, &why), "");
    EXPECT_NE(quad.V360Filter(640, 480, &why).find("vstack"), std::string::npos);
}

} // namespace
