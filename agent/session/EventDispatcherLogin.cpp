// Login of a management server: finding out its kind, making its management
// agent, opening its event session, and the post-login steps.
#include "agent/session/EventDispatcher.h"

#include <QDir>

#include <cstring>
#include <iostream>

#include "agent/api/ClientEngine.h"
#include "agent/api/IEmapAgent.h"
#include "agent/core/ClientEngineLibrary.h"
#include "agent/core/HttpAddress.h"
#include "agent/core/OneXProtocolLibrary.h"
#include "agent/core/RestCommandClient.h"
#include "agent/core/Version.h"
#include "agent/rpc/SoapContextWrapper.h"
#include "agent/rpc/SoapResultCodes.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/ManagementServerAgent.h"
#include "agent/session/LoginStepRunner.h"
#include "agent/soap/SoapBindings.h"

namespace ms = XavoVorunManagementService;

// Nothing connects here. The arguments are packed into SLoginInfo and queued as kRequestLogIn. The
// log line leaves the password out, and the last int argument is ignored.
void CEventDispatcher::LogIn(const std::string& newAddress, int newPort, const std::string& newUser,
                             const std::string& newPassword_, SClientIdentity newIdentity, int newServerType,
                             const std::string& sessionKey, const std::string& newExtraLoginText,
                             bool newChangePassword, const std::string& newNewPassword, bool newIsMaster, int)
{
    std::cout << "Login. sHostAddress:" << newAddress << ", iHostPort:" << newPort << ", sUserName:" << newUser << std::flush;
    SLoginInfo info;
    info.address = newAddress;
    info.port = newPort;
    info.user = newUser;
    info.password = newPassword_;
    info.identity = newIdentity;
    info.serverType = newServerType;
    info.sessionKey = sessionKey;
    info.changePassword = newChangePassword;
    info.newPassword = newNewPassword;
    info.extraLoginText = newExtraLoginText;
    info.isMaster = newIsMaster;
    PushRequest(kRequestLogIn, QVariant::fromValue(info), nullptr, 0);
}

// ---- Probes ----

int CEventDispatcher::ProbeTwoXServer(const SLoginInfo& info)
{
    // The same probe timeout is passed for all three timeout values.
    xaagent::SoapContextWrapper wrapper(info.user.c_str(), info.password.c_str(), kProbeTimeoutSeconds,
                               kProbeTimeoutSeconds, kProbeTimeoutSeconds);
    soap* ctx = wrapper.Context();
    if (!ctx)
        return kEngineLoginFailed;
    const std::string endpoint = MakeHttpAddress(info.address, info.port).toStdString() + "/api/RPC";
    ms::np__beginCommitResponse reply;
    // Credentials are applied before the beginCommit call, so that call is made with the user's
    // account.
    wrapper.ApplyCredentials();
    const int status = ms::soap_call_np__beginCommit(ctx, endpoint.c_str(), nullptr, 0, &reply);
    const int code = xaagent::GetSoapCallResultCode(ctx, status);
    // Result codes 1000 and 1004 both count as a 2.x server, and 28 is reported as a lost
    // connection. Any other code is a failure.
    if (code == 1000 || code == 1004)
        return kEngineLoginSuccess;
    if (code == 28)
        return kEngineConnectionLost;
    return kEngineLoginFailed;
}

int CEventDispatcher::ProbeOneXServer(const SLoginInfo& info)
{
    if (!protocolLibrary || !protocolLibrary->Object())
        return kEngineLoginFailed;
    protocolLibrary->SetUp(kProbeTimeoutSeconds, MakeHttpAddress(info.address, info.port).toStdString(), info.user,
                           info.password);
    // The login offers these four version strings, and the count 4 must match the array.
    static const char* const kVersions[] = {"1.0.0.0", "1.0.0.3", "1.0.0.4", "1.0.0.5"};
    int result = -1;
    // If login leaves `result` at -1, the probe reports a failure. The protocol object is closed
    // whatever the outcome.
    protocolLibrary->Object()->login(4, kVersions, &result);
    protocolLibrary->Object()->close();
    if (result == 0)
        return kEngineLoginSuccess;
    // 401 is passed through as its own value, not mapped to kEngineLoginFailed.
    if (result == 401)
        return 401;
    if (result == 10003)
        return kEngineConnectionLost;
    return kEngineLoginFailed;
}

