/*
 * Tests CD3DRenderer against FakeRenderSystem. The fake's FakeRenderState, shared with the test,
 * counts presents, stretches and devices, records source rectangles and swap effects, and can be
 * told to fail chosen steps. Each renderer gets a factory lambda and its XaRenderer.cfg path in a
 * temporary folder. Init has to come first. UpdateChannelFrame then uploads I420 pictures per
 * channel, Render(1) draws them and ReadBack returns the window image. The tests cover layout,
 * zoom and inset, surface formats, the settings file, device models, window changes, bad input,
 * the draw callback, resizing, the present thread and log format.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <fstream>
#include <regex>
#include <thread>

#include "renderer/D3DRenderer.h"
#include "renderer/IGraphicsPainter.h"
#include "tests/renderer/FakeRenderSystem.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/YuvOracle.h"

namespace {

using xarender::DeviceRect;

// Window handles are only passed on and compared; any non-zero value serves, while 0 is refused by
// Init.
constexpr platform::NativeWindow kWindow = 0x400001;
constexpr platform::NativeWindow kOtherWindow = 0x400002;

// Quadrant colours: red, green, blue, white (BT.601 video range).
const xatest::Yuv kQuadrants[4] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {235, 128, 128}};
// kBlack marks window areas no channel covers; for other pixels Classify returns Colour(-1), which
// equals none of these names.
enum Colour { kRed, kGreen, kBlue, kWhite, kBlack };

// Wide thresholds absorb YUV-to-RGB rounding. A pixel counts as a colour only when its own
// component is high and the others are low, and white is tested before the single colours.
Colour Classify(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (r < 30 && g < 30 && b < 30)
        return kBlack;
    if (r > 220 && g > 220 && b > 220)
        return kWhite;
    if (r > 200 && g < 60 && b < 60)
        return kRed;
    if (g > 200 && r < 60 && b < 60)
        return kGreen;
    if (b > 200 && r < 60 && g < 60)
        return kBlue;
    return Colour(-1);
}

// Every renderer from MakeRenderer shares one FakeRenderState with the test, so failures can be
// set before Init and counts read after Render.
class RendererTest : public ::testing::Test {
protected:
    // dir is declared before settingsPath, so it is already constructed when settingsPath is built
    // from it.
    RendererTest()
        : state(std::make_shared<xatest::FakeRenderState>()),
          settingsPath(dir.File("XaRenderer.cfg"))
    {
    }

    std::unique_ptr<CD3DRenderer> MakeRenderer()
    {
        // Each render system the renderer creates, including the new device after a window change,
        // gets this copy of the shared state pointer.
        auto s = state;
        return std::make_unique<CD3DRenderer>([s] { return std::make_unique<xatest::FakeRenderSystem>(s); },
                                              settingsPath);
    }

    QImage RenderAndRead(CD3DRenderer& renderer)
    {
        // Render always gets 1 in these tests. ReadBack then returns the back buffer, 400 x 300
        // unless the state sets backBufferWidth and backBufferHeight.
        renderer.Render(1);
        QImage image;
        EXPECT_TRUE(renderer.ReadBack(&image));
        return image;
    }

    void SetPos(CD3DRenderer& renderer, int channel, float l, float r, float t, float b)
    {
        // The order is left, right, top, bottom as fractions; SetZooming and SetPIPViewPos take
        // the same order.
        const float rect[4] = {l, r, t, b};
        EXPECT_TRUE(renderer.SetChannelPos(channel, rect));
    }

    xatest::TempDir dir;
    std::shared_ptr<xatest::FakeRenderState> state;
    std::string settingsPath;
};

TEST_F(RendererTest, TwoChannelsWithPositionsAspectZoomAndPictureInPicture)
{
    auto renderer = MakeRenderer();
    ASSERT_TRUE(renderer->Init(kWindow, 0, false));
    // 320 x 240 with red and green quadrants on top and blue and white below, as the pixel checks
    // show.
    const auto quadrants = xatest::MakeQuadrantsI420(320, 240, kQuadrants);

    // A channel without a position covers the whole window.
    renderer->UpdateChannelFrame(0, quadrants.data(), 320, 240);
    QImage image = RenderAndRead(*renderer);
    ASSERT_EQ(image.size(), QSize(400, 300));
    // In a 400 x 300 window, (100, 75) is the middle of the top-left quarter and (300, 225) of the
    // bottom-right.
    EXPECT_EQ(Classify(image.pixel(100, 75)), kRed);
    EXPECT_EQ(Classify(image.pixel(300, 225)), kWhite);

    // Channel 0 in the top-left quarter, channel 1 (16:9, aspect kept) in the
    // bottom-right quarter: full width, centred vertically.
    SetPos(*renderer, 0, 0, 0.5f, 0, 0.5f);
    // Channel 1's box is x 200..400, y 150..300; a 320 x 180 picture is 16:9.
    SetPos(*renderer, 1, 0.5f, 1, 0.5f, 1);
    EXPECT_TRUE(renderer->SetChannelOption(1, true));
    const auto wide = xatest::MakeQuadrantsI420(320, 180, kQuadrants);
    renderer->UpdateChannelFrame(1, wide.data(), 320, 180);
    image = RenderAndRead(*renderer);
    // Channel 0 now fills x 0..200, y 0..150, so (50, 37) and (150, 112) fall in its top-left and
    // bottom-right quarters.
    EXPECT_EQ(Classify(image.pixel(50, 37)), kRed);
    EXPECT_EQ(Classify(image.pixel(150, 37)), kGreen);
    EXPECT_EQ(Classify(image.pixel(50, 112)), kBlue);
    EXPECT_EQ(Classify(image.pixel(150, 112)), kWhite);
    EXPECT_EQ(Classify(image.pixel(300, 75)), kBlack) << "nothing in the top-right quarter";
    // 200 x 150 box, 16:9 frame: 200 x 112 from row 169 to 280.
    EXPECT_EQ(Classify(image.pixel(250, 160)), kBlack);
    // The picture is 200 * 9 / 16 = 112.5, taken as 112 rows high. That leaves (150 - 112) / 2 =
    // 19 rows above it, so it starts at 150 + 19 = 169.
    EXPECT_EQ(Classify(image.pixel(250, 172)), kRed);
    EXPECT_EQ(Classify(image.pixel(350, 277)), kWhite);
    EXPECT_EQ(Classify(image.pixel(350, 290)), kBlack);

    // Zoom channel 0 onto its bottom-right quarter: the area shows white only.
    const float zoom[4] = {0.5f, 1, 0.5f, 1};
    // Zoom fractions apply to the source picture: 0.5..1 both ways is its white quarter, stretched
    // over channel 0's whole box.
    EXPECT_TRUE(renderer->SetZooming(0, zoom));
    EXPECT_TRUE(renderer->SetPIPViewEnabled(0, true));
    const float pip[4] = {0.75f, 1, 0.75f, 1};
    // Within channel 0's 200 x 150 box, 0.75 gives x 150 and y 112.5, the inset bounds used below.
    EXPECT_TRUE(renderer->SetPIPViewPos(0, pip));
    image = RenderAndRead(*renderer);
    EXPECT_EQ(Classify(image.pixel(20, 20)), kWhite);
    EXPECT_EQ(Classify(image.pixel(100, 75)), kWhite);
    // The whole picture again in the inset (150..200, 112..150).
    EXPECT_EQ(Classify(image.pixel(160, 120)), kRed);
    EXPECT_EQ(Classify(image.pixel(190, 145)), kWhite);
    EXPECT_EQ(Classify(image.pixel(190, 120)), kGreen);

    // No inset once the zoom is reset, even with the flag still set.
    EXPECT_TRUE(renderer->ResetZooming(0));
    EXPECT_TRUE(renderer->IsPIPViewEnabled(0));
    image = RenderAndRead(*renderer);
    // With the whole picture back in the box, (160, 120) lies in its white bottom-right quarter;
    // (50, 37) is red again, not the zoomed white.
    EXPECT_EQ(Classify(image.pixel(160, 120)), kWhite);
    EXPECT_EQ(Classify(image.pixel(50, 37)), kRed);
}

TEST_F(RendererTest, SourceRectanglesFollowTheZoomRoundedDownToEven)
{
    auto renderer = MakeRenderer();
    ASSERT_TRUE(renderer->Init(kWindow, 0, false));
    // A flat 704 x 480 I420 buffer: the Y plane plus quarter-size U and V planes, 3/2 bytes per
    // pixel.
    const std::vector<uint8_t> picture(704 * 480 * 3 / 2, 100);
    struct Case {
        float zoom[4];
        DeviceRect expected;
    } cases[] = {
        {{0.25f, 0.75f, 0.25f, 0.75f}, {176, 120, 528, 360}},
        {{0.3f, 0.8f, 0.1f, 0.9f}, {210, 48, 562, 432}}, // 211.2 -> 210, 563.2 -> 562
        {{0, 1, 0, 1}, {0, 0, 704, 480}},
    };
    // Expected source rectangles are the zoom fractions times 704 and 480, rounded down to even.
    // 0.25 gives 176 and 120, 0.75 gives 528 and 360, and 0.1 of 480 gives 48.
    renderer->UpdateChannelFrame(0, picture.data(), 704, 480);
    for (const Case& c : cases) {
        ASSERT_TRUE(renderer->SetZooming(0, c.zoom));
        // Cleared before each Render, so the single recorded rectangle belongs to this zoom only.
        state->sourceRects.clear();
        renderer->Render(1);
        ASSERT_EQ(state->sourceRects.size(), 1u);
        const DeviceRect& got = state->sourceRects[0];
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.top, c.expected.top);
        EXPECT_EQ(got.right, c.expected.right);
        EXPECT_EQ(got.bottom, c.expected.bottom);
    }
}

TEST_F(RendererTest, EverySurfaceFormatShowsThePictureAsFfmpegDoes)
{
    // The settings file picks the first format tried.
    const int w = 320, h = 240;
    // The back buffer matches the picture size, so the read-back image can be compared pixel for
    // pixel with the w x h reference.
    state->backBufferWidth = w;
    state->backBufferHeight = h;
    for (unsigned index = 0; index < 4; ++index) {
        SCOPED_TRACE("format index " + std::to_string(index));
        // Mode is fixed at 1 and only StartFormatIndex varies, so each pass uploads through a
        // different surface format.
        xatest::WriteFile(settingsPath, "StartFormatIndex=" + std::to_string(index) + "\nMode=1");
        auto renderer = MakeRenderer();
        ASSERT_TRUE(renderer->Init(kWindow, 0, false));
        EXPECT_EQ(renderer->StartFormatIndex(), index);
        const auto picture = xatest::MakeSmoothI420(w, h, int(index));
        renderer->UpdateChannelFrame(0, picture.data(), w, h);
        EXPECT_EQ(renderer->ChannelSurfaceFormat(0), xarender::SurfaceFormatAt(int(index)).format);
        const QImage image = RenderAndRead(*renderer);
        const auto expected = xatest::FfmpegRgb24(picture, w, h);
        // Masking to the low 24 bits keeps the RGB of each QRgb. At most 2 levels of difference
        // from ffmpeg's RGB24 conversion are allowed.
        EXPECT_LE(xatest::MaxDifference(expected, w, 0, 0, w, h, 0, 0,
                                        [&](int x, int y) { return image.pixel(x, y) & 0xffffffu; }),
                  2);
    }
}

TEST_F(RendererTest, AnIntelHdGraphicsAdapterTriesUyvyFirst)
{
    struct Case {
        const char* description;
        uint32_t format;
    } cases[] = {{"Intel(R) HD Graphics", xarender::kFormatUYVY},
                 {"Intel(R) HD Graphics 4000", xarender::kFormatYV12},
                 {"intel(r) hd graphics", xarender::kFormatYV12}};
    const std::vector<uint8_t> picture(64 * 48 * 3 / 2, 90);
    // Only the exact description "Intel(R) HD Graphics" moves UYVY first; a longer name or other
    // letter case keeps YV12.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        state->adapterDescription = c.description;
        auto renderer = MakeRenderer();
        ASSERT_TRUE(renderer->Init(kWindow, 0, false));
        renderer->UpdateChannelFrame(5, picture.data(), 64, 48);
        EXPECT_EQ(renderer->ChannelSurfaceFormat(5), c.format);
    }
    state->adapterFails = true;
    auto renderer = MakeRenderer();
    ASSERT_TRUE(renderer->Init(kWindow, 0, false));
    EXPECT_EQ(renderer->StartFormatIndex(), 0u) << "no adapter identity: YV12 first";
}

TEST_F(RendererTest, SettingsFileSetsFormatAndMode)
{
    // Traces: index 5 is past the format table and falls back to 0, and a missing Mode or Mode=7
    // means 1 with the flip-ex swap effect. Mode=0 chooses the copy swap effect. IsSettingsKnown
    // is true once StartFormatIndex is read and false for garbage.
    struct Case {
        const char* content;
        unsigned index;
        int mode;
        uint32_t swapEffect;
        bool known;
    } cases[] = {
        {"StartFormatIndex=2\nMode=0", 2, 0, xarender::kSwapEffectCopy, true},
        {"StartFormatIndex=5\nMode=1", 0, 1, xarender::kSwapEffectFlipEx, true},
        {"StartFormatIndex=1", 1, 1, xarender::kSwapEffectFlipEx, true},
        {"StartFormatIndex=3\nMode=7", 3, 1, xarender::kSwapEffectFlipEx, true},
        {"garbage", 0, 1, xarender::kSwapEffectFlipEx, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        xatest::WriteFile(settingsPath, c.content);
        state->createdSwapEffects.clear();
        auto renderer = MakeRenderer();
        ASSERT_TRUE(renderer->Init(kWindow, 0, false));
        EXPECT_EQ(renderer->StartFormatIndex(), c.index);
        EXPECT_EQ(renderer->CurrentMode(), c.mode);
        // Each Init here creates one device, so exactly one swap effect is recorded per case.
        ASSERT_EQ(state->createdSwapEffects.size(), 1u);
        EXPECT_EQ(state->createdSwapEffects[0], c.swapEffect);
        EXPECT_EQ(renderer->IsSettingsKnown(), c.known);
    }
}

TEST_F(RendererTest, FailedStretchWritesTheFallbackFileOnce)
{
    xatest::DebugCapture log;
    auto renderer = MakeRenderer();
    ASSERT_TRUE(renderer->Init(kWindow, 0, false));
    const std::vector<uint8_t> picture(64 * 48 * 3 / 2, 90);
    renderer->UpdateChannelFrame(0, picture.data(), 64, 48);
    // With StretchRect refused, the renderer writes StartFormatIndex=3, Mode=0 to the settings
    // file for the next start, logging the hr.
    state->stretchFails = true;
    renderer->Render(1);
    EXPECT_EQ(xatest::ReadFile(settingsPath), "StartFormatIndex=3\nMode=0");
    EXPECT_TRUE(log.Contains("StretchRect failed.  (hr = 0x8876086c)"));
    EXPECT_TRUE(log.Contains("\tFlush StartFormatIndex=3, Mode=0 into XaRenderer.cfg\n"));
    EXPECT_EQ(renderer->CurrentMode(), 1) << "the running renderer keeps its mode";

    // Removing the file and rendering again checks that a second failure of the same renderer
    // writes nothing.
    std::remove(settingsPath.c_str());
    renderer->Render(1);
    EXPECT_FALSE(std::ifstream(settingsPath).good()) << "written once per renderer";

    // A renderer whose values came from the file never writes it.
    xatest::WriteFile(settingsPath, "StartFormatIndex=5\nMode=1");
    auto known = MakeRenderer();
    ASSERT_TRUE(known->Init(kWindow, 0, false));
    known->UpdateChannelFrame(0, picture.data(), 64, 48);
    known->Render(1);
    EXPECT_EQ(xatest::ReadFile(settingsPath), "StartFormatIndex=5\nMode=1");

    // The next renderer takes the fallback values.
    xatest::WriteFile(settingsPath, "StartFormatIndex=3\nMode=0");
    auto next = MakeRenderer();
    ASSERT_TRUE(next->Init(kWindow, 0, false));
    EXPECT_EQ(next->StartFormatIndex(), 3u);
    EXPECT_EQ(next->CurrentMode(), 0);
}

TEST_F(RendererTest, FlipModelFailureFallsBackToTheCopyModel)
{
    // flipModelFails makes the fake refuse flip-model devices, so Init has to retry with the copy
    // model.
    state->flipModelFails = true;
    xatest::DebugCapture log;
    auto renderer = MakeRenderer();
    ASSERT_TRUE(renderer->Init(kWindow, 0, false));
    EXPECT_TRUE(log.Contains("Change mode to 0\n"));
    EXPECT_EQ(renderer->CurrentMode(), 0);
    renderer->Render(1);
    // The copy model presents through Present, never PresentEx.
    EXPECT_EQ(state->presents, 1);
    EXPECT_EQ(state->presentsEx, 0);
    EXPECT_FALSE(std::ifstream(settingsPath).good()) << "the fallback is not written";

    // The next device starts from the copy model.
    state->createdSwapEffects.clear();
    ASSERT_TRUE(renderer->SetDisplayWindow(kOtherWindow, 0));
    ASSERT_EQ(state->createdSwapEffects.size(), 1u);
    EXPECT_EQ(state->createdSwapEffects[0], xarender::kSwapEffectCopy);

    // Both models failing leaves the renderer uninitialised; Init may be tried again.
    state->creationFails = true;
    auto failing = MakeRenderer();
    EXPECT_FALSE(failing->Init(kWindow, 0, false));
    EXPECT_FALSE(failing->IsInitialized());
    state->creationFails = false;
    // Once creation works again, a second Init on the same object succeeds.
    EXPECT_TRUE(failing->Init(kWindow, 0, false));
}

TEST_F(RendererTest, DisplayWindowChangesReleaseSurfaces)
{
    auto renderer = MakeRenderer();
    ASSERT_TRUE(renderer->Init(kWindow, 0, false));
    const std::vector<uint8_t> picture(64 * 48 * 3 / 2, 90);
    renderer->UpdateChannelFrame(2, picture.data(), 64, 48);
    ASSERT_EQ(renderer->GetFrameWidth(2), 64);
    // Counting devices here tells apart releasing surfaces and creating a new device in the steps
    // below.
    const int devices = state->devicesCreated;

    EXPECT_TRUE(renderer->SetDisplayWindow(kWindow, 0)) << "same window and monitor: nothing changes";
    EXPECT_EQ(renderer->GetFrameWidth(2), 64);

    EXPECT_TRUE(renderer->SetDisplayWindow(kWindow, 1));
    EXPECT_EQ(renderer->GetFrameWidth(2), 0) << "surfaces released";
    EXPECT_EQ(state->devicesCreated, devices) << "same window: the device stays";
    renderer->UpdateChannelFrame(2, picture.data(), 64, 48);
    EXPECT_EQ(renderer->GetFrameWidth(2), 64) << "the next upload re-creates the surface";

    EXPECT_TRUE(renderer->SetDisplayWindow(kOtherWindow, 1));
    EXPECT_EQ(state->devicesCreated, devices + 1);
    EXPECT_EQ(renderer->GetDisplayWindow(), kOtherWindow);
    // A zero window is refused here just as in Init.
    EXPECT_FALSE(renderer->SetDisplayWindow(0, 1));

    auto uninitialised = MakeRenderer();
    // Before Init there is no device to move, so the call fails.
    EXPECT_FALSE(uninitialised->SetDisplayWindow(kWindow, 0));
}

TEST_F(RendererTest, SurfaceFormatsFallBackInTableOrder)
{
    auto renderer = MakeRenderer();
    ASSERT_TRUE(renderer->Init(kWindow, 0, false));
    const std::vector<uint8_t> picture(64 * 48 * 3 / 2, 90);
    // With YV12 and UYVY refused, YUY2 is chosen; refusing all four formats leaves the channel
    // without a surface.
    state->refusedFormats = {xarender::kFormatYV12, xarender::kFormatUYVY};
    renderer->UpdateChannelFrame(0, picture.data(), 64, 48);
    EXPECT_EQ(renderer->ChannelSurfaceFormat(0), xarender::kFormatYUY2);

    state->refusedFormats = {xarender::kFormatYV12, xarender::kFormatUYVY, xarender::kFormatYUY2,
                             xarender::kFormatX8R8G8B8};
    renderer->UpdateChannelFrame(1, picture.data(), 64, 48);
    EXPECT_EQ(renderer->GetFrameWidth(1), 0) << "no surface: the picture is dropped";
    state->stretches = 0;
    renderer->Render(1);
    // Channel 1 has no surface, so only channel 0 reaches StretchRect.
    EXPECT_EQ(state->stretches, 1) << "only the channel with a surface is drawn";
}

TEST_F(RendererTest, BadInputIsRefused)
{
    auto renderer = MakeRenderer();
    const std::vector<uint8_t> picture(64 * 48 * 3 / 2, 90);
    renderer->UpdateChannelFrame(0, picture.data(), 64, 48);
    EXPECT_FALSE(renderer->HasChannelRecord(0)) << "before Init uploads are ignored";
    renderer->Render(1);

    xatest::DebugCapture log;
    EXPECT_FALSE(renderer->Init(0, 0, false));
    EXPECT_TRUE(log.Contains("The input hWnd is NULL.\n"));
    ASSERT_TRUE(renderer->Init(kWindow, 0, false));

    const float rect[4] = {0, 1, 0, 1};
    float out[4];
    // Channel numbers -1, 256 and 100000 are refused by every setter and by the upload, which
    // creates no record for them.
    for (int channel : {-1, 256, 100000}) {
        SCOPED_TRACE(channel);
        EXPECT_FALSE(renderer->SetChannelPos(channel, rect));
        EXPECT_FALSE(renderer->GetChannelPos(channel, out));
        EXPECT_FALSE(renderer->SetZooming(channel, rect));
        renderer->UpdateChannelFrame(channel, picture.data(), 64, 48);
        EXPECT_FALSE(renderer->HasChannelRecord(channel));
    }
    // A zero width, a zero height or a null buffer is each dropped without creating a record for
    // channel 3; GetChannelPos also refuses a null output.
    renderer->UpdateChannelFrame(3, picture.data(), 0, 48);
    renderer->UpdateChannelFrame(3, picture.data(), 64, 0);
    renderer->UpdateChannelFrame(3, nullptr, 64, 48);
    EXPECT_FALSE(renderer->HasChannelRecord(3));
    EXPECT_FALSE(renderer->GetChannelPos(3, nullptr));

    // Lookups do not create records; GetChannelPos does, with the defaults.
    EXPECT_EQ(renderer->GetFrameWidth(7), 0);
    renderer->ClearChannelFrame(7);
    EXPECT_FALSE(renderer->HasChannelRecord(7));
    ASSERT_TRUE(renderer->GetChannelPos(7, out));
    EXPECT_TRUE(renderer->HasChannelRecord(7));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 1.0f);
}

TEST_F(RendererTest, ClearAndRemoveLeaveBlack)
{
    auto renderer = MakeRenderer();
    ASSERT_TRUE(renderer->Init(kWindow, 0, false));
    const auto quadrants = xatest::MakeQuadrantsI420(320, 240, kQuadrants);
    renderer->UpdateChannelFrame(0, quadrants.data(), 320, 240);
    // Clearing keeps the surface and its size, as GetFrameWidth still reads 320, but the channel
    // draws black.
    renderer->ClearChannelFrame(0);
    QImage image = RenderAndRead(*renderer);
    EXPECT_EQ(Classify(image.pixel(100, 75)), kBlack);
    EXPECT_EQ(renderer->GetFrameWidth(0), 320);

    renderer->UpdateChannelFrame(0, quadrants.data(), 320, 240);
    // RemoveAllChannels drops the records themselves, not only their pictures.
    EXPECT_TRUE(renderer->RemoveAllChannels());
    EXPECT_FALSE(renderer->HasChannelRecord(0));
    image = RenderAndRead(*renderer);
    EXPECT_EQ(Classify(image.pixel(100, 75)), kBlack);
}

// Collects each callback's draw info and counts calls that arrive with a null painter.
struct CallbackLog {
    std::vector<RendererDrawInfo> calls;
    int nullPainters = 0;
};

// Has the callback form SetDrawCallback takes; context is the CallbackLog passed along with it.
void RecordDraw(IGraphicsPainter* painter, const RendererDrawInfo* info, void* context)
{
    auto* log = static_cast<CallbackLog*>(context);
    log->calls.push_back(*info);
    log->nullPainters += painter == nullptr;
}

TEST_F(RendererTest, DrawCallbackRunsPerChannelInChannelOrder)
{
    auto renderer = MakeRenderer();
    // Monitor index 3 comes back in each callback's draw info.
    ASSERT_TRUE(renderer->Init(kWindow, 3, false));
    CallbackLog calls;
    renderer->SetDrawCallback(&RecordDraw, &calls);
    // Channel 9 is placed before channel 2, yet callbacks run 2 then 9. Channel 2 at 0..0.5 by
    // 0.5..1 of 400 x 300 is x 0..200, y 150..300.
    SetPos(*renderer, 9, 0.5f, 1, 0, 0.5f);
    SetPos(*renderer, 2, 0, 0.5f, 0.5f, 1);
    renderer->Render(1);
    ASSERT_EQ(calls.calls.size(), 2u);
    EXPECT_EQ(calls.calls[0].channel, 2);
    EXPECT_EQ(calls.calls[0].monitor, 3);
    EXPECT_EQ(calls.calls[0].left, 0);
    EXPECT_EQ(calls.calls[0].top, 150);
    EXPECT_EQ(calls.calls[0].right, 200);
    EXPECT_EQ(calls.calls[0].bottom, 300);
    EXPECT_EQ(calls.calls[1].channel, 9);
    EXPECT_EQ(calls.calls[1].left, 200);
    EXPECT_EQ(calls.nullPainters, 0);

    // A null callback stops the calls, so the count stays at 2.
    renderer->SetDrawCallback(nullptr, nullptr);
    renderer->Render(1);
    EXPECT_EQ(calls.calls.size(), 2u);
}

TEST_F(RendererTest, ResizeResetsTheBackBuffer)
{
    auto renderer = MakeRenderer();
    ASSERT_TRUE(renderer->Init(kWindow, 0, false));
    state->backBufferWidth = 640;
    state->backBufferHeight = 480;
    // WindowResized resets the device and picks up the fake's new back-buffer size of 640 x 480.
    renderer->WindowResized();
    EXPECT_EQ(RenderAndRead(*renderer).size(), QSize(640, 480));

    xatest::DebugCapture log;
    state->resetFails = true;
    renderer->WindowResized();
    // The reset hr appears in hex without a 0x prefix, unlike the StretchRect message.
    EXPECT_TRUE(log.Contains("D3D device reset failed.  (hr = 88760868)\n"));
}

TEST_F(RendererTest, PresentThreadRendersUntilTheRendererGoes)
{
    auto renderer = MakeRenderer();
    // true asks Init for a present thread, so presents happen here without any Render call from
    // the test.
    ASSERT_TRUE(renderer->Init(kWindow, 0, true));
    const std::vector<uint8_t> picture(64 * 48 * 3 / 2, 90);
    // Waits up to 1000 rounds of 5 ms for at least three PresentEx calls, uploading a frame each
    // round.
    for (int i = 0; i < 1000 && state->presentsEx < 3; ++i) {
        renderer->UpdateChannelFrame(0, picture.data(), 64, 48);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(state->presentsEx, 3);
    renderer.reset(); // joins the thread before the device goes
    const int presents = state->presentsEx;
    // After destruction, a further 20 ms must add no present.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(state->presentsEx, presents);
}

TEST_F(RendererTest, LogLinesCarryTheLibraryPrefixAndSourceLine)
{
    xatest::DebugCapture log;
    auto renderer = MakeRenderer();
    ASSERT_TRUE(renderer->Init(kWindow, 0, false));
    ASSERT_FALSE(log.Lines().empty());
    // Every line must start with "[XaRenderer]:", four digits and a space.
    const std::regex prefix(R"(^\[XaRenderer\]:\d{4} )");
    for (const std::string& line : log.Lines())
        EXPECT_TRUE(std::regex_search(line, prefix)) << line;
    // The window handle 0x400001 is logged in decimal: 4194304 + 1 = 4194305.
    EXPECT_TRUE(log.Contains("Init(): hWnd=4194305, indexMonitor=0, bUseThread=false\n"));
    EXPECT_TRUE(log.Contains("\tm_bInit=true\n"));
}

} // namespace

// A shared buffer with fewer bytes than its picture needs is ignored by both UpdateChannelPicture
// forms, so the last whole upload stays on screen.
TEST_F(RendererTest, ASharedBufferShorterThanItsPictureIsNotRead)
{
    auto renderer = MakeRenderer();
    ASSERT_TRUE(renderer->Init(kWindow, 0, false));
    const auto quadrants = xatest::MakeQuadrantsI420(320, 240, kQuadrants);
    renderer->UpdateChannelFrame(0, quadrants.data(), 320, 240);
    ASSERT_EQ(Classify(RenderAndRead(*renderer).pixel(100, 75)), kRed);

    // Half a picture's bytes, on the renderer and on the interface's own form.
    auto shortBuffer = std::make_shared<const std::vector<uint8_t>>(quadrants.begin(),
                                                                    quadrants.begin() + quadrants.size() / 2);
    // 320 x 240 I420 needs 320 * 240 * 3 / 2 = 115200 bytes, but the buffer holds only half,
    // 57600.
    renderer->UpdateChannelPicture(0, shortBuffer, 320, 240);
    // The qualified call runs IXaRenderer's own UpdateChannelPicture without virtual dispatch, so
    // that form's length check is tested too.
    renderer->IXaRenderer::UpdateChannelPicture(0, shortBuffer, 320, 240);
    const QImage image = RenderAndRead(*renderer);
    EXPECT_EQ(Classify(image.pixel(100, 75)), kRed);
    EXPECT_EQ(Classify(image.pixel(300, 225)), kWhite) << "the last whole picture stays";
}
