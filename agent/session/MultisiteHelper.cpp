/*
 * Runs group logins to a main management server and the servers its address book lists, on its own
 * thread fed by a request queue. Public calls only record login data under loginMutex and push
 * requests; run moves pending requests into `working` and executes them one at a time, reaping
 * finished address checks between batches. A main-server login fetches the server's book (or loads
 * the saved one) and hands each enabled record's LAN and WAN addresses to the address checker,
 * whose callback queues either a confirmed-server login or a failure report. Per-server index,
 * login, logout and error flags in `states`, under stateMutex, decide when every server has failed
 * or logged out. The `stopping` flag makes in-flight steps of a cancelled group return early.
 */
#include "agent/session/MultisiteHelper.h"

#include <QDir>
#include <QMutexLocker>

#include <algorithm>

#include "agent/api/IDeviceManager.h"
#include "agent/api/IManagementServerAgent.h"
#include "agent/core/HttpAddress.h"
#include "agent/core/Progress.h"
#include "agent/servers/DeviceManager.h"
#include "agent/session/EventDispatcher.h"
#include "agent/session/EventDispatcherCentre.h"

namespace {

// The helper's thread waits this long at most while finished address checks
// wait to be deleted, instead of spinning.
constexpr unsigned long kReapWaitMs = 100;
constexpr int kDelayMs = 1000;

// Error codes from the main server, while logged in, that delete the settings file and forget the
// cached book before kicking out.
const std::list<int>& SettingsDroppingErrors()
{
    static const std::list<int> codes{0x10001003, 0x10001004, 0x10001011, 0x10001012, 0x10001015};
    return codes;
}

// Error codes that kick out the same way but leave the settings file in place.
bool IsSettingsKeepingFatalError(int code)
{
    return code == 0x10001013 || code == 0x10001014;
}

} // namespace

CMultisiteHelper::CMultisiteHelper(QObject* dispatcherObject, const std::string& root, const std::string& sub)
    : dispatcher(qobject_cast<IEventDispatcher*>(dispatcherObject)),
      rootFolder(root),
      subFolder(sub),
      ipConfirm(std::make_unique<CIPConfirmManager>())
{
    // Registering the list type lets it travel in queued signal connections.
    qRegisterMetaType<std::list<IMultisiteHelper::SLoginErrorRecord>>(
        "std::list<IMultisiteHelper::SLoginErrorRecord>");
    if (dispatcher) {
        // Direct connections run these handlers on the emitting thread, not on this helper's
        // thread, which is why the shared state sits behind mutexes.
        connect(dispatcher, &IEventDispatcher::LoggedIn, this, &CMultisiteHelper::OnLoggedIn, Qt::DirectConnection);
        connect(dispatcher, &IEventDispatcher::LoggedOut, this, &CMultisiteHelper::OnLoggedOut, Qt::DirectConnection);
        connect(dispatcher, &IEventDispatcher::ErrorOccurred, this, &CMultisiteHelper::OnErrorOccurred,
                Qt::DirectConnection);
        connect(dispatcher, &IEventDispatcher::ServerAddressBookChanged, this,
                &CMultisiteHelper::OnServerAddressBookChanged, Qt::DirectConnection);
        // A single dispatcher reports connection changes through its device manager; a centre has
        // none and relays them itself, and the status is dropped because the handler reads it from
        // the agent.
        if (IDeviceManager* manager = dispatcher->GetDeviceManager()) {
            connect(manager, &IDeviceManager::ServerConnectionChanged, this,
                    &CMultisiteHelper::OnServerConnectionChanged, Qt::DirectConnection);
        } else {
            // The centre relays its sessions' device managers' changes.
            connect(
                dispatcher, &IEventDispatcher::ServerConnectionChanged, this,
                [this](qulonglong serverId, IServerAgent::EConnectStatus) { OnServerConnectionChanged(serverId); },
                Qt::DirectConnection);
        }
    }
    // The thread starts last, after every connection, so run never sees a half-built object.
    start(QThread::InheritPriority);
}

