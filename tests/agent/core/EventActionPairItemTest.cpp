// Event-action rules: copies own their video pop-up parameter, other action
// types carry none.
#include "agent/core/EventActionPairItem.h"

#include <gtest/gtest.h>

namespace {

// Each call makes a new parameter with one target, one matrix target and one device, and hands it
// straight to an item's constructor.
CVideoPopupActionParameter* Popup()
{
    auto* parameter = new CVideoPopupActionParameter;
    parameter->AddIndex(3);
    parameter->AddIndexList({77, {1, 2}});
    parameter->AddDevice({900, 12});
    return parameter;
}

// Null when the item's parameter is not a video pop-up, so callers use it only where a pop-up is
// expected.
const CVideoPopupActionParameter* PopupOf(const CEventActionPairItem& item)
{
    return dynamic_cast<const CVideoPopupActionParameter*>(item.GetParameter());
}

TEST(EventActionPairItem, CopiesAndAssignments)
{
    struct Case {
        const char* what;
        int actionType;
        bool withParameter;
        bool copyHasParameter;
    };
    // Only action type 6 keeps its parameter in a copy: type 5 given a parameter copies none, and
    // an item built without one copies none either.
    const Case cases[] = {
        {"video pop-up", 6, true, true},
        {"alert sound with a stray parameter", 5, true, false},
        {"alarm state", 1, false, false},
        {"video pop-up without parameter", 6, false, false},
    };
    for (const auto& c : cases) {
        const CEventActionPairItem source(900, 12, 4, c.actionType, c.withParameter ? Popup() : nullptr, 3, 30);
        // The target already holds a pop-up of its own, so the assignment must replace an existing
        // parameter, with nothing in the cases where none is copied.
        CEventActionPairItem assigned(1, 2, 3, 6, Popup(), 1, 1);
        assigned = source;
        const CEventActionPairItem copied(source);
        for (const CEventActionPairItem* item : {&copied, static_cast<const CEventActionPairItem*>(&assigned)}) {
            EXPECT_EQ(item->GetServerId(), 900u) << c.what;
            EXPECT_EQ(item->GetSourceId(), 12u);
            EXPECT_EQ(item->GetEventKind(), 4);
            EXPECT_EQ(item->GetActionType(), c.actionType);
            EXPECT_EQ(item->GetStopMode(), 3);
            EXPECT_EQ(item->GetDuration(), 30);
            EXPECT_EQ(item->GetParameter() != nullptr, c.copyHasParameter) << c.what;
            if (c.copyHasParameter) {
                // A deep copy: the pointer differs from the source's while targets, matrix targets
                // and devices are equal.
                EXPECT_NE(item->GetParameter(), source.GetParameter()) << c.what;
                EXPECT_EQ(PopupOf(*item)->GetTargets(), QList<uint>({3}));
                EXPECT_EQ(PopupOf(*item)->GetMatrixTargets(), QList<SMatrixTargets>({{77, {1, 2}}}));
                EXPECT_EQ(PopupOf(*item)->GetDevices(), QList<SDeviceIDItem>({{900, 12}}));
            }
        }
    }
}

TEST(EventActionPairItem, CopiedParameterIsIndependent)
{
    const CEventActionPairItem source(900, 12, 4, 6, Popup(), 0, 0);
    CEventActionPairItem copy(source);
    // The copy's parameter is changed through non-const access, adding a target and clearing its
    // devices; the source must still show one target and one device.
    auto* parameter = dynamic_cast<CVideoPopupActionParameter*>(copy.GetParameter());
    ASSERT_NE(parameter, nullptr);
    parameter->AddIndex(9);
    parameter->GetDevices().clear();
    EXPECT_EQ(PopupOf(source)->GetTargets(), QList<uint>({3}));
    EXPECT_EQ(PopupOf(source)->GetDevices().size(), 1);
}

TEST(EventActionPairItem, SelfAssignmentKeepsTheParameter)
{
    CEventActionPairItem item(900, 12, 4, 6, Popup(), 0, 0);
    const CActionParameter* parameter = item.GetParameter();
    CEventActionPairItem& alias = item;
    // Assigning an item to itself through a reference must keep the very same parameter object,
    // neither dropping it nor replacing it.
    item = alias;
    EXPECT_EQ(item.GetParameter(), parameter);
    EXPECT_EQ(PopupOf(item)->GetTargets(), QList<uint>({3}));
}

TEST(EventActionPairItem, DefaultItemIsEmpty)
{
    const CEventActionPairItem item;
    EXPECT_EQ(item.GetServerId(), 0u);
    EXPECT_EQ(item.GetActionType(), 0);
    EXPECT_EQ(item.GetParameter(), nullptr);
    // Vectors of items copy and destroy each parameter once.
    std::vector<CEventActionPairItem> items(3, CEventActionPairItem(1, 2, 3, 6, Popup(), 0, 0));
    items.push_back(items[0]);
    EXPECT_NE(items[3].GetParameter(), items[0].GetParameter());
}

} // namespace
