#pragma once
// The metadata query object of the stand-in: a query's records come from the
// "metadataquery" session of the canned-data file that answers the record's
// host, port and query kind (a search's only within its start and end),
// each handed to the data callback, then the done
// callback gets the session's code; all on the object's own thread after the
// start returned. A query the file does not answer ends with code -1 and a
// log line saying why. Stopping ends a query before its next record with
// code 6. Releasing the object waits for its thread. Every start and stop is
// appended to the call journal: the record (its password blanked), the
// device entries, the filter block and its items.
#include <atomic>
#include <thread>

#include "agent/api/ClientEngine.h"

namespace xaengine {

class QueryMetadata final : public IQueryMetadata {
public:
    // The code a stopped query ends with.
    static constexpr int kStoppedCode = 6;

    QueryMetadata() = default;
    ~QueryMetadata() override;

    int Start(const SQueryMetadataParam* param, QueryMetadataDataCallback data, void* dataContext,
              QueryMetadataDoneCallback done, void* doneContext) override;
    void Stop() override;

private:
    std::atomic<bool> m_stopped{false};
    std::thread m_thread;
};

} // namespace xaengine
