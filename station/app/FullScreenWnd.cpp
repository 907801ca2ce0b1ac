/*
 * A top-level black frameless window that passes pointer moves, in global coordinates, to its
 * IScreenOwner and turns wheel notches into zoom steps on the live view's first view manager; both
 * handlers then hand the event on to QWidget.
 */
#include "station/app/FullScreenWnd.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include "station/app/MatrixScreenWnd.h"
#include "station/video/LiveView.h"

CFullScreenWnd::CFullScreenWnd(IScreenOwner& owner, CLiveView& liveView)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      m_owner(owner), m_liveView(liveView)
{
    setWindowTitle(QString::fromLatin1(kTitle));
    setAttribute(Qt::WA_NativeWindow);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    setCursor(Qt::ArrowCursor);
    // Tracking makes moves arrive with no button pressed, which the strip's slide needs.
    setMouseTracking(true);
}

void CFullScreenWnd::mouseMoveEvent(QMouseEvent* event)
{
    m_owner.OnScreenMouseMove(event->globalPosition().toPoint());
    QWidget::mouseMoveEvent(event);
}

void CFullScreenWnd::wheelEvent(QWheelEvent* event)
{
    // Turned away from the operator the wheel zooms in, towards them out,
    // one factor step per notch, on the selected pane of the first screen.
    IViewMgr* viewMgr = m_liveView.GetFirstViewMgr();
    // A notch is 120 units of angleDelta; integer division drops partial deltas, so a delta of 60
    // zooms nothing and -240 makes two ZoomOut steps.
    const int notches = event->angleDelta().y() / 120;
    if (viewMgr != nullptr && notches != 0) {
        const int pane = viewMgr->GetSelectedPane();
        // A negative pane index means no pane is selected, and the wheel is ignored.
        if (pane >= 0) {
            for (int step = 0; step < std::abs(notches); ++step) {
                if (notches > 0)
                    viewMgr->ZoomIn(kWheelZoomFactor, pane);
                else
                    viewMgr->ZoomOut(kWheelZoomFactor, pane);
            }
        }
    }
    QWidget::wheelEvent(event);
}
