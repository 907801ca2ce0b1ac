/*
 * Wraps a push button so that press and release each call a handler with the button's control id.
 * Both handlers are optional and are checked before each call, so a button whose handlers were
 * never set does nothing.
 */
#include "station/bridge/ptz/PTZButton.h"

#include <utility>

CPTZButton::CPTZButton(int controlId, QWidget* parent) : QPushButton(parent), m_controlId(controlId)
{
    setObjectName(QString::number(controlId));
    // A held button repeats nothing: the camera keeps moving until release.
    setAutoRepeat(false);
    connect(this, &QPushButton::pressed, this, [this] {
        if (m_press)
            m_press(m_controlId);
    });
    connect(this, &QPushButton::released, this, [this] {
        if (m_release)
            m_release(m_controlId);
    });
}

void CPTZButton::SetHandlers(Handler press, Handler release)
{
    m_press = std::move(press);
    m_release = std::move(release);
}
