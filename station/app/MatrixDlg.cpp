/*
 * Runs the station's main window: the skinned strip parks off-screen and slides in when the
 * pointer nears the monitor's bottom edge. Run shows it and calls OnInitDialog, which loads the
 * skin under the store file lock, builds the full-screen window with the screen window inside,
 * wires the live view, the preview's picture hooks and the matrix server's posters to the router,
 * starts the server and starts four timers. Afterwards, timer ticks and router-posted messages
 * (layout, connect results, session states, exit requests) drive the station on the UI thread. The
 * destructor undoes the wiring before the window goes, because the server, text sessions and
 * preview outlive it.
 */
#include "station/app/MatrixDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QTimerEvent>

#include <thread>

#include "common/FormatStdString.h"
#include "common/I420Picture.h"
#include "common/Logger.h"
#include "common/SysUtils.h"
#include "platform/FileLock.h"
#include "station/bridge/AgentLiveStreamAdapter.h"
#include "station/bridge/MosaicRegion.h"
#include "station/bridge/TextSessionClient.h"
#include "station/command/MatrixServer.h"
#include "station/core/CrashHandler.h"
#include "station/core/MatrixConfig.h"
#include "station/core/StringResources.h"
#include "station/core/XaTrans.h"
#include "station/core/ui/ConfigDlg.h"
#include "station/core/ui/CrashRecovery.h"
#include "station/core/ui/PasswordDlg.h"
#include "station/core/ui/StationMessageBox.h"
#include "station/overlay/IMatrixIVSDataManager.h"
#include "station/video/LiveView.h"
#include "xasp/PrivacyMask.h"

