#pragma once
// The base of every server agent: connect status, the server's relation
// lists, info text and time zone, the listener lists, and the agent's own
// thread on which its long-running requests run one at a time in the order
// they were pushed.
#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include <QMutex>
#include <QReadWriteLock>
#include <QRecursiveMutex>
#include <QString>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>

#include "agent/api/EventQuerier.h"
#include "agent/api/IServerAgent.h"
#include "agent/core/DynamicLibrary.h"
#include "agent/devices/DeviceAgent.h"

// One queued request. The payload, when there is one, is owned by the
// request: it goes with the last copy, whether the request ran or was
// dropped.
struct SServerAgentRequest {
    int type = 0;
    QVariant first;
    QVariant second;
    std::shared_ptr<void> payload;
};

class CServerAgent;

class CServerAgentThread : public QThread {
public:
    // The agent thread's stack: the platform's floor for threads that run
    // SOAP reads.
    static constexpr uint kStackSize = 1024 * 1024;

    explicit CServerAgentThread(CServerAgent* owner);
    ~CServerAgentThread() override;

    // Takes the request over: the pusher keeps no share of its payload, so
    // a payload whose last owner is the thread that handled it goes there
    // (a preset waiter's token locks what its pusher may still hold).
    void Push(SServerAgentRequest request);
    // Lets the request being handled finish, drops the rest and waits for
    // the thread to end.
    void Stop();
    bool IsStopping() const { return m_stop; }

protected:
    void run() override;

private:
    std::atomic<bool> m_stop{false};
    QMutex m_queueLock;
    QWaitCondition m_wake;
    std::list<SServerAgentRequest> m_queue;
    CServerAgent* m_owner;
};

// The identity (ids, address, credentials, session values) is the device
// agent's: a server agent is the device agent of its server. IServerAgent is
// a virtual base too, shared with the interfaces of the agent kinds
// (IManagementServerAgent), so an agent holds one QObject.
class CServerAgent : public virtual IServerAgent, public virtual CDeviceAgent {
public:
    static constexpr int kRequestEventQuery = 1;
    static constexpr int kRequestBasicStatus = 5;

    CServerAgent();
    ~CServerAgent() override;

    // IServerAgent
    std::string GetInfoText() const override { return m_infoText; }
    RelationList GetRelationListA() const override { return m_relationA; }
    RelationList GetRelationListB() const override { return m_relationB; }
    RelationList GetRelationListC() const override { return m_relationC; }
    qint32 GetTimeZoneOffset() const override { return m_timeZoneOffset; }
    qint32 GetTimeZoneExtra() const override { return m_timeZoneExtra; }
    void RequestBasicStatus() override;
    EConnectStatus GetConnectStatus() const override { return m_connectStatus; }
    // Event and log queries share one queue: they run one at a time, in
    // arrival order, on the streaming engine's event querier, driven by
    // request type 1. Listener queries (kind 1) report to the event-query
    // listeners, the others to the log listeners.
    void QueryEvents(const SEventQueryParameter& parameter) override;
    void CancelEventQuery() override;
    void AddEventQueryListener(IEventQueryListener* listener) override;
    void RemoveEventQueryListener(IEventQueryListener* listener) override;
    void AddLogListener(ILogListener* listener) override;
    void RemoveLogListener(ILogListener* listener) override;
    bool HasLogListener(ILogListener* listener) const override;
    bool IsRelationFlagSet() const override { return m_relationFlag; }

    // Runs one request on the agent thread. The base handles the event
    // query (1) and the basic status (5); every other type is consumed
    // without effect.
    virtual void HandleRequest(SServerAgentRequest request);
    // The recording log query; nothing in the base (the recording and
    // metadata agents bring their own with their own arguments).
    virtual void QueryRecordingLogs() {}
    // The event-log query for the log listeners (listener kind 1 would make
    // it a listener query; the device manager passes 3).
    virtual void QueryEventLogs(const QList<SDeviceIDItem>& devices, time64_t start, time64_t end, int listenerKind);
    virtual bool IsEventQuerySupported() { return true; }
    // The id under which an event's source server is reported.
    virtual quint64 MapEventSourceId(quint64 id) { return id; }
    // Reads the server's basic status and emits it; each concrete agent.
    virtual void RefreshServerBasicStatus() = 0;

