#pragma once
// The stream switch detector: from the recording logs the device manager
// receives it keeps, per (server, device), the stretches of recorded video
// (entries of kind 10) that need another stream, and once a second tells each
// playback handler which stretch its play position lies in and which one
// comes next within the pre-connect window.
//
// Lock order: state mutex, then handler mutex (both held through a pass,
// see CDetectorThread), then period mutex.
#include <QDate>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>

#include <memory>
#include <vector>

#include "agent/api/EventQueryListeners.h"
#include "agent/failover/DetectorThread.h"
#include "agent/failover/ISwitchStreamHandler.h"
#include "agent/failover/SwitchStreamStrategy.h"

class CSwitchStreamDetector : public CDetectorThread, public ILogListener {
    Q_OBJECT

public:
    // The recording-log kind of the stretches kept here.
    static constexpr quint32 kSwitchLogKind = 10;
    // An entry that starts this close to the last stretch's end (19 s) moves
    // that end to its own.
    static constexpr time64_t kJoinDistance = 190'000'000;

    // Starts the thread at the creating thread's priority; without a pacer
    // a pass runs once a second.
    explicit CSwitchStreamDetector(std::unique_ptr<IDetectorPacer> pacer = nullptr);
    ~CSwitchStreamDetector() override;

    // False (with a log line) when called from a handler's callback.
    bool AddHandler(ISwitchStreamHandler* handler);
    bool RemoveHandler(ISwitchStreamHandler* handler);

    void OnEventLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                             const QList<SEventLogEntry>& logs) override;
    // Takes in one device-day once until `ResetLogs`.
    void OnRecordingLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                                 const QList<SRecordingLogEntry>& logs) override;
    void NotifyLogProgress(qint32 first, qint32 second, qint32 third) override;
    void OnGetLogFinished(quint64 serverId, qint32 logType, time64_t start, time64_t end) override;
    // Forgets every stretch and every device-day taken in.
    void ResetLogs() override;

    std::vector<SFailoverPeriod> GetSwitchPeriods(quint64 serverId, quint64 deviceId, time64_t start, time64_t end);

    // One pass's decision for one play position: per device the coming
    // stretch and the current one.
    void DetectSwitches(const STimePoint& point, SwitchStreamPeriods& coming, SwitchStreamPeriods& current);

private:
    void RunPass() override;
    // Under the period mutex.
    void AddSwitchPeriod(quint64 serverId, quint64 deviceId, const SRecordingLogEntry& entry);

    QMutex m_periodMutex;
    QMap<SwitchStreamKey, QList<SFailoverPeriod>> m_periods;
    // Guarded by the period mutex: logs arrive from several reader threads.
    QMap<QDate, QSet<SwitchStreamKey>> m_mergedDays;
    PreconnectDefaultStrategy m_defaultStrategy;
    ISwitchStreamStrategy* m_strategy = &m_defaultStrategy;
    QList<ISwitchStreamHandler*> m_handlers;
};