namespace {

Logger* DlgLogger()
{
    // A function-local static, so the logger is looked up once; its initialisation is thread-safe,
    // which matters because DewarpStatus logs from the render thread.
    static Logger* logger = LoggerMgr::Instance().GetLogger("MATRIX_DLG");
    return logger;
}

QRect ToQRect(const XaRect& rect)
{
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// The preview runs its second hook first; the first is left for the mosaic
// of analytics scramble areas, which runs after the mask.
constexpr int kMaskHookSlot = 1;
constexpr int kMosaicHookSlot = 0;

bool IsWideLayout(int layoutType)
{
    // For example, layout 15 is wide and gets the 16:9 rectangle; 12 or 18 get the 4:3 one.
    return layoutType >= 13 && layoutType <= 17;
}

} // namespace

// Only references to the services are kept, so the config, live view, server and router must
// outlive this window.
CMatrixDlg::CMatrixDlg(Services services)
    : CSkinDialog(nullptr), m_config(services.config), m_liveView(services.liveView), m_server(services.server),
      m_router(services.router), m_monitor(services.monitor), m_monitorIndex(services.monitorIndex),
      m_intervals(services.intervals), m_ivsManager(services.ivsManager)
{
    // A tool strip that stays over the full-screen wall; it is never moved by
    // its face (the settings and power buttons are its only controls).
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    SetMovableByFace(false);
}

CMatrixDlg::~CMatrixDlg()
{
    // Timers stop first so no tick reaches a window that is being torn down.
    for (auto& timer : m_timers)
        timer.stop();
    // The matrix server and the text sessions outlive this window: they stop
    // posting to it before it goes.
    m_server.SetMainWindowPoster({});
    InstallTextSessionSinks({});
    // Both native ids registered in WireLiveView are removed, so the router stops delivering to
    // this object.
    m_router.Unregister(static_cast<platform::NativeWindow>(winId()));
    if (m_screenWindow)
        m_router.Unregister(m_screenWindow->NativeId());
    // The renderer must no longer call into the overlay that goes with the
    // screen window.
    if (CXaPreview* preview = m_liveView.Preview()) {
        preview->SetPictureHook(kMaskHookSlot, nullptr, nullptr);
        preview->SetPictureHook(kMosaicHookSlot, nullptr, nullptr);
        // The draw callback is cleared under the output lock, so a frame being drawn finishes
        // before the overlay loses its callback.
        CScopedLock output(preview->OutputLock());
        if (IXaRenderer* renderer = preview->Renderer(0))
            renderer->SetDrawCallback(nullptr, nullptr);
    }
    if (m_screenWindow) {
        // The overlay is told it is no longer ready and drops its analytics source.
        m_screenWindow->Overlay().SetWindowReady(false);
        m_screenWindow->Overlay().SetIvsDataManager(nullptr);
    }
}

int CMatrixDlg::Run()
{
    QEventLoop loop;
    // The loop is the connection's context, so the connection goes when the loop is destroyed at
    // the end of Run; a later finished signal then touches no dangling loop.
    connect(this, &QDialog::finished, &loop, [this, &loop](int code) {
        m_finished = true;
        m_finishedResult = code;
        loop.quit();
    });
    show();
    OnInitDialog();
    // m_endResult is set when the skin failed to load; the window then ends right after
    // initialisation, with that result.
    if (m_endResult >= 0 && !m_finished)
        EndWith(m_endResult);
    // The window may have ended while the initialisation waited in a
    // message box (an exit request).
    if (!m_finished)
        loop.exec();
    // Already finished windows skip exec, so Run returns the recorded code without waiting.
    return m_finishedResult;
}

bool CMatrixDlg::OnInitDialog()
{
    // A second call, from Run or from outside, changes nothing and returns true.
    if (m_initialised)
        return true;
    m_initialised = true;
    CXaTrans::TranslateDialog(this);

    // The skin is read while no other station process writes the store files.
    {
        // The guard releases the store lock at the end of this block, so only the skin read is
        // serialised with other station processes.
        platform::FileLockGuard storeFiles(m_config.StoreLock());
        SetSkinFile(SysUtils::GetAppFilePath(kSkinFile));
        if (!LoadSkin()) {
            StationErrorBox(this, StationString::kMissingResourceFiles);
            // A missing skin does not stop the initialisation; Run ends the window with Rejected
            // once it returns.
            m_endResult = QDialog::Rejected;
        }
    }
    std::string title;
    LoadTranslatedString(title, StationString::kStationCaption);
    setWindowTitle(QString::fromStdString(title));

    CreateSurface();
    m_places = ComputeStripPlaces(m_monitor, width(), height());
    m_fullScreen->raise();
    // With slide-away on, the strip starts parked at (-200, -200) and m_shown is false, so the
    // first pointer move past showLine brings it in.
    if (m_config.GetSlideAway() != 0)
        move(kParkedPosition, kParkedPosition);
    else
        move(m_places.panelX, m_places.panelY);
    m_shown = m_config.GetSlideAway() == 0;
    raise();

    WireLiveView();
    StartMatrixServer();

    // The slide timer is not started here; only StartPanelSlide starts it.
    StartTimer(kAutoScanTimer, m_intervals.autoScanMs);
    StartTimer(kReconnectTimer, m_intervals.reconnectScanMs);
    StartTimer(kBitrateTimer, m_intervals.bitrateMs);
    StartTimer(kMemoryTimer, m_intervals.memoryMs);
    return true;
}

void CMatrixDlg::CreateSurface()
{
    m_fullScreen = std::make_unique<CFullScreenWnd>(*this, m_liveView);
    m_fullScreen->setGeometry(ToQRect(m_monitor));
    // The rectangles are computed from the monitor's size alone, so they are relative to the
    // full-screen window, not to the virtual screen.
    m_rects = ComputeScreenRects(m_monitor.Width(), m_monitor.Height());
    m_screenWindow = new CMatrixScreenWnd(m_fullScreen.get(), *this, m_liveView, m_server, m_config);
    // A fixed screen ratio starts the screen window in the 4:3 rectangle; otherwise it fills the
    // monitor.
    const XaRect& place =
        m_config.GetDisplayOptions().fixedScreenRatio != 0 ? m_rects.ratio4x3 : m_rects.full;
    m_screenWindow->setGeometry(ToQRect(place));
    m_fullScreen->show();
    m_screenWindow->show();
}

void CMatrixDlg::DewarpStatus(int status, void*)
{
    if (status == CViewMgr::kDewarpNeedsLargerPicture)
        LogStream(DlgLogger()) << "dewarp status 1: the ImmerVision lens needs pictures of at least 640 x 480; "
                                  "dewarping of the pane was switched off";
    else
        LogStream(DlgLogger()) << "dewarp status " << status
                               << ": the dewarper could not be opened or failed on a picture and was released";
}

void CMatrixDlg::WireLiveView()
{
    const platform::NativeWindow screenId = m_screenWindow->NativeId();
    const platform::NativeWindow ownerId = static_cast<platform::NativeWindow>(winId());
    // Both ids go to the router so that messages posted to either the screen window or this strip
    // reach their handler.
    m_router.Register(screenId, m_screenWindow.data());
    m_router.Register(ownerId, this);
    m_liveView.SetMessageSink(m_router.Sink());
    // A stream of the agent library reports its errors to this window as the
    // live view reports a failed reconnect: the cell goes to the next scan.
    CLiveStreamClientAdapter::SetMessageSink(m_router.Sink());

    if (CViewMgr* viewMgr = m_liveView.GetViewMgr(0)) {
        // The first view manager starts on layout 0 and reports dewarp failures to DewarpStatus
        // with this window as context.
        viewMgr->SetLayout(0);
        viewMgr->SetDewarpStatusCallback(&CMatrixDlg::DewarpStatus, this);
    }
    LiveViewAttachWindow(screenId, ownerId, 0, m_monitorIndex);
    // Overlays need the renderer library's painter; the OpenGL output draws
    // the video only.
    if (CXaPreview* preview = m_liveView.Preview()) {
        // Set before any stream runs; the decoder threads read it unlocked.
        preview->SetPictureHook(kMaskHookSlot, &CMatrixDlg::MaskPictureHook, this);
        preview->SetPictureHook(kMosaicHookSlot, &CMatrixDlg::MosaicPictureHook, this);
        CScopedLock output(preview->OutputLock());
        // With OpenGL output no draw callback is installed, so overlays are not painted then.
        if (!preview->UsesOpenGL())
            if (IXaRenderer* renderer = preview->Renderer(0))
                renderer->SetDrawCallback(&CScreenOverlay::DrawProc, &m_screenWindow->Overlay());
    }
    m_screenWindow->Overlay().SetIvsDataManager(m_ivsManager);
    m_liveView.SetStatusWindow(screenId);

    // A view's layout change, a new screen ratio or caption font reach this
    // window from the queue and responder threads as posted messages.
    m_server.SetMainWindowPoster([router = &m_router, ownerId](uint32_t message, uintptr_t wParam,
                                                               intptr_t lParam) {
        // The poster captures the router and the native id, not the window, so server threads only
        // ever post; the destructor clears the poster before the window goes.
        router->Post(ownerId, message, wParam, lParam);
    });
    InstallTextSessionSinks([router = &m_router, ownerId](const TextSessionMessage& message) {
        router->Post(ownerId, message.message, static_cast<uintptr_t>(message.wParam),
                     static_cast<intptr_t>(message.lParam));
    });
}

void CMatrixDlg::InstallTextSessionSinks(const TextSessionMessageSink& sink)
{
    // Slots whose session is empty or not a CTextSessionClient are skipped; the destructor passes
    // an empty sink to detach every session.
    for (int slot = 0; slot < CMatrixServer::kSlotCount; ++slot)
        if (const auto session = std::dynamic_pointer_cast<CTextSessionClient>(m_server.GetSlotTextSession(slot)))
            session->SetMessageSink(sink);
}

void CMatrixDlg::StartMatrixServer()
{
    // A non-zero Start means the server is listening; on zero the station keeps running and only
    // shows an error naming the configured port.
    if (m_server.Start() != 0) {
        LogStream(DlgLogger()) << "matrix server listening on port " << m_server.BoundPort();
        return;
    }
    std::string text;
    LoadTranslatedString(text, StationString::kServerNotStarted);
    std::string message;
    FormatStdString(message, text.c_str(), m_config.GetPort());
    std::string caption;
    LoadTranslatedString(caption, StationString::kErrorCaption);
    ShowMessageBox({this, message, caption, MessageIcon::Stop, MessageButtons::Ok});
}

// ---------------------------------------------------------------- timers

void CMatrixDlg::StartTimer(TimerId id, int milliseconds)
{
    // QBasicTimer delivers its ticks to this object's timerEvent.
    m_timers[id].start(milliseconds, this);
}

void CMatrixDlg::StopTimer(TimerId id)
{
    m_timers[id].stop();
}

void CMatrixDlg::timerEvent(QTimerEvent* event)
{
    for (int id = 0; id < kTimerCount; ++id) {
        // The Qt timer id is matched back to its slot; a tick of another timer goes to the base
        // class.
        if (m_timers[id].timerId() == event->timerId()) {
            OnTimer(static_cast<TimerId>(id));
            return;
        }
    }
    CSkinDialog::timerEvent(event);
}

void CMatrixDlg::OnTimer(TimerId id)
{
    switch (id) {
    case kSlideTimer:
        SlideStep();
        break;
    case kAutoScanTimer:
        // An auto-scan step runs only when the configuration says one is due and a first view
        // manager exists.
        if (m_config.IsAutoScanDue())
            if (IViewMgr* viewMgr = m_liveView.GetFirstViewMgr())
                viewMgr->AutoScanStep();
        break;
    case kReconnectTimer:
        ReconnectScan();
        break;
    case kBitrateTimer:
        m_liveView.UpdateBitrates();
        break;
    case kMemoryTimer:
        StationMemoryWatchdogTick(this);
        break;
    case kTimerCount:
        break;
    }
}

void CMatrixDlg::ReconnectScan()
{
    for (int cell = 0; cell < CMatrixServer::kCellCount; ++cell) {
        MatrixCameraInfo camera;
        // Only cells with an assigned camera (cellIndex >= 0) whose reconnect flag
        // OnCellConnectResult set are queued; with the defaults this runs every 5000 ms.
        if (m_server.GetCellCamera(cell, camera) && camera.cellIndex >= 0 && camera.reconnectFlag != 0)
            m_server.EnqueueReconnect(cell);
    }
}

// ---------------------------------------------------------------- the strip

void CMatrixDlg::ShowPanel()
{
    if (m_shown)
        return;
    move(m_places.panelX, m_places.panelY);
    raise();
    m_shown = true;
}

void CMatrixDlg::StartPanelSlide()
{
    // Nothing happens when slide-away is off, the strip is already hidden, or a slide is running.
    if (m_config.GetSlideAway() == 0 || !m_shown || m_sliding)
        return;
    m_sliding = true;
    m_slideY = m_places.panelY;
    StartTimer(kSlideTimer, m_intervals.slideMs);
}

void CMatrixDlg::SlideStep()
{
    // Each 20 ms tick moves the strip 10 px down; with panelY 1000 and slideEnd 1080, eight ticks
    // reach 1080 and the ninth parks the strip and stops the timer.
    if (m_slideY >= m_places.slideEnd) {
        StopTimer(kSlideTimer);
        m_shown = false;
        m_sliding = false;
        move(kParkedPosition, kParkedPosition);
        return;
    }
    m_slideY += kSlideStep;
    move(m_places.panelX, m_slideY);
}

void CMatrixDlg::OnScreenMouseMove(const QPoint& globalPosition)
{
    // Positions are global; below showLine a hidden strip appears, above hideLine a shown strip
    // slides away.
    if (!m_shown && globalPosition.y() >= m_places.showLine)
        ShowPanel();
    else if (m_shown && globalPosition.y() <= m_places.hideLine)
        StartPanelSlide();
}

// ---------------------------------------------------------------- buttons

void CMatrixDlg::OnSkinButtonClicked(const std::string& name)
{
    if (name == kPowerButton)
        OnPowerButton();
    else if (name == kConfigButton)
        OnConfigButton();
}

void CMatrixDlg::OnPowerButton()
{
    // Both the power button and the settings need the password; a cancelled prompt leaves
    // everything as it was.
    CPasswordDlg prompt(this, m_fullScreen.get(), m_config);
    if (prompt.exec() != QDialog::Accepted)
        return;
    // The order matters: streams are disconnected and the server shut down first, then the UI
    // thread sleeps powerOffWaitMs (2000 ms by default) before the live view stops and the window
    // ends.
    SetUserExitFlag();
    m_liveView.DisconnectAll();
    m_server.Shutdown();
    // The agent facades are logged out and released by the application once
    // this window has ended, after everything that borrowed them.
    std::this_thread::sleep_for(std::chrono::milliseconds(m_intervals.powerOffWaitMs));
    m_liveView.StopAll();
    EndWith(QDialog::Accepted);
}

void CMatrixDlg::OnConfigButton()
{
    CPasswordDlg prompt(this, m_fullScreen.get(), m_config);
    if (prompt.exec() != QDialog::Accepted)
        return;
    ConfigDlgHooks hooks;
    // The settings dialog reaches back through these hooks: restarting the command service,
    // switching GPU dewarping on every pane, and raising the dump test fault.
    hooks.restartCommandService = [this](int port, bool allowAll, const std::vector<std::string>& allowList) {
        return RestartCommandService(port, allowAll, allowList);
    };
    hooks.applyGpuDewarp = [this](bool enabled) {
        if (IViewMgr* viewMgr = m_liveView.GetFirstViewMgr())
            viewMgr->SetDewarpOptionAll(enabled ? 1 : 0);
    };
    hooks.raiseTestFault = [] { RaiseDumpTestFault(); };
    CConfigDlg settings(this, m_config, hooks, IsDumpTestEnabled());
    if (settings.exec() != QDialog::Accepted)
        return;
    // After accepted settings the strip follows the new slide-away choice at once.
    if (m_config.GetSlideAway() != 0)
        StartPanelSlide();
    else
        ShowPanel();
}

bool CMatrixDlg::RestartCommandService(int port, bool allowAll, const std::vector<std::string>& allowList)
{
    // The server is stopped and reset before the new allow list and port apply; the allow list is
    // set under the configuration lock.
    m_server.Stop();
    m_server.Reset();
    {
        CScopedLock config(m_config.ConfigLock());
        m_server.SetAllowList(allowAll, allowList);
    }
    m_server.SetPort(port);
    // True when the restarted server is listening.
    return m_server.Start() != 0;
}

void CMatrixDlg::EndWith(int result)
{
    // Timers stop before done, whose finished signal quits Run's loop, so no tick follows the end.
    for (auto& timer : m_timers)
        timer.stop();
    done(result);
}

void CMatrixDlg::closeEvent(QCloseEvent* event)
{
    // The strip has no close box; a window manager's close goes through the
    // power button's password prompt like any other way out.
    event->ignore();
    OnPowerButton();
}

// ---------------------------------------------------------------- messages

void CMatrixDlg::OnWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case MatrixDlgMsg::kScreenLayout:
        OnScreenLayoutMessage(static_cast<int>(wParam), static_cast<int>(lParam));
        break;
    case MatrixDlgMsg::kExitRequest:
        OnExitRequest(wParam);
        break;
    case MatrixDlgMsg::kCellConnectResult:
        OnCellConnectResult(static_cast<int>(wParam), static_cast<int>(lParam));
        break;
    case MatrixDlgMsg::kSessionState:
        OnSessionState(wParam, static_cast<int>(lParam));
        break;
    case MatrixDlgMsg::kCameraPosition:
        // The packed wParam is split into its upper and lower 16 bits; for example 0x00020005
        // passes 2 and 5.
        m_server.UpdateFisheyeMount(static_cast<int>((wParam >> 16) & 0xFFFF), wParam & 0xFFFF, 0,
                                    static_cast<int>(lParam));
        break;
    default:
        // kFailoverAddress: the address travels in the message itself and
        // is not used.
        break;
    }
}

