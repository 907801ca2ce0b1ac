// The layout wrapper's operations: index and type rules in one table, the
// sorts, ResetItem, IsSameLayout, the value texts and the local id counter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/LocalId.h"

namespace {

// A layout with one item of each type 0 to 9 at index = type (8 is no type
// of its own and stands for "any other").
CLayoutWrapper EveryType()
{
    // AddItem takes the type, row, column and two extents; using row = type puts each item on its
    // own row.
    CLayoutWrapper layout;
    for (int type = 0; type <= 9; ++type)
        layout.AddItem(type, type, 0, 1, 1);
    return layout;
}

// For each operation, every index from -1 to 10 is tried on a fresh ten-item layout. The call must
// succeed exactly when the index is 0 to 9 and the item's type is listed, or the list is empty.
TEST(LayoutWrapper, IndexAndTypeRulesOfEveryItemOperation)
{
    using Operation = std::function<bool(CLayoutWrapper&, int index)>;
    struct Case {
        const char* name;
        std::vector<int> types; // the item types it works on; empty: every type
        Operation operation;
    };
    // The SetItemEMapZoom case captures center by reference, so it must outlive the table.
    const double center[2] = {0.25, 0.75};
    // GetItemDisplayOptions and GetItemMobileDevices take any type, while SetItemDisplayOptions
    // takes only types 1 and 6 and SetItemMobileDevices only type 9. The popup flags, and
    // ParseItemValue and FormatItemValue with selector 0, also take any type.
    const std::vector<Case> cases{
        {"GetItemPosition", {}, [](auto& l, int i) { SLayoutItemPosition p; return l.GetItemPosition(i, &p); }},
        {"GetItemOrder", {}, [](auto& l, int i) { int o = 0; return l.GetItemOrder(i, &o); }},
        {"GetItemPtzValues", {1, 2, 3, 6}, [](auto& l, int i) { SDigitalPTZ p; return l.GetItemPtzValues(i, &p); }},
        {"SetItemPtzValues", {1, 2, 3, 6}, [](auto& l, int i) { return l.SetItemPtzValues(i, {1, 2, 3}); }},
        {"GetItemPanoramaEyeRotation", {3},
         [](auto& l, int i) { double h = 0, v = 0; return l.GetItemPanoramaEyeRotation(i, &h, &v); }},
        {"SetItemPanoramaEyeRotation", {3}, [](auto& l, int i) { return l.SetItemPanoramaEyeRotation(i, 1, 2); }},
        {"GetItemFishEyeParameter", {1, 6},
         [](auto& l, int i) { FishEyeParameter f; return l.GetItemFishEyeParameter(i, &f); }},
        {"SetItemFishEyeParameter", {1, 6}, [](auto& l, int i) { return l.SetItemFishEyeParameter(i, {}); }},
        {"GetItemCameraSourceInfo", {1, 6},
         [](auto& l, int i) { SLayoutCameraSource s; return l.GetItemCameraSourceInfo(i, 0, &s); }},
        {"SetItemCameraSourceInfo", {1, 6}, [](auto& l, int i) { return l.SetItemCameraSourceInfo(i, 0, {}); }},
        {"GetItemEMapIndicatorId", {4}, [](auto& l, int i) { uint64_t id; return l.GetItemEMapIndicatorId(i, &id); }},
        {"SetItemEMapIndicatorId", {4}, [](auto& l, int i) { return l.SetItemEMapIndicatorId(i, 5); }},
        {"GetItemEMapZoom", {4}, [](auto& l, int i) { double z, c[2]; return l.GetItemEMapZoom(i, &z, c); }},
        {"SetItemEMapZoom", {4}, [&center](auto& l, int i) { return l.SetItemEMapZoom(i, 2, center); }},
        {"GetItemPanoramaId", {3}, [](auto& l, int i) { uint64_t id; return l.GetItemPanoramaId(i, &id); }},
        {"SetItemPanoramaId", {3}, [](auto& l, int i) { return l.SetItemPanoramaId(i, 5); }},
        {"GetItemIODevice", {5}, [](auto& l, int i) { uint64_t s, d; return l.GetItemIODevice(i, &s, &d); }},
        {"SetItemIODevice", {5}, [](auto& l, int i) { return l.SetItemIODevice(i, 1, 2); }},
        {"GetItemMetadataNode", {6}, [](auto& l, int i) { uint64_t s, d; return l.GetItemMetadataNode(i, &s, &d); }},
        {"SetItemMetadataNode", {6}, [](auto& l, int i) { return l.SetItemMetadataNode(i, 1, 2); }},
        {"GetItemFixedRatio", {1, 6}, [](auto& l, int i) { bool b; return l.GetItemFixedRatio(i, &b); }},
        {"SetItemFixedRatio", {1, 6}, [](auto& l, int i) { return l.SetItemFixedRatio(i, true); }},
        {"GetItemDisplayOptions", {}, [](auto& l, int i) { LayoutDisplayOptions o; return l.GetItemDisplayOptions(i, &o); }},
        {"SetItemDisplayOptions", {1, 6}, [](auto& l, int i) { return l.SetItemDisplayOptions(i, {}); }},
        {"GetItemMobileDevices", {}, [](auto& l, int i) { LayoutMobileDevices m; return l.GetItemMobileDevices(i, &m); }},
        {"SetItemMobileDevices", {9}, [](auto& l, int i) { return l.SetItemMobileDevices(i, {{1, 2}}); }},
        {"GetItemVideoPopupable", {}, [](auto& l, int i) { bool b; return l.GetItemVideoPopupable(i, &b); }},
        {"SetItemVideoPopuping", {}, [](auto& l, int i) { return l.SetItemVideoPopuping(i, true); }},
        {"SetItemVideoPopupToSingle", {}, [](auto& l, int i) { return l.SetItemVideoPopupToSingle(i, true); }},
        {"IsItemPlaced", {}, [](auto& l, int i) { bool b; return l.IsItemPlaced(i, &b); }},
        {"SetItemType", {}, [](auto& l, int i) { return l.SetItemType(i, l.GetItemType(i)); }},
        {"SetItemOrder", {}, [](auto& l, int i) { return l.SetItemOrder(i, 4); }},
        {"SetItemPosition", {}, [](auto& l, int i) { return l.SetItemPosition(i, {i, 0, 1, 1}); }},
        {"ParseItemValue", {}, [](auto& l, int i) { return l.ParseItemValue(0, i, "5"); }},
        {"FormatItemValue", {}, [](auto& l, int i) { std::string t; return l.FormatItemValue(0, i, &t); }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh layout, since setters such as SetItemOrder and
        // SetItemPosition change the items, and one case must not change what the next one sees.
        CLayoutWrapper layout = EveryType();
        for (int index = -1; index <= 10; ++index) {
            // GetItemType returns -1 at indices -1 and 10, a type no list holds.
            const int type = layout.GetItemType(index);
            const bool valid = index >= 0 && index < 10;
            const bool typed = c.types.empty() || std::find(c.types.begin(), c.types.end(), type) != c.types.end();
            EXPECT_EQ(c.operation(layout, index), valid && typed) << c.name << " at index " << index;
        }
    }
}

TEST(LayoutWrapper, AddItemHiddenItemsAndPlacedCount)
{
    CLayoutWrapper layout;
    // A negative type is refused with -1 and adds no item.
    EXPECT_EQ(layout.AddItem(-1, 0, 0, 1, 1), -1);
    EXPECT_EQ(layout.GetItemCount(), 0);
    // Zero extents add the item but leave it unplaced: it counts in GetItemCount, not in
    // GetPlacedItemCount.
    EXPECT_EQ(layout.AddItem(0, 0, 0, 0, 0), 0);
    EXPECT_EQ(layout.AddItem(1, 0, 0, 1, 1), 1);
    EXPECT_EQ(layout.GetItemCount(), 2);
    EXPECT_EQ(layout.GetPlacedItemCount(), 1);
    bool placed = true;
    ASSERT_TRUE(layout.IsItemPlaced(0, &placed));
    EXPECT_FALSE(placed);
    // Giving the hidden item nonzero extents places it; setting item 1 to zero extents unplaces it
    // again.
    ASSERT_TRUE(layout.SetItemPosition(0, {2, 3, 1, 1}));
    EXPECT_EQ(layout.GetPlacedItemCount(), 2);
    ASSERT_TRUE(layout.SetItemPosition(1, {0, 0, 0, 0}));
    EXPECT_EQ(layout.GetPlacedItemCount(), 1);
    // Past the end or below zero, GetItemType returns -1.
    EXPECT_EQ(layout.GetItemType(2), -1);
    EXPECT_EQ(layout.GetItemType(-1), -1);
}

// Reads the (row, column) of each item in index order.
std::vector<std::pair<int, int>> Places(const CLayoutWrapper& layout)
{
    std::vector<std::pair<int, int>> places;
    for (int i = 0; i < layout.GetItemCount(); ++i) {
        SLayoutItemPosition position;
        layout.GetItemPosition(i, &position);
        places.emplace_back(position.row, position.col);
    }
    return places;
}

TEST(LayoutWrapper, SortsByRowThenColumn)
{
    CLayoutWrapper layout;
    // The items start at (1,1), (0,0), a hidden one at (0,0), and (0,1).
    layout.AddItem(0, 1, 1, 1, 1);
    layout.AddItem(0, 0, 0, 1, 1);
    layout.AddItem(0, 0, 0, 0, 0); // hidden
    layout.AddItem(0, 0, 1, 1, 1);
    CLayoutWrapper placedOnly = layout;
    placedOnly.SortPlacedItems();
    // SortPlacedItems leaves the hidden item at index 2, still unplaced.
    EXPECT_EQ(Places(placedOnly), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {0, 0}, {0, 1}}));
    bool placed = true;
    placedOnly.IsItemPlaced(2, &placed);
    EXPECT_FALSE(placed);

