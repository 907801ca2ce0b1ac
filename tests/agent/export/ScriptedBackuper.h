#pragma once
// A video backuper for the backup controller's tests: each fetch is written
// down (address, port, target server, range, backup text) and answered on a
// thread of its own with a file name (the test's, or "<start>.bin"), two
// blocks of bytes naming the fetch, and the end.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent/export/BackupController.h"

namespace xatest {

class ScriptedBackuper : public IVideoBackuper {
public:
    struct Fetch {
        std::string host;
        int port = 0;
        quint64 originalServerId = 0;
        quint64 targetServerId = 0;
        quint64 deviceId = 0;
        time64_t start = 0;
        time64_t end = 0;
        std::string text;
    };
    // Names handed for the fetches in order; past the list "<start>.bin".
    std::vector<std::string> names;
    // Bytes of filler after each fetch's text.
    size_t bulk = 0;

    ScriptedBackuper() { s_current = this; }
    ~ScriptedBackuper() override
    {
        Stop();
        s_current = nullptr;
    }

    std::vector<Fetch> Fetches()
    {
        const std::lock_guard lock(m_lock);
        return m_fetches;
    }
    // The bytes the fetch of `start` hands over.
    static std::string BytesOf(time64_t start, size_t bulk = 0)
    {
        return "piece " + std::to_string(start) + " first|second" + std::string(bulk, 'x');
    }

    bool Backup(const SConnectSessionInfo* record, time64_t start, time64_t end, BackupCallback callback,
                void* context) override
    {
        Stop();
        const std::lock_guard lock(m_lock);
        const size_t index = m_fetches.size();
        m_fetches.push_back({std::string(record->HostAddress()), record->port, record->originalServerId,
                             record->targetServerId, record->deviceId, start, end,
                             std::string(SConnectSessionInfo::TextOf(record->backupText, sizeof record->backupText))});
        const std::string name = index < names.size() ? names[index] : std::to_string(start) + ".bin";
        const size_t filler = bulk;
        m_thread = std::thread([=] {
            const std::string bytes = BytesOf(start, filler);
            const size_t half = bytes.size() / 2;
            callback(BackupKind::kFileName, name.c_str(), static_cast<int>(name.size() + 1), context);
            callback(BackupKind::kData, bytes.data(), static_cast<int>(half), context);
            callback(BackupKind::kData, bytes.data() + half, static_cast<int>(bytes.size() - half), context);
            callback(BackupKind::kEnd, nullptr, 0, context);
        });
        return true;
    }
    bool IsBusy() override { return m_thread.joinable(); }
    void Stop() override
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    static IVideoBackuper* Create() { return s_current; }
    static void Release(IVideoBackuper** backuper) { *backuper = nullptr; }
    static SBackupEngineFunctions Functions()
    {
        SBackupEngineFunctions functions;
        functions.createVideoBackuper = &Create;
        functions.releaseVideoBackuper = &Release;
        return functions;
    }

private:
    static inline ScriptedBackuper* s_current = nullptr;
    std::mutex m_lock;
    std::vector<Fetch> m_fetches;
    std::thread m_thread;
};

} // namespace xatest
