#pragma once
// Where the station's windows go on its monitors: the monitor order every
// part of the station numbers monitors by, the places the screen window may
// take inside the full-screen window, and the control strip's places.
// Rectangles are Windows RECTs (XaRect): left, top, right, bottom.
#include <vector>

#include "renderer/XaRect.h"

struct MonitorEntry {
    XaRect rect;          // virtual-screen coordinates
    bool primary = false;
    bool infoRead = true; // the monitor answered for its information
};

// a before b when a lies further left, or at the same left further up.
bool MonitorPositionLess(const XaRect& a, const XaRect& b);

// The station's monitor order: the primary monitor first (number 0), then
// the others by position, left to right and top to bottom; when the primary
// stands right of all of them, they are numbered from the primary outwards
// (right to left). Fewer than two monitors, no primary, or a monitor that
// did not answer leave the list as it came.
void SortMonitors(std::vector<MonitorEntry>& monitors);

// A left or top edge that is odd and positive grows by 1, a right or bottom
// edge that is odd and positive shrinks by 1.
XaRect AlignRectEven(XaRect rect);

// The screen window's candidate places in the full-screen window's client
// coordinates, for a monitor of width x height pixels.
struct ScreenRects {
    XaRect full;
    XaRect ratio4x3;
    XaRect ratio16x9;
};
ScreenRects ComputeScreenRects(int width, int height);

// The control strip on a monitor: where it stands when shown, the pointer
// rows that show it and start its slide, and the end of the slide.
struct StripPlaces {
    int panelX = 0;
    int panelY = 0;
    int showLine = 0;
    int hideLine = 0;
    int slideEnd = 0;
};
StripPlaces ComputeStripPlaces(const XaRect& monitor, int stripWidth, int stripHeight);
