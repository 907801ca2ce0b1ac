#pragma once
// The input queue of one decoder: payloads first in, first out, with the
// queue-level key-frame gate (payloads are trimmed to their audio until a key
// picture arrives) and the lateness rule (an item whose stamp lags the clock
// by 5 s or more since the timing base is late).
//
// Every operation is called with Lock() held; Push takes the pool's lock
// inside it, and nothing takes them the other way round.
#include <cstdint>
#include <list>
#include <vector>

#include "common/XaThread.h"
#include "decoder/InputDataInfo.h"
#include "platform/Ticks.h"

class CXaBufferPool;

class CInputDataQueue {
public:
    // Answers of PeekHead.
    static constexpr int kOnTime = 0;
    static constexpr int kLate = 3;
    static constexpr uint32_t kLateMarginMs = 5000;

    explicit CInputDataQueue(platform::TickSource clock = platform::SystemTicks()) : m_clock(std::move(clock)) {}

    CCriticalSectionObject& Lock() { return m_lock; }
    void SetClock(platform::TickSource clock) { m_clock = std::move(clock); }
    uint32_t Now() const { return m_clock(); }

    // Stores a payload (trimmed while the queue waits for a key picture); a
    // payload that cannot be stored is dropped without a report.
    void Push(const uint8_t* payload, int length, uint32_t key, const std::vector<uint32_t>& stamps,
              CXaBufferPool* pool, bool deliver);
    bool IsEmpty() const { return m_items.empty(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    // Copies the head into `item` (which gets a block of its own) and tells
    // whether it is late. The queue must not be empty.
    int PeekHead(CInputDataInfo& item);
    void PopHead();
    void Clear();
    // After a late item: drops queued video up to the next key picture (audio
    // stays); without one the queue waits for a key picture again.
    void DropToNextKeyFrame();
    uint32_t GetFirstStamp() const;
    uint32_t GetLastStamp() const;

    const std::list<CInputDataInfo>& Items() const { return m_items; }

    uint32_t lastTakenArrival = 0;
    uint32_t span = 0;
    bool resetTiming = true;
    uint32_t baseTime = 0;
    uint32_t baseStamp = 0;
    bool waitForKeyFrame = true;
    bool lateDrop = true;

private:
    void UpdateSpan();

    platform::TickSource m_clock;
    CCriticalSectionObject m_lock;
    std::list<CInputDataInfo> m_items;
};