// The thread is stopped before everything is logged out, so that no queued
// login starts again behind the logout.
CMultisiteHelper::~CMultisiteHelper()
{
    // `stopping` goes up first so callbacks arriving during shutdown return early; `stop` is set
    // and the queue cleared under queueMutex so run's wait loop cannot miss it.
    stopping = true;
    {
        QMutexLocker lock(&queueMutex);
        pending.clear();
        working.clear();
        stop = true;
        wake.wakeAll();
    }
    // Waits in 100 ms slices until run returns; only then is everything logged out on this thread,
    // with no login queued behind it.
    while (isRunning())
        wait(100);
    LogOutAll();
    // The checker is released only after LogOutAll, which still uses it.
    ipConfirm.reset();
}

// ---- Operations ----

void CMultisiteHelper::LogIn(const std::string& address, int port, const std::string& user,
                             const std::string& password, SClientIdentity identity,
                             const std::string& secondPassword, bool changePassword, const std::string& newPassword)
{
    // Cancelling first queues a log-out of the previous group ahead of this login request, so run
    // executes the log-out and then LogInGroup.
    CancelLogIn();
    // Set after the cancel, so the cancel does not kick out for this login while a later cancel or
    // logout will.
    loginRunning = true;
    {
        QMutexLocker lock(&loginMutex);
        bookMode = false;
        mainLogIn = {address, port, user, password, identity, changePassword, newPassword, secondPassword};
        // What the last main server answered says nothing of this one.
        bookOnServer = false;
        editionAdapted = false;
        // The address and user name name a folder and a file: only plain
        // names do; others get no settings file.
        const QString host = QString::fromStdString(address);
        const QString userName = QString::fromStdString(user);
        folderPath.clear();
        settingsPath.clear();
        savedBook.reset();
        // For host "srv", port 8080, sub-folder "s" and user "admin", the file becomes
        // root/srv_8080/s/admin.ini.
        if (CEventDispatcher::IsSafePathComponent(host) && CEventDispatcher::IsSafePathComponent(userName)) {
            const QString separator = QDir::separator();
            folderPath = QString::fromStdString(rootFolder) + separator + host + "_" + QString::number(port);
            if (!subFolder.empty())
                folderPath += separator + QString::fromStdString(subFolder);
            settingsPath = folderPath + separator + userName + ".ini";
        } else {
            xaagent::PrintProgressOf("multisite: no settings file for this address and user name\n");
        }
    }
    PushRequest(kRequestLogIn, {});
}

void CMultisiteHelper::LogInWithAddressBook(std::list<SAddressBookRecord> book, SClientIdentity identity)
{
    CancelLogIn();
    {
        QMutexLocker lock(&loginMutex);
        bookMode = true;
        givenBook = std::move(book);
        // Only the identity of the main login is replaced; loginRunning is not set, so cancelling
        // a book login emits no login-ended kick-out.
        mainLogIn.identity = identity;
    }
    PushRequest(kRequestLogIn, {});
}

void CMultisiteHelper::CancelLogIn()
{
    // `stopping` stays set until LogInGroup clears it, so queued confirmations and callbacks of
    // the old group do nothing.
    stopping = true;
    {
        QMutexLocker lock(&queueMutex);
        pending.clear();
        working.clear();
    }
    // exchange makes the login-ended kick-out fire once per running login, however often cancel is
    // called.
    if (loginRunning.exchange(false))
        emit KickOut(kKickOutLoginEnded);
    // The log-out is queued rather than run here so it happens on the helper thread after any
    // request already executing.
    PushRequest(kRequestLogOutAll, {});
}

void CMultisiteHelper::GetAddressBook(std::list<SAddressBookRecord>& book)
{
    {
        QMutexLocker lock(&loginMutex);
        // A book login uses the book it was given; otherwise the saved book is read.
        if (bookMode) {
            book = givenBook;
            return;
        }
    }
    book = LoadSavedAddressBook();
}

