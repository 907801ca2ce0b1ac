#pragma once
// Geometry of the 18 layout types a screen can show: how many panes each has
// and where each pane lies for a given window client size. The view manager
// keeps the rectangles of every layout type at once and the preview draws
// into them.
#include "station/video/PreviewTypes.h"

// Panes of each layout type 0..17 (kLayoutTypeCount); 0 for any other
// number. The live view answers kNoLayout (19) for a screen it does not have.
constexpr int LayoutPaneCount(int layoutType)
{
    constexpr int counts[kLayoutTypeCount] = {1, 4, 6, 9, 10, 13, 16, 25, 36, 49, 64, 13, 17, 4, 6, 9, 12, 48};
    return layoutType >= 0 && layoutType < kLayoutTypeCount ? counts[layoutType] : 0;
}

// The large middle pane of the two "ring" layouts: pane 12 of layout 11 and
// pane 16 of layout 12; -1 for every other layout type.
constexpr int LayoutCentrePane(int layoutType)
{
    return layoutType == 11 ? 12 : layoutType == 12 ? 16 : -1;
}

// Writes LayoutPaneCount(layoutType) rectangles for a client area of
// width x height pixels. Neighbouring panes share their edge exactly (grid
// lines are rounded once and used by both sides), so the panes of every
// layout tile the whole area. Nothing is written for an unknown type.
void ComputeLayoutRects(int layoutType, int width, int height, PaneRect* rects);

// The small box in the bottom right corner of a pane (where the screen
// window shows a pane's state): from 90 % to 99 % of the pane's width and
// height.
PaneRect PaneCornerBox(const PaneRect& pane);
