#pragma once
// The drawing surface of the analytics overlay: seven drawing operations in
// window pixels, with colours 0xAARRGGBB and text sizes as factors of a
// 16-point font. The overlay's own drawing rules sit on top of these, so
// that they serve any surface; the station's surface is the renderer's
// painter (CD3DIVSDrawHelper).
//
// Every operation answers 1 when it drew and 0 when it refused.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "renderer/IGraphicsPainter.h"

class CIVSDrawHelperBase {
public:
    // The most corners one polygon record holds.
    static constexpr uint32_t kMaxPolygonPoints = 40;

    using PointList = std::vector<std::pair<float, float>>;
    struct Polygon {
        uint32_t count = 0;
        PainterPoint points[kMaxPolygonPoints] = {};
    };
    using PolygonList = std::vector<Polygon>;
    using RectList = std::vector<PainterRect>;

    virtual ~CIVSDrawHelperBase() = default;

    // An opaque connected line through the points (never closed; the alpha
    // byte is dropped). The three differ only in what the caller means.
    virtual int DrawLines(const PointList& points, uint32_t colour, float depth) = 0;
    virtual int DrawPolyline(const PointList& points, uint32_t colour, float depth) = 0;
    virtual int DrawPolygonOutline(const PointList& points, uint32_t colour, float depth) = 0;
    // Filled with the colour's alpha; hatched ones with the station's hatch.
    virtual int FillPolygons(const PolygonList& polygons, bool hatched, uint32_t colour) = 0;
    virtual int FillRects(const RectList& rects, uint32_t colour, float depth) = 0;
    // Bold "Tahoma" of (size factor x 16) points with a black outline.
    virtual int DrawText(const char* text, float x, float y, uint32_t colour, float sizeFactor) = 0;
    // Width in pixels of the text in 16-point bold "Tahoma".
    virtual int MeasureText(const char* text, int& width) = 0;

protected:
    // The tamper banner's blink phase per overlay key (the caller's cell).
    std::map<int, unsigned> m_blinkPhases;
};