void CMatrixDlg::OnExitRequest(uintptr_t immediate)
{
    if (immediate == 0) {
        OnPowerButton();
        return;
    }
    // An immediate exit skips the password prompt.
    SetUserExitFlag();
    // A prompt or message box open meanwhile goes with the station.
    for (int open = 0; open < 8; ++open) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == this)
            break;
        modal->close();
    }
    EndWith(QDialog::Accepted);
}

void CMatrixDlg::OnSessionState(uintptr_t slot, int state)
{
    // Kicked (0), no keep-alive answer (3) or the channel failed (5): the
    // server no longer counts the station as logged in.
    if (slot >= static_cast<uintptr_t>(CMatrixServer::kSlotCount))
        return;
    // Slots outside the server's slot range are ignored above; other states leave the slot logged
    // in.
    if (state == 0 || state == TextSessionKick::kTimeout || state == TextSessionKick::kReceiveFailed)
        m_server.SetSlotLoggedOut(static_cast<int>(slot));
}

void CMatrixDlg::MaskPictureHook(int cell, int flag, uint8_t* picture, unsigned width, unsigned height,
                                 void* context)
{
    // Pictures whose flag has a non-zero low byte, null pictures or a missing context are left
    // untouched; this runs on a decoder thread.
    if ((flag & 0xFF) != 0 || picture == nullptr || context == nullptr)
        return;
    CPrivacyMask mask;
    if (!static_cast<CMatrixDlg*>(context)->m_server.GetCellMaskRegion(cell, mask) || mask.rects.empty())
        return;
    // The buffer size is the I420 size of the picture, so the mask scaling stays within the luma
    // and chroma planes.
    const size_t size = GetI420BufferSize(static_cast<int>(width), static_cast<int>(height));
    mask.ScaleRects(picture, size, static_cast<int>(width), static_cast<int>(height));
}

