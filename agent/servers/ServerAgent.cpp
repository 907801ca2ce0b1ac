#include "agent/servers/ServerAgent.h"

#include <algorithm>
#include <utility>

#include <QMetaType>

#include "agent/core/Progress.h"

CServerAgentThread::CServerAgentThread(CServerAgent* owner) : m_owner(owner) {}

CServerAgentThread::~CServerAgentThread()
{
    Stop();
}

void CServerAgentThread::Push(const SServerAgentRequest& request)
{
    SServerAgentRequest copy = request;
    const QMutexLocker lock(&m_queueLock);
    xaagent::PrintProgressOf("Push Request, type = ", copy.type, ", request size : ", m_queue.size());
    m_queue.push_back(std::move(copy));
    m_wake.wakeOne();
}

void CServerAgentThread::Stop()
{
    {
        const QMutexLocker lock(&m_queueLock);
        m_stop = true;
        m_wake.wakeOne();
    }
    while (isRunning())
        wait(100);
    // Whatever was never taken is dropped with the payloads it owns, outside
    // the queue lock: a payload's release may take its owner's locks, which
    // are held while pushing.
    std::list<SServerAgentRequest> dropped;
    {
        const QMutexLocker lock(&m_queueLock);
        dropped.swap(m_queue);
    }
}

void CServerAgentThread::run()
{
    while (!m_stop) {
        std::list<SServerAgentRequest> batch;
        {
            QMutexLocker lock(&m_queueLock);
            while (!m_stop && m_queue.empty())
                m_wake.wait(&m_queueLock);
            batch.swap(m_queue);
        }
        while (!batch.empty() && !m_stop) {
            SServerAgentRequest request = std::move(batch.front());
            batch.pop_front();
            xaagent::PrintProgressOf("Consume Request, type = ", request.type, ", Handling request size : ",
                                     batch.size());
            m_owner->HandleRequest(std::move(request));
        }
    }
}

CServerAgent::CServerAgent()
{
    m_thread = std::make_unique<CServerAgentThread>(this);
    m_thread->setStackSize(CServerAgentThread::kStackSize);
    m_thread->start(QThread::InheritPriority);
    qRegisterMetaType<stArchiveBasicStatus>("stArchiveBasicStatus");
    qRegisterMetaType<IServerAgent::ERemotelyGotDataType>("IServerAgent::ERemotelyGotDataType");
    qRegisterMetaType<IServerAgent::EConnectStatus>("IServerAgent::EConnectStatus");
}

CServerAgent::~CServerAgent()
{
    StopAgentThread();
}

void CServerAgent::StopAgentThread()
{
    if (m_thread)
        m_thread->Stop();
}

void CServerAgent::PushRequest(const SServerAgentRequest& request)
{
    m_thread->Push(request);
}

void CServerAgent::HandleRequest(SServerAgentRequest request)
{
    if (request.type == kRequestBasicStatus)
        RefreshServerBasicStatus();
}

void CServerAgent::QueryEvents(const SEventQueryParameter&) {}

void CServerAgent::CancelEventQuery() {}

void CServerAgent::QueryEventLogs(const QList<SDeviceIDItem>&, time64_t, time64_t, int) {}

void CServerAgent::RequestBasicStatus()
{
    PushRequest({kRequestBasicStatus, QVariant(0), QVariant(0), nullptr});
}

bool CServerAgent::SetConnectStatus(int status)
{
    if (status == m_connectStatus)
        return true;
    xaagent::PrintProgressOf("server id : ", GetDeviceId(), ", set connect status to ", status);
    m_connectStatus = static_cast<EConnectStatus>(status);
    emit ConnectionStatusChanged(GetOriginalServerId());
    return true;
}

void CServerAgent::SetRelationLists(RelationList a, RelationList b, RelationList c)
{
    m_relationA = std::move(a);
    m_relationB = std::move(b);
    m_relationC = std::move(c);
    m_relationFlag = !m_relationC.empty() && m_relationC.front().port != 0;
}

void CServerAgent::SetTimeZone(qint32 offsetMinutes, qint32 daylightSaving)
{
    m_timeZoneOffset = offsetMinutes;
    m_timeZoneExtra = daylightSaving;
}

QString CServerAgent::GetTimeZoneText() const
{
    const qint32 offset = GetTimeZoneOffset();
    if (offset == 0)
        return QStringLiteral("UTC");
    const qint64 magnitude = offset < 0 ? -static_cast<qint64>(offset) : offset;
    return QStringLiteral("UTC %1 %2 : %3")
        .arg(offset > 0 ? QStringLiteral("+") : QStringLiteral("-"))
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

namespace {

template <class T>
void AddListener(QReadWriteLock& lock, std::list<T*>& list, T* listener)
{
    if (!listener)
        return;
    const QWriteLocker locker(&lock);
    list.push_back(listener);
}

template <class T>
void RemoveListener(QReadWriteLock& lock, std::list<T*>& list, T* listener)
{
    const QWriteLocker locker(&lock);
    list.remove(listener);
}

template <class T>
void ForEachListener(QReadWriteLock& lock, const std::list<T*>& list, const std::function<void(T*)>& notify)
{
    const QReadLocker locker(&lock);
    for (T* listener : list)
        notify(listener);
}

} // namespace

void CServerAgent::AddEventQueryListener(IEventQueryListener* listener)
{
    AddListener(m_eventQueryListenerLock, m_eventQueryListeners, listener);
}

void CServerAgent::RemoveEventQueryListener(IEventQueryListener* listener)
{
    RemoveListener(m_eventQueryListenerLock, m_eventQueryListeners, listener);
}

void CServerAgent::AddLogListener(ILogListener* listener)
{
    AddListener(m_logListenerLock, m_logListeners, listener);
}

void CServerAgent::RemoveLogListener(ILogListener* listener)
{
    RemoveListener(m_logListenerLock, m_logListeners, listener);
}

bool CServerAgent::HasLogListener(ILogListener* listener) const
{
    const QReadLocker locker(&m_logListenerLock);
    return std::find(m_logListeners.begin(), m_logListeners.end(), listener) != m_logListeners.end();
}

void CServerAgent::ForEachLogListener(const std::function<void(ILogListener*)>& notify) const
{
    ForEachListener(m_logListenerLock, m_logListeners, notify);
}

void CServerAgent::ForEachEventQueryListener(const std::function<void(IEventQueryListener*)>& notify) const
{
    ForEachListener(m_eventQueryListenerLock, m_eventQueryListeners, notify);
}