    // SortItems orders all four by row, then column, the hidden item included.
    layout.SortItems();
    EXPECT_EQ(Places(layout), (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, 1}, {1, 1}}));

    // Many items on few cells: the sort stays within its range.
    CLayoutWrapper crowded;
    for (int i = 0; i < 200; ++i)
        crowded.AddItem(0, (i * 7) % 3, 0, 1, 1);
    crowded.SortItems();
    const auto places = Places(crowded);
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
}

TEST(LayoutWrapper, ResetItemKeepsThePlaceAndTwoPopupFlags)
{
    CLayoutWrapper layout;
    // Adds a type-1 item at row 2, column 3, with extents 1 and 2.
    layout.AddItem(1, 2, 3, 1, 2);
    SLayoutCameraSource source;
    source.serverId = 7;
    source.deviceId = 8;
    ASSERT_TRUE(layout.SetItemCameraSourceInfo(0, 0, source));
    layout.SetItemOrder(0, 5);
    layout.SetItemVideoPopupable(0, true);
    layout.SetItemVideoPopuping(0, true);
    layout.SetItemVideoPopupToSingle(0, true);
    // Selector 2 sets the rotation, which is read back as the image rotation.
    layout.ParseItemValue(2, 0, "90");

    // A negative type or a missing index is refused.
    EXPECT_FALSE(layout.ResetItem(-1, 0));
    EXPECT_FALSE(layout.ResetItem(3, 1));
    // ResetItem keeps the place and the popupable and popup-to-single flags. It clears popuping,
    // sets the order back to 0 and the rotation to "0".
    ASSERT_TRUE(layout.ResetItem(3, 0));
    EXPECT_EQ(layout.GetItemType(0), 3);
    SLayoutItemPosition position;
    layout.GetItemPosition(0, &position);
    EXPECT_EQ(position, (SLayoutItemPosition{2, 3, 1, 2}));
    bool flag = false;
    layout.GetItemVideoPopupable(0, &flag);
    EXPECT_TRUE(flag);
    layout.GetItemVideoPopupToSingle(0, &flag);
    EXPECT_TRUE(flag);
    layout.GetItemVideoPopuping(0, &flag);
    EXPECT_FALSE(flag);
    int order = -1;
    layout.GetItemOrder(0, &order);
    EXPECT_EQ(order, 0);
    std::string rotation;
    layout.FormatItemValue(2, 0, &rotation);
    EXPECT_EQ(rotation, "0");
    // Back to a camera: its source is gone.
    ASSERT_TRUE(layout.ResetItem(1, 0));
    SLayoutCameraSource after;
    ASSERT_TRUE(layout.GetItemCameraSourceInfo(0, 0, &after));
    EXPECT_EQ(after.serverId, 0u);
    EXPECT_EQ(after.deviceId, 0u);
}

