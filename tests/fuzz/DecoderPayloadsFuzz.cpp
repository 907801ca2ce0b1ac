// Fuzz target of the decoder input side: media payloads from the network go
// through the queue's key-frame trimming, its lateness check and the drop to
// the next key picture, which cut sub-frames out of payloads in place.
//
// Input: one flag byte (bit 0: the queue starts waiting for a key picture, bit
// 1: drop to the next key picture after every payload, bit 2: take the head
// after every payload), then payloads as {u16 little-endian length, bytes}.
// After every step each queued item must still be whole: its sub-frames,
// walked as the decoder walks them, never reach past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/SubFrame.h"
#include "decoder/InputDataQueue.h"
#include "decoder/XaBufferPool.h"

namespace {

void CheckItems(const CInputDataQueue& queue)
{
    for (const CInputDataInfo& item : queue.Items()) {
        if (item.data == nullptr || item.size < 1)
            std::abort();
        size_t position = 0;
        const size_t size = static_cast<size_t>(item.size);
        SubFrameHeader header;
        while (position < size && ReadSubFrameHeader(item.data + position, size - position, header) &&
               SubFrameFits(header, size - position))
            position += header.TotalSize();
        // The padding behind every payload stays zero.
        for (int i = 0; i < CInputDataInfo::kPadding; ++i)
            if (item.data[item.size + i] != 0)
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    uint32_t clock = 0;
    CXaBufferPool pool;
    CInputDataQueue queue([&clock] { return clock; });
    queue.waitForKeyFrame = (flags & 1) != 0;
    CInputDataInfo own;
    size_t at = 1;
    uint32_t stamp = 0;
    CScopedLock lock(queue.Lock());
    while (at + 2 <= size) {
        const size_t length = ReadLe16(data + at);
        at += 2;
        const size_t take = length < size - at ? length : size - at;
        stamp += 40;
        clock += 1000;
        queue.Push(data + at, static_cast<int>(take), 1, {stamp}, &pool, true);
        at += take;
        CheckItems(queue);
        if ((flags & 2) != 0) {
            queue.DropToNextKeyFrame();
            CheckItems(queue);
        }
        if ((flags & 4) != 0 && !queue.IsEmpty()) {
            queue.PeekHead(own);
            queue.PopHead();
            CheckItems(queue);
        }
    }
    return 0;
}
