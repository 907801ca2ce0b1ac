#pragma once
// The video exporter of the streaming engine stand-in. An export opens the
// item's session with the engine's own live player (login over XASP, the
// station's client), stores the stream's coded pictures as they come, from
// the first key picture on, in an AVI, QuickTime or ASF file with libavformat
// (no decoding, no encoding), and ends when the server ends the stream: progress 100, then status 0, or 13 when no picture
// came, 6 when the session could not be opened or the file not written, 12
// for a format the stand-in does not write.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "agent/api/ClientEngine.h"

namespace xaengine {

class LiveViewPlayer;

// The container libavformat writes for an export format: "asf" for 0, "avi"
// for 1 and 2, "mov" for 4; empty for others.
std::string ContainerOf(int format);
// The item's output path with the format's extension.
std::string ExportFileOf(const SExportItem& item);

// Fetches the coded pictures of the session `record` names into a new file at
// `path` in `container` until the stream ends or `stopping` answers true;
// answers the export status (0, 6 or 13).
int FetchPictures(LiveViewPlayer& player, SConnectSessionInfo record, const std::string& container,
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

    std::unique_ptr<LiveViewPlayer> m_player;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace xaengine
