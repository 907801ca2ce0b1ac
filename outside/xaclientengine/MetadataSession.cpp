/*
 * Runs a live metadata session's canned blocks on a thread that holds the session's own shared
 * pointer. Run waits for each block's offset after the open, wakes early only when Stop sets
 * m_stopping under the lock, and then hands the block to the callback stamped with the current
 * time.
 */
#include "outside/xaclientengine/MetadataSession.h"

#include <chrono>

#include "outside/xaclientengine/EngineObjects.h"

namespace xaengine {

MetadataSession::MetadataSession(std::vector<CannedBlock> blocks, EngineMetadataCallback metadata, void* context)
    : m_blocks(std::move(blocks)), m_metadata(metadata), m_context(context)
{
}

void MetadataSession::Start()
{
    m_thread = std::thread([self = shared_from_this()] { self->Run(); });
}

void MetadataSession::Stop()
{
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    JoinUnlessSelf(m_thread);
}

void MetadataSession::Run()
{
    // Block times count from the open, not from the block before, so a slow
    // receiver does not stretch the script.
    const auto opened = std::chrono::steady_clock::now();
    for (const CannedBlock& block : m_blocks) {
        {
            std::unique_lock lock(m_lock);
            // wait_until returns the predicate's value, so true means Stop came before the block's
            // time. A block whose time has already passed goes out at once.
            if (m_changed.wait_until(lock, opened + std::chrono::milliseconds(block.atMs), [&] { return m_stopping; }))
                return;
        }
        if (m_metadata != nullptr)
            m_metadata(Now(), MakeHolder(reinterpret_cast<const uint8_t*>(block.bytes.data()), block.bytes.size()),
                       static_cast<int>(block.bytes.size()), m_context);
    }
}

} // namespace xaengine