int CEventDispatcher::ProbeXaProtocolServer(const SLoginInfo& info)
{
    CRestCommandClient client;
    // The probe timeout is multiplied by 1000 for both of the client's timeouts.
    client.SetTimeouts(kProbeTimeoutSeconds * 1000, kProbeTimeoutSeconds * 1000);
    SRestAuthenticationKeys keys;
    const int status =
        client.PostAuthenticationKeys(info.address.c_str(), info.port, info.user.c_str(), info.password.c_str(), keys);
    client.Release();
    // Only status 200 counts as success; every other status is a failure.
    return status == 200 ? kEngineLoginSuccess : kEngineLoginFailed;
}

int CEventDispatcher::ProbeXaxpServer(const SLoginInfo& info)
{
    IXaxpManager* manager = GetXaxpManager();
    if (!manager)
        return kEngineLoginFailed;
    IXaxpServer* server = manager->CreateServer(info.address, info.port, info.user, info.password);
    if (!server)
        return kEngineLoginFailed;
    // The login state is read before the server object is deleted. A missing query gives -1, which
    // is reported as a failure.
    IXaxpLoginQuery* query = server->GetLoginQuery();
    const int state = query ? query->GetLoginState() : -1;
    delete server;
    if (state == 0)
        return kEngineLoginSuccess;
    if (state == 1)
        return kEngineLoginRefused;
    return kEngineLoginFailed;
}

// ---- DoLogIn ----

QString CEventDispatcher::CacheFolder(int kind) const
{
    // Address and user become path components only when they cannot leave
    // the root folder; without a root folder there is no cache file.
    const QPair<QString, QString> folder = cacheFolders.value(kind);
    // Builds root/<cacheFolderName>_<port>[/<subfolder>] from the pair stored for `kind`. For
    // example, root "/c", name "hostA", port 80 and subfolder "maps" give "/c/hostA_80/maps" with
    // the native separator. An empty string means no cache folder.
    if (folder.first.isEmpty() || !IsSafePathComponent(cacheFolderName))
        return {};
    if (!folder.second.isEmpty() && !IsSafePathComponent(folder.second))
        return {};
    QString path = folder.first + QDir::separator() + cacheFolderName + QLatin1Char('_') + QString::number(port);
    if (!folder.second.isEmpty())
        path += QDir::separator() + folder.second;
    return path;
}

void CEventDispatcher::SetUpCacheFolders(CManagementServerAgent* agent, const std::string& userName)
{
    // When no cache folder name is set, the current host address is used as the name.
    if (cacheFolderName.isEmpty())
        cacheFolderName = QString::fromStdString(address);
    // The e-map pictures go to the kind-0 folder.
    const QString eMapFolder = CacheFolder(0);
    if (IEmapAgent* eMapAgent = agent->GetEMapAgent(); eMapAgent && !eMapFolder.isEmpty())
        eMapAgent->SetFolder(eMapFolder);
    const QString settingFolder = CacheFolder(1);
    const QString userText = QString::fromStdString(userName);
    // The setting cache file is set only when the kind-1 folder exists and the user name is a safe
    // path component. LoadCachedData still runs in every case.
    if (!settingFolder.isEmpty() && IsSafePathComponent(userText))
        agent->SetCacheFile(settingFolder, userText);
    agent->LoadCachedData();
}

