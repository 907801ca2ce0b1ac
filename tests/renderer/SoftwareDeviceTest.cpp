#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cstring>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "renderer/ImagePainter.h"
#include "renderer/SoftwareRenderSystem.h"
#include "renderer/SurfaceCopiers.h"
#include "tests/renderer/GuiApplication.h"
#include "tests/support/YuvOracle.h"

namespace {

using xarender::CSoftwareDevice;
using xarender::DeviceRect;
using xarender::IRenderSurface;

std::unique_ptr<CSoftwareDevice> MakeDevice(int width, int height)
{
    xarender::PresentParameters parameters;
    parameters.backBufferWidth = static_cast<uint32_t>(width);
    parameters.backBufferHeight = static_cast<uint32_t>(height);
    return std::make_unique<CSoftwareDevice>(nullptr, parameters);
}

std::unique_ptr<IRenderSurface> MakeSurface(CSoftwareDevice& device, int width, int height, int formatIndex)
{
    std::unique_ptr<IRenderSurface> surface;
    const auto& entry = xarender::SurfaceFormatAt(formatIndex);
    EXPECT_EQ(device.CreateOffscreenPlainSurface(width, height, entry.format, 0, &surface), xarender::kOk);
    return surface;
}

void Upload(IRenderSurface& surface, const std::vector<uint8_t>& picture, int width, int height, int formatIndex)
{
    xarender::LockedRect locked;
    ASSERT_EQ(surface.LockRect(&locked, xarender::kLockDiscard), xarender::kOk);
    xarender::SurfaceFormatAt(formatIndex).copier(picture.data(), width, height, locked.bits, locked.pitch);
    ASSERT_EQ(surface.UnlockRect(), xarender::kOk);
}

QImage Shown(CSoftwareDevice& device)
{
    QImage image;
    EXPECT_EQ(device.GetFrontBufferData(&image), xarender::kOk);
    return image;
}

// ffmpeg's picture of a pane: a pane of odd width is scaled one column
// wider and its last column left out, a pane one row short of half or a
// quarter of the picture's height one row taller and its last row left out,
// so the oracle is scaled likewise.
struct ExpectedPane {
    int scaledWidth;
    std::vector<uint8_t> rgb;
};
ExpectedPane FfmpegPane(const std::vector<uint8_t>& picture, int width, int height, int toWidth, int toHeight)
{
    const int scaledWidth = toWidth % 2 != 0 && toWidth != width ? toWidth + 1 : toWidth;
    const bool oneRowShort = toHeight % 2 != 0 && (height == 2 * (toHeight + 1) || height == 4 * (toHeight + 1));
    const int scaledHeight = oneRowShort ? toHeight + 1 : toHeight;
    return {scaledWidth, xatest::FfmpegScaledRgb24(picture, width, height, scaledWidth, scaledHeight)};
}

// The part of a packed I420 picture from (left, top), both even.
std::vector<uint8_t> CropI420(const std::vector<uint8_t>& picture, int width, int height, int left, int top,
                              int partWidth, int partHeight)
{
    std::vector<uint8_t> part;
    const int chromaWidth = (width + 1) / 2;
    const uint8_t* planes[3] = {picture.data(), picture.data() + size_t(width) * height,
                                picture.data() + size_t(width) * height + size_t(chromaWidth) * ((height + 1) / 2)};
    for (int p = 0; p < 3; ++p) {
        const int shift = p == 0 ? 0 : 1;
        const int pitch = p == 0 ? width : chromaWidth;
        const int rows = (partHeight + shift) >> shift;
        const int columns = (partWidth + shift) >> shift;
        for (int row = 0; row < rows; ++row) {
            const uint8_t* from = planes[p] + size_t((top >> shift) + row) * pitch + (left >> shift);
            part.insert(part.end(), from, from + columns);
        }
    }
    return part;
}

// Every surface format scaled down, up and to odd pane sizes shows ffmpeg's
// picture; so does a YV12 surface that shows a shared I420 picture, whole
// or a part of it.
TEST(SoftwareDevice, ScaledPanesStayWithinTwoStepsOfFfmpeg)
{
    // The 4:2:2 surfaces (indices 1, 2) repeat each chroma row of the I420
    // picture, which a vertical scale then blends otherwise than ffmpeg's
    // 4:2:0 chroma: one step more. A part starts at (left, top), 0 x 0 for
    // the whole picture.
    struct Case {
        int width, height, toWidth, toHeight, formatIndex, tolerance;
        bool shared = false;
        int left = 0, top = 0, partWidth = 0, partHeight = 0;
    } cases[] = {
        {640, 360, 320, 180, 0, 2},
        {640, 360, 319, 180, 0, 2},
        {640, 360, 213, 119, 0, 2},
        {320, 180, 481, 271, 0, 2},
        {640, 360, 319, 181, 1, 3},
        {640, 360, 320, 180, 2, 3},
        {640, 360, 213, 120, 3, 2},
        {322, 182, 160, 90, 0, 2},
        {640, 360, 319, 180, 0, 2, true},
        {321, 181, 480, 270, 0, 2, true},
        {642, 362, 300, 160, 0, 2, true, 64, 36, 480, 270},
        {640, 360, 320, 180, 0, 2, false, 64, 36, 480, 270},
        // A wall's cells: half and a quarter of the picture's width.
        {1920, 1080, 959, 539, 0, 2, true},
        {1920, 1080, 479, 269, 0, 2},
        {640, 360, 160, 90, 0, 2},
        // The cells of an 8 x 8 wall on a 1920 x 1080 screen.
        {1280, 720, 240, 135, 0, 2, true},
        {640, 360, 240, 135, 0, 2, true},
        {1920, 1080, 240, 135, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " to " + std::to_string(c.toWidth) +
                     "x" + std::to_string(c.toHeight) + " format index " + std::to_string(c.formatIndex) +
                     (c.shared ? " shared" : "") + " part from " + std::to_string(c.left) + "," +
                     std::to_string(c.top));
        const auto picture = xatest::MakeSmoothI420(c.width, c.height, c.formatIndex);
        const bool whole = c.partWidth == 0;
        const int partWidth = whole ? c.width : c.partWidth;
        const int partHeight = whole ? c.height : c.partHeight;
        const auto part = whole ? picture : CropI420(picture, c.width, c.height, c.left, c.top, partWidth, partHeight);
        const ExpectedPane expected = FfmpegPane(part, partWidth, partHeight, c.toWidth, c.toHeight);
        ASSERT_FALSE(expected.rgb.empty());
        auto device = MakeDevice(c.toWidth + 10, c.toHeight + 6);
        auto surface = MakeSurface(*device, c.width, c.height, c.formatIndex);
        if (c.shared)
            ASSERT_TRUE(surface->ShareI420(std::make_shared<const std::vector<uint8_t>>(picture)));
        else
            Upload(*surface, picture, c.width, c.height, c.formatIndex);
        const DeviceRect to{5, 3, 5 + c.toWidth, 3 + c.toHeight};
        const DeviceRect from{c.left, c.top, c.left + partWidth, c.top + partHeight};
        ASSERT_EQ(device->StretchRect(surface.get(), &from, &to, xarender::kFilterLinear), xarender::kOk);
        ASSERT_EQ(device->PresentEx(0), xarender::kOk);
        const QImage shown = Shown(*device);
        EXPECT_LE(xatest::MaxDifference(expected.rgb, expected.scaledWidth, 0, 0, c.toWidth, c.toHeight, 5, 3,
                                        [&](int x, int y) { return shown.pixel(x, y) & 0xffffffu; }),
                  c.tolerance);
        EXPECT_EQ(shown.pixel(4, 3) & 0xffffffu, 0u) << "nothing left of the pane";
        EXPECT_EQ(shown.pixel(5 + c.toWidth, 3) & 0xffffffu, 0u) << "nothing right of the pane";
        EXPECT_EQ(shown.pixel(5, 3 + c.toHeight) & 0xffffffu, 0u) << "nothing below the pane";
        EXPECT_EQ(shown.pixel(4 + c.toWidth, 3 + c.toHeight) & 0xffffffu, 0u) << "nothing below the pane";
    }
}

// A pane whose surface was not written again shows the same picture frame
// after frame, through both present models; a new picture replaces it.
TEST(SoftwareDevice, APaneWithoutANewPictureShowsItsLastOneUnchanged)
{
    const int w = 320, h = 180;
    const auto first = xatest::MakeSmoothI420(w, h, 1);
    const auto second = xatest::MakeSmoothI420(w, h, 30);
    auto device = MakeDevice(200, 120);
    auto surface = MakeSurface(*device, w, h, 0);
    Upload(*surface, first, w, h, 0);
    const DeviceRect to{10, 10, 171, 101};
    auto frame = [&](bool flip) {
        device->Clear(0);
        EXPECT_EQ(device->StretchRect(surface.get(), nullptr, &to, xarender::kFilterLinear), xarender::kOk);
        EXPECT_EQ(flip ? device->PresentEx(0) : device->Present(), xarender::kOk);
        return Shown(*device);
    };
    const QImage shownFirst = frame(true);
    for (bool flip : {true, true, false, true})
        EXPECT_EQ(frame(flip), shownFirst);
    Upload(*surface, second, w, h, 0);
    const QImage shownSecond = frame(true);
    EXPECT_NE(shownSecond, shownFirst);
    const ExpectedPane expected = FfmpegPane(second, w, h, to.Width(), to.Height());
    EXPECT_LE(xatest::MaxDifference(expected.rgb, expected.scaledWidth, 0, 0, to.Width(), to.Height(), to.left, to.top,
                                    [&](int x, int y) { return shownSecond.pixel(x, y) & 0xffffffu; }),
              2);
    EXPECT_EQ(frame(false), shownSecond);
}

// A clear fills everything the frame's later stretches leave uncovered and
// wipes what was drawn before it, whatever the back buffer held.
TEST(SoftwareDevice, AClearCoversAllButThePanesDrawnAfterIt)
{
    const int w = 64, h = 36;
    const xatest::Yuv grey[4] = {{128, 128, 128}, {128, 128, 128}, {128, 128, 128}, {128, 128, 128}};
    const auto picture = xatest::MakeQuadrantsI420(w, h, grey);
    auto device = MakeDevice(200, 120);
    auto surface = MakeSurface(*device, w, h, 0);
    Upload(*surface, picture, w, h, 0);
    const DeviceRect left{10, 10, 74, 46};
    const DeviceRect right{60, 30, 124, 66}; // overlaps the left pane
    const uint32_t red = 0xff0000u, blue = 0x0000ffu, green = 0x00ff00u;
    const uint32_t paneGrey = 0x828282u; // Y 128: (128 - 16) * 298 / 256 + 0.5
    auto colourAt = [](const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffffu; };

    // Frames through the flip model: each back buffer still holds an old frame.
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(device->Clear(red), xarender::kOk);
        ASSERT_EQ(device->StretchRect(surface.get(), nullptr, &left, xarender::kFilterLinear), xarender::kOk);
        ASSERT_EQ(device->StretchRect(surface.get(), nullptr, &right, xarender::kFilterLinear), xarender::kOk);
        ASSERT_EQ(device->PresentEx(0), xarender::kOk);
        const QImage shown = Shown(*device);
        for (const auto& [x, y] : {std::pair{0, 0}, {199, 119}, {9, 10}, {74, 10}, {59, 65}, {124, 30}, {100, 20}})
            EXPECT_EQ(colourAt(shown, x, y), red) << x << "," << y;
        for (const auto& [x, y] : {std::pair{10, 10}, {73, 45}, {60, 30}, {123, 65}, {70, 40}})
            EXPECT_NEAR(int(colourAt(shown, x, y) & 0xff), int(paneGrey & 0xff), 1) << x << "," << y;
    }
    // A pane stretched before the clear is wiped; one after it stays.
    ASSERT_EQ(device->StretchRect(surface.get(), nullptr, &left, xarender::kFilterLinear), xarender::kOk);
    ASSERT_EQ(device->Clear(blue), xarender::kOk);
    ASSERT_EQ(device->StretchRect(surface.get(), nullptr, &right, xarender::kFilterLinear), xarender::kOk);
    ASSERT_EQ(device->PresentEx(0), xarender::kOk);
    QImage shown = Shown(*device);
    EXPECT_EQ(colourAt(shown, 20, 20), blue);
    EXPECT_NEAR(int(colourAt(shown, 100, 50) & 0xff), int(paneGrey & 0xff), 1);
    // Drawing into the back buffer sees the clear; so does a frame without panes.
    ASSERT_EQ(device->Clear(green), xarender::kOk);
    EXPECT_EQ(device->BackBufferImage()->pixel(20, 20) & 0xffffffu, green);
    ASSERT_EQ(device->Present(), xarender::kOk);
    shown = Shown(*device);
    EXPECT_EQ(colourAt(shown, 100, 50), green);
    EXPECT_EQ(colourAt(shown, 199, 119), green);
}

