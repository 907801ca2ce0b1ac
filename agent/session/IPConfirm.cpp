/*
 * Confirms which addresses of a server answer. The manager starts one thread per LAN and WAN
 * address; each thread waits for a slot in a process-wide semaphore, then tries a SOAP address
 * check, the OneX protocol library and a REST authentication in turn, repeating after its delay
 * until one reaches the server or a stop is requested. Results come back through the static
 * ThreadResult into OnThreadResult, which updates the per-call records, stops threads led by a
 * confirming leader, forwards a copy to the owner's callback and retires finished threads. StopAll
 * and ReapFinishedThreads delete threads that no longer run.
 */
#include "agent/session/IPConfirm.h"

#include <QMutexLocker>
#include <QSemaphore>

#include <chrono>

#include "agent/api/IServerAgent.h"
#include "agent/core/HttpAddress.h"
#include "agent/core/OneXProtocolLibrary.h"
#include "agent/core/Progress.h"
#include "agent/rpc/SoapContextWrapper.h"
#include "agent/rpc/SoapResultCodes.h"
#include "agent/soap/SoapBindings.h"

namespace {

// Checks running at once, over every manager of the process.
QSemaphore& RunningChecks()
{
    // Shared by every manager in the process, so at most kMaxRunningChecks threads check at once.
    static QSemaphore checks(CIPConfirmThread::kMaxRunningChecks);
    return checks;
}

// Longest single sleep while waiting, so a stop request is seen within about this many
// milliseconds.
constexpr int kStopPollMs = 50;
// The REST check's failure: no authentication answer.
constexpr int kRestCheckFailed = 12;

} // namespace

// ---------------------------------------------------------------------------
// The checking thread

CIPConfirmThread::~CIPConfirmThread()
{
    // Sets the stop flag first so run leaves its loops, then waits in 500 ms steps until it has
    // returned.
    m_stopRequested = true;
    while (isRunning())
        wait(500);
}

bool CIPConfirmThread::SetConfirmInfo(int delayMs, const std::string& userName, const std::string& password,
                                      quint64 serverId, quint64 hostServerId, quint32 sessionId,
                                      const SServerAddress& address, CIPConfirmManager* manager,
                                      IPConfirmThreadCallback callback, int kind, int ownerTag)
{
    // A negative delay, empty user name or missing callback leaves the thread unconfigured, and
    // run then returns at once without any callback.
    if (delayMs < 0 || userName.empty() || callback == nullptr) {
        xaagent::PrintProgressOf("SetConfirmInfo Failed", " id : ", serverId, " iDelayTime : ", delayMs,
                                 " sessionId : ", sessionId, " sUserName : ", userName,
                                 " callback != NULL : ", callback != nullptr ? 1 : 0);
        return false;
    }
    m_delayMs = delayMs;
    m_userName = userName;
    m_password = password;
    m_serverId = serverId;
    m_hostServerId = hostServerId;
    m_sessionId = sessionId;
    m_address = address.address;
    m_port = address.port;
    m_manager = manager;
    m_callback = callback;
    m_kind = kind;
    m_ownerTag = ownerTag;
    m_configured = true;
    return true;
}

// Sleeps out m_delayMs in slices of at most kStopPollMs. Example: a 120 ms delay sleeps 50, 50 and
// 20 ms; a stop request ends it at the next slice.
void CIPConfirmThread::Pause()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_delayMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0 || m_stopRequested)
            return;
        QThread::msleep(static_cast<unsigned long>(std::min<long long>(left, kStopPollMs)));
    }
}

