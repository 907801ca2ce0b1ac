#pragma once
// The order in which the agent facade walks agent lists (point-of-sale
// sources, digital outputs): ascending by device kind, a stable bubble sort.
// In a list that starts with a device unit, units whose unit value is 1 sort
// as if their kind were 1000 higher, after the other units.
//
// One algorithm for every list kind: the caller says, for an element, what
// its kind is and whether it is a device unit with which unit value (for
// agent pointers, a cast to the device unit interface).
#include <cstddef>
#include <utility>

#include "agent/api/IDeviceUnitAgent.h"

struct DeviceOrderInfo {
    int kind = 0;
    bool isUnit = false;
    int unitValue = 0;
};

inline constexpr int kDeviceUnitOrderOffset = 1000;

// `describe(element)` gives the element's DeviceOrderInfo; it is asked
// afresh at every comparison. Works on QList (detached on the first swap)
// and std::vector alike.
template <typename List, typename Describe>
void SortDevicesInOrder(List& list, Describe describe)
{
    const auto size = static_cast<std::ptrdiff_t>(list.size());
    if (size == 0)
        return;
    const bool unitRule = describe(list[0]).isUnit;
    const auto keyOf = [&](const auto& element) {
        const DeviceOrderInfo info = describe(element);
        return unitRule && info.isUnit && info.unitValue == 1 ? info.kind + kDeviceUnitOrderOffset : info.kind;
    };
    for (std::ptrdiff_t i = size - 1; i >= 1; --i) {
        for (std::ptrdiff_t j = 0; j < i; ++j) {
            if (keyOf(list[j + 1]) < keyOf(list[j])) {
                using std::swap;
                swap(list[j], list[j + 1]);
            }
        }
    }
}

// The order information of an agent of the device manager (null: kind 0).
template <typename Agent>
DeviceOrderInfo DescribeDeviceAgent(Agent* agent)
{
    DeviceOrderInfo info;
    if (agent == nullptr)
        return info;
    info.kind = agent->GetDeviceKind();
    if (auto* unit = dynamic_cast<IDeviceUnitAgent*>(agent)) {
        info.isUnit = true;
        info.unitValue = unit->GetUnitKind();
    }
    return info;
}
