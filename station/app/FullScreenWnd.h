#pragma once
// The full-screen window: a black, frameless, always-on-top window over the
// whole monitor that holds the screen window. Pointer moves over it drive
// the control strip's slide; the wheel zooms the selected pane.
#include <QWidget>

class CLiveView;
class IScreenOwner;

class CFullScreenWnd : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "DurovUzevud";
    // One wheel notch zooms by this factor.
    static constexpr float kWheelZoomFactor = 1.25f;

    CFullScreenWnd(IScreenOwner& owner, CLiveView& liveView);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    IScreenOwner& m_owner;
    CLiveView& m_liveView;
};
