// The facade's agent list order, on fake elements: plain records and
// pointers to a small class tree where only some elements are units.
#include <gtest/gtest.h>

#include <QList>

#include <string>
#include <vector>

#include "station/bridge/DeviceOrder.h"

namespace {

struct Element {
    char name;
    int kind;
    bool unit;
    int unitValue;
};

std::string Names(const std::vector<Element>& list)
{
    std::string names;
    for (const Element& e : list)
        names += e.name;
    return names;
}

TEST(DeviceOrder, SortsByKindStablyWithUnitValueOneUnitsLastInUnitLists)
{
    struct Case {
        const char* name;
        std::vector<Element> list;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", {}, ""},
        {"one element", {{'a', 9, true, 1}}, "a"},
        {"equal keys keep their order", {{'a', 2, false, 0}, {'b', 2, false, 0}, {'c', 2, false, 0}}, "abc"},
        {"ascending kinds", {{'a', 3, false, 0}, {'b', 1, false, 0}, {'c', 2, false, 0}}, "bca"},
        {"stable among equal kinds",
         {{'a', 2, false, 0}, {'b', 1, false, 0}, {'c', 2, false, 0}, {'d', 1, false, 0}},
         "bdac"},
        // The first element is a unit: a unit of value 1 counts kind + 1000.
        {"unit value 1 goes after every lower key",
         {{'a', 5, true, 1}, {'b', 900, true, 0}, {'c', 7, true, 2}, {'d', 1004, true, 0}},
         "cbda"},
        {"unit value 1 before a key above its kind + 1000",
         {{'a', 5, true, 1}, {'b', 1006, true, 0}}, "ab"},
        // The first element is no unit: no element gets the 1000.
        {"rule off", {{'a', 7, false, 0}, {'b', 5, true, 1}, {'c', 6, true, 0}}, "bca"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Element> list = c.list;
        SortDevicesInOrder(list, [](const Element& e) { return DeviceOrderInfo{e.kind, e.unit, e.unitValue}; });
        EXPECT_EQ(Names(list), c.expected);
    }
}

// Agent-like elements: pointers to a base, some of which are units (found
// by a cast), as the facade's lists hold them.
struct FakeAgent {
    virtual ~FakeAgent() = default;
    explicit FakeAgent(int k) : kind(k) {}
    int kind;
};
struct FakeUnit : FakeAgent {
    FakeUnit(int k, int v) : FakeAgent(k), value(v) {}
    int value;
};

DeviceOrderInfo DescribeAgent(FakeAgent* agent)
{
    const auto* unit = dynamic_cast<FakeUnit*>(agent);
    return {agent->kind, unit != nullptr, unit != nullptr ? unit->value : 0};
}

TEST(DeviceOrder, PointerListsSortByACastAndQListsDetachBeforeTheyChange)
{
    FakeUnit first(4, 1);
    FakeAgent plain(2);
    FakeUnit other(3, 0);
    QList<FakeAgent*> list{&first, &plain, &other};
    const QList<FakeAgent*> shared = list;
    SortDevicesInOrder(list, DescribeAgent);
    EXPECT_EQ(list, (QList<FakeAgent*>{&plain, &other, &first}));
    EXPECT_EQ(shared, (QList<FakeAgent*>{&first, &plain, &other}));

    std::vector<FakeAgent*> vector{&plain, &first, &other};
    SortDevicesInOrder(vector, DescribeAgent);
    EXPECT_EQ(vector, (std::vector<FakeAgent*>{&plain, &other, &first}));
}

} // namespace
