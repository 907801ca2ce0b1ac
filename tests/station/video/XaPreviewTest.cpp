/*
 * Checks how CXaPreview keeps decoded I420 pictures per channel and draws them into the panes of a
 * window laid out by a view manager, through OpenGL, the renderer library, or that library over a
 * fake device. PreviewRig builds the window, a FakeViewMgr grid, a recording sound device and the
 * preview. Most tests attach, pause the render thread and call RenderTick themselves, then read
 * the screen through Shown and compare it with ffmpeg's RGB conversion. Other tests cover the
 * stored and drawn counters, exchange with the decoders' buffer pool, picture hooks, scaling past
 * the texture limit, dewarping, recovery after a failed OpenGL draw, and the sound device.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "common/I420Picture.h"
#include "decoder/PictureBufferPool.h"
#include "renderer/D3DRenderer.h"
#include "station/video/XaPreview.h"
#include "tests/renderer/FakeRenderSystem.h"
#include "tests/station/video/PreviewFakes.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/X11TestWindow.h"
#include "tests/support/YuvOracle.h"

namespace {

using xatest::FakeViewMgr;

// Colours for MakeQuadrantsI420. The tests read the first quadrant, top left, as red and the last
// as white; kAllWhite repeats the last so the whole picture is white.
const xatest::Yuv kQuadrants[4] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {235, 128, 128}};
const xatest::Yuv kAllWhite[4] = {{235, 128, 128}, {235, 128, 128}, {235, 128, 128}, {235, 128, 128}};

// Polls every 10 ms. One more check after the timeout lets a condition met at the very end still
// count.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Pixels are read as 0xRRGGBB. The loose thresholds leave room for YUV-to-RGB rounding.
bool IsBlack(uint32_t pixel) { return ((pixel >> 16) & 0xff) < 20 && ((pixel >> 8) & 0xff) < 20 && (pixel & 0xff) < 20; }
bool IsWhite(uint32_t pixel) { return ((pixel >> 16) & 0xff) > 235 && ((pixel >> 8) & 0xff) > 235 && (pixel & 0xff) > 235; }
bool IsRed(uint32_t pixel) { return ((pixel >> 16) & 0xff) > 220 && ((pixel >> 8) & 0xff) < 40 && (pixel & 0xff) < 40; }

// A preview on one screen with a real window, a grid view manager and a
// recording sound device. With `fakeRenderer` the renderer draws through the
// fake device (readback instead of a window grab).
class PreviewRig {
public:
    // OpenGL and Renderer draw to the real window. FakeRenderer runs the renderer library over
    // FakeRenderSystem, so Shown reads its device back instead of grabbing the window.
    enum class Output { OpenGL, Renderer, FakeRenderer };

    // If the window cannot be created, the preview is never built and Ready is false, which tests
    // turn into a skip. For FakeRenderer, the factory builds a CD3DRenderer over a
    // FakeRenderSystem sharing renderState, with its settings file in the temporary directory, and
    // releaseRenderer deletes it and nulls the caller's pointer.
    PreviewRig(Output output, int width, int height, int columns, int rows, CXaPreview::Outputs outputs = {})
        : view(width, height, columns, rows), m_output(output)
    {
        if (!window.Create(width, height))
            return;
        renderState->backBufferWidth = width;
        renderState->backBufferHeight = height;
        outputs.getSoundDevice = [this] { return &sound; };
        if (output == Output::FakeRenderer) {
            auto state = renderState;
            const std::string settings = settingsDir.File("XaRenderer.cfg");
            outputs.createRenderer = [state, settings] {
                return new CD3DRenderer([state] { return std::make_unique<xatest::FakeRenderSystem>(state); },
                                        settings);
            };
            outputs.releaseRenderer = [](IXaRenderer** renderer) {
                delete *renderer;
                *renderer = nullptr;
            };
        }
        preview = std::make_unique<CXaPreview>(1, std::move(outputs));
        preview->SetUseOpenGL(output == Output::OpenGL);
        preview->RegisterViewMgr(reinterpret_cast<void*>(&FakeViewMgr::LayoutProc),
                                 reinterpret_cast<void*>(&FakeViewMgr::PaneProc), &view, 0);
    }

    bool Ready() const { return preview != nullptr; }

    // Attaches the window (starting the render thread) and pauses the thread
    // so that the test drives the ticks itself.
    void AttachPaused()
    {
        preview->AttachScreenWindow(window.Id(), 0, true);
        preview->PausePreviewThread();
    }

    // What the screen shows: a window grab, or the fake device's readback.
    std::function<uint32_t(int, int)> Shown()
    {
        if (m_output != Output::FakeRenderer) {
            // A shared pointer keeps the capture alive inside the returned function after Shown
            // returns. Each call of Shown takes a fresh view.
            auto grab = std::make_shared<xatest::Grab>(window.Capture());
            return [grab](int x, int y) { return grab->At(x, y); };
        }
        auto image = std::make_shared<QImage>();
        // The cast holds because in FakeRenderer mode createRenderer always makes a CD3DRenderer.
        static_cast<CD3DRenderer*>(preview->Renderer(0))->ReadBack(image.get());
        return [image](int x, int y) { return image->pixel(x, y) & 0xffffffu; };
    }

    void Store(int channel, const std::vector<uint8_t>& picture, int width, int height, int swapChroma = 0)
    {
        preview->StorePicture(channel, picture.data(), width, height, swapChroma);
    }

    // Member order matters: preview is declared last, so it is destroyed first, while the window,
    // view manager, sound device and settings directory it uses still exist.
    xatest::TempDir settingsDir;
    xatest::X11TestWindow window;
    FakeViewMgr view;
    xatest::FakeSound sound;
    // Shared with each FakeRenderSystem the factory makes, so tests read counters such as
    // presentsEx from it.
    std::shared_ptr<xatest::FakeRenderState> renderState = std::make_shared<xatest::FakeRenderState>();
    std::unique_ptr<CXaPreview> preview;

private:
    Output m_output;
};

// Converts the picture to RGB with ffmpeg and returns the largest difference from the screen, the
// picture placed unscaled at the pane's top left. The tests pick pictures the size of a pane, such
// as 320 x 240 in a 640 x 480 window split 2 x 2.
int PaneDifference(const std::function<uint32_t(int, int)>& shown, const std::vector<uint8_t>& picture, int width,
                   int height, const PaneRect& pane)
{
    return xatest::MaxDifference(xatest::FfmpegRgb24(picture, width, height), width, 0, 0, width, height, pane.left,
                                 pane.top, shown);
}

// Runs once with OpenGL and once with the renderer library, as instantiated below.
class PreviewPaths : public ::testing::TestWithParam<PreviewRig::Output> {};

TEST_P(PreviewPaths, StoredPicturesAreDrawnIntoTheirPanes)
{
    PreviewRig rig(GetParam(), 640, 480, 2, 2);
    if (!rig.Ready())
        GTEST_SKIP() << "no X display";
    // Channel 5 in two panes; pane 2 zoomed 2x onto channel 7's bottom right.
    rig.view.SetChannels({5, 5, 7, -1});
    rig.view.SetZoom(2, 2.0f, 160, 120);
    const auto first = xatest::MakeSmoothI420(320, 240, 1);
    const auto quadrants = xatest::MakeQuadrantsI420(320, 240, kQuadrants);

    rig.Store(5, first, 320, 240);
    EXPECT_FALSE(rig.preview->GetStoredPicture(5, nullptr, nullptr, nullptr)) << "dropped before the first attach";

    rig.AttachPaused();
    // Stored again because the store before the attach was dropped.
    rig.Store(5, first, 320, 240);
    rig.Store(7, quadrants, 320, 240);
    rig.preview->RenderTick();
    auto shown = rig.Shown();
    EXPECT_LE(PaneDifference(shown, first, 320, 240, rig.view.Rect(0)), 2);
    EXPECT_LE(PaneDifference(shown, first, 320, 240, rig.view.Rect(1)), 2) << "both panes in the same tick";
    // Pane 2 is the bottom-left pane, 0 to 320 across and 240 to 480 down. Zoomed 2x onto channel
    // 7's bottom right, it shows only the white quadrant.
    EXPECT_TRUE(IsWhite(shown(60, 300))) << "zoomed onto the white quadrant";
    EXPECT_TRUE(IsWhite(shown(300, 470)));
    EXPECT_TRUE(IsBlack(shown(480, 360))) << "empty pane";

    // The render thread draws on its own once it runs.
    const auto second = xatest::MakeSmoothI420(320, 240, 9);
    // From here the preview's own thread ticks, so the check polls the screen until the new
    // picture appears.
    rig.preview->StartPreviewThread();
    rig.Store(5, second, 320, 240);
    EXPECT_TRUE(WaitUntil([&] { return PaneDifference(rig.Shown(), second, 320, 240, rig.view.Rect(0)) <= 2; }));
    EXPECT_GT(rig.preview->DrawnTicks(), 0u);
}

// Every stored picture counts; one replaced before a tick is never drawn, a
// picture in two panes is drawn once, and a tick without a new picture draws
// none and leaves the panes as they were.
TEST_P(PreviewPaths, CountsStoredAndDrawnPicturesAndKeepsPanesWithoutNewOnes)
{
    // Two 320 x 240 panes side by side, both on channel 3.
    PreviewRig rig(GetParam(), 640, 240, 2, 1);
    if (!rig.Ready())
        GTEST_SKIP() << "no X display";
    rig.view.SetChannels({3, 3});
    rig.AttachPaused();
    const auto first = xatest::MakeSmoothI420(320, 240, 2);
    const auto second = xatest::MakeSmoothI420(320, 240, 11);
    const auto third = xatest::MakeSmoothI420(320, 240, 20);
    rig.Store(3, first, 320, 240);
    rig.Store(3, second, 320, 240);
    // The first picture was replaced before this tick and never drawn. The second fills both panes
    // but counts once, so stored is 2 and drawn is 1.
    rig.preview->RenderTick();
    EXPECT_EQ(rig.preview->StoredPictures(), 2u);
    EXPECT_EQ(rig.preview->DrawnPictures(), 1u);
    // Grabbed now to prove that ticks with nothing new stored leave every pixel as it was.
    const auto grab = std::make_shared<xatest::Grab>(rig.window.Capture());
    EXPECT_LE(PaneDifference(rig.Shown(), second, 320, 240, rig.view.Rect(1)), 2);
    for (int tick = 0; tick < 3; ++tick)
        rig.preview->RenderTick();
    EXPECT_EQ(rig.preview->DrawnPictures(), 1u);
    EXPECT_EQ(rig.window.Capture().pixels, grab->pixels) << "the panes show their last picture unchanged";
    rig.Store(3, third, 320, 240);
    rig.preview->RenderTick();
    // The third store brings stored to 3, and the tick drawing it brings drawn to 2.
    EXPECT_EQ(rig.preview->StoredPictures(), 3u);
    EXPECT_EQ(rig.preview->DrawnPictures(), 2u);
    EXPECT_LE(PaneDifference(rig.Shown(), third, 320, 240, rig.view.Rect(0)), 2);
}

// The renderer library shows the stored picture itself, without a copy: a
// picture it holds is never written by the pictures stored after it. Zooming
// the renderer's pane directly makes it scale the picture it holds anew.
TEST(XaPreview, ThePictureARendererPaneHoldsStaysUntilTheNextTick)
{
    PreviewRig rig(PreviewRig::Output::Renderer, 320, 240, 1, 1);
    if (!rig.Ready())
        GTEST_SKIP() << "no X display";
    rig.view.SetChannels({4});
    rig.AttachPaused();
    const auto quadrants = xatest::MakeQuadrantsI420(320, 240, kQuadrants);
    const auto white = xatest::MakeQuadrantsI420(320, 240, kAllWhite);
    IXaRenderer* renderer = rig.preview->Renderer(0);
    // Zooms the renderer's pane 0 onto a quarter of its picture (left, right, top, bottom as
    // fractions) and renders at once, without a tick, so the screen shows whatever picture the
    // renderer holds.
    auto zoomAndShow = [&](float left, float top) {
        const float quarter[4] = {left, left + 0.5f, top, top + 0.5f};
        renderer->SetZooming(0, quarter);
        renderer->Render(1);
        return rig.Shown();
    };
    rig.Store(4, quadrants, 320, 240);
    rig.preview->RenderTick();
    // Two stores after the tick. If they wrote the picture the renderer holds, the zoomed view
    // would turn white.
    rig.Store(4, white, 320, 240);
    rig.Store(4, white, 320, 240);
    auto shown = zoomAndShow(0, 0);
    EXPECT_TRUE(IsRed(shown(160, 120))) << "the drawn picture's red quarter, not the stored white";
    EXPECT_TRUE(IsRed(shown(300, 220)));
    rig.preview->RenderTick();
    EXPECT_TRUE(IsWhite(rig.Shown()(160, 120))) << "the tick draws the latest picture";
    rig.Store(4, quadrants, 320, 240); // into the first buffer, let go of by now
    rig.Store(4, quadrants, 320, 240);
    // Still the white picture of the last tick, now its top-right quarter: the two quadrant stores
    // left the held picture untouched.
    EXPECT_TRUE(IsWhite(zoomAndShow(0.5f, 0)(160, 120)));
    rig.preview->RenderTick();
    std::vector<uint8_t> stored;
    ASSERT_TRUE(rig.preview->GetStoredPicture(4, &stored, nullptr, nullptr));
    // After the tick, the stored picture equals the last one stored, byte for byte.
    EXPECT_EQ(stored, quadrants);
}

// A decoder's picture taken by exchange becomes the stored picture as it is,
// counted and drawn like a copied one, and the buffer given back has its
// size. While a renderer pane shows the stored picture a take gives no buffer
// back: the shown one is never written, and its buffer goes to the decoders'
// pool once the renderer has let go of it.
TEST(XaPreview, TakenPicturesAreStoredByExchangeAndAShownOneGoesToThePoolWhenLetGo)
{
    PreviewRig rig(PreviewRig::Output::Renderer, 320, 240, 1, 1);
    if (!rig.Ready())
        GTEST_SKIP() << "no X display";
    rig.view.SetChannels({4});
    rig.AttachPaused();
    // The shared pool is cleared first so KeptCount and Take below see only what this test gives
    // back.
    CPictureBufferPool& pool = CPictureBufferPool::Shared();
    pool.Clear();
    const auto quadrants = xatest::MakeQuadrantsI420(320, 240, kQuadrants);
    const auto white = xatest::MakeQuadrantsI420(320, 240, kAllWhite);
    std::vector<uint8_t> buffer = quadrants;
    // Kept to prove the exchange: TakePicture hands back another buffer of the same size and keeps
    // this one as the stored picture.
    const uint8_t* held = buffer.data();
    ASSERT_TRUE(rig.preview->TakePicture(4, buffer, 320, 240));
    EXPECT_EQ(buffer.size(), quadrants.size());
    EXPECT_NE(buffer.data(), held) << "exchanged";
    std::vector<uint8_t> stored;
    ASSERT_TRUE(rig.preview->GetStoredPicture(4, &stored, nullptr, nullptr));
    EXPECT_EQ(stored, quadrants);
    EXPECT_EQ(rig.preview->StoredPictures(), 1u);
    rig.preview->RenderTick(); // the pane holds the taken buffer
    EXPECT_EQ(rig.preview->DrawnPictures(), 1u);
    EXPECT_TRUE(IsRed(rig.Shown()(80, 60)));

    buffer = white;
    // The quadrant picture is on show in the pane, so this take gives no buffer back.
    ASSERT_TRUE(rig.preview->TakePicture(4, buffer, 320, 240));
    EXPECT_TRUE(buffer.empty()) << "the picture it replaced is on show";
    const uint8_t* last = nullptr;
    // These takes replace pictures not yet shown, so each gives back a buffer of the picture's
    // size, never the one on show. last keeps the data of the final one, which becomes the stored
    // picture.
    for (int i = 0; i < 2; ++i) {
        buffer = white;
        last = buffer.data();
        ASSERT_TRUE(rig.preview->TakePicture(4, buffer, 320, 240));
        EXPECT_EQ(buffer.size(), white.size()) << "picture " << i << ", not shown yet";
        EXPECT_NE(buffer.data(), held) << "picture " << i;
    }
    IXaRenderer* renderer = rig.preview->Renderer(0);
    // Renders the top-left quarter directly: the quadrant picture the last tick left in the pane
    // must still be red.
    const float quarter[4] = {0, 0.5f, 0, 0.5f};
    renderer->SetZooming(0, quarter);
    renderer->Render(1);
    EXPECT_TRUE(IsRed(rig.Shown()(160, 120))) << "the held picture, unchanged";
    rig.preview->RenderTick();
    EXPECT_TRUE(IsWhite(rig.Shown()(160, 120)));

    // White is on show now, so this take again returns nothing, and the pool stays empty until a
    // tick lets white go.
    buffer = quadrants;
    ASSERT_TRUE(rig.preview->TakePicture(4, buffer, 320, 240));
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(pool.KeptCount(), 0u) << "the shown picture is still held";
    rig.preview->RenderTick(); // lets go of the white picture
    EXPECT_TRUE(IsRed(rig.Shown()(80, 60)));
    std::vector<uint8_t> back;
    // The pool returns the very buffer of the last white take, known by its data pointer, with its
    // contents unchanged.
    ASSERT_TRUE(pool.Take(white.size(), back));
    EXPECT_EQ(back.data(), last);
    EXPECT_EQ(back, white);
    // Five takes succeeded: the quadrants, one white, the two in the loop, and the final
    // quadrants.
    EXPECT_EQ(rig.preview->StoredPictures(), 5u);

    // Where only the copy serves, the picture stays with the caller; what
    // the store drops is taken and dropped.
    struct Refused {
        int channel, width, height;
        size_t size;
        bool taken;
    } refused[] = {{4, 320, 240, quadrants.size() + 1, false},
                   {4, 320, 240, quadrants.size() - 1, false},
                   {-1, 320, 240, quadrants.size(), true},
                   {256, 320, 240, quadrants.size(), true},
                   {4, 0, 240, quadrants.size(), true}};
    const uint64_t storedBefore = rig.preview->StoredPictures();
    // A picture one byte too long or too short gives false; a bad channel or a width of 0 gives
    // true, yet nothing is stored. In every case the caller's vector keeps its data and size.
    for (const Refused& r : refused) {
        std::vector<uint8_t> picture(r.size, 77);
        const uint8_t* data = picture.data();
        EXPECT_EQ(rig.preview->TakePicture(r.channel, picture, r.width, r.height), r.taken) << r.channel;
        EXPECT_EQ(picture.data(), data);
        EXPECT_EQ(picture.size(), r.size);
    }
    EXPECT_EQ(rig.preview->StoredPictures(), storedBefore);
}

// Names the instances OpenGL and XaRenderer in the test output.
INSTANTIATE_TEST_SUITE_P(Outputs, PreviewPaths,
                         ::testing::Values(PreviewRig::Output::OpenGL, PreviewRig::Output::Renderer),
                         [](const auto& info) {
                             return info.param == PreviewRig::Output::OpenGL ? std::string("OpenGL")
                                                                             : std::string("XaRenderer");
                         });

TEST(XaPreview, PauseHoldsDrawingAndResumeDrawsOnlyTheLatestPicture)
{
    PreviewRig rig(PreviewRig::Output::FakeRenderer, 400, 300, 1, 1);
    if (!rig.Ready())
        GTEST_SKIP() << "no X display";
    rig.view.SetChannels({0});
    // Attached without pausing, so the thread ticks on its own; the wait ensures it has drawn at
    // least once.
    rig.preview->AttachScreenWindow(rig.window.Id(), 0, true);
    ASSERT_TRUE(WaitUntil([&] { return rig.preview->DrawnTicks() > 0; }));
    rig.preview->PausePreviewThread(); // returns once the thread has acknowledged
    const uint64_t paused = rig.preview->DrawnTicks();
    // Along with DrawnTicks, presentsEx must not move while the thread is paused.
    const int presents = rig.renderState->presentsEx;
    const auto quadrants = xatest::MakeQuadrantsI420(400, 300, kQuadrants);
    const auto white = xatest::MakeQuadrantsI420(400, 300, kAllWhite);
    rig.Store(0, quadrants, 400, 300);
    rig.Store(0, white, 400, 300);
    rig.Store(0, quadrants, 400, 300);
    // 150 ms gives a thread that failed to pause time to draw the three stores.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(rig.preview->DrawnTicks(), paused);
    EXPECT_EQ(rig.renderState->presentsEx, presents);

    rig.preview->StartPreviewThread();
    // More than one tick after resuming, the screen must show the last store, whose top left is
    // red.
    EXPECT_TRUE(WaitUntil([&] { return rig.preview->DrawnTicks() > paused + 1; }));
    EXPECT_TRUE(IsRed(rig.Shown()(50, 50)));
}

// The statistics line tells, besides the totals, each channel's stored and
// drawn pictures: how evenly a wall that cannot keep up loses them.
TEST(XaPreview, StatisticsLineCountsEachChannelsStoredAndDrawnPictures)
{
    PreviewRig rig(PreviewRig::Output::FakeRenderer, 400, 200, 2, 1);
    if (!rig.Ready())
        GTEST_SKIP() << "no X display";
    // Worked count: channel 3 is stored three times and drawn twice, the first two sharing this
    // tick's draw and the third drawn by the thread's first tick. Channel 6 is 1/1, and channel 9,
    // in no pane, is 1/0. Totals: stored 5, drawn 3.
    rig.view.SetChannels({3, 6});
    rig.AttachPaused();
    const auto picture = xatest::MakeSmoothI420(200, 200, 4);
    rig.Store(3, picture, 200, 200);
    rig.Store(3, picture, 200, 200);
    rig.Store(6, picture, 200, 200);
    rig.preview->RenderTick();
    rig.Store(3, picture, 200, 200); // drawn by the thread's first tick
    rig.Store(9, picture, 200, 200); // in no pane
    // Set up before the thread starts so the first statistics line is captured.
    xatest::DebugCapture capture;
    rig.preview->SetStatisticsInterval(10);
    rig.preview->StartPreviewThread();
    EXPECT_TRUE(WaitUntil([&] { return capture.Contains("stored=5 drawn=3 channels=3:3/2,6:1/1,9:1/0"); }))
        << (capture.Lines().empty() ? std::string("no line") : capture.Lines().back());
}

// A decoder that asks WaitUntilDrawn before each picture gets every picture
// of a shown channel drawn, however fast it stores them; one whose channel
// no pane shows, or whose preview is paused, is not held.
TEST(XaPreview, PacedPicturesOfAShownChannelAreAllDrawn)
{
    PreviewRig rig(PreviewRig::Output::FakeRenderer, 400, 200, 2, 1);
    if (!rig.Ready())
        GTEST_SKIP() << "no X display";
    // Channel 3 is in pane 0; pane 1 shows nothing.
    rig.view.SetChannels({3, -1});
    rig.preview->AttachScreenWindow(rig.window.Id(), 0, true);
    ASSERT_TRUE(WaitUntil([&] { return rig.preview->DrawnTicks() > 0; }));
    const auto picture = xatest::MakeSmoothI420(200, 200, 4);
    constexpr int kPictures = 12;
    // Each WaitUntilDrawn holds this thread until channel 3's previous picture is drawn, so no
    // picture is replaced before a tick and all twelve must be drawn.
    for (int i = 0; i < kPictures; ++i) {
        rig.preview->WaitUntilDrawn(3);
        rig.Store(3, picture, 200, 200);
    }
    ASSERT_TRUE(WaitUntil([&] { return rig.preview->DrawnPictures() == kPictures; }))
        << rig.preview->DrawnPictures() << " of " << kPictures;
    EXPECT_EQ(rig.preview->StoredPictures(), uint64_t(kPictures));

    // Not shown: a wait per picture would take a tick or two each.
    const uint64_t ticks = rig.preview->DrawnTicks();
    // 48 paced stores of channel 9, which no pane shows, must pass in fewer than 12 ticks, so the
    // wait does not hold them.
    for (int i = 0; i < 4 * kPictures; ++i) {
        rig.preview->WaitUntilDrawn(9);
        rig.Store(9, picture, 200, 200);
    }
    EXPECT_LT(rig.preview->DrawnTicks(), ticks + kPictures);

    rig.preview->PausePreviewThread();
    const uint64_t paused = rig.preview->DrawnTicks();
    // While paused, the wait must return with no tick drawn, leaving DrawnPictures at 12.
    for (int i = 0; i < kPictures; ++i) {
        rig.Store(3, picture, 200, 200);
        rig.preview->WaitUntilDrawn(3);
    }
    EXPECT_EQ(rig.preview->DrawnTicks(), paused);
    EXPECT_EQ(rig.preview->DrawnPictures(), uint64_t(kPictures));
}

// A picture hook that holds the storing thread, and so its channel's lock,
// until released: a decoder put aside while it stores a picture.
struct StoreGate {
    std::mutex mutex;
    std::condition_variable changed;
    int channel = -1;
    bool entered = false;
    bool released = false;

    // Runs inside every store. Only the gate's channel blocks, after setting entered so the test
    // knows the store is under way. The single condition variable serves both entered and
    // released.
    static void Hook(int channel, int, uint8_t*, unsigned, unsigned, void* context)
    {
        auto* gate = static_cast<StoreGate*>(context);
        std::unique_lock lock(gate->mutex);
        if (channel != gate->channel)
            return;
        gate->entered = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [gate] { return gate->released; });
    }
    // Must run before the storing thread is joined, or the join never returns.
    void Release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// A channel being stored does not hold the tick: the other panes are drawn
// at once, that pane at the next tick, on both outputs.
TEST_P(PreviewPaths, ATickPassesOverAChannelBeingStored)
{
    // Two 200 x 200 panes on channels 5 and 6. One tick draws both first pictures.
    PreviewRig rig(GetParam(), 400, 200, 2, 1);
    if (!rig.Ready())
        GTEST_SKIP() << "no X display";
    rig.view.SetChannels({5, 6});
    rig.AttachPaused();
    const auto first = xatest::MakeSmoothI420(200, 200, 1);
    const auto second = xatest::MakeSmoothI420(200, 200, 30);
    rig.Store(5, first, 200, 200);
    rig.Store(6, first, 200, 200);
    rig.preview->RenderTick();
    ASSERT_EQ(rig.preview->DrawnPictures(), 2u);

    StoreGate gate;
    gate.channel = 5;
    // Slot 1 with the gate as context; a hook with a null context is not run.
    rig.preview->SetPictureHook(1, &StoreGate::Hook, &gate);
    // This thread stores channel 5 and blocks in the hook; the test waits up to 10 s for it to
    // enter.
    std::thread storer([&] { rig.Store(5, second, 200, 200); });
    {
        std::unique_lock lock(gate.mutex);
        ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate.entered; }));
    }
    // Channel 6 is stored from the test thread while channel 5 is blocked.
    rig.Store(6, second, 200, 200);
    // The tick runs on a thread of its own: one that waited for the channel
    // must not hang the test.
    std::atomic<bool> ticked{false};
    std::thread tick([&] {
        rig.preview->RenderTick();
        ticked = true;
    });
    const bool tickedWhileHeld = WaitUntil([&] { return ticked.load(); }, 5000);
    // Released after the 5 s wait however it ended, so a tick stuck on channel 5 can finish and
    // both threads join.
    gate.Release();
    storer.join();
    tick.join();
    EXPECT_TRUE(tickedWhileHeld) << "the tick waited for the channel being stored";
    EXPECT_EQ(rig.preview->DrawnPictures(), 3u) << "the other pane's new picture is drawn in that tick";
    EXPECT_LE(PaneDifference(rig.Shown(), second, 200, 200, rig.view.Rect(1)), 2);

    // Channel 5's second picture, stored once the gate opened, is drawn now, taking drawn from 3
    // to 4.
    rig.preview->RenderTick();
    EXPECT_EQ(rig.preview->DrawnPictures(), 4u);
    EXPECT_LE(PaneDifference(rig.Shown(), second, 200, 200, rig.view.Rect(0)), 2);
}

TEST(XaPreview, PicturesWiderThanTheTextureLimitAreStoredScaled)
{
    xatest::ScalerLog scalers;
    CXaPreview::Outputs outputs;
    outputs.makeScaler = xatest::RecordingScalerFactory(scalers);
    PreviewRig rig(PreviewRig::Output::OpenGL, 320, 240, 1, 1, outputs);
    if (!rig.Ready())
        GTEST_SKIP() << "no X display";
    // With a 2048 limit, 2592 x 1944 keeps its 4:3 shape at 2048 x 1536: 1944 * 2048 / 2592 =
    // 1536.
    rig.preview->GLOutput(0)->LimitMaxTextureSize(2048);
    rig.AttachPaused();
    const std::vector<uint8_t> big(GetI420BufferSize(2592, 1944), 90);
    // Stored twice with swapChroma 1, so the recording scaler must be created once for the
    // channel, called for each store, and receive the swap.
    rig.Store(1, big, 2592, 1944, 1);
    rig.Store(1, big, 2592, 1944, 1);
    unsigned width = 0, height = 0;
    std::vector<uint8_t> stored;
    ASSERT_TRUE(rig.preview->GetStoredPicture(1, &stored, &width, &height));
    EXPECT_EQ(width, 2048u);
    EXPECT_EQ(height, 1536u);
    EXPECT_EQ(stored[0], 200) << "the scaler wrote the stored picture";
    EXPECT_EQ(scalers.created, 1) << "one scaler per channel, kept";
    EXPECT_EQ(scalers.calls, (std::vector<std::string>{"2592x1944->2048x1536 swap", "2592x1944->2048x1536 swap"}));

    // The station's own scaler (the image-scaling library) by default.
    PreviewRig scaled(PreviewRig::Output::OpenGL, 320, 240, 1, 1);
    // This rig has no makeScaler, so the default scaler runs. A flat Y of 120 and chroma of 128
    // must stay within 1 at Y row 1000, column 1000 and at the last chroma byte.
    scaled.preview->GLOutput(0)->LimitMaxTextureSize(2048);
    scaled.AttachPaused();
    std::vector<uint8_t> flat(GetI420BufferSize(2592, 1944), 128);
    std::fill(flat.begin(), flat.begin() + 2592 * 1944, 120);
    scaled.Store(1, flat, 2592, 1944);
    ASSERT_TRUE(scaled.preview->GetStoredPicture(1, &stored, &width, &height));
    EXPECT_EQ(width, 2048u);
    EXPECT_EQ(height, 1536u);
    EXPECT_NEAR(stored[1000 * 2048 + 1000], 120, 1);
    EXPECT_NEAR(stored.back(), 128, 1);

    // The renderer path stores the picture as it is.
    PreviewRig direct(PreviewRig::Output::FakeRenderer, 320, 240, 1, 1, outputs);
    // Same outputs and so the same ScalerLog. The call count staying at 2 shows the renderer path
    // ran no scaler, and the size stays 2592 x 1944.
    direct.AttachPaused();
    direct.Store(1, big, 2592, 1944);
    ASSERT_TRUE(direct.preview->GetStoredPicture(1, nullptr, &width, &height));
    EXPECT_EQ(width, 2592u);
    EXPECT_EQ(scalers.calls.size(), 2u);
}

// firstU is the byte right after the Y plane, the first byte of the first chroma plane as stored.
struct HookCall {
    int slot, channel, zero;
    unsigned width, height;
    uint8_t firstU;
};
// Global because hooks are plain function pointers; it is cleared before each check.
std::vector<HookCall> g_hookCalls;

// Slot is a template argument so each slot's hook records its own number.
template <int Slot>
void RecordHook(int channel, int zero, uint8_t* picture, unsigned width, unsigned height, void*)
{
    g_hookCalls.push_back({Slot, channel, zero, width, height, picture[width * height]});
}

TEST(XaPreview, StoreDropsBadInputSwapsChromaAndRunsTheHooksInOrder)
{
    PreviewRig rig(PreviewRig::Output::FakeRenderer, 320, 240, 1, 1);
    if (!rig.Ready())
        GTEST_SKIP() << "no X display";
    int context = 0;
    rig.preview->SetPictureHook(0, &RecordHook<0>, &context);
    rig.preview->SetPictureHook(1, &RecordHook<1>, &context);
    rig.AttachPaused();
    g_hookCalls.clear();

    const int w = 6, h = 4; // Y 24 bytes, then two planes of 6
    std::vector<uint8_t> picture(w * h, 16);
    picture.insert(picture.end(), 6, 50); // first chroma plane
    picture.insert(picture.end(), 6, 90); // second chroma plane
    // Every one of these stores must be dropped: channels -1 and 256, widths 0 and -6, a height of
    // 0, no data, 20000 wide or 70000 high.
    struct Bad {
        int channel, width, height;
        const uint8_t* data;
    } bad[] = {{-1, w, h, picture.data()},    {256, w, h, picture.data()},  {2, 0, h, picture.data()},
               {2, w, 0, picture.data()},     {2, w, h, nullptr},           {2, -6, h, picture.data()},
               {2, 20000, 4, picture.data()}, {2, 6, 70000, picture.data()}};
    for (const Bad& b : bad)
        rig.preview->StorePicture(b.channel, b.data, b.width, b.height, 0);
    EXPECT_FALSE(rig.preview->GetStoredPicture(2, nullptr, nullptr, nullptr));
    EXPECT_TRUE(g_hookCalls.empty()) << "dropped pictures reach no hook";

    // swapChroma: the input is Y, V, U.
    rig.Store(2, picture, w, h, 1);
    std::vector<uint8_t> stored;
    ASSERT_TRUE(rig.preview->GetStoredPicture(2, &stored, nullptr, nullptr));
    // With the swap, the stored U plane at byte 24 holds 90 from the second input plane, and V at
    // 30 holds 50.
    EXPECT_EQ(stored[24], 90);
    EXPECT_EQ(stored[30], 50);
    // Both hooks ran, slot 1 before slot 0, and both saw the swapped planes.
    ASSERT_EQ(g_hookCalls.size(), 2u);
    EXPECT_EQ(g_hookCalls[0].slot, 1) << "the second slot runs first";
    EXPECT_EQ(g_hookCalls[1].slot, 0);
    EXPECT_EQ(g_hookCalls[1].channel, 2);
    EXPECT_EQ(g_hookCalls[1].zero, 0);
    EXPECT_EQ(g_hookCalls[1].width, unsigned(w));
    EXPECT_EQ(g_hookCalls[1].firstU, 90) << "hooks see the stored picture";

    rig.preview->SetPictureHook(1, &RecordHook<1>, nullptr); // no context: not run
    g_hookCalls.clear();
    // Without the swap, the first chroma byte stays 50.
    rig.Store(2, picture, w, h);
    ASSERT_EQ(g_hookCalls.size(), 1u);
    EXPECT_EQ(g_hookCalls[0].slot, 0);
    EXPECT_EQ(g_hookCalls[0].firstU, 50);
}

TEST(XaPreview, NewSizeBlanksThePanesUntilTheNextTickAndClearChannelBlanksThem)
{
    // A 2 x 2 grid of 200 x 150 panes. Channel 3 fills the top-left and bottom-right panes, so
    // points 20,20 and 220,170 fall in their red quadrants.
    PreviewRig rig(PreviewRig::Output::FakeRenderer, 400, 300, 2, 2);
    if (!rig.Ready())
        GTEST_SKIP() << "no X display";
    rig.view.SetChannels({3, -1, -1, 3});
    rig.AttachPaused();
    const auto quadrants = xatest::MakeQuadrantsI420(200, 150, kQuadrants);
    rig.Store(3, quadrants, 200, 150);
    rig.preview->RenderTick();
    EXPECT_TRUE(IsRed(rig.Shown()(20, 20)));
    EXPECT_TRUE(IsRed(rig.Shown()(220, 170)));

    const auto white = xatest::MakeQuadrantsI420(100, 50, kAllWhite);
    // A picture of a new size, 100 x 50. Until the next tick, channel 3's panes must be black even
    // when the renderer redraws.
    rig.Store(3, white, 100, 50);
    rig.preview->Renderer(0)->Render(1); // what the screen shows before the next tick
    EXPECT_TRUE(IsBlack(rig.Shown()(20, 20)));
    EXPECT_TRUE(IsBlack(rig.Shown()(220, 170)));
    rig.preview->RenderTick();
    EXPECT_TRUE(IsWhite(rig.Shown()(20, 20)));

    // ClearChannel drops the stored picture at once; the panes turn black at the following tick.
    rig.preview->ClearChannel(3);
    EXPECT_FALSE(rig.preview->GetStoredPicture(3, nullptr, nullptr, nullptr));
    rig.preview->RenderTick();
    EXPECT_TRUE(IsBlack(rig.Shown()(20, 20)));
    EXPECT_TRUE(IsBlack(rig.Shown()(220, 170)));
}

TEST(XaPreview, ANewLayoutPlacesTheRendererPanes)
{
    PreviewRig rig(PreviewRig::Output::FakeRenderer, 400, 300, 2, 2);
    if (!rig.Ready())
        GTEST_SKIP() << "no X display";
    rig.view.SetChannels({0, 1, 2, 3});
    rig.AttachPaused();
    // One tick is enough for the layout to place the renderer's panes.
    rig.preview->RenderTick();
    float position[4] = {};
    // Pane 3, the bottom right of the 2 x 2 grid, must span 0.5 to 1.0 both across and down.
    ASSERT_TRUE(rig.preview->Renderer(0)->GetChannelPos(3, position));
    EXPECT_FLOAT_EQ(position[0], 0.5f);
    EXPECT_FLOAT_EQ(position[1], 1.0f);
    EXPECT_FLOAT_EQ(position[2], 0.5f);
    EXPECT_FLOAT_EQ(position[3], 1.0f);
}

int g_dewarpCalls = 0;
// Counts its calls and turns the picture white: Y 235 over width * height bytes, then 128 up to
// length. It returns 1.
int WhiteDewarp(int, uint8_t* picture, unsigned width, unsigned height, void*, int length)
{
    ++g_dewarpCalls;
    std::fill(picture, picture + size_t(width) * height, 235);
    std::fill(picture + size_t(width) * height, picture + length, 128);
    return 1;
}

TEST(XaPreview, DewarpedPanesShareOneProcessedPicturePerView)
{
    PreviewRig rig(PreviewRig::Output::FakeRenderer, 400, 300, 2, 2);
    if (!rig.Ready())
        GTEST_SKIP() << "no X display";
    // Channel 4 is in three panes. Panes 0 and 1 share post-process id 3, pane 2 has none, and
    // pane 3 is empty.
    rig.view.SetChannels({4, 4, 4, -1});
    rig.view.SetPostProcessId(0, 3);
    rig.view.SetPostProcessId(1, 3);
    rig.AttachPaused();
    int context = 0;
    rig.preview->SetPostProcessRoutine(&WhiteDewarp);
    rig.preview->EnablePostProcess(&context, 4);
    g_dewarpCalls = 0;
    rig.Store(4, xatest::MakeQuadrantsI420(200, 150, kQuadrants), 200, 150);
    rig.preview->RenderTick();
    // One call for both panes with id 3: they share the processed picture.
    EXPECT_EQ(g_dewarpCalls, 1);
    auto shown = rig.Shown();
    EXPECT_TRUE(IsWhite(shown(20, 20)));
    EXPECT_TRUE(IsWhite(shown(220, 20)));
    EXPECT_TRUE(IsRed(shown(20, 170))) << "a pane without a dewarp view shows the picture";
}

TEST(XaPreview, AFailedOpenGLDrawRecreatesTheOutput)
{
    xatest::FailingGLSystem* failing = nullptr;
    CXaPreview::Outputs outputs;
    // makeGL runs at each creation and repoints failing, so after the failed draw failing names
    // the recreated system.
    outputs.makeGL = [&failing] {
        auto gl = std::make_unique<xatest::FailingGLSystem>();
        failing = gl.get();
        return gl;
    };
    PreviewRig rig(PreviewRig::Output::OpenGL, 320, 240, 1, 1, outputs);
    if (!rig.Ready())
        GTEST_SKIP() << "no X display";
    rig.view.SetChannels({0});
    rig.AttachPaused();
    const auto picture = xatest::MakeSmoothI420(320, 240);
    rig.Store(0, picture, 320, 240);
    // The next draw fails once.
    failing->failures = 1;
    rig.preview->RenderTick();
    EXPECT_TRUE(failing->IsReady()) << "created again on the same window";
    EXPECT_EQ(failing->Window(), rig.window.Id());
    int width = -1, height = -1;
    failing->GetChannelTextureSize(0, &width, &height);
    // The new system has no channel texture until a picture is stored and drawn again.
    EXPECT_EQ(width, 0) << "the old context's textures went with it";

    rig.Store(0, picture, 320, 240);
    rig.preview->RenderTick();
    EXPECT_LE(PaneDifference(rig.Shown(), picture, 320, 240, rig.view.Rect(0)), 2);
}

TEST(XaPreview, SoundDeviceOpensAtTheFirstAttachAndPlaysAudioBlocks)
{
    auto rig = std::make_unique<PreviewRig>(PreviewRig::Output::FakeRenderer, 320, 240, 1, 1);
    if (!rig->Ready())
        GTEST_SKIP() << "no X display";
    xatest::FakeSound& sound = rig->sound;
    // Nothing is opened before the first attach.
    EXPECT_TRUE(sound.Calls().empty());
    rig->AttachPaused();
    uint8_t block[4] = {7, 8, 9, 10};
    // The last argument is the preview. With a null one nothing is played, so two plays are
    // expected.
    CXaPreview::AudioPreviewCallBackProc(block, 4, 1, 16, 8000, 1, rig->preview.get());
    CXaPreview::AudioPreviewCallBackProc(block, 4, 2, 16, 16000, 0, rig->preview.get());
    CXaPreview::AudioPreviewCallBackProc(block, 4, 2, 16, 16000, 0, nullptr);
    // Destroying the preview releases the sound device, the last expected call. Each play entry
    // repeats the call's first four numbers and the block's first byte, 7.
    rig->preview.reset();
    EXPECT_EQ(sound.Calls(), (std::vector<std::string>{"open", "reset", "play 4 1 16 8000 7", "play 4 2 16 16000 7",
                                                       "release"}));
}

} // namespace
