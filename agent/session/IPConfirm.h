#pragma once
// Address confirmation: before logging in to a server reachable under
// several addresses (LAN and WAN lists), or to re-establish its connection,
// every address is checked at the same time, one thread per address, until
// one answers. A thread checks its address with the cheapest request each
// kind of server understands (the SOAP address confirmation of 2.x servers,
// the older servers' connection test, the REST authentication request),
// reports each failed pass and its final outcome to the manager, which keeps
// one record per server and passes the reports on to the owner (a session
// thread or the multisite helper).
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "agent/core/RestCommandClient.h"

class CIPConfirmManager;
class CIPConfirmThread;
class IServerAgent;

struct SServerAddress {
    std::string address;
    int port = 0;
};

struct SIPConfirmResult {
    bool confirmed = false;
    quint64 serverId = 0;
    std::string address;
    int port = 0;
    CIPConfirmThread* thread = nullptr;
    // The manager while a thread reports; the owner's context when the
    // manager passes the report on.
    void* context = nullptr;
    int resultCode = 1000;
    // Which check answered: 1 the SOAP check, 0 the older servers' library,
    // 4 the REST check.
    int serverType = 1;
};

using IPConfirmThreadCallback = void (*)(SIPConfirmResult* result);
using IPConfirmOwnerCallback = void (*)(SIPConfirmResult result);

// Per address key (MakeHttpAddress): 0 pending, 1 confirmed, 2 failed.
struct SIPConfirmRecord {
    QMap<QString, int> states;
    QMap<QString, int> errors;
    int overall = 0;
};

// How long each check may take; the defaults are the servers' own.
struct SIPConfirmTimeouts {
    int soapSeconds = 15;
    int oneXSeconds = 15;
    int restConnectMs = 5000;
    int restReceiveMs = 15000;
};

class CIPConfirmThread : public QThread {
    Q_OBJECT
public:
    // At most this many threads check at once; the others wait their turn.
    static constexpr int kMaxRunningChecks = 64;

    CIPConfirmThread() = default;
    ~CIPConfirmThread() override;

    // False (with a "SetConfirmInfo Failed ..." line) unless the delay is 0
    // or more, the user name is not empty and a callback is given.
    bool SetConfirmInfo(int delayMs, const std::string& userName, const std::string& password, quint64 serverId,
                        quint64 hostServerId, quint32 sessionId, const SServerAddress& address,
                        CIPConfirmManager* manager, IPConfirmThreadCallback callback, int kind, int ownerTag);
    void SetCheckTimeouts(const SIPConfirmTimeouts& timeouts) { m_timeouts = timeouts; }

    int GetKind() const { return m_kind; }
    int GetOwnerTag() const { return m_ownerTag; }
    CIPConfirmThread* GetLeader() const { return m_leader; }
    void SetLeader(CIPConfirmThread* leader) { m_leader = leader; }
    bool IsStopRequested() const { return m_stopRequested; }
    void RequestStop() { m_stopRequested = true; }

protected:
    void run() override;

private:
    // Each answers 0 when the address passed and leaves its code and message.
    int SoapCheck(SIPConfirmResult& result, std::string& message);
    int OneXCheck(SIPConfirmResult& result, std::string& message);
    int RestCheck(SIPConfirmResult& result, std::string& message);
    // Sleeps the delay; ends early when asked to stop.
    void Pause();

    std::string m_userName;
    std::string m_password;
    quint64 m_serverId = 0;
    quint64 m_hostServerId = 0;
    quint32 m_sessionId = 0;
    std::string m_address;
    int m_port = 0;
    IPConfirmThreadCallback m_callback = nullptr;
    CIPConfirmManager* m_manager = nullptr;
    int m_delayMs = 0;
    int m_kind = 0;
    int m_ownerTag = 0;
    std::atomic<bool> m_stopRequested{false};
    bool m_configured = false;
    bool m_oneXLoaded = false;
    SIPConfirmTimeouts m_timeouts;
    CRestCommandClient m_restClient;
    CIPConfirmThread* m_leader = nullptr;
};

class CIPConfirmManager {
public:
    CIPConfirmManager() = default;
    virtual ~CIPConfirmManager();
    CIPConfirmManager(const CIPConfirmManager&) = delete;
    CIPConfirmManager& operator=(const CIPConfirmManager&) = delete;

    // Sets up one thread per address and, when both lists gave at least one,
    // adds a record and starts every thread set up so far. False otherwise:
    // nothing starts (threads set up stay registered until a later call
    // starts them or StopAll deletes them).
    bool AddIPConfirm(int delayMs, quint32 sessionId, quint64 serverId, quint64 hostServerId,
                      const std::string& userName, const std::string& password, const std::list<SServerAddress>& lanList,
                      const std::list<SServerAddress>& wanList, void* ownerContext, IPConfirmOwnerCallback callback,
                      int ownerTag);
    // The agent's own id and its LAN and WAN relation lists. False for a
    // null agent.
    bool AddIPConfirmForAgent(IServerAgent* agent, int delayMs, const std::string& userName,
                              const std::string& password, quint32 sessionId, void* ownerContext,
                              IPConfirmOwnerCallback callback, int ownerTag);

    // A thread's report (on that thread).
    void OnThreadResult(SIPConfirmResult* result);

    // Running threads are asked to stop; the others are deleted.
    void StopAll();
    // Deletes retired threads that have ended; asks the others to stop.
    void ReapFinishedThreads();
    bool IsIdle();
    bool AllChecksEnded();
    void ClearRecords();
    void CollectFailures(std::list<std::pair<QString, int>>& failures);
    int CountConfirmedRecords();
    bool HasPendingRecord();
    // The records' contents, for tools and tests.
    std::list<SIPConfirmRecord> Records();

    // For tests and tools: the time-outs of the threads set up later.
    void SetCheckTimeouts(const SIPConfirmTimeouts& timeouts) { m_timeouts = timeouts; }

private:
    static void ThreadResult(SIPConfirmResult* result);
    // Removes the thread from its kind set and deletes it.
    void DeleteThread(CIPConfirmThread* thread);

    QMutex m_mutex;
    QList<CIPConfirmThread*> m_retired;
    QMap<CIPConfirmThread*, std::pair<void*, IPConfirmOwnerCallback>> m_owners;
    QList<SIPConfirmRecord*> m_records;
    bool m_closing = false;
    QMutex m_setMutex;
    std::set<CIPConfirmThread*> m_lanThreads;
    std::set<CIPConfirmThread*> m_wanThreads;
    SIPConfirmTimeouts m_timeouts;
};
