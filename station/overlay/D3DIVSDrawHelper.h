#pragma once
// The analytics overlay's drawing surface on the renderer's 2D painter. The
// screen window owns one for its lifetime and hands it its renderer's painter
// before the first overlay; the painter is borrowed, never released here.
// Used on the renderer's draw-callback thread only.
#include <string>

#include "station/overlay/IVSDrawHelperBase.h"

class CD3DIVSDrawHelper : public CIVSDrawHelperBase {
public:
    // Fill bitmap of hatched zones: the station's 16 x 16 cross-hatch.
    static constexpr unsigned kHatchBitmap = 146;
    // Points of a one-factor text; the overlay's font face.
    static constexpr int kBaseTextSize = 16;
    static constexpr const char* kFace = "Tahoma";
    // The most points one line takes.
    static constexpr size_t kMaxLinePoints = 16384;

    CD3DIVSDrawHelper() = default;
    ~CD3DIVSDrawHelper() override;

    // Keeps the first painter it is given; later calls change nothing.
    // Always 1.
    int SetPainter(IGraphicsPainter* painter);
    IGraphicsPainter* Painter() const { return m_painter; }

    int DrawLines(const PointList& points, uint32_t colour, float depth) override;
    int DrawPolyline(const PointList& points, uint32_t colour, float depth) override;
    int DrawPolygonOutline(const PointList& points, uint32_t colour, float depth) override;
    int FillPolygons(const PolygonList& polygons, bool hatched, uint32_t colour) override;
    int FillRects(const RectList& rects, uint32_t colour, float depth) override;
    int DrawText(const char* text, float x, float y, uint32_t colour, float sizeFactor) override;
    int MeasureText(const char* text, int& width) override;

    // 0xAARRGGBB to the painter's 0x00BBGGRR and its alpha byte.
    static COLORREF ToColorRef(uint32_t colour) { return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF); }
    static int AlphaOf(uint32_t colour) { return static_cast<int>(colour >> 24); }
    // The overlay's 8-bit texts are UTF-8.
    static std::wstring Widen(const char* text);

private:
    IGraphicsPainter* m_painter = nullptr;
};
