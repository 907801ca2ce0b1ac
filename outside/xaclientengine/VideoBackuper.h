#pragma once
// The video backuper of the streaming engine stand-in: a fetch stores the
// pictures of the recording the record names that a player shows from the
// piece's start to its end, as an export in AVI does (VideoExporter.h), in a
// file of its own, then hands its name ("<device id>_<start>.avi"), its
// bytes in blocks and the end through the callback; a session that fails
// or brings no picture ends with kind 4 (error).
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "agent/api/ClientEngine.h"

namespace xaengine {

class VideoBackuper final : public IVideoBackuper {
public:
    VideoBackuper();
    ~VideoBackuper() override;

    bool Backup(const SConnectSessionInfo* record, time64_t start, time64_t end, BackupCallback callback,
                void* context) override;
    bool IsBusy() override;
    void Stop() override;

private:
    void Run(SConnectSessionInfo record, time64_t start, time64_t end, BackupCallback callback, void* context);

    std::mutex m_lock;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_busy{false};
    std::thread m_thread;
};

} // namespace xaengine
