// The device manager's log cache on a clock the test moves: every 300
// seconds its refresh reaches the device manager, which splits each device
// group by the failover resolver and asks every serving recording server for
// its stretch; clearing the cache ends the refreshes.
#include <gtest/gtest.h>

#include <mutex>

#include "agent/core/Time64.h"
#include "tests/agent/servers/DeviceManagerTestTree.h"
#include "tests/agent/support/ManualLogCacheClock.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace xatest;

std::string IsoText(time64_t ticks)
{
    return Time64ToQDateTime(ticks).toUTC().toString(Qt::ISODate).toStdString();
}

// Splits every range at its middle: server 5 served the first half, the
// failover server 9 the second. Writes down each question.
struct ResolverLog {
    std::mutex mutex;
    std::vector<std::string> calls;

    static void Resolve(std::vector<SFailoverSegment>& pieces, quint64 serverId, quint64 deviceId, quint64 start,
                        quint64 end, void* context)
    {
        auto* self = static_cast<ResolverLog*>(context);
        {
            const std::lock_guard lock(self->mutex);
            self->calls.push_back(std::to_string(serverId) + " " + std::to_string(deviceId) + " " +
                                  IsoText(static_cast<time64_t>(start)) + " " + IsoText(static_cast<time64_t>(end)));
        }
        const quint64 middle = start + (end - start) / 2;
        pieces.push_back({serverId, kServerId, deviceId, start, middle});
        pieces.push_back({serverId, kFailoverId, deviceId, middle, end});
    }
    std::vector<std::string> Calls()
    {
        const std::lock_guard lock(mutex);
        return calls;
    }
};

// The finished recording-log queries of one server agent: "start end".
class FinishedLogs : public ILogListener {
public:
    void OnEventLogsReceived(quint64, quint64, const QDate&, const QList<SEventLogEntry>&) override {}
    void OnRecordingLogsReceived(quint64, quint64, const QDate&, const QList<SRecordingLogEntry>&) override {}
    void NotifyLogProgress(qint32, qint32, qint32) override {}
    void ResetLogs() override {}
    void OnGetLogFinished(quint64, qint32 logType, time64_t start, time64_t end) override
    {
        if (logType != CRecordingServerAgent::kVideoLogType)
            return;
        const std::lock_guard lock(m_mutex);
        m_lines.push_back(IsoText(start) + " " + IsoText(end));
    }
    std::vector<std::string> Lines()
    {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

TEST(DeviceManagerLogCache, RefreshesReachTheServingServersUntilTheCacheIsCleared)
{
    auto clock = std::make_shared<ManualLogCacheClock>(QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC));
    ResolverLog resolver;
    FinishedLogs own;
    FinishedLogs failover;
    {
        RecordingTestDeviceManager manager(clock);
        BuildStandardTree(manager);
        manager.Recording(kServerId)->AddLogListener(&own);
        manager.Recording(kFailoverId)->AddLogListener(&failover);
        manager.SetLogCacheWhiteList({{kServerId, 101}, {kServerId, 103}});

        // Without a resolver the refresh asks nobody.
        clock->Advance(300);
        ASSERT_TRUE(clock->WaitUntilAsleep());
        EXPECT_TRUE(manager.Recording(kServerId)->Records().empty());

        manager.SetFailoverResolver(&ResolverLog::Resolve, &resolver);
        clock->Advance(300);
        ASSERT_TRUE(clock->WaitUntilAsleep());
        // One question per kind of log for the server's two devices: from
        // the day's start (nothing is cached yet) up to now.
        const std::string range = "5 0 2026-03-10T00:00:00Z 2026-03-10T12:10:00Z";
        EXPECT_EQ(resolver.Calls(), (std::vector<std::string>{range, range}));
        EXPECT_TRUE(WaitUntil([&] { return own.Lines().size() == 1 && failover.Lines().size() == 1; }));
        EXPECT_EQ(own.Lines(), (std::vector<std::string>{"2026-03-10T00:00:00Z 2026-03-10T06:05:00Z"}));
        EXPECT_EQ(failover.Lines(), (std::vector<std::string>{"2026-03-10T06:05:00Z 2026-03-10T12:10:00Z"}));

        manager.ClearLogCache();
        clock->Advance(300);
        ASSERT_TRUE(clock->WaitUntilAsleep());
        EXPECT_EQ(resolver.Calls().size(), 2u);
        manager.Recording(kServerId)->RemoveLogListener(&own);
        manager.Recording(kFailoverId)->RemoveLogListener(&failover);
    }
    // Leaving the block stopped the cache thread with the device manager.
}

} // namespace