void CMultisiteHelper::SetAddressBook(std::list<SAddressBookRecord> book)
{
    // The static makes registration happen once, before the first list is wrapped in a QVariant.
    static const int registered = qRegisterMetaType<std::list<IMultisiteHelper::SAddressBookRecord>>(
        "std::list<IMultisiteHelper::SAddressBookRecord>");
    (void)registered;
    PushRequest(kRequestSaveBook, QVariant::fromValue(book));
}

int CMultisiteHelper::GetServerIndex(const std::string& address, int port)
{
    QMutexLocker lock(&stateMutex);
    const auto it = states.find(MakeHttpAddress(address, port));
    // The index is 0 for the main server and the 1-based book position for others; -1 means the
    // address has no state.
    return it == states.end() ? -1 : it->second.index;
}

bool CMultisiteHelper::HasEnabledServer()
{
    std::list<SAddressBookRecord> book;
    GetAddressBook(book);
    return std::any_of(book.begin(), book.end(), [](const SAddressBookRecord& record) { return record.enable; });
}

void CMultisiteHelper::PushConfirmedAddress(const SIPInfo& info)
{
    PushRequest(kRequestConfirmedAddress, QVariant::fromValue(info));
}

QString CMultisiteHelper::SettingsFilePath() const
{
    QMutexLocker lock(&loginMutex);
    return settingsPath;
}

CMultisiteHelper::SMainLogIn CMultisiteHelper::MainLogIn()
{
    QMutexLocker lock(&loginMutex);
    return mainLogIn;
}

multisite::SettingsFile CMultisiteHelper::Settings()
{
    QMutexLocker lock(&loginMutex);
    return multisite::SettingsFile(folderPath, settingsPath);
}

bool CMultisiteHelper::IsMainServer(const std::string& address, int port)
{
    QMutexLocker lock(&loginMutex);
    // An empty main address never matches, e.g. after a book login with no main login before it.
    return !mainLogIn.address.empty() && mainLogIn.address == address && mainLogIn.port == port;
}

// ---- The thread and its requests ----

void CMultisiteHelper::PushRequest(int type, const QVariant& data)
{
    QMutexLocker lock(&queueMutex);
    xaagent::PrintProgressOf("Push Request, type = ", type, ", request size : ", pending.size());
    pending.push_back({type, data});
    // Waking while queueMutex is held means run cannot miss the signal between its empty check and
    // its wait.
    wake.wakeAll();
}

void CMultisiteHelper::run()
{
    while (!stop) {
        {
            QMutexLocker lock(&queueMutex);
            while (!stop && pending.empty()) {
                // Finished checks are deleted below: then wait a little only.
                if (ipConfirm->IsIdle())
                    wake.wait(&queueMutex);
                else if (!wake.wait(&queueMutex, kReapWaitMs))
                    break;
            }
            // Taking the whole batch at once lets PushRequest keep appending while requests run
            // without the lock.
            working.swap(pending);
            pending.clear();
        }
        for (;;) {
            SRequest request;
            {
                QMutexLocker lock(&queueMutex);
                // Relocking per request lets CancelLogIn or the destructor clear `working` between
                // requests; `stop` abandons the rest of the batch.
                if (working.empty() || stop)
                    break;
                request = working.front();
                working.pop_front();
                xaagent::PrintProgressOf("Consume Request, type = ", request.type,
                                         ", Handling request size : ", working.size());
            }
            // Runs without queueMutex held, so the handlers may push further requests.
            Execute(request);
        }
        ipConfirm->ReapFinishedThreads();
    }
}

void CMultisiteHelper::Execute(const SRequest& request)
{
    switch (request.type) {
    case kRequestLogIn:
        LogInGroup();
        break;
    case kRequestConfirmedAddress:
        LogInConfirmedServer(request.data.value<SIPInfo>());
        break;
    case kRequestCheckFailed:
        ReportAllServerErrors();
        break;
    case kRequestSaveBook:
        SaveBookRequest(request.data.value<std::list<SAddressBookRecord>>());
        break;
    case kRequestLogOutAll:
        LogOutAll();
        break;
    default:
        break;
    }
}

