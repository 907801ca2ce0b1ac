/*
 * Paints overlay calls into a QImage frame with one lazily made QPainter, clipped to the current
 * channel's viewport, and records every touched area in m_drawn. The order is Begin, then
 * SetViewport and the draw calls, then End; End also runs at the start of Begin and in the
 * destructor. Fonts, resource bitmaps, fill bitmaps and painted caption images are cached across
 * frames, each cache under its own lock. Caption images unused for kKeepTextFrames frames are
 * dropped in End. BlendImageOver puts cached captions down without a painter when the formats
 * allow it.
 */
#include "renderer/ImagePainter.h"

#include <QFontMetrics>
#include <QPolygon>
#include <QStringList>
#include <QTransform>

#include <cwchar>
#include <vector>

#include "renderer/EarClipTriangulate.h"
#include "renderer/RenderDevice.h"
#include "renderer/RendererLog.h"

namespace {

// Texts not drawn for about two seconds of frames are dropped.
constexpr uint64_t kKeepTextFrames = 60;

} // namespace

namespace {

// Windows sizes fonts for a screen of 96 dots per inch.
constexpr int kLogPixelsY = 96;
// Fill bitmaps are sampled at 0.06 of a pixel's coordinate: one repeat per
// 1 / 0.06 pixels.
constexpr double kFillTextureScale = 1.0 / 0.06;

// Copies the points one for one into a QPolygon of the same count, for QPainter's polygon and
// bounding-rectangle calls.
QPolygon ToPolygon(const PainterPoint* points, int count)
{
    QPolygon polygon(count);
    for (int i = 0; i < count; ++i)
        polygon.setPoint(i, points[i].x, points[i].y);
    return polygon;
}

// Pure black is the transparent colour of the station's bitmaps.
QImage WithBlackTransparent(const QImage& source)
{
    // Only pixels whose red, green and blue are all zero become fully transparent (0); every other
    // pixel keeps its colour and alpha.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0x00FFFFFFu) == 0)
                row[x] = 0;
    }
    return image;
}

// The fill bitmap as the device's first texture stage uses it: each texel
// modulates the fill colour and its alpha, so the bitmap's transparent black
// leaves what lies under the polygon.
QImage ModulatedTexture(const QImage& texture, COLORREF colour, int alpha)
{
    // COLORREF keeps red in the low byte, so 0x00FF8000 gives red 0, green 128, blue 255; each
    // texel channel is scaled by the matching fill channel over 255.
    const int red = int(colour & 0xFF), green = int((colour >> 8) & 0xFF), blue = int((colour >> 16) & 0xFF);
    const int opacity = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    QImage tinted(texture.size(), QImage::Format_ARGB32);
    for (int y = 0; y < texture.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(texture.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < texture.width(); ++x)
            out[x] = qRgba(qRed(in[x]) * red / 255, qGreen(in[x]) * green / 255, qBlue(in[x]) * blue / 255,
                           qAlpha(in[x]) * opacity / 255);
    }
    return tinted;
}

// PainterRect's right and bottom are exclusive and QRect's are inclusive: {10, 20, 30, 40} becomes
// the QRect from (10, 20) to (29, 39), 20 by 20 pixels.
QRect ToQRect(const PainterRect& rect)
{
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

// x * a / 255 in each byte of x, rounded as QPainter rounds it.
inline uint32_t ByteMul(uint32_t x, uint32_t a)
{
    // Works on two bytes at once (bytes 0 and 2 here, 1 and 3 below), each in its own 16-bit lane
    // so products up to 255 * 255 do not spill; t + t / 256 + 128, then / 256, approximates / 255:
    // 255 * 255 = 65025 gives (65025 + 254 + 128) >> 8 = 255.
    uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    // The odd bytes' results are left in the high half of their lanes, where they already belong,
    // so masking is enough.
    x &= 0xff00ff00;
    return x | t;
}

} // namespace

