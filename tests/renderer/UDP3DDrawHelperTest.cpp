// The 3D calibration drawer on the renderer's fake device: the model
// matrices against Python's own product of the same transforms, the glow of
// a highlighted model, and the refusals of bad input.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "renderer/UDP3DDrawHelper.h"
#include "tests/renderer/FakeRenderSystem.h"
#include "tests/renderer/GuiApplication.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/Python.h"
#include "tests/support/TempDir.h"

namespace {

using xatest::EnsureGuiApplication;

// Each test gets a fresh drawer and a fresh temporary directory. `drawer` is declared after
// `state` and `dir`, so it is destroyed first. That means no render system it made outlives the
// shared state or the config file's directory.
class UDP3DDrawHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGuiApplication();
        // The factory lambda captures `this`, so every render system the drawer creates is a
        // FakeRenderSystem sharing the fixture's `state`.
        drawer = std::make_unique<CUDP3DDrawHelper>(
            [this] { return std::make_unique<xatest::FakeRenderSystem>(state); }, dir.File("XaRenderer.cfg"));
        // A fatal failure in SetUp keeps the test body from running, so no test draws with an
        // uninitialised drawer.
        ASSERT_TRUE(drawer->Init(0x400001));
    }

    xatest::TempDir dir;
    std::shared_ptr<xatest::FakeRenderState> state = std::make_shared<xatest::FakeRenderState>();
    std::unique_ptr<CUDP3DDrawHelper> drawer;
};

// Python multiplies the row-vector matrices itself: T(0, 0, -0.9) x Ry(angle)
// x T(0, 0, 0.9) x T(x, y, 0).
TEST_F(UDP3DDrawHelperTest, ModelMatricesAreTheProductPythonComputes)
{
    // The translation sits in the bottom row (x, y, z, 1), as row vectors need. Each product
    // prints as 16 values row by row, and repr keeps full double precision in the text. The three
    // tuples are the same inputs as `inputs` below.
    constexpr const char* kScript = R"(
import math
def mul(a, b): return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]
def T(x, y, z): return [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [x, y, z, 1]]
def Ry(r):
    c, s = math.cos(r), math.sin(r)
    return [[c, 0, -s, 0], [0, 1, 0, 0], [s, 0, c, 0], [0, 0, 0, 1]]
for angle, x, y in [(0.0, 0.0, 0.0), (0.5, 1.5, -2.0), (-1.2, 3.25, 7.5)]:
    m = mul(mul(mul(T(0, 0, -0.9), Ry(angle)), T(0, 0, 0.9)), T(x, y, 0))
    print(" ".join(repr(v) for row in m for v in row))
)";
    // One output line per model is expected, so any extra or missing output stops the test before
    // parsing.
    const std::vector<std::string> lines = xatest::AskPython(kScript, "");
    ASSERT_EQ(lines.size(), 3u);
    UDP3DModel models[3];
    const float inputs[3][3] = {{0, 0, 0}, {0.5f, 1.5f, -2.0f}, {-1.2f, 3.25f, 7.5f}};
    for (int i = 0; i < 3; ++i) {
        models[i].angle = inputs[i][0];
        models[i].x = inputs[i][1];
        models[i].y = inputs[i][2];
    }
    // Two at a time: the drawer draws two models.
    drawer->Draw3DScene(8, 80, 45, 0, 0, 2, models);
    // The third model goes alone, as a count of 1 starting at models + 2, which stays within the
    // two-model limit the bad-input test shows.
    drawer->Draw3DScene(8, 80, 45, 0, 0, 1, models + 2);
    for (int i = 0; i < 3; ++i) {
        // Each line is read in row-major order to match world[k] for k = 0..15. The 1e-5 tolerance
        // absorbs float against double rounding.
        std::istringstream expected(lines[size_t(i)]);
        for (int k = 0; k < 16; ++k) {
            double value = 0;
            expected >> value;
            EXPECT_NEAR(models[i].world[k], value, 1e-5) << "model " << i << " element " << k;
        }
    }
}

TEST_F(UDP3DDrawHelperTest, HighlightGlowsUpToAThirdInSixDrawsAndFadesBack)
{
    // Only model 1 is highlighted; model 0 checks that the glow stays per model.
    UDP3DModel models[2];
    models[1].highlight = 1;
    for (int draw = 1; draw <= 6; ++draw) {
        drawer->Draw3DScene(8, 80, 45, 0, 0, 2, models);
        // The first five draws must stay below 0.3 and the sixth must reach it exactly, so the
        // glow ramps in steps rather than jumping.
        if (draw < 6) {
            EXPECT_LT(drawer->Emissive(1), 0.3f) << draw;
        }
    }
    EXPECT_FLOAT_EQ(drawer->Emissive(1), 0.3f);
    EXPECT_FLOAT_EQ(drawer->Emissive(0), 0.0f);
    drawer->Draw3DScene(8, 80, 45, 0, 0, 2, models);
    EXPECT_FLOAT_EQ(drawer->Emissive(1), 0.3f) << "full glow holds";
    models[1].highlight = 0;
    // Fading mirrors the ramp: above zero for five draws, exactly zero on the sixth.
    for (int draw = 1; draw <= 6; ++draw) {
        drawer->Draw3DScene(8, 80, 45, 0, 0, 2, models);
        if (draw < 6) {
            EXPECT_GT(drawer->Emissive(1), 0.0f) << draw;
        }
    }
    EXPECT_FLOAT_EQ(drawer->Emissive(1), 0.0f);
}

