#pragma once
// The metadata exporter of the streaming engine stand-in: an export hands
// the canned records of its server ("metadataexport" in the engine script,
// see CannedScript.h) that fall within its range to the record callback,
// then the canned code to the status callback, on the exporter's thread. A
// server without canned records ends with status 4 (failed); no file is
// written.
#include <atomic>
#include <mutex>
#include <thread>

#include "agent/api/ClientEngine.h"

namespace xaengine {

class MetadataExporter final : public IMetadataExporter {
public:
    ~MetadataExporter() override;

    bool Export(const SMetadataExportItem* item, MetadataExportRecordCallback record, void* recordContext,
                MetadataExportStatusCallback status, void* statusContext) override;

private:
    void Stop();

    std::mutex m_lock;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace xaengine
