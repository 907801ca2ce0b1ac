#pragma once
// Pictures of the skin: decoding, cutting, drawing, and the outline a
// picture gives a window.
#include <QImage>
#include <QRegion>
#include <string>

class QPainter;

// A ".bmp" file's bytes as a 24-bit opaque picture (transparent pixels over
// black); false when they do not decode.
bool DecodeSkinBitmap(const std::string& bytes, QImage& image);

// An image file by its extension (case-sensitive): ".bmp" must decode;
// ".png" keeps its own format (alpha included) and counts as loaded even
// when unreadable, leaving an empty picture; any other extension loads
// nothing and counts as loaded.
bool LoadImageFile(const std::string& path, QImage& image);

// `target` becomes the `rect` part of `source`; left alone when the source
// is empty.
void CropBitmap(QImage& target, const QImage& source, const QRect& rect);

// Draws the top-left part of `image` of `rect`'s size onto `rect`.
void DrawBitmap(QPainter& painter, const QImage& image, const QRect& rect);

// The picture with every pixel of `colour` (alpha not counted) made fully
// transparent.
QImage WithColourTransparent(const QImage& picture, QRgb colour);

// The region of the picture's pixels that are not white (blue, green and red
// all 255; alpha does not count), built from one-pixel-high runs. False for
// an empty picture; a picture without any other pixel gives an empty region.
bool BitmapToRegion(const QImage& image, QRegion& region);
