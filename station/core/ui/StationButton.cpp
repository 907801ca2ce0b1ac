/*
 * A push button that tracks hover in m_hot: entering and leaving call SetHot, which toggles
 * flatness, switches the text between blue and the default button colour, and swaps the icon
 * between the two pictures from SetPictures.
 */
#include "station/core/ui/StationButton.h"

#include <QEnterEvent>
#include <QPixmap>

CStationButton::CStationButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setFlat(true);
}

void CStationButton::SetPictures(const QImage& normal, const QImage& hot)
{
    m_normal = normal;
    m_hotPicture = hot;
    // Uses the current m_hot, so pictures set while the pointer is over the button show lit at
    // once.
    setIcon(QIcon(QPixmap::fromImage(m_hot ? m_hotPicture : m_normal)));
}

void CStationButton::SetHot(bool hot)
{
    m_hot = hot;
    setFlat(!hot);
    QPalette colours = palette();
    colours.setColor(QPalette::ButtonText, hot ? QColor(0, 0, 255) : QPalette().color(QPalette::ButtonText));
    setPalette(colours);
    // A button given no pictures gets no icon.
    if (!m_normal.isNull())
        setIcon(QIcon(QPixmap::fromImage(hot ? m_hotPicture : m_normal)));
}

void CStationButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    SetHot(true);
}

void CStationButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    SetHot(false);
}
