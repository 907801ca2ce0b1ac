#pragma once
// The renderer's 2D painter on Linux: QPainter on the software device's back
// buffer, so overlays land in the same frame as the video before it is
// presented (Direct3D drew them with the device itself).
//
// Coordinates are back-buffer pixels, as Direct3D's pre-transformed vertices
// and its font drawing were; the channel's area (the viewport the renderer
// sets before each callback) clips the drawing. Fonts are sized as Windows
// sizes them on a 96 dpi screen: a point is 96/72 pixels.
//
// Bitmaps named by resource id are the program's Qt resources
// ":/bitmaps/<id>.png" (or ".bmp"); pure black pixels of a bitmap are
// transparent. Fill bitmaps repeat about every 16.7 pixels.
//
// Text is painted once per text, font and style onto a transparent picture
// that later frames put down whole: a wall draws the same captions over every
// pane thirty times a second. Pictures not drawn for a while are dropped.
//
// Used by the render thread only, between Begin and End; the font, bitmap and
// text caches have their own locks so that ReleaseResources may come from
// another thread.
#include <QFont>
#include <QImage>
#include <QPainter>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "renderer/IGraphicsPainter.h"
#include "renderer/RectList.h"

namespace xarender {
class IRenderDevice;

// Puts a premultiplied ARGB picture over `target` (RGB32 or premultiplied
// ARGB32) at `at`, within `clip`, with the arithmetic of QPainter's
// source-over, so that the pixels are the ones QPainter::drawImage writes.
// False (nothing done) for other formats.
bool BlendImageOver(QImage& target, const QImage& image, const QPoint& at, const QRect& clip);
}

class CImagePainter : public IGraphicsPainter {
public:
    // A font face longer than this cannot be made (the face field of a
    // Windows font holds 31 characters and its end).
    static constexpr size_t kMaxFaceLength = 31;

    CImagePainter() = default;
    ~CImagePainter() override;

    // Starts painting into `target`; BeginScene and EndScene go to `device`.
    // False (and the painter draws nothing) without a target.
    bool Begin(QImage* target, xarender::IRenderDevice* device);
    void End();
    bool IsActive() const { return m_target != nullptr; }
    // The pixels of the target drawn since Begin (bounds of what was
    // drawn, within the channel areas' clipping).
    const xarender::RectList& DrawnRegion() const { return m_drawn; }
    // Moves the drawn pixels into `drawn` (what it held goes).
    void TakeDrawn(xarender::RectList& drawn)
    {
        drawn.Clear();
        drawn.Swap(m_drawn);
    }
    // The channel's area; drawing outside it is clipped.
    void SetViewport(const XaRect& area);
    // Drops cached fonts and bitmaps (a new window, or the renderer's end).
    void ReleaseResources();

    void BeginScene() override;
    void EndScene() override;
    bool SelectFillBitmap(unsigned resourceId) override;
    void DrawLine(const PainterPoint* a, const PainterPoint* b, COLORREF colour) override;
    void DrawLines(const PainterPoint* points, int count, COLORREF colour) override;
    void DrawPolygon(const PainterPoint* points, int count, COLORREF colour) override;
    void FillPolygon(const PainterPoint* points, int count, COLORREF colour, int alpha) override;
    void DrawRect(const PainterRect* rect, COLORREF colour) override;
    void FillRect(const PainterRect* rect, COLORREF colour, int alpha) override;
    void FillRects(const PainterRect* rects, int count, COLORREF colour, int alpha) override;
    void DrawText(const wchar_t* text, int length, const PainterPoint* position, const RendererFontDesc* font,
                  const RendererTextStyle* style) override;
    void PrepareBitmap(unsigned resourceId, int size[2]) override;
    void DrawBitmap(unsigned resourceId, const PainterRect* rect) override;
    void DrawGdiplusBitmap(const QImage* bitmap, const PainterRect* rect) override;
    bool GetTextExtent(const wchar_t* text, int length, const RendererFontDesc* font, int size[2]) override;

    // The Qt font a painter font stands for; none for a face too long.
    static std::optional<QFont> MakeFont(const RendererFontDesc& font);
    // 0x00BBGGRR with an alpha as a Qt colour.
    static QColor ToQColor(COLORREF colour, int alpha = 255);
    // A program bitmap as a texture: ARGB with pure black transparent; null
    // when the program has no such resource.
    static QImage LoadResourceBitmap(unsigned resourceId);
    // The triangles a filled polygon is drawn as, three points each: the
    // polygon itself for three points, its ear-clipped triangles, or a fan
    // from its first point when it is not simple.
    static std::vector<PainterPoint> TriangleList(const PainterPoint* points, int count);

private:
    // The font made from `font`, kept by its key (written into `key`).
    std::optional<QFont> CachedFont(const RendererFontDesc& font, std::string& key);
    QImage CachedBitmap(std::map<unsigned, QImage>& cache, unsigned resourceId);
    QString TextOf(const wchar_t* text, int length) const;
    QRect TextRect(const PainterPoint& position) const;
    // Adds what a drawing within `bounds` may have touched to m_drawn.
    void Touch(const QRect& bounds);
    // The painter on the target, begun now if not yet, clipped to the
    // viewport; null without a target.
    QPainter* Painter();

    // A text block (background boxes, outline, text) painted with its top
    // left at `offset` from the text position.
    struct PaintedText {
        QImage image;
        QPoint offset;
        uint64_t lastUsed = 0;
    };
    static PaintedText PaintText(const QString& text, const QFont& font, const RendererTextStyle& style);
    // Drawn directly: background boxes in a selected fill bitmap.
    void DrawTextDirect(QPainter& painter, const QString& text, const QFont& font, const QRect& area,
                        const RendererTextStyle& style);

    QImage* m_target = nullptr;
    xarender::IRenderDevice* m_device = nullptr;
    // Begun at the first drawing that needs it (Painter): a tick that only
    // puts cached captions down needs none.
    std::optional<QPainter> m_painter;
    std::optional<QRect> m_viewport; // the painter's clip, once set
    QRect m_clip; // the channel's area, or the whole target
    xarender::RectList m_drawn;

    std::mutex m_fontLock;
    std::map<std::string, QFont> m_fonts;
    std::mutex m_fillLock;
    std::map<unsigned, QImage> m_fillBitmaps;
    unsigned m_selectedFill = 0;
    std::mutex m_bitmapLock;
    std::map<unsigned, QImage> m_bitmaps;
    std::mutex m_textLock;
    std::map<std::string, PaintedText> m_texts;
    uint64_t m_frame = 0; // Begin/End pairs so far
};
