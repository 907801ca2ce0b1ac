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
// decoder whose thread stops takes its buffer back.
//
// The store gives a decoder no buffer back for a picture that replaces one
// on show: the renderer reads the shown picture without a copy until its next
// tick, and then lets go of it. Such a stored picture sits in a holder (Hold)
// that brings its buffer here when the last reader lets go. A tick lets go of
// up to one picture per pane at once, and the decoders take them back over
// the next tick, so the wall needs no buffer per cell beyond the shown one
// and those of the pictures waiting for the tick.
//
// Of the buffers lent, the pool keeps one per running decoder (Join, Leave)
// and at least kMinKeptBuffers, the latest first: when more come, the oldest
// goes (a size no stream uses any more ages out). Dropped buffers are freed,
// and the heap's free pages given back to the system at most once a second
// and within a second of the last drop, on a thread of its own.
//
// Decoders run at a lower priority than the render thread and can lose their
// processor at any point, also while they hold a lock the render thread
// wants. The pool's lock is therefore held for no call out and no heap
// operation, and the render thread never waits for it (DoNotWaitOnThisThread).
// Threads: any.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CPictureBufferPool {
public:
    static constexpr size_t kMinKeptBuffers = 16;
    // Buffers a thread that does not wait holds back while the lock is taken.
    static constexpr size_t kHeldBackBuffers = 16;

    CPictureBufferPool();

    // The one pool of the program's decoders. It is never destroyed: stored
    // pictures may come back to it while the program ends.
    static CPictureBufferPool& Shared();
    // Takes `picture` (left empty) into a holder whose buffer is lent to the
    // shared pool when the last copy of the holder goes.
    static std::shared_ptr<std::vector<uint8_t>> Hold(std::vector<uint8_t>& picture);
    // From now on the calling thread does not wait for the shared pool's lock
    // when it lends: while another thread holds the lock, the buffer is held
    // back on this thread (up to kHeldBackBuffers, and freed beyond them) and
    // lent with its next Lend.
    static void DoNotWaitOnThisThread();
    // Buffers the calling thread holds back now.
    static size_t HeldBackOnThisThread();

    // A decoder thread starts and stops: the pool keeps one buffer more, or
    // one less (the oldest goes at once).
    void Join();
    void Leave();

    // Keeps `buffer` (left empty) for a later Take; an empty one is ignored.
    void Lend(std::vector<uint8_t>& buffer);
    // Moves a kept buffer of exactly `size` bytes into `buffer`; false, with
    // `buffer` untouched, when the pool holds none.
    bool Take(size_t size, std::vector<uint8_t>& buffer);

    size_t KeptCount();
    // How many buffers the pool keeps at most now.
    size_t KeptLimit();
    // Drops every kept buffer.
    void Clear();

private:
    // Room for the kept buffers made once, so that keeping one allocates
    // nothing under the lock (it grows only past this many decoders).
    static constexpr size_t kReservedPlaces = 256;

    // What one call drops: a buffer lent and those held back with it at most.
    struct Dropped {
        std::array<std::vector<uint8_t>, kHeldBackBuffers + 1> buffers;
        size_t count = 0;
    };

    size_t LimitLocked() const;
    // Moves the oldest buffers above the limit into `dropped` (lock held).
    void DropOverLimitLocked(Dropped& dropped);
    // Frees what was dropped, off the calling thread.
    static void Release(Dropped& dropped);

    std::mutex m_lock;
    std::vector<std::vector<uint8_t>> m_kept; // the latest at the back
    size_t m_decoders = 0;
};
