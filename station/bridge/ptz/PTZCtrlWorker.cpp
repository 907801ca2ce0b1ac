#include "station/bridge/ptz/PTZCtrlWorker.h"

#include "xasp/XaspLog.h"
#include "xasp/XaspLoginReply.h"
#include "xasp/XaspLoginRequest.h"

CPTZCtrlWorker::CPTZCtrlWorker()
{
    SetThreadName("PTZCtrlWorker");
    m_client.SetCommandPort(CXASPClient::kDefaultCommandPort);
    m_client.SetConnectTimeout(CXASPClient::kDefaultConnectTimeoutMs);
}

CPTZCtrlWorker::~CPTZCtrlWorker()
{
    Stop();
    if (m_connected)
        Disconnect(m_current.get());
}

void CPTZCtrlWorker::QueueRequest(RequestCode code, std::shared_ptr<const PTZCameraRecord> record)
{
    {
        CScopedLock lock(m_queueLock);
        m_queue.emplace_back(code, std::move(record));
    }
    WakeBody();
}

bool CPTZCtrlWorker::TakeRequest(Request& request)
{
    CScopedLock lock(m_queueLock);
    if (m_queue.empty())
        return false;
    request = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

uint32_t CPTZCtrlWorker::Run()
{
    for (;;) {
        if (IsCommandPending(0)) {
            Acknowledge(0);
            return 0;
        }
        Request request;
        if (!TakeRequest(request)) {
            // Woken by the next request or by a command.
            WaitForWork();
            continue;
        }
        if (request.first == kConnect)
            Connect(std::move(request.second));
        else
            Disconnect(request.second.get());
        // At most one request per period; a command ends the pause at once
        // and is taken at the top.
        IsCommandPending(kPollMs);
    }
}

void CPTZCtrlWorker::Connect(std::shared_ptr<const PTZCameraRecord> record)
{
    // The server serves one PTZ session per camera of this dialog: the old
    // camera is logged out before the next one logs in.
    if (m_connected)
        Disconnect(m_current.get());
    if (!record) {
        m_current.reset();
        return;
    }
    m_client.SetCommandPort(record->commandPort);
    std::string dualPassword;
    XaspLoginRequest loginRequest;
    XaspLoginV1Lists v1Lists;
    XaspLoginReply reply;
    const int result = m_client.Login(record->serverUrl, record->userName, record->password, dualPassword,
                                      m_userSessionNo, &m_textSession, loginRequest, v1Lists, reply, false);
    if (result != 0) {
        LogStream(XaspLogger()) << "PTZ login to " << record->serverUrl << " failed (" << result << ")";
        return;
    }
    m_current = std::move(record);
    m_connected = true;
    if (m_owner != nullptr)
        m_owner->PostPTZSessionStarted(m_userSessionNo, m_current);
}

int CPTZCtrlWorker::Disconnect(const PTZCameraRecord* record)
{
    if (m_connected && record != nullptr && record == m_current.get()) {
        // A failed logout is not reported: the session ends on the server's
        // own time-out, and the record goes all the same.
        m_client.Logout(m_current->serverUrl, m_userSessionNo, &m_textSession);
        m_connected = false;
        m_current.reset();
    }
    return 1;
}
