/*
 * CallLog keeps a mutex-guarded list of text lines, and the two recording listeners inherit it to
 * turn each callback into one line, so a test can read the calls back in arrival order through
 * Lines or block in WaitFor until enough have arrived. RecordingEventQueryListener also keeps
 * every received EventItem under a second lock. It stores the items before it adds the matching
 * "events" line, so once WaitFor sees that line, Items already holds them.
 */
#pragma once
// Listeners of the server agents' event and log queries that write each call
// down as one line, in the order the calls came.
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "agent/api/EventQueryListeners.h"
#include "tests/support/WaitUntil.h"

namespace xatest {

class CallLog {
public:
    // The parts, separated by spaces, as one line.
    template <class... Parts>
    void AddLine(const Parts&... parts)
    {
        std::ostringstream line;
        // The separator starts empty and the fold sets it to a space after the first part, so
        // AddLine("failed", 7) gives "failed 7" with no leading space.
        const char* separator = "";
        ((line << separator << parts, separator = " "), ...);
        Add(line.str());
    }
    void Add(std::string line)
    {
        // Callbacks can arrive on another thread while the test reads, so Add and Lines share this
        // lock.
        const std::lock_guard lock(m_lock);
        m_lines.push_back(std::move(line));
    }
    std::vector<std::string> Lines() const
    {
        const std::lock_guard lock(m_lock);
        // A copy is returned, so callers can iterate it while further lines arrive.
        return m_lines;
    }
    // Waits until at least `count` calls came.
    bool WaitFor(size_t count) const
    {
        // Each poll takes a fresh copy under the lock. The WaitUntil result is passed straight
        // through, so false means the count was not reached within the limit given here.
        return WaitUntil([&] { return Lines().size() >= count; }, 20000);
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

class RecordingEventQueryListener : public IEventQueryListener, public CallLog {
public:
    void OnEventsReceived(const std::vector<EventItem>& events, qint32 progress, IServerAgent*) override
    {
        {
            // The items are stored before the line is added, so a waiter that has seen the line
            // can rely on Items.
            const std::lock_guard lock(m_itemLock);
            m_items.insert(m_items.end(), events.begin(), events.end());
        }
        AddLine("events", events.size(), progress);
    }
    void OnEventQueryNoData(IServerAgent*) override { Add("no data"); }
    void OnEventQueryFailed(qint32 code, IServerAgent*) override { AddLine("failed", code); }
    void OnEventQueryFinished(IServerAgent*) override { Add("finished"); }

    std::vector<EventItem> Items() const
    {
        const std::lock_guard lock(m_itemLock);
        return m_items;
    }

private:
    mutable std::mutex m_itemLock;
    std::vector<EventItem> m_items;
};

class RecordingLogListener : public ILogListener, public CallLog {
public:
    void OnEventLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                             const QList<SEventLogEntry>& logs) override
    {
        std::ostringstream line;
        line << "logs " << serverId << ' ' << deviceId << ' ' << date.toString(Qt::ISODate).toStdString();
        for (const SEventLogEntry& entry : logs)
            line << ' ' << entry.id << '/' << entry.time << '/' << int(entry.data[0]);
        Add(line.str());
    }
    void OnRecordingLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                                 const QList<SRecordingLogEntry>& logs) override
    {
        std::ostringstream line;
        line << "recording logs " << serverId << ' ' << deviceId << ' ' << date.toString(Qt::ISODate).toStdString();
        for (const SRecordingLogEntry& entry : logs)
            line << ' ' << entry.serverId << '/' << entry.start << '/' << entry.length << '/' << entry.value1 << '/'
                 << entry.value2;
        Add(line.str());
    }
    // The three progress values are dropped; only the fact of the call is logged.
    void NotifyLogProgress(qint32, qint32, qint32) override { Add("progress"); }
    void OnGetLogFinished(quint64 serverId, qint32 logType, time64_t start, time64_t end) override
    {
        AddLine("log finished", serverId, logType, start, end);
    }
    void ResetLogs() override { Add("reset"); }
};

} // namespace xatest
