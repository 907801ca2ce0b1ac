// The e-map wrapper: the kinds it accepts, indicator targets per kind, and
// the sub-map insertions and removals the device manager relies on.
#include <QMetaType>

#include <gtest/gtest.h>

#include "agent/wrappers/EMapWrapper.h"

namespace {

// Builds an indicator of kind 7, the kind these tests use for maps and sub-maps, with the given
// id.
SEMapIndicatorItem Map(uint64_t id)
{
    SEMapIndicatorItem item;
    item.kind = 7;
    item.id = id;
    return item;
}

// Lists only the direct children, in order; a child's own children are not included.
std::vector<std::pair<int, uint64_t>> KindsAndIds(CEMapWrapper& map)
{
    std::vector<std::pair<int, uint64_t>> out;
    for (const SEMapIndicatorItem& child : map.GetItem()->children)
        out.emplace_back(child.kind, child.id);
    return out;
}

TEST(EMapWrapper, AddIndicatorKindsAndMapDefaults)
{
    CEMapWrapper map(Map(1));
    // The pointer type must be known to Qt's meta-type system by name.
    EXPECT_TRUE(QMetaType::fromName("CEMapWrapper*").isValid());
    // Only kinds 0 to 7 are accepted; others return -1 and add nothing. Each later add therefore
    // returns an index equal to its kind.
    EXPECT_EQ(map.AddIndicator(8), -1);
    EXPECT_EQ(map.AddIndicator(-1), -1);
    for (int kind = 0; kind <= 6; ++kind)
        EXPECT_EQ(map.AddIndicator(kind), kind);
    ASSERT_EQ(map.AddIndicator(7), 7);
    int value = 0;
    // A kind-7 indicator starts with image id -1, position (30, 30) and a scaled size of 60 by 60.
    ASSERT_TRUE(map.GetIndicatorIconImageId(7, &value));
    EXPECT_EQ(map.GetItem()->children[7].imageId, -1);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(map.GetIndicatorPosition(7, &x, &y));
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 30);
    map.GetIndicatorScaledWidth(7, &value);
    EXPECT_EQ(value, 60);
    map.GetIndicatorScaledHeight(7, &value);
    EXPECT_EQ(value, 60);
    // A kind-0 indicator has no map look.
    map.GetIndicatorScaledWidth(0, &value);
    EXPECT_EQ(value, 0);
    // Index 8 does not exist, a null out pointer is refused, and a negative index fails as well.
    EXPECT_FALSE(map.GetIndicatorScaledWidth(8, &value));
    EXPECT_FALSE(map.GetIndicatorScaledWidth(0, nullptr));
    EXPECT_FALSE(map.GetIndicatorKind(-1, &value));
}

TEST(EMapWrapper, RotationIsTruncated)
{
    CEMapWrapper map(Map(1));
    map.AddIndicator(2);
    struct Case {
        double angle;
        double stored;
    };
    // Angles are cut toward zero, not rounded: 45.9 gives 45, -45.9 gives -45 and 359.99 gives
    // 359. 1e12 is held at 2147483647, the int maximum.
    for (const Case& c : std::vector<Case>{{45.9, 45}, {-45.9, -45}, {359.99, 359}, {1e12, 2147483647}}) {
        ASSERT_TRUE(map.SetIndicatorRotateAngle(0, c.angle));
        double angle = 0;
        ASSERT_TRUE(map.GetIndicatorRotateAngle(0, &angle));
        EXPECT_EQ(angle, c.stored) << c.angle;
    }
    // Index 1 does not exist, as only one indicator was added.
    EXPECT_FALSE(map.SetIndicatorRotateAngle(1, 10));
}

TEST(EMapWrapper, TargetsPerKind)
{
    CEMapWrapper map(Map(1));
    // The children are kinds 0, 2, 6 and 7 at indices 0 to 3, then the kind-9 child at index 4.
    // Index 5 does not exist.
    for (const int kind : {0, 2, 6, 7})
        map.AddIndicator(kind);
    map.GetItem()->children.push_back(SEMapIndicatorItem{});
    map.GetItem()->children.back().kind = 9; // a kind the server does not know
    struct Case {
        int index;
        uint64_t a, b;
        bool ok;
        uint64_t gotA, gotB;
    };
    // Kind 0 keeps only the first id, kind 7 only the second, and kinds 2 and 6 keep both. The
    // unknown kind and the missing index are refused, with both outputs left at 0.
    const std::vector<Case> cases{
        {0, 11, 12, true, 11, 0}, {1, 21, 22, true, 21, 22}, {2, 31, 32, true, 31, 32},
        {3, 41, 42, true, 0, 42}, {4, 51, 52, false, 0, 0},  {5, 61, 62, false, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.SetIndicatorTarget(c.index, c.a, c.b), c.ok) << c.index;
        uint64_t a = 0;
        uint64_t b = 0;
        EXPECT_EQ(map.GetIndicatorTarget(c.index, &a, &b), c.ok) << c.index;
        EXPECT_EQ(a, c.gotA) << c.index;
        EXPECT_EQ(b, c.gotB) << c.index;
    }
    // The server indicator's device part stays as it was.
    EXPECT_EQ(map.GetItem()->children[0].targetDeviceId, 0u);
    // FindIndicator matches both stored ids: (11, 0) and (0, 42) are found, but (11, 12) is not,
    // as index 0 never stored 12.
    EXPECT_EQ(map.FindIndicator(11, 0), 0);
    EXPECT_EQ(map.FindIndicator(0, 42), 3);
    EXPECT_EQ(map.FindIndicator(11, 12), -1);
    // The sub-map search matches a kind-7 child by its second id and returns a pointer into the
    // children list.
    EXPECT_EQ(map.FindSubMapIndicator(42), &map.GetItem()->children[3]);
    EXPECT_EQ(map.FindSubMapIndicator(43), nullptr);
}

