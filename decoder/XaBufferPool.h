#pragma once
// The payload buffer pool of one decoder: up to 512 blocks of 8 KiB to 16 MiB
// in power-of-two sizes, kept for reuse so that steady streaming allocates
// nothing. Each block starts with a u32 holding its own entry index; callers
// get the address just behind it. Of the free blocks at most
// kKeptFreeBlocks are kept: a queue that once backed up (a decoder behind
// its stream holds up to 384 payloads) gives the memory back as it drains,
// instead of holding it for the rest of the session, 64 times over on a
// wall of 64 cells.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/XaThread.h"

class CXaBufferPool {
public:
    static constexpr int kSlotCount = 512;
    static constexpr size_t kMinBlock = 8192;
    static constexpr size_t kMaxBlock = 0x1000000;
    static constexpr size_t kIndexWordSize = 4;
    // Steady streaming has a payload or two in the queue and one in the
    // decoder's hands; the free blocks kept cover the queue's swing between
    // them. More would be idle memory: at 64 cells of 720p eight kept
    // blocks held about 30 MB.
    static constexpr int kKeptFreeBlocks = 2;

    CXaBufferPool() = default;
    ~CXaBufferPool() = default;
    CXaBufferPool(const CXaBufferPool&) = delete;
    CXaBufferPool& operator=(const CXaBufferPool&) = delete;

    // A block of at least `bytes` bytes, or null when the request is too large,
    // every entry is in use, or memory runs out.
    uint8_t* Acquire(size_t bytes);
    // Gives a block back; anything that is not a block of this pool in use is
    // ignored.
    void Release(uint8_t* block);

    // Usable bytes of a block in use; 0 for anything else.
    size_t CapacityOf(const uint8_t* block);
    int InUseCount();
    // Bytes of all blocks the pool holds, in use or free.
    size_t HeldBytes();

private:
    struct Entry {
        std::unique_ptr<uint8_t[]> block;
        size_t capacity = 0;
        bool inUse = false;
    };
    int FindEntry(size_t capacity);
    int EntryOf(const uint8_t* block);

    Entry m_entries[kSlotCount];
    int m_highest = 0;
    int m_freeBlocks = 0; // entries not in use that hold a block
    CCriticalSectionObject m_lock;
};
