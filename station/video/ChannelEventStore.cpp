/*
 * Routes each event by its code. Codes 500 to 505 store a record type at the index named by the
 * text's leading number. Code 60 sets or removes a pair's text. Every other code keeps the pair's
 * message list or the highlight. For a message that is not a highlight, the window is notified
 * after the message lock is released. Readers take the one lock of the map they read and copy
 * values out.
 */
#include "station/video/ChannelEventStore.h"

#include <algorithm>
#include <cctype>

namespace {

// Leading decimal digits of the text; 0 when there are none.
int LeadingNumber(const std::string& text)
{
    // Stops once the value passes 100000, so it cannot overflow int. "12ab" gives 12, and "x1"
    // gives 0.
    int value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)) || value > 100000)
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The on flag and both keys the way the screen window unpacks them.
intptr_t KeyWord(uint32_t firstKey, uint32_t secondKey)
{
    // Only the low 16 bits of each key are kept. A first key of 0x12345 and a second key of 2 give
    // 0x22345, with the second key in the upper half.
    return static_cast<intptr_t>(((secondKey & 0xFFFFu) << 16) | (firstKey & 0xFFFFu));
}

template <typename Map>
void EraseIfEmpty(Map& map, typename Map::iterator it)
{
    // Drops an outer entry whose inner map or list became empty, so lookups of a cleared key fail
    // instead of finding nothing.
    if (it->second.empty())
        map.erase(it);
}

} // namespace

std::string JoinChannelMessageTexts(const std::vector<ChannelMessage>& messages)
{
    std::string joined;
    for (const ChannelMessage& message : messages)
        joined += message.text + ", ";
    // "a, b, " becomes "a, b". A last text that ends in commas or spaces loses them too.
    while (!joined.empty() && (joined.back() == ',' || joined.back() == ' '))
        joined.pop_back();
    // The cut counts bytes, not characters.
    if (joined.size() > CChannelEventStore::kJoinedTextMax)
        joined.resize(CChannelEventStore::kJoinedTextMax);
    return joined;
}

void CChannelEventStore::OnChannelEvent(int code, bool on, const std::string& text, uint32_t firstKey,
                                        uint32_t secondKey, bool highlight, const std::vector<uint32_t>& values,
                                        const std::array<int, 3>& extra)
{
    if (code >= kRecordTypeFirst && code <= kRecordTypeLast)
        OnRecordType(code, text, firstKey, secondKey);
    else if (code == kTextEvent)
        OnText(on, text, firstKey, secondKey);
    else
        OnMessage(on, text, firstKey, secondKey, highlight, values, extra);
}

void CChannelEventStore::OnRecordType(int code, const std::string& text, uint32_t firstKey, uint32_t secondKey)
{
    // Only the two record types 0 and 1 exist; another index names nothing.
    const int index = LeadingNumber(text);
    if (index != 0 && index != 1)
        return;
    std::lock_guard lock(m_recordTypeLock);
    // operator[] creates the first-key entry. A new pair starts with 500 at both indexes, so the
    // index not yet set reads 500.
    auto& seconds = m_recordTypes[firstKey];
    auto found = seconds.find(secondKey);
    if (found == seconds.end())
        found = seconds.emplace(secondKey, std::array<int, 2>{kRecordTypeFirst, kRecordTypeFirst}).first;
    // Code 503 with text "1" sets index 1 of the pair to 503.
    found->second[static_cast<size_t>(index)] = code;
}

void CChannelEventStore::OnText(bool on, const std::string& text, uint32_t firstKey, uint32_t secondKey)
{
    std::lock_guard lock(m_textLock);
    if (on) {
        // A later on-event for the same pair overwrites the text.
        m_texts[firstKey][secondKey] = text;
        return;
    }
    auto first = m_texts.find(firstKey);
    if (first == m_texts.end())
        return;
    // Erasing a second key that is not there changes nothing.
    first->second.erase(secondKey);
    EraseIfEmpty(m_texts, first);
}

