/*
 * Bridges the failover detector to an event dispatcher. Every time point is the current UTC time
 * at speed 1.0, forward. Each serving-now map goes to the installed callback, such as
 * ForwardToDispatcher, which calls the dispatcher's OnFailoverEvent.
 */
#include "agent/failover/EventFailoverHandler.h"

#include <QDateTime>

#include "agent/core/Time64.h"

void CEventFailoverHandler::ForwardToDispatcher(QMap<quint64, quint64> servingNow, IFailoverEventSink* dispatcher)
{
    if (dispatcher != nullptr)
        dispatcher->OnFailoverEvent(std::move(servingNow));
}

void CEventFailoverHandler::SetCallback(FailoverEventCallback callback, IFailoverEventSink* dispatcher)
{
    m_callback = callback;
    m_dispatcher = dispatcher;
}

bool CEventFailoverHandler::GetTimePoint(STimePoint& point)
{
    point.position = QDateTimeToTime64(QDateTime::currentDateTimeUtc());
    point.speed = 1.0;
    point.backward = 0;
    return true;
}

// Pre-connect maps are dropped; only serving-now sets are forwarded.
void CEventFailoverHandler::OnFailoverPeriods(QMap<quint64, quint64> /*preconnect*/) {}

void CEventFailoverHandler::OnFailoverSwitch(QMap<quint64, quint64> servingNow)
{
    if (m_callback != nullptr)
        m_callback(std::move(servingNow), m_dispatcher);
}
