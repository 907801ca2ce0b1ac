/*
 * Keeps a decoder's payloads in arrival order and judges each head item by its stamps against the
 * tick clock. Push trims payloads sub-frame by sub-frame while waitForKeyFrame is set. PeekHead
 * copies the head out and applies the timing base. DropToNextKeyFrame cuts video after a late item
 * and may set the gate again.
 */
#include "decoder/InputDataQueue.h"

#include "common/SubFrame.h"
#include "decoder/WrappableIncrementalCounter.h"

namespace {

// Walks a payload while the queue waits for a key picture: non-key video that
// is followed by further bytes is cut out, audio stays. Answers whether the
// payload is to be stored; `size` shrinks with every cut.
bool TrimToKeyFrame(uint8_t* payload, size_t& size, bool& keyFound)
{
    bool audioSeen = false;
    size_t position = 0;
    while (position < size) {
        const size_t remaining = size - position;
        SubFrameHeader header;
        if (!ReadSubFrameHeader(payload + position, remaining, header) || !SubFrameFits(header, remaining))
            break; // a broken rest is left for the decoder to report
        if (IsAudioFrameType(header.type)) {
            audioSeen = true;
            position += header.TotalSize();
        } else if (IsKeyFrameType(header.type)) {
            keyFound = true;
            return true;
        } else if (remaining > header.TotalSize()) {
            size = RemoveSubFrame(payload, size, position, header.TotalSize());
        } else {
            position += header.TotalSize(); // a trailing non-key picture stays
        }
    }
    // Without a key picture the payload is stored only for its audio. For example, audio followed
    // by a trailing non-key picture is kept whole, while a lone non-key picture is dropped.
    return audioSeen;
}

} // namespace

void CInputDataQueue::Push(const uint8_t* payload, int length, uint32_t key, const std::vector<uint32_t>& stamps,
                           CXaBufferPool* pool, bool deliver)
{
    if (payload == nullptr || length < 1)
        return;
    std::vector<uint8_t> trimmed;
    if (waitForKeyFrame) {
        // The caller's bytes are const, so trimming works on a copy.
        trimmed.assign(payload, payload + length);
        size_t size = trimmed.size();
        bool keyFound = false;
        const bool store = TrimToKeyFrame(trimmed.data(), size, keyFound);
        if (keyFound)
            waitForKeyFrame = false;
        if (!store)
            return;
        payload = trimmed.data();
        length = static_cast<int>(size);
    }
    m_items.emplace_back(m_clock());
    // A block the pool refuses drops the item just queued.
    if (!m_items.back().SetData(payload, length, key, stamps, pool, deliver))
        m_items.pop_back();
    UpdateSpan();
}

int CInputDataQueue::PeekHead(CInputDataInfo& item)
{
    CInputDataInfo& head = m_items.front();
    if (&item != &head) {
        item.arrival = head.arrival;
        // A failed copy leaves the item without data or stamps, so it is answered on time below.
        if (!item.SetData(head.data, head.size, head.bKey, head.stamps, head.pool, head.deliver)) {
            item.ReleaseData();
            item.stamps.clear();
        }
    }
    const uint32_t now = m_clock();
    // An item without stamps cannot be placed in time: it is taken now and
    // sets no timing base.
    if (item.stamps.empty())
        return kOnTime;
    if (resetTiming) {
        resetTiming = false;
        baseTime = now;
        baseStamp = item.stamps.front();
        return kOnTime;
    }
    const CWrappableIncrementalCounter elapsed(now - baseTime);
    const uint32_t delta = item.stamps.back() - baseStamp;
    // An item is late when the wall time since the base reaches the stamp distance plus 5000 ms.
    // For example, base stamp 1000 at tick 50000 and item stamp 3000 at tick 57000 give elapsed
    // 7000 against 2000 plus 5000, so the item is late.
    if (lateDrop && elapsed.HasReached(CWrappableIncrementalCounter(delta) + kLateMarginMs))
        return kLate;
    return kOnTime;
}

void CInputDataQueue::PopHead()
{
    if (m_items.empty())
        return;
    m_items.pop_front();
    UpdateSpan();
}

void CInputDataQueue::Clear()
{
    m_items.clear();
}

void CInputDataQueue::DropToNextKeyFrame()
{
    if (m_items.empty())
        return;
    // This flag is shared across items: the first video sub-frame met in the queue is never the
    // stop, even when it is a key picture.
    bool firstVideo = true;
    for (auto it = m_items.begin(); it != m_items.end();) {
        CInputDataInfo& item = *it;
        bool audioSeen = false;
        bool deleteItem = false;
        size_t size = item.data != nullptr ? static_cast<size_t>(item.size) : 0;
        size_t position = 0;
        while (position < size) {
            const size_t remaining = size - position;
            SubFrameHeader header;
            if (!ReadSubFrameHeader(item.data + position, remaining, header) || !SubFrameFits(header, remaining))
                break;
            if (IsAudioFrameType(header.type)) {
                audioSeen = true;
                position += header.TotalSize();
                continue;
            }
            if (IsKeyFrameType(header.type) && !firstVideo) {
                item.Truncate(static_cast<int>(size));
                UpdateSpan();
                return;
            }
            firstVideo = false;
            if (remaining > header.TotalSize()) {
                size = RemoveSubFrame(item.data, size, position, header.TotalSize());
                continue;
            }
            // The item ends on a non-key picture; an item with no audio in it is erased, while one
            // with audio keeps that picture.
            deleteItem = !audioSeen;
            break;
        }
        item.Truncate(static_cast<int>(size));
        it = deleteItem ? m_items.erase(it) : std::next(it);
    }
    // No later key picture was found, so pushes trim again until one arrives.
    waitForKeyFrame = true;
    UpdateSpan();
}

uint32_t CInputDataQueue::GetFirstStamp() const
{
    for (const CInputDataInfo& item : m_items)
        if (!item.stamps.empty())
            return item.stamps.front();
    return 0;
}

uint32_t CInputDataQueue::GetLastStamp() const
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (!it->stamps.empty())
            return it->stamps.back();
    return 0;
}

void CInputDataQueue::UpdateSpan()
{
    // The subtraction is unsigned and taken over items that have stamps; it gives 0 when none have
    // any.
    span = GetLastStamp() - GetFirstStamp();
}
