#pragma once
// The event querier of the stand-in: a query's outcomes come from the events
// session of the canned-data file that answers the query's host and port,
// each handed to the callback at its time after the start, on the querier's
// own thread; releasing the querier ends it without a word. The query ends after its first finished, HTTP-error or failed
// outcome. A cancelled query ends with a failed outcome (code 0); a query
// the file does not answer fails with code -1 and a log line saying why.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "agent/api/EventQuerier.h"
#include "outside/xaclientengine/CannedScript.h"

namespace xaengine {

class EventQuerier final : public IEventQuerier {
public:
    EventQuerier() = default;
    // Stops the running query and waits for its thread.
    ~EventQuerier() override;

    int Start(const SEventQueryRequest* request, EventQueryCallback callback, void* context) override;
    void Cancel() override;

private:
    void Run(std::vector<CannedOutcome> outcomes, EventQueryCallback callback, void* context);
    void StopThread();

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_cancelled = false;
    bool m_released = false;
    std::thread m_thread;
};

} // namespace xaengine
