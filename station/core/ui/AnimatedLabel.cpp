/*
 * Draws a text over a background picture and runs a timer that steps an offset while the text is
 * too long for the label.
 */
#include "station/core/ui/AnimatedLabel.h"

#include <QApplication>
#include <QPainter>
#include <QTimerEvent>

CAnimatedLabel::CAnimatedLabel(QWidget* parent) : CBitmapBtn(parent), m_labelFont(QApplication::font()) {}

void CAnimatedLabel::RestartAnimation()
{
    m_timer.stop();
    // Measured in the window's own font, not the label's.
    const int widthOfW = fontMetrics().horizontalAdvance(QLatin1Char('W'));
    // Twice the width in W advances: a 100-pixel label with a 10-pixel W gives 20, so a
    // 25-character text starts the timer; a zero advance gives 0.
    m_capacity = widthOfW > 0 ? (2 * width()) / widthOfW : 0;
    if (m_capacity < static_cast<int>(QString::fromStdString(m_text).size()))
        m_timer.start(kAnimationIntervalMs, this);
    m_offset = 0;
    update();
}

void CAnimatedLabel::timerEvent(QTimerEvent* event)
{
    // Other timers belong to the base class.
    if (event->timerId() != m_timer.timerId()) {
        CBitmapBtn::timerEvent(event);
        return;
    }
    ++m_offset;
    // The offset runs from 0 through the text's length, then wraps: 25 characters give 0 to 25,
    // then 0.
    if (m_offset > static_cast<int>(QString::fromStdString(m_text).size()))
        m_offset = 0;
    update();
}

void CAnimatedLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (!m_background.isNull())
        painter.drawImage(QPoint(0, 0), m_background, QRect(QPoint(0, 0), size()));
    const Qt::Alignment horizontal = m_alignment == kAlignCenter  ? Qt::AlignHCenter
                                     : m_alignment == kAlignRight ? Qt::AlignRight
                                                                  : Qt::AlignLeft;
    painter.setFont(m_labelFont);
    painter.setPen(m_color);
    painter.drawText(rect(), static_cast<int>(horizontal | Qt::AlignTop), QString::fromStdString(m_text));
}