TEST(LayoutWrapper, CameraSourceStreamDisplayOptionsAndMobileDevices)
{
    CLayoutWrapper layout;
    layout.AddItem(1, 0, 0, 1, 1);
    layout.AddItem(3, 0, 1, 1, 1);
    layout.AddItem(9, 1, 0, 1, 1);
    SLayoutCameraSource source;
    source.serverId = 1;
    source.deviceId = 2;
    source.profileId = 3;
    source.isAutoProfile = true;
    source.fixedRatio = true; // not set through SetItemCameraSourceInfo
    // Stream 1 is refused for this item; stream 0 is taken.
    EXPECT_FALSE(layout.SetItemCameraSourceInfo(0, 1, source));
    ASSERT_TRUE(layout.SetItemCameraSourceInfo(0, 0, source));
    layout.SetItemPtzValues(0, {0.5, 0.25, 2});
    layout.ParseItemValue(2, 0, "180");
    SLayoutCameraSource read;
    EXPECT_FALSE(layout.GetItemCameraSourceInfo(0, 1, &read));
    // The read source also gathers the PTZ and rotation set by the other calls, while fixedRatio
    // stays false.
    ASSERT_TRUE(layout.GetItemCameraSourceInfo(0, 0, &read));
    EXPECT_EQ(read.profileId, 3);
    EXPECT_TRUE(read.isAutoProfile);
    EXPECT_FALSE(read.fixedRatio);
    EXPECT_EQ(read.digitalPTZ, (SDigitalPTZ{0.5, 0.25, 2}));
    EXPECT_EQ(read.imageRotation, 180);

    // The keys are given as {2, 1} then {1, 9}. The first key read back has server 1, so the
    // options are kept ordered by key, server first.
    const LayoutDisplayOptions options{{{2, 1}, {"b"}}, {{1, 9}, {"a", "c"}}};
    // Item 1 is type 3, which takes no display options.
    EXPECT_FALSE(layout.SetItemDisplayOptions(1, options));
    ASSERT_TRUE(layout.SetItemDisplayOptions(0, options));
    LayoutDisplayOptions got;
    ASSERT_TRUE(layout.GetItemDisplayOptions(0, &got));
    EXPECT_EQ(got, options);
    EXPECT_EQ(got.begin()->first.server, 1u);

    // Only the type-9 item takes mobile devices, and they are kept in the order given, not sorted.
    EXPECT_FALSE(layout.SetItemMobileDevices(0, {{1, 2}}));
    ASSERT_TRUE(layout.SetItemMobileDevices(2, {{5, 6}, {3, 4}}));
    LayoutMobileDevices devices;
    ASSERT_TRUE(layout.GetItemMobileDevices(2, &devices));
    EXPECT_EQ(devices, (LayoutMobileDevices{{5, 6}, {3, 4}}));
}

