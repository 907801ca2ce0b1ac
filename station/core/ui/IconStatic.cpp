/*
 * Shows a bitmap at its own size and, on the first paint after SetBitmap, caches a copy with the
 * padlock background colour made transparent.
 */
#include "station/core/ui/IconStatic.h"

#include <QPainter>

#include "station/core/ui/SkinImage.h"
#include "station/core/ui/StationBitmaps.h"

CIconStatic::CIconStatic(QWidget* parent) : QWidget(parent) {}

void CIconStatic::SetBitmap(const QImage& bitmap)
{
    m_bitmap = bitmap;
    m_prepared = false;
    setFixedSize(bitmap.size());
}

void CIconStatic::paintEvent(QPaintEvent* /*event*/)
{
    // The conversion runs once per bitmap; SetBitmap clears the flag so the next paint redoes it.
    if (!m_prepared) {
        m_image = WithColourTransparent(m_bitmap, StationBitmaps::kPadlockBackground.rgb());
        m_prepared = true;
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_image);
}
