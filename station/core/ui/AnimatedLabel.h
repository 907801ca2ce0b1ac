#pragma once
// A text on a picture background. When the text is longer than the label can
// hold a timer runs and advances an offset; the whole text is always drawn
// at its aligned place, top-aligned, breaking only at line breaks.
#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <string>

#include "station/core/ui/BitmapBtn.h"

class CAnimatedLabel : public CBitmapBtn {
    Q_OBJECT

public:
    // Text-drawing alignments as the skin names them.
    enum Alignment { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };
    static constexpr int kAnimationIntervalMs = 150;

    explicit CAnimatedLabel(QWidget* parent = nullptr);

    void SetLabelText(const std::string& text) { m_text = text; }
    const std::string& LabelText() const { return m_text; }
    void SetTextColor(const QColor& color) { m_color = color; }
    const QColor& TextColor() const { return m_color; }
    void SetAlignment(Alignment alignment) { m_alignment = alignment; }
    Alignment TextAlignment() const { return m_alignment; }
    void SetBackground(const QImage& background) { m_background = background; }
    const QImage& Background() const { return m_background; }
    void SetLabelFont(const QFont& font) { m_labelFont = font; }
    const QFont& LabelFont() const { return m_labelFont; }

    // Measures the label and starts or stops its timer: it runs when the
    // text has more characters than twice the label's width holds of "W"
    // in the window's own font.
    void RestartAnimation();

    bool IsAnimating() const { return m_timer.isActive(); }
    int Capacity() const { return m_capacity; }
    int Offset() const { return m_offset; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    std::string m_text;
    QColor m_color = Qt::white;
    Alignment m_alignment = kAlignLeft;
    QImage m_background;
    QFont m_labelFont;
    QBasicTimer m_timer;
    int m_offset = 0;
    int m_capacity = 0;
};
