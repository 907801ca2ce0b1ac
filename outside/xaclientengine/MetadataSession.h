#pragma once
// A live metadata session (session type 3) of the stand-in: the blocks of
// its canned-data session, each handed to the metadata callback as a counted
// engine object once its time after the open has come. One thread per
// session runs the blocks and makes every callback.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "agent/api/ClientEngine.h"
#include "outside/xaclientengine/CannedScript.h"

namespace xaengine {

class MetadataSession : public std::enable_shared_from_this<MetadataSession> {
public:
    MetadataSession(std::vector<CannedBlock> blocks, EngineMetadataCallback metadata, void* context);

    // The thread keeps the session alive until it ends.
    void Start();
    // No callback starts after this. Waits for the session's thread unless
    // called from its own callback (the thread then ends by itself).
    void Stop();

private:
    void Run();

    const std::vector<CannedBlock> m_blocks;
    const EngineMetadataCallback m_metadata;
    void* const m_context;

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace xaengine
