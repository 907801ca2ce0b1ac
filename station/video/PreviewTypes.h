#pragma once
// Records and callback signatures shared by the preview (render scheduler),
// its outputs and the view managers that tell it what each pane shows.
#include <cstdint>

#include "renderer/XaRect.h"

// The preview keeps one stored picture per live channel.
inline constexpr int kPreviewChannelCount = 256;
// Layout types a screen can show, and the index meaning "no layout yet".
inline constexpr int kLayoutTypeCount = 18;
inline constexpr int kNoLayout = 19;
inline constexpr int kMaxPanes = 256;
// Only the first panes of a layout can carry a dewarp (post-process) id.
inline constexpr int kPostProcessPanes = 64;

// A pane rectangle in window client pixels.
using PaneRect = XaRect;

// The per-screen pane table the view manager fills on every tick.
struct PreviewPaneTable {
    // Pane rectangles of each layout type, owned by the view manager.
    const PaneRect* layoutRects[kLayoutTypeCount] = {};
    int32_t paneChannel[kMaxPanes];          // -1 = empty pane
    int32_t paneCount[kLayoutTypeCount] = {};
    float zoomFactor[kMaxPanes];             // 1 = whole picture
    int32_t zoomOffset[kMaxPanes][2] = {};   // left, top of the visible part
    int32_t layoutIndex = kNoLayout;
    int32_t postProcessId[kPostProcessPanes]; // -1 = none

    PreviewPaneTable()
    {
        for (auto& c : paneChannel)
            c = -1;
        for (auto& z : zoomFactor)
            z = 1.0f;
        for (auto& id : postProcessId)
            id = -1;
    }
};

// Non-zero when it filled a changed table for the screen.
using PreviewLayoutProc = int (*)(PreviewPaneTable* table, int screen, void* context);
// Writes the pane's zoom offset (two values) and factor when it shows `channel`.
using PreviewPaneProc = void (*)(int screen, int channel, unsigned width, unsigned height, int* zoomOffset,
                                 float* zoomFactor, int layoutIndex, int pane, void* context);
// Processes an I420 picture in place (dewarping); non-zero when it did.
using PicturePostProcessProc = int (*)(int postProcessId, uint8_t* picture, unsigned width, unsigned height,
                                       void* context, int length);
// Sees every stored picture on the decoder thread, under the channel's lock,
// and may change it in place (the main window blacks privacy masks out).
using PictureStoredProc = void (*)(int channel, int zero, uint8_t* picture, unsigned width, unsigned height,
                                   void* context);
