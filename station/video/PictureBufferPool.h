#pragma once
// The picture buffers of the decoders that hand their pictures to the
// preview's store by exchange, kept in one pool for the whole program.
//
// A decoder needs its picture buffer only while it decodes; between pictures
// (most of the time on a wall whose decoders keep up) it would hold a buffer
// nobody reads, one per cell: 1.4 MB per 720p cell, 88 MB at 64 cells. After
// an item whose picture went by exchange the decoder lends the buffer it got
// back to this pool and takes one again before its next item, so the wall
// holds about as many of these buffers as decoders are busy at once. A
// decoder whose thread stops takes its buffer back, so the pool holds only
// buffers of running decoders.
//
// Of the buffers lent, at most kKeptBuffers are kept, the latest first: when
// more come, the oldest goes (a size no stream uses any more ages out), and
// the heap's free pages go back to the system, at most once a second.
// Threads: any; one lock, held for no call out.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class CPictureBufferPool {
public:
    static constexpr size_t kKeptBuffers = 16;

    // The one pool of the program's decoders.
    static CPictureBufferPool& Shared();

    // Keeps `buffer` (left empty) for a later Take; an empty one is ignored.
    void Lend(std::vector<uint8_t>& buffer);
    // Moves a kept buffer of exactly `size` bytes into `buffer`; false, with
    // `buffer` untouched, when the pool holds none.
    bool Take(size_t size, std::vector<uint8_t>& buffer);

    size_t KeptCount();
    // Drops every kept buffer.
    void Clear();

private:
    static constexpr std::chrono::seconds kTrimSpacing{1};

    std::mutex m_lock;
    std::chrono::steady_clock::time_point m_lastTrim{};
    std::deque<std::vector<uint8_t>> m_kept; // the latest at the back
};
