#include "station/command/MatrixResponder.h"

#include "station/command/HeaderReaders.h"
#include "station/command/MatrixRequest.h"
#include "station/command/MatrixResponderLog.h"
#include "station/command/MatrixServer.h"
#include "station/core/FormatStdString.h"
#include "station/core/SoftwareVersion.h"

const char* MatrixStatusLine(int code)
{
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
    {"LOGIN", &CMatrixResponder::OnLogin},
    {"LOGOUT", &CMatrixResponder::OnLogout},
    {"SHOW", &CMatrixResponder::OnShow},
    {"HIDE", &CMatrixResponder::OnHide},
    {"ALARMHAPPEN", &CMatrixResponder::OnAlarmHappen},
    {"ALARMDISAPEAR", &CMatrixResponder::OnAlarmDisappear},
    {"CHANGEGRID", &CMatrixResponder::OnChangeGrid},
    {"SWITCHCHANNEL", &CMatrixResponder::OnSwitchChannel},
    {"RESET", &CMatrixResponder::OnReset},
    {"PING", &CMatrixResponder::OnPing},
    {"FOCUSCAM", &CMatrixResponder::OnFocusCam},
    {"STARTFAILOVER", &CMatrixResponder::OnStartFailover},
    {"ModifyStreamProfile", &CMatrixResponder::OnModifyStreamProfile},
};

CMatrixResponder::CMatrixResponder(CMatrixServer& server) : m_server(server)
{
}

CMatrixResponder::~CMatrixResponder()
{
    WaitForOwnThread();
}

void CMatrixResponder::Handle()
{
    const uint32_t start = m_server.Now();
    std::string head;
    // A head that does not end within the per-byte wait, a closed connection
    // or a socket error throws and ends the connection without a reply.
    RecvHead(head);

    const MatrixRequestLine line = ParseMatrixRequestLine(head);
    if (line.protocol != kXamxProtocol) {
        SendStatus(401);
        WriteProtocolErrorDump(head, line.method, line.protocol);
        EndConnection();
        return;
    }
    bool logSlow = true;
    const Method* method = nullptr;
    for (const Method& candidate : kMethods) {
        if (line.method == candidate.name) {
            method = &candidate;
            break;
        }
    }
    if (method == nullptr) {
        WriteProtocolErrorDump(head, line.method, line.protocol);
        SendStatus(401);
    } else {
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
    SendStdString(std::string(MatrixStatusLine(code)) + "\r\n\r\n");
}

bool CMatrixResponder::CheckSession(std::string_view head) const
{
    return ReadUserSessionNumber(head) == m_server.GetSessionNumber();
}

bool CMatrixResponder::CheckSessionLenient(std::string_view head) const
{
    const std::string session = ReadUserSessionNumber(head);
    return session.empty() || session == m_server.GetSessionNumber();
}

bool CMatrixResponder::OnLogin(std::string_view head)
{
    std::string clientVersion;
    GetHeaderWordString(head, "ClientVersion:", clientVersion);
    // "LastResetSerialNum:" may come along; the station has no use for it.
    std::string session;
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
    SendStatus(m_server.Logout(ReadUserSessionNumber(head)));
    return true;
}

bool CMatrixResponder::OnShow(std::string_view head)
{
    if (!CheckSession(head)) {
        SendStatus(408);
        return false;
    }
    PaneCameraInfo request;
    if (!ReadShowRequest(head, request)) {
        SendStatus(406);
        return false;
    }
    m_server.EnqueueShowHide(request, true);
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnHide(std::string_view head)
{
    if (!CheckSession(head)) {
        SendStatus(408);
        return false;
    }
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
    if (!CheckSession(head)) {
        SendStatus(408);
        return true;
    }
    PaneCameraInfo request;
    std::string alarmText;
    if (!ReadAlarmHappenRequest(head, request, alarmText)) {
        SendStatus(406);
        return true;
    }
    SendStatus(m_server.EnableAlarm(request, alarmText));
    return true;
}

bool CMatrixResponder::OnAlarmDisappear(std::string_view head)
{
    if (!CheckSession(head)) {
        SendStatus(408);
        return true;
    }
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
    if (!CheckSession(head)) {
        SendStatus(408);
        return false;
    }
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
    if (!CheckSession(head)) {
        SendStatus(408);
        return false;
    }
    int gridIndex1 = -1;
    int gridIndex2 = -1;
    ReadSwitchChannelRequest(head, gridIndex1, gridIndex2);
    m_server.EnqueueSwitch(gridIndex1, gridIndex2);
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnReset(std::string_view)
{
    SendStatus(m_server.RequestReset());
    return true;
}

bool CMatrixResponder::OnPing(std::string_view head)
{
    if (!CheckSessionLenient(head)) {
        SendStatus(408);
        return true;
    }
    SendStatus(m_server.Ping());
    return true;
}

bool CMatrixResponder::OnFocusCam(std::string_view head)
{
    if (!CheckSessionLenient(head)) {
        SendStatus(408);
        return true;
    }
    PaneCameraInfo request;
    if (!ReadFocusCamRequest(head, request)) {
        SendStatus(406);
        return true;
    }
    m_server.EnqueueFocus(request);
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnStartFailover(std::string_view head)
{
    if (!CheckSessionLenient(head)) {
        SendStatus(408);
        return true;
    }
    m_server.EnqueueFailover(ReadStartFailoverRequest(head));
    SendStatus(200);
    return true;
}

bool CMatrixResponder::OnModifyStreamProfile(std::string_view head)
{
    if (!CheckSession(head)) {
        SendStatus(408);
        return true;
    }
    PaneCameraInfo request;
    if (!ReadModifyStreamProfileRequest(head, request)) {
        SendStatus(406);
        return true;
    }
    m_server.EnqueueChangeProfile(request);
    SendStatus(200);
    return true;
}
