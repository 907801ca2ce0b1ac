/*
 * Answers one XAMX request per connection. Handle receives the head, checks the protocol word,
 * finds the method in kMethods by exact name, applies that method's session rule and calls its
 * handler. Every path ends the connection after at most one reply. Handlers read their keys
 * through the MatrixRequest readers and answer 406 when a reader refuses. Otherwise they queue
 * work on or query the CMatrixServer, whose status codes go out through MatrixStatusLine, and a
 * handler's return value decides whether a slow request is logged.
 */
#include "station/command/MatrixResponder.h"

#include <charconv>

#include "common/FormatStdString.h"
#include "common/HeaderReaders.h"
#include "common/SoftwareVersion.h"
#include "station/command/MatrixRequest.h"
#include "station/command/MatrixResponderLog.h"
#include "station/command/MatrixServer.h"
#include "station/core/MatrixConfig.h"
#include "station/video/ILiveView.h"
#include "station/video/IViewMgr.h"

const char* MatrixStatusLine(int code)
{
    // A code without a case, such as any other number a server call returns, goes out as the 400
    // line.
    switch (code) {
    case 200: return "XAMX/1.0 200 OK";
    case 401: return "XAMX/1.0 401 Unknown Protocol";
    case 402: return "XAMX/1.0 402 Unknown Command";
    case 403: return "XAMX/1.0 403 Zadaza Full";
    case 404: return "XAMX/1.0 404 Connection Doesn't Exist";
    case 405: return "XAMX/1.0 405 Connect Fail";
    case 406: return "XAMX/1.0 406 Invalid Parameters";
    case 407: return "XAMX/1.0 407 Connection Already Exist";
    case 408: return "XAMX/1.0 408 Invalide User Session";
    case 409: return "XAMX/1.0 409 Reach Maximum Connection";
    case 410: return "XAMX/1.0 410 Version Not Match";
    case 411: return "XAMX/1.0 411 Sequence number small than previous one";
    case 412: return "XAMX/1.0 412 Zadaza Service Stop";
    default: return "XAMX/1.0 400 Internal Server Error";
    }
}

// In the order the methods are tested; names are compared exactly.
const CMatrixResponder::Method CMatrixResponder::kMethods[] = {
    {"LOGIN", &CMatrixResponder::OnLogin, Session::None},
    {"LOGOUT", &CMatrixResponder::OnLogout, Session::None},
    {"SETOPTION", &CMatrixResponder::OnSetOption, Session::None},
    {"POSWHITELIST", &CMatrixResponder::OnPosWhiteList, Session::None},
    {"AUTOSCAN", &CMatrixResponder::OnAutoScan, Session::None},
    {"SHOW", &CMatrixResponder::OnShow, Session::Exact, false},
    {"HIDE", &CMatrixResponder::OnHide, Session::Exact, false},
    {"ALARMHAPPEN", &CMatrixResponder::OnAlarmHappen, Session::Exact},
    {"ALARMDISAPEAR", &CMatrixResponder::OnAlarmDisappear, Session::Exact},
    {"CHANGEGRID", &CMatrixResponder::OnChangeGrid, Session::Exact, false},
    {"SWITCHCHANNEL", &CMatrixResponder::OnSwitchChannel, Session::Exact, false},
    {"IMV", &CMatrixResponder::OnImv, Session::Lenient},
    {"GETIMVINFO", &CMatrixResponder::OnGetImvInfo, Session::Lenient},
    {"GETALLIMVINFO", &CMatrixResponder::OnGetAllImvInfo, Session::Lenient},
    {"DPTZOp", &CMatrixResponder::OnDptzOp, Session::Lenient},
    {"IVSOp", &CMatrixResponder::OnIvsOp, Session::Lenient},
    {"RESET", &CMatrixResponder::OnReset, Session::None},
    {"PING", &CMatrixResponder::OnPing, Session::Lenient},
    {"VIEWSETTING", &CMatrixResponder::OnViewSetting, Session::Lenient},
    {"GOTOVIEW", &CMatrixResponder::OnGotoView, Session::Lenient},
    {"TOUR", &CMatrixResponder::OnTour, Session::Lenient},
    {"FOCUSCAM", &CMatrixResponder::OnFocusCam, Session::Lenient},
    {"STARTFAILOVER", &CMatrixResponder::OnStartFailover, Session::Lenient},
    {"GETRECORDMODE", &CMatrixResponder::OnGetRecordMode, Session::Lenient},
    {"ModifyStreamProfile", &CMatrixResponder::OnModifyStreamProfile, Session::Exact},
};

