/*
 * Keeps the scan list and steps through it. Configure rebuilds the list under the scan lock,
 * records the layout, its centre pane and its panes per step, and restarts at position 0. Step
 * then either moves one id cyclically into the centre pane (or pane 0 for layout 0) or fills a
 * whole page of panes.
 */
#include "station/video/AutoScanMgr.h"

#include "station/video/PaneLayout.h"

void AutoScanMgr::ResetList(int count)
{
    CScopedLock lock(m_lock);
    // A negative count gives an empty list instead of converting to a huge size_t.
    m_scanList.assign(count > 0 ? static_cast<size_t>(count) : 0, -1);
}

int AutoScanMgr::Configure(int count, int layoutType, const int* channelIds)
{
    ResetList(count);
    m_layoutType = layoutType;
    m_centrePane = LayoutCentrePane(layoutType);
    m_scanCount = count > 0 ? count : 0;
    for (int i = 0; i < m_scanCount; ++i)
        m_scanList[static_cast<size_t>(i)] = channelIds[i];
    // For a layout outside 0..kLayoutTypeCount-1, m_panesPerStep keeps its previous value.
    if (layoutType == 0)
        m_panesPerStep = 1;
    else if (layoutType > 0 && layoutType < kLayoutTypeCount)
        m_panesPerStep = LayoutPaneCount(layoutType);
    m_position = 0;
    return 1;
}

void AutoScanMgr::NextCyclic(int& entry)
{
    if (m_scanCount <= 0)
        return;
    entry = m_scanList[static_cast<size_t>(m_position)];
    // With 3 ids the position runs 0, 1, 2, 0, ...
    m_position = (m_position + 1) % m_scanCount;
}

int AutoScanMgr::Step(int* entries)
{
    if (m_centrePane >= 0) {
        NextCyclic(entries[m_centrePane]);
        return 1;
    }
    if (m_layoutType == 0) {
        NextCyclic(entries[0]);
        return 1;
    }
    // Paging: the next page of the list, the last page padded with -1, then
    // the first page again.
    for (int pane = 0; pane < m_panesPerStep; ++pane) {
        // With 5 ids and 4 panes, the first step gives ids 0..3. The second gives id 4 and then -1
        // three times, and position 8 resets to 0.
        entries[pane] = m_position < m_scanCount ? m_scanList[static_cast<size_t>(m_position)] : -1;
        ++m_position;
    }
    if (m_position >= m_scanCount)
        m_position = 0;
    return 1;
}