    // Queues a request on the agent thread, taking it over (see
    // CServerAgentThread::Push); any thread.
    void PushRequest(SServerAgentRequest request);
    // Stores the status; a change is printed and signalled once. True always.
    bool SetConnectStatus(int status);
    void SetRelationLists(RelationList a, RelationList b, RelationList c);
    void SetInfoText(const std::string& text) { m_infoText = text; }
    void SetTimeZone(qint32 offsetMinutes, qint32 daylightSaving);
    // "UTC", or "UTC + 08 : 00", "UTC - 05 : 30".
    QString GetTimeZoneText() const;

    // Listener kind of a listener event query.
    static constexpr int kListenerEventQuery = 1;

protected:
    // Queues `request` (owned by the agent from here; null is ignored) with
    // its listener kind, after filling its session block from the agent.
    void AddEventQuery(SEventQueryRequest* request, int listenerKind);
    // A new request: session block initialised, option 1, no arrays.
    static SEventQueryRequest* NewEventQueryRequest();
    // Request type 1: frees the finished query and starts the next one.
    void ExecuteEventQuery();
    // The engine's report on the current query.
    void OnEventQueryResult(uint32_t type, const SEngineEventResult* result);
    // The (server id, device id) pairs of the current event-log query that
    // brought logs.
    std::vector<SDeviceIDItem> DevicesWithLogs() const;

    // Every derived agent calls this first in its destructor, so that no
    // request runs against a half-destroyed agent.
    void StopAgentThread();
    // True once the thread was asked to stop: a long handler may end early.
    bool IsAgentThreadStopping() const { return m_thread->IsStopping(); }
    // True when called on the agent's own thread (inside a request).
    bool IsOnAgentThread() const { return QThread::currentThread() == m_thread.get(); }
    // Calls `notify` for each registered listener, in order of registration
    // (a listener added twice is called twice), under the list's read lock.
    void ForEachLogListener(const std::function<void(ILogListener*)>& notify) const;
    void ForEachEventQueryListener(const std::function<void(IEventQueryListener*)>& notify) const;
    // The streaming engine library (event queries); not loaded when missing.
    const CDynamicLibrary& EngineLibrary() const { return m_engine; }

private:
    static void EventQueryCallbackOf(uint32_t type, const SEngineEventResult* result, void* context);
    static void FreeEventQuery(SEventQueryRequest* request);
    // Releases the querier (when the library is there) and clears the handle.
    void ReleaseEventQuerier();
    // Frees the current and pending queries and the querier; at destruction.
    void DropEventQueries();
    std::string EventQueryTail(const SEventQueryRequest& request) const;
    void TellQueryEnded(int listenerKind, time64_t start, time64_t end, qint32 failureCode, bool failed,
                        bool hadData);

    qint32 m_timeZoneOffset = 0;
    qint32 m_timeZoneExtra = 0;
    std::string m_infoText;
    RelationList m_relationA;
    RelationList m_relationB;
    RelationList m_relationC;
    EConnectStatus m_connectStatus = NotConnected;
    std::unique_ptr<CServerAgentThread> m_thread;
    CDynamicLibrary m_engine{"xaclientengine"};
    bool m_relationFlag = false;
    mutable QReadWriteLock m_eventQueryListenerLock;
    std::list<IEventQueryListener*> m_eventQueryListeners;
    mutable QReadWriteLock m_logListenerLock;
    std::list<ILogListener*> m_logListeners;

    mutable QMutex m_queryMapLock;
    std::map<SEventQueryRequest*, int> m_queryMap;
    // Recursive: a listener told of a dropped query on the agent thread may
    // queue or cancel a query from inside the notification.
    QRecursiveMutex m_queryQueueLock;
    std::list<SEventQueryRequest*> m_pendingQueries;
    std::atomic<SEventQueryRequest*> m_currentQuery{nullptr};
    IEventQuerier* m_querier = nullptr;
    std::atomic<bool> m_queryWithoutData{false};
    mutable QMutex m_devicesWithLogsLock;
    std::vector<SDeviceIDItem> m_devicesWithLogs;
};