TEST(LayoutWrapper, FormatAndParseItemValues)
{
    CLayoutWrapper layout;
    layout.AddItem(7, 0, 0, 1, 1);
    struct Case {
        int selector;
        std::string input;
        bool parsed;
        std::string formatted;
        bool formattedOk;
    };
    // Selector 0 holds a full uint64_t. Selector 1 formats to six significant digits: 1.23456789
    // gives 1.23457, while 12.5 stays. Selector 2 keeps the sign, and selectors 3 and -1 are
    // refused.
    const std::vector<Case> cases{
        {0, "18446744073709551615", true, "18446744073709551615", true},
        {1, "1.23456789", true, "1.23457", true},
        {1, "12.5", true, "12.5", true},
        {2, "-90", true, "-90", true},
        {3, "1", false, "", false},
        {-1, "1", false, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout.ParseItemValue(c.selector, 0, c.input), c.parsed) << c.selector << " " << c.input;
        // text starts as "stale", so a failing format can be seen to clear it to an empty string.
        std::string text = "stale";
        EXPECT_EQ(layout.FormatItemValue(c.selector, 0, &text), c.formattedOk) << c.selector;
        EXPECT_EQ(text, c.formatted) << c.selector << " " << c.input;
    }
    std::string text = "stale";
    // Index 1 does not exist, and the output is still cleared.
    EXPECT_FALSE(layout.FormatItemValue(0, 1, &text));
    EXPECT_EQ(text, "");
}

