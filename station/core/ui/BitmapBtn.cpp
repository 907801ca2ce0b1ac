#include "station/core/ui/BitmapBtn.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

CBitmapBtn::CBitmapBtn(QWidget* parent) : QAbstractButton(parent)
{
    // Skinned buttons are driven by the mouse only: no tab stop, no focus
    // frame, the hand cursor over them.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

void CBitmapBtn::SetToolTipText(const std::string& text)
{
    setToolTip(QString::fromStdString(text));
}

void CBitmapBtn::SetPictures(QImage normal, QImage hover, QImage down, QImage disabled)
{
    m_normal = std::move(normal);
    m_hover = std::move(hover);
    m_down = std::move(down);
    m_disabled = std::move(disabled);
}

void CBitmapBtn::SetShapeRegion(const QRegion& region)
{
    setMask(region);
    m_hasShape = true;
}

const QImage& CBitmapBtn::CurrentPicture() const
{
    if (!isEnabled())
        return m_disabled;
    if (m_toggle)
        return m_on ? m_down : m_normal;
    if (m_radio) {
        if (m_on)
            return m_down;
        return m_hovered ? m_hover : m_normal;
    }
    if (isDown())
        return m_down;
    return m_hovered ? m_hover : m_normal;
}

void CBitmapBtn::paintEvent(QPaintEvent* /*event*/)
{
    // A shaped button is clipped to its outline by its mask.
    QPainter painter(this);
    const QImage& picture = CurrentPicture();
    if (!picture.isNull())
        painter.drawImage(QPoint(0, 0), picture, QRect(QPoint(0, 0), size()));
}

bool CBitmapBtn::IsOverButton(const QPoint& point) const
{
    return m_hasShape ? mask().contains(point) : rect().contains(point);
}

void CBitmapBtn::SetHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
}

void CBitmapBtn::TrackHover(const QPoint& point, Qt::MouseButtons buttons)
{
    const bool leftHeld = (buttons & Qt::LeftButton) != 0;
    if (leftHeld && !m_hovered)
        return;
    if (IsOverButton(point)) {
        // Only the program that has the active window lights its buttons up.
        if (QApplication::activeWindow() != nullptr)
            SetHovered(true);
        return;
    }
    SetHovered(false);
}

void CBitmapBtn::ClearHover()
{
    SetHovered(false);
}

void CBitmapBtn::mouseMoveEvent(QMouseEvent* event)
{
    QAbstractButton::mouseMoveEvent(event);
    TrackHover(event->position().toPoint(), event->buttons());
    // The control handled the move; it does not reach the dialog's face.
    event->accept();
}

void CBitmapBtn::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    SetHovered(false);
}

void CBitmapBtn::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    ClearHover();
}