void CEventDispatcher::DoLogIn(SLoginInfo info)
{
    // 1. Probing.
    int result = kEngineLoginSuccess;
    // With kServerProbe, the 2.x probe runs first. A success or lost connection there keeps 2.x.
    // Otherwise 1.x, XaProtocol and Xaxp are tried in turn, and the first success picks the type.
    // If all four fail, the type falls back to 2.x with the Xaxp probe's result. Explicit types
    // other than Xaxp are not probed, so `result` stays success.
    int type = info.serverType;
    if (info.serverType == kServerProbe) {
        type = kServerTwoX;
        result = ProbeTwoXServer(info);
        if (result != kEngineLoginSuccess && result != kEngineConnectionLost) {
            result = ProbeOneXServer(info);
            if (result == kEngineLoginSuccess) {
                type = kServerOneX;
            } else {
                result = ProbeXaProtocolServer(info);
                if (result == kEngineLoginSuccess) {
                    type = kServerXaProtocol;
                } else {
                    result = ProbeXaxpServer(info);
                    if (result == kEngineLoginSuccess)
                        type = kServerXaxp;
                    else
                        type = kServerTwoX;
                }
            }
        }
    } else if (info.serverType == kServerXaxp) {
        result = ProbeXaxpServer(info);
    }

    // 2. The management agent. A login already running or done keeps its
    // agent: replacing it would pull the tables from under that login.
    CManagementServerAgent* agent = ManagementAgent();
    // A login that is running or already done returns without emitting any error.
    if (agent && (agent->GetLoginState() == kLoggingIn || agent->GetLoginState() == kLoggedIn))
        return;
    serverType = type;
    info.serverType = type;
    // The agent is replaced only when there is none or its kind differs from the probed type.
    if (!agent || deviceManager->GetManagementServerKind() != type) {
        deviceManager->selectManagementAgent(type);
        agent = ManagementAgent();
        if (agent)
            connect(agent, &IServerAgent::CompareUserMatrixPriorityFinished, this,
                    &IEventDispatcher::CompareUserMatrixPriorityFinished, Qt::UniqueConnection);
    }
    if (!agent) {
        // No management agent exists for this kind of server.
        std::cout << "Login failed. host: " << info.address << ":" << info.port
                  << ", unknown server type: " << type << std::flush;
        emit ErrorOccurred(info.address, info.port, kEngineLoginFailed);
        return;
    }

    // 3.
    if (!agent->TryChangeLoginState(kLoggingIn))
        return;
    // 4.
    DropQueuedRequests();
    ResetSession();
    // 5.
    SetLogInInfo(info.address, info.port, info.user, info.password, info.extraLoginText, info.identity,
                 info.changePassword, info.newPassword, info.isMaster);
    // 6.
    agent->SetConnection(info.address, info.port, agent->GetOriginalServerId(), agent->GetTargetServerId());
    agent->SetAccount(info.user, info.password);
    // Only XaProtocol and Xaxp servers get the session key.
    if (type == kServerXaProtocol || type == kServerXaxp)
        agent->SetSessionKey(info.sessionKey);
    // 7.
    SetUpCacheFolders(agent, info.user);
    // 8.
    if (result == kEngineLoginSuccess || result == kEngineConnectionLost) {
        if (CreateEventSession(0, kSessionManagement, info.address, info.port))
            return;
        result = kEngineLoginFailed;
    }
    // 9.
    agent->SetLoginState(kLoggedOut);
    agent->SetLoginResult(result);
    emit ErrorOccurred(agent->GetHostAddress(), agent->GetPort(), result);
}

// ---- Post-login ----

void CEventDispatcher::GiveSessionData(const SPostLogInParam& param)
{
    CManagementServerAgent* agent = ManagementAgent();
    if (!agent)
        return;
    agent->SetSessionId(param.sessionId);
    // The agent puts what it gets through SetSessionTextB at offset 4 of its
    // connect-session records: the engine's text A.
    agent->SetSessionTextB(std::string(SConnectSessionInfo::TextOf(param.sessionTextA, sizeof param.sessionTextA)));
    // Likewise, the engine's text B goes to the agent through SetSessionTextA. TextOf is bounded
    // by each array's size.
    agent->SetSessionTextA(std::string(SConnectSessionInfo::TextOf(param.sessionTextB, sizeof param.sessionTextB)));
}