// A YV12 surface keeps the shared picture it shows (and nothing else keeps
// a copy of it) until it is given another or locked to be written; a
// surface of another format, or a picture too small for the surface, is
// refused and the surface keeps what it showed.
TEST(SoftwareDevice, ASharedPictureIsShownUntilReplacedOrLocked)
{
    const int w = 320, h = 180;
    auto device = MakeDevice(w, h);
    auto surface = MakeSurface(*device, w, h, 0);
    const auto first = std::make_shared<const std::vector<uint8_t>>(xatest::MakeSmoothI420(w, h, 3));
    const auto second = std::make_shared<const std::vector<uint8_t>>(xatest::MakeSmoothI420(w, h, 40));
    auto frame = [&] {
        device->Clear(0);
        EXPECT_EQ(device->StretchRect(surface.get(), nullptr, nullptr, xarender::kFilterLinear), xarender::kOk);
        EXPECT_EQ(device->PresentEx(0), xarender::kOk);
        return Shown(*device);
    };
    auto differenceTo = [&](const std::vector<uint8_t>& picture, const QImage& shown) {
        return xatest::MaxDifference(xatest::FfmpegRgb24(picture, w, h), w, 0, 0, w, h, 0, 0,
                                     [&](int x, int y) { return shown.pixel(x, y) & 0xffffffu; });
    };
    ASSERT_TRUE(surface->ShareI420(first));
    EXPECT_EQ(first.use_count(), 2) << "held by the surface alone";
    EXPECT_LE(differenceTo(*first, frame()), 2);
    EXPECT_FALSE(surface->ShareI420(std::make_shared<const std::vector<uint8_t>>(first->size() - 1, 0)));
    EXPECT_LE(differenceTo(*first, frame()), 2) << "a short picture is refused";
    ASSERT_TRUE(surface->ShareI420(second));
    EXPECT_EQ(first.use_count(), 1) << "let go of the first";
    EXPECT_LE(differenceTo(*second, frame()), 2);
    const auto third = xatest::MakeSmoothI420(w, h, 77);
    Upload(*surface, third, w, h, 0);
    EXPECT_EQ(second.use_count(), 1) << "locked: back to its own memory";
    EXPECT_LE(differenceTo(third, frame()), 2);
    auto packed = MakeSurface(*device, w, h, 1);
    EXPECT_FALSE(packed->ShareI420(first)) << "UYVY surfaces copy";
}

