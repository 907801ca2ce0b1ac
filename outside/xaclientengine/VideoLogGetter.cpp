#include "outside/xaclientengine/VideoLogGetter.h"

#include "outside/standin/StandInJournal.h"

#include "outside/xaclientengine/EngineObjects.h"

#include <QtGlobal>

#include <string>
#include <vector>

#include "outside/xaclientengine/CannedScript.h"

namespace xaengine {

namespace {

constexpr int64_t kTicksPerDay = 864000000000LL;

// One block handed to the callback.
struct Outcome {
    unsigned kind = 0;
    uint64_t host = 0;
    uint64_t device = 0;
    int32_t code = 0;
    std::vector<SVideoLogEntry> entries;
};

// The blocks a query gets from the canned entries: per pair of the query in
// its order, the entries of that pair within the query's times, one block per
// UTC day (days since 1601 start at whole multiples of a day's ticks).
std::vector<Outcome> BlocksOf(const SVideoLogQuery& query, const CannedVideoLogs& logs)
{
    std::vector<Outcome> blocks;
    for (int32_t d = 0; d < query.deviceCount && query.devices != nullptr; ++d) {
        const SDeviceIDItem& pair = query.devices[d];
        for (const CannedVideoLogEntry& canned : logs.entries) {
            if (canned.server != pair.serverId || canned.device != pair.deviceId || canned.start < query.startTime ||
                canned.start > query.endTime)
                continue;
            SVideoLogEntry entry;
            entry.start = canned.start;
            entry.length = canned.length;
            entry.value1 = canned.value1;
            entry.value2 = canned.value2;
            const int64_t day = canned.start / kTicksPerDay;
            const bool sameBlock = !blocks.empty() && blocks.back().host == pair.serverId &&
                                   blocks.back().device == pair.deviceId &&
                                   blocks.back().entries.front().start / kTicksPerDay == day;
            if (!sameBlock)
                blocks.push_back({VideoLogOutcome::kEntries, pair.serverId, pair.deviceId, 0, {}});
            blocks.back().entries.push_back(entry);
        }
    }
    return blocks;
}

} // namespace

VideoLogGetter::~VideoLogGetter()
{
    m_released = true;
    Join();
}

void VideoLogGetter::Join()
{
    JoinUnlessSelf(m_thread);
}

int VideoLogGetter::Start(const SVideoLogQuery* query, VideoLogCallback callback, void* context)
{
    if (query == nullptr || callback == nullptr)
        return -1;
    // The journal gets the login block only: the session block holds the
    // password.
    xastandin::CJournalEntry("IVideoLogGetter::Start", query->deviceCount)
        .Record(query->loginBlock, sizeof query->loginBlock)
        .Write();
    // One query per getter: a second start waits for the first to end.
    Join();
    std::vector<Outcome> outcomes;
    CannedVideoLogs logs;
    std::string error;
    if (!FindCannedVideoLogs(query->session, logs, error)) {
        qWarning("xaclientengine: video-log query failed: %s", error.c_str());
        outcomes.push_back({VideoLogOutcome::kFailed, 0, 0, -1, {}});
    } else {
        outcomes = BlocksOf(*query, logs);
        if (logs.error)
            outcomes.push_back({logs.error->first, 0, 0, logs.error->second, {}});
    }
    outcomes.push_back({VideoLogOutcome::kFinished, 0, 0, 0, {}});
    m_thread = std::thread([this, outcomes = std::move(outcomes), callback, context]() {
        for (const Outcome& outcome : outcomes) {
            if (m_released)
                return;
            if (outcome.kind == VideoLogOutcome::kFinished) {
                callback(outcome.kind, nullptr, context);
                continue;
            }
            std::vector<SVideoLogEntry> entries = outcome.entries;
            SVideoLogResult result;
            result.hostServerId = outcome.host;
            result.deviceId = outcome.device;
            result.entries = entries.empty() ? nullptr : entries.data();
            result.count = static_cast<int32_t>(entries.size());
            result.code = outcome.code;
            callback(outcome.kind, &result, context);
        }
    });
    return 0;
}

} // namespace xaengine