namespace {

// "%f" of the protocol (six decimals, a decimal point), whatever the
// station's locale.
std::string Fixed6(float value)
{
    // to_chars does not depend on the locale, unlike printf's "%f"; 64 characters hold any finite
    // float in fixed form with six decimals.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), static_cast<double>(value),
                                      std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0.000000");
}

// The four sub-views of a fisheye block: "<prefix>PositionPanView<i>: ..."
// and so on, the prefix "IMV-" (GETIMVINFO) or "IMV<n>-" (GETALLIMVINFO).
void AppendSubViews(std::string& reply, const std::string& prefix, const PaneFisheyeBlock& fisheye)
{
    for (int view = 0; view < 4; ++view) {
        const std::string index = std::to_string(view);
        // Sub-view i gives three lines, for example "IMV-PositionPanView0: 12.500000".
        reply += prefix + "PositionPanView" + index + ": " + Fixed6(fisheye.pan[view]) + "\r\n";
        reply += prefix + "PositionTiltView" + index + ": " + Fixed6(fisheye.tilt[view]) + "\r\n";
        reply += prefix + "PositionZoomView" + index + ": " + Fixed6(fisheye.zoom[view]) + "\r\n";
    }
}

bool IsLayoutType(int layoutType)
{
    return layoutType >= 0 && layoutType < kLayoutTypeCount;
}

std::string PaneText(int gridType, int gridIndex)
{
    return "pane " + std::to_string(gridType) + "/" + std::to_string(gridIndex);
}

// A camera request whose identity no pane can show is still carried out and
// answered as the protocol has it; the log line says why the pane stays black.
void NoteUnshowableCamera(const char* method, const std::string& pane, const PaneCameraInfo& request,
                          std::string_view head)
{
    // Only an invalid identity is logged, with the identity taken from the raw head as it was
    // sent.
    if (request.camera.deviceId.IsValid())
        return;
    std::string identity;
    GetHeaderValue(head, "DeviceUniqueID:", identity);
    LogUnshowableCamera(method, pane, identity);
}

} // namespace

CMatrixResponder::CMatrixResponder(CMatrixServer& server) : m_server(server)
{
}

CMatrixResponder::~CMatrixResponder()
{
    WaitForOwnThread();
}

void CMatrixResponder::Handle()
{
    // The start time is taken before the head is received, so the slow-request time includes
    // receiving it.
    const uint32_t start = m_server.Now();
    std::string head;
    // A head that does not end within the per-byte wait, a closed connection
    // or a socket error throws and ends the connection without a reply.
    RecvHead(head);

    const MatrixRequestLine line = ParseMatrixRequestLine(head);
    // A wrong or empty protocol word gets 401 and the dump with no method lookup; this path
    // returns before the slow-request log.
    if (line.protocol != kXamxProtocol) {
        SendStatus(401);
        WriteProtocolErrorDump(head, line.method, line.protocol);
        EndConnection();
        return;
    }
    bool logSlow = true;
    const Method* method = nullptr;
    // The first exact match wins; the comparison is case-sensitive, so "dptzop" counts as unknown.
    for (const Method& candidate : kMethods) {
        if (line.method == candidate.name) {
            method = &candidate;
            break;
        }
    }
    if (method == nullptr) {
        // For an unknown method the dump is written before the 401 is sent, the reverse of the
        // protocol check above.
        WriteProtocolErrorDump(head, line.method, line.protocol);
        SendStatus(401);
    } else if (!SessionAccepted(method->session, head)) {
        SendStatus(408);
        // A 408 refusal counts for the slow log only for methods whose table entry allows it.
        logSlow = method->logRefusal;
    } else {
        // SHOW and HIDE return false when they answer 406, so a refused SHOW or HIDE is never
        // logged as slow.
        logSlow = (this->*method->handler)(head);
    }
    const uint32_t elapsed = platform::TicksSince(start, m_server.Now());
    if (logSlow && elapsed > m_server.SlowRequestThreshold())
        LogSlowRequest(elapsed, line.method, m_server.SlowRequestThreshold());
    EndConnection();
}

void CMatrixResponder::EndConnection()
{
    // One request, one reply: the client reads until the connection ends,
    // so it ends now rather than when the service next reaps responders.
    Shutdown();
}