// Stretches land in call order, and what is drawn into the back buffer
// afterwards lies over them.
TEST(SoftwareDevice, OverlappingStretchesAndDrawingKeepTheirOrder)
{
    const int w = 64, h = 48;
    const xatest::Yuv red[4] = {{81, 90, 240}, {81, 90, 240}, {81, 90, 240}, {81, 90, 240}};
    const xatest::Yuv blue[4] = {{41, 240, 110}, {41, 240, 110}, {41, 240, 110}, {41, 240, 110}};
    auto device = MakeDevice(100, 60);
    auto below = MakeSurface(*device, w, h, 0);
    auto above = MakeSurface(*device, w, h, 0);
    Upload(*below, xatest::MakeQuadrantsI420(w, h, red), w, h, 0);
    Upload(*above, xatest::MakeQuadrantsI420(w, h, blue), w, h, 0);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        device->Clear(0);
        const DeviceRect left{0, 0, 60, 60};
        const DeviceRect right{40, 0, 100, 60};
        ASSERT_EQ(device->StretchRect(below.get(), nullptr, &left, xarender::kFilterLinear), xarender::kOk);
        ASSERT_EQ(device->StretchRect(above.get(), nullptr, &right, xarender::kFilterLinear), xarender::kOk);
        {
            QPainter painter(device->BackBufferImage());
            painter.fillRect(45, 0, 10, 10, Qt::green);
        }
        ASSERT_EQ(device->PresentEx(0), xarender::kOk);
        const QImage shown = Shown(*device);
        EXPECT_GT(qRed(shown.pixel(20, 30)), 200);
        EXPECT_GT(qBlue(shown.pixel(50, 30)), 200) << "the later stretch covers the earlier one";
        EXPECT_EQ(shown.pixel(50, 5) & 0xffffffu, 0x00ff00u) << "drawing lies over both";
    }
}

