#pragma once
// A stand-in view manager for the tools: one layout of columns x rows equal
// panes over the window, pane i showing channel `firstChannel + i`. It answers
// the preview's layout callback once and leaves every pane unzoomed.
#include <vector>

#include "station/video/PreviewTypes.h"
#include "station/video/XaPreview.h"

namespace xatools {

class GridView {
public:
    GridView(int width, int height, int columns, int rows, int firstChannel = 0)
    {
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                m_rects.push_back({width * column / columns, height * row / rows, width * (column + 1) / columns,
                                   height * (row + 1) / rows});
        m_firstChannel = firstChannel;
    }

    int Panes() const { return static_cast<int>(m_rects.size()); }

    void RegisterWith(CXaPreview& preview, int screen = 0)
    {
        preview.RegisterViewMgr(reinterpret_cast<void*>(&Layout), reinterpret_cast<void*>(&Pane), this, screen);
    }

private:
    static int Layout(PreviewPaneTable* table, int, void* context)
    {
        auto* self = static_cast<GridView*>(context);
        if (!self->m_changed)
            return 0;
        self->m_changed = false;
        for (auto& rects : table->layoutRects)
            rects = self->m_rects.data();
        table->layoutIndex = kLayout;
        table->paneCount[kLayout] = self->Panes();
        for (int pane = 0; pane < self->Panes(); ++pane)
            table->paneChannel[pane] = self->m_firstChannel + pane;
        return 1;
    }
    static void Pane(int, int, unsigned, unsigned, int*, float*, int, int, void*) {}

    static constexpr int kLayout = 1;
    std::vector<PaneRect> m_rects;
    int m_firstChannel = 0;
    bool m_changed = true;
};

} // namespace xatools