void CIPConfirmThread::run()
{
    if (!m_configured)
        return;
    SIPConfirmResult result;
    result.serverId = m_serverId;
    result.thread = this;
    result.context = m_manager;
    // Wait for a free slot; a stop ends the wait.
    bool holding = false;
    // tryAcquire waits up to kStopPollMs each round; `holding` records whether a slot was taken so
    // it is released only then.
    while (!m_stopRequested && !(holding = RunningChecks().tryAcquire(1, kStopPollMs))) {
    }
    // Each round waits the delay and checks again; the loop ends on a reaching answer or a stop
    // request.
    while (!m_stopRequested) {
        result.address = m_address;
        result.port = m_port;
        Pause();
        // An entry without address or port is never checked and reports nothing until it is
        // stopped.
        if (m_address.empty() || m_port == 0) {
            // Nothing to ask; without a delay, still no busy loop.
            if (m_delayMs == 0)
                QThread::msleep(kStopPollMs);
        } else {
            std::string message;
            // Default server type; the OneX and REST checks overwrite it when they succeed.
            result.serverType = 1;
            // A server that answers, even busy, has been reached: the next
            // check runs only when this one got no such answer.
            const auto reached = [&result](int check) {
                // The result codes listed here, and a check return of 13, are rewritten as 1000
                // and count as reached; the check's own return value is left as it was.
                if (result.resultCode == 1023 || result.resultCode == 13 || check == 13)
                    result.resultCode = 1000;
                return check == 0 || result.resultCode == 1000 || result.resultCode == 1002;
            };
            int check = SoapCheck(result, message);
            if (!reached(check) && !m_stopRequested) {
                check = OneXCheck(result, message);
                if (!reached(check) && !m_stopRequested) {
                    check = RestCheck(result, message);
                    reached(check);
                }
            }
            // A reached server ends the loop without the per-round callback; the final callback
            // after the loop reports it with confirmed set.
            if (check == 0 || result.resultCode == 1000 || result.resultCode == 1002) {
                m_stopRequested = true;
                result.confirmed = true;
                xaagent::PrintProgressOf("XAVO_ERROR_SERVER_BUSY", " IP : ", m_address, " Port : ", m_port);
                break;
            }
            if (result.resultCode == 1004)
                xaagent::PrintProgressOf("XAVO_ERROR_SESSION_ID_WRONG", " IP : ", m_address, " Port : ", m_port,
                                         " Session : ", m_sessionId);
            else
                xaagent::PrintProgressOf(message, " IP : ", m_address, " Port : ", m_port);
            // A failed round reports to the manager unless a stop arrived meanwhile.
            if (!m_stopRequested)
                m_callback(&result);
        }
    }
    if (holding)
        RunningChecks().release();
    // Always called once when run ends, also after a stop, so the manager can retire the thread;
    // the slot is freed just before.
    m_callback(&result);
}

int CIPConfirmThread::SoapCheck(SIPConfirmResult& result, std::string& message)
{
    // All three timeouts take soapSeconds.
    xaagent::SoapContextWrapper wrapper(m_userName.c_str(), m_password.c_str(), m_timeouts.soapSeconds,
                                        m_timeouts.soapSeconds, m_timeouts.soapSeconds);
    soap* context = wrapper.Context();
    // A missing SOAP context reports SOAP_EOM as both result code and return value.
    if (context == nullptr) {
        result.resultCode = SOAP_EOM;
        message = xaagent::FormatSoapCallResult(nullptr, SOAP_EOM);
        return SOAP_EOM;
    }
    const std::string endpoint = MakeHttpAddress(m_address, m_port).toStdString() + "/api/RPC";
    int rc;
    // Without server and session id the management service's address check is called; otherwise
    // the recording service's, with the session and host server id.
    if (m_serverId == 0 && m_sessionId == 0) {
        XavoVorunManagementService::np__managementServiceAddressConfirmResponse response;
        rc = XavoVorunManagementService::soap_call_np__managementServiceAddressConfirm(context, endpoint.c_str(),
                                                                                       nullptr, &response);
    } else {
        XavoVorunRecordingService::np__AddressConfirmResponse response;
        rc = XavoVorunRecordingService::soap_call_np__AddressConfirm(context, endpoint.c_str(), nullptr,
                                                                     m_sessionId, m_hostServerId, &response);
    }
    result.resultCode = xaagent::GetSoapCallResultCode(context, rc);
    message = xaagent::FormatSoapCallResult(context, rc);
    return rc;
}

