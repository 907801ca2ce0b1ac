#pragma once
// A picture that shows its normal or its disabled form with the window's
// enabled state.
#include <QImage>
#include <QWidget>

class CBitmapStatic : public QWidget {
    Q_OBJECT

public:
    explicit CBitmapStatic(QWidget* parent = nullptr);

    void SetPictures(const QImage& normal, const QImage& disabled);
    const QImage& NormalPicture() const { return m_normal; }
    const QImage& DisabledPicture() const { return m_disabled; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_normal;
    QImage m_disabled;
};
