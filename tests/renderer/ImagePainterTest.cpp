#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <memory>

#include "renderer/D3DRenderer.h"
#include "renderer/ImagePainter.h"
#include "tests/renderer/FakeRenderSystem.h"
#include "tests/renderer/GuiApplication.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

namespace {

using xatest::EnsureGuiApplication;

RendererFontDesc Font(const char* face, int size, bool bold = false)
{
    RendererFontDesc font;
    std::strncpy(font.faceName, face, sizeof font.faceName - 1);
    font.size = size;
    font.bold = bold;
    return font;
}

class ImagePainterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGuiApplication();
        image = QImage(200, 120, QImage::Format_RGB32);
        image.fill(Qt::black);
        ASSERT_TRUE(painter.Begin(&image, nullptr));
    }

    // Pixels in the rectangle whose colour is exactly `rgb`.
    int Count(const QRect& area, QRgb rgb)
    {
        painter.End();
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
        return count;
    }

    QImage image;
    CImagePainter painter;
};

// Colours are 0x00BBGGRR; a fill of alpha 150 blends over what is there, as
// the alpha-blended polygon did.
TEST_F(ImagePainterTest, RectanglesFillBlendedAndFramedInWindowsColours)
{
    const PainterRect box{10, 10, 60, 40};
    painter.FillRect(&box, 0x0000FF, 255); // red
    const PainterRect over{30, 20, 90, 50};
    painter.FillRect(&over, 0x969696, 150);
    const PainterRect frame{100, 60, 150, 100};
    painter.DrawRect(&frame, 0xFF0000); // blue
    painter.End();
    EXPECT_EQ(image.pixel(15, 15) & 0xFFFFFF, 0xFF0000u);
    const QRgb blended = image.pixel(45, 30); // red under grey at 150/255
    EXPECT_NEAR(qRed(blended), 255 * 105 / 255 + 0x96 * 150 / 255, 2);
    EXPECT_NEAR(qGreen(blended), 0x96 * 150 / 255, 2);
    EXPECT_EQ(image.pixel(100, 80) & 0xFFFFFF, 0x0000FFu);  // left edge
    EXPECT_EQ(image.pixel(150, 80) & 0xFFFFFF, 0x0000FFu);  // right edge: the outline runs through right
    EXPECT_EQ(image.pixel(125, 80) & 0xFFFFFF, 0x000000u);  // inside stays
}