// Premultiplied source-over blend of `image` at `at` onto `target`, limited to `clip` and the
// target. It returns false, drawing nothing, for formats it does not handle, and the caller then
// falls back to QPainter.
bool xarender::BlendImageOver(QImage& target, const QImage& image, const QPoint& at, const QRect& clip)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied ||
        (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied))
        return false;
    // Rows and columns of the area are target coordinates; subtracting `at` gives the image's own
    // row and column, so an image partly off the clip is read from its inner offset.
    const QRect area = QRect(at, image.size()).intersected(clip).intersected(target.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(image.constScanLine(y - at.y())) + (area.left() - at.x());
        auto* out = reinterpret_cast<uint32_t*>(target.scanLine(y)) + area.left();
        for (int x = 0; x < area.width(); ++x) {
            const uint32_t source = in[x];
            // Opaque pixels are copied and fully transparent ones (all zero when premultiplied)
            // skipped; the rest add the target scaled by 255 minus the source alpha: alpha 0x80
            // keeps 127 / 255 of the target.
            if (source >= 0xff000000)
                out[x] = source;
            else if (source != 0)
                out[x] = source + ByteMul(out[x], (~source) >> 24);
        }
    }
    return true;
}

CImagePainter::~CImagePainter()
{
    End();
}

// The device is kept even when the target is refused, so BeginScene and EndScene still reach it.
// Clipping starts as the whole target until SetViewport narrows it.
bool CImagePainter::Begin(QImage* target, xarender::IRenderDevice* device)
{
    End();
    m_device = device;
    if (!target || target->isNull())
        return false;
    // QPainter's raster engine paints on every format but this one.
    if (target->format() == QImage::Format_Indexed8)
        return false;
    m_target = target;
    m_clip = target->rect();
    return true;
}

// Made on the first draw of a frame, with the viewport's clip, and kept until End. It returns null
// when there is no target or QPainter could not begin, and every draw call then draws nothing.
QPainter* CImagePainter::Painter()
{
    if (!m_target)
        return nullptr;
    if (!m_painter) {
        m_painter.emplace(m_target);
        if (m_viewport)
            m_painter->setClipRect(*m_viewport);
    }
    return m_painter->isActive() ? &*m_painter : nullptr;
}

void CImagePainter::Touch(const QRect& bounds)
{
    // A pixel around for pens and filtered bitmaps.
    m_drawn.Add(bounds.normalized().adjusted(-2, -2, 2, 2).intersected(m_clip));
}

// Each End advances the frame count. A text last drawn in frame f is erased at the 61st End after
// it, when f + 60 < f + 61. The painter is destroyed here, which finishes its painting on the
// target.
void CImagePainter::End()
{
    m_drawn.Clear();
    {
        std::lock_guard lock(m_textLock);
        ++m_frame;
        std::erase_if(m_texts, [this](const auto& entry) { return entry.second.lastUsed + kKeepTextFrames < m_frame; });
    }
    m_painter.reset();
    m_viewport.reset();
    m_target = nullptr;
    m_device = nullptr;
}

// Ignored before Begin. The painter clips to the viewport itself, while m_clip, used by Touch and
// BlendImageOver, is the viewport cut to the target.
void CImagePainter::SetViewport(const XaRect& area)
{
    if (m_target) {
        m_viewport = QRect(area.left, area.top, area.Width(), area.Height());
        m_clip = m_viewport->intersected(m_target->rect());
        if (m_painter)
            m_painter->setClipRect(*m_viewport);
    }
}

// Each cache is cleared under its own lock. A still-selected fill whose bitmap is cleared is no
// longer found by FillPolygon, so polygons are filled with plain colour.
void CImagePainter::ReleaseResources()
{
    {
        std::lock_guard lock(m_fontLock);
        m_fonts.clear();
    }
    {
        std::lock_guard lock(m_fillLock);
        m_fillBitmaps.clear();
    }
    {
        std::lock_guard lock(m_textLock);
        m_texts.clear();
    }
    std::lock_guard lock(m_bitmapLock);
    m_bitmaps.clear();
}

void CImagePainter::BeginScene()
{
    if (m_device)
        m_device->BeginScene();
}

void CImagePainter::EndScene()
{
    if (m_device)
        m_device->EndScene();
}

// Alpha outside 0..255 is clamped, so 300 gives 255 and -5 gives 0.
QColor CImagePainter::ToQColor(COLORREF colour, int alpha)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF),
                  alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
}

// Looks in the Qt resources for ":/bitmaps/<id>.png", then ".bmp"; a null image means neither
// loaded.
QImage CImagePainter::LoadResourceBitmap(unsigned resourceId)
{
    const QString base = QStringLiteral(":/bitmaps/%1").arg(resourceId);
    QImage image(base + QStringLiteral(".png"));
    if (image.isNull())
        image = QImage(base + QStringLiteral(".bmp"));
    return image.isNull() ? QImage() : WithBlackTransparent(image);
}

