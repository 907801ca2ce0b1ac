#pragma once
// The failover detector of an agent core: per recording server the periods
// in which a failover server recorded for it, fed from the management
// server's failover log, from live failover events and from the devices'
// recording logs; once a second it tells each handler which failover
// servers serve at the handler's time point and which periods begin or end
// within the pre-connect window.
//
// Lock order: state mutex, then handler mutex (both held through a pass,
// see CDetectorThread), then period mutex. `Suspend` and `Resume` wait for a
// running pass.
#include <QDate>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSet>

#include <memory>
#include <vector>

#include "agent/api/LogEntries.h"
#include "agent/failover/DetectorThread.h"
#include "agent/failover/FailoverPeriod.h"
#include "agent/failover/IFailoverHandler.h"
#include "agent/failover/SwitchStreamStrategy.h"
#include "agent/soap/SoapBindings.h"

using FailoverLogItems = std::vector<XavoVorunManagementService::FailoverLogItem>;

class CFailoverDetector : public CDetectorThread {
    Q_OBJECT

public:
    // Event codes of the live failover events.
    static constexpr int kFailoverStartCode = 7000;
    static constexpr int kFailoverStopCode = 7001;
    // A recording-log entry that starts this soon after a period of the same
    // failover server ends extends that period (1.2 s).
    static constexpr time64_t kMergeTolerance = 12'000'000;

    // Starts the thread at the creating thread's priority; without a pacer
    // a pass runs once a second.
    explicit CFailoverDetector(std::unique_ptr<IDetectorPacer> pacer = nullptr);
    ~CFailoverDetector() override;

    // False (with a log line) when called from a handler's callback.
    bool AddHandler(IFailoverHandler* handler);
    bool RemoveHandler(IFailoverHandler* handler);

    void Suspend();
    // Forgets which device-days were merged, then lets the passes call the
    // handlers again.
    void Resume();

    // Replaces the period lists of the servers in the failover log.
    void SetFailoverServers(const FailoverLogItems& failoverLogList);
    // A live failover start or stop; false when it does not fit the server's
    // periods (nothing changes then, and the caller reads the log again).
    bool ParseFailoverLog(quint64 serverId, quint64 failoverServerId, int eventCode, time64_t time);
    // Merges one device's recording log of one day, once per device-day
    // until `Resume`.
    void AddFailoverPeriod(quint64 serverId, quint64 deviceId, const QDate& day, const QList<SRecordingLogEntry>& logs);
    std::vector<SFailoverPeriod> GetFailoverPeriods(quint64 serverId, time64_t start, time64_t end);

    // One pass's decision for one time point: failover server id ->
    // recording server id.
    void DetectChanges(const STimePoint& point, QMap<quint64, quint64>& preconnect, QMap<quint64, quint64>& servingNow);

    // Merges recording-log entries written by other servers than `serverId`
    // into `periods` (ascending start order), then joins neighbours of one
    // failover server that overlap or touch.
    static void MergePeriods(quint64 serverId, const QList<SRecordingLogEntry>& logs, QList<SFailoverPeriod>& periods);

private:
    void RunPass() override;

    bool m_suspended = false;
    QMutex m_periodMutex;
    QMap<quint64, QList<SFailoverPeriod>> m_periods;
    QList<IFailoverHandler*> m_handlers;
    PreconnectDefaultStrategy m_defaultStrategy;
    ISwitchStreamStrategy* m_strategy = &m_defaultStrategy;
    // Guarded by the period mutex: device-days come from several reader
    // threads at once.
    QMap<QDate, QSet<QPair<quint64, quint64>>> m_mergedDays;
};
