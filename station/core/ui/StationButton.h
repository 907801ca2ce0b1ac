#pragma once
// The buttons of the station's small dialogs: flat until the pointer is over
// them, when their text turns blue (RGB 0, 0, 255) and their picture, if
// they have one, lights up.
#include <QImage>
#include <QPushButton>

class CStationButton : public QPushButton {
    Q_OBJECT

public:
    explicit CStationButton(const QString& text, QWidget* parent = nullptr);

    // The button's picture and its lit form.
    void SetPictures(const QImage& normal, const QImage& hot);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void SetHot(bool hot);

    QImage m_normal;
    QImage m_hotPicture;
    bool m_hot = false;
};
