// xaagentctl video-logs: one video-log query of device D of server S over
// [from, to] on a connected REST recording-server agent, answered by the
// streaming engine's video-log getter (the stand-in serves its canned-data
// file). Each call the agent makes to its log listener is printed as one
// JSON line as it comes; the run ends with the query's finished call.
#include "VideoLogCommand.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>

#include "agent/api/EventQueryListeners.h"
#include "agent/core/Time64.h"
#include "agent/servers/RecordingServerAgentXaProtocol.h"
#include "CommandOptions.h"
#include "ExitCodes.h"

namespace {

const char* const kVideoLogUsage =
    "usage: xaagentctl video-logs --server S --device D --from ISO --to ISO [--host H --port P]\n";

// How long the run waits for the query to finish.
constexpr int kWaitMs = 60000;

int Usage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n" << kVideoLogUsage;
    return kExitUsage;
}

QString Decimal(unsigned long long value)
{
    return QString::number(value);
}

QString Decimal(long long value)
{
    return QString::number(value);
}

class PrintingLogListener : public ILogListener {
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
        {
            const std::lock_guard lock(m_lock);
            m_finished = true;
        }
        m_changed.notify_all();
    }
    void ResetLogs() override { Print(QJsonObject{{"call", "ResetLogs"}}); }

    // True when the query finished within `ms`.
    bool WaitFinished(int ms)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_finished; });
    }

private:
    void Print(const QJsonObject& object)
    {
        const std::lock_guard lock(m_lock);
        std::cout << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_finished = false;
};

bool ReadTime(const std::string& text, time64_t& ticks)
{
    const QDateTime dateTime = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
    if (!dateTime.isValid())
        return false;
    ticks = QDateTimeToTime64(dateTime);
    return true;
}

} // namespace

int RunVideoLogs(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args, {"--server", "--device", "--from", "--to", "--host", "--port"}, options, problem))
        return Usage(problem);
    for (const char* needed : {"--server", "--device", "--from", "--to"})
        if (!options.count(needed))
            return Usage(std::string("video-logs needs ") + needed);
    unsigned long long server = 0;
    unsigned long long device = 0;
    if (!ReadUnsigned(options["--server"], ~0ULL, server) || !ReadUnsigned(options["--device"], ~0ULL, device))
        return Usage("--server and --device need whole numbers");
    time64_t from = 0;
    time64_t to = 0;
    if (!ReadTime(options["--from"], from) || !ReadTime(options["--to"], to))
        return Usage("--from and --to need ISO 8601 dates and times");
    int port = 80;
    if (options.count("--port") && !ReadNumber(options["--port"], 1, 65535, port))
        return Usage("--port needs a number from 1 to 65535");
    const std::string host = options.count("--host") ? options["--host"] : "127.0.0.1";

    PrintingLogListener listener;
    CRecordingServerAgentXaProtocol agent;
    agent.SetDeviceId(server);
    agent.SetConnection(host, port, server, server);
    agent.SetConnectStatus(IServerAgent::Connected);
    agent.AddLogListener(&listener);
    agent.QueryRecordingLogs({SDeviceIDItem{server, device}}, from, to, 3);
    const bool finished = listener.WaitFinished(kWaitMs);
    agent.RemoveLogListener(&listener);
    return finished ? kExitOk : kExitNoAnswer;
}
