/*
 * Draws the dialogs' small pictures at run time with QPainter. The 16-pixel check mark and cross
 * start from a transparent blank and get a single antialiased, round-capped stroke; their lit form
 * differs only in a brighter colour. The 48-pixel keys-and-padlock picture is drawn opaque on
 * kPadlockBackground.
 */
#include "station/core/ui/StationBitmaps.h"

#include <QPainter>
#include <QPainterPath>

namespace StationBitmaps {

namespace {

constexpr int kIconSize = 16;

QImage Blank(int size)
{
    // The transparent fill means only the stroked pixels show on the button.
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    return picture;
}

void Stroke(QImage& picture, const QPainterPath& path, const QColor& colour, qreal width)
{
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

} // namespace

QImage CheckMark(bool hot)
{
    QImage picture = Blank(kIconSize);
    QPainterPath path;
    // Coordinates are pixels of the 16-pixel square: the stroke goes from (3, 8.5) down to (6.5,
    // 12), then up to (13, 4).
    path.moveTo(3, 8.5);
    path.lineTo(6.5, 12);
    path.lineTo(13, 4);
    Stroke(picture, path, hot ? QColor(0, 170, 40) : QColor(0, 120, 30), 2.4);
    return picture;
}

QImage Cross(bool hot)
{
    QImage picture = Blank(kIconSize);
    QPainterPath path;
    path.moveTo(4, 4);
    path.lineTo(12, 12);
    // moveTo starts a second stroke without joining it to the first, which gives two separate
    // diagonals.
    path.moveTo(12, 4);
    path.lineTo(4, 12);
    Stroke(picture, path, hot ? QColor(230, 30, 30) : QColor(170, 20, 20), 2.4);
    return picture;
}

QImage KeysAndPadlock()
{
    QImage picture(48, 48, QImage::Format_RGB32);
    picture.fill(kPadlockBackground);
    QPainter painter(&picture);
    // With antialiasing off, no edge pixel is blended, so the background stays exactly
    // kPadlockBackground for the control that shows that grey as transparent.
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The padlock: shackle and body.
    painter.setPen(QPen(QColor(90, 90, 96), 4));
    painter.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree, so 0 to 180 * 16 draws the upper half of the
    // ellipse as the shackle.
    painter.drawArc(QRect(8, 4, 20, 22), 0, 180 * 16);
    painter.drawLine(8, 15, 8, 20);
    painter.drawLine(28, 15, 28, 20);
    painter.setPen(QPen(QColor(120, 84, 10), 1));
    painter.setBrush(QColor(222, 170, 40));
    painter.drawRect(QRect(4, 20, 28, 22));
    painter.setBrush(QColor(60, 40, 10));
    painter.drawEllipse(QRect(15, 27, 6, 6));
    painter.drawRect(QRect(17, 31, 2, 6));

    // The key: bow, shank and bit.
    painter.setPen(QPen(QColor(70, 70, 76), 1));
    painter.setBrush(QColor(180, 184, 190));
    painter.drawEllipse(QRect(30, 26, 14, 14));
    // The hole in the bow is painted in the background grey, so it shows as transparent too.
    painter.setBrush(kPadlockBackground);
    painter.drawEllipse(QRect(35, 31, 4, 4));
    painter.setBrush(QColor(180, 184, 190));
    painter.drawRect(QRect(35, 39, 4, 8));
    painter.drawRect(QRect(39, 42, 4, 2));
    painter.drawRect(QRect(39, 45, 3, 2));
    return picture;
}

} // namespace StationBitmaps
