/*
 * Runs one metadata query at a time on a worker thread. Start journals the call, waits for any
 * earlier query's thread, and looks up the canned records for the host, port and query kind. The
 * worker then hands each record to the data callback and finishes with the done callback. Stop,
 * the worker and the destructor share only the atomic stopped flag, which the worker checks before
 * each record. When the lookup fails, the query has no records, so done gets -1 at once.
 */
#include "outside/xaclientengine/QueryMetadata.h"

#include <QtGlobal>

#include <cstring>
#include <string>

#include "outside/standin/StandInJournal.h"
#include "outside/xaclientengine/CannedScript.h"
#include "outside/xaclientengine/EngineObjects.h"

namespace xaengine {

namespace {

void JournalStart(const SQueryMetadataParam& param)
{
    // Only this copy has its password zeroed for the journal; the caller's record is left as it
    // was.
    SQueryMetadataParam blanked = param;
    std::memset(blanked.password, 0, sizeof blanked.password);
    xastandin::CJournalEntry entry("IQueryMetadata::Start", param.queryKind);
    entry.Record(blanked);
    // A null device pointer or a count of zero or less records zero bytes. For example, a
    // deviceCount of -3 gives 0 entries rather than a huge size.
    const size_t devices = param.devices != nullptr && param.deviceCount > 0 ? size_t(param.deviceCount) : 0;
    entry.Record(param.devices, devices * sizeof(SQueryMetadataDevice));
    if (param.filter != nullptr) {
        entry.Record(*param.filter);
        const size_t items =
            param.filter->items != nullptr && param.filter->itemCount > 0 ? size_t(param.filter->itemCount) : 0;
        entry.Record(param.filter->items, items * sizeof(SQueryMetadataFilterItem));
    }
    entry.Write();
}

} // namespace

QueryMetadata::~QueryMetadata()
{
    // The flag is set before the join so that the worker leaves at its next record instead of
    // handing out the rest.
    m_stopped = true;
    JoinUnlessSelf(m_thread);
}

int QueryMetadata::Start(const SQueryMetadataParam* param, QueryMetadataDataCallback data, void* dataContext,
                         QueryMetadataDoneCallback done, void* doneContext)
{
    if (param == nullptr || data == nullptr || done == nullptr)
        return -1;
    JournalStart(*param);
    // One query per object: a second start waits for the first to end.
    JoinUnlessSelf(m_thread);
    // The flag is cleared only after the old thread has been joined, so a Stop aimed at the
    // earlier query cannot reach the new one.
    m_stopped = false;
    CannedMetadataQuery query;
    std::string error;
    // hostAddress may fill its array without a terminator, so strnlen keeps the length within
    // sizeof hostAddress.
    const std::string host(param->hostAddress, strnlen(param->hostAddress, sizeof param->hostAddress));
    if (!FindCannedMetadataQuery(host, param->port, param->queryKind, query, error)) {
        qWarning("xaclientengine: metadata query failed: %s", error.c_str());
        // An empty query makes the worker's loop run zero times, so done receives code -1 straight
        // away.
        query = {};
        query.code = -1;
    }
    // A search answers the records of its span, as a server does; an end
    // of 0 leaves that side open.
    const bool search = param->queryKind == SQueryMetadataParam::kKindSearch;
    const int64_t start = param->startTime;
    const int64_t end = param->endTime;
    // The query is moved into the lambda, so the thread owns its records. It captures this, which
    // stays valid because the destructor joins.
    m_thread = std::thread([this, query = std::move(query), data, dataContext, done, doneContext, search, start,
                            end] {
        for (const CannedMetadataRecord& record : query.records) {
            if (m_stopped) {
                done(kStoppedCode, doneContext);
                return;
            }
            // Both bounds are inclusive. With start 100 and end 0, a record at 50 is skipped and
            // one at 500 is kept.
            if (search && ((start != 0 && record.time < start) || (end != 0 && record.time > end)))
                continue;
            IPBPlayer::frameInfo info;
            // Server and device go into engineValues at indexes 0 and 2; start and length go into
            // engineValues2 at the same indexes.
            SetFrameInfoWord64(&info.engineValues[0], record.server);
            SetFrameInfoWord64(&info.engineValues[2], record.device);
            SetFrameInfoWord64(&info.engineValues2[0], static_cast<uint64_t>(record.start));
            SetFrameInfoWord64(&info.engineValues2[2], static_cast<uint64_t>(record.length));
            SysUtils::RefcntPointer frame;
            // A record without text is passed with an empty frame holder.
            if (record.hasText)
                frame = MakeHolder(reinterpret_cast<const uint8_t*>(record.text.data()), record.text.size());
            data(record.time, frame, record.value, info, dataContext);
        }
        // A stop that comes after the last record still reports 6 rather than the query's code.
        done(m_stopped ? kStoppedCode : query.code, doneContext);
    });
    return 0;
}

void QueryMetadata::Stop()
{
    // Stop does not join. done with code 6 arrives later, on the worker thread.
    xastandin::CJournalEntry("IQueryMetadata::Stop").Write();
    m_stopped = true;
}

} // namespace xaengine
