/*
 * Paints into an off-screen image the size of the rectangle, at least one pixel, and copies it to
 * the target on destruction.
 */
#include "station/core/ui/MemDC.h"

CMemDC::CMemDC(QPainter& target, const QRect& rect, const QColor& background)
    : m_target(target), m_rect(rect.normalized()),
      m_buffer(m_rect.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied)
{
    m_buffer.fill(background);
    m_painter.begin(&m_buffer);
    m_painter.translate(-m_rect.topLeft());
}

CMemDC::~CMemDC()
{
    m_painter.end();
    // The buffer's painter ends before the copy, and an empty rectangle copies nothing.
    if (!m_rect.isEmpty())
        m_target.drawImage(m_rect.topLeft(), m_buffer);
}
