// Background login, the status reports of the event sessions, relogin after a
// reconnection, the password change carried by a login, and logout.
#include "agent/session/EventDispatcher.h"

#include <cstring>
#include <iostream>

#include "agent/api/IRecordingServerAgent.h"
#include "agent/core/HttpAddress.h"
#include "agent/core/Version.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/ManagementServerAgent.h"
#include "agent/servers/UserRoleInfo.h"
#include "agent/session/IPConfirm.h"
#include "agent/session/LoginStepRunner.h"

namespace {

// Login errors the engine reports for a session.
bool IsEngineLoginError(int code)
{
    // Two single codes, two inclusive ranges and one more code; for the management server's own
    // session, codes outside this set other than success and lost connection produce no status
    // report.
    return code == 0x10001003 || code == 0x10001004 || (code >= 0x10001011 && code <= 0x10001015) ||
           (code >= 0x10001017 && code <= 0x10001019) || code == 0x10001020;
}

// Carries a connect status through the handler argument of PushRequest; the pointer holds the
// number itself and is not a handler: 0 for login success, login errors and wrong session id, 1
// for a lost connection, 2 for a relogin.
CProtocolHandler* ToHandlerField(int connectStatus)
{
    return reinterpret_cast<CProtocolHandler*>(static_cast<quintptr>(connectStatus));
}

} // namespace

// Only queues the request; DoBgLogIn does the work on the dispatcher thread.
void CEventDispatcher::BgLogIn()
{
    std::cout << "BgLogin. " << address << ":" << port << std::flush;
    PushRequest(kRequestBgLogIn, 0, nullptr, 0);
}

// The address and port are only logged; the queued request carries none. Runners are stopped
// before the state change, and when the agent refuses the switch to kLoggingOut nothing is queued;
// without an agent the request is queued anyway.
void CEventDispatcher::LogOut(const std::string& logOutAddress, int logOutPort)
{
    CManagementServerAgent* agent = ManagementAgent();
    std::cout << "Logout. host: " << logOutAddress << ":" << logOutPort
              << " / login state:" << (agent ? agent->GetLoginState() : -1) << std::flush;
    StopRunners();
    if (agent && !agent->TryChangeLoginState(kLoggingOut))
        return;
    PushRequest(kRequestLogOut, 0, nullptr, 0);
}

void CEventDispatcher::LogOutAll()
{
    LogOut(address, port);
}

void CEventDispatcher::StopRunners()
{
    // Runners are created and deleted on the dispatcher thread; Stop only
    // sets their flag.
    QMutexLocker locker(&queueMutex);
    for (CProtocolHandler* runner : runningHandlers)
        runner->Stop();
}

// Loops every 500 ms until no retired check thread remains; StopAll deletes checks that are not
// running and ReapFinishedThreads deletes retired ones that have ended.
void CEventDispatcher::StopIPConfirm()
{
    // Finished checks are reaped here too: on the dispatcher's own thread
    // (a log-out request) nothing else reaps them, and the wait would never
    // end.
    for (;;) {
        ipConfirmManager->StopAll();
        ipConfirmManager->ReapFinishedThreads();
        if (ipConfirmManager->IsIdle())
            return;
        QThread::msleep(500);
    }
}