// A pane whose picture did not change is rewritten only where something was
// drawn over it, and a wall's pane is scaled straight into the buffer and
// later copied from the other buffer or scaled again in bands of rows, so
// every frame must show what a device without any history shows for it:
// captions and fills that move, change or go, drawing nobody reports, an
// inset that comes and goes, new pictures; both buffers of the flip model
// and the copy model; a pane the device keeps and a wall's cell (half the
// picture, one row and column short) that it does not.
TEST(SoftwareDevice, AKeptPaneShowsWhatAFreshDeviceShowsWhateverWasDrawnOverItBefore)
{
    xatest::EnsureGuiApplication();
    struct Geometry {
        int w, h;
        DeviceRect pane;
    } const geometries[] = {{320, 180, {10, 10, 171, 101}}, {640, 360, {10, 10, 329, 189}}};
    const DeviceRect inset{100, 60, 160, 94};
    RendererFontDesc font;
    std::strncpy(font.faceName, "DejaVu Sans", sizeof font.faceName - 1);
    font.size = 9;
    RendererTextStyle style;
    style.textColour = 0x00ffff;
    style.outline = 1;
    style.backgroundAlpha = 160;
    enum Drawing { kNothing, kFillA, kFillB, kText1, kText2, kUnreported };
    struct Step {
        Drawing drawing;
        bool inset = false;
        int picture = 0;
    };
    const Step steps[] = {{kNothing}, {kFillA},     {kFillA},      {kFillB},     {kNothing},    {kNothing},
                          {kText1},   {kText2},     {kText2},      {kNothing},   {kNothing},    {kUnreported},
                          {kNothing}, {kNothing},   {kNothing, true}, {kFillA, true}, {kNothing}, {kNothing},
                          {kFillB, false, 1}, {kFillB, false, 1}, {kNothing, false, 1}, {kNothing, false, 1},
                          {kText1, false, 0}, {kText1, false, 0}, {kText1, false, 0},  {kFillA, false, 1},
                          {kText2, false, 1}, {kText2, false, 1}, {kNothing, false, 0}, {kNothing, false, 0}};

    // One frame of `step` on `device`, whose surface shows the step's picture.
    auto frame = [&](CSoftwareDevice& device, IRenderSurface& surface, const DeviceRect& pane, const Step& step,
                     bool flip) {
        device.Clear(0);
        EXPECT_EQ(device.StretchRect(&surface, nullptr, &pane, xarender::kFilterLinear), xarender::kOk);
        if (step.inset) {
            EXPECT_EQ(device.StretchRect(&surface, nullptr, &inset, xarender::kFilterLinear), xarender::kOk);
        }
        if (step.drawing == kUnreported) {
            QPainter painter(device.BackBufferImage());
            painter.fillRect(30, 20, 40, 12, Qt::magenta);
        } else if (step.drawing != kNothing) {
            CImagePainter painter;
            EXPECT_TRUE(painter.Begin(device.BeginBackBufferDrawing(), &device));
            painter.SetViewport(pane);
            const PainterRect a{20, 80, 90, 95}, b{120, 15, 165, 40};
            const PainterPoint at{14, 14};
            switch (step.drawing) {
            case kFillA: painter.FillRect(&a, 0x0000ff, 255); break;
            case kFillB: painter.FillRect(&b, 0x00ff00, 128); break;
            case kText1: painter.DrawText(L"Camera 1", -1, &at, &font, &style); break;
            default: painter.DrawText(L"Entrance", -1, &at, &font, &style); break;
            }
            const xarender::RectList drawn = painter.DrawnRegion();
            painter.End();
            device.EndBackBufferDrawing(drawn);
        }
        EXPECT_EQ(flip ? device.PresentEx(0) : device.Present(), xarender::kOk);
        return Shown(device);
    };

    for (const Geometry& g : geometries)
        for (bool flip : {true, false}) {
            const int w = g.w, h = g.h;
            const std::vector<uint8_t> pictures[2] = {xatest::MakeSmoothI420(w, h, 1),
                                                      xatest::MakeSmoothI420(w, h, 30)};
            auto device = MakeDevice(340, 200);
            auto surface = MakeSurface(*device, w, h, 0);
            int shownPicture = -1;
            for (size_t i = 0; i < std::size(steps); ++i) {
                SCOPED_TRACE(std::to_string(w) + " wide, " + (flip ? "flip" : "copy") + " model, step " +
                             std::to_string(i));
                const Step& step = steps[i];
                if (step.picture != shownPicture) {
                    Upload(*surface, pictures[step.picture], w, h, 0);
                    shownPicture = step.picture;
                }
                const QImage shown = frame(*device, *surface, g.pane, step, flip);
                auto fresh = MakeDevice(340, 200);
                auto freshSurface = MakeSurface(*fresh, w, h, 0);
                Upload(*freshSurface, pictures[step.picture], w, h, 0);
                const QImage expected = frame(*fresh, *freshSurface, g.pane, step, flip);
                ASSERT_EQ(shown, expected);
            }
        }
}

} // namespace