void CMatrixDlg::MosaicPictureHook(int cell, int flag, uint8_t* picture, unsigned width, unsigned height,
                                   void* context)
{
    // The same skip rules as the mask hook; an empty analytics list leaves the picture as it is.
    if ((flag & 0xFF) != 0 || picture == nullptr || context == nullptr)
        return;
    std::vector<IVSScrambleRecord> areas;
    if (!static_cast<CMatrixDlg*>(context)->m_server.GetCellIvsData(cell, areas) || areas.empty())
        return;
    PixelateScrambleAreas(picture, static_cast<int>(width), static_cast<int>(height), areas.data(), areas.size());
}

void CMatrixDlg::OnCellConnectResult(int cell, int result)
{
    if (cell < 0 || cell >= CMatrixServer::kCellCount)
        return;
    // Any non-zero result marks the cell for the next reconnect scan; zero clears the mark.
    m_server.SetCellReconnectFlag(cell, result != 0 ? 1 : 0);
    // Only a result of 500 also starts a new login of the slot the cell's camera belongs to.
    if (result != 500)
        return;
    MatrixCameraInfo camera;
    if (m_server.GetCellCamera(cell, camera) && camera.cellIndex >= 0)
        m_server.StartSlotLogin(camera.slotIndex);
}

void CMatrixDlg::PlaceScreenWindow(const XaRect& rect)
{
    if (!m_screenWindow)
        return;
    m_screenWindow->setGeometry(ToQRect(rect));
    // The live view is attached again so rendering follows the screen window's new geometry.
    LiveViewAttachWindow(m_screenWindow->NativeId(), static_cast<platform::NativeWindow>(winId()), 0,
                         m_monitorIndex);
}