void CChannelEventStore::OnMessage(bool on, const std::string& text, uint32_t firstKey, uint32_t secondKey,
                                   bool highlight, const std::vector<uint32_t>& values,
                                   const std::array<int, 3>& extra)
{
    {
        std::lock_guard lock(m_messageLock);
        // operator[] creates the first-key entry. The off branch removes it again when it ends
        // empty.
        auto& seconds = m_messages[firstKey];
        if (highlight) {
            // An off highlight clears the highlight whichever pair held it.
            m_highlightFirst = on ? firstKey : ~0u;
            m_highlightSecond = on ? secondKey : ~0u;
            m_highlightOn = on;
        } else if (on) {
            auto& list = seconds[secondKey];
            // A text already in the list is not added again, so the first message's values and
            // extra stay.
            const bool known = std::any_of(list.begin(), list.end(),
                                           [&](const ChannelMessage& m) { return m.text == text; });
            if (!known)
                list.push_back({values, text, 0, extra});
        } else {
            auto pair = seconds.find(secondKey);
            if (pair != seconds.end()) {
                auto& list = pair->second;
                auto same = std::find_if(list.begin(), list.end(),
                                         [&](const ChannelMessage& m) { return m.text == text; });
                // The on branch never keeps two equal texts, so at most one match exists.
                if (same != list.end())
                    list.erase(same);
                EraseIfEmpty(seconds, pair);
            }
            EraseIfEmpty(m_messages, m_messages.find(firstKey));
        }
    }
    // The notice goes out after the lock is released. It goes for every on and off message, even
    // one that changed nothing.
    if (!highlight && m_notify)
        m_notify(on ? 1 : 0, KeyWord(firstKey, secondKey));
}

int CChannelEventStore::GetRecordType(uint32_t firstKey, uint32_t secondKey, int index) const
{
    if (index != 0 && index != 1)
        return kRecordTypeFirst;
    std::lock_guard lock(m_recordTypeLock);
    const auto first = m_recordTypes.find(firstKey);
    if (first == m_recordTypes.end())
        return kRecordTypeFirst;
    const auto pair = first->second.find(secondKey);
    return pair == first->second.end() ? kRecordTypeFirst : pair->second[static_cast<size_t>(index)];
}

bool CChannelEventStore::PeekChannelMessage(uint32_t firstKey, uint32_t secondKey, std::string& text,
                                            std::vector<uint32_t>& values, int& zeroWord, int extra[3]) const
{
    std::lock_guard lock(m_messageLock);
    // Set first so every false return leaves zeroWord at 0.
    zeroWord = 0;
    const auto first = m_messages.find(firstKey);
    if (first == m_messages.end())
        return false;
    const auto pair = first->second.find(secondKey);
    if (pair == first->second.end() || pair->second.empty())
        return false;
    // Messages are appended, so the last one is the newest.
    const ChannelMessage& newest = pair->second.back();
    zeroWord = newest.zeroWord;
    values = newest.values;
    // `extra` may be null; then only text, values and zeroWord are filled.
    if (extra)
        std::copy(newest.extra.begin(), newest.extra.end(), extra);
    text = JoinChannelMessageTexts(pair->second);
    return true;
}

bool CChannelEventStore::GetText(uint32_t firstKey, uint32_t secondKey, std::string& text) const
{
    std::lock_guard lock(m_textLock);
    const auto first = m_texts.find(firstKey);
    if (first == m_texts.end())
        return false;
    const auto pair = first->second.find(secondKey);
    if (pair == first->second.end())
        return false;
    text = pair->second;
    return true;
}

bool CChannelEventStore::GetHighlight(uint32_t& firstKey, uint32_t& secondKey) const
{
    std::lock_guard lock(m_messageLock);
    // With no highlight both are ~0u, which is -1 when read as signed.
    firstKey = m_highlightFirst;
    secondKey = m_highlightSecond;
    return m_highlightOn;
}
