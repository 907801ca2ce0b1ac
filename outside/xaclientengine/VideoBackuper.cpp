/*
 * Runs one backup at a time on a worker thread. FetchSpan writes the span into a temporary AVI
 * work file. The file's name, its bytes in 64 KiB blocks and an end mark then go to the callback,
 * and the work file is removed whatever the outcome. Backup refuses while m_busy is set, and the
 * worker clears it. m_stopping cuts the fetch and the block loop short and holds back the
 * callbacks that would follow.
 */
#include "outside/xaclientengine/VideoBackuper.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "outside/xaclientengine/EngineObjects.h"
#include "outside/xaclientengine/VideoExporter.h"

namespace xaengine {

namespace {

constexpr size_t kBlockBytes = 65536;

std::filesystem::path WorkFile()
{
    // The process id and a counter keep each work file's path apart from those of other backups
    // here or in other processes.
    static std::atomic<int> counter{0};
    return std::filesystem::temp_directory_path() /
           ("xaengine-backup-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".avi");
}

} // namespace

VideoBackuper::VideoBackuper() = default;

VideoBackuper::~VideoBackuper()
{
    m_stopping = true;
    JoinUnlessSelf(m_thread);
}

bool VideoBackuper::Backup(const SConnectSessionInfo* record, time64_t start, time64_t end, BackupCallback callback,
                           void* context)
{
    if (record == nullptr || callback == nullptr)
        return false;
    const std::lock_guard lock(m_lock);
    if (m_busy)
        return false;
    // The previous worker may have cleared m_busy while still running; it is joined so that
    // m_thread can be given a new thread.
    JoinUnlessSelf(m_thread);
    m_stopping = false;
    m_busy = true;
    // The record is copied into the worker, so the caller's may go away once Backup returns.
    const SConnectSessionInfo copy = *record;
    m_thread = std::thread([this, copy, start, end, callback, context] { Run(copy, start, end, callback, context); });
    return true;
}

bool VideoBackuper::IsBusy()
{
    return m_busy;
}

void VideoBackuper::Stop()
{
    const std::lock_guard lock(m_lock);
    m_stopping = true;
    JoinUnlessSelf(m_thread);
}

void VideoBackuper::Run(SConnectSessionInfo record, time64_t start, time64_t end, BackupCallback callback,
                        void* context)
{
    const std::filesystem::path work = WorkFile();
    const int result =
        FetchSpan(record, start, end, "avi", work.string(), [this] { return m_stopping.load(); });
    std::ifstream in(work, std::ios::binary);
    // A failed or empty fetch, an unreadable file or a stop discards the file; only a backup that
    // was not stopped reports the error.
    if (result != ExportStatus::kDone || !in || m_stopping) {
        std::error_code ignored;
        std::filesystem::remove(work, ignored);
        m_busy = false;
        if (!m_stopping)
            callback(BackupKind::kError, nullptr, 0, context);
        return;
    }
    const std::string name = std::to_string(record.deviceId) + "_" + std::to_string(start) + ".avi";
    // The size counts the terminating NUL: device 7 with start 1000 gives "7_1000.avi" and 11.
    callback(BackupKind::kFileName, name.c_str(), static_cast<int>(name.size() + 1), context);
    std::vector<char> block(kBlockBytes);
    // The last read may be partial, and gcount sends that shorter block; a stop ends the loop
    // between blocks.
    while (!m_stopping && in.read(block.data(), std::streamsize(block.size())).gcount() > 0)
        callback(BackupKind::kData, block.data(), static_cast<int>(in.gcount()), context);
    in.close();
    std::error_code ignored;
    std::filesystem::remove(work, ignored);
    m_busy = false;
    if (!m_stopping)
        callback(BackupKind::kEnd, nullptr, 0, context);
}

} // namespace xaengine
