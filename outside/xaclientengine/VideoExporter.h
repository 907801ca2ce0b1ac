#pragma once
// The video exporter of the streaming engine stand-in. An export logs in to
// the server the item's session names (XASP, the station's client), asks the
// recording's range (RANGE) and fetches the item's span: it opens the stream
// at the whole second before the span's start (SEEK, PLAY; earlier seconds
// while the key picture before the start lies further back) and stores the
// coded pictures a player shows over the span in an AVI, QuickTime or ASF
// file with libavformat (no decoding, no encoding): from the key picture at
// or before the start (the first key picture when the recording has none
// before it) up to the last picture at or before the end, then closes the
// stream whether or not the recording goes on. Progress 100, then status 0;
// 13 when the span holds no picture; 6 when the session could not be opened,
// the server tells no range, the file could not be written or the export
// was stopped; 12 for a format the stand-in does not write.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "agent/api/ClientEngine.h"

namespace xaengine {

// The container libavformat writes for an export format: "asf" for 0, "avi"
// for 1 and 2, "mov" for 4; empty for others.
std::string ContainerOf(int format);
// The item's output path with the format's extension.
std::string ExportFileOf(const SExportItem& item);

// Fetches the coded pictures of the recording `record` names that a player
// shows from `start` to `end` (engine times) into a new file at `path` in
// `container`, as the exporter above does, unless `stopping` answers true
// first; answers the export status (0, 6 or 13).
int FetchSpan(SConnectSessionInfo record, time64_t start, time64_t end, const std::string& container,
              const std::string& path, const std::function<bool()>& stopping);

class VideoExporter final : public IVideoExporter {
public:
    VideoExporter();
    ~VideoExporter() override;

    bool Export(SExportItem item, ExportInfoCallback info, void* infoContext, ExportStatusCallback status,
                void* statusContext) override;
    void Stop() override;
    int GetFormats(SExportFormatInfo* buffer, int count) override;

private:
    void Run(SExportItem item, ExportStatusCallback status, void* statusContext);
    bool IsStopping();

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace xaengine
