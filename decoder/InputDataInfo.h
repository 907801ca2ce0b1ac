#pragma once
// One queued payload of a decoder: a private copy of the payload in a block
// of the decoder's buffer pool (followed by 64 zero bytes), the key flag and
// time stamps handed in with it, whether its results are delivered, and when
// it arrived. Destroying it gives the block back to its pool.
#include <cstdint>
#include <vector>

class CXaBufferPool;

class CInputDataInfo {
public:
    // Zero bytes behind every payload copy: decoders may read a little past
    // the end of what they are given.
    static constexpr int kPadding = 64;

    explicit CInputDataInfo(uint32_t arrivalTime = 0) : arrival(arrivalTime) {}
    ~CInputDataInfo() { ReleaseData(); }
    CInputDataInfo(const CInputDataInfo&) = delete;
    CInputDataInfo& operator=(const CInputDataInfo&) = delete;

    // Copies a payload into a fresh block of `pool`. False, with the item left
    // empty, for a length below 1, no pool, or a block the pool refuses.
    bool SetData(const uint8_t* bytes, int length, uint32_t key, const std::vector<uint32_t>& timeStamps,
                 CXaBufferPool* fromPool, bool deliverResults);
    // Gives the block back (when owned) and clears data, size and pool.
    void ReleaseData();
    // Shrinks the payload to `newSize` bytes and zeroes the padding behind it.
    void Truncate(int newSize);

    uint8_t* data = nullptr;
    int size = 0;
    uint32_t bKey = 0;
    bool owned = true;
    CXaBufferPool* pool = nullptr;
    std::vector<uint32_t> stamps;
    bool deliver = true;
    uint32_t arrival = 0;
};
