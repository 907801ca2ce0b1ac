#pragma once
// What the xaagentctl commands that run log queries share: a log listener
// that prints each call as one JSON line as it comes and lets the run wait
// for the finished call, and the reading of ISO 8601 times.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <string>

#include "agent/api/EventQueryListeners.h"
#include "agent/core/Time64.h"

namespace xactl {

inline QString Decimal(unsigned long long value)
{
    return QString::number(value);
}

inline QString Decimal(long long value)
{
    return QString::number(value);
}

// Prints JSON objects one a line, whole, from any thread, and lets the run
// wait until the listener saw its query end.
class JsonLinePrinter {
public:
    // True when the query finished within `ms`.
    bool WaitFinished(int ms)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_finished; });
    }

protected:
    void Print(const QJsonObject& object)
    {
        const std::lock_guard lock(m_lock);
        std::cout << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    }
    void MarkFinished()
    {
        {
            const std::lock_guard lock(m_lock);
            m_finished = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_finished = false;
};

class PrintingLogListener : public ILogListener, public JsonLinePrinter {
public:
    void OnEventLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                             const QList<SEventLogEntry>& logs) override
    {
        QJsonObject line{{"call", "OnEventLogsReceived"},
                         {"server", Decimal(serverId)},
                         {"device", Decimal(deviceId)},
                         {"date", date.toString(Qt::ISODate)},
                         {"count", static_cast<int>(logs.size())}};
        Print(line);
    }
    void OnRecordingLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                                 const QList<SRecordingLogEntry>& logs) override
    {
        QJsonArray entries;
        for (const SRecordingLogEntry& entry : logs)
            entries.append(QJsonObject{{"server", Decimal(static_cast<unsigned long long>(entry.serverId))},
                                       {"start", Decimal(static_cast<long long>(entry.start))},
                                       {"length", Decimal(static_cast<long long>(entry.length))},
                                       {"value1", static_cast<qint64>(entry.value1)},
                                       {"value2", static_cast<qint64>(entry.value2)}});
        Print(QJsonObject{{"call", "OnRecordingLogsReceived"},
                          {"server", Decimal(serverId)},
                          {"device", Decimal(deviceId)},
                          {"date", date.toString(Qt::ISODate)},
                          {"entries", entries}});
    }
    void NotifyLogProgress(qint32 first, qint32 second, qint32 third) override
    {
        Print(QJsonObject{{"call", "NotifyLogProgress"}, {"values", QJsonArray{first, second, third}}});
    }
    void OnGetLogFinished(quint64 serverId, qint32 logType, time64_t start, time64_t end) override
    {
        Print(QJsonObject{{"call", "OnGetLogFinished"},
                          {"server", Decimal(serverId)},
                          {"logType", logType},
                          {"start", Decimal(static_cast<long long>(start))},
                          {"end", Decimal(static_cast<long long>(end))}});
        MarkFinished();
    }
    void ResetLogs() override { Print(QJsonObject{{"call", "ResetLogs"}}); }
};

// An ISO 8601 date and time as ticks; false when it is not one.
inline bool ReadIsoTime(const std::string& text, time64_t& ticks)
{
    const QDateTime dateTime = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
    if (!dateTime.isValid())
        return false;
    ticks = QDateTimeToTime64(dateTime);
    return true;
}

} // namespace xactl
