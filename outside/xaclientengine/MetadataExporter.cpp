/*
 * Runs one metadata export at a time on the exporter's own thread. Export writes the request's
 * host and port to the journal, waits for any earlier export thread, then starts a thread. That
 * thread hands the canned records in range to the record callback and ends with one status call.
 * Stop, which the destructor also calls, raises m_stopping, which the thread checks before each
 * record and before its status, and then joins it.
 */
#include "outside/xaclientengine/MetadataExporter.h"

#include <cstdio>
#include <string>

#include "outside/standin/StandInJournal.h"
#include "outside/xaclientengine/CannedScript.h"
#include "outside/xaclientengine/EngineObjects.h"

namespace xaengine {

namespace {

constexpr int kStatusFailed = 4;

} // namespace

// The export thread captures `this`, so the exporter waits for it before it goes away.
MetadataExporter::~MetadataExporter()
{
    Stop();
}

void MetadataExporter::Stop()
{
    const std::lock_guard lock(m_lock);
    m_stopping = true;
    JoinUnlessSelf(m_thread);
}

bool MetadataExporter::Export(const SMetadataExportItem* item, MetadataExportRecordCallback record,
                              void* recordContext, MetadataExportStatusCallback status, void* statusContext)
{
    if (item == nullptr || record == nullptr || status == nullptr)
        return false;
    const std::string host(item->session.HostAddress());
    const int port = item->session.port;
    const time64_t start = item->start;
    const time64_t end = item->end;
    xastandin::CJournalEntry entry("IMetadataExporter::Export");
    entry.Record(host.data(), host.size());
    entry.Record(static_cast<std::int32_t>(port)).Write();

    const std::lock_guard lock(m_lock);
    // Only one export thread exists at a time. A new export waits here for the previous one to run
    // to its end, because m_stopping is not raised first.
    JoinUnlessSelf(m_thread);
    m_stopping = false;
    m_thread = std::thread([this, host, port, start, end, record, recordContext, status, statusContext] {
        CannedMetadataQuery canned;
        std::string error;
        if (!FindCannedMetadataExport(host, port, canned, error)) {
            std::fprintf(stderr, "xaclientengine: %s\n", error.c_str());
            if (!m_stopping)
                status(kStatusFailed, 0, statusContext);
            return;
        }
        for (const CannedMetadataRecord& one : canned.records) {
            if (m_stopping)
                return;
            // The range is inclusive at both ends: a record at exactly start or end is handed on.
            if (one.time < start || one.time > end)
                continue;
            const auto* bytes = reinterpret_cast<const uint8_t*>(one.text.data());
            // A record without text goes out with an empty holder and a length of 0. The fifth
            // argument is always 0 and the frame info a default one.
            record(one.time, one.hasText ? MakeHolder(bytes, one.text.size()) : SysUtils::RefcntPointer(),
                   static_cast<int>(one.hasText ? one.text.size() : 0), one.value, 0, IPBPlayer::frameInfo(),
                   recordContext);
        }
        if (!m_stopping)
            status(canned.code, 0, statusContext);
    });
    return true;
}

} // namespace xaengine
