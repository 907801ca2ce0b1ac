#pragma once
// Drawing of Mdx shapes with the renderer's painter: a record's coordinates
// (0..65535) are mapped into a window rectangle.
#include <string>
#include <vector>

#include "renderer/IGraphicsPainter.h"
#include "station/overlay/MdxRecord.h"

// A valid record's lines, polygons (filled when their alpha is not 0, else
// outlined; fewer than 3 points draw nothing), rectangles, trails (at least 2
// points) and text blocks, in that order.
void DrawMdxShapes(IGraphicsPainter& painter, int left, int top, int right, int bottom, const CMdxRecord& record);

// Text size of a block: the base size and the lines-per-height divisor of a
// size code, then shrunk to fit its rectangle.
struct MdxTextFit {
    int size = 12;
    int lineStep = 0;
};
MdxTextFit MdxBaseTextSize(int sizeCode, int& divisor);
// Fits lines of the tallest height `tallest` and widest width `widest`
// (measured at `base` points) into a rectangle of width x height: at most a
// divisor-th of the height per line and 16 pixels of margin across. A
// measurement of 0 leaves the size as it is.
MdxTextFit FitMdxText(int base, int divisor, int width, int height, int tallest, int widest);

// One text block: its non-empty lines (at most 127 characters each, UTF-8; a
// line that does not decode counts as empty) in "Tahoma", not bold, opaque,
// without outline, the first at `position`, each further one a line step
// lower.
void DrawMdxText(IGraphicsPainter& painter, COLORREF colour, int sizeCode, const std::vector<std::string>& lines,
                 const PainterPoint& position, const PainterRect& rect);