// The caller holds the cache's lock. Failed loads are not cached, so an unknown id is loaded again
// on each call.
QImage CImagePainter::CachedBitmap(std::map<unsigned, QImage>& cache, unsigned resourceId)
{
    auto found = cache.find(resourceId);
    if (found != cache.end())
        return found->second;
    QImage image = LoadResourceBitmap(resourceId);
    if (!image.isNull())
        cache.emplace(resourceId, image);
    return image;
}

// Id 0 clears the selection; an id that cannot be loaded returns false and leaves the earlier
// selection in place.
bool CImagePainter::SelectFillBitmap(unsigned resourceId)
{
    std::lock_guard lock(m_fillLock);
    if (resourceId == 0) {
        m_selectedFill = 0;
        return true;
    }
    if (CachedBitmap(m_fillBitmaps, resourceId).isNull())
        return false;
    m_selectedFill = resourceId;
    return true;
}

void CImagePainter::DrawLine(const PainterPoint* a, const PainterPoint* b, COLORREF colour)
{
    if (!a || !b)
        return;
    const PainterPoint points[2] = {*a, *b};
    DrawLines(points, 2, colour);
}

// Aliased one-pixel lines, with no brush so the shape is not filled.
void CImagePainter::DrawLines(const PainterPoint* points, int count, COLORREF colour)
{
    if (!points || count < 2) {
        XAR_LOG("Invalid pt list for DrawLines.\n");
        return;
    }
    QPainter* painter = Painter();
    if (!painter)
        return;
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(ToQColor(colour), 1));
    painter->setBrush(Qt::NoBrush);
    const QPolygon polygon = ToPolygon(points, count);
    Touch(polygon.boundingRect());
    painter->drawPolyline(polygon);
}

// Closed by repeating the first point, so n points draw n + 1 joined lines.
void CImagePainter::DrawPolygon(const PainterPoint* points, int count, COLORREF colour)
{
    if (!points || count < 3) {
        XAR_LOG("Invalid pt list for DrawPolygon.\n");
        return;
    }
    std::vector<PainterPoint> closed(points, points + count);
    closed.push_back(points[0]);
    DrawLines(closed.data(), count + 1, colour);
}

void CImagePainter::FillPolygon(const PainterPoint* points, int count, COLORREF colour, int alpha)
{
    if (!points || count < 3) {
        XAR_LOG("Invalid pt list for FillPolygon.\n");
        return;
    }
    QPainter* painter = Painter();
    if (!painter)
        return;
    // The fill bitmap is copied out under the lock so that painting runs without holding it.
    QImage texture;
    {
        std::lock_guard lock(m_fillLock);
        if (m_selectedFill != 0) {
            auto found = m_fillBitmaps.find(m_selectedFill);
            if (found != m_fillBitmaps.end())
                texture = found->second;
        }
    }
    // Each triangle is drawn on its own, so overlapping fan triangles of a polygon that is not
    // simple are painted twice where they overlap.
    const std::vector<PainterPoint> triangles = TriangleList(points, count);
    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (texture.isNull()) {
        painter->setBrush(ToQColor(colour, alpha));
    } else {
        QBrush brush(ModulatedTexture(texture, colour, alpha));
        // One repeat of the bitmap is stretched to kFillTextureScale (about 16.7) pixels whatever
        // its size: a 32-pixel bitmap is scaled by about 0.52.
        brush.setTransform(
            QTransform::fromScale(kFillTextureScale / texture.width(), kFillTextureScale / texture.height()));
        painter->setBrush(brush);
    }
    Touch(ToPolygon(triangles.data(), int(triangles.size())).boundingRect());
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        painter->drawPolygon(ToPolygon(&triangles[i], 3));
    // A textured fill also gets its outline in the fill colour, drawn opaque.
    if (!texture.isNull())
        DrawPolygon(points, count, colour);
}

// Three points are returned as they are. Otherwise ear clipping is tried, then a fan from point 0:
// five points give (0,1,2), (0,2,3), (0,3,4).
std::vector<PainterPoint> CImagePainter::TriangleList(const PainterPoint* points, int count)
{
    if (count == 3)
        return std::vector<PainterPoint>(points, points + 3);
    std::vector<PainterPoint> triangles;
    if (EarClipTriangulate(points, count, triangles) && triangles.size() >= 4)
        return triangles;
    // Not a simple polygon: drawn as the device draws a fan from the first
    // point, overlaps and all.
    triangles.clear();
    for (int i = 1; i + 1 < count; ++i) {
        triangles.push_back(points[0]);
        triangles.push_back(points[i]);
        triangles.push_back(points[i + 1]);
    }
    return triangles;
}