// Text: measured and drawn with the font sized for 96 dpi, its edge drawn
// in the edge colour around it, and one background box per line, each as
// wide as its own line.
TEST_F(ImagePainterTest, TextWithEdgeAndBackgroundBoxes)
{
    const RendererFontDesc small = Font("Tahoma", 9, true);
    const RendererFontDesc large = Font("Tahoma", 18, true);
    int smallSize[2] = {}, largeSize[2] = {};
    ASSERT_TRUE(painter.GetTextExtent(L"Lg", -1, &small, smallSize));
    ASSERT_TRUE(painter.GetTextExtent(L"Lg", 2, &large, largeSize));
    EXPECT_GE(smallSize[1], 12); // 9 pt is 12 px high
    EXPECT_NEAR(largeSize[0], 2 * smallSize[0], 3);
    EXPECT_NEAR(largeSize[1], 2 * smallSize[1], 3);

    RendererTextStyle style;
    style.textColour = 0x00FFFF;       // yellow
    style.outlineColour = 0x000000;
    style.backgroundColour = 0xFF0000; // blue
    style.backgroundAlpha = 255;
    style.outline = 1;
    const PainterPoint at{4, 4};
    painter.DrawText(L"Camera one\nB", -1, &at, &small, &style);
    int firstLine[2] = {}, secondLine[2] = {};
    painter.GetTextExtent(L"Camera one", -1, &small, firstLine);
    painter.GetTextExtent(L"B", -1, &small, secondLine);
    const QRect lineOne(4, 4, firstLine[0], firstLine[1]);
    EXPECT_GT(Count(lineOne, qRgb(255, 255, 0)), 10);
    // Right of the short second line there is no box.
    const int secondTop = 4 + firstLine[1];
    EXPECT_EQ(image.pixel(4 + secondLine[0] + 4, secondTop + secondLine[1] / 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.pixel(4 + firstLine[0] - 1, 4 + firstLine[1] - 1) & 0xFFFFFF, 0x0000FFu);
}

// A caption is painted once and put down whole on later frames: over any
// picture it gives what drawing the boxes, the edge and the text one after the
// other gives (within a step of blending), frame after frame, and a changed
// text shows at once. Translucent text is drawn directly every time, and
// gives the same.
TEST_F(ImagePainterTest, CaptionsPutDownWholeMatchDrawingThemDirectly)
{
    painter.End();
    const RendererFontDesc font = Font("DejaVu Sans", 9, true);
    struct Case {
        const wchar_t* text;
        uint32_t textAlpha, backgroundAlpha;
        uint8_t outline;
    } cases[] = {
        {L"Camera one\nB", 255, 128, 1}, {L"Camera two", 200, 0, 1}, {L"Lobby 3", 255, 255, 0}, {L"", 255, 128, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.text).toStdString());
        RendererTextStyle style;
        style.textColour = 0x00FFFF;
        style.outlineColour = 0x000000;
        style.backgroundColour = 0xFF0000;
        style.textAlpha = c.textAlpha;
        style.backgroundAlpha = c.backgroundAlpha;
        style.outline = c.outline;
        // The picture under the caption: a ramp, so that blending shows.
        QImage base(200, 120, QImage::Format_RGB32);
        for (int y = 0; y < base.height(); ++y)
            for (int x = 0; x < base.width(); ++x)
                base.setPixel(x, y, qRgb(x, y * 2, 255 - x));
        // Drawn one after the other, as a painter without a cache would.
        QImage expected = base.copy();
        {
            QPainter direct(&expected);
            const QFont qfont = *CImagePainter::MakeFont(font);
            direct.setFont(qfont);
            const QRect area(QPoint(7, 5), QPoint(199, 119));
            const QString text = QString::fromWCharArray(c.text);
            const QFontMetrics metrics(qfont);
            int top = area.top();
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                const QRect box = metrics.boundingRect(QRect(area.left(), top, area.width(), area.height()),
                                                       Qt::AlignLeft | Qt::AlignTop, line);
                if (c.backgroundAlpha > 0)
                    direct.fillRect(box, CImagePainter::ToQColor(style.backgroundColour, int(c.backgroundAlpha)));
                top = box.bottom() + 1;
            }
            direct.setPen(CImagePainter::ToQColor(style.outlineColour));
            if (c.outline)
                for (const QPoint& offset : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
                    direct.drawText(area.translated(offset), Qt::AlignLeft | Qt::AlignTop, text);
            direct.setPen(CImagePainter::ToQColor(style.textColour, int(c.textAlpha)));
            direct.drawText(area, Qt::AlignLeft | Qt::AlignTop, text);
        }
        for (int frame = 0; frame < 3; ++frame) {
            image = base.copy();
            ASSERT_TRUE(painter.Begin(&image, nullptr));
            const PainterPoint at{7, 5};
            painter.DrawText(c.text, -1, &at, &font, &style);
            painter.End();
            int worst = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb got = image.pixel(x, y), want = expected.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                                      std::abs(qBlue(got) - qBlue(want))});
                }
            EXPECT_LE(worst, 1) << "frame " << frame;
        }
    }
    // A changed text shows at once.
    RendererTextStyle style;
    style.textColour = 0xFFFFFF;
    const PainterPoint at{2, 2};
    image.fill(Qt::black);
    ASSERT_TRUE(painter.Begin(&image, nullptr));
    painter.DrawText(L"I", -1, &at, &font, &style);
    painter.End();
    const QImage narrow = image.copy();
    image.fill(Qt::black);
    ASSERT_TRUE(painter.Begin(&image, nullptr));
    painter.DrawText(L"WWW", -1, &at, &font, &style);
    painter.End();
    EXPECT_NE(image, narrow);
}

TEST_F(ImagePainterTest, ViewportClipsAndBadArgumentsAreLogged)
{
    xatest::DebugCapture log;
    painter.SetViewport({0, 0, 100, 120});
    const PainterRect wide{0, 0, 200, 120};
    painter.FillRect(&wide, 0xFFFFFF, 255);
    const PainterPoint two[2] = {{0, 0}, {5, 5}};
    painter.DrawLines(two, 1, 0xFFFFFF);
    painter.DrawPolygon(two, 2, 0xFFFFFF);
    painter.FillPolygon(two, 2, 0xFFFFFF, 255);
    painter.FillRects(nullptr, 1, 0xFFFFFF, 255);
    const RendererFontDesc tooLong = Font("An overly long face name of 32 c", 9);
    RendererTextStyle style;
    painter.DrawText(L"x", -1, &two[0], &tooLong, &style);
    int size[2] = {};
    EXPECT_FALSE(painter.GetTextExtent(L"x", -1, &tooLong, size));
    EXPECT_EQ(Count(QRect(0, 0, 100, 120), qRgb(255, 255, 255)), 100 * 120);
    EXPECT_EQ(Count(QRect(100, 0, 100, 120), qRgb(255, 255, 255)), 0);
    for (const char* line : {"Invalid pt list for DrawLines.", "Invalid pt list for DrawPolygon.",
                             "Invalid pt list for FillPolygon.", "Invalid rect list for FillRects.",
                             "D3DXFont can't be created."})
        EXPECT_TRUE(log.Contains(line)) << line;
}

