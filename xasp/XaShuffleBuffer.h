#pragma once
// Owned output storage of the stream unscrambler: its used bytes and its
// capacity. The receiver keeps one for the whole run of its receive loop, so
// steady streams unscramble without allocating.
#include <cstddef>
#include <cstdint>
#include <memory>

class CXaShuffleBuffer {
public:
    // Largest capacity the buffer grows to; the receiver never hands in more
    // than its payload cap, so this only guards the doubling.
    static constexpr size_t kMaxCapacity = size_t{1} << 30;

    CXaShuffleBuffer() = default;
    CXaShuffleBuffer(const CXaShuffleBuffer&) = delete;
    CXaShuffleBuffer& operator=(const CXaShuffleBuffer&) = delete;

    // Makes room for n more bytes: the new capacity is twice the old one
    // (4096 when there was none), doubled again while it is below n plus the
    // old capacity; the used bytes move over. False when the storage cannot
    // be had (the buffer then stays as it was).
    bool Reserve(size_t n);
    // Appends bytes; Reserve first.
    bool Append(const uint8_t* bytes, size_t count);
    void Clear() { m_used = 0; }

    const uint8_t* Data() const { return m_data.get(); }
    size_t Size() const { return m_used; }
    size_t Capacity() const { return m_capacity; }

private:
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_used = 0;
    size_t m_capacity = 0;
};
