/*
 * Computes the station's monitor order and window places with integer arithmetic and no shared
 * state. SortMonitors puts the primary monitor first and orders the rest by MonitorPositionLess.
 * ComputeScreenRects fits the full, 4:3 and 16:9 rectangles into a monitor and evens their edges
 * through AlignRectEven. ComputeStripPlaces derives the control strip's position and trigger rows
 * from a monitor rectangle.
 */
#include "station/app/DisplayGeometry.h"

#include <algorithm>

namespace {

// The largest rectangle of a width:height ratio `num`:`den` inside W x H,
// centred (the Windows station's integer arithmetic).
XaRect CentredRatio(int w, int h, int num, int den)
{
    // When the height is less than the full width would need at this ratio, the height limits the
    // rectangle; e.g. w=1919, h=1079, 4:3: 1919*3/4=1439 > 1079, so f=4*1079/3=1438, left=240,
    // giving {240,0,1678,1079}.
    if (h < w * den / num) {
        const int f = num * h / den;
        const int left = (w - f) / 2;
        return {left, 0, left + f, h};
    }
    const int e = w * den / num;
    const int top = (h - e) / 2;
    return {0, top, w, top + e};
}

// Zero and negative edges are left as they are.
int GrowOdd(int edge) { return edge > 0 && edge % 2 != 0 ? edge + 1 : edge; }
int ShrinkOdd(int edge) { return edge > 0 && edge % 2 != 0 ? edge - 1 : edge; }

} // namespace

bool MonitorPositionLess(const XaRect& a, const XaRect& b)
{
    return a.left < b.left || (a.left == b.left && a.top < b.top);
}

void SortMonitors(std::vector<MonitorEntry>& monitors)
{
    if (monitors.size() < 2)
        return;
    std::vector<MonitorEntry> others;
    const MonitorEntry* primary = nullptr;
    for (const MonitorEntry& monitor : monitors) {
        if (!monitor.infoRead)
            continue;
        if (monitor.primary && primary == nullptr)
            primary = &monitor;
        else
            others.push_back(monitor);
    }
    // others plus one equals the list's size only when every entry was read and exactly one went
    // to primary; a second primary lands in others.
    if (primary == nullptr || others.size() + 1 != monitors.size())
        return;
    std::stable_sort(others.begin(), others.end(),
                     [](const MonitorEntry& a, const MonitorEntry& b) { return MonitorPositionLess(a.rect, b.rect); });
    std::vector<MonitorEntry> sorted{*primary};
    // True only when the primary sorts after every other monitor; e.g. primary at left 1920 with
    // others at -1920 and 0 gives the order primary, 0, -1920.
    const bool afterLast = !MonitorPositionLess(primary->rect, others.front().rect) &&
                           MonitorPositionLess(others.back().rect, primary->rect);
    if (afterLast)
        sorted.insert(sorted.end(), others.rbegin(), others.rend());
    else
        sorted.insert(sorted.end(), others.begin(), others.end());
    monitors = std::move(sorted);
}

XaRect AlignRectEven(XaRect rect)
{
    return {GrowOdd(rect.left), GrowOdd(rect.top), ShrinkOdd(rect.right), ShrinkOdd(rect.bottom)};
}

ScreenRects ComputeScreenRects(int width, int height)
{
    // Right and bottom are the last pixel column and row, not one past them; a 1920x1080 monitor
    // yields full = {0,0,1918,1078} after evening.
    const int w = width - 1;
    const int h = height - 1;
    ScreenRects rects;
    rects.full = AlignRectEven({0, 0, w, h});
    rects.ratio4x3 = AlignRectEven(CentredRatio(w, h, 4, 3));
    rects.ratio16x9 = AlignRectEven(CentredRatio(w, h, 16, 9));
    return rects;
}

StripPlaces ComputeStripPlaces(const XaRect& monitor, int stripWidth, int stripHeight)
{
    StripPlaces places;
    const int lastColumn = monitor.left + (monitor.Width() - 1);
    // The panel's top-left sits stripWidth and stripHeight in from the last column and row;
    // showLine is 10 rows above the bottom row, hideLine 10 rows above the panel.
    const int lastRow = monitor.top + (monitor.Height() - 1);
    places.panelX = lastColumn - stripWidth;
    places.panelY = lastRow - stripHeight;
    places.showLine = lastRow - 10;
    places.hideLine = places.panelY - 10;
    places.slideEnd = lastRow;
    return places;
}
