#pragma once
// A thread-safe queue of text-session messages: the sink an owner installs in
// its sessions, drained on the owner's thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "station/bridge/TextSessionMessage.h"

class CTextSessionMessageQueue {
public:
    void Post(const TextSessionMessage& message);
    // A sink that posts into this queue; the queue must outlive the sessions
    // that hold it.
    TextSessionMessageSink Sink();
    // The oldest message, waiting at most timeoutMs for one.
    bool Take(TextSessionMessage& message, uint32_t timeoutMs);
    // The first message with that number (older ones of other numbers stay
    // queued), waiting at most timeoutMs.
    bool TakeMessage(uint32_t number, TextSessionMessage& message, uint32_t timeoutMs);
    size_t Size();

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<TextSessionMessage> m_messages;
};