// Lines pass through the right and bottom coordinates themselves, so the outline lies one pixel
// outside what FillRect covers.
void CImagePainter::DrawRect(const PainterRect* rect, COLORREF colour)
{
    if (!rect)
        return;
    const PainterPoint points[5] = {
        {rect->left, rect->top}, {rect->right, rect->top}, {rect->right, rect->bottom},
        {rect->left, rect->bottom}, {rect->left, rect->top},
    };
    DrawLines(points, 5, colour);
}

// Goes through FillPolygon, so a selected fill bitmap textures rectangles too.
void CImagePainter::FillRect(const PainterRect* rect, COLORREF colour, int alpha)
{
    if (!rect)
        return;
    const PainterPoint corners[4] = {
        {rect->left, rect->top}, {rect->right, rect->top}, {rect->right, rect->bottom}, {rect->left, rect->bottom}};
    FillPolygon(corners, 4, colour, alpha);
}

void CImagePainter::FillRects(const PainterRect* rects, int count, COLORREF colour, int alpha)
{
    if (!rects || count < 1) {
        XAR_LOG("Invalid rect list for FillRects.\n");
        return;
    }
    for (int i = 0; i < count; ++i)
        FillRect(&rects[i], colour, alpha);
}

// Fonts whose name is longer than kMaxFaceLength are refused. Points become pixels at 96 per inch,
// rounded: 11 pt gives (1056 + 36) / 72 = 15 pixels; sizes of zero or below give 1 pixel.
std::optional<QFont> CImagePainter::MakeFont(const RendererFontDesc& font)
{
    const size_t faceLength = strnlen(font.faceName, sizeof font.faceName);
    if (faceLength > kMaxFaceLength)
        return std::nullopt;
    QFont qfont(QString::fromUtf8(font.faceName, static_cast<int>(faceLength)));
    const int pixels = (font.size * kLogPixelsY + 36) / 72;
    qfont.setPixelSize(pixels > 0 ? pixels : 1);
    qfont.setBold(font.bold != 0);
    qfont.setItalic(font.italic != 0);
    qfont.setStyleStrategy(QFont::NoAntialias);
    return qfont;
}

namespace {

// A font's key in the font cache, into `key` (its memory kept from call to
// call: the render thread asks for a caption's font every tick).
void FontKey(const RendererFontDesc& font, std::string& key)
{
    // A key such as face "Arial", 12 pt, bold, not italic reads "Arial_12_1_0".
    key.assign(font.faceName, strnlen(font.faceName, sizeof font.faceName));
    for (const int value : {font.size, int(font.bold), int(font.italic)}) {
        key += '_';
        key += std::to_string(value);
    }
}

} // namespace

// The key is built outside the lock. Fonts that cannot be made are not cached and return nullopt
// on each call.
std::optional<QFont> CImagePainter::CachedFont(const RendererFontDesc& font, std::string& key)
{
    FontKey(font, key);
    std::lock_guard lock(m_fontLock);
    auto found = m_fonts.find(key);
    if (found != m_fonts.end())
        return found->second;
    std::optional<QFont> made = MakeFont(font);
    if (made)
        m_fonts.emplace(key, *made);
    return made;
}

QString CImagePainter::TextOf(const wchar_t* text, int length) const
{
    if (!text)
        return {};
    // A length below 1 means the text ends at its null character.
    const size_t count = length < 1 ? std::wcslen(text) : static_cast<size_t>(length);
    return QString::fromWCharArray(text, static_cast<qsizetype>(count));
}

// From the position to the target's bottom-right corner; with no target it has no size.
QRect CImagePainter::TextRect(const PainterPoint& position) const
{
    const int right = m_target ? m_target->width() : position.x;
    const int bottom = m_target ? m_target->height() : position.y;
    return QRect(QPoint(position.x, position.y), QPoint(right - 1, bottom - 1));
}

