/*
 * Drives the draw helper against a recording painter and checks what reaches it. Line calls of up
 * to 16384 points go through as DrawLines with coordinates truncated and red and blue swapped.
 * Fills carry the colour's top byte as alpha, and hatched polygon fills surround the fill with
 * bitmap selections. Text goes out as bold Tahoma scaled by a size factor. Each test attaches the
 * painter with SetPainter before drawing.
 */
#include <gtest/gtest.h>

#include "station/overlay/D3DIVSDrawHelper.h"
#include "tests/support/RecordingPainter.h"

namespace {

using xatest::RecordingPainter;

TEST(D3DIVSDrawHelper, LinesUpToTheirLimitReachThePainterTruncatedAndOpaque)
{
    struct Case {
        size_t points;
        int result;
    };
    // Zero points and 16385 points both return 0 and reach no painter, while 1, 2 and 16384 return
    // 1, so 16384 is the largest accepted count.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{16384, 1}, Case{16385, 0}}) {
        SCOPED_TRACE(c.points);
        RecordingPainter painter;
        CD3DIVSDrawHelper helper;
        helper.SetPainter(&painter);
        CIVSDrawHelperBase::PointList points(c.points, {10.9f, 20.5f});
        // The same list goes through three entry points, and each successful one adds a single
        // DrawLines call, hence three recorded calls when the result is 1.
        EXPECT_EQ(helper.DrawLines(points, 0x80FF0000, 0), c.result);
        EXPECT_EQ(helper.DrawPolyline(points, 0x80FF0000, 0), c.result);
        EXPECT_EQ(helper.DrawPolygonOutline(points, 0x80FF0000, 0), c.result);
        const auto drawn = painter.Of("DrawLines");
        ASSERT_EQ(drawn.size(), c.result ? 3u : 0u);
        for (const auto& call : drawn) {
            // Even the polygon outline arrives with exactly the given points: no closing point is
            // appended.
            EXPECT_EQ(call.points.size(), c.points); // never closed
            EXPECT_EQ(call.points[0].x, 10);
            EXPECT_EQ(call.points[0].y, 20);
            // 0x80FF0000 carries red FF in bits 16 to 23; after the swap it lands in the low byte
            // as 0x0000FF, and lines keep no alpha.
            EXPECT_EQ(call.colour, 0x0000FFu);
        }
    }
}

// 0xAARRGGBB: red and blue swap into the COLORREF, the top byte becomes the
// fill's alpha.
TEST(D3DIVSDrawHelper, FillsTakeTheColoursAlphaAndHatchedOnesBitmap146)
{
    RecordingPainter painter;
    CD3DIVSDrawHelper helper;
    helper.SetPainter(&painter);
    // An empty rectangle list returns 0 and draws nothing; two rectangles return 1 and give two
    // FillRect calls, the second rectangle's third value, 7, arriving as the x of its second
    // point.
    EXPECT_EQ(helper.FillRects({}, 0x80FF0000, 0), 0);
    EXPECT_EQ(helper.FillRects({{1, 2, 3, 4}, {5, 6, 7, 8}}, 0x80FF0000, 0), 1);
    const auto rects = painter.Of("FillRect");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].colour, 0x0000FFu);
    EXPECT_EQ(rects[0].alpha, 0x80);
    EXPECT_EQ(rects[1].points[1].x, 7);

    CIVSDrawHelperBase::Polygon triangle;
    triangle.count = 3;
    triangle.points[1] = {10, 0};
    triangle.points[2] = {0, 10};
    CIVSDrawHelperBase::Polygon corrupt = triangle;
    corrupt.count = 41; // more corners than the record holds
    struct Case {
        bool hatched;
        std::vector<unsigned> selections;
    };
    // Hatched fills select bitmap 146 before the fill and 0 after it, so the reset is the last
    // call; plain fills only select 0 before filling. The corrupt polygon is skipped either way,
    // leaving one three-point FillPolygon.
    for (const Case& c : {Case{true, {146, 0}}, Case{false, {0}}}) {
        painter.calls.clear();
        EXPECT_EQ(helper.FillPolygons({triangle, corrupt}, c.hatched, 0x4000FF00), 1);
        std::vector<unsigned> selections;
        for (const auto& call : painter.Of("SelectFillBitmap"))
            selections.push_back(call.bitmap);
        EXPECT_EQ(selections, c.selections);
        const auto fills = painter.Of("FillPolygon");
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].points.size(), 3u);
        // 0x4000FF00 keeps green in the middle byte, and its top byte 0x40 becomes the fill's
        // alpha.
        EXPECT_EQ(fills[0].colour, 0x00FF00u);
        EXPECT_EQ(fills[0].alpha, 0x40);
        EXPECT_EQ(painter.calls.back().op, c.hatched ? "SelectFillBitmap" : "FillPolygon");
    }
    painter.calls.clear();
    // Unlike an empty rectangle list, an empty polygon list still returns 1.
    EXPECT_EQ(helper.FillPolygons({}, false, 0), 1);
}

TEST(D3DIVSDrawHelper, TextIsBoldTahomaOfTheSizeFactorWithABlackOutline)
{
    RecordingPainter painter;
    RecordingPainter later;
    CD3DIVSDrawHelper helper;
    // DrawText returns 0 while no painter is attached.
    EXPECT_EQ(helper.DrawText("x", 0, 0, 0, 1), 0); // no painter yet
    EXPECT_EQ(helper.SetPainter(&painter), 1);
    // The second SetPainter also returns 1, but the first painter stays attached, so `later` never
    // sees a call.
    EXPECT_EQ(helper.SetPainter(&later), 1);
    EXPECT_EQ(helper.Painter(), &painter);

    // The UTF-8 text reaches the painter as wide text, the position 12.9, 7.2 truncates to 12, 7,
    // and the factor scales a base size of 16.
    EXPECT_EQ(helper.DrawText("Zone \xC3\xA9", 12.9f, 7.2f, 0xFF00FF00, 0.55f), 1);
    const auto texts = painter.Of("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, L"Zone \u00e9");
    EXPECT_EQ(texts[0].points[0].x, 12);
    EXPECT_EQ(texts[0].points[0].y, 7);
    EXPECT_STREQ(texts[0].font.faceName, "Tahoma");
    EXPECT_EQ(texts[0].font.size, 8); // 0.55 x 16 = 8.8
    EXPECT_EQ(texts[0].font.bold, 1);
    EXPECT_EQ(texts[0].font.italic, 0);
    // 0xFF00FF00 splits into green text 0x00FF00 at alpha 255, drawn with a black outline over a
    // fully transparent background.
    EXPECT_EQ(texts[0].style.textColour, 0x00FF00u);
    EXPECT_EQ(texts[0].style.textAlpha, 255u);
    EXPECT_EQ(texts[0].style.outline, 1);
    EXPECT_EQ(texts[0].style.outlineColour, 0u);
    EXPECT_EQ(texts[0].style.backgroundAlpha, 0u);

    int width = 0;
    // MeasureText uses the unscaled bold size 16, and the recording painter measures 3 characters
    // at 16 as 48 wide.
    EXPECT_EQ(helper.MeasureText("abc", width), 1);
    EXPECT_EQ(width, 3 * 16);
    const auto measured = painter.Of("GetTextExtent");
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_EQ(measured[0].font.size, 16);
    EXPECT_EQ(measured[0].font.bold, 1);
    EXPECT_TRUE(later.calls.empty());
}

} // namespace