void CMultisiteHelper::LogInGroup()
{
    // A new group clears the cancel flag and drops anything queued behind this login, such as a
    // second login request.
    stopping = false;
    {
        QMutexLocker lock(&queueMutex);
        pending.clear();
        working.clear();
    }
    bool inBookMode = false;
    {
        QMutexLocker lock(&loginMutex);
        inBookMode = bookMode;
    }
    if (inBookMode) {
        std::list<SAddressBookRecord> book;
        GetAddressBook(book);
        if (!book.empty())
            LogInAddressBook(book);
        return;
    }
    // With a centre, its per-server dispatchers are removed before the new main login starts.
    if (auto* centre = qobject_cast<CEventDispatcherCentre*>(dispatcher))
        centre->RemoveAllDispatchers();
    const SMainLogIn main = MainLogIn();
    // The main server gets index 0 and server type -1, an empty session key, and its second
    // password as the extra login text.
    LogInServer(main.address, main.port, main.user, main.password, main.identity, 0, -1, "", main.secondPassword,
                main.changePassword, main.newPassword);
}

void CMultisiteHelper::SaveBookRequest(const std::list<SAddressBookRecord>& book)
{
    // Without a dispatcher nothing is saved and -1 is reported.
    if (!dispatcher) {
        emit SetAddressBookFinished(-1);
        return;
    }
    // The server copy is written only when the last main login found a book on the server; the
    // local file is always written, then sessions are kicked out and 0 is reported.
    if (bookOnServer)
        SetAddressBookOnServer(book);
    SaveAddressBook(book);
    emit KickOut(kKickOutAddressBookChanged);
    emit SetAddressBookFinished(0);
}

void CMultisiteHelper::LogInServer(const std::string& address, int port, const std::string& user,
                                   const std::string& password, const SClientIdentity& identity, int index,
                                   int serverType, const std::string& sessionKey, const std::string& extraLoginText,
                                   bool changePassword, const std::string& newPassword)
{
    if (stopping || !dispatcher)
        return;
    {
        QMutexLocker lock(&stateMutex);
        // The index is recorded before the login call so a quick LoggedIn or ErrorOccurred signal
        // already finds its state.
        states[MakeHttpAddress(address, port)].index = index;
    }
    bool inBookMode = false;
    {
        QMutexLocker lock(&loginMutex);
        inBookMode = bookMode;
    }
    dispatcher->LogIn(address, port, user, password, identity, serverType, sessionKey, extraLoginText,
                      changePassword, newPassword, false, inBookMode ? 1 : 0);
}

void CMultisiteHelper::LogInAddressBook(const std::list<SAddressBookRecord>& book)
{
    // Only enabled records are checked, each with its LAN and WAN pairs; `this` goes along as the
    // context the static callback reads back.
    for (const SAddressBookRecord& record : book) {
        if (!record.enable)
            continue;
        ipConfirm->AddIPConfirm(kDelayMs, 0, 0, 0, record.account, record.password,
                                {{record.lanAddress, record.lanPort}}, {{record.wanAddress, record.wanPort}}, this,
                                &CMultisiteHelper::ConfirmCallback, -1);
    }
}

void CMultisiteHelper::ConfirmCallback(SIPConfirmResult result)
{
    // Runs on a checker thread and only queues requests, so the actual login happens on the helper
    // thread; results of a cancelled group are dropped.
    auto* helper = static_cast<CMultisiteHelper*>(result.context);
    if (!helper || helper->stopping)
        return;
    if (result.confirmed) {
        SIPInfo info;
        info.host = result.address;
        info.port = result.port;
        info.serverId = result.serverId;
        info.mode = result.thread ? result.thread->GetKind() : 0;
        info.serverType = result.serverType;
        helper->PushRequest(kRequestConfirmedAddress, QVariant::fromValue(info));
    } else {
        helper->PushRequest(kRequestCheckFailed, {});
    }
    // The address result is forwarded only when the check reported an address and a nonzero port.
    if (!result.address.empty() && result.port != 0)
        emit helper->IPConfirmResult(result.address, result.port, result.resultCode);
}

