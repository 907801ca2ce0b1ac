/*
 * Tests the station's monitor geometry helpers: the order SortMonitors gives monitors as the
 * system lists them, the centred, even-aligned rectangles ComputeScreenRects derives per aspect
 * ratio, AlignRectEven alone, and where ComputeStripPlaces puts the sliding strip on a monitor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/app/DisplayGeometry.h"

namespace {

// Right and bottom are one past the last pixel, so Monitor(0, 0) spans 0..1920 by 0..1080.
XaRect Monitor(int left, int top, int width = 1920, int height = 1080)
{
    return {left, top, left + width, top + height};
}

// Sorted entries are mapped back to input indexes by their top-left corner, so each case gives its
// monitors distinct corners.
std::vector<int> OrderOf(std::vector<MonitorEntry> monitors)
{
    std::vector<MonitorEntry> sorted = monitors;
    SortMonitors(sorted);
    std::vector<int> order;
    for (const MonitorEntry& entry : sorted)
        for (size_t i = 0; i < monitors.size(); ++i)
            if (entry.rect.left == monitors[i].rect.left && entry.rect.top == monitors[i].rect.top)
                order.push_back(static_cast<int>(i));
    return order;
}

// The position in the sorted list is the monitor number everywhere in the
// station; 0 is always the primary.
TEST(DisplayGeometry, MonitorOrder)
{
    struct Case {
        const char* name;
        std::vector<MonitorEntry> monitors; // as the system lists them
        std::vector<int> expected;          // indexes into `monitors`, in station order
    } cases[] = {
        {"one monitor", {{Monitor(0, 0), true}}, {0}},
        {"primary on the right of two", {{Monitor(-1920, 0), false}, {Monitor(0, 0), true}}, {1, 0}},
        {"primary in the middle of three",
         {{Monitor(1920, 0), false}, {Monitor(0, 0), true}, {Monitor(-1920, 0), false}},
         {1, 2, 0}},
        {"primary on the right of three",
         {{Monitor(-3840, 0), false}, {Monitor(-1920, 0), false}, {Monitor(0, 0), true}},
         {2, 1, 0}},
        {"primary on the left, two below each other",
         {{Monitor(1920, 1080), false}, {Monitor(0, 0), true}, {Monitor(1920, 0), false}},
         {1, 2, 0}},
        {"no primary: left as listed", {{Monitor(1920, 0), false}, {Monitor(0, 0), false}}, {0, 1}},
        {"a monitor without information: left as listed",
         {{Monitor(1920, 0), false, false}, {Monitor(0, 0), true}},
         {0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrderOf(c.monitors), c.expected) << c.name;
}

TEST(DisplayGeometry, ScreenRectanglesAreCentredAndEven)
{
    // At 1080 rows, 4:3 is 1440 wide, centred at (1920 - 1440) / 2 = 240. Right and bottom come
    // out at 1678 and 1078, two short of 1680 and 1080.
    const ScreenRects fullHd = ComputeScreenRects(1920, 1080);
    EXPECT_EQ(fullHd.ratio4x3.left, 240);
    EXPECT_EQ(fullHd.ratio4x3.top, 0);
    EXPECT_EQ(fullHd.ratio4x3.right, 1678);
    EXPECT_EQ(fullHd.ratio4x3.bottom, 1078);
    EXPECT_EQ(fullHd.ratio16x9.right, 1918);
    EXPECT_EQ(fullHd.ratio16x9.bottom, 1078);
    EXPECT_EQ(fullHd.full.right, 1918);

    // At 1280 wide, 4:3 is 960 rows, centred at (1024 - 960) / 2 = 32, with the bottom at 990, two
    // short of 992.
    const ScreenRects sxga = ComputeScreenRects(1280, 1024);
    EXPECT_EQ(sxga.ratio4x3.left, 0);
    EXPECT_EQ(sxga.ratio4x3.top, 32);
    EXPECT_EQ(sxga.ratio4x3.right, 1278);
    EXPECT_EQ(sxga.ratio4x3.bottom, 990);

    // The odd top 5 rises to 6 and the odd right 7 drops to 6, while the odd left -3 and bottom -9
    // are kept.
    const XaRect aligned = AlignRectEven({-3, 5, 7, -9});
    EXPECT_EQ(aligned.left, -3);
    EXPECT_EQ(aligned.top, 6);
    EXPECT_EQ(aligned.right, 6);
    EXPECT_EQ(aligned.bottom, -9);
}

// The strip shows when the pointer is within the bottom 11 rows and starts
// to slide 10 pixels above its top edge.
TEST(DisplayGeometry, StripPlaces)
{
    // The panel ends at the monitor's last column, 1920 + 1919 = 3839, minus its width 245. The
    // hide line is the panel top 1015 less 10, which is 1005.
    const StripPlaces places = ComputeStripPlaces(Monitor(1920, 0), 245, 64);
    EXPECT_EQ(places.panelX, 1920 + 1919 - 245);
    EXPECT_EQ(places.panelY, 1079 - 64);
    EXPECT_EQ(places.showLine, 1069);
    EXPECT_EQ(places.hideLine, 1079 - 64 - 10);
    EXPECT_EQ(places.slideEnd, 1079);
}

} // namespace
