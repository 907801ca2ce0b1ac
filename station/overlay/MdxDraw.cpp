/*
 * Turns a CMdxRecord's shapes into painter calls. Mapper scales each 0..65535 coordinate into the
 * window rectangle, and DrawMdxShapes walks the five shape lists in turn. Each text block goes
 * through DrawMdxText, which measures its lines with the size code's base font, asks FitMdxText
 * for a shrunk size and line step, and draws the lines downward from the block's point.
 */
#include "station/overlay/MdxDraw.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kFace = "Tahoma";
constexpr size_t kMaxLineCharacters = 127;
constexpr int kTextMargin = 16;

struct Mapper {
    int left, top, width, height;
    PainterPoint operator()(uint16_t x, uint16_t y) const
    {
        // The 64-bit product keeps a wide window from overflowing, since 65535 times a width above
        // 32768 passes the int range. Example with left 0 and width 800: x 32768 gives
        // 32768*800/65535 = 400, and x 65535 lands exactly on the right edge.
        return {static_cast<int32_t>(left + int64_t(x) * width / 65535),
                static_cast<int32_t>(top + int64_t(y) * height / 65535)};
    }
};

RendererFontDesc TextFont(int size)
{
    RendererFontDesc font;
    std::strncpy(font.faceName, kFace, sizeof font.faceName - 1);
    font.size = size;
    return font;
}

// The line as the painter's wide text, cut to its first 127 characters;
// empty when it is not well-formed UTF-8.
std::wstring WideLine(const std::string& line)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
    // The stateless decoder keeps no partial sequence between calls, so an error here concerns
    // this line alone, and the caller keeps the line as an empty string.
    if (decoder.hasError())
        return {};
    std::wstring wide = text.toStdWString();
    if (wide.size() > kMaxLineCharacters)
        wide.resize(kMaxLineCharacters);
    return wide;
}

} // namespace

void DrawMdxShapes(IGraphicsPainter& painter, int left, int top, int right, int bottom, const CMdxRecord& record)
{
    if (!record.valid)
        return;
    const Mapper map{left, top, right - left, bottom - top};
    for (const MdxLine& line : record.lines) {
        const PainterPoint a = map(line.x1, line.y1);
        const PainterPoint b = map(line.x2, line.y2);
        painter.DrawLine(&a, &b, line.colour);
    }
    // One buffer serves every polygon and trail; it is cleared for each one, not rebuilt.
    std::vector<PainterPoint> points;
    for (const MdxPolygon& polygon : record.polygons) {
        if (polygon.points.size() < 3)
            continue;
        points.clear();
        for (const MdxPolygonPoint& point : polygon.points)
            points.push_back(map(point.x, point.y));
        if (polygon.alpha != 0)
            painter.FillPolygon(points.data(), static_cast<int>(points.size()), polygon.colour, polygon.alpha);
        else
            painter.DrawPolygon(points.data(), static_cast<int>(points.size()), polygon.colour);
    }
    for (const MdxRect& rect : record.rectangles) {
        const PainterPoint a = map(rect.left, rect.top);
        const PainterPoint b = map(rect.right, rect.bottom);
        const PainterRect box{a.x, a.y, b.x, b.y};
        painter.DrawRect(&box, MdxColourOfCode(rect.colourCode));
    }
    for (const MdxTrail& trail : record.trails) {
        if (trail.points.size() < 2)
            continue;
        points.clear();
        for (const MdxPoint& point : trail.points)
            points.push_back(map(point.x, point.y));
        painter.DrawLines(points.data(), static_cast<int>(points.size()), MdxColourOfCode(trail.colourCode));
    }
    const PainterRect area{left, top, right, bottom};
    // Text comes last, so it paints over the other shapes. Each block may shrink to fit the whole
    // window rectangle, not an area of its own.
    for (const MdxText& text : record.texts)
        DrawMdxText(painter, MdxColourOfCode(text.colourCode), text.sizeCode, text.lines, map(text.x, text.y), area);
}

MdxTextFit MdxBaseTextSize(int sizeCode, int& divisor)
{
    switch (sizeCode) {
    case 1:
        divisor = 14;
        return {14, 0};
    case 2:
        divisor = 12;
        return {16, 0};
    case -2:
        divisor = 32;
        return {8, 0};
    case -1:
        divisor = 24;
        return {10, 0};
    default:
        divisor = 16;
        return {12, 0};
    }
}

MdxTextFit FitMdxText(int base, int divisor, int width, int height, int tallest, int widest)
{
    MdxTextFit fit{base, tallest};
    if (divisor <= 0 || tallest <= 0 || widest <= 0)
        return fit;
    // limit is the most pixels one line may take. Example: base 12, divisor 16, width 200, height
    // 160, tallest 14 and widest 300 give limit 10. Since 184 < 300, byHeight is 12*10/14 = 8 and
    // byWidth is 12*184/300 = 7, so the size is 7 and the line step is min(10, 14) = 10.
    const int limit = height / divisor;
    if (width - kTextMargin < widest || limit < tallest) {
        const int byHeight = static_cast<int>(double(base) * limit / tallest);
        const int byWidth = static_cast<int>(double(base) * (width - kTextMargin) / widest);
        fit.size = std::min(byHeight, byWidth);
    }
    // The step comes from the measurement at the base size, even when the size was shrunk.
    fit.lineStep = std::min(limit, tallest);
    return fit;
}

void DrawMdxText(IGraphicsPainter& painter, COLORREF colour, int sizeCode, const std::vector<std::string>& lines,
                 const PainterPoint& position, const PainterRect& rect)
{
    int divisor = 16;
    const MdxTextFit base = MdxBaseTextSize(sizeCode, divisor);
    const RendererFontDesc measureFont = TextFont(base.size);
    std::vector<std::wstring> wide;
    int tallest = 0;
    int widest = 0;
    // Empty lines are dropped and take no line step. A line that fails to decode is kept as an
    // empty string, so it measures 0 by 0, draws nothing and still advances one step.
    for (const std::string& line : lines) {
        if (line.empty())
            continue;
        wide.push_back(WideLine(line));
        int size[2] = {0, 0};
        if (!wide.back().empty())
            painter.GetTextExtent(wide.back().c_str(), static_cast<int>(wide.back().size()), &measureFont, size);
        tallest = std::max(tallest, size[1]);
        widest = std::max(widest, size[0]);
    }
    if (wide.empty())
        return;
    const MdxTextFit fit =
        FitMdxText(base.size, divisor, rect.right - rect.left, rect.bottom - rect.top, tallest, widest);
    const RendererFontDesc font = TextFont(fit.size);
    RendererTextStyle style;
    style.textColour = colour;
    style.textAlpha = 255;
    style.backgroundAlpha = 0;
    style.outline = 0;
    PainterPoint at = position;
    for (const std::wstring& line : wide) {
        if (!line.empty())
            painter.DrawText(line.c_str(), static_cast<int>(line.size()), &at, &font, &style);
        at.y += fit.lineStep;
    }
}
