#pragma once
// The station's main window: the skinned control strip (power and settings
// buttons) parked out of sight in the bottom-right corner of the station's
// monitor, which slides into view when the pointer reaches the bottom edge.
// It builds the picture surface (the full-screen window with the screen
// window in it), wires the live view to them, starts the matrix server, and
// drives the station with its timers and the messages the other threads
// post to it. The application runs it until it ends; then the program ends.
//
// Everything here runs on the UI thread. Other threads reach it only by
// posting messages through the window message router.
#include <QBasicTimer>
#include <QPointer>

#include <array>
#include <memory>
#include <string>

#include "common/FileDateTime.h"
#include "station/app/DisplayGeometry.h"
#include "station/app/FullScreenWnd.h"
#include "station/app/MatrixScreenWnd.h"
#include "station/app/WindowMessageRouter.h"
#include "station/bridge/TextSessionMessage.h"
#include "station/core/ui/SkinDialog.h"

class CLiveView;
class CMatrixConfig;
class CMatrixIVSDataManager;
class CMatrixServer;

// Private messages of the main window (their Windows numbers).
namespace MatrixDlgMsg {
inline constexpr uint32_t kScreenLayout = 0x8027; // WM_APP + 39: wParam code, lParam value
inline constexpr uint32_t kExitRequest = 0x8028;  // WM_APP + 40: wParam non-zero ends at once
inline constexpr uint32_t kCellConnectResult = 0x8095; // WM_APP + 149: wParam cell, lParam result
inline constexpr uint32_t kSessionState = 0x7EA;  // WM_USER + 1002: wParam slot, lParam state
inline constexpr uint32_t kCameraPosition = 0x7EF; // WM_USER + 1007
inline constexpr uint32_t kFailoverAddress = 0x7F0; // WM_USER + 1008
} // namespace MatrixDlgMsg

class CMatrixDlg : public CSkinDialog, public IScreenOwner, public IWindowMessageHandler {
    Q_OBJECT

public:
    static constexpr const char* kSkinFile = "skin\\Zadaza\\skin.ini";
    static constexpr const char* kPowerButton = "BUTTON_POWER";
    static constexpr const char* kConfigButton = "BUTTON_CONFIG";
    static constexpr int kParkedPosition = -200;
    static constexpr int kSlideStep = 10;
    // Memory limits before the watchdog's first reading (MB).
    static constexpr int kSoftMemoryLimitMB = 3800;
    static constexpr int kHardMemoryLimitMB = 3900;

    enum TimerId { kSlideTimer, kAutoScanTimer, kReconnectTimer, kBitrateTimer, kMemoryTimer, kTimerCount };
    struct Intervals {
        int slideMs = 20;
        int autoScanMs = 1000;
        int reconnectScanMs = 5000;
        int bitrateMs = 1000;
        int memoryMs = 60000;
        // Pause between the live view's last disconnect and its stop at power-off.
        int powerOffWaitMs = 2000;
    };

    struct Services {
        CMatrixConfig& config;
        CLiveView& liveView;
        CMatrixServer& server;
        CWindowMessageRouter& router;
        XaRect monitor;   // the station's monitor, virtual-screen coordinates
        int monitorIndex = 0;
        Intervals intervals;
        // The analytics the panes' overlays and the scramble mosaic come
        // from; it outlives this window.
        CMatrixIVSDataManager* ivsManager = nullptr;
    };

    explicit CMatrixDlg(Services services);
    ~CMatrixDlg() override;

    // Shows the strip, runs the initialisation and returns once the window
    // ended (QDialog::Accepted after the power button or an exit request).
    // The window is not modal: the full-screen window keeps taking pointer
    // moves while it runs.
    int Run();

    // The initialisation (also what Run starts with); true.
    bool OnInitDialog();

    void OnSkinButtonClicked(const std::string& name) override;
    void OnPowerButton();
    void OnConfigButton();
    void ShowPanel();
    void StartPanelSlide();
    void OnScreenMouseMove(const QPoint& globalPosition) override;
    void OnWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void OnScreenLayoutMessage(int code, int value);
    void OnCellConnectResult(int cell, int result);
    // A server slot's text session ended with that state (kicked, timed out).
    void OnSessionState(uintptr_t slot, int state);
    // The preview's picture hook (the window is the context), on a decoder
    // thread: the cell's privacy mask, scaled from its reference frame, is
    // blacked out of every stored I420 picture of the cell.
    // The first screen's view manager reports here when it had to stop
    // dewarping a pane (render thread): a log line.
    static void DewarpStatus(int status, void* context);
    static void MaskPictureHook(int cell, int flag, uint8_t* picture, unsigned width, unsigned height,
                                void* context);
    // The other picture hook, run after the mask: the object scramble areas
    // of the cell's latest analytics are pixelated in the picture's
    // luminance.
    static void MosaicPictureHook(int cell, int flag, uint8_t* picture, unsigned width, unsigned height,
                                  void* context);
    // The exit request: non-zero ends at once, 0 runs the power button.
    void OnExitRequest(uintptr_t immediate);

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void StartTimer(TimerId id, int milliseconds);
    void StopTimer(TimerId id);
    void OnTimer(TimerId id);
    void SlideStep();
    void ReconnectScan();
    void CreateSurface();
    void PlaceScreenWindow(const XaRect& rect);
    void WireLiveView();
    void InstallTextSessionSinks(const TextSessionMessageSink& sink);
    void StartMatrixServer();
    bool RestartCommandService(int port, bool allowAll, const std::vector<std::string>& allowList);
    void MoveScreenForLayout(int layoutType);
    void EndWith(int result);

    CMatrixConfig& m_config;
    CLiveView& m_liveView;
    CMatrixServer& m_server;
    CWindowMessageRouter& m_router;
    XaRect m_monitor;
    int m_monitorIndex;
    Intervals m_intervals;
    CMatrixIVSDataManager* m_ivsManager;

    std::unique_ptr<CFullScreenWnd> m_fullScreen;
    QPointer<CMatrixScreenWnd> m_screenWindow;
    ScreenRects m_rects;
    StripPlaces m_places;
    int m_slideY = 0;
    bool m_sliding = false;
    bool m_shown = false;
    bool m_initialised = false;
    bool m_finished = false;
    int m_finishedResult = 0;
    // Set when the initialisation decided the window ends (a missing skin).
    int m_endResult = -1;
    std::array<QBasicTimer, kTimerCount> m_timers;
};
