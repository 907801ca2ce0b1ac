// Pane geometry of the 18 layout types: counts, tiling of the client area,
// and the rectangles the arrangement of each layout gives at two window
// sizes (the numbers a management client's saved pane positions rely on).
#include <gtest/gtest.h>

#include <vector>

#include "station/video/PaneLayout.h"
#include "station/video/ViewMgr.h"

namespace {

std::vector<PaneRect> Rects(int type, int width, int height)
{
    std::vector<PaneRect> rects(static_cast<size_t>(LayoutPaneCount(type)));
    ComputeLayoutRects(type, width, height, rects.data());
    return rects;
}

bool Overlap(const PaneRect& a, const PaneRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

::testing::AssertionResult SameRect(const PaneRect& actual, const PaneRect& expected)
{
    if (actual.left == expected.left && actual.top == expected.top && actual.right == expected.right &&
        actual.bottom == expected.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.left << ", " << actual.top << ", " << actual.right << ", "
                                         << actual.bottom << ") instead of (" << expected.left << ", "
                                         << expected.top << ", " << expected.right << ", " << expected.bottom << ")";
}

} // namespace

TEST(PaneLayout, PaneCountsOfEveryLayoutType)
{
    const int counts[] = {1, 4, 6, 9, 10, 13, 16, 25, 36, 49, 64, 13, 17, 4, 6, 9, 12, 48};
    for (int type = 0; type < 18; ++type)
        EXPECT_EQ(LayoutPaneCount(type), counts[type]) << type;
    for (int type : {-1, 18, 19, 1000})
        EXPECT_EQ(LayoutPaneCount(type), 0) << type;
    EXPECT_EQ(LayoutCentrePane(11), 12);
    EXPECT_EQ(LayoutCentrePane(12), 16);
    EXPECT_EQ(LayoutCentrePane(6), -1);
}

// Every layout covers the client area exactly: no gaps (the areas add up),
// no overlaps, nothing outside.
TEST(PaneLayout, EveryLayoutTilesTheClientArea)
{
    const int sizes[][2] = {{1000, 600}, {1600, 900}, {1920, 1080}, {1023, 767}};
    for (const auto& size : sizes) {
        const int w = size[0];
        const int h = size[1];
        for (int type = 0; type < 18; ++type) {
            const auto rects = Rects(type, w, h);
            long area = 0;
            for (size_t i = 0; i < rects.size(); ++i) {
                const PaneRect& r = rects[i];
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.Width() > 0 &&
                            r.Height() > 0)
                    << "type " << type << " pane " << i << " at " << w << "x" << h;
                area += long{r.Width()} * r.Height();
                for (size_t j = i + 1; j < rects.size(); ++j)
                    EXPECT_FALSE(Overlap(r, rects[j])) << "type " << type << " panes " << i << ", " << j;
            }
            EXPECT_EQ(area, long{w} * h) << "type " << type << " at " << w << "x" << h;
        }
    }
}

TEST(PaneLayout, RectanglesFollowTheArrangementOfEachLayout)
{
    struct Case {
        int type;
        int width;
        int height;
        int pane;
        PaneRect rect;
    };
    const Case cases[] = {
        {0, 1600, 900, 0, {0, 0, 1600, 900}},
        {1, 1000, 600, 3, {500, 300, 1000, 600}},
        {3, 1000, 600, 4, {333, 200, 667, 400}},
        {3, 1600, 900, 8, {1067, 600, 1600, 900}},
        // one 2 x 2 block, five small of the 3 x 3 grid
        {2, 1000, 600, 0, {0, 0, 667, 400}},
        {2, 1000, 600, 2, {667, 200, 1000, 400}},
        {2, 1000, 600, 3, {0, 400, 333, 600}},
        {2, 1600, 900, 5, {1067, 600, 1600, 900}},
        // two 2 x 2 blocks on top, two rows of four
        {4, 1000, 600, 1, {500, 0, 1000, 300}},
        {4, 1000, 600, 2, {0, 300, 250, 450}},
        {4, 1600, 900, 9, {1200, 675, 1600, 900}},
        // one 2 x 2 block top left, twelve small
        {5, 1000, 600, 0, {0, 0, 500, 300}},
        {5, 1000, 600, 2, {750, 0, 1000, 150}},
        {5, 1000, 600, 3, {500, 150, 750, 300}},
        {5, 1000, 600, 5, {0, 300, 250, 450}},
        {5, 1600, 900, 12, {1200, 675, 1600, 900}},
        // grids whose steps do not divide the side
        {8, 1600, 900, 7, {267, 150, 533, 300}},
        {9, 1000, 600, 8, {143, 86, 286, 171}},
        {9, 1600, 900, 48, {1371, 771, 1600, 900}},
        {10, 1600, 900, 9, {200, 113, 400, 225}},
        {10, 1600, 900, 63, {1400, 788, 1600, 900}},
        {7, 1000, 600, 24, {800, 480, 1000, 600}},
        // twelve small around a 2 x 2 centre (pane 12)
        {11, 1000, 600, 4, {0, 150, 250, 300}},
        {11, 1000, 600, 5, {0, 300, 250, 450}},
        {11, 1000, 600, 6, {750, 150, 1000, 300}},
        {11, 1000, 600, 8, {0, 450, 250, 600}},
        {11, 1000, 600, 12, {250, 150, 750, 450}},
        // sixteen small around a 3 x 3 centre (pane 16)
        {12, 1000, 600, 16, {200, 120, 800, 480}},
        {12, 1000, 600, 10, {800, 360, 1000, 480}},
        {12, 1000, 600, 5, {0, 120, 200, 240}},
        {12, 1000, 600, 11, {0, 480, 200, 600}},
        {12, 1600, 900, 16, {320, 180, 1280, 720}},
        // one large left pane, three stacked on the right
        {13, 1600, 900, 0, {0, 0, 1200, 900}},
        {13, 1600, 900, 1, {1200, 0, 1600, 300}},
        {13, 1600, 900, 3, {1200, 600, 1600, 900}},
        {13, 1000, 600, 2, {750, 200, 1000, 400}},
        // two large on top, four below
        {14, 1600, 900, 0, {0, 0, 800, 600}},
        {14, 1600, 900, 1, {800, 0, 1600, 600}},
        {14, 1600, 900, 2, {0, 600, 400, 900}},
        {14, 1000, 600, 5, {750, 400, 1000, 600}},
        // one large top centre, two small on each side, four below
        {15, 1600, 900, 0, {400, 0, 1200, 600}},
        {15, 1600, 900, 1, {0, 0, 400, 300}},
        {15, 1600, 900, 2, {0, 300, 400, 600}},
        {15, 1600, 900, 3, {1200, 0, 1600, 300}},
        {15, 1600, 900, 4, {1200, 300, 1600, 600}},
        {15, 1600, 900, 5, {0, 600, 400, 900}},
        {15, 1000, 600, 8, {750, 400, 1000, 600}},
        // 4 columns x 3 rows, 8 columns x 6 rows
        {16, 1000, 600, 5, {250, 200, 500, 400}},
        {16, 1600, 900, 11, {1200, 600, 1600, 900}},
        {17, 1600, 900, 9, {200, 150, 400, 300}},
        {17, 1000, 600, 47, {875, 500, 1000, 600}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameRect(Rects(c.type, c.width, c.height)[static_cast<size_t>(c.pane)], c.rect))
            << "type " << c.type << " pane " << c.pane << " at " << c.width << "x" << c.height;
}

TEST(PaneLayout, CornerBoxSitsInTheBottomRightOfThePane)
{
    EXPECT_TRUE(SameRect(PaneCornerBox({0, 0, 1000, 600}), {900, 540, 990, 594}));
    EXPECT_TRUE(SameRect(PaneCornerBox({333, 200, 667, 400}), {634, 380, 664, 398}));
}

// The view manager keeps every layout's rectangles for its window size and
// answers hit tests from the displayed layout.
TEST(PaneLayout, ViewManagerRecomputesOnlyForANewUsableSize)
{
    CViewMgr view;
    ASSERT_EQ(view.LayoutPanes(1000, 600), 1);
    view.SetLayout(3);
    const PaneRect* pane4 = view.GetPaneRectPointer(0, 4, nullptr);
    ASSERT_NE(pane4, nullptr);
    EXPECT_TRUE(SameRect(*pane4, {333, 200, 667, 400}));

    EXPECT_EQ(view.LayoutPanes(0, 600), 0);
    EXPECT_EQ(view.LayoutPanes(1000, -1), 0);
    EXPECT_TRUE(SameRect(*pane4, {333, 200, 667, 400}));
    EXPECT_EQ(view.LayoutPanes(1000, 600), 1);

    ASSERT_EQ(view.LayoutPanes(1600, 900), 1);
    EXPECT_EQ(view.GetPaneRectPointer(0, 4, nullptr), pane4) << "the arrays never move";
    EXPECT_TRUE(SameRect(*pane4, {533, 300, 1067, 600}));
    EXPECT_EQ(view.GetPaneRectPointer(0, 9, nullptr), nullptr);
}

TEST(PaneLayout, HitTestsFindThePaneUnderThePoint)
{
    CViewMgr view;
    view.LayoutPanes(1000, 600);
    struct Case {
        int layout;
        int x;
        int y;
        int pane;
    };
    const Case cases[] = {
        {3, 0, 0, 0},       {3, 332, 199, 0},   {3, 333, 200, 4},  {3, 666, 399, 4}, {3, 667, 400, 8},
        {3, 999, 599, 8},   {3, 1000, 599, -1}, {3, -1, 10, -1},   {3, 10, 600, -1}, {11, 500, 300, 12},
        {11, 249, 300, 5},  {12, 500, 300, 16}, {13, 749, 0, 0},   {13, 750, 0, 1},  {0, 999, 599, 0},
    };
    for (const Case& c : cases) {
        view.SetLayout(c.layout);
        EXPECT_EQ(view.GetPaneAt(c.x, c.y), c.pane) << "layout " << c.layout << " at " << c.x << ", " << c.y;
    }
}