void CMatrixDlg::MoveScreenForLayout(int layoutType)
{
    PlaceScreenWindow(IsWideLayout(layoutType) ? m_rects.ratio16x9 : m_rects.ratio4x3);
}

void CMatrixDlg::OnScreenLayoutMessage(int code, int value)
{
    const bool fixedRatio = m_config.GetDisplayOptions().fixedScreenRatio != 0;
    switch (code) {
    // Code 1 carries a layout type; with a fixed ratio the screen window moves to the rectangle
    // that suits it.
    case 1:
        if (fixedRatio)
            MoveScreenForLayout(value);
        LiveViewSetScreenValue(0, 0);
        break;
    case 2:
        // The value packs two 16-bit halves: 0x00030001 passes 1 then 3.
        LiveViewMovePane(0, static_cast<int>(static_cast<unsigned>(value) & 0xFFFF),
                         static_cast<int>(static_cast<unsigned>(value) >> 16));
        break;
    case 3:
        // Code 3 re-places the screen window: by the first screen's current layout with a fixed
        // ratio, full monitor otherwise.
        if (fixedRatio)
            MoveScreenForLayout(LiveViewGetLayoutType(0));
        else
            PlaceScreenWindow(m_rects.full);
        LiveViewSetScreenValue(0, 0);
        break;
    default:
        // 4: the screen window reads the font options whenever it paints.
        break;
    }
}
