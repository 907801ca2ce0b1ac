/*
 * Draws a bar from a background picture and a fill picture cut to the value's share of the bar,
 * and lets a left-button press and drag set that value. A press sets the value at the pointer and
 * starts a drag. Each move updates the base button's hover state first and changes the value only
 * while the bar is hovered and a drag is on. A left release ends the drag. Painting reads only
 * `m_value` and the two pictures.
 */
#include "station/core/ui/BitmapProgress.h"

#include <QMouseEvent>
#include <QPainter>

CBitmapProgress::CBitmapProgress(QWidget* parent) : CBitmapBtn(parent) {}

void CBitmapProgress::SetPictures(const QImage& background, const QImage& fill)
{
    m_background = background;
    m_fill = fill;
}

void CBitmapProgress::SetValue(int percent)
{
    m_value = percent;
    update();
}

int CBitmapProgress::ValueAt(const QPoint& point) const
{
    const int length = m_vertical ? height() : width();
    if (length <= 0)
        return 0;
    // Uses integer arithmetic: on a bar 200 wide, a press at x = 50 gives 50 * 100 / 200 = 25.
    return (m_vertical ? point.y() : point.x()) * 100 / length;
}

void CBitmapProgress::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (!m_background.isNull())
        painter.drawImage(QPoint(0, 0), m_background, QRect(QPoint(0, 0), size()));
    if (m_fill.isNull())
        return;
    // The fill is cropped, not stretched. At value 25 on a 200 × 20 bar the fill picture's left 50
    // × 20 part is drawn; a vertical bar takes the top part instead.
    const QSize filled = m_vertical ? QSize(width(), height() * m_value / 100)
                                    : QSize(width() * m_value / 100, height());
    // At value 0 one side is zero and nothing of the fill is drawn.
    if (filled.width() > 0 && filled.height() > 0)
        painter.drawImage(QPoint(0, 0), m_fill, QRect(QPoint(0, 0), filled));
}

void CBitmapProgress::mousePressEvent(QMouseEvent* event)
{
    // No button press handling follows: the bar never shows a pushed look.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // The value jumps on the press itself, so a click without moving sets it.
    m_value = ValueAt(event->position().toPoint());
    m_dragging = true;
    update();
}

void CBitmapProgress::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint point = event->position().toPoint();
    // Runs before the check below, so hover reflects this move's point.
    TrackHover(point, event->buttons());
    // Leaving the bar drops the hover, so moves outside it never set a value.
    if (IsHovered() && m_dragging) {
        m_value = ValueAt(point);
        update();
    }
}

void CBitmapProgress::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Releasing any other button leaves a left drag running.
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}
