#pragma once
// A slider drawn from pictures: a channel (its part before the thumb drawn
// from the "passed" picture) and a thumb that the user drags with the mouse
// over the range 0 to 100. It takes no keyboard input.
#include <QImage>
#include <QWidget>

class CBitmapSlider : public QWidget {
    Q_OBJECT

public:
    explicit CBitmapSlider(QWidget* parent = nullptr);

    int Pos() const { return m_pos; }
    void SetPos(int pos);
    void SetRange(int minimum, int maximum);
    bool IsVertical() const { return m_vertical; }
    void SetVertical(bool vertical) { m_vertical = vertical; }
    void SetMargins(int left, int top, int right, int bottom);
    bool IsDragging() const { return m_dragging; }

    void SetChannelPictures(const QImage& normal, const QImage& passed, const QImage& disabled);
    void SetThumbPictures(const QImage& normal, const QImage& dragging, const QImage& disabled);
    // Channel size from the normal channel picture; the window takes it.
    void SetChannel();
    // Thumb size from the normal thumb picture. A thumb picture without an
    // alpha channel shows its magenta (255, 0, 255) pixels as transparent.
    void SetThumb();

    // Thumb centre along the slider for a position, and the position for a
    // thumb centre (floating point, truncated toward zero).
    int PosToPixel(int pos) const;
    int PixelToPos(int pixel) const;

    int ThumbWidth() const { return m_thumbWidth; }
    // The picture the thumb is drawn with now (the dragging one while dragging).
    const QImage& CurrentThumb() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // The thumb follows the pointer while dragging.
    void DragTo(const QPoint& point);
    void StopDragging();

private:
    int Start() const { return m_vertical ? m_marginTop : m_marginLeft; }
    int End() const { return m_vertical ? m_channelHeight - m_marginBottom : m_channelWidth - m_marginRight; }
    int ThumbLength() const { return m_vertical ? m_thumbHeight : m_thumbWidth; }
    int Span() const { return End() - ThumbLength() - Start(); }
    int Along(const QPoint& point) const { return m_vertical ? point.y() : point.x(); }

    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    int m_channelWidth = 0;
    int m_channelHeight = 0;
    int m_thumbWidth = 0;
    int m_thumbHeight = 0;
    int m_marginLeft = 0;
    int m_marginTop = 0;
    int m_marginRight = 0;
    int m_marginBottom = 0;
    int m_dragOffset = 0;
    bool m_vertical = false;
    bool m_dragging = false;
    QImage m_channel;
    QImage m_channelPassed;
    QImage m_channelDisabled;
    QImage m_thumb;
    QImage m_thumbDragging;
    QImage m_thumbDisabled;
};
