#pragma once
// Event information kept per key pair (a first key such as a server and a
// second key such as a camera): the on-going messages with their texts, two
// record-type values and a text. One event sink fills it; the matrix server
// and the screen window read it.
//
// Each of the three maps has its own lock; no two are held together, and the
// sink posts its window message without holding one.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The event callback a server slot is given (the live view's
// ChannelEventProc with the live view as context): event code, on flag, text,
// first key, second key, highlight flag, value list (may be null), three
// integers, context.
using ChannelEventCallback = void (*)(int code, int on, const char* text, uint32_t firstKey, uint32_t secondKey,
                                      int highlight, const std::vector<uint32_t>* values, int first, int second,
                                      int third, void* context);

struct ChannelMessage {
    std::vector<uint32_t> values;
    std::string text;
    int zeroWord = 0;
    std::array<int, 3> extra{};
};

// The texts of all messages, each followed by ", ", trailing ',' and ' '
// removed, cut to 46 characters.
std::string JoinChannelMessageTexts(const std::vector<ChannelMessage>& messages);

class CChannelEventStore {
public:
    // Record types are event codes 500 to 505; 500 is also the answer for
    // a pair nothing was stored for.
    static constexpr int kRecordTypeFirst = 500;
    static constexpr int kRecordTypeLast = 505;
    static constexpr int kTextEvent = 60;
    static constexpr size_t kJoinedTextMax = 46;

    // Called with (on flag, key word) for every message event that is not a
    // highlight; the live view posts it to the screen window.
    using Notify = std::function<void(uintptr_t wParam, intptr_t lParam)>;

    explicit CChannelEventStore(Notify notify = {}) : m_notify(std::move(notify)) {}

    void OnChannelEvent(int code, bool on, const std::string& text, uint32_t firstKey, uint32_t secondKey,
                        bool highlight, const std::vector<uint32_t>& values, const std::array<int, 3>& extra);

    // The value at index 0 or 1; 500 for an unknown pair or another index.
    int GetRecordType(uint32_t firstKey, uint32_t secondKey, int index) const;
    // The newest message's words and the joined texts of all; false (with
    // zeroWord 0) when the pair has no message. The list is not changed.
    bool PeekChannelMessage(uint32_t firstKey, uint32_t secondKey, std::string& text, std::vector<uint32_t>& values,
                            int& zeroWord, int extra[3]) const;
    // The pair's text; false when none is kept.
    bool GetText(uint32_t firstKey, uint32_t secondKey, std::string& text) const;
    // The highlighted pair, (-1, -1) and false when none.
    bool GetHighlight(uint32_t& firstKey, uint32_t& secondKey) const;

private:
    template <typename Value>
    using PairMap = std::map<uint32_t, std::map<uint32_t, Value>>;

    void OnRecordType(int code, const std::string& text, uint32_t firstKey, uint32_t secondKey);
    void OnText(bool on, const std::string& text, uint32_t firstKey, uint32_t secondKey);
    void OnMessage(bool on, const std::string& text, uint32_t firstKey, uint32_t secondKey, bool highlight,
                   const std::vector<uint32_t>& values, const std::array<int, 3>& extra);

    Notify m_notify;

    mutable std::mutex m_messageLock;
    PairMap<std::vector<ChannelMessage>> m_messages;
    uint32_t m_highlightFirst = ~0u;
    uint32_t m_highlightSecond = ~0u;
    bool m_highlightOn = false;

    mutable std::mutex m_recordTypeLock;
    PairMap<std::array<int, 2>> m_recordTypes;

    mutable std::mutex m_textLock;
    PairMap<std::string> m_texts;
};
