/*
 * Paints a slider from pictures: the channel is split at the thumb centre, with the "passed"
 * picture before it and the normal one after, and the thumb is drawn on top. `PosToPixel` and
 * `PixelToPos` convert between a position and a thumb centre over `Span()`, which is the channel
 * length between the margins less one thumb length. A left press starts a drag and records where
 * on the thumb it was taken. Moves call `DragTo`, which keeps the centre inside the margins and
 * converts it back to a position, and a release stops the drag. `SetChannel` and `SetThumb` read
 * sizes from the pictures, so they must follow the picture setters.
 */
#include "station/core/ui/BitmapSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "station/core/ui/MemDC.h"
#include "station/core/ui/SkinImage.h"

namespace {

const QRgb kThumbKeyColour = qRgb(255, 0, 255);

// The masked form of a thumb picture: its magenta pixels let the channel
// show through.
QImage KeyedOut(const QImage& picture)
{
    // A null picture, or one that already has alpha, is returned as it is.
    if (picture.isNull() || picture.hasAlphaChannel())
        return picture;
    return WithColourTransparent(picture, kThumbKeyColour);
}

} // namespace

CBitmapSlider::CBitmapSlider(QWidget* parent) : QWidget(parent)
{
    // Clicking gives the slider focus, so it then receives the arrow keys that `keyPressEvent`
    // swallows.
    setFocusPolicy(Qt::ClickFocus);
}

void CBitmapSlider::SetPos(int pos)
{
    // Out-of-range input is pinned: in range 0–100, `SetPos(150)` gives 100.
    m_pos = std::clamp(pos, m_min, m_max);
    update();
}

void CBitmapSlider::SetRange(int minimum, int maximum)
{
    m_min = minimum;
    // The maximum never falls below the minimum: `SetRange(50, 10)` gives 50–50.
    m_max = std::max(minimum, maximum);
    // Re-clamps the position but does not call `update()`.
    m_pos = std::clamp(m_pos, m_min, m_max);
}

void CBitmapSlider::SetMargins(int left, int top, int right, int bottom)
{
    m_marginLeft = left;
    m_marginTop = top;
    m_marginRight = right;
    m_marginBottom = bottom;
}

void CBitmapSlider::SetChannelPictures(const QImage& normal, const QImage& passed, const QImage& disabled)
{
    m_channel = normal;
    m_channelPassed = passed;
    m_channelDisabled = disabled;
}

void CBitmapSlider::SetThumbPictures(const QImage& normal, const QImage& dragging, const QImage& disabled)
{
    m_thumb = normal;
    m_thumbDragging = dragging;
    m_thumbDisabled = disabled;
}

void CBitmapSlider::SetChannel()
{
    m_channelWidth = m_channel.width();
    m_channelHeight = m_channel.height();
    // The widget takes exactly the channel picture's size.
    resize(m_channelWidth, m_channelHeight);
}

void CBitmapSlider::SetThumb()
{
    // Sizes are read before keying out; a null picture gives zero sizes.
    m_thumbWidth = m_thumb.width();
    m_thumbHeight = m_thumb.height();
    m_thumb = KeyedOut(m_thumb);
    m_thumbDragging = KeyedOut(m_thumbDragging);
    m_thumbDisabled = KeyedOut(m_thumbDisabled);
}

int CBitmapSlider::PosToPixel(int pos) const
{
    // For example, with channel width 125, thumb width 10 and margins 5 and 5: `Start` is 5, `End`
    // is 120 and `Span` is 105. Position 50 in 0–100 gives 5 + 5 + trunc(0.5 * 105) = 62.
    const int half = ThumbLength() / 2;
    // An empty range would divide by zero, so the thumb stays at the start.
    if (m_max == m_min)
        return half + Start();
    const double share = static_cast<double>(pos - m_min) / (m_max - m_min);
    return half + Start() + static_cast<int>(std::trunc(share * Span()));
}