int CIPConfirmThread::OneXCheck(SIPConfirmResult& result, std::string& message)
{
    // The library's load failures are printed on the first check only.
    COneXProtocolLibrary library(!m_oneXLoaded);
    m_oneXLoaded = true;
    // Without the library nothing is confirmed: the server stays unreachable.
    int outcome = 10003;
    if (library.SetUp(m_timeouts.oneXSeconds, MakeHttpAddress(m_address, m_port).toStdString(), m_userName,
                      m_password))
        library.Object()->checkLogin(&outcome);
    // The raw outcome is mapped to the agent result code; an outcome of 0 also sets server type 0.
    result.resultCode = xaagent::MapOneXRpcResultCode(outcome);
    message = xaagent::FormatOneXRpcResult(outcome);
    if (outcome == 0)
        result.serverType = 0;
    return outcome;
}

int CIPConfirmThread::RestCheck(SIPConfirmResult& result, std::string& message)
{
    // Only an HTTP 200 answer to the authentication-key post counts; it sets server type 4 and
    // result 1000.
    m_restClient.SetTimeouts(m_timeouts.restConnectMs, m_timeouts.restReceiveMs);
    SRestAuthenticationKeys keys;
    if (m_restClient.PostAuthenticationKeys(m_address.c_str(), m_port, m_userName.c_str(), m_password.c_str(),
                                            keys) == 200) {
        result.serverType = 4;
        result.resultCode = 1000;
        return 0;
    }
    result.resultCode = xaagent::kAgentResultNoRestAnswer;
    message = "Can't connect to server";
    return kRestCheckFailed;
}

// ---------------------------------------------------------------------------
// The manager

CIPConfirmManager::~CIPConfirmManager()
{
    // Gathers every thread from the retired list, the owner map and both address sets once each,
    // so none is deleted twice.
    QList<CIPConfirmThread*> threads;
    {
        QMutexLocker lock(&m_mutex);
        // m_closing makes OnThreadResult return early for the final reports the stopped threads
        // still send.
        m_closing = true;
        threads = m_retired;
        for (auto it = m_owners.cbegin(); it != m_owners.cend(); ++it)
            if (!threads.contains(it.key()))
                threads.append(it.key());
        m_retired.clear();
        m_owners.clear();
    }
    {
        QMutexLocker lock(&m_setMutex);
        for (CIPConfirmThread* thread : m_lanThreads)
            if (!threads.contains(thread))
                threads.append(thread);
        for (CIPConfirmThread* thread : m_wanThreads)
            if (!threads.contains(thread))
                threads.append(thread);
        m_lanThreads.clear();
        m_wanThreads.clear();
    }
    // Stop requests go to all threads before any delete, so their waits overlap instead of adding
    // up.
    for (CIPConfirmThread* thread : threads)
        thread->RequestStop();
    // Each waits for its thread, which reports to a closing manager: nothing
    // happens then.
    for (CIPConfirmThread* thread : threads)
        delete thread;
    qDeleteAll(m_records);
}

// Static trampoline for the threads; result->context holds the manager set in SetConfirmInfo.
void CIPConfirmManager::ThreadResult(SIPConfirmResult* result)
{
    if (result != nullptr && result->context != nullptr)
        static_cast<CIPConfirmManager*>(result->context)->OnThreadResult(result);
}