void CMultisiteHelper::LogInConfirmedServer(const SIPInfo& info)
{
    if (stopping || !dispatcher)
        return;
    std::list<SAddressBookRecord> book;
    GetAddressBook(book);
    int position = 1;
    // `position` counts records from 1, the same numbering CollectErrorRecords uses; e.g. a
    // confirmed LAN address of the second record logs in with index 2.
    for (const SAddressBookRecord& record : book) {
        if (info.mode == SIPInfo::kModeLan && record.lanAddress == info.host && record.lanPort == info.port) {
            {
                QMutexLocker lock(&stateMutex);
                states.erase(MakeHttpAddress(record.wanAddress, record.wanPort));
            }
            if (ManagementAgentAt(record.wanAddress, record.wanPort))
                dispatcher->LogOut(record.wanAddress, record.wanPort);
        } else if (info.mode == SIPInfo::kModeWan && record.wanAddress == info.host && record.wanPort == info.port) {
            // A WAN confirmation is ignored when the record's LAN address already has a session.
            if (ManagementAgentAt(record.lanAddress, record.lanPort))
                return;
        } else {
            ++position;
            continue;
        }
        // The record's name is passed as the session key and its second password as the extra
        // login text.
        LogInServer(info.host, info.port, record.account, record.password, MainLogIn().identity, position,
                    info.serverType, record.name, record.secondPassword, false, "");
        return;
    }
}

// ---- The dispatcher's signals ----

void CMultisiteHelper::OnLoggedIn(std::string address, int port)
{
    // stateMutex stays held for the rest of the handler, including the server fetches below.
    QMutexLocker lock(&stateMutex);
    const auto it = states.find(MakeHttpAddress(address, port));
    if (it != states.end())
        it->second.loggedIn = true;
    bool inBookMode = false;
    {
        QMutexLocker loginLock(&loginMutex);
        inBookMode = bookMode;
    }
    if (inBookMode || !IsMainServer(address, port))
        return;
    std::list<SAddressBookRecord> book;
    const int result = GetAddressBookFromServer(book);
    // On 1000 the server's book is adapted to the edition, saved and used; on 1009 or 1010 the
    // book stays empty and nothing is checked; any other result falls back to the saved book.
    if (result == 1000) {
        bookOnServer = true;
        const SMainLogIn main = MainLogIn();
        std::string answer;
        // Adaptation is turned on only when the query returns 1000 and its answer classifies as
        // edition 3.
        if (QuerySyncOemString(main.address, main.port, main.user, main.password, answer) == 1000)
            editionAdapted = multisite::EditionOf(answer) == 3;
        AdaptBookToEdition(book);
        SaveAddressBook(book);
    } else if (result != 1009 && result != 1010) {
        book = LoadSavedAddressBook();
    }
    if (!book.empty())
        LogInAddressBook(book);
}

void CMultisiteHelper::OnLoggedOut(std::string address, int port)
{
    int marked = 0;
    size_t total = 0;
    {
        QMutexLocker lock(&stateMutex);
        const auto it = states.find(MakeHttpAddress(address, port));
        if (it != states.end())
            it->second.loggedOut = true;
        for (const auto& entry : states)
            marked += entry.second.loggedOut ? 1 : 0;
        total = states.size();
    }
    // E.g. with three states and two marked, the logout is only forwarded; once all are marked, or
    // when there are no states at all, the group counts as ended.
    if (static_cast<size_t>(marked) < total) {
        emit LoggedOut(address, port);
        return;
    }
    if (!stopping)
        emit KickOut(kKickOutLoginEnded);
    // Checks still running are told to stop, with a 500 ms pause for them to wind down.
    if (!ipConfirm->AllChecksEnded()) {
        ipConfirm->StopAll();
        QThread::msleep(500);
    }
}