// Pure black of a caller's bitmap is transparent; (1, 0, 0) is not.
TEST_F(ImagePainterTest, BlackOfABitmapIsTransparent)
{
    const PainterRect under{0, 0, 200, 120};
    painter.FillRect(&under, 0x00FF00, 255);
    QImage bitmap(2, 1, QImage::Format_RGB32);
    bitmap.setPixel(0, 0, qRgb(0, 0, 0));
    bitmap.setPixel(1, 0, qRgb(1, 0, 0));
    const PainterRect target{0, 0, 20, 10};
    painter.DrawGdiplusBitmap(&bitmap, &target);
    painter.End();
    EXPECT_EQ(image.pixel(2, 5) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(image.pixel(17, 5) & 0xFFFFFF, 0x010000u);
    EXPECT_FALSE(CImagePainter().SelectFillBitmap(4711)); // the program has no such bitmap
}

// A concave outline is filled through its triangles: the notch a fan from
// the first point would cover stays empty, and no pixel is blended twice
// where two triangles meet.
TEST_F(ImagePainterTest, ConcaveOutlineFilledThroughItsTriangles)
{
    const PainterPoint dart[4] = {{10, 10}, {60, 30}, {10, 50}, {30, 30}};
    painter.FillPolygon(dart, 4, 0x0000FF, 128);
    painter.End();
    const QRgb once = image.pixel(40, 30);
    EXPECT_NEAR(qRed(once), 128, 1);
    EXPECT_EQ(image.pixel(15, 30) & 0xFFFFFF, 0u); // the notch
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_TRUE((image.pixel(x, y) & 0xFFFFFF) == 0 || image.pixel(x, y) == once) << x << "," << y;
    EXPECT_EQ(CImagePainter::TriangleList(dart, 4).size(), 6u);
}

// A self-crossing outline cannot be triangulated: it is drawn as a fan from
// its first point, whose two triangles overlap above the crossing.
TEST_F(ImagePainterTest, SelfCrossingOutlineFilledAsAFan)
{
    const PainterPoint bowtie[4] = {{10, 10}, {60, 50}, {60, 10}, {10, 50}};
    const std::vector<PainterPoint> fan = CImagePainter::TriangleList(bowtie, 4);
    ASSERT_EQ(fan.size(), 6u);
    for (size_t i : {0u, 3u})
        EXPECT_EQ(fan[i].x, 10) << "every triangle starts at the first point";
    painter.FillPolygon(bowtie, 4, 0x0000FF, 128);
    painter.End();
    EXPECT_NEAR(qRed(image.pixel(58, 30)), 128, 1);           // one triangle
    EXPECT_NEAR(qRed(image.pixel(35, 15)), 128 + 127 / 2, 2); // both triangles
    EXPECT_EQ(image.pixel(35, 45) & 0xFFFFFF, 0u);            // neither
}

// Bitmap 146, the station's hatch: its white lines take the fill colour, its
// black leaves what is under the polygon, and the polygon gets its outline.
// Without a fill bitmap there is no outline.
TEST_F(ImagePainterTest, HatchFillAddsTheOutline)
{
    ASSERT_TRUE(painter.SelectFillBitmap(146));
    const PainterRect hatched{20, 20, 80, 80};
    painter.FillRect(&hatched, 0x0000FF, 255);
    ASSERT_TRUE(painter.SelectFillBitmap(0));
    const PainterRect plain{120, 20, 180, 80};
    painter.FillRect(&plain, 0x00FF00, 0);
    ASSERT_TRUE(painter.SelectFillBitmap(146));
    const PainterRect outlineOnly{100, 90, 150, 110};
    painter.FillRect(&outlineOnly, 0xFF0000, 0);
    painter.End();
    const QRect inside(22, 22, 56, 56);
    int red = 0, black = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
            red += pixel == 0xFF0000u;
            black += pixel == 0u;
            ASSERT_TRUE(pixel == 0xFF0000u || pixel == 0u) << x << "," << y;
        }
    EXPECT_GT(red, inside.width() * inside.height() / 8);
    EXPECT_GT(black, inside.width() * inside.height() / 2);
    for (int x = 20; x <= 80; ++x)
        ASSERT_EQ(image.pixel(x, 20) & 0xFFFFFF, 0xFF0000u) << x; // the outline's top edge
    for (int x = 118; x <= 182; ++x)
        ASSERT_EQ(image.pixel(x, 20) & 0xFFFFFF, 0u) << x; // no outline without the bitmap
    EXPECT_EQ(image.pixel(100, 100) & 0xFFFFFF, 0x0000FFu); // outline of an alpha-0 hatched fill
    EXPECT_EQ(image.pixel(125, 100) & 0xFFFFFF, 0u);
}