// `runner` is null on the first try and is the queued runner on a retry, which resumes from its
// current step.
void CEventDispatcher::DoBgLogIn(CProtocolHandler* runner)
{
    CManagementServerAgent* agent = ManagementAgent();
    if (!agent)
        return;
    agent->ClearSettingCacheChanged();
    if (!runner) {
        runner = new CBgLogInProtocolHandler(deviceManager);
        QMutexLocker locker(&queueMutex);
        runningHandlers.append(runner);
    } else {
        std::cout << "Retry DoBgLogIn(). " << "Start from protocol " << runner->GetCurrentStepCode() << ". "
                  << "Host: " << address << std::flush;
    }
    const int result = runner->RunSteps();
    // Taken before the runner can be removed, so the signal check at the end still has it.
    const bool anySucceeded = runner->AnyStepSucceeded();
    // A stopped runner, for example after LogOut, is dropped without retry or signal.
    if (runner->IsStopped()) {
        RemoveHandler(runner);
        return;
    }
    // Same value as kStepsDone: on success other sessions are released and the IP checks are
    // queued.
    if (result == 1000) {
        RemoveHandler(runner);
        PushRequest(kRequestReleaseOtherSessions, 0, nullptr, 0);
        QueueIPConfirm(0);
    } else if (result == 1004) {
        std::cout << "Session id wrong in BgLogIn. host: " << address << ":" << port
                  << ", session id: " << agent->GetSessionId() << std::flush;
        RemoveHandler(runner);
    } else {
        RetryRequest(kRequestBgLogIn, 0, runner);
    }
    // Emitted even when the steps failed and were queued again, as long as one step succeeded and
    // the setting cache changed.
    if (agent->IsSettingCacheChanged() && anySucceeded)
        emit BgLoggedIn(address, port);
}

// The IP checks are stopped before the event sessions are released and the non-management servers
// removed; the state change and LoggedOut signal need the management agent.
void CEventDispatcher::DoLogOut()
{
    StopIPConfirm();
    ReleaseAllEventSessions();
    deviceManager->RemoveNonManagementServers();
    CManagementServerAgent* agent = ManagementAgent();
    if (!agent)
        return;
    agent->TryChangeLoginState(kLoggedOut);
    emit LoggedOut(agent->GetHostAddress(), agent->GetPort());
}

// ---- Engine status callback ----

void CEventDispatcher::OnSessionStatus(int code, void* context)
{
    // Engine callback entry; a null context or a context without a dispatcher is ignored.
    auto* sessionContext = static_cast<SSessionContext*>(context);
    if (!sessionContext || !sessionContext->dispatcher)
        return;
    sessionContext->dispatcher->HandleSessionStatus(code, sessionContext);
}

// Called from OnSessionStatus; work is handed to the dispatcher thread through PushRequest. A
// session no longer in keyBySession is ignored, and a key that is not a parsable address ends the
// login with kEngineLoginFailed.
void CEventDispatcher::HandleSessionStatus(int code, SSessionContext* context)
{
    QString key;
    {
        QMutexLocker locker(&sessionMutex);
        auto it = keyBySession.constFind(context->session);
        if (it == keyBySession.constEnd())
            return;
        key = it.value();
    }
    std::string host;
    int hostPort = 0;
    if (!ParseHttpAddress(key, host, hostPort)) {
        SPostLogInParam failed;
        failed.code = kEngineLoginFailed;
        PushRequest(kRequestPostLogIn, QVariant::fromValue(failed), nullptr, 0);
        return;
    }
    std::cout << "IP:" << host << ", port:" << hostPort << ", code:" << code << std::flush;
    CManagementServerAgent* agent = ManagementAgent();
    if (!agent)
        return;
    SEventInfo report;
    report.host = host;
    report.port = hostPort;
    report.eventId = code;
    // Status of another server's session: unknown servers are ignored and only login success,
    // wrong session id and lost connection are forwarded.
    if (host != agent->GetHostAddress() || hostPort != agent->GetPort()) {
        IServerAgent* server = deviceManager->GetServerAgentByAddress(host, hostPort);
        if (!server)
            return;
        report.serverId = report.sourceId = server->GetDeviceId();
        if (code == kEngineLoginSuccess) {
            const bool loggedIn = true;
            // Marks the engine session as logged in before the report is queued.
            context->session->SetProperty(kEnginePropertyLoggedIn, &loggedIn, sizeof loggedIn);
            PushRequest(kRequestSessionStatus, QVariant::fromValue(report), ToHandlerField(0), 0);
        } else if (code == kEngineReloginSessionIdWrong) {
            PushRequest(kRequestSessionStatus, QVariant::fromValue(report), ToHandlerField(0), 0);
        } else if (code == kEngineConnectionLost) {
            PushRequest(kRequestSessionStatus, QVariant::fromValue(report), ToHandlerField(1), 0);
        }
        return;
    }
    const int state = agent->GetLoginState();
    // While logging in, any code other than success ends the login with that code.
    if (state == kLoggingIn && code != kEngineLoginSuccess) {
        SPostLogInParam failed;
        failed.code = code;
        PushRequest(kRequestPostLogIn, QVariant::fromValue(failed), nullptr, 0);
        return;
    }
    report.serverId = report.sourceId = agent->GetDeviceId();
    if (code == kEngineLoginSuccess) {
        OnOwnSessionLoggedIn(context, report);
    } else if (IsEngineLoginError(code)) {
        PushRequest(kRequestSessionStatus, QVariant::fromValue(report), ToHandlerField(0), 0);
    } else if (code == kEngineConnectionLost) {
        PushRequest(kRequestSessionStatus, QVariant::fromValue(report), ToHandlerField(1), 0);
    }
}

