// The channel event store: record types, texts and on-going messages per key
// pair, and the screen-window notices of message events.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "station/video/ChannelEventStore.h"

namespace {

struct Notices {
    // Every (wParam, lParam) pair the store posts through its notify sink, in order.
    std::vector<std::pair<uintptr_t, intptr_t>> posted;
    CChannelEventStore::Notify Sink()
    {
        // The lambda captures this. In the tests Notices is declared before the store, so it
        // outlives the store.
        return [this](uintptr_t wParam, intptr_t lParam) { posted.emplace_back(wParam, lParam); };
    }
};

// Wraps OnChannelEvent with defaults: no highlight, no values and zeroed extras.
void Event(CChannelEventStore& store, int code, bool on, const std::string& text, uint32_t first, uint32_t second,
           bool highlight = false, std::vector<uint32_t> values = {}, std::array<int, 3> extra = {})
{
    store.OnChannelEvent(code, on, text, first, second, highlight, values, extra);
}

} // namespace

TEST(ChannelEventStore, EmptyStoreAnswersTheDefaults)
{
    CChannelEventStore store;
    // A pair with no events gives 500 for any index, including -1.
    for (int index : {0, 1, 2, -1})
        EXPECT_EQ(store.GetRecordType(3, 4, index), 500);
    std::string text = "unchanged";
    std::vector<uint32_t> values;
    int zero = 7;
    int extra[3] = {1, 2, 3};
    // An empty store returns false and sets zero to 0, but leaves text alone.
    EXPECT_FALSE(store.PeekChannelMessage(3, 4, text, values, zero, extra));
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(text, "unchanged");
}

TEST(ChannelEventStore, RecordTypesAreKeptPerPairAndIndex)
{
    CChannelEventStore store;
    // The text starts with the record index: "1" sets index 1 and leaves index 0 at 500. Below, "0
    // extra words" still sets index 0.
    Event(store, 503, true, "1", 7, 9);
    EXPECT_EQ(store.GetRecordType(7, 9, 0), 500);
    EXPECT_EQ(store.GetRecordType(7, 9, 1), 503);
    Event(store, 505, true, "0 extra words", 7, 9);
    EXPECT_EQ(store.GetRecordType(7, 9, 0), 505);
    EXPECT_EQ(store.GetRecordType(7, 9, 1), 503);
    // Only indexes 0 and 1 exist; an event naming another changes nothing.
    Event(store, 504, true, "2", 7, 9);
    // Index 2 does not even create an entry for a new pair: (8, 9) still answers 500.
    Event(store, 504, true, "2", 8, 9);
    EXPECT_EQ(store.GetRecordType(7, 9, 0), 505);
    EXPECT_EQ(store.GetRecordType(8, 9, 0), 500);
    EXPECT_EQ(store.GetRecordType(7, 10, 1), 500);
}

TEST(ChannelEventStore, MessagesOfOnePairFoldEqualTextsAndJoinForTheScreen)
{
    Notices notices;
    CChannelEventStore store(notices.Sink());
    // Four messages on one pair: the two "Alarm" events fold into one, so the join keeps arrival
    // order without repeats. The values and extras read back are those of "Door", the last message
    // added.
    Event(store, 1, true, "Alarm", 0x10002, 0x30004, false, {1, 2}, {5, 6, 7});
    Event(store, 1, true, "Alarm", 0x10002, 0x30004);
    Event(store, 2, true, "Motion", 0x10002, 0x30004);
    Event(store, 3, true, "Door", 0x10002, 0x30004, false, {9}, {4, 5, 6});

    std::string text;
    std::vector<uint32_t> values;
    int zero = 1;
    int extra[3] = {};
    ASSERT_TRUE(store.PeekChannelMessage(0x10002, 0x30004, text, values, zero, extra));
    EXPECT_EQ(text, "Alarm, Motion, Door");
    EXPECT_EQ(values, std::vector<uint32_t>{9});
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(extra[0], 4);
    EXPECT_EQ(extra[2], 6);
    ASSERT_TRUE(store.PeekChannelMessage(0x10002, 0x30004, text, values, zero, extra)) << "peeking keeps them";

    // The notice carries the on flag and the keys' low 16 bits, second high.
    ASSERT_EQ(notices.posted.size(), 4u);
    EXPECT_EQ(notices.posted[0].first, 1u);
    EXPECT_EQ(notices.posted[0].second, 0x00040002);

    // All three are switched off with code 1, although "Motion" and "Door" arrived as codes 2 and
    // 3. They still go, matched by text and pair.
    for (const char* gone : {"Alarm", "Motion", "Door"})
        Event(store, 1, false, gone, 0x10002, 0x30004);
    EXPECT_FALSE(store.PeekChannelMessage(0x10002, 0x30004, text, values, zero, extra));
    EXPECT_EQ(notices.posted.back().first, 0u);
}

TEST(ChannelEventStore, HighlightsMoveTheMarkWithoutNotice)
{
    Notices notices;
    CChannelEventStore store(notices.Sink());
    uint32_t first = 0;
    uint32_t second = 0;
    // A highlight event only moves the mark to its pair. Switching it off clears the mark to ~0u,
    // posts no notice and leaves no message to peek.
    Event(store, 9, true, "x", 2, 3, true);
    EXPECT_TRUE(store.GetHighlight(first, second));
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(second, 3u);
    Event(store, 9, false, "x", 2, 3, true);
    EXPECT_FALSE(store.GetHighlight(first, second));
    EXPECT_EQ(first, ~0u);
    EXPECT_TRUE(notices.posted.empty());
    std::string text;
    std::vector<uint32_t> values;
    int zero = 0;
    EXPECT_FALSE(store.PeekChannelMessage(2, 3, text, values, zero, nullptr)) << "a highlight is no message";
}

TEST(ChannelEventStore, TextsAreSetAndRemoved)
{
    CChannelEventStore store;
    std::string text;
    // Code 60 keeps one text per pair: a later text replaces the earlier one, and an off event
    // removes it even with empty text.
    Event(store, 60, true, "Entrance", 1, 2);
    Event(store, 60, true, "Exit", 1, 2);
    ASSERT_TRUE(store.GetText(1, 2, text));
    EXPECT_EQ(text, "Exit");
    Event(store, 60, false, "", 1, 2);
    EXPECT_FALSE(store.GetText(1, 2, text));
}

TEST(ChannelEventStore, JoinedTextIsCutForTheCaption)
{
    // A trailing ", " is trimmed. Five 14-character texts would join to 78 characters; the caption
    // keeps 46, which is three texts and two separators.
    std::vector<ChannelMessage> messages(1);
    messages[0].text = "Alarm, ";
    EXPECT_EQ(JoinChannelMessageTexts(messages), "Alarm");
    messages.assign(5, {});
    for (auto& message : messages)
        message.text = "Intrusion zone";
    const std::string joined = JoinChannelMessageTexts(messages);
    EXPECT_EQ(joined.size(), 46u);
    EXPECT_EQ(joined, std::string("Intrusion zone, Intrusion zone, Intrusion zone").substr(0, 46));
    EXPECT_EQ(JoinChannelMessageTexts({}), "");
}