// The renderer hands its painter to the draw callback: overlays land in the
// presented frame, inside each channel's area.
TEST(RendererPainter, CallbackDrawsIntoThePresentedFrame)
{
    EnsureGuiApplication();
    xatest::TempDir dir;
    auto state = std::make_shared<xatest::FakeRenderState>();
    CD3DRenderer renderer([state] { return std::make_unique<xatest::FakeRenderSystem>(state); },
                          dir.File("XaRenderer.cfg"));
    ASSERT_TRUE(renderer.Init(0x400001, 0, false));
    const float left[4] = {0, 0.5f, 0, 1};
    const float right[4] = {0.5f, 1, 0, 1};
    renderer.SetChannelPos(0, left);
    renderer.SetChannelPos(1, right);
    renderer.SetDrawCallback(
        [](IGraphicsPainter* painter, const RendererDrawInfo* info, void*) {
            ASSERT_NE(painter, nullptr);
            // Wider than the channel: the channel's area clips it.
            const PainterRect box{info->left + 10, info->top + 10, info->right + 50, info->top + 30};
            painter->FillRect(&box, info->channel == 0 ? 0x0000FF : 0xFF0000, 255);
        },
        nullptr);
    renderer.Render(1);
    QImage shown;
    ASSERT_TRUE(renderer.ReadBack(&shown));
    EXPECT_EQ(shown.pixel(150, 20) & 0xFFFFFF, 0xFF0000u); // channel 0 red, up to its right edge
    EXPECT_EQ(shown.pixel(199, 20) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(205, 20) & 0xFFFFFF, 0x000000u); // channel 1's margin
    EXPECT_EQ(shown.pixel(300, 20) & 0xFFFFFF, 0x0000FFu); // channel 1 blue
    EXPECT_EQ(shown.pixel(150, 50) & 0xFFFFFF, 0x000000u);
}

} // namespace

// A picture put over a target without a painter has QPainter's own pixels:
// every alpha, both target formats, clipped and partly off the target.
TEST(BlendImageOver, WritesThePixelsQPainterWrites)
{
    EnsureGuiApplication();
    uint32_t seed = 11;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    QImage picture(37, 23, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // Transparent, opaque and partly covering pixels alike.
            const uint32_t pick = next() % 4;
            const uint32_t alpha = pick == 0 ? 0 : pick == 1 ? 255 : next() % 256;
            const uint32_t r = next() % (alpha + 1), g = next() % (alpha + 1), b = next() % (alpha + 1);
            picture.setPixel(x, y, qRgba(int(r), int(g), int(b), int(alpha)));
        }
    const struct {
        QImage::Format format;
        QPoint at;
        QRect clip;
    } cases[] = {
        {QImage::Format_RGB32, QPoint(5, 7), QRect(0, 0, 64, 48)},
        {QImage::Format_RGB32, QPoint(-9, 30), QRect(2, 3, 40, 40)},
        {QImage::Format_ARGB32_Premultiplied, QPoint(40, -4), QRect(10, 0, 60, 30)},
    };
    for (const auto& c : cases) {
        QImage target(64, 48, c.format);
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                const uint32_t alpha = c.format == QImage::Format_RGB32 ? 255 : next() % 256;
                target.setPixel(x, y, qRgba(int(next() % (alpha + 1)), int(next() % (alpha + 1)),
                                            int(next() % (alpha + 1)), int(alpha)));
            }
        QImage expected = target.copy();
        {
            QPainter painter(&expected);
            painter.setClipRect(c.clip);
            painter.drawImage(c.at, picture);
        }
        ASSERT_TRUE(xarender::BlendImageOver(target, picture, c.at, c.clip));
        EXPECT_EQ(target, expected) << "at " << c.at.x() << "," << c.at.y();
    }
    QImage indexed(8, 8, QImage::Format_Indexed8);
    EXPECT_FALSE(xarender::BlendImageOver(indexed, picture, QPoint(), indexed.rect()));
}
