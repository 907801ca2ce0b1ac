#pragma once
// What the screen window writes and draws over the video of each pane, once
// per rendered frame: the connection state ("Connecting", "Disconnect",
// "No Data"), the caption (date and time, server and camera names, camera
// type and bit rate), the point-of-sale text the camera's server sent over
// its text session with the shapes (Mdx) the server sends for the camera,
// the digital-zoom indicator, the analytics overlay and the event text. The
// renderer calls DrawProc for every pane it has drawn, on its own thread,
// with its painter; the overlay works on copies of the records it reads and
// holds each lock only for a copy or one lookup.
//
// Locks taken, one at a time: the view manager's (inside its calls), the
// matrix server's cell and slot locks (inside its calls), the text session's
// record lock (inside the matrix server's point-of-sale calls) and the
// configuration lock. The analytics overlay is drawn under the overlay's
// analytics lock, inside which the analytics data manager's channel lock is
// held for the drawing.
#include <atomic>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Ticks.h"
#include "renderer/IGraphicsPainter.h"
#include "renderer/IXaRenderer.h"
#include "station/bridge/PosTransactionList.h"
#include "station/command/MatrixCameraInfo.h"
#include "station/core/MatrixConfig.h"
#include "station/overlay/D3DIVSDrawHelper.h"

class CMatrixIVSDataManager;
class CMatrixServer;
class ILiveView;
class IViewMgr;

class CScreenOverlay {
public:
    // Colour of state and event texts and of an alarmed camera's caption.
    static constexpr COLORREF kAlertColour = 0x4040FF;
    static constexpr int kCenteredTextSize = 72;

    struct Clocks {
        // Milliseconds: the zoom box's blink and the event text's period.
        platform::TickSource ticks = platform::SystemTicks();
        // Seconds since the epoch, for the caption's date and time.
        std::function<std::time_t()> now = [] { return std::time(nullptr); };
    };

    CScreenOverlay(ILiveView& liveView, CMatrixServer& server, CMatrixConfig& config);
    CScreenOverlay(ILiveView& liveView, CMatrixServer& server, CMatrixConfig& config, Clocks clocks);

    // The renderer's draw callback; the context is the overlay.
    static void DrawProc(IGraphicsPainter* painter, const RendererDrawInfo* pane, void* context);
    // Everything over one pane, in order: state text, caption, point-of-sale
    // text, digital-zoom indicator, analytics overlay, event text. Nothing
    // while the window has no handle.
    void OnScreenPaint(IGraphicsPainter& painter, const RendererDrawInfo& pane);

    // The screen window has (or no longer has) its native window.
    void SetWindowReady(bool ready) { m_windowReady = ready; }
    void SetScreenIndex(int screen) { m_screen = screen; }
    // The analytics data the panes' overlays are drawn from; none draws no
    // analytics overlay. Cleared before the manager goes.
    void SetIvsDataManager(CMatrixIVSDataManager* manager);

    // The camera of the pane of the first screen's displayed layout (or of
    // the given layout): none when the pane shows no record or its identity
    // is not valid; otherwise a copy of its cell (cell index -1 when no cell
    // holds it).
    std::optional<MatrixCameraInfo> FindPaneCamera(int pane);
    std::optional<MatrixCameraInfo> FindPaneCamera(int pane, int layoutType);

    // The state text of a pane's camera (untranslated); empty for none.
    std::string StateText(const MatrixCameraInfo& camera);
    // Up to three lines: date and time, names, type and bit rate.
    std::string BuildCaption(const MatrixCameraInfo& camera, const DisplayOptions& options);

    // The broken-down time of UTC now moved by the bias (minutes, the half
    // hour dropped): -480 gives UTC + 8 hours.
    static std::tm ZoneTimeNow(std::time_t now, int biasMinutes);
    // The non-empty items joined by the separator.
    static std::string JoinNonEmpty(std::initializer_list<std::string> items, const std::string& separator);
    // 72-point bold Tahoma, shrunk to fit the pane width less 8 pixels and a
    // seventh of its height, centred in the pane.
    static void DrawCenteredText(IGraphicsPainter& painter, const RendererDrawInfo& pane, const std::wstring& text);
    // The station's 8-bit text (UTF-8) as the painter's wide text.
    static std::wstring ToWide(const std::string& text);
    // The part of a point-of-sale text that is shown: a shape line ("Mdx="
    // up to its CR LF) is taken out; a text without a complete one is shown
    // whole.
    static std::string PosDisplayText(const std::string& text);
    // The lines of a point-of-sale text (cut at CR LF, numbered from 1) that
    // are drawn: 1..fixedLines and those after firstShown; an empty line is
    // one blank, a longer one keeps its first 255 bytes, each is converted
    // from the code page (a line that does not convert is left out), joined
    // by line feeds.
    static std::wstring PosLines(const std::string& text, int fixedLines, int firstShown, uint32_t codePage);

private:
    void DrawStateText(IGraphicsPainter& painter, const RendererDrawInfo& pane, const MatrixCameraInfo& camera);
    void DrawCaption(IGraphicsPainter& painter, const RendererDrawInfo& pane, const MatrixCameraInfo& camera,
                     const DisplayOptions& options);
    void DrawPosText(IGraphicsPainter& painter, const RendererDrawInfo& pane, const DisplayOptions& options);
    // Shapes of the camera's METADATAEXTENSION entries over the pane, and
    // those of an "Mdx=" line of its text in the text area.
    void DrawCellShapes(IGraphicsPainter& painter, const RendererDrawInfo& pane, const MatrixCameraInfo& camera);
    static void DrawTextShapes(IGraphicsPainter& painter, const std::string& text, const PosRect& area);
    void DrawDigitalZoom(IGraphicsPainter& painter, const RendererDrawInfo& pane, const FontSetting& labelFont);
    void DrawEventText(IGraphicsPainter& painter, const RendererDrawInfo& pane, const MatrixCameraInfo& camera);
    // Zones, counters, objects and warnings of the pane camera's analytics,
    // while its metadata is fresh, with the pane record's overlay switches.
    void DrawAnalytics(IGraphicsPainter& painter, const RendererDrawInfo& pane);
    bool HasMedia(const MatrixCameraInfo& camera);

    ILiveView& m_liveView;
    CMatrixServer& m_server;
    CMatrixConfig& m_config;
    Clocks m_clocks;
    std::atomic<bool> m_windowReady{false};
    std::atomic<int> m_screen{0};
    std::mutex m_analyticsLock; // guards the manager pointer and the drawer
    CMatrixIVSDataManager* m_ivsManager = nullptr;
    CD3DIVSDrawHelper m_analyticsDrawer;
};
