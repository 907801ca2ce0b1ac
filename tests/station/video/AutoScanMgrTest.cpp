// The auto-scan's steps: paging through the list, cycling the single pane of
// layout 0 and the centre pane of the ring layouts.
#include <gtest/gtest.h>

#include <vector>

#include "station/video/AutoScanMgr.h"

namespace {

// `steps` successive steps over entries that start as `initial`; each step
// sees the entries the previous one left.
std::vector<std::vector<int>> Steps(int layout, const std::vector<int>& ids, std::vector<int> initial, int steps)
{
    // The same vector is passed to every step, so each step starts from what the last one wrote. A
    // snapshot is kept after each step.
    AutoScanMgr scan;
    scan.Configure(static_cast<int>(ids.size()), layout, ids.data());
    std::vector<std::vector<int>> results;
    for (int i = 0; i < steps; ++i) {
        // Every step here is expected to return 1, including steps over an empty list.
        EXPECT_EQ(scan.Step(initial.data()), 1);
        results.push_back(initial);
    }
    return results;
}

// Picks one entry index out of every step, to follow a single pane over time.
std::vector<int> Column(const std::vector<std::vector<int>>& steps, size_t entry)
{
    std::vector<int> column;
    for (const auto& step : steps)
        column.push_back(step[entry]);
    return column;
}

} // namespace

TEST(AutoScanMgr, PagesThroughTheListPaddingTheLastPage)
{
    const std::vector<int> ids = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Layout 1 with four entries shows ten ids as 1–4, 5–8, then 9 and 10 padded with -1, and then
    // wraps to the first page.
    const auto steps = Steps(1, ids, std::vector<int>(4, 0), 4);
    EXPECT_EQ(steps[0], (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(steps[1], (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(steps[2], (std::vector<int>{9, 10, -1, -1}));
    EXPECT_EQ(steps[3], (std::vector<int>{1, 2, 3, 4}));

    // A list shorter than one page gives the same padded page at every step.
    const auto shortList = Steps(1, {1, 2}, std::vector<int>(4, 0), 3);
    for (const auto& step : shortList)
        EXPECT_EQ(step, (std::vector<int>{1, 2, -1, -1}));

    // A list that fills whole pages starts again right after the last one.
    const auto whole = Steps(1, {1, 2, 3, 4, 5, 6, 7, 8}, std::vector<int>(4, 0), 3);
    EXPECT_EQ(whole[2], (std::vector<int>{1, 2, 3, 4}));
}

TEST(AutoScanMgr, SinglePaneAndCentrePaneCycleOneIdAtATime)
{
    // Layout 0 writes a single entry and steps through the ids one at a time, wrapping: 3, 4, 3,
    // 4, 3.
    EXPECT_EQ(Column(Steps(0, {3, 4}, {0}, 5), 0), (std::vector<int>{3, 4, 3, 4, 3}));

    // Layout 11 with 13 entries changes only index 12. Every other entry keeps its 9. Layout 12
    // does the same at index 16 of 17.
    const auto ring = Steps(11, {5, 6, 7}, std::vector<int>(13, 9), 4);
    EXPECT_EQ(Column(ring, 12), (std::vector<int>{5, 6, 7, 5}));
    for (const auto& step : ring)
        for (size_t pane = 0; pane < 12; ++pane)
            EXPECT_EQ(step[pane], 9) << "pane " << pane << " is not the centre";

    EXPECT_EQ(Column(Steps(12, {8, 9}, std::vector<int>(17, 0), 3), 16), (std::vector<int>{8, 9, 8}));
}

TEST(AutoScanMgr, EmptyListKeepsSingleAndCentreEntriesAndEmptiesPages)
{
    // With no ids, the single and centre entries keep their old value of 42, but a paged layout is
    // filled with -1.
    EXPECT_EQ(Steps(0, {}, {42}, 1)[0], std::vector<int>{42});
    EXPECT_EQ(Steps(11, {}, std::vector<int>(13, 42), 1)[0], std::vector<int>(13, 42));
    EXPECT_EQ(Steps(1, {}, std::vector<int>(4, 42), 1)[0], std::vector<int>(4, -1));
}

TEST(AutoScanMgr, ConfigureRestartsAtTheFirstEntry)
{
    AutoScanMgr scan;
    const int ids[] = {1, 2, 3, 4, 5, 6};
    scan.Configure(6, 1, ids);
    std::vector<int> entries(4, 0);
    scan.Step(entries.data());
    // One step over a four-entry page moves the position to 4. Configure resets it to 0, so the
    // next step starts again at id 1.
    EXPECT_EQ(scan.Position(), 4);
    scan.Configure(6, 1, ids);
    EXPECT_EQ(scan.Position(), 0);
    scan.Step(entries.data());
    EXPECT_EQ(entries, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(scan.LayoutType(), 1);
}
