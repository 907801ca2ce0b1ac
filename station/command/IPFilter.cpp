/*
 * Decides whether a client's IPv4 address passes, using ranges and two mode flags that the owner
 * installs in one step. Every check and every install takes the same lock, so a check never sees
 * half-installed settings.
 */
#include "station/command/IPFilter.h"

namespace {

bool Covers(const IPAddressRange& range, uint32_t address)
{
    return address >= range.first && address <= range.last;
}

} // namespace

bool CIPFilter::IsAddressAllowed(uint32_t address) const
{
    CScopedLock lock(m_filterLock);
    // Example with both modes on: an address inside an allow range and a deny range starts
    // refused, the first loop allows it and the second loop refuses it again.
    bool allowed = m_allowListMode == 0;
    if (m_allowListMode != 0) {
        for (const auto& range : m_ranges) {
            if (range.allow != 0 && Covers(range, address)) {
                allowed = true;
                break;
            }
        }
    }
    if (m_denyListMode != 0) {
        for (const auto& range : m_ranges) {
            if (range.allow == 0 && Covers(range, address)) {
                allowed = false;
                break;
            }
        }
    }
    return allowed;
}

void CIPFilter::SetAddressRanges(const IPFilterSettings& settings)
{
    CScopedLock lock(m_filterLock);
    m_allowListMode = settings.allowListMode;
    m_denyListMode = settings.denyListMode;
    m_ranges = settings.ranges;
}

IPFilterSettings CIPFilter::GetAddressRanges() const
{
    CScopedLock lock(m_filterLock);
    return IPFilterSettings{m_allowListMode, m_denyListMode, m_ranges};
}