// Returns false when either list ends with no configured thread; that happens before records are
// made or threads started, and the created threads stay in the owner map and sets.
bool CIPConfirmManager::AddIPConfirm(int delayMs, quint32 sessionId, quint64 serverId, quint64 hostServerId,
                                     const std::string& userName, const std::string& password,
                                     const std::list<SServerAddress>& lanList,
                                     const std::list<SServerAddress>& wanList, void* ownerContext,
                                     IPConfirmOwnerCallback callback, int ownerTag)
{
    CIPConfirmThread* leader = nullptr;
    int setUp[2] = {0, 0};
    const std::list<SServerAddress>* lists[2] = {&lanList, &wanList};
    std::set<CIPConfirmThread*>* sets[2] = {&m_lanThreads, &m_wanThreads};
    for (int k = 0; k < 2; ++k) {
        for (const SServerAddress& address : *lists[k]) {
            auto* thread = new CIPConfirmThread();
            thread->SetCheckTimeouts(m_timeouts);
            {
                QMutexLocker lock(&m_mutex);
                // Registered in the owner map and its set before configuration, so a thread that
                // fails SetConfirmInfo is removed from both again.
                m_owners.insert(thread, {ownerContext, callback});
            }
            {
                QMutexLocker lock(&m_setMutex);
                sets[k]->insert(thread);
            }
            if (thread->SetConfirmInfo(delayMs, userName, password, serverId, hostServerId, sessionId, address, this,
                                       &CIPConfirmManager::ThreadResult, k + 1, ownerTag)) {
                // The first thread configured in this call, LAN before WAN, leads every later one;
                // when the leader confirms, OnThreadResult stops the rest.
                if (leader == nullptr)
                    leader = thread;
                thread->SetLeader(leader);
                ++setUp[k];
            } else {
                {
                    QMutexLocker lock(&m_mutex);
                    m_owners.remove(thread);
                }
                DeleteThread(thread);
            }
        }
    }
    if (setUp[0] == 0 || setUp[1] == 0)
        return false;

    auto* record = new SIPConfirmRecord();
    // One pending state per usable address of both lists; entries without address or port get
    // none.
    for (const auto* list : lists)
        for (const SServerAddress& address : *list)
            if (!address.address.empty() && address.port != 0)
                record->states.insert(MakeHttpAddress(address.address, address.port), 0);
    {
        QMutexLocker lock(&m_mutex);
        m_records.append(record);
    }
    QMutexLocker lock(&m_setMutex);
    // Starts every thread in both sets not yet started or finished, including any left unstarted
    // by an earlier call.
    for (auto* set : sets)
        for (CIPConfirmThread* thread : *set)
            if (!thread->isRunning() && !thread->isFinished())
                thread->start(QThread::InheritPriority);
    return true;
}

bool CIPConfirmManager::AddIPConfirmForAgent(IServerAgent* agent, int delayMs, const std::string& userName,
                                             const std::string& password, quint32 sessionId, void* ownerContext,
                                             IPConfirmOwnerCallback callback, int ownerTag)
{
    if (agent == nullptr)
        return false;
    std::list<SServerAddress> lan;
    std::list<SServerAddress> wan;
    // List A fills the LAN side and list B the WAN side; the agent's id is used as both server and
    // host server id.
    for (const SRelationEntry& entry : agent->GetRelationListA())
        lan.push_back({entry.address, int(entry.port)});
    for (const SRelationEntry& entry : agent->GetRelationListB())
        wan.push_back({entry.address, int(entry.port)});
    const quint64 id = agent->GetDeviceId();
    return AddIPConfirm(delayMs, sessionId, id, id, userName, password, lan, wan, ownerContext, callback, ownerTag);
}

void CIPConfirmManager::OnThreadResult(SIPConfirmResult* result)
{
    if (result == nullptr || result->context == nullptr)
        return;
    // Key of the owner map and the thread the leader test compares against.
    CIPConfirmThread* reporter = result->thread;
    const QString key = MakeHttpAddress(result->address, result->port);
    {
        QMutexLocker lock(&m_mutex);
        if (m_closing)
            return;
        // Only the first record holding this address is updated. Example: states {a:2, b:0} leave
        // overall unchanged; when b then fails it becomes 2, and any confirmed address makes it 1.
        for (SIPConfirmRecord* record : m_records) {
            if (!record->states.contains(key))
                continue;
            if (result->confirmed) {
                record->states[key] = 1;
                record->errors.remove(key);
            } else {
                record->states[key] = 2;
                record->errors[key] = result->resultCode;
            }
            const QList<int> states = record->states.values();
            if (states.contains(1))
                record->overall = 1;
            else if (!states.contains(0))
                record->overall = 2;
            break;
        }
    }
    // Only threads led by the reporter are stopped; a non-leader's confirmation stops no other
    // thread.
    if (result->confirmed) {
        QMutexLocker lock(&m_setMutex);
        for (const auto* set : {&m_lanThreads, &m_wanThreads})
            for (CIPConfirmThread* thread : *set)
                if (thread != reporter && thread->GetLeader() == reporter)
                    thread->RequestStop();
    }
    std::pair<void*, IPConfirmOwnerCallback> owner{nullptr, nullptr};
    bool hasOwner = false;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_owners.constFind(reporter);
        if (it != m_owners.cend()) {
            owner = it.value();
            hasOwner = true;
        }
    }
    if (hasOwner && owner.second != nullptr) {
        // The owner receives a copy whose context is the owner's own context in place of the
        // manager.
        SIPConfirmResult copy = *result;
        copy.context = owner.first;
        owner.second(copy);
    }
    // A confirmed or stopped thread is retired and leaves the owner map, which AllChecksEnded
    // tests; its deletion waits for ReapFinishedThreads.
    if (result->confirmed || (reporter != nullptr && reporter->IsStopRequested())) {
        QMutexLocker lock(&m_mutex);
        if (!m_retired.contains(reporter))
            m_retired.append(reporter);
        m_owners.remove(reporter);
    }
}