void CMultisiteHelper::OnErrorOccurred(std::string address, int port, int error)
{
    // Main-server errors are handled apart only while the dispatcher reports a completed login.
    if (IsMainServer(address, port) && dispatcher && dispatcher->GetLogInState() == IEventDispatcher::kLoggedIn) {
        const auto& dropping = SettingsDroppingErrors();
        if (std::find(dropping.begin(), dropping.end(), error) != dropping.end()) {
            Settings().Remove();
            {
                QMutexLocker lock(&loginMutex);
                savedBook.reset();
            }
            emit KickOut(error);
            return;
        }
        if (IsSettingsKeepingFatalError(error)) {
            emit KickOut(error);
            return;
        }
    }
    emit ErrorOccurred(address, port, error);
    {
        // Only a server this group login started counts: the error of a
        // login cancelled since (its state went with the cancel) would
        // report the next group failed before it ran.
        QMutexLocker lock(&stateMutex);
        const auto it = states.find(MakeHttpAddress(address, port));
        // A state erased by a cancel or already reported leaves the error unrecorded.
        if (stopping || it == states.end())
            return;
        it->second.error = error;
    }
    ReportAllServerErrors();
}

void CMultisiteHelper::OnServerAddressBookChanged(std::string address, int port)
{
    if (IsMainServer(address, port))
        emit KickOut(kKickOutAddressBookChanged);
}

void CMultisiteHelper::OnServerConnectionChanged(qulonglong serverId)
{
    IManagementServerAgent* agent = ManagementAgentById(serverId);
    if (!agent || agent->GetConnectStatus() != IServerAgent::Connected)
        return;
    if (!IsMainServer(agent->GetHostAddress(), agent->GetPort()))
        return;
    // The saved book is read before the server fetch, so the comparison below is against what was
    // stored before this reconnect.
    const std::list<SAddressBookRecord> saved = LoadSavedAddressBook();
    std::list<SAddressBookRecord> book;
    const int result = GetAddressBookFromServer(book);
    AdaptBookToEdition(book);
    // Only a successful fetch that differs from the saved book after adaptation is saved and kicks
    // out sessions.
    if (result == 1000 && book != saved) {
        SaveAddressBook(book);
        emit KickOut(kKickOutAddressBookChanged);
    }
}

// ---- Failures ----

bool CMultisiteHelper::AllServersFailed()
{
    // The main server has a state of its own except in a group logged in
    // from a given book, which has none: there every confirmed server
    // counts alone (else such a group would never report).
    bool inBookMode = false;
    {
        QMutexLocker lock(&loginMutex);
        inBookMode = bookMode;
    }
    QMutexLocker lock(&stateMutex);
    // Any server still logged in, or still without an error, means the group has not failed.
    for (const auto& entry : states)
        if (entry.second.loggedIn || entry.second.error == 0)
            return false;
    // A check still under way may yet confirm a server.
    if (ipConfirm->HasPendingRecord())
        return false;
    // Every confirmed record must have its own state, plus one for the main server outside book
    // mode; e.g. two confirmed records need three states, or two in book mode.
    return states.size() == static_cast<size_t>(ipConfirm->CountConfirmedRecords()) + (inBookMode ? 0 : 1);
}