void CEventDispatcher::DoPostLogIn(SPostLogInParam p)
{
    CManagementServerAgent* agent = ManagementAgent();
    if (!agent)
        return;
    // 1.
    if (p.code != kEngineLoginSuccess) {
        std::cout << "Login failed. host: " << address << ":" << port << ", session id: " << p.sessionId
                  << ", login result: " << p.code << std::flush;
        if (p.code != kEngineConnectionLost && p.code != kEngineConnectionStatus) {
            ReleaseAllEventSessions();
            agent->SetLoginState(kLoggedOut);
        }
        agent->SetLoginResult(p.code);
        emit ErrorOccurred(address, port, p.code);
        return;
    }
    // 2.
    sessionId = p.sessionId;
    std::memcpy(sessionTextA, p.sessionTextA, sizeof sessionTextA);
    std::memcpy(sessionTextB, p.sessionTextB, sizeof sessionTextB);
    GiveSessionData(p);
    agent->ClearSettingCacheChanged();
    // 3.
    CProtocolHandler* runner = p.handler;
    if (!runner) {
        runner = new CPostLogInProtocolHandler(deviceManager);
        QMutexLocker locker(&queueMutex);
        runningHandlers.append(runner);
    } else {
        std::cout << "Retry DoPostLogIn(). " << "Start from protocol " << runner->GetCurrentStepCode() << ". "
                  << "Host: " << address << std::flush;
    }
    // 4.
    const int result = runner->RunSteps();
    // A stopped handler is removed and reported as a cancelled login, whatever RunSteps returned.
    if (runner->IsStopped()) {
        RemoveHandler(runner);
        agent->SetLoginResult(kEngineLoginCancelled);
        emit ErrorOccurred(address, port, kEngineLoginCancelled);
        return;
    }
    const int state = agent->GetLoginState();
    // 5.
    if (result == 1000) {
        std::cout << "DoPostLogIn() protocols ok. " << "login state: " << state
                  << " / setting modified: " << agent->IsSettingCacheChanged() << std::flush;
        RemoveHandler(runner);
        const quint64 serverId = agent->GetDeviceId();
        if (state != kLoggedIn) {
            agent->SetLoginState(kLoggedIn);
            QMutexLocker locker(&sessionMutex);
            if (IEngineEventSession* own = sessionByKey.value(MakeHttpAddress(address, port)))
                serverIdBySession[own] = serverId;
        } else {
            BgLogIn();
            emit ReLoggedIn(address, port);
        }
        deviceManager->OnChangeServerConnection(serverId, IServerAgent::Connected);
        if (agent->IsSettingCacheChanged())
            emit LoggedIn(address, port);
        return;
    }
    // 6.
    std::cout << "DoPostLogIn() protocols error. " << "login state: " << state << " / error code: " << result << std::flush;
    // An error while already logged in still marks the agent connected and queues the release of
    // other sessions and an IP confirmation.
    if (state == kLoggedIn) {
        agent->SetConnectStatus(IServerAgent::Connected);
        PushRequest(kRequestReleaseOtherSessions, 0, nullptr, 0);
        QueueIPConfirm(0);
    }
    // For 1004, the handler is dropped with no retry and no error signal.
    if (result == 1004) {
        std::cout << "Session id wrong in PostLogIn. host: " << address << ":" << port
                  << ", session id: " << p.sessionId << std::flush;
        RemoveHandler(runner);
        return;
    }
    // On a 1.x server, 401 ends the login completely: sessions are released, the agent is logged
    // out, and nothing is retried.
    if (serverType == kServerOneX && result == 401) {
        ReleaseAllEventSessions();
        agent->SetLoginState(kLoggedOut);
        agent->SetLoginResult(401);
        emit ErrorOccurred(address, port, 401);
        RemoveHandler(runner);
        return;
    }
    // Every other error is retried with the same handler and with code set to success, so the
    // retry passes step 1 and resumes the protocol steps. The error is still reported on each
    // attempt.
    SPostLogInParam retry = p;
    retry.code = kEngineLoginSuccess;
    retry.handler = runner;
    RetryRequest(kRequestPostLogIn, QVariant::fromValue(retry), runner);
    agent->SetLoginResult(result);
    emit ErrorOccurred(address, port, result);
}
