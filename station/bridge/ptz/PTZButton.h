#pragma once
// A PTZ button of the panel: pressing it starts a movement and releasing it
// stops it, so the panel hears both, each with the button's control id.
#include <QPushButton>

#include <functional>

class CPTZButton : public QPushButton {
    Q_OBJECT

public:
    using Handler = std::function<void(int controlId)>;

    CPTZButton(int controlId, QWidget* parent);
    int ControlId() const { return m_controlId; }
    void SetHandlers(Handler press, Handler release);

private:
    int m_controlId;
    Handler m_press;
    Handler m_release;
};
