#pragma once
// The renderer's 2D painter: what the draw callback gets to draw overlays
// (lines, filled polygons, rectangles, text, bitmaps) into the frame that is
// about to be presented. Coordinates are pixels of the current viewport (the
// channel's area). Colours are COLORREF values (0x00BBGGRR) with a separate
// alpha where one is given.
#include <cstdint>

#include "renderer/XaRect.h"

class QImage;

using COLORREF = uint32_t;

struct PainterPoint {
    int32_t x = 0;
    int32_t y = 0;
};

using PainterRect = XaRect;

struct RendererFontDesc {
    char faceName[256] = {};
    int size = 0; // points
    uint8_t bold = 0;
    uint8_t italic = 0;
};

struct RendererTextStyle {
    COLORREF textColour = 0;
    COLORREF outlineColour = 0;
    COLORREF backgroundColour = 0;
    uint32_t textAlpha = 255;
    uint32_t backgroundAlpha = 0; // 0 = no background box
    uint8_t outline = 0;
};

class IGraphicsPainter {
public:
    virtual ~IGraphicsPainter() = default;
    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual bool SelectFillBitmap(unsigned resourceId) = 0;
    virtual void DrawLine(const PainterPoint* a, const PainterPoint* b, COLORREF colour) = 0;
    virtual void DrawLines(const PainterPoint* points, int count, COLORREF colour) = 0;
    virtual void DrawPolygon(const PainterPoint* points, int count, COLORREF colour) = 0;
    virtual void FillPolygon(const PainterPoint* points, int count, COLORREF colour, int alpha) = 0;
    virtual void DrawRect(const PainterRect* rect, COLORREF colour) = 0;
    virtual void FillRect(const PainterRect* rect, COLORREF colour, int alpha) = 0;
    virtual void FillRects(const PainterRect* rects, int count, COLORREF colour, int alpha) = 0;
    virtual void DrawText(const wchar_t* text, int length, const PainterPoint* position, const RendererFontDesc* font,
                          const RendererTextStyle* style) = 0;
    virtual void PrepareBitmap(unsigned resourceId, int size[2]) = 0;
    virtual void DrawBitmap(unsigned resourceId, const PainterRect* rect) = 0;
    // A caller's picture (GDI+ bitmap on Windows, a QImage here).
    virtual void DrawGdiplusBitmap(const QImage* bitmap, const PainterRect* rect) = 0;
    virtual bool GetTextExtent(const wchar_t* text, int length, const RendererFontDesc* font, int size[2]) = 0;
};