// Removes the thread from both sets before delete, whose destructor waits for run to end.
void CIPConfirmManager::DeleteThread(CIPConfirmThread* thread)
{
    {
        QMutexLocker lock(&m_setMutex);
        m_lanThreads.erase(thread);
        m_wanThreads.erase(thread);
    }
    delete thread;
}

// Running threads are asked to stop and kept; the others are deleted and leave the owner map.
void CIPConfirmManager::StopAll()
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_owners.begin(); it != m_owners.end();) {
        CIPConfirmThread* thread = it.key();
        if (thread->isRunning()) {
            thread->RequestStop();
            ++it;
        } else {
            DeleteThread(thread);
            it = m_owners.erase(it);
        }
    }
}

// Retired threads still running are asked to stop again; ended ones are deleted.
void CIPConfirmManager::ReapFinishedThreads()
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_retired.begin(); it != m_retired.end();) {
        CIPConfirmThread* thread = *it;
        if (thread->isRunning()) {
            thread->RequestStop();
            ++it;
        } else {
            DeleteThread(thread);
            it = m_retired.erase(it);
        }
    }
}

// Looks only at retired threads; threads still in the owner map do not count.
bool CIPConfirmManager::IsIdle()
{
    QMutexLocker lock(&m_mutex);
    return m_retired.isEmpty();
}

bool CIPConfirmManager::AllChecksEnded()
{
    QMutexLocker lock(&m_mutex);
    return m_owners.isEmpty();
}

void CIPConfirmManager::ClearRecords()
{
    QMutexLocker lock(&m_mutex);
    qDeleteAll(m_records);
    m_records.clear();
}

// Appends each address's last error code from all records; confirmed addresses have had theirs
// removed.
void CIPConfirmManager::CollectFailures(std::list<std::pair<QString, int>>& failures)
{
    QMutexLocker lock(&m_mutex);
    for (const SIPConfirmRecord* record : m_records)
        for (auto it = record->errors.cbegin(); it != record->errors.cend(); ++it)
            failures.emplace_back(it.key(), it.value());
}

// Counts records whose overall state is 1, meaning some address confirmed.
int CIPConfirmManager::CountConfirmedRecords()
{
    QMutexLocker lock(&m_mutex);
    int count = 0;
    for (const SIPConfirmRecord* record : m_records)
        count += record->overall == 1 ? 1 : 0;
    return count;
}

// True while a record has overall state 0: none confirmed and some still pending.
bool CIPConfirmManager::HasPendingRecord()
{
    QMutexLocker lock(&m_mutex);
    for (const SIPConfirmRecord* record : m_records)
        if (record->overall == 0)
            return true;
    return false;
}

// Returns copies taken under the lock.
std::list<SIPConfirmRecord> CIPConfirmManager::Records()
{
    QMutexLocker lock(&m_mutex);
    std::list<SIPConfirmRecord> out;
    for (const SIPConfirmRecord* record : m_records)
        out.push_back(*record);
    return out;
}
