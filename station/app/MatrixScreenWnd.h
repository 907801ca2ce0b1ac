#pragma once
// The screen window: the child of the full-screen window that shows the
// video wall of one screen. The preview draws the video into its X window
// (Qt never paints it); the screen overlay writes the states, captions and
// indicators over every pane from the renderer's thread. On the UI thread it
// passes pointer moves to the main window's slide logic, tells the preview's
// output about size changes, and marks cells for reconnection when the live
// view reports a lost stream.
#include <QWidget>

#include "station/app/ScreenOverlay.h"
#include "station/app/WindowMessageRouter.h"

class CMatrixServer;
class CLiveView;

// What the screen and full-screen windows tell their owner.
class IScreenOwner {
public:
    // A pointer move at a screen position (the control strip's slide logic).
    virtual void OnScreenMouseMove(const QPoint& globalPosition) = 0;

protected:
    ~IScreenOwner() = default;
};

class CMatrixScreenWnd : public QWidget, public IWindowMessageHandler {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "Child Window";

    CMatrixScreenWnd(QWidget* parent, IScreenOwner& owner, CLiveView& liveView, CMatrixServer& server,
                     CMatrixConfig& config);
    ~CMatrixScreenWnd() override;

    CScreenOverlay& Overlay() { return m_overlay; }
    platform::NativeWindow NativeId();

    // WM_USER + 1100: under the cell lock, a cell in use gets its reconnect
    // flag; the main window's scan reconnects it. Cells above 127 and free
    // cells change nothing.
    void OnReconnectCell(uintptr_t cell);
    void OnWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

protected:
    QPaintEngine* paintEngine() const override { return nullptr; }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    IScreenOwner& m_owner;
    CLiveView& m_liveView;
    CMatrixServer& m_server;
    CScreenOverlay m_overlay;
    int m_screen = 0;
};
