/*
 * Hands out blocks from a fixed array of entries under one lock. The first four bytes of each
 * block store its entry index, so Release and CapacityOf find the entry from the pointer alone.
 * m_highest bounds the searches over entries used so far. m_freeBlocks counts free entries that
 * still hold memory and caps how many are kept.
 */
#include "decoder/XaBufferPool.h"

#include <algorithm>
#include <cstring>
#include <new>

// Called with the lock held. The third pass may return an entry that has no block or too small a
// one, and Acquire then replaces it.
int CXaBufferPool::FindEntry(size_t capacity)
{
    // Best fit among the entries used so far, then any big enough one of
    // them, then any free entry at all.
    for (int i = 0; i <= m_highest; ++i)
        if (!m_entries[i].inUse && m_entries[i].capacity >= capacity && m_entries[i].capacity < 2 * capacity)
            return i;
    for (int i = 0; i <= m_highest; ++i)
        if (!m_entries[i].inUse && m_entries[i].capacity >= capacity)
            return i;
    for (int i = 0; i < kSlotCount; ++i)
        if (!m_entries[i].inUse)
            return i;
    return -1;
}

uint8_t* CXaBufferPool::Acquire(size_t bytes)
{
    CScopedLock lock(m_lock);
    if (bytes > kMaxBlock - kIndexWordSize)
        return nullptr;
    const size_t need = bytes + kIndexWordSize;
    // The block doubles from the minimum until the index word fits too: 10000 bytes need 10004,
    // which gives 16384.
    size_t capacity = kMinBlock;
    while (capacity < need)
        capacity *= 2;
    if (capacity > kMaxBlock)
        return nullptr;
    const int index = FindEntry(capacity);
    if (index < 0)
        return nullptr;
    Entry& entry = m_entries[index];
    // The chosen entry is free, so a block it holds was counted in m_freeBlocks.
    if (entry.block)
        --m_freeBlocks;
    if (!entry.block || entry.capacity < capacity) {
        // The old block is freed before the new one is allocated, so both are never held at once.
        entry.block.reset();
        entry.block.reset(new (std::nothrow) uint8_t[capacity]);
        entry.capacity = entry.block ? capacity : 0;
        if (!entry.block)
            return nullptr;
    }
    entry.inUse = true;
    m_highest = std::max(m_highest, index);
    const uint32_t word = static_cast<uint32_t>(index);
    // memcpy writes the index without assuming any alignment of the block.
    std::memcpy(entry.block.get(), &word, sizeof word);
    return entry.block.get() + kIndexWordSize;
}

int CXaBufferPool::EntryOf(const uint8_t* block)
{
    if (block == nullptr)
        return -1;
    const uint8_t* start = block - kIndexWordSize;
    uint32_t word = 0;
    std::memcpy(&word, start, sizeof word);
    // An index above m_highest is rejected before the array is indexed.
    if (word > static_cast<uint32_t>(m_highest))
        return -1;
    const Entry& entry = m_entries[word];
    // The word must lead back to that very block, and the block must be in use, so a released
    // block given back twice is ignored.
    return entry.inUse && entry.block.get() == start ? static_cast<int>(word) : -1;
}

void CXaBufferPool::Release(uint8_t* block)
{
    CScopedLock lock(m_lock);
    const int index = EntryOf(block);
    if (index < 0)
        return;
    Entry& entry = m_entries[index];
    entry.inUse = false;
    // The block stays with its entry only while fewer than kKeptFreeBlocks free blocks are held.
    // Otherwise its memory is freed at once.
    if (m_freeBlocks < kKeptFreeBlocks) {
        ++m_freeBlocks;
        return;
    }
    entry.block.reset();
    entry.capacity = 0;
}

size_t CXaBufferPool::CapacityOf(const uint8_t* block)
{
    CScopedLock lock(m_lock);
    const int index = EntryOf(block);
    // The usable size leaves out the index word: a 16384-byte block reports 16380.
    return index >= 0 ? m_entries[index].capacity - kIndexWordSize : 0;
}

int CXaBufferPool::InUseCount()
{
    CScopedLock lock(m_lock);
    return static_cast<int>(std::count_if(std::begin(m_entries), std::end(m_entries),
                                          [](const Entry& e) { return e.inUse; }));
}

size_t CXaBufferPool::HeldBytes()
{
    CScopedLock lock(m_lock);
    size_t bytes = 0;
    for (const Entry& entry : m_entries)
        bytes += entry.block ? entry.capacity : 0;
    return bytes;
}