void CMatrixResponder::SendStatus(int code)
{
    // The blank line after the status line ends the reply head.
    SendStdString(std::string(MatrixStatusLine(code)) + "\r\n\r\n");
}

bool CMatrixResponder::SessionAccepted(Session rule, std::string_view head) const
{
    if (rule == Session::None)
        return true;
    const std::string session = ReadUserSessionNumber(head);
    // Lenient accepts a missing session number but, like Exact, refuses one that does not match
    // the server's.
    if (rule == Session::Lenient && session.empty())
        return true;
    return session == m_server.GetSessionNumber();
}

bool CMatrixResponder::OnLogin(std::string_view head)
{
    std::string clientVersion;
    GetHeaderWordString(head, "ClientVersion:", clientVersion);
    // "LastResetSerialNum:" may come along; the station has no use for it.
    std::string session;
    // The server fills session and returns the status; only a 200 gets the reply with the version
    // and session number.
    const int status = m_server.Login(clientVersion, session);
    if (status != 200) {
        SendStatus(status);
        return true;
    }
    std::string reply;
    FormatStdString(reply, "XAMX/1.0 200 OK\r\nMatrixVersion: %s\r\nUserSessionNo: %s\r\n\r\n",
                    GetStationSoftwareVersion().c_str(), session.c_str());
    SendStdString(reply);
    return true;
}

bool CMatrixResponder::OnLogout(std::string_view head)
{
    // The session number read from the head, empty when missing, is handed to the server, and its
    // status is the reply.
    SendStatus(m_server.Logout(ReadUserSessionNumber(head)));
    return true;
}