TEST(LayoutWrapper, IsSameLayoutIgnoresPopupToSingleAndIndicatorId)
{
    CLayoutWrapper a;
    a.SetName(QStringLiteral("Lobby"));
    a.AddItem(1, 0, 0, 1, 1);
    a.AddItem(4, 0, 1, 1, 1);
    CLayoutWrapper b = a;
    // The id, index, selection, popup-to-single flag and e-map indicator id all differ, yet the
    // layouts count as the same.
    b.SetId(a.GetId() + 1);
    b.SetIndex(3);
    b.SetSelected(true);
    b.SetItemVideoPopupToSingle(0, true);
    b.SetItemEMapIndicatorId(1, 77);
    EXPECT_TRUE(a.IsSameLayout(&b));

    struct Case {
        const char* name;
        std::function<void(CLayoutWrapper&)> change;
    };
    const double center[2] = {1, 2};
    // Each case changes one field that does count. The name check tells case apart ("Lobby" vs
    // "lobby"), and changing one fisheye pan value is enough. The zoom and the selector-1 value go
    // to item 1, the type-4 item.
    const std::vector<Case> cases{
        {"name", [](auto& l) { l.SetName(QStringLiteral("lobby")); }},
        {"item count", [](auto& l) { l.AddItem(0, 1, 1, 1, 1); }},
        {"type", [](auto& l) { l.SetItemType(0, 6); }},
        {"position", [](auto& l) { l.SetItemPosition(0, {0, 0, 2, 1}); }},
        {"popuping", [](auto& l) { l.SetItemVideoPopuping(0, true); }},
        {"rotation", [](auto& l) { l.ParseItemValue(2, 0, "90"); }},
        {"fisheye", [](auto& l) { FishEyeParameter f; f.pan[3] = 0.5f; l.SetItemFishEyeParameter(0, f); }},
        {"zoom", [&center](auto& l) { l.SetItemEMapZoom(1, 1.5, center); }},
        {"bookmark", [](auto& l) { l.ParseItemValue(1, 1, "2"); }},
        {"display options", [](auto& l) { l.SetItemDisplayOptions(0, {{{1, 1}, {"x"}}}); }},
    };
    for (const Case& c : cases) {
        // Each case gets a new copy of a, so the changes don't add up.
        CLayoutWrapper changed = a;
        c.change(changed);
        EXPECT_FALSE(a.IsSameLayout(&changed)) << c.name;
    }
    // A null layout is never the same.
    EXPECT_FALSE(a.IsSameLayout(nullptr));
}

TEST(LayoutWrapper, CopyItemFromAndDeepCopies)
{
    CLayoutWrapper a;
    a.AddItem(9, 0, 0, 1, 1);
    a.SetItemMobileDevices(0, {{1, 2}});
    CLayoutWrapper b;
    b.AddItem(0, 1, 1, 1, 1);
    // Item 0 of a replaces item 0 of b, type 9 included.
    ASSERT_TRUE(b.CopyItemFrom(0, &a));
    EXPECT_EQ(b.GetItemType(0), 9);
    // b has no item 1, and a null source is refused.
    EXPECT_FALSE(b.CopyItemFrom(1, &a));
    EXPECT_FALSE(b.CopyItemFrom(0, nullptr));
    CLayoutWrapper copy = a;
    // A copy keeps the id, and its items are separate: clearing the copy's mobile devices leaves
    // a's one device.
    EXPECT_EQ(copy.GetId(), a.GetId());
    copy.SetItemMobileDevices(0, {});
    LayoutMobileDevices devices;
    a.GetItemMobileDevices(0, &devices);
    EXPECT_EQ(devices.size(), 1u);
}

// The first id of a process is the time in seconds; every id after it is one
// more, whichever object takes it. Run in a fresh process (the threadsafe
// death-test style starts the test binary anew), where nothing has taken an
// id yet.
void FirstIdsOfAProcess()
{
    // The id is bracketed by two readings of the clock, in whole seconds.
    const uint64_t before = static_cast<uint64_t>(std::time(nullptr));
    const uint64_t first = xawrappers::NextLocalId();
    const uint64_t after = static_cast<uint64_t>(std::time(nullptr));
    // Constructing a layout takes the next id, first + 1.
    CLayoutWrapper layout;
    const bool ok = first >= before && first <= after && layout.GetId() == first + 1 &&
                    xawrappers::NextLocalId() == first + 2;
    // The result leaves the child process as its exit code, which EXPECT_EXIT checks.
    std::exit(ok ? 0 : 1);
}

TEST(LayoutWrapper, LocalIdsStartAtTheTimeAndCountUp)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The test passes when the child exits with 0; the empty pattern accepts any stderr output.
    EXPECT_EXIT(FirstIdsOfAProcess(), testing::ExitedWithCode(0), "");
}

} // namespace