// Acts only while logging in or logged in; the first case finishes the login and reports success,
// the second is a relogin after a reconnection.
void CEventDispatcher::OnOwnSessionLoggedIn(SSessionContext* context, const SEventInfo& report)
{
    CManagementServerAgent* agent = ManagementAgent();
    IEngineEventSession* session = context->session;
    const int state = agent->GetLoginState();
    if (state != kLoggingIn && state != kLoggedIn)
        return;
    const bool loggedIn = true;
    session->SetProperty(kEnginePropertyLoggedIn, &loggedIn, sizeof loggedIn);
    // Version text is read into a fixed 32-byte buffer, and TextOf bounds it by that size.
    char version[32] = {};
    if (session->GetProperty(kEnginePropertyServerVersion, version, sizeof version))
        agent->SetServerVersion(CVersion(std::string(SConnectSessionInfo::TextOf(version, sizeof version)), 4));
    qint64 value = 0;
    session->GetProperty(kEnginePropertySessionValue, &value, sizeof value);
    sessionValue = value;
    // A zero session value counts as not set.
    sessionValueSet = value != 0;
    bool flag = false;
    session->GetProperty(kEnginePropertySessionFlag, &flag, sizeof flag);
    sessionFlag = flag;
    qint32 number = 0;
    session->GetProperty(kEnginePropertySessionInt, &number, sizeof number);
    sessionInt = number;
    // A pending password change is applied before the post-login parameters are built.
    ApplyPendingPasswordChange();
    SPostLogInParam param;
    param.code = kEngineLoginSuccess;
    session->GetProperty(kEnginePropertySessionId, &param.sessionId, sizeof param.sessionId);
    session->GetProperty(kEnginePropertySessionTextA, param.sessionTextA, sizeof param.sessionTextA);
    session->GetProperty(kEnginePropertySessionTextB, param.sessionTextB, sizeof param.sessionTextB);
    // Forces a terminator so text that fills the whole buffer still ends inside it.
    param.sessionTextA[sizeof param.sessionTextA - 1] = '\0';
    param.sessionTextB[sizeof param.sessionTextB - 1] = '\0';
    if (state == kLoggingIn) {
        PushRequest(kRequestPostLogIn, QVariant::fromValue(param), nullptr, 0);
        PushRequest(kRequestSessionStatus, QVariant::fromValue(report), ToHandlerField(0), 0);
    } else {
        std::cout << "Relogin. IP:" << report.host << ", port:" << report.port << std::flush;
        PushRequest(kRequestReLogIn, QVariant::fromValue(param), nullptr, 0);
    }
}

// One-shot: the new password replaces the current one and is cleared, so a later login does not
// apply it again.
void CEventDispatcher::ApplyPendingPasswordChange()
{
    if (!changePassword)
        return;
    changePassword = false;
    password = newPassword;
    newPassword.clear();
    emit UpdateLogInPassword(password);
}