bool CMatrixResponder::OnShow(std::string_view head)
{
    PaneCameraInfo request;
    if (!ReadShowRequest(head, request)) {
        SendStatus(406);
        return false;
    }
    // Logged before queuing; the request is still queued and answered 200.
    NoteUnshowableCamera("SHOW", PaneText(request.gridType, request.gridIndex), request, head);
    m_server.EnqueueShowHide(request, true);
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnHide(std::string_view head)
{
    PaneCameraInfo request;
    if (!ReadHideRequest(head, request)) {
        SendStatus(406);
        return false;
    }
    m_server.EnqueueShowHide(request, false);
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnAlarmHappen(std::string_view head)
{
    PaneCameraInfo request;
    std::string alarmText;
    if (!ReadAlarmHappenRequest(head, request, alarmText)) {
        SendStatus(406);
        return true;
    }
    NoteUnshowableCamera("ALARMHAPPEN", "the panes of its camera", request, head);
    // Unlike the queued methods, the alarm is enabled here and the server's status code is the
    // reply.
    SendStatus(m_server.EnableAlarm(request, alarmText));
    return true;
}

bool CMatrixResponder::OnAlarmDisappear(std::string_view head)
{
    PaneCameraInfo request;
    if (!ReadAlarmDisappearRequest(head, request)) {
        SendStatus(406);
        return true;
    }
    m_server.EnqueueDisableAlarm(request);
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnChangeGrid(std::string_view head)
{
    int gridType = 6;
    if (!ReadChangeGridRequest(head, gridType)) {
        SendStatus(406);
        return true;
    }
    m_server.EnqueueChangeGrid(gridType);
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnSwitchChannel(std::string_view head)
{
    int gridIndex1 = -1;
    int gridIndex2 = -1;
    if (!ReadSwitchChannelRequest(head, gridIndex1, gridIndex2)) {
        SendStatus(406);
        return true;
    }
    m_server.EnqueueSwitch(gridIndex1, gridIndex2);
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnReset(std::string_view)
{
    // Both RESET and PING answer with the status code the server returns.
    SendStatus(m_server.RequestReset());
    return true;
}

bool CMatrixResponder::OnPing(std::string_view)
{
    SendStatus(m_server.Ping());
    return true;
}

bool CMatrixResponder::OnFocusCam(std::string_view head)
{
    PaneCameraInfo request;
    if (!ReadFocusCamRequest(head, request)) {
        SendStatus(406);
        return true;
    }
    NoteUnshowableCamera("FOCUSCAM", PaneText(request.gridType, request.gridIndex), request, head);
    m_server.EnqueueFocus(request);
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnStartFailover(std::string_view head)
{
    FailoverRequest request;
    if (!ReadStartFailoverRequest(head, request)) {
        SendStatus(406);
        return true;
    }
    m_server.EnqueueFailover(request);
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnModifyStreamProfile(std::string_view head)
{
    PaneCameraInfo request;
    if (!ReadModifyStreamProfileRequest(head, request)) {
        SendStatus(406);
        return true;
    }
    m_server.EnqueueChangeProfile(request);
    SendStatus(200);
    return true;
}

// --- options ------------------------------------------------------------------

bool CMatrixResponder::OnSetOption(std::string_view head)
{
    CMatrixConfig* config = m_server.m_config;
    // Without a config the request is answered 200 unread: nothing is checked or stored.
    if (config == nullptr) {
        SendStatus(200);
        return true;
    }
    // One state for the screen window, which reads the options under the
    // same lock while it paints.
    CScopedLock lock(config->ConfigLock());
    DisplayOptions options = config->GetDisplayOptions();
    uint32_t interval = config->GetAutoScanInterval();
    SetOptionChanges changes;
    if (!ReadSetOptionRequest(head, options, interval, changes)) {
        SendStatus(406);
        return true;
    }
    config->SetDisplayOptions(options);
    config->SetAutoScanInterval(interval);
    // The 200 goes out before the main window is told of the new ratio or fonts.
    SendStatus(200);
    // The main window fits the screen window to the new ratio; the fonts the
    // screen window reads each time it paints.
    if (!m_server.HasMainWindow())
        return true;
    if (changes.fixedScreenRatio) {
        if (m_server.m_liveView != nullptr)
            m_server.m_liveView->SetScreenValue(1);
        // The new ratio rides in the message itself, taken from the copy just stored.
        m_server.PostMainWindow(kMsgScreenLayout, kScreenLayoutRatioChanged, options.fixedScreenRatio);
    }
    if (changes.font)
        m_server.PostMainWindow(kMsgScreenLayout, kScreenLayoutFontChanged, 0);
    return true;
}

bool CMatrixResponder::OnPosWhiteList(std::string_view head)
{
    CMatrixConfig* config = m_server.m_config;
    if (config == nullptr) {
        SendStatus(200);
        return true;
    }
    // The list is read and stored under the config lock, so the previous list stays in place when
    // the request is refused.
    CScopedLock lock(config->ConfigLock());
    std::vector<std::string> list;
    if (!ReadPosWhiteListRequest(head, list)) {
        SendStatus(406);
        return true;
    }
    config->SetPosWhiteList(std::move(list));
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnAutoScan(std::string_view head)
{
    int enable = 0;
    if (!ReadAutoScanRequest(head, enable)) {
        SendStatus(406);
        return true;
    }
    // The 200 is sent before SetAutoScan is called.
    SendStatus(200);
    m_server.SetAutoScan(enable);
    return true;
}

// --- views and tours ----------------------------------------------------------

bool CMatrixResponder::OnViewSetting(std::string_view head)
{
    ViewSettingRequest request;
    const ViewSettingRead read = ReadViewSettingRequest(head, request);
    // A layout the view manager does not have, or a view far beyond any the
    // client uses, would leave the station with a view it cannot show.
    if (read != ViewSettingRead::Ok || !IsLayoutType(request.layoutType)
        || request.viewIndex > CMatrixServer::kMaxViewIndex) {
        SendStatus(406);
        return true;
    }
    if (request.unshowableCameras > 0) {
        // Example: three unshowable cameras in view 2, the first at position 5, give "view 2
        // position 5 (and 2 more cameras of the view)".
        std::string pane = "view " + std::to_string(request.viewIndex) + " position "
                         + std::to_string(request.firstUnshowablePosition);
        if (request.unshowableCameras > 1)
            pane += " (and " + std::to_string(request.unshowableCameras - 1) + " more cameras of the view)";
        LogUnshowableCamera("VIEWSETTING", pane, request.firstUnshowableIdentity);
    }
    m_server.EnqueueViewSetting(request.viewIndex, request.layoutType, request.panes);
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnGotoView(std::string_view head)
{
    PaneCameraInfo request;
    if (!ReadGotoViewRequest(head, request)) {
        SendStatus(406);
        return true;
    }
    m_server.EnqueueGoToView(request);
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnTour(std::string_view head)
{
    PaneCameraInfo request;
    if (!ReadTourRequest(head, request)) {
        SendStatus(406);
        return true;
    }
    m_server.EnqueueTour(request);
    SendStatus(200);
    return true;
}

// --- camera control -----------------------------------------------------------

bool CMatrixResponder::OnImv(std::string_view head)
{
    PaneCameraInfo request;
    if (!ReadImvRequest(head, request)) {
        SendStatus(406);
        return true;
    }
    m_server.EnqueueImv(request);
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnDptzOp(std::string_view head)
{
    PaneCameraInfo request;
    if (!ReadDigitalPtzRequest(head, request)) {
        SendStatus(406);
        return true;
    }
    m_server.EnqueueDigitalPtz(request);
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnIvsOp(std::string_view head)
{
    PaneCameraInfo request;
    if (!ReadIvsRequest(head, request)) {
        SendStatus(406);
        return true;
    }
    m_server.EnqueueIvs(request);
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnGetImvInfo(std::string_view head)
{
    int gridType = -1;
    int gridIndex = -1;
    if (!ReadPaneQuery(head, gridType, gridIndex)) {
        SendStatus(406);
        return true;
    }
    int lensType = -1;
    PaneFisheyeBlock fisheye;
    int digitalZoom = 0;
    // The return values are not checked; the reply is built from whatever the two calls leave in
    // these variables, starting from the values set here.
    m_server.GetPaneFisheyeInfo(gridType, gridIndex, lensType, fisheye);
    m_server.GetPaneDigitalZoom(gridType, gridIndex, digitalZoom);
    // The lens type goes out unsigned: "no lens" (-1) is 4294967295.
    std::string reply;
    FormatStdString(reply, "XAMX/1.0 200 OK\r\nIMVPosition: %u\r\nIMVViewType: %u\r\nIMVType: %u\r\nDPTZEnable: %d\r\n",
                    fisheye.position, fisheye.viewType, static_cast<unsigned>(lensType), digitalZoom);
    AppendSubViews(reply, "IMV-", fisheye);
    // The final blank line ends the reply after the sub-view lines.
    reply += "\r\n";
    SendStdString(reply);
    return true;
}

bool CMatrixResponder::OnGetAllImvInfo(std::string_view)
{
    IViewMgr* viewMgr = m_server.ViewMgr();
    if (viewMgr == nullptr) {
        // Without a view manager there is no layout to walk, so the answer is the 400 line.
        SendStatus(400);
        return true;
    }
    const int layout = viewMgr->GetLayoutType();
    std::string entries;
    int number = 0;
    // Only panes whose GetPaneFisheyeInfo call returns nonzero are listed, numbered one after
    // another: fisheye data on panes 0 and 3 give "GridIndex0: 0", "GridIndex1: 3" and "Number:
    // 2".
    for (int pane = 0; pane < LayoutPaneCount(layout); ++pane) {
        int lensType = -1;
        PaneFisheyeBlock fisheye;
        if (m_server.GetPaneFisheyeInfo(layout, pane, lensType, fisheye) == 0)
            continue;
        const std::string n = std::to_string(number);
        entries += "GridIndex" + n + ": " + std::to_string(pane) + "\r\n";
        entries += "IMVPosition" + n + ": " + std::to_string(fisheye.position) + "\r\n";
        entries += "IMVViewType" + n + ": " + std::to_string(fisheye.viewType) + "\r\n";
        AppendSubViews(entries, "IMV" + n + "-", fisheye);
        ++number;
    }
    // "Number:" precedes the entries, so the entries are built and counted first and joined here.
    SendStdString("XAMX/1.0 200 OK\r\nNumber: " + std::to_string(number) + "\r\n" + entries + "\r\n");
    return true;
}

bool CMatrixResponder::OnGetRecordMode(std::string_view head)
{
    int gridType = -1;
    int gridIndex = -1;
    int recordIndex = 0;
    if (!ReadRecordModeRequest(head, gridType, gridIndex, recordIndex)) {
        SendStatus(406);
        return true;
    }
    int recordType = 0;
    // Management clients take a closed connection without a reply as "no
    // such pane".
    if (!m_server.GetPaneRecordType(gridType, gridIndex, recordIndex, recordType))
        return true;
    // The record type goes out as a decimal number in a one-key reply.
    SendStdString("XAMX/1.0 200 OK\r\nRecordType: " + std::to_string(recordType) + "\r\n\r\n");
    return true;
}