void CImagePainter::DrawText(const wchar_t* text, int length, const PainterPoint* position,
                             const RendererFontDesc* font, const RendererTextStyle* style)
{
    if (!text || !position || !font || !style)
        return;
    // The font's key and the painted text's key: their memory is kept from
    // call to call, since every pane's caption comes by every tick.
    thread_local std::string fontKey, key;
    const std::optional<QFont> qfont = CachedFont(*font, fontKey);
    if (!qfont) {
        XAR_LOG("D3DXFont can't be created.\n");
        return;
    }
    // Checked after the font, so a font that cannot be made is logged even without a target.
    if (!m_target)
        return;
    bool filled = false;
    {
        std::lock_guard lock(m_fillLock);
        filled = m_selectedFill != 0;
    }
    // Aliased glyphs in a translucent colour replace what lies under them
    // rather than blend with it, which a picture put down whole cannot
    // repeat; nor can it a box in a fill bitmap.
    if ((filled && style->backgroundAlpha > 0) || (style->textAlpha & 0xFF) != 0xFF) {
        if (QPainter* painter = Painter())
            DrawTextDirect(*painter, TextOf(text, length), *qfont, TextRect(*position), *style);
        return;
    }
    // The painted text's key: the characters, the font and the style.
    const size_t count = length < 1 ? std::wcslen(text) : static_cast<size_t>(length);
    // The key holds the raw wchar_t bytes, a zero separator, the font key, then six 32-bit style
    // words, so any change of text, font, colour, alpha or outline makes a new image.
    key.assign(reinterpret_cast<const char*>(text), count * sizeof(wchar_t));
    key += '\0';
    key += fontKey;
    for (uint32_t word : {uint32_t(style->textColour), uint32_t(style->outlineColour),
                          uint32_t(style->backgroundColour), style->textAlpha & 0xFF, style->backgroundAlpha,
                          uint32_t(style->outline)})
        key.append(reinterpret_cast<const char*>(&word), sizeof word);
    QImage image;
    QPoint offset;
    {
        std::lock_guard lock(m_textLock);
        auto found = m_texts.find(key);
        if (found == m_texts.end())
            found = m_texts.emplace(key, PaintText(TextOf(text, length), *qfont, *style)).first;
        found->second.lastUsed = m_frame;
        image = found->second.image;
        offset = found->second.offset;
    }
    // A null image (text with no extent) draws nothing and touches nothing.
    if (!image.isNull()) {
        const QPoint at = QPoint(position->x, position->y) + offset;
        Touch(QRect(at, image.size()));
        // Without a painter where it can: a painter allocates its state
        // when it starts, and the captions are most of what a tick draws.
        if (!xarender::BlendImageOver(*m_target, image, at, m_clip))
            if (QPainter* painter = Painter())
                painter->drawImage(at, image);
    }
}

namespace {

// The same flags lay out cached images, direct texts, line boxes and extents, so all of them place
// a text alike.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop;

// The background box of each line of a text laid out in `area`.
std::vector<QRect> LineBoxes(const QFontMetrics& metrics, const QRect& area, const QString& text)
{
    std::vector<QRect> boxes;
    int top = area.top();
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QRect measured = metrics.boundingRect(QRect(area.left(), top, area.width(), area.height()), kTextFlags, line);
        boxes.push_back(measured);
        top = measured.bottom() + 1;
    }
    return boxes;
}

// One-pixel offsets left, right, up and down, without diagonals, for the outline drawn under the
// text.
const QPoint kOutlineOffsets[4] = {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)};

} // namespace

// Lays the text out at the origin and keeps only its bounds, so the image can be put down at any
// position plus `offset`.
CImagePainter::PaintedText CImagePainter::PaintText(const QString& text, const QFont& font,
                                                    const RendererTextStyle& style)
{
    // Laid out from the origin in a room no caption fills.
    constexpr int kRoom = 16384;
    const QRect area(0, 0, kRoom, kRoom);
    const QFontMetrics metrics(font);
    // Grown by one pixel on each side for the outline's offsets, then joined with each line's
    // background box.
    QRect bounds = metrics.boundingRect(area, kTextFlags, text).adjusted(-1, -1, 1, 1);
    const std::vector<QRect> boxes = style.backgroundAlpha > 0 ? LineBoxes(metrics, area, text) : std::vector<QRect>{};
    for (const QRect& box : boxes)
        bounds = bounds.united(box);
    // Keeps the bounds inside the room plus the outline's pixel; an empty result gives a null
    // image and a zero offset.
    bounds = bounds.intersected(QRect(-1, -1, kRoom + 2, kRoom + 2));
    PaintedText painted;
    if (bounds.isEmpty())
        return painted;
    // The offset can be (-1, -1), so the outline's pixel above and left of the position is kept.
    painted.offset = bounds.topLeft();
    painted.image = QImage(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    painted.image.fill(Qt::transparent);
    QPainter painter(&painted.image);
    painter.translate(-bounds.topLeft());
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QRect& box : boxes)
        painter.fillRect(box, ToQColor(style.backgroundColour, static_cast<int>(style.backgroundAlpha)));
    if (style.outline) {
        painter.setPen(ToQColor(style.outlineColour));
        for (const QPoint& offset : kOutlineOffsets)
            painter.drawText(area.translated(offset), kTextFlags, text);
    }
    painter.setPen(ToQColor(style.textColour, static_cast<int>(style.textAlpha & 0xFF)));
    painter.drawText(area, kTextFlags, text);
    return painted;
}

