/*
 * Each override appends one Call, named after the method, to `calls` in the order the code under
 * test made them, and Of picks out the calls of one name. The shape methods share Record, while
 * text and bitmap calls fill their own fields. PrepareBitmap and DrawGdiplusBitmap record nothing.
 */
#pragma once
// A painter that records every call instead of drawing, for tests of code
// that draws through IGraphicsPainter. Text measures `length x size` pixels
// wide and `2 x size` high (size in points), so fitting rules can be
// checked by hand.
#include <string>
#include <vector>

#include "renderer/IGraphicsPainter.h"

namespace xatest {

class RecordingPainter : public IGraphicsPainter {
public:
    // Fields an operation does not set keep these defaults: alpha -1 (no alpha given), colour 0,
    // bitmap 0, empty text.
    struct Call {
        std::string op;
        std::vector<PainterPoint> points;
        COLORREF colour = 0;
        int alpha = -1;
        unsigned bitmap = 0;
        std::wstring text;
        RendererFontDesc font;
        RendererTextStyle style;
    };

    static Call Named(std::string op)
    {
        Call call;
        call.op = std::move(op);
        return call;
    }

    std::vector<Call> calls;
    // What SelectFillBitmap answers for a non-zero id.
    bool haveBitmaps = true;

    // Copies of the matching calls, in recorded order; empty when none match.
    std::vector<Call> Of(const std::string& op) const
    {
        std::vector<Call> found;
        for (const Call& call : calls)
            if (call.op == op)
                found.push_back(call);
        return found;
    }

    void BeginScene() override { calls.push_back(Named("BeginScene")); }
    void EndScene() override { calls.push_back(Named("EndScene")); }
    bool SelectFillBitmap(unsigned resourceId) override
    {
        Call call = Named("SelectFillBitmap");
        call.bitmap = resourceId;
        calls.push_back(call);
        // The call is recorded whatever the answer: id 0 always succeeds, and any other id answers
        // haveBitmaps.
        return resourceId == 0 || haveBitmaps;
    }
    void DrawLine(const PainterPoint* a, const PainterPoint* b, COLORREF colour) override
    {
        Record("DrawLine", {*a, *b}, colour, -1);
    }
    void DrawLines(const PainterPoint* points, int count, COLORREF colour) override
    {
        Record("DrawLines", {points, points + count}, colour, -1);
    }
    void DrawPolygon(const PainterPoint* points, int count, COLORREF colour) override
    {
        Record("DrawPolygon", {points, points + count}, colour, -1);
    }
    void FillPolygon(const PainterPoint* points, int count, COLORREF colour, int alpha) override
    {
        Record("FillPolygon", {points, points + count}, colour, alpha);
    }
    void DrawRect(const PainterRect* rect, COLORREF colour) override
    {
        // A rectangle becomes two points, top-left then bottom-right, so tests read it like a
        // line.
        Record("DrawRect", {{rect->left, rect->top}, {rect->right, rect->bottom}}, colour, -1);
    }
    void FillRect(const PainterRect* rect, COLORREF colour, int alpha) override
    {
        Record("FillRect", {{rect->left, rect->top}, {rect->right, rect->bottom}}, colour, alpha);
    }
    void FillRects(const PainterRect* rects, int count, COLORREF colour, int alpha) override
    {
        // Each rectangle is recorded as its own FillRect, so a recording holds no FillRects entry
        // and count 0 adds nothing.
        for (int i = 0; i < count; ++i)
            FillRect(&rects[i], colour, alpha);
    }
    void DrawText(const wchar_t* text, int length, const PainterPoint* position, const RendererFontDesc* font,
                  const RendererTextStyle* style) override
    {
        Call call = Named("DrawText");
        call.points = {*position};
        // A length below 1 means the text ends at its terminating zero: length 0 with L"abc"
        // records "abc".
        call.text = length < 1 ? std::wstring(text) : std::wstring(text, static_cast<size_t>(length));
        call.font = *font;
        call.style = *style;
        // The text colour is copied out of the style so colour checks read the same for text as
        // for shapes.
        call.colour = style->textColour;
        calls.push_back(call);
    }
    void PrepareBitmap(unsigned, int[2]) override {}
    void DrawBitmap(unsigned resourceId, const PainterRect*) override
    {
        Call call = Named("DrawBitmap");
        call.bitmap = resourceId;
        calls.push_back(call);
    }
    void DrawGdiplusBitmap(const QImage*, const PainterRect*) override {}
    bool GetTextExtent(const wchar_t* text, int length, const RendererFontDesc* font, int size[2]) override
    {
        const size_t count = length < 1 ? std::wstring(text).size() : static_cast<size_t>(length);
        Call call = Named("GetTextExtent");
        call.text.assign(text, count);
        call.font = *font;
        calls.push_back(call);
        // For example, five characters at size 10 measure 50 wide and 20 high.
        size[0] = static_cast<int>(count) * font->size;
        size[1] = 2 * font->size;
        return true;
    }

private:
    // Used by the line, polygon and rectangle operations; those without an alpha pass -1.
    void Record(const char* op, std::vector<PainterPoint> points, COLORREF colour, int alpha)
    {
        Call call = Named(op);
        call.points = std::move(points);
        call.colour = colour;
        call.alpha = alpha;
        calls.push_back(call);
    }
};

} // namespace xatest