// The list of what was drawn over, against Qt's own region arithmetic: after
// any run of additions, cuts and clips it covers the very pixels the region
// covers, and once it outgrows its limit it covers them all still.
TEST(RectList, CoversThePixelsQRegionCovers)
{
    const auto pixels = [](const auto& rects) {
        QImage mask(64, 64, QImage::Format_Grayscale8);
        mask.fill(0);
        for (const QRect& rect : rects)
            for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), 63); ++y)
                for (int x = std::max(rect.left(), 0); x <= std::min(rect.right(), 63); ++x)
                    mask.setPixel(x, y, 255);
        return mask;
    };
    const auto covers = [](const QImage& outer, const QImage& inner) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (qGray(inner.pixel(x, y)) != 0 && qGray(outer.pixel(x, y)) == 0)
                    return false;
        return true;
    };
    uint32_t seed = 7;
    const auto next = [&](int below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(below));
    };
    const auto rect = [&] { return QRect(next(60), next(60), 1 + next(30), 1 + next(30)); };
    for (int run = 0; run < 40; ++run) {
        xarender::RectList list, clipped;
        QRegion region;
        for (int step = 0; step < 30; ++step) {
            const QRect r = rect();
            if (next(3) == 0) {
                list.Subtract(r);
                region -= r;
            } else {
                list.Add(r);
                region += r;
            }
        }
        ASSERT_EQ(pixels(list), pixels(region)) << "run " << run;
        const QRect clip = rect();
        list.IntersectedInto(clip, clipped);
        EXPECT_EQ(pixels(clipped), pixels(region.intersected(clip))) << "run " << run;
        EXPECT_EQ(list.Intersects(clip), region.intersects(clip)) << "run " << run;
    }
    // Past its limit the list becomes its bounds: more pixels, none lost.
    xarender::RectList many;
    QRegion all;
    for (size_t i = 0; i <= xarender::RectList::kMaxRects; ++i) {
        const QRect r(static_cast<int>(i % 64), static_cast<int>(i / 64), 1, 1);
        many.Add(r);
        all += r;
    }
    EXPECT_EQ(many.size(), 1u);
    EXPECT_TRUE(covers(pixels(many), pixels(all)));
}