TEST_F(UDP3DDrawHelperTest, BadInputIsRefusedAndLogged)
{
    // Collects the debug log for the Contains checks below.
    xatest::DebugCapture log;
    UDP3DModel models[3];
    // A count of 3 is past the limit of 2. The log names index 2 as the first refused, and the
    // third model's world matrix is left at zero.
    drawer->Draw3DScene(8, 80, 45, 0, 0, 3, models);
    EXPECT_TRUE(log.Contains("iModelIdx(2) is out of max support amount (2)."));
    EXPECT_EQ(models[2].world[0], 0.0f) << "nothing is written for the third model";

    // An I420 frame of 16 x 16 takes 384 bytes: 256 of luma plus two 8 x 8 chroma planes of 64.
    std::vector<uint8_t> picture(16 * 16 * 3 / 2, 128);
    EXPECT_TRUE(drawer->UpdateFrame(16, 16, IUDP3DDrawHelper::kFormatI420, 0, picture.data()));
    EXPECT_FALSE(drawer->UpdateFrame(16, 16, IUDP3DDrawHelper::kFormatI420, 1, picture.data()));
    EXPECT_FALSE(drawer->UpdateFrame(16, 16, 5, 0, picture.data()));
    EXPECT_TRUE(log.Contains("Unsupported input format."));

    const int onePoint[2] = {1, 2};
    EXPECT_FALSE(drawer->DrawLines(100, 100, onePoint, 1, 0xFF));
    EXPECT_FALSE(drawer->DrawRectList(100, 100, nullptr, 1, 255, 0xFF));
    EXPECT_TRUE(log.Contains("DrawRectList: Invalid input."));
    // Polygon lists start with a point count followed by that many x, y pairs. Here 41 points with
    // 82 values is refused.
    std::vector<unsigned> tooMany(1 + 2 * 41, 5);
    tooMany[0] = 41;
    EXPECT_FALSE(drawer->DrawPolygonList(100, 100, tooMany.data(), 1, 0, 255, 0xFF));
    EXPECT_FALSE(drawer->DrawPolygonList(100, 100, nullptr, 1, 0, 255, 0xFF));
    EXPECT_TRUE(log.Contains("DrawPolygonList: Invalid input."));
}

// Marks from the caller's reference resolution (100 x 100) are scaled to
// the back buffer, and a polygon list is walked polygon by polygon.
TEST_F(UDP3DDrawHelperTest, MarksAreScaledAndEveryPolygonOfTheListIsFilled)
{
    // The callback is a captureless lambda taking void*, so the drawer pointer reaches it through
    // this struct.
    struct Marks {
        CUDP3DDrawHelper* drawer;
    } marks{drawer.get()};
    drawer->SetDrawCallback(
        [](void* data) {
            CUDP3DDrawHelper* d = static_cast<Marks*>(data)->drawer;
            // Two triangles: 3 points, then 4 points (a square).
            const unsigned list[] = {3, 10, 10, 30, 10, 10, 30, 4, 60, 60, 90, 60, 90, 90, 60, 90};
            // The colour 0x0000FF reads back as 0xFF0000 from the QImage below, so its bytes are
            // in the reverse order of QImage's RGB. The green rectangle's value is the same either
            // way.
            d->DrawPolygonList(100, 100, list, 2, 0, 255, 0x0000FF);
            const int rect[4] = {60, 10, 90, 30};
            d->DrawRectList(100, 100, rect, 1, 255, 0x00FF00);
        },
        &marks);
    std::vector<uint8_t> picture(64 * 64 * 3 / 2, 0);
    drawer->UpdateFrame(64, 64, IUDP3DDrawHelper::kFormatI420, 0, picture.data());
    // The marks can only appear if Render invokes the callback set above.
    drawer->Render();
    int size[2] = {0, 0};
    drawer->GetBackBufferSize(size);
    ASSERT_GT(size[0], 0);
    QImage shown;
    ASSERT_TRUE(drawer->ReadBack(&shown));
    // Maps a reference coordinate to a back-buffer pixel and masks off alpha. With a 640-wide
    // buffer, x = 14 gives 14 * 640 / 100 = 89.
    const auto at = [&](int x, int y) { return shown.pixel(x * size[0] / 100, y * size[1] / 100) & 0xFFFFFF; };
    // The point (14, 14) lies inside the first triangle, whose points satisfy x + y <= 40, since
    // 28 <= 40.
    EXPECT_EQ(at(14, 14), 0xFF0000u);  // first polygon
    EXPECT_EQ(at(75, 75), 0xFF0000u);  // second polygon
    EXPECT_EQ(at(75, 20), 0x00FF00u);  // the rectangle
    // The point (40, 40) is outside both polygons: x + y = 80 exceeds the triangle's 40, and the
    // square begins at 60.
    EXPECT_NE(at(40, 40), 0xFF0000u);
}

} // namespace
