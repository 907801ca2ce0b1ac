/*
 * Serves the preview's view-manager callbacks from a fixed grid of equal panes, and records each
 * scaler request. FakeViewMgr keeps per-pane vectors under one mutex; the setters change them, and
 * LayoutProc copies them into the pane table only after a channel or post-process change. PaneProc
 * reads the zoom on every call. RecordingScaler logs each request into a shared ScalerLog and
 * fills the destination with flat grey, and RecordingScalerFactory counts each scaler it makes.
 */
#include "tests/station/video/PreviewFakes.h"

#include <algorithm>
#include <cstring>

#include "common/I420Picture.h"

namespace xatest {

FakeViewMgr::FakeViewMgr(int width, int height, int columns, int rows)
{
    // Panes are numbered row by row. Integer division makes the cells tile without gaps: width
    // 1000 over 2 columns gives 0..500 and 500..1000.
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            m_rects.push_back({width * column / columns, height * row / rows, width * (column + 1) / columns,
                               height * (row + 1) / rows});
    // Every per-pane vector has one entry per rectangle. A channel or post-process id of -1 means
    // none, and zoom 1 with offset 0 means unzoomed.
    m_channels.assign(m_rects.size(), -1);
    m_zoom.assign(m_rects.size(), 1.0f);
    m_offset.assign(m_rects.size(), {0, 0});
    m_postIds.assign(m_rects.size(), -1);
}

void FakeViewMgr::SetChannels(std::vector<int> channels)
{
    std::lock_guard lock(m_mutex);
    // A shorter list is padded with -1 and a longer one is cut, so the channel count always equals
    // the pane count.
    channels.resize(m_rects.size(), -1);
    m_channels = std::move(channels);
    m_changed = true;
}

void FakeViewMgr::SetZoom(int pane, float factor, int x, int y)
{
    std::lock_guard lock(m_mutex);
    // There is no range check, so pane must be below Panes(). The change flag is left alone
    // because PaneProc reads zoom on every call.
    m_zoom[pane] = factor;
    m_offset[pane] = {x, y};
}

void FakeViewMgr::SetPostProcessId(int pane, int id)
{
    std::lock_guard lock(m_mutex);
    m_postIds[pane] = id;
    m_changed = true;
}

int FakeViewMgr::LayoutProc(PreviewPaneTable* table, int, void* context)
{
    auto* self = static_cast<FakeViewMgr*>(context);
    std::lock_guard lock(self->m_mutex);
    // The constructor starts with the flag set, so the first call always fills the table. Later
    // calls return 0 and leave the table as it was until a setter marks a change.
    if (!self->m_changed)
        return 0;
    self->m_changed = false;
    // Every layout type points at the same rectangles, but only kLayout gets a pane count.
    for (int type = 0; type < kLayoutTypeCount; ++type)
        table->layoutRects[type] = self->m_rects.data();
    table->paneCount[kLayout] = self->Panes();
    table->layoutIndex = kLayout;
    for (int pane = 0; pane < self->Panes(); ++pane) {
        table->paneChannel[pane] = self->m_channels[pane];
        // Only the first kPostProcessPanes panes carry a post-process id.
        if (pane < kPostProcessPanes)
            table->postProcessId[pane] = self->m_postIds[pane];
    }
    return 1;
}

void FakeViewMgr::PaneProc(int, int channel, unsigned, unsigned, int* zoomOffset, float* zoomFactor, int, int pane,
                           void* context)
{
    auto* self = static_cast<FakeViewMgr*>(context);
    std::lock_guard lock(self->m_mutex);
    // A channel that is not in the pane leaves the zoom outputs untouched.
    if (self->m_channels[pane] != channel)
        return;
    *zoomFactor = self->m_zoom[pane];
    zoomOffset[0] = self->m_offset[pane].first;
    zoomOffset[1] = self->m_offset[pane].second;
}

int RecordingScaler::Scale(const uint8_t*, int sourceWidth, int sourceHeight, uint8_t* destination,
                           int destinationWidth, int destinationHeight)
{
    {
        std::lock_guard lock(m_log.mutex);
        m_log.calls.push_back(std::to_string(sourceWidth) + "x" + std::to_string(sourceHeight) + "->" +
                              std::to_string(destinationWidth) + "x" + std::to_string(destinationHeight) +
                              (m_swap ? " swap" : ""));
    }
    const I420Layout layout = I420LayoutOf(destinationWidth, destinationHeight);
    // The luma is set to 200 and both chroma planes to 128.
    std::memset(destination, 200, layout.lumaSize);
    std::memset(destination + layout.lumaSize, 128, 2 * layout.chromaSize);
    return 1;
}

PreviewScalerFactory RecordingScalerFactory(ScalerLog& log)
{
    // The log is captured by reference, so it must outlive the factory and every scaler it makes.
    return [&log](bool swapChroma) {
        {
            std::lock_guard lock(log.mutex);
            ++log.created;
        }
        return std::make_unique<RecordingScaler>(log, swapChroma);
    };
}

} // namespace xatest