// ---- Status reports (dispatcher thread) ----

void CEventDispatcher::OnEventSessionStatus(const SEventInfo& report, int connectStatus)
{
    const int code = report.eventId;
    {
        QMutexLocker locker(&sessionMutex);
        // Reports queued before their session was released are dropped here.
        if (!sessionByKey.contains(MakeHttpAddress(report.host, report.port))) {
            std::cout << "Got event which belongs to released event session." << " IP : " << report.host
                      << " Port : " << report.port << " Event id : " << code << std::flush;
            return;
        }
    }
    CManagementServerAgent* agent = ManagementAgent();
    if (!agent)
        return;
    const auto status = static_cast<IServerAgent::EConnectStatus>(connectStatus);
    if (code == kEngineLoginSuccess) {
        std::cout << "EVENT_SERVER_LOGIN_SUCCESS server id : " << report.serverId << " IP : " << report.host
                  << " Port : " << report.port << " Status : " << connectStatus << std::flush;
        // A recording server's login success also asks that server for its bookmarks; other
        // servers only get the connection change.
        emit ChangeServerConnection(report.serverId, status);
        if (IRecordingServerAgent* recording = deviceManager->GetRecordingServerAgent(report.serverId))
            recording->RequestBookmarks();
    } else if (IsEngineLoginError(code)) {
        // Login errors are reported with the management server's address, whichever session raised
        // them.
        agent->SetLoginResult(code);
        emit ErrorOccurred(agent->GetHostAddress(), agent->GetPort(), code);
    } else if (code == kEngineReloginSessionIdWrong) {
        // A wrong session id releases the session only for another server while the management
        // server is not connected.
        if (report.serverId != agent->GetDeviceId() && agent->GetConnectStatus() == IServerAgent::NotConnected) {
            if (IEngineEventSession* session = FindSession(report.host, report.port))
                ReleaseEventSession(session);
        }
        std::cout << "EVENT_SERVER_LOGIN_RELOGIN_SESSION_ID_WRONG server id : " << report.serverId << std::flush;
    } else if (code == kEngineConnectionLost) {
        std::cout << "EVENT_SERVER_CONNECTION_LOST server id : " << report.serverId << " IP : " << report.host
                  << " Port : " << report.port << " Status : " << connectStatus << std::flush;
        // A lost connection updates the login result only for the management server's own session.
        if (report.serverId == agent->GetDeviceId())
            agent->SetLoginResult(code);
        emit ChangeServerConnection(report.serverId, status);
    }
}

// ---- Relogin ----

bool CEventDispatcher::HasCurrentRoleChanged()
{
    // Without a loaded role nothing can be compared and false is returned; a failed re-read of
    // step 8 counts as a change.
    CManagementServerAgent* agent = ManagementAgent();
    if (!agent || !agent->IsRoleLoaded())
        return false;
    const SUserRoleInfo previous = agent->GetCurrentRole();
    CPostLogInProtocolHandler reader(deviceManager);
    if (reader.ExecuteSingleStep(8) != 1000)
        return true;
    return !agent->GetCurrentRole().Equals(previous);
}

// Session data is handed over first. A changed role emits a settings update with event id 6013 and
// continues the login without the success report; otherwise the login continues and a success
// report with status 2 follows.
void CEventDispatcher::DoReLogIn(SPostLogInParam param)
{
    GiveSessionData(param);
    CManagementServerAgent* agent = ManagementAgent();
    if (!agent)
        return;
    if (HasCurrentRoleChanged()) {
        emit ServerSettingUpdate(agent->GetDeviceId(), 6013);
        PushRequest(kRequestPostLogIn, QVariant::fromValue(param), nullptr, 0);
        return;
    }
    PushRequest(kRequestPostLogIn, QVariant::fromValue(param), nullptr, 0);
    SEventInfo report;
    report.eventId = kEngineLoginSuccess;
    PushRequest(kRequestSessionStatus, QVariant::fromValue(report), ToHandlerField(2), 0);
}
