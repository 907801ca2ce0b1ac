/*
 * Copies payloads into pool blocks with zeroed padding behind them and gives the blocks back to
 * the pool they came from. SetData and Truncate keep the padding zeroed after every size change.
 */
#include "decoder/InputDataInfo.h"

#include <cstring>

#include "decoder/XaBufferPool.h"

void CInputDataInfo::ReleaseData()
{
    if (owned && data != nullptr && pool != nullptr)
        pool->Release(data);
    data = nullptr;
    size = 0;
    pool = nullptr;
}

bool CInputDataInfo::SetData(const uint8_t* bytes, int length, uint32_t key, const std::vector<uint32_t>& timeStamps,
                             CXaBufferPool* fromPool, bool deliverResults)
{
    if (length < 1 || fromPool == nullptr || bytes == nullptr)
        return false;
    // The earlier block goes back first, so a block the pool refuses leaves the item with no data.
    ReleaseData();
    uint8_t* block = fromPool->Acquire(static_cast<size_t>(length) + kPadding);
    if (block == nullptr)
        return false;
    bKey = key;
    stamps = timeStamps;
    size = length;
    owned = true;
    pool = fromPool;
    data = block;
    std::memcpy(data, bytes, static_cast<size_t>(length));
    std::memset(data + length, 0, kPadding);
    deliver = deliverResults;
    return true;
}

void CInputDataInfo::Truncate(int newSize)
{
    // Only shrinks, so the 64 zeroed bytes stay inside the block of the original size plus 64.
    if (data == nullptr || newSize < 0 || newSize > size)
        return;
    size = newSize;
    std::memset(data + size, 0, kPadding);
}
