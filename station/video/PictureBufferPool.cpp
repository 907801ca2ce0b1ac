#include "station/video/PictureBufferPool.h"

#include <algorithm>
#include <utility>

#include "platform/Event.h"
#include "platform/NativeThread.h"
#include "station/core/ProcessHeap.h"

namespace {

// Gives the heap's free pages back on a thread of its own: a trim holds each
// heap arena's lock while it walks the arena's free blocks, thousands of
// system calls on a 64-cell wall, and must not stall the thread that asked
// (the render thread, or a decoder) on top of that.
class HeapTrimmer {
public:
    static HeapTrimmer& Shared()
    {
        static auto* trimmer = new HeapTrimmer;
        return *trimmer;
    }

    void Request() { m_requested.Set(); }

private:
    HeapTrimmer()
    {
        const auto thread = platform::NativeThread::Start(
            [this]() -> uint32_t {
                for (;;) {
                    m_requested.Wait();
                    ReturnFreeHeapMemory();
                }
            },
            platform::kMinThreadStack, "xa-heaptrim");
        if (thread)
            thread->Detach();
    }

    platform::Event m_requested{platform::Event::Reset::Auto};
};

} // namespace

CPictureBufferPool& CPictureBufferPool::Shared()
{
    static auto* pool = new CPictureBufferPool;
    return *pool;
}

namespace {

// A held picture and its holder's count in one block: whoever lets go last
// (the render thread, mostly) frees one small block, not two.
struct HeldPicture {
    std::vector<uint8_t> buffer;
    ~HeldPicture() { CPictureBufferPool::Shared().Lend(buffer); }
};

} // namespace

std::shared_ptr<std::vector<uint8_t>> CPictureBufferPool::Hold(std::vector<uint8_t>& picture)
{
    auto held = std::make_shared<HeldPicture>();
    held->buffer.swap(picture);
    return std::shared_ptr<std::vector<uint8_t>>(held, &held->buffer);
}

void CPictureBufferPool::Join()
{
    std::lock_guard lock(m_lock);
    ++m_decoders;
}

void CPictureBufferPool::Leave()
{
    std::deque<std::vector<uint8_t>> dropped;
    bool trim = false;
    {
        std::lock_guard lock(m_lock);
        if (m_decoders > 0)
            --m_decoders;
        trim = DropOverLimitLocked(dropped);
    }
    Release(dropped, trim);
}

size_t CPictureBufferPool::LimitLocked() const { return std::max(kMinKeptBuffers, m_decoders); }

bool CPictureBufferPool::DropOverLimitLocked(std::deque<std::vector<uint8_t>>& dropped)
{
    while (m_kept.size() > LimitLocked()) {
        dropped.push_back(std::move(m_kept.front()));
        m_kept.pop_front();
    }
    if (dropped.empty())
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastTrim < kTrimSpacing)
        return false;
    m_lastTrim = now;
    return true;
}

void CPictureBufferPool::Release(std::deque<std::vector<uint8_t>>& dropped, bool trim)
{
    // Drops come after a peak of busy decoders (a wall starting, or catching
    // up) or when decoders stop: without a trim the heap would keep that
    // peak's pages resident.
    dropped.clear();
    if (trim)
        HeapTrimmer::Shared().Request();
}

void CPictureBufferPool::Lend(std::vector<uint8_t>& buffer)
{
    if (buffer.empty())
        return;
    std::deque<std::vector<uint8_t>> dropped;
    bool trim = false;
    {
        std::lock_guard lock(m_lock);
        m_kept.push_back(std::move(buffer));
        trim = DropOverLimitLocked(dropped);
    }
    // A moved-from vector is empty in practice; the caller relies on it.
    std::vector<uint8_t>().swap(buffer);
    Release(dropped, trim);
}

bool CPictureBufferPool::Take(size_t size, std::vector<uint8_t>& buffer)
{
    std::lock_guard lock(m_lock);
    for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
        if (it->size() != size)
            continue;
        buffer = std::move(*it);
        m_kept.erase(std::next(it).base());
        return true;
    }
    return false;
}

size_t CPictureBufferPool::KeptCount()
{
    std::lock_guard lock(m_lock);
    return m_kept.size();
}

size_t CPictureBufferPool::KeptLimit()
{
    std::lock_guard lock(m_lock);
    return LimitLocked();
}

void CPictureBufferPool::Clear()
{
    std::deque<std::vector<uint8_t>> dropped;
    std::lock_guard lock(m_lock);
    dropped.swap(m_kept);
}