std::list<IMultisiteHelper::SLoginErrorRecord> CMultisiteHelper::CollectErrorRecords()
{
    std::list<SLoginErrorRecord> records;
    {
        QMutexLocker lock(&stateMutex);
        for (const auto& [key, state] : states) {
            SLoginErrorRecord record;
            ParseHttpAddress(key, record.address, record.port);
            record.error = state.error;
            record.index = state.index;
            records.push_back(record);
        }
    }
    std::list<std::pair<QString, int>> failures;
    // Address-check failures carry no index, so each is matched to the first book record whose LAN
    // or WAN pair has its address; a failure that matches no record is dropped.
    ipConfirm->CollectFailures(failures);
    if (failures.empty())
        return records;
    std::list<SAddressBookRecord> book;
    GetAddressBook(book);
    for (const auto& [key, code] : failures) {
        int position = 1;
        for (const SAddressBookRecord& entry : book) {
            if (MakeHttpAddress(entry.lanAddress, entry.lanPort) == key ||
                MakeHttpAddress(entry.wanAddress, entry.wanPort) == key) {
                SLoginErrorRecord record;
                ParseHttpAddress(key, record.address, record.port);
                record.error = code;
                record.index = position;
                records.push_back(record);
                break;
            }
            ++position;
        }
    }
    return records;
}

void CMultisiteHelper::ReportAllServerErrors()
{
    if (!AllServersFailed())
        return;
    std::list<SLoginErrorRecord> records = CollectErrorRecords();
    // Records are sorted by index, so the main server (0) comes first and the others follow in
    // book order.
    records.sort([](const SLoginErrorRecord& a, const SLoginErrorRecord& b) { return a.index < b.index; });
    {
        QMutexLocker lock(&stateMutex);
        // Clearing the states before the signal stops a later error from reporting the same group
        // again.
        states.clear();
    }
    emit AllServersErrorOccurred(records);
    std::string text = "all server error :\n";
    for (const SLoginErrorRecord& record : records)
        text += std::to_string(record.index) + " : " + record.address + ":" + std::to_string(record.port) +
                " / error : " + std::to_string(record.error) + "\n";
    xaagent::PrintProgress(text);
    if (dispatcher)
        dispatcher->LogOutAll();
}

void CMultisiteHelper::LogOutAll()
{
    // Stops the checks every 500 ms until all have ended, so none reports into the records cleared
    // next.
    while (!ipConfirm->AllChecksEnded()) {
        ipConfirm->StopAll();
        QThread::msleep(500);
    }
    ipConfirm->ClearRecords();
    size_t count = 0;
    {
        QMutexLocker lock(&stateMutex);
        count = states.size();
        states.clear();
    }
    // The dispatcher's log-out runs only when this group had servers with states.
    if (count > 0 && dispatcher) {
        xaagent::PrintProgress("LogOutAll() by DoCancelLogIn()");
        dispatcher->LogOutAll();
    }
}

// ---- Agents of the dispatcher's sessions ----

IManagementServerAgent* CMultisiteHelper::ManagementAgentAt(const std::string& address, int port)
{
    if (!dispatcher)
        return nullptr;
    // A single dispatcher answers through its device manager; with a centre the agent comes from
    // the session registered under the address.
    if (IDeviceManager* manager = dispatcher->GetDeviceManager())
        return dynamic_cast<IManagementServerAgent*>(manager->GetManagementServerAgentByAddress(address, port));
    auto* centre = qobject_cast<CEventDispatcherCentre*>(dispatcher);
    if (!centre)
        return nullptr;
    CEventDispatcher* session = centre->FindDispatcher(MakeHttpAddress(address, port));
    CDeviceManager* manager = session ? session->GetCDeviceManager() : nullptr;
    return manager ? manager->GetManagementServerAgent() : nullptr;
}

IManagementServerAgent* CMultisiteHelper::ManagementAgentById(quint64 serverId)
{
    if (!dispatcher)
        return nullptr;
    // With a centre only the main server's agent is found, and only when its device ID equals
    // `serverId`; any other ID gives null.
    if (IDeviceManager* manager = dispatcher->GetDeviceManager())
        return manager->GetManagementServerAgentById(serverId);
    // Only the main server's matters here.
    const SMainLogIn main = MainLogIn();
    IManagementServerAgent* agent = ManagementAgentAt(main.address, main.port);
    return agent && agent->GetDeviceId() == serverId ? agent : nullptr;
}
