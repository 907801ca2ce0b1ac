#pragma once
// The auto-scan of one screen: the list of channel ids the screen cycles
// through and the position in it. On each step it says which channel id each
// pane of the configured layout shows next: the next page of the list, or, in
// the two layouts with a large centre pane, only the next id for the centre.
// The view manager owns it, configures it after every change of layout,
// records or panes, and applies each step to its panes.
//
// The view manager calls Configure and Step under its pane lock, so the two
// never overlap; the scan lock only covers the rebuild of the list, which
// Configure may also run from the thread that made a change.
#include <vector>

#include "common/XaThread.h"
#include "station/video/PreviewTypes.h"

class AutoScanMgr {
public:
    AutoScanMgr() = default;
    virtual ~AutoScanMgr() = default;
    AutoScanMgr(const AutoScanMgr&) = delete;
    AutoScanMgr& operator=(const AutoScanMgr&) = delete;

    // The list becomes `count` entries of -1 (empty for 0 or less).
    void ResetList(int count);
    // Takes the first `count` ids, the layout and its panes per step, and
    // restarts at the first entry. 1.
    int Configure(int count, int layoutType, const int* channelIds);
    // Writes the next ids into the pane entries of the configured layout.
    // `entries` holds one id (or -1) per pane of that layout. 1.
    int Step(int* entries);

    int LayoutType() const { return m_layoutType; }
    int Position() const { return m_position; }
    int ScanCount() const { return m_scanCount; }

private:
    // One entry of the list into `entry`, moving on cyclically.
    void NextCyclic(int& entry);

    CCriticalSectionObject m_lock;
    std::vector<int> m_scanList;
    int m_scanCount = 0;
    int m_layoutType = kNoLayout;
    int m_centrePane = -1;
    int m_panesPerStep = 0;
    int m_position = 0;
};
