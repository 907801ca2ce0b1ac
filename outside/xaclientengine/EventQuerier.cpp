/*
 * Replays a canned event query. Start looks up the outcomes for the request's session and starts a
 * worker thread. The worker waits until each outcome's time since its own start, then hands the
 * outcome to the callback. The worker and the Cancel and StopThread methods share one mutex, one
 * condition variable and two flags. Cancel makes the worker deliver one failed outcome. A release
 * makes it return without delivering anything. Start first stops any earlier worker.
 */
#include "outside/xaclientengine/EventQuerier.h"

#include "outside/xaclientengine/EngineObjects.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace xaengine {

namespace {

// Copies `text` into a field of `size` bytes; a text that fills the field
// gets no closing zero, as an engine may send it.
void Fill(char* field, size_t size, const std::string& text)
{
    // Zeroing first ends shorter texts with zeros. For a field of 8 bytes, "door" becomes
    // d,o,o,r,0,0,0,0, while a 10-character text keeps only its first 8.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

bool IsFinal(uint32_t type)
{
    // Run stops after delivering any outcome of these three types.
    return type == EventQueryOutcome::kFinished || type == EventQueryOutcome::kHttpError ||
           type == EventQueryOutcome::kFailed;
}

void Deliver(const CannedOutcome& outcome, EventQueryCallback callback, void* context)
{
    if (!outcome.hasResult) {
        callback(outcome.type, nullptr, context);
        return;
    }
    // The records and the result live only for the callback, which must copy anything it keeps.
    std::vector<SEngineEventRecord> records(outcome.records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const CannedEvent& event = outcome.records[i];
        SEngineEventRecord& record = records[i];
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        record.time = event.time;
        record.milliseconds = event.milliseconds;
        record.eventType = event.type;
        record.sourceServerId = event.server;
        record.deviceId = event.device;
        Fill(record.text1, sizeof record.text1, event.texts[0]);
        Fill(record.text2, sizeof record.text2, event.texts[1]);
        Fill(record.text3, sizeof record.text3, event.texts[2]);
        Fill(record.text4, sizeof record.text4, event.texts[3]);
    }
    SEngineEventResult result;
    // An empty list goes out as a null pointer with a count of 0.
    result.records = records.empty() ? nullptr : records.data();
    result.count = static_cast<int32_t>(records.size());
    result.code = outcome.code;
    callback(outcome.type, &result, context);
}

} // namespace

EventQuerier::~EventQuerier()
{
    StopThread();
}

void EventQuerier::StopThread()
{
    {
        std::lock_guard lock(m_lock);
        m_released = true;
    }
    m_changed.notify_all();
    JoinUnlessSelf(m_thread);
}

int EventQuerier::Start(const SEventQueryRequest* request, EventQueryCallback callback, void* context)
{
    if (request == nullptr || callback == nullptr)
        return -1;
    // One query per querier: a second start ends the first one silently.
    StopThread();
    std::vector<CannedOutcome> outcomes;
    std::string error;
    // A failed lookup becomes a single failed outcome with code -1, so the caller still hears
    // about it through the callback.
    if (!FindCannedEvents(request->session, outcomes, error)) {
        qWarning("xaclientengine: event query failed: %s", error.c_str());
        CannedOutcome failed;
        failed.type = EventQueryOutcome::kFailed;
        failed.hasResult = true;
        failed.code = -1;
        outcomes = {failed};
    }
    {
        std::lock_guard lock(m_lock);
        // The flags are reset only after StopThread has joined, so the new worker cannot see the
        // old release.
        m_cancelled = false;
        m_released = false;
    }
    // The thread captures this. The destructor's StopThread joins it before the members go away.
    m_thread = std::thread([this, outcomes = std::move(outcomes), callback, context]() mutable {
        Run(std::move(outcomes), callback, context);
    });
    // Returns 0 even when the lookup failed, because that failure arrives through the callback.
    return 0;
}

void EventQuerier::Cancel()
{
    {
        std::lock_guard lock(m_lock);
        m_cancelled = true;
    }
    m_changed.notify_all();
}

void EventQuerier::Run(std::vector<CannedOutcome> outcomes, EventQueryCallback callback, void* context)
{
    // Times count from the worker's start, not from the previous outcome, so outcomes at 50 and 60
    // ms arrive 10 ms apart.
    const auto started = std::chrono::steady_clock::now();
    for (const CannedOutcome& outcome : outcomes) {
        {
            std::unique_lock lock(m_lock);
            // Returns true only if cancel or release came before the due time. A due time already
            // past is checked at once.
            if (m_changed.wait_until(lock, started + std::chrono::milliseconds(outcome.atMs),
                                     [&] { return m_cancelled || m_released; })) {
                // A release wins over a cancel, and nothing more is delivered.
                if (m_released)
                    return;
                // The lock is released before the callback, so the callback may call Cancel
                // without deadlocking.
                lock.unlock();
                CannedOutcome cancelled;
                cancelled.type = EventQueryOutcome::kFailed;
                cancelled.hasResult = true;
                Deliver(cancelled, callback, context);
                return;
            }
        }
        Deliver(outcome, callback, context);
        if (IsFinal(outcome.type))
            return;
    }
}

} // namespace xaengine
