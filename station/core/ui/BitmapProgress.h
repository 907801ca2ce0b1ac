#pragma once
// A progress bar drawn from a background and a fill picture; the user sets
// its value in per cent by pressing and dragging along it.
#include "station/core/ui/BitmapBtn.h"

class CBitmapProgress : public CBitmapBtn {
    Q_OBJECT

public:
    explicit CBitmapProgress(QWidget* parent = nullptr);

    void SetPictures(const QImage& background, const QImage& fill);
    const QImage& FillPicture() const { return m_fill; }

    // Vertical bars fill from the top along their height.
    bool IsVertical() const { return m_vertical; }
    void SetVertical(bool vertical) { m_vertical = vertical; }
    bool IsDragging() const { return m_dragging; }
    int Value() const { return m_value; }
    void SetValue(int percent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    void StopDragging() { m_dragging = false; }

private:
    // Per cent of the bar's length at `point` (integer, truncated).
    int ValueAt(const QPoint& point) const;

    QImage m_background;
    QImage m_fill;
    bool m_vertical = false;
    bool m_dragging = false;
    int m_value = 0;
};
