/*
 * Grows an owned byte store by doubling and appends to it, keeping the used bytes across each
 * reallocation.
 */
#include "xasp/XaShuffleBuffer.h"

#include <cstring>
#include <new>

bool CXaShuffleBuffer::Reserve(size_t n)
{
    if (n <= m_capacity - m_used)
        return true;
    if (n > kMaxCapacity)
        return false;
    size_t capacity = m_capacity == 0 ? 4096 : m_capacity * 2;
    // For example, with capacity 4096, 4000 bytes used and n of 10000, the first doubling gives
    // 8192, which is below 14096, so the loop doubles again to 16384.
    while (capacity < n + m_capacity)
        capacity *= 2;
    if (capacity > kMaxCapacity)
        return false;
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
    if (!grown)
        return false;
    if (m_used != 0)
        std::memcpy(grown.get(), m_data.get(), m_used);
    m_data = std::move(grown);
    m_capacity = capacity;
    return true;
}

bool CXaShuffleBuffer::Append(const uint8_t* bytes, size_t count)
{
    if (!Reserve(count))
        return false;
    if (count != 0)
        std::memcpy(m_data.get() + m_used, bytes, count);
    m_used += count;
    return true;
}