TEST(EMapWrapper, SubMapInsertionAndRemoval)
{
    CEMapWrapper map(Map(1));
    map.AddIndicator(2);
    CEMapWrapper first(Map(100));
    first.AddIndicator(0); // the subtree goes with the copy
    CEMapWrapper second(Map(200));
    CEMapWrapper third(Map(300));
    // With no map to follow, the copy goes to the front, and it brings first's own indicator along
    // as a child.
    map.InsertSubMapIndicator(&first, nullptr);
    EXPECT_EQ(KindsAndIds(map), (std::vector<std::pair<int, uint64_t>>{{7, 100}, {2, 0}}));
    EXPECT_EQ(map.GetItem()->children[0].children.size(), 1u);
    // Each insert goes right after the indicator of the given map, so first may appear twice.
    map.InsertSubMapIndicator(&second, &first);
    map.InsertSubMapIndicator(&third, &second);
    map.InsertSubMapIndicator(&first, &third);
    EXPECT_EQ(KindsAndIds(map),
              (std::vector<std::pair<int, uint64_t>>{{7, 100}, {7, 200}, {7, 300}, {7, 100}, {2, 0}}));
    // With no map to insert, the call only returns the index of the given map's indicator (2 here)
    // and changes nothing. A map with no indicator gives -1.
    EXPECT_EQ(map.InsertSubMapIndicator(nullptr, &third), 2);
    EXPECT_EQ(map.InsertSubMapIndicator(nullptr, &map), -1);

    // Every indicator of first is removed, both copies.
    map.RemoveSubMapIndicatorsOf(&first);
    EXPECT_EQ(KindsAndIds(map), (std::vector<std::pair<int, uint64_t>>{{7, 200}, {7, 300}, {2, 0}}));
    map.GetItem()->children.push_back(Map(0));
    // The appended child has id 0, which is not matched, and 999 is absent; 300 is found and
    // removed.
    EXPECT_FALSE(map.RemoveSubMapIndicator(0));
    EXPECT_FALSE(map.RemoveSubMapIndicator(999));
    EXPECT_TRUE(map.RemoveSubMapIndicator(300));
    EXPECT_EQ(KindsAndIds(map), (std::vector<std::pair<int, uint64_t>>{{7, 200}, {2, 0}, {7, 0}}));
    // Only kind-7 children remain, the id-0 one included.
    map.RemoveNonMapIndicators();
    EXPECT_EQ(KindsAndIds(map), (std::vector<std::pair<int, uint64_t>>{{7, 200}, {7, 0}}));
}

TEST(EMapWrapper, OwnRecordTextsAndPath)
{
    SEMapIndicatorItem item = Map(5);
    item.children.push_back(Map(6));
    // The wrapper keeps its own copy of the item, so clearing item's children afterwards still
    // leaves one indicator.
    CEMapWrapper map(item);
    item.children.clear();
    EXPECT_EQ(map.GetIndicatorCount(), 1);
    map.SetName(QStringLiteral("Geschoss Ä"));
    map.SetDescription(QStringLiteral("Ω"));
    map.SetImageId(12);
    map.SetImagePath(QStringLiteral("maps/floor.png"));
    EXPECT_EQ(map.GetName(), QStringLiteral("Geschoss Ä"));
    EXPECT_EQ(map.GetItem()->name, "Geschoss Ä");
    EXPECT_EQ(map.GetDescription(), QStringLiteral("Ω"));
    EXPECT_EQ(map.GetImageId(), 12);
    EXPECT_EQ(map.GetImagePath(), QStringLiteral("maps/floor.png"));
    EXPECT_EQ(map.GetId(), 5u);
}

} // namespace
