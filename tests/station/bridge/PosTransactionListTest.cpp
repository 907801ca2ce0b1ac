/*
 * Checks CPosTransactionList. It keeps one record per camera, scrolls long texts a line per second
 * through GetDisplayRect under a ManualClock source, places custom rectangles in thousandths of
 * the pane, and has Expire clear completed texts after their timeout.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "station/bridge/PosTransactionList.h"
#include "tests/station/bridge/ManualClock.h"

namespace {

// lineCount comes from CountPosLines, so the list sees the same count the text would give.
PosTransactionInfo Record(uint64_t cameraId, const std::string& text)
{
    PosTransactionInfo record;
    record.cameraId = cameraId;
    record.text = text;
    record.lineCount = CountPosLines(text);
    return record;
}

} // namespace

TEST(PosTransactionList, OneRecordPerCameraTheLastOneWins)
{
    CPosTransactionList list;
    list.Store(Record(5, "first"));
    list.Store(Record(6, "other"));
    PosTransactionInfo second = Record(5, "second");
    // These two fields differ from the first record, to show Store replaces the whole record.
    second.scrollStarted = 0;
    second.posId = 9;
    list.Store(second);
    EXPECT_EQ(list.Size(), 2u);
    PosTransactionInfo got;
    ASSERT_TRUE(list.Get(5, got));
    EXPECT_EQ(got.text, "second");
    EXPECT_EQ(got.posId, 9u);
    EXPECT_FALSE(list.Get(7, got));
}

TEST(PosTransactionList, ScrollingCyclesOneLinePerStepAndRestartsEveryMinute)
{
    ManualClock clock;
    CPosTransactionList list(clock.Source());
    // With 6 lines and 4 visible, the first line runs 0 to 6 and then wraps, a cycle of 7. At 59 s
    // that is 59 % 7 = 3. At 60 s the cycle restarts at 0, and 121 s is one second into a new
    // minute, giving 1.
    list.Store(Record(1, "1\r\n2\r\n3\r\n4\r\n5\r\n6"));  // 6 lines
    // Pane 0..100 high, text origin at the top, 25 pixels a line: 4 visible.
    const auto firstLineAt = [&](int64_t seconds) {
        clock.SetSeconds(seconds);
        PosRect rect{0, 0, 200, 100};
        PosPoint origin{0, 0};
        int first = -1;
        int scrolling = -1;
        EXPECT_TRUE(list.GetDisplayRect(1, first, scrolling, rect, origin, 25));
        EXPECT_EQ(scrolling, 0);
        return first;
    };
    std::vector<int> seen;
    for (int64_t s = 0; s <= 8; ++s)
        seen.push_back(firstLineAt(s));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 0, 1}));
    EXPECT_EQ(firstLineAt(59), 59 % 7);
    EXPECT_EQ(firstLineAt(60), 0);
    EXPECT_EQ(firstLineAt(121), 1);

    // A text that fits does not scroll.
    list.Store(Record(2, "a\r\nb"));
    PosRect rect{0, 0, 200, 100};
    PosPoint origin{0, 0};
    int first = -1;
    int scrolling = -1;
    clock.SetSeconds(500);
    EXPECT_TRUE(list.GetDisplayRect(2, first, scrolling, rect, origin, 25));
    EXPECT_EQ(first, 0);
    PosTransactionInfo got;
    ASSERT_TRUE(list.Get(2, got));
    // A text that fits never starts scrolling, so scrollStarted stays 0.
    EXPECT_EQ(got.scrollStarted, 0);
    // No record, or no usable line height.
    EXPECT_FALSE(list.GetDisplayRect(3, first, scrolling, rect, origin, 25));
    // A line height of 0 is rejected even though the record exists.
    EXPECT_FALSE(list.GetDisplayRect(2, first, scrolling, rect, origin, 0));
}

TEST(PosTransactionList, OwnRectangleInThousandthsOfThePane)
{
    CPosTransactionList list;
    PosTransactionInfo record = Record(1, "x");
    record.useDefaultRect = 0;
    record.left = 100;
    record.top = 500;
    record.right = 999;
    record.bottom = 1000;
    list.Store(record);
    // Left is 100 * 100 / 1000 = 10, plus 10, giving 20. Bottom 1000 maps to the full 203 high,
    // plus 20, giving 223. The origin moves to the new top-left corner.
    PosRect rect{10, 20, 110, 223};  // 100 wide, 203 high
    PosPoint origin{1, 2};
    int first = -1;
    int scrolling = -1;
    ASSERT_TRUE(list.GetDisplayRect(1, first, scrolling, rect, origin, 10));
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.top, 121);     // 500 * 203 / 1000 = 101 (truncated) + 20
    EXPECT_EQ(rect.right, 109);   // 999 * 100 / 1000 = 99 + 10
    EXPECT_EQ(rect.bottom, 223);
    EXPECT_EQ(origin.x, 20);
    EXPECT_EQ(origin.y, 121);

    // The default rectangle leaves both as given.
    list.Store(Record(2, "x"));
    PosRect pane{10, 20, 110, 223};
    PosPoint start{1, 2};
    ASSERT_TRUE(list.GetDisplayRect(2, first, scrolling, pane, start, 10));
    EXPECT_EQ(pane.left, 10);
    EXPECT_EQ(start.y, 2);
}

TEST(PosTransactionList, CompletedTextExpiresAfterItsTimeout)
{
    ManualClock clock;
    CPosTransactionList list(clock.Source());
    PosTransactionInfo done = Record(1, "receipt");
    done.complete = 1;
    done.displayTimeout = 10;
    done.completionTime = clock.Now();
    list.Store(done);
    PosTransactionInfo open = Record(2, "open");  // not complete
    open.displayTimeout = 10;
    open.completionTime = clock.Now();
    list.Store(open);
    PosTransactionInfo never = Record(3, "never");  // time-out 0
    never.complete = 1;
    never.completionTime = clock.Now();
    list.Store(never);

    PosTransactionInfo got;
    // At exactly the timeout the text stays. One more second clears it, but the record remains, so
    // Size is still 3. The open record and the one with timeout 0 are never cleared.
    clock.AddSeconds(10);
    list.Expire();
    ASSERT_TRUE(list.Get(1, got));
    EXPECT_EQ(got.text, "receipt");
    clock.AddSeconds(1);
    list.Expire();
    ASSERT_TRUE(list.Get(1, got));
    EXPECT_EQ(got.text, "");
    ASSERT_TRUE(list.Get(2, got));
    EXPECT_EQ(got.text, "open");
    clock.AddSeconds(100000);
    list.Expire();
    ASSERT_TRUE(list.Get(3, got));
    EXPECT_EQ(got.text, "never");
    EXPECT_EQ(list.Size(), 3u);
}
