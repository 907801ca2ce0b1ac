/*
 * Paints the normal picture when enabled and the disabled one otherwise, cropped to the widget's
 * size; a null picture leaves the widget unpainted.
 */
#include "station/core/ui/BitmapStatic.h"

#include <QPainter>

CBitmapStatic::CBitmapStatic(QWidget* parent) : QWidget(parent) {}

void CBitmapStatic::SetPictures(const QImage& normal, const QImage& disabled)
{
    m_normal = normal;
    m_disabled = disabled;
}

void CBitmapStatic::paintEvent(QPaintEvent* /*event*/)
{
    const QImage& picture = isEnabled() ? m_normal : m_disabled;
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture, QRect(QPoint(0, 0), size()));
}
