#include "station/app/MatrixScreenWnd.h"

#include <QMouseEvent>

#include "station/command/MatrixServer.h"
#include "station/video/LiveView.h"

CMatrixScreenWnd::CMatrixScreenWnd(QWidget* parent, IScreenOwner& owner, CLiveView& liveView,
                                   CMatrixServer& server, CMatrixConfig& config)
    : QWidget(parent), m_owner(owner), m_liveView(liveView), m_server(server),
      m_overlay(liveView, server, config)
{
    setWindowTitle(QString::fromLatin1(kTitle));
    // The preview's outputs own every pixel of this window: Qt neither paints
    // nor clears it.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

CMatrixScreenWnd::~CMatrixScreenWnd()
{
    m_overlay.SetWindowReady(false);
}

platform::NativeWindow CMatrixScreenWnd::NativeId()
{
    const platform::NativeWindow id = static_cast<platform::NativeWindow>(winId());
    m_overlay.SetWindowReady(id != 0);
    return id;
}

void CMatrixScreenWnd::paintEvent(QPaintEvent*)
{
    // Everything is drawn by the renderer; the window is only validated.
}

void CMatrixScreenWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    CXaPreview* preview = m_liveView.Preview();
    if (preview == nullptr || preview->UsesOpenGL())
        return;
    // The OpenGL output takes a new size when the window is attached again.
    if (IXaRenderer* renderer = preview->Renderer(m_screen))
        renderer->WindowResized();
}

void CMatrixScreenWnd::mouseMoveEvent(QMouseEvent* event)
{
    m_owner.OnScreenMouseMove(event->globalPosition().toPoint());
    event->accept(); // the full-screen window behind must not see it twice
}

void CMatrixScreenWnd::OnReconnectCell(uintptr_t cell)
{
    // The matrix server sets the flag of a cell in use only, under its cell lock.
    if (cell < static_cast<uintptr_t>(CMatrixServer::kCellCount))
        m_server.SetCellReconnectFlag(static_cast<int>(cell), 1);
}

void CMatrixScreenWnd::OnWindowMessage(uint32_t message, uintptr_t wParam, intptr_t)
{
    // The live view's other messages (first media, state changes, channel
    // events) have no handler here: the overlay asks for states as it paints.
    if (message == kMsgLiveStreamLost)
        OnReconnectCell(wParam);
}
