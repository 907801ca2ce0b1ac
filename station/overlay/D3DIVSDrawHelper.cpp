/*
 * Turns the overlay's drawing operations into calls on the borrowed 2D painter. Float points are
 * truncated to integer pixels, 0xAARRGGBB colours are split into a COLORREF and an alpha byte, and
 * UTF-8 texts are widened before drawing. Every operation refuses with 0 until SetPainter has
 * supplied a painter.
 */
#include "station/overlay/D3DIVSDrawHelper.h"

#include <QString>

#include <cstring>

namespace {

// DrawText and MeasureText both build their face here, bold and never italic, so measured and
// drawn texts share the face.
RendererFontDesc OverlayFont(int size, bool bold)
{
    RendererFontDesc font;
    std::strncpy(font.faceName, CD3DIVSDrawHelper::kFace, sizeof font.faceName - 1);
    font.size = size;
    font.bold = bold ? 1 : 0;
    font.italic = 0;
    return font;
}

} // namespace

// The painter is only borrowed, so it is forgotten, not released.
CD3DIVSDrawHelper::~CD3DIVSDrawHelper()
{
    m_painter = nullptr;
    m_blinkPhases.clear();
}

int CD3DIVSDrawHelper::SetPainter(IGraphicsPainter* painter)
{
    // A null painter leaves the slot empty, so a later call can still fill it.
    if (m_painter == nullptr)
        m_painter = painter;
    return 1;
}

std::wstring CD3DIVSDrawHelper::Widen(const char* text)
{
    return text == nullptr ? std::wstring() : QString::fromUtf8(text).toStdWString();
}

// The depth argument is unused. Coordinates are truncated toward zero, so (10.9, -0.5) becomes
// (10, 0). An empty list, or one longer than kMaxLinePoints, is refused before anything is copied.
int CD3DIVSDrawHelper::DrawLines(const PointList& points, uint32_t colour, float)
{
    if (m_painter == nullptr || points.empty() || points.size() > kMaxLinePoints)
        return 0;
    std::vector<PainterPoint> pixels;
    pixels.reserve(points.size());
    for (const auto& [x, y] : points)
        pixels.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
    m_painter->DrawLines(pixels.data(), static_cast<int>(pixels.size()), ToColorRef(colour));
    return 1;
}

int CD3DIVSDrawHelper::DrawPolyline(const PointList& points, uint32_t colour, float depth)
{
    return DrawLines(points, colour, depth);
}

int CD3DIVSDrawHelper::DrawPolygonOutline(const PointList& points, uint32_t colour, float depth)
{
    return DrawLines(points, colour, depth);
}

int CD3DIVSDrawHelper::FillPolygons(const PolygonList& polygons, bool hatched, uint32_t colour)
{
    if (m_painter == nullptr)
        return 0;
    // The hatch stays selected for every polygon of the call and is reset to 0 afterwards, so
    // later fills are solid. The call answers 1 even when the list is empty or every polygon was
    // skipped.
    m_painter->SelectFillBitmap(hatched ? kHatchBitmap : 0);
    for (const Polygon& polygon : polygons) {
        // A count beyond the record's room would read past it.
        if (polygon.count > kMaxPolygonPoints)
            continue;
        m_painter->FillPolygon(polygon.points, static_cast<int>(polygon.count), ToColorRef(colour),
                               AlphaOf(colour));
    }
    if (hatched)
        m_painter->SelectFillBitmap(0);
    return 1;
}

int CD3DIVSDrawHelper::FillRects(const RectList& rects, uint32_t colour, float)
{
    if (m_painter == nullptr || rects.empty())
        return 0;
    for (const PainterRect& rect : rects)
        m_painter->FillRect(&rect, ToColorRef(colour), AlphaOf(colour));
    return 1;
}

int CD3DIVSDrawHelper::DrawText(const char* text, float x, float y, uint32_t colour, float sizeFactor)
{
    if (m_painter == nullptr || text == nullptr)
        return 0;
    const std::wstring wide = Widen(text);
    const PainterPoint at{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    // The size is sizeFactor times 16, truncated: 0.5 gives 8 points and 1.4 gives 22. The text is
    // drawn fully opaque whatever alpha the colour carries.
    const RendererFontDesc font =
        OverlayFont(static_cast<int>(static_cast<unsigned>(sizeFactor * kBaseTextSize)), true);
    RendererTextStyle style;
    style.textColour = ToColorRef(colour);
    style.outlineColour = 0;
    style.backgroundColour = 0;
    style.textAlpha = 255;
    style.backgroundAlpha = 0;
    style.outline = 1;
    m_painter->DrawText(wide.c_str(), static_cast<int>(wide.size()), &at, &font, &style);
    return 1;
}

int CD3DIVSDrawHelper::MeasureText(const char* text, int& width)
{
    if (m_painter == nullptr || text == nullptr)
        return 0;
    const std::wstring wide = Widen(text);
    // Measures at the base size whatever factor the text will be drawn with. The width is written
    // even on failure and is 0 unless the painter filled the array.
    const RendererFontDesc font = OverlayFont(kBaseTextSize, true);
    int size[2] = {0, 0};
    const bool measured = m_painter->GetTextExtent(wide.c_str(), static_cast<int>(wide.size()), &font, size);
    width = size[0];
    return measured ? 1 : 0;
}
