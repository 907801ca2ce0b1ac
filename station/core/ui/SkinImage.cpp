/*
 * Turns skin pictures into opaque RGB32 images, cuts and draws parts of them, keys out one colour,
 * and derives a window region from a picture's non-white pixels. Both decoding paths, from bytes
 * and from a ".bmp" file, go through OpaqueOverBlack, so later steps see straight colour with no
 * alpha. BitmapToRegion scans each row into one-pixel-high runs and hands them to FlushRuns in
 * blocks of kRectsPerBlock; FlushRuns unites each block into the region and empties the run list
 * for the next block.
 */
#include "station/core/ui/SkinImage.h"

#include <QPainter>
#include <vector>

#include "station/core/ui/SkinFields.h"

namespace {

// Runs are gathered and united with the result in blocks, so a large mask
// never builds one huge rectangle list.
constexpr size_t kRectsPerBlock = 2000;

QImage OpaqueOverBlack(const QImage& decoded)
{
    // A picture without alpha only changes format. One with alpha is blended over black, so a
    // transparent pixel becomes black and does not keep whatever colour it hid.
    if (!decoded.hasAlphaChannel())
        return decoded.convertToFormat(QImage::Format_RGB32);
    QImage opaque(decoded.size(), QImage::Format_RGB32);
    // The black fill is the base that the default source-over drawing blends onto; a new RGB32
    // image holds undefined pixels until it is filled.
    opaque.fill(Qt::black);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, decoded);
    return opaque;
}

bool IsWhite(QRgb pixel)
{
    // Only the three colour channels are tested, so a fully transparent white pixel still counts
    // as white.
    return qRed(pixel) == 255 && qGreen(pixel) == 255 && qBlue(pixel) == 255;
}

void FlushRuns(std::vector<QRect>& runs, QRegion& region)
{
    if (runs.empty())
        return;
    // The runs are one pixel high, sorted by row then column, and never touch
    // (a white pixel lies between two runs of a row): the form setRects takes.
    QRegion block;
    block.setRects(runs.data(), static_cast<int>(runs.size()));
    // Each block is merged with what earlier blocks gave. Clearing the runs afterwards lets the
    // next block start empty.
    region = region.united(block);
    runs.clear();
}

} // namespace

bool DecodeSkinBitmap(const std::string& bytes, QImage& image)
{
    QImage decoded;
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    if (!decoded.loadFromData(data, static_cast<int>(bytes.size()), "BMP") || decoded.isNull())
        return false;
    image = OpaqueOverBlack(decoded);
    return true;
}

bool LoadImageFile(const std::string& path, QImage& image)
{
    // The picture is emptied first, so a failed ".bmp", an unreadable ".png" or an unknown
    // extension all leave an empty picture behind.
    image = QImage();
    const std::string extension = GetFileExtension(path);
    if (extension == ".bmp") {
        QImage decoded;
        if (!decoded.load(QString::fromStdString(path), "BMP") || decoded.isNull())
            return false;
        image = OpaqueOverBlack(decoded);
        return true;
    }
    if (extension == ".png")
        image.load(QString::fromStdString(path), "PNG");
    return true;
}

void CropBitmap(QImage& target, const QImage& source, const QRect& rect)
{
    if (source.isNull())
        return;
    target = source.copy(rect);
}

void DrawBitmap(QPainter& painter, const QImage& image, const QRect& rect)
{
    if (image.isNull())
        return;
    // The source rectangle always starts at the image's origin, so only its top-left part of
    // `rect`'s size is drawn, at `rect`'s corner.
    painter.drawImage(rect.topLeft(), image, QRect(0, 0, rect.width(), rect.height()));
}

QImage WithColourTransparent(const QImage& picture, QRgb colour)
{
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    // The mask keeps red, green and blue and drops alpha. For example, colour 0xFFFF00FF matches
    // every pixel whose low 24 bits are 0xFF00FF; each match is set to 0, which is fully
    // transparent black.
    const QRgb key = colour & 0x00FFFFFF;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if ((row[x] & 0x00FFFFFF) == key)
                row[x] = 0;
    }
    return keyed;
}

bool BitmapToRegion(const QImage& image, QRegion& region)
{
    region = QRegion();
    if (image.isNull())
        return false;
    // Straight (not premultiplied) colour values, whatever the picture's
    // alpha: only blue, green and red decide.
    const QImage pixels = image.format() == QImage::Format_RGB32 ? image
                                                                 : image.convertToFormat(QImage::Format_ARGB32);
    std::vector<QRect> runs;
    runs.reserve(kRectsPerBlock);
    // Example row "white, dark, dark, white, dark" gives the runs (1, y, 2, 1) and (4, y, 1, 1).
    // Rows go top to bottom and runs within a row go left to right, which is the order that
    // setRects needs.
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        int x = 0;
        while (x < pixels.width()) {
            if (IsWhite(row[x])) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < pixels.width() && !IsWhite(row[x]))
                ++x;
            runs.emplace_back(start, y, x - start, 1);
            // Flushing at 2000 runs keeps every setRects call bounded, whatever the picture's
            // size.
            if (runs.size() == kRectsPerBlock)
                FlushRuns(runs, region);
        }
    }
    // This last flush handles the leftover runs. An all-white picture gives no runs, so the region
    // stays empty but the call still returns true.
    FlushRuns(runs, region);
    return true;
}
