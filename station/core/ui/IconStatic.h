#pragma once
// A picture control that draws its bitmap with one colour, RGB(212, 208,
// 200), left out, so the dialog's own background shows there.
#include <QImage>
#include <QWidget>

class CIconStatic : public QWidget {
    Q_OBJECT

public:
    explicit CIconStatic(QWidget* parent = nullptr);

    // The bitmap the control shows; its size is the control's.
    void SetBitmap(const QImage& bitmap);
    // True once the first paint has made the see-through picture.
    bool IsPrepared() const { return m_prepared; }
    const QImage& Prepared() const { return m_image; }

    QSize sizeHint() const override { return m_bitmap.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_bitmap;
    QImage m_image;
    bool m_prepared = false;
};
