#pragma once
// The device manager's cache of recording and event logs, per device and UTC
// day, so that repeated log queries of the station are answered from memory.
// It keeps itself below its size limit by dropping the days read least
// recently, and its thread asks the device manager every 300 seconds, through
// GetRecordingLogs and GetEventLogs, for the logs of the cached and
// white-listed devices from their newest cached log up to now.
//
// Locking: one mutex (not recursive) guards the device table and the white
// list; it is never held while a signal is emitted or a text is printed by
// the refresh, so the device manager's slots may call back into the cache.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>

#include "agent/api/LogEntries.h"
#include "agent/core/ServerId.h"
#include "agent/servers/DeviceLog.h"
#include "agent/servers/LogCacheClock.h"

class CLogDataCache : public QThread {
    Q_OBJECT

public:
    // The size measure counts 32 bytes per recorded period and 24 per event
    // entry; above the first limit the trim drops days until the measure is
    // at or below the second.
    static constexpr uint64_t kTrimAboveSize = 104857600;
    static constexpr uint64_t kTrimToSize = 94371840;
    static constexpr int kRefreshEverySeconds = 300;

    // Starts the cache thread with the creating thread's priority. Without a
    // clock the machine's clock is used.
    explicit CLogDataCache(std::shared_ptr<ILogCacheClock> clock = nullptr);
    ~CLogDataCache() override;
    CLogDataCache(const CLogDataCache&) = delete;
    CLogDataCache& operator=(const CLogDataCache&) = delete;

    // The key is (serving server id, server id, device id); empty lists
    // change nothing.
    void SetRecordingLog(const SIdTriple& key, const QList<SRecordingLogEntry>& logs);
    void SetEventLog(const SIdTriple& key, const QList<SEventLogEntry>& logs);

    // The day's logs (copies), empty when the cache has none; a day that has
    // some counts as read now for the trim.
    QList<SRecordingLogEntry> ReadRecordingLogs(const SIdTriple& key, const QDate& day);
    QList<SEventLogEntry> ReadEventLogs(const SIdTriple& key, const QDate& day);
    // False while the cache is disabled, which only these two look at.
    bool HasRecordingLogs(const SIdTriple& key, const QDate& day);
    bool HasEventLogs(const SIdTriple& key, const QDate& day);

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetAutoRefresh(bool autoRefresh) { m_autoRefresh = autoRefresh; }
    // Devices, as (server id, device id), refreshed whether cached or not.
    void SetWhiteList(const QList<QPair<qulonglong, qulonglong> >& devices);
    void Clear();
    // Ends the thread; returns once it has ended.
    void Stop();

    uint64_t GetCacheSize();

signals:
    void GetRecordingLogs(QList<QPair<qulonglong, qulonglong> > devices, QDateTime from, QDateTime to);
    void GetEventLogs(QList<QPair<qulonglong, qulonglong> > devices, QDateTime from, QDateTime to);

protected:
    void run() override;

private:
    using DeviceList = QList<QPair<qulonglong, qulonglong> >;
    using QueryGroups = QMap<time64_t, DeviceList>;

    template <typename Entry>
    QList<Entry> ReadDay(const SIdTriple& key, const QDate& day, QList<Entry> SDayLog::*list);
    template <typename Entry>
    bool HasDay(const SIdTriple& key, const QDate& day, QList<Entry> SDayLog::*list);
    void TrimToSizeLimit();
    void RefreshWhiteList();
    static void MergeCloseQueries(QueryGroups& groups);
    void WaitForThread();

    std::shared_ptr<ILogCacheClock> m_clock;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_autoRefresh{true};

    QMutex m_mutex;
    QHash<SIdTriple, DeviceLog> m_devices;
    DeviceList m_whiteList;
};
