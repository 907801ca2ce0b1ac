#pragma once
// The listeners of the server agents' event and log queries, and the event
// one listener query delivers.
#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>
#include <string>
#include <vector>

#include "agent/api/AgentTypes.h"
#include "agent/api/LogEntries.h"

class IServerAgent;

// One event found by a listener query.
struct EventItem {
    time64_t time = 0;
    quint64 serverId = 0;
    quint64 deviceId = 0;
    qint32 eventType = 0;
    QString text1;
    std::string text2;
    std::string text3;
    QString text4;
};

// Whoever asks QueryEvents; not owned by the agent.
class IEventQueryListener {
public:
    virtual ~IEventQueryListener() = default;
    virtual void OnEventsReceived(const std::vector<EventItem>& events, qint32 progress, IServerAgent* agent) = 0;
    // The query ended without any data.
    virtual void OnEventQueryNoData(IServerAgent* agent) = 0;
    // The query failed or was dropped.
    virtual void OnEventQueryFailed(qint32 code, IServerAgent* agent) = 0;
    // The query ended after data.
    virtual void OnEventQueryFinished(IServerAgent* agent) = 0;
};

// The receivers of a server's logs; not owned by the agents.
class ILogListener {
public:
    // Log types of OnGetLogFinished.
    static constexpr qint32 kEventLogType = 2;

    virtual ~ILogListener() = default;
    virtual void OnEventLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                                     const QList<SEventLogEntry>& logs) = 0;
    virtual void OnRecordingLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                                         const QList<SRecordingLogEntry>& logs) = 0;
    virtual void NotifyLogProgress(qint32 first, qint32 second, qint32 third) = 0;
    // A log query ended.
    virtual void OnGetLogFinished(quint64 serverId, qint32 logType, time64_t start, time64_t end) = 0;
    virtual void ResetLogs() = 0;
};

Q_DECLARE_METATYPE(QList<EventItem>*)
