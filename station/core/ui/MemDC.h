#pragma once
// A memory surface over one rectangle of a painter's target: the slider
// composes channel and thumb in it, and the finished picture goes to the
// target in one step when the object ends, so nothing flickers.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

class CMemDC {
public:
    // Starts filled with `background`; drawing uses the target's coordinates.
    CMemDC(QPainter& target, const QRect& rect, const QColor& background);
    ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    QPainter& Painter() { return m_painter; }

private:
    QPainter& m_target;
    QRect m_rect;
    QImage m_buffer;
    QPainter m_painter;
};