int CBitmapSlider::PixelToPos(int pixel) const
{
    // A channel no longer than the thumb has nowhere to move it.
    if (Span() <= 0)
        return m_min;
    // With the sizes above, pixel 31 gives (31 − 5 − 5) / 105 = 0.2, which is position 20.
    const double share = static_cast<double>(pixel - ThumbLength() / 2 - Start()) / Span();
    return static_cast<int>(std::trunc(share * (m_max - m_min) + m_min));
}

const QImage& CBitmapSlider::CurrentThumb() const
{
    return m_dragging ? m_thumbDragging : m_thumb;
}

void CBitmapSlider::paintEvent(QPaintEvent* /*event*/)
{
    QPainter target(this);
    const QRect channel(0, 0, m_channelWidth, m_channelHeight);
    // Drawing goes through CMemDC's painter over the channel rectangle, with the window colour as
    // its background.
    CMemDC memory(target, channel, palette().color(QPalette::Window));
    QPainter& painter = memory.Painter();
    const int p = PosToPixel(m_pos);
    if (m_vertical) {
        const QRect rest(0, p, m_channelWidth, m_channelHeight - p);
        const QRect passed(0, 0, m_channelWidth, p);
        // Source and target rectangles are the same, so each picture's part lands where it sits in
        // the picture.
        painter.drawImage(rest, m_channel, rest);
        painter.drawImage(passed, m_channelPassed, passed);
    } else {
        const QRect rest(p, 0, m_channelWidth - p, m_channelHeight);
        const QRect passed(0, 0, p, m_channelHeight);
        painter.drawImage(rest, m_channel, rest);
        painter.drawImage(passed, m_channelPassed, passed);
    }
    const QImage& thumb = CurrentThumb();
    const int half = ThumbLength() / 2;
    // Centred on `p` along the slider, and set in by the left or top margin across it.
    const QPoint corner = m_vertical ? QPoint(m_marginLeft, p - half) : QPoint(p - half, m_marginTop);
    painter.drawImage(QRect(corner, QSize(m_thumbWidth, m_thumbHeight)), thumb,
                      QRect(0, 0, m_thumbWidth, m_thumbHeight));
}

void CBitmapSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_dragging = true;
    // A press on the thumb keeps the pointer where it took the thumb; a
    // press beside it brings the thumb's centre under the pointer.
    const int distance = Along(event->position().toPoint()) - PosToPixel(m_pos);
    // With thumb width 10 and its centre at 62, a press at 65 keeps an offset of 3, while a press
    // at 80 is beyond half the thumb, so the offset is 0 and the centre jumps to 80.
    m_dragOffset = std::abs(distance) <= ThumbLength() / 2 ? distance : 0;
    update();
}

void CBitmapSlider::DragTo(const QPoint& point)
{
    if (!m_dragging)
        return;
    // The centre is kept half a thumb inside each margin, which is 10–115 in the example above.
    const int low = Start() + ThumbLength() / 2;
    const int high = End() - ThumbLength() / 2;
    int centre = Along(point) - m_dragOffset;
    if (m_vertical)
        centre = std::max(std::min(centre, high), low);
    else
        centre = std::min(std::max(centre, low), high);
    // A move that leaves the centre where it is causes no repaint.
    if (centre != PosToPixel(m_pos)) {
        // The clamp keeps any pixel rounding from leaving the range.
        m_pos = std::clamp(PixelToPos(centre), m_min, m_max);
        update();
    }
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event)
{
    DragTo(event->position().toPoint());
}

void CBitmapSlider::StopDragging()
{
    m_dragging = false;
    update();
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the left button's release ends the drag.
    if (event->button() == Qt::LeftButton)
        StopDragging();
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event)
{
    // The slider keeps the arrow keys from the dialog's focus navigation but
    // does nothing with them.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        event->accept();
        return;
    default:
        // Other keys go on to the parent.
        event->ignore();
    }
}
