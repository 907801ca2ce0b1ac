#pragma once
// The base of every server agent: connect status, the server's relation
// lists, info text and time zone, the listener lists, and the agent's own
// thread on which its long-running requests run one at a time in the order
// they were pushed.
#include <atomic>
#include <functional>
#include <list>
#include <memory>

#include <QMutex>
#include <QReadWriteLock>
#include <QString>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>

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

    void Push(const SServerAgentRequest& request);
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
// agent's: a server agent is the device agent of its server.
class CServerAgent : public IServerAgent, public virtual CDeviceAgent {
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
    // Declared only for now: the queries run on the streaming engine's event
    // querier, which this base does not drive yet; both leave every state as
    // it is.
    void QueryEvents(const SEventQueryParameter& parameter) override;
    void CancelEventQuery() override;
    void AddEventQueryListener(IEventQueryListener* listener) override;
    void RemoveEventQueryListener(IEventQueryListener* listener) override;
    void AddLogListener(ILogListener* listener) override;
    void RemoveLogListener(ILogListener* listener) override;
    bool HasLogListener(ILogListener* listener) const override;
    bool IsRelationFlagSet() const override { return m_relationFlag; }

    // Runs one request on the agent thread. The base handles the basic
    // status (5); every other type is consumed without effect.
    virtual void HandleRequest(SServerAgentRequest request);
    // The recording log query; nothing in the base (the recording and
    // metadata agents bring their own with their own arguments).
    virtual void QueryRecordingLogs() {}
    // The event-log query for the log listeners (listener kind: which
    // listeners get the results). Declared only for now, like QueryEvents.
    virtual void QueryEventLogs(const QList<SDeviceIDItem>& devices, time64_t start, time64_t end, int listenerKind);
    virtual bool IsEventQuerySupported() { return true; }
    // The id under which an event's source server is reported.
    virtual quint64 MapEventSourceId(quint64 id) { return id; }
    // Reads the server's basic status and emits it; each concrete agent.
    virtual void RefreshServerBasicStatus() = 0;

    // Queues a request on the agent thread; any thread.
    void PushRequest(const SServerAgentRequest& request);
    // Stores the status; a change is printed and signalled once. True always.
    bool SetConnectStatus(int status);
    void SetRelationLists(RelationList a, RelationList b, RelationList c);
    void SetInfoText(const std::string& text) { m_infoText = text; }
    void SetTimeZone(qint32 offsetMinutes, qint32 daylightSaving);
    // "UTC", or "UTC + 08 : 00", "UTC - 05 : 30".
    QString GetTimeZoneText() const;

protected:
    // Every derived agent calls this first in its destructor, so that no
    // request runs against a half-destroyed agent.
    void StopAgentThread();
    // True once the thread was asked to stop: a long handler may end early.
    bool IsAgentThreadStopping() const { return m_thread->IsStopping(); }
    // Calls `notify` for each registered listener, in order of registration
    // (a listener added twice is called twice), under the list's read lock.
    void ForEachLogListener(const std::function<void(ILogListener*)>& notify) const;
    void ForEachEventQueryListener(const std::function<void(IEventQueryListener*)>& notify) const;
    // The streaming engine library (event queries); not loaded when missing.
    const CDynamicLibrary& EngineLibrary() const { return m_engine; }

private:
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
};
