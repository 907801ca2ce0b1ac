#include "decoder/PictureBufferPool.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "common/ProcessHeap.h"
#include "platform/Event.h"
#include "platform/NativeThread.h"

namespace {

// Frees dropped picture buffers and gives the heap's free pages back, on a
// thread of its own. Freeing a picture buffer takes the lock of the heap arena
// it came from, which a decoder may hold while it waits for a processor; a
// trim holds each arena's lock while it walks the arena's free blocks,
// thousands of system calls on a 64-cell wall. Neither may stall the thread
// that dropped the buffer (the render thread, or a decoder).
class HeapKeeper {
public:
    static HeapKeeper& Shared()
    {
        static auto* keeper = new HeapKeeper;
        return *keeper;
    }

    // Frees `buffer` (left empty) on the keeper's thread; the heap is
    // trimmed afterwards, at most once every kTrimSpacing, and within that
    // time after the last buffer freed (the end of a burst of drops leaves
    // no peak resident).
    void Free(std::vector<uint8_t>& buffer)
    {
        std::vector<uint8_t> late;
        {
            std::lock_guard lock(m_lock);
            if (m_toFree.size() < m_toFree.capacity())
                m_toFree.push_back(std::move(buffer));
            else
                late.swap(buffer); // the keeper is behind: freed here
        }
        m_requested.Set();
    }

private:
    static constexpr size_t kPlaces = 64;
    static constexpr std::chrono::milliseconds kTrimSpacing{1000};

    HeapKeeper()
    {
        m_toFree.reserve(kPlaces);
        const auto thread = platform::NativeThread::Start(
            [this]() -> uint32_t {
                std::vector<std::vector<uint8_t>> freeing;
                freeing.reserve(kPlaces);
                bool trimDue = false;
                auto lastTrim = std::chrono::steady_clock::now() - kTrimSpacing;
                for (;;) {
                    uint32_t waitMs = platform::kInfinite;
                    if (trimDue) {
                        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                            lastTrim + kTrimSpacing - std::chrono::steady_clock::now());
                        waitMs = static_cast<uint32_t>(std::max<int64_t>(left.count(), 0));
                    }
                    m_requested.Wait(waitMs);
                    {
                        std::lock_guard lock(m_lock);
                        freeing.swap(m_toFree);
                    }
                    trimDue = trimDue || !freeing.empty();
                    freeing.clear();
                    const auto now = std::chrono::steady_clock::now();
                    if (trimDue && now - lastTrim >= kTrimSpacing) {
                        ReturnFreeHeapMemory();
                        lastTrim = now;
                        trimDue = false;
                    }
                }
            },
            platform::kMinThreadStack, "xa-heaptrim");
        if (thread)
            thread->Detach();
    }

    std::mutex m_lock;
    std::vector<std::vector<uint8_t>> m_toFree;
    platform::Event m_requested{platform::Event::Reset::Auto};
};

// A thread that does not wait for the shared pool's lock, and the buffers it
// holds back meanwhile.
struct HeldBack {
    bool doNotWait = false;
    size_t count = 0;
    std::array<std::vector<uint8_t>, CPictureBufferPool::kHeldBackBuffers> buffers;
};
thread_local HeldBack t_heldBack;

} // namespace

CPictureBufferPool::CPictureBufferPool() { m_kept.reserve(kReservedPlaces); }

CPictureBufferPool& CPictureBufferPool::Shared()
{
    static auto* pool = new CPictureBufferPool;
    return *pool;
}

void CPictureBufferPool::DoNotWaitOnThisThread() { t_heldBack.doNotWait = true; }

size_t CPictureBufferPool::HeldBackOnThisThread() { return t_heldBack.count; }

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
    if (m_kept.capacity() < m_decoders + 1)
        m_kept.reserve(2 * m_kept.capacity());
}

void CPictureBufferPool::Leave()
{
    Dropped dropped;
    {
        std::lock_guard lock(m_lock);
        if (m_decoders > 0)
            --m_decoders;
        DropOverLimitLocked(dropped);
    }
    Release(dropped);
}

size_t CPictureBufferPool::LimitLocked() const { return std::max(kMinKeptBuffers, m_decoders); }

void CPictureBufferPool::DropOverLimitLocked(Dropped& dropped)
{
    // Into places made beforehand: nothing is allocated under the lock.
    while (m_kept.size() > LimitLocked() && dropped.count < dropped.buffers.size()) {
        dropped.buffers[dropped.count++] = std::move(m_kept.front());
        m_kept.erase(m_kept.begin());
    }
}

void CPictureBufferPool::Release(Dropped& dropped)
{
    // Drops come after a peak of busy decoders (a wall starting, or catching
    // up) or when decoders stop: the keeper's trim after them gives that
    // peak's pages back.
    for (size_t i = 0; i < dropped.count; ++i)
        HeapKeeper::Shared().Free(dropped.buffers[i]);
}

void CPictureBufferPool::Lend(std::vector<uint8_t>& buffer)
{
    if (buffer.empty())
        return;
    HeldBack& heldBack = t_heldBack;
    const bool wait = !heldBack.doNotWait || this != &Shared();
    std::unique_lock lock(m_lock, std::defer_lock);
    if (wait)
        lock.lock();
    else if (!lock.try_lock()) {
        // A decoder that holds the lock for a whole tick has lost its
        // processor: past the places held back, the buffer is freed (off
        // this thread) rather than waited for.
        if (heldBack.count < heldBack.buffers.size())
            heldBack.buffers[heldBack.count++].swap(buffer);
        else
            HeapKeeper::Shared().Free(buffer);
        return;
    }
    // Moved in whole: the vectors moved from are left empty.
    if (!wait) {
        for (size_t i = 0; i < heldBack.count; ++i) // held back before, so older
            m_kept.push_back(std::move(heldBack.buffers[i]));
        heldBack.count = 0;
    }
    m_kept.push_back(std::move(buffer));
    Dropped dropped;
    DropOverLimitLocked(dropped);
    lock.unlock();
    Release(dropped);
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
    std::vector<std::vector<uint8_t>> dropped;
    dropped.reserve(kReservedPlaces);
    std::lock_guard lock(m_lock);
    dropped.swap(m_kept);
}
