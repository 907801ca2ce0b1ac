#pragma once
// IPv4 allow/deny filter of the TCP service.
//
// An address is refused unless an allow range covers it when allow-list mode
// is on; then, when deny-list mode is on, a deny range that covers it refuses
// it, so a deny range wins over an allow range. With both modes off every
// address passes. Addresses are host-order numbers (first octet in the most
// significant byte), both bounds of a range included.
#include <cstdint>
#include <vector>

#include "common/XaThread.h"

struct IPAddressRange {
    uint32_t first = 0;
    uint32_t last = 0;
    uint32_t allow = 0;  // not 0: allow range; 0: deny range
};

// The contents of a filter, built by its owner and installed in one step.
struct IPFilterSettings {
    int allowListMode = 0;
    int denyListMode = 0;
    std::vector<IPAddressRange> ranges;
};

// 10.0.0.5 as MakeIPv4(10, 0, 0, 5).
constexpr uint32_t MakeIPv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return (uint32_t{a} << 24) | (uint32_t{b} << 16) | (uint32_t{c} << 8) | uint32_t{d};
}

class CIPFilter {
public:
    CIPFilter() = default;

    // Asked by the accept thread for every client while the UI thread may
    // install new settings; both take the filter lock.
    bool IsAddressAllowed(uint32_t address) const;
    void SetAddressRanges(const IPFilterSettings& settings);
    IPFilterSettings GetAddressRanges() const;

private:
    mutable CCriticalSectionObject m_filterLock;
    std::vector<IPAddressRange> m_ranges;
    int m_allowListMode = 0;
    int m_denyListMode = 0;
};