// Draws on the frame's painter, so translucent aliased glyphs replace the pixels under them.
// Background boxes go through FillRect and so take the selected fill bitmap.
void CImagePainter::DrawTextDirect(QPainter& painter, const QString& text, const QFont& font, const QRect& area,
                                   const RendererTextStyle& style)
{
    painter.setFont(font);
    // Laid out by QPainter itself: anywhere in the channel's area.
    Touch(m_clip);
    if (style.backgroundAlpha > 0) {
        for (const QRect& measured : LineBoxes(QFontMetrics(font), area, text)) {
            const PainterRect box{measured.left(), measured.top(), measured.right() + 1, measured.bottom() + 1};
            FillRect(&box, style.backgroundColour, static_cast<int>(style.backgroundAlpha));
        }
    }
    if (style.outline) {
        painter.setPen(ToQColor(style.outlineColour));
        for (const QPoint& offset : kOutlineOffsets)
            painter.drawText(area.translated(offset), kTextFlags, text);
    }
    painter.setPen(ToQColor(style.textColour, static_cast<int>(style.textAlpha & 0xFF)));
    painter.drawText(area, kTextFlags, text);
}

// The text is measured in the target's size, or in a 16384-pixel room without a target. An empty
// measurement returns true and leaves `size` as it was.
bool CImagePainter::GetTextExtent(const wchar_t* text, int length, const RendererFontDesc* font, int size[2])
{
    if (!size || !font || !text)
        return false;
    std::string fontKey;
    const std::optional<QFont> qfont = CachedFont(*font, fontKey);
    if (!qfont)
        return false;
    const QFontMetrics metrics(*qfont);
    const QRect client(0, 0, m_target ? m_target->width() : 16384, m_target ? m_target->height() : 16384);
    const QRect measured = metrics.boundingRect(client, Qt::AlignLeft | Qt::AlignTop, TextOf(text, length));
    if (measured.isEmpty())
        return true;
    size[0] = measured.width();
    size[1] = measured.height();
    return true;
}

// Loads and caches the bitmap; `size` is written only when it loads.
void CImagePainter::PrepareBitmap(unsigned resourceId, int size[2])
{
    QImage bitmap;
    {
        std::lock_guard lock(m_bitmapLock);
        bitmap = CachedBitmap(m_bitmaps, resourceId);
    }
    if (size && !bitmap.isNull()) {
        size[0] = bitmap.width();
        size[1] = bitmap.height();
    }
}

// Scaled with smoothing to the rectangle, which is right- and bottom-exclusive as ToQRect makes
// it.
void CImagePainter::DrawBitmap(unsigned resourceId, const PainterRect* rect)
{
    if (!rect)
        return;
    QImage bitmap;
    {
        std::lock_guard lock(m_bitmapLock);
        bitmap = CachedBitmap(m_bitmaps, resourceId);
    }
    QPainter* painter = bitmap.isNull() ? nullptr : Painter();
    if (!painter)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    Touch(ToQRect(*rect));
    painter->drawImage(ToQRect(*rect), bitmap);
}

void CImagePainter::DrawGdiplusBitmap(const QImage* bitmap, const PainterRect* rect)
{
    if (!bitmap || bitmap->isNull() || !rect)
        return;
    QPainter* painter = Painter();
    if (!painter)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    Touch(ToQRect(*rect));
    // The caller's image is made black-transparent on every call; it is not cached.
    painter->drawImage(ToQRect(*rect), WithBlackTransparent(*bitmap));
}
