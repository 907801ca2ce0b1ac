/*
 * Draws the overlay of each pane on the renderer's own thread: DrawProc turns the renderer's
 * callback into OnScreenPaint, which copies the display options once, looks up the pane's camera
 * through the first view manager and the matrix server, and then draws the layers in a fixed
 * order. Each layer reads its own data (server cell copies, point-of-sale records, zoom state,
 * analytics leases, channel messages) and returns early when that data is missing, so one absent
 * source skips only its own layer. Blinking and the caption's time come from the injected clocks.
 * Nothing is drawn until the window-ready flag, set from the UI thread, is true.
 */
#include "station/app/ScreenOverlay.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/CodePage.h"
#include "common/GridText.h"
#include "station/bridge/PosTransactionList.h"
#include "station/command/MatrixServer.h"
#include "station/core/XaTrans.h"
#include "station/overlay/MatrixIVSDataManager.h"
#include "station/overlay/MdxDraw.h"
#include "station/overlay/MdxRecord.h"
#include "station/video/ILiveView.h"
#include "station/video/IViewMgr.h"
#include "station/video/OsdFormat.h"
#include "station/video/XaOSD.h"

namespace {

// Face of the state and event texts drawn by DrawCenteredText.
constexpr const char* kCenteredFace = "Tahoma";
// The overview box of a zoomed pane and its view box.
constexpr COLORREF kZoomBoxColour = 0x969696;
constexpr COLORREF kZoomBoxFrame = 0x646464;
constexpr COLORREF kZoomViewFrame = 0xC8C8C8;
constexpr COLORREF kZoomViewFill = 0x323232;
// One alpha serves both fills of the zoom indicator: the overview box and the view box inside it.
constexpr int kZoomAlpha = 150;
// A zoom label of 16 or more characters is skipped rather than drawn.
constexpr size_t kMaxZoomLabel = 16;
// A point-of-sale line is cut to this many bytes, and to this many
// characters once converted.
constexpr size_t kMaxPosLineBytes = 255;
// The byte cut happens before conversion and this character cut after it, both in PosLines.
constexpr size_t kMaxPosLineCharacters = 256;
// Point-of-sale lines are split on CR LF only, so a lone LF stays inside a line.
constexpr const char* kPosLineBreak = "\r\n";

// Builds the renderer's font record: at most sizeof faceName - 1 bytes of the face are copied, and
// any nonzero bold or italic becomes 1.
RendererFontDesc MakeFont(const std::string& face, int size, int bold, int italic)
{
    RendererFontDesc font;
    std::strncpy(font.faceName, face.c_str(), sizeof font.faceName - 1);
    font.size = size;
    font.bold = static_cast<uint8_t>(bold != 0);
    font.italic = static_cast<uint8_t>(italic != 0);
    return font;
}

// Text is always fully opaque, a negative background opacity is clamped to 0, and any nonzero edge
// turns the outline on.
RendererTextStyle StyleOf(const FontSetting& setting)
{
    RendererTextStyle style;
    style.textColour = setting.textColor;
    style.outlineColour = setting.contrastColor;
    style.backgroundColour = setting.backgroundColor;
    style.textAlpha = 255;
    style.backgroundAlpha = static_cast<uint32_t>(setting.backgroundOpacity < 0 ? 0 : setting.backgroundOpacity);
    style.outline = static_cast<uint8_t>(setting.edge != 0);
    return style;
}

// A point-of-sale line cut to its first 255 bytes (not inside a UTF-8
// character) and converted from its code page; false when it does not
// convert.
bool ConvertPosLine(std::string& line, uint32_t codePage)
{
    // Code page 0 and the station's own code page are both treated as UTF-8, and only for them
    // does the cut avoid splitting a character.
    const bool utf8 = codePage == 0 || codePage == kAnsiCodePage;
    if (line.size() > kMaxPosLineBytes) {
        size_t cut = kMaxPosLineBytes;
        // Steps back over continuation bytes so the cut lands on a character's first byte: if a
        // 3-byte character starts at byte 254, byte 255 is a continuation, the cut moves to 254
        // and the line keeps 254 bytes.
        while (utf8 && cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        line.resize(cut);
    }
    // The station's own code page is UTF-8, which only has to be well formed.
    return utf8 ? AnsiToUtf8InPlace(line) : CodePageToAnsiInPlace(line, codePage);
}

// A camera with a reconnect flag on one of these profiles reports "No Data" instead of
// "Disconnect" (see StateText).
bool IsRecordedProfile(const std::string& profile)
{
    return profile == "Record1" || profile == "Record2" || profile == "Recorded";
}

// Takes its argument by value, translates that copy in place with the application's translator and
// returns it.
std::string Translated(std::string text)
{
    CXaTrans::Application().TranslateText(text);
    return text;
}

} // namespace

CScreenOverlay::CScreenOverlay(ILiveView& liveView, CMatrixServer& server, CMatrixConfig& config)
    : CScreenOverlay(liveView, server, config, Clocks())
{
}

CScreenOverlay::CScreenOverlay(ILiveView& liveView, CMatrixServer& server, CMatrixConfig& config, Clocks clocks)
    : m_liveView(liveView), m_server(server), m_config(config), m_clocks(std::move(clocks))
{
}

// A null painter, pane or context draws nothing; the context is the overlay registered with the
// renderer, cast back.
void CScreenOverlay::DrawProc(IGraphicsPainter* painter, const RendererDrawInfo* pane, void* context)
{
    if (painter != nullptr && pane != nullptr && context != nullptr)
        static_cast<CScreenOverlay*>(context)->OnScreenPaint(*painter, *pane);
}

void CScreenOverlay::OnScreenPaint(IGraphicsPainter& painter, const RendererDrawInfo& pane)
{
    // Set by the screen window once it has a native id and cleared in its destructor; until then
    // every paint is ignored.
    if (!m_windowReady)
        return;
    // Every pane is painted with every picture: one copy of the options and
    // one look-up of the pane's camera serve all the layers.
    const DisplayOptions options = m_config.GetDisplayOptions();
    // Uses the first view manager's current layout; DrawPosText looks up its camera again with
    // this screen's layout.
    const std::optional<MatrixCameraInfo> camera = FindPaneCamera(pane.channel);
    if (camera)
        DrawStateText(painter, pane, *camera);
    if (camera && options.displayCameraCaption != 0)
        DrawCaption(painter, pane, *camera, options);
    // The point-of-sale, zoom and analytics layers do not depend on the camera found here and are
    // tried for every pane.
    DrawPosText(painter, pane, options);
    DrawDigitalZoom(painter, pane, options.cameraFont);
    DrawAnalytics(painter, pane);
    if (camera && options.showEventText != 0)
        DrawEventText(painter, pane, *camera);
}

void CScreenOverlay::SetIvsDataManager(CMatrixIVSDataManager* manager)
{
    // DrawAnalytics holds the same lock while drawing, so the pointer cannot be replaced or
    // cleared while a frame still uses the manager.
    std::lock_guard lock(m_analyticsLock);
    m_ivsManager = manager;
}

void CScreenOverlay::DrawAnalytics(IGraphicsPainter& painter, const RendererDrawInfo& pane)
{
    IViewMgr* viewMgr = m_liveView.GetFirstViewMgr();
    if (viewMgr == nullptr)
        return;
    ViewChannelInfo record;
    if (!viewMgr->GetPaneRecord(viewMgr->GetLayoutType(), pane.channel, record) || !record.deviceId.IsValid())
        return;
    // The data manager keys cameras as the slot's text session named them.
    const DeviceUniqueId key = m_server.IvsCameraKey(record.slotIndex, record.deviceId);
    std::lock_guard lock(m_analyticsLock);
    if (m_ivsManager == nullptr)
        return;
    CMatrixIVSDataManager::VCALease lease = m_ivsManager->GetVCAParser(record.slotIndex, key);
    if (!lease)
        return;
    // One drawer serves every pane under the analytics lock, so it is handed this frame's painter
    // before each drawing.
    m_analyticsDrawer.SetPainter(&painter);
    const PainterRect view{pane.left, pane.top, pane.right, pane.bottom};
    m_analyticsDrawer.DrawVCAOverlay(pane.channel, view, *lease.Store(), *lease.Parser(), record.drawZone != 0,
                                     record.drawLine != 0, record.drawCounter != 0,
                                     static_cast<uint32_t>(record.displayFlags));
    // The channel is given back only after the drawing has used the lease's store and parser.
    lease.ReleaseChannel();
}

std::optional<MatrixCameraInfo> CScreenOverlay::FindPaneCamera(int pane)
{
    IViewMgr* viewMgr = m_liveView.GetFirstViewMgr();
    if (viewMgr == nullptr)
        return std::nullopt;
    return FindPaneCamera(pane, viewMgr->GetLayoutType());
}

std::optional<MatrixCameraInfo> CScreenOverlay::FindPaneCamera(int pane, int layoutType)
{
    IViewMgr* viewMgr = m_liveView.GetFirstViewMgr();
    if (viewMgr == nullptr)
        return std::nullopt;
    ViewChannelInfo record;
    if (!viewMgr->GetPaneRecord(layoutType, pane, record) || !record.deviceId.IsValid())
        return std::nullopt;
    MatrixCameraInfo camera;
    // A camera is returned whether or not a cell matched the device.
    m_server.FindCellByDevice(record.slotIndex, record.deviceId, camera);
    return camera;
}

bool CScreenOverlay::HasMedia(const MatrixCameraInfo& camera)
{
    // A negative cell index counts as no media, and the live view is not asked.
    return camera.cellIndex >= 0 && m_liveView.CheckChannelState(camera.cellIndex);
}

std::string CScreenOverlay::StateText(const MatrixCameraInfo& camera)
{
    // The reconnect flag outranks media: a flagged camera shows "Disconnect" or "No Data" even
    // while its channel still has media.
    if (camera.reconnectFlag != 0)
        return IsRecordedProfile(camera.currentProfile) ? "No Data" : "Disconnect";
    if (!HasMedia(camera))
        return "Connecting";
    return {};
}

void CScreenOverlay::DrawStateText(IGraphicsPainter& painter, const RendererDrawInfo& pane,
                                   const MatrixCameraInfo& camera)
{
    const std::string text = StateText(camera);
    if (!text.empty())
        DrawCenteredText(painter, pane, ToWide(Translated(text)));
}

std::tm CScreenOverlay::ZoneTimeNow(std::time_t now, int biasMinutes)
{
    // Integer division drops the partial hour: a bias of -330 gives -5, so the time moves forward
    // five hours.
    const std::time_t moved = now - static_cast<std::time_t>(biasMinutes / 60) * 3600;
    std::tm broken{};
    // gmtime_r reads the shifted time as UTC, so the fields hold that zone's wall-clock time.
    gmtime_r(&moved, &broken);
    return broken;
}

std::string CScreenOverlay::JoinNonEmpty(std::initializer_list<std::string> items, const std::string& separator)
{
    std::string joined;
    for (const std::string& item : items) {
        if (item.empty())
            continue;
        // The separator goes only between kept items: {"a", "", "b"} with " " gives "a b".
        if (!joined.empty())
            joined += separator;
        joined += item;
    }
    return joined;
}

std::string CScreenOverlay::BuildCaption(const MatrixCameraInfo& camera, const DisplayOptions& options)
{
    const std::time_t now = m_clocks.now();
    std::tm time{};
    // Option 1 uses the client's bias and option 2 the camera's own bias; any other value uses the
    // machine's local time.
    if (options.timeZoneOption == 1)
        time = ZoneTimeNow(now, options.clientTimeZoneBias);
    else if (options.timeZoneOption == 2)
        time = ZoneTimeNow(now, camera.timeZoneBias);
    else
        localtime_r(&now, &time);
    XaOsdOptions osd;
    osd.osdEnabled = 1;
    osd.showDate = options.showDate ? 1 : 0;
    osd.showTime = options.showTime ? 1 : 0;
    osd.dateFormatIndex = options.dateFormat;
    osd.use24Hour = options.timeFormat;
    // Formats with the shared OSD format when there is one, otherwise with a temporary default
    // CXaOsdFormat.
    const CXaOsdFormat* shared = CXaOSD::GetXaOsdFormat();
    const std::string dateLine = shared != nullptr ? shared->FormatDateTime(time, osd)
                                                   : CXaOsdFormat().FormatDateTime(time, osd);

    const std::string names =
        JoinNonEmpty({options.displayServerName != 0 ? camera.serverName : std::string(),
                      options.displayCameraName != 0 ? camera.cameraName : std::string()},
                     " ");
    std::string rate;
    if (options.displayCameraBitrate != 0)
        rate = IntToText(static_cast<int>(m_liveView.GetChannelBitrate(camera.cellIndex))) + " Kbps";
    const std::string typeAndRate =
        JoinNonEmpty({options.displayCameraType != 0 ? camera.cameraType : std::string(), rate}, " ");
    // An empty group vanishes together with its line break: a camera whose type and bit rate are
    // both hidden gives two lines, date and time, then names.
    return JoinNonEmpty({dateLine, names, typeAndRate}, "\n");
}

void CScreenOverlay::DrawCaption(IGraphicsPainter& painter, const RendererDrawInfo& pane,
                                 const MatrixCameraInfo& camera, const DisplayOptions& options)
{
    const std::wstring text = ToWide(BuildCaption(camera, options));
    if (text.empty())
        return;
    const FontSetting& setting = options.cameraFont;
    const RendererFontDesc font = MakeFont(setting.face, setting.size, setting.bold, setting.italic);
    RendererTextStyle style = StyleOf(setting);
    // An alarmed camera keeps its font and background and changes only the text colour.
    if (camera.alarmFlag != 0)
        style.textColour = kAlertColour;
    const PainterPoint at{pane.left, pane.top};
    painter.DrawText(text.c_str(), static_cast<int>(text.size()), &at, &font, &style);
}

std::string CScreenOverlay::PosDisplayText(const std::string& text)
{
    MdxTextSpan before, after, shapes;
    // Without a complete shape line the split fails and the text is shown as it is; otherwise the
    // parts before and after that line are joined.
    if (!SplitMdxText(text.c_str(), text.size(), before, after, shapes))
        return text;
    return std::string(before.View()) + std::string(after.View());
}

std::wstring CScreenOverlay::PosLines(const std::string& text, int fixedLines, int firstShown, uint32_t codePage)
{
    std::wstring lines;
    size_t start = 0;
    // The loop ends only at the last piece, which has no CR LF after it, so a text that ends in CR
    // LF has a final empty line, drawn as one blank.
    for (int number = 1;; ++number) {
        const size_t end = text.find(kPosLineBreak, start);
        const bool last = end == std::string::npos;
        if (number <= fixedLines || number > firstShown) {
            std::string line = text.substr(start, last ? std::string::npos : end - start);
            if (line.empty())
                line.push_back(' ');
            // A line that fails conversion is dropped entirely, so the lines after it move up a
            // row.
            if (ConvertPosLine(line, codePage)) {
                std::wstring wide = ToWide(line);
                if (wide.size() > kMaxPosLineCharacters)
                    wide.resize(kMaxPosLineCharacters);
                if (!lines.empty())
                    lines += L'\n';
                lines += wide;
            }
        }
        if (last)
            return lines;
        start = end + std::strlen(kPosLineBreak);
    }
}

void CScreenOverlay::DrawPosText(IGraphicsPainter& painter, const RendererDrawInfo& pane,
                                 const DisplayOptions& options)
{
    if (options.displayPos == 0)
        return;
    const FontSetting& setting = options.posFont;
    const RendererFontDesc font = MakeFont(setting.face, setting.size, setting.bold, setting.italic);
    const RendererTextStyle style = StyleOf(setting);
    const std::optional<MatrixCameraInfo> camera = FindPaneCamera(pane.channel, m_liveView.GetLayoutType(m_screen));
    if (!camera || !camera->deviceId.IsValid())
        return;
    int size[2] = {0, 0};
    // The height of "Lg" in the point-of-sale font is used as the line height, both for the
    // visible line count and for scrolling.
    if (!painter.GetTextExtent(L"Lg", 2, &font, size))
        return;
    const int lineHeight = size[1];
    PosTransactionInfo record;
    // The zero line-height check comes before the division by lineHeight below.
    if (!m_server.GetCellPosSetting(*camera, record) || lineHeight == 0)
        return;
    // Only point-of-sale sources listed for this camera are drawn.
    if (!m_server.IsPosSourceListed(*camera, record.posId))
        return;
    // The cell's shapes cover the whole pane and are drawn before any text, even when the text
    // then turns out empty.
    DrawCellShapes(painter, pane, *camera);

    // Below the caption's room (six caption font sizes), inside the pane.
    const int areaTop = pane.top + 6 * options.cameraFont.size;
    // With a pane top of 0 and a caption size of 20, the area starts at 120.
    PosRect area{pane.left + 1, areaTop, pane.right - 2, pane.bottom - 2};
    PosPoint origin{pane.left + 2, areaTop};
    DrawTextShapes(painter, record.text, area);
    const std::string text = PosDisplayText(record.text);
    if (text.empty())
        return;
    // A custom rectangle is given in thousandths of the default area: with an area 800 wide and a
    // left of 250, the text starts 200 pixels in.
    if (record.useDefaultRect == 0) {
        const int height = area.bottom - area.top;
        const int width = area.right - area.left;
        area = PosRect{area.left + width * record.left / 1000, area.top + height * record.top / 1000,
                       area.left + width * record.right / 1000, area.top + height * record.bottom / 1000};
        origin = PosPoint{area.left, area.top};
    }
    int fixedLines = record.firstScrollingLine;
    int firstShown = 0;
    const int visibleLines = (area.bottom - area.top) / lineHeight;
    // When every line fits, fixedLines stays firstScrollingLine and firstShown stays 0, so all
    // lines are drawn.
    if (record.lineCount > visibleLines) {
        // Scrolling runs on the session's clock, which keeps when the text
        // began to scroll.
        if (!m_server.GetCellPosDisplayRect(*camera, firstShown, fixedLines, area, origin, lineHeight))
            return;
    }
    const std::wstring lines = PosLines(text, fixedLines, firstShown, record.codePage);
    if (lines.empty())
        return;
    const PainterPoint at{origin.x, origin.y};
    painter.DrawText(lines.c_str(), static_cast<int>(lines.size()), &at, &font, &style);
}

void CScreenOverlay::DrawCellShapes(IGraphicsPainter& painter, const RendererDrawInfo& pane,
                                    const MatrixCameraInfo& camera)
{
    CMdxRecord shapes;
    if (!m_server.GetCellMdx(camera, shapes) || shapes.ShapeCount() == 0)
        return;
    DrawMdxShapes(painter, pane.left + 1, pane.top + 1, pane.right - 1, pane.bottom - 1, shapes);
}

void CScreenOverlay::DrawTextShapes(IGraphicsPainter& painter, const std::string& text, const PosRect& area)
{
    MdxTextSpan before, after, json;
    // No shape line, an empty JSON part or JSON that does not parse all mean no shapes.
    if (!SplitMdxText(text.c_str(), text.size(), before, after, json) || json.length == 0)
        return;
    CMdxRecord shapes;
    if (ParseMdxJson(std::string(json.View()).c_str(), shapes))
        DrawMdxShapes(painter, area.left, area.top, area.right, area.bottom, shapes);
}

void CScreenOverlay::DrawDigitalZoom(IGraphicsPainter& painter, const RendererDrawInfo& pane,
                                     const FontSetting& labelFont)
{
    IViewMgr* viewMgr = m_liveView.GetFirstViewMgr();
    if (viewMgr == nullptr)
        return;
    const int index = pane.channel;
    // These defaults mean no zoom, so a view manager that leaves them unset ends the call at the
    // next check.
    float x = 0, y = 0, s = 1;
    viewMgr->GetZoomState(index, x, y, s);
    const bool zoomOn = viewMgr->IsDigitalZoomPane(index) != 0;
    // A pane that is neither in zoom mode nor scaled gets no indicator.
    if (!zoomOn && s == 1.0f)
        return;
    if (viewMgr->GetPaneFlagA(index) != 0 || viewMgr->IsPostProcessOpened(viewMgr->GetPaneChannel(index)))
        return;
    PaneRect box;
    viewMgr->GetPaneInnerRect(index, box);
    // The box fills the pane's inner area and is drawn for any zoomed pane, even when the view box
    // is not drawn.
    painter.FillRect(&box, kZoomBoxColour, kZoomAlpha);
    painter.DrawRect(&box, kZoomBoxFrame);
    if (!zoomOn && viewMgr->GetPaneFlagB(index) == 0)
        return;

    const int w = box.Width();
    const int h = box.Height();
    // x and y give where the view starts and s its size, as fractions of the box, rounded to
    // pixels: a box 400 wide with x 0.25 and s 0.5 gives a view from 100 to 300, which is then
    // clamped to the box.
    PaneRect view{box.left + static_cast<int>(w * x + 0.5f), box.top + static_cast<int>(h * y + 0.5f), 0, 0};
    view.right = view.left + static_cast<int>(w * s + 0.5f);
    view.bottom = view.top + static_cast<int>(h * s + 0.5f);
    view.left = std::max(view.left, box.left);
    view.top = std::max(view.top, box.top);
    view.right = std::min(view.right, box.right);
    view.bottom = std::min(view.bottom, box.bottom);
    // While zoom is on the view box's frame blinks: shown half of every second.
    if (!zoomOn || m_clocks.ticks() % 1000 < 500) {
        painter.DrawRect(&view, kZoomViewFrame);
        // Shrinks the view by one pixel so the fill below does not cover the frame just drawn.
        view = {view.left + 1, view.top + 1, view.right - 1, view.bottom - 1};
    }
    painter.FillRect(&view, kZoomViewFill, kZoomAlpha);

    char label[32];
    // The label is the area ratio 1/s², so s 0.5 shows "4.0x".
    std::snprintf(label, sizeof label, "%.1fx", 1.0 / (double(s) * double(s)));
    if (std::strlen(label) >= kMaxZoomLabel)
        return;
    const RendererFontDesc font = MakeFont(labelFont.face, labelFont.size, labelFont.bold, labelFont.italic);
    RendererTextStyle style;
    style.textColour = kZoomViewFrame;
    style.outlineColour = kZoomViewFill;
    style.backgroundColour = 0;
    style.textAlpha = 255;
    style.backgroundAlpha = 0;
    style.outline = 1;
    const std::wstring text = ToWide(label);
    int size[2] = {0, 0};
    painter.GetTextExtent(text.c_str(), static_cast<int>(text.size()), &font, size);
    // Right-aligned to the box and set one pixel above its bottom edge.
    const PainterPoint at{box.right - size[0], box.bottom - 1 - size[1]};
    painter.DrawText(text.c_str(), static_cast<int>(text.size()), &at, &font, &style);
}

void CScreenOverlay::DrawEventText(IGraphicsPainter& painter, const RendererDrawInfo& pane,
                                   const MatrixCameraInfo& camera)
{
    // Drawn only while ticks % 2000 is between 0 and 1000, about the first half of every two
    // seconds.
    if (m_clocks.ticks() % 2000 > 1000)
        return;
    // Event text needs a connected camera with media, so it never appears alongside the state
    // text.
    if (camera.reconnectFlag != 0 || !HasMedia(camera))
        return;
    std::string text;
    std::vector<uint32_t> values;
    int kind = 0;
    int extra[3] = {0, 0, 0};
    if (m_liveView.PeekChannelMessage(static_cast<uint32_t>(camera.slotIndex),
                                      static_cast<uint32_t>(camera.deviceId.deviceNumber), text, values, kind,
                                      extra) == 0)
        return;
    // Only a message of kind 0 with a nonzero first extra value and some text is drawn, centred
    // like the state text.
    if (kind == 0 && extra[0] != 0 && !text.empty())
        DrawCenteredText(painter, pane, ToWide(text));
}

void CScreenOverlay::DrawCenteredText(IGraphicsPainter& painter, const RendererDrawInfo& pane,
                                      const std::wstring& text)
{
    RendererFontDesc font = MakeFont(kCenteredFace, kCenteredTextSize, 1, 0);
    RendererTextStyle style;
    style.textColour = kAlertColour;
    style.outlineColour = 0;
    style.backgroundColour = 0;
    style.textAlpha = 255;
    style.backgroundAlpha = 0;
    style.outline = 0;
    const int length = static_cast<int>(text.size());
    int size[2] = {0, 0};
    painter.GetTextExtent(text.c_str(), length, &font, size);
    const int paneWidth = pane.right - pane.left;
    const int paneHeight = pane.bottom - pane.top;
    const int availableWidth = paneWidth - 8;
    const int availableHeight = paneHeight / 7;
    // A 1000×90 text at 72 points in an 808×700 pane has 800 by 100 available: 800 × 72 / 1000
    // gives 57 and the height allows 80, so the font drops to 57 points and the text is measured
    // again.
    if ((size[0] > availableWidth || size[1] > availableHeight) && size[0] > 0 && size[1] > 0) {
        const auto byHeight = static_cast<unsigned>(static_cast<int>(availableHeight * 72.0 / size[1]));
        const auto byWidth = static_cast<unsigned>(static_cast<int>(availableWidth * 72.0 / size[0]));
        font.size = static_cast<int>(std::min(byHeight, byWidth));
        painter.GetTextExtent(text.c_str(), length, &font, size);
    }
    const PainterPoint at{pane.left + (paneWidth - size[0]) / 2, pane.top + (paneHeight - size[1]) / 2};
    painter.DrawText(text.c_str(), length, &at, &font, &style);
}

std::wstring CScreenOverlay::ToWide(const std::string& text)
{
    // Decodes the bytes as UTF-8 through Qt.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdWString();
}
