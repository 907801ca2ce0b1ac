// Fuzz target of the analytics overlay: the input is a metadata document as
// a camera's engine writes it, optionally followed by a zero byte and bytes
// that become the zone and counter tables of a configuration block. The
// document is parsed, and the overlay is drawn with every switch and flag
// on a surface that checks what it is handed: polygon records within their
// room, cell-map rows within their limit, every point inside the view.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "station/overlay/IVSConfigStore.h"
#include "station/overlay/IVSDrawHelperBase.h"
#include "station/overlay/VCAMetaParser.h"
#include "tests/support/FuzzScratch.h"

namespace {

constexpr PainterRect kView{10, 20, 650, 500};

class CheckingSurface : public CIVSDrawHelperBase {
public:
    int DrawLines(const PointList& points, uint32_t, float) override { return Check(points); }
    int DrawPolyline(const PointList& points, uint32_t, float) override { return Check(points); }
    int DrawPolygonOutline(const PointList& points, uint32_t, float) override { return Check(points); }
    int FillPolygons(const PolygonList& polygons, bool, uint32_t) override
    {
        for (const Polygon& polygon : polygons)
            xatest::FuzzCheck(polygon.count <= kMaxPolygonPoints);
        return 1;
    }
    int FillRects(const RectList& rects, uint32_t, float) override
    {
        xatest::FuzzCheck(rects.size() <= kMaxRowRects);
        for (const PainterRect& rect : rects)
            xatest::FuzzCheck(rect.left >= kView.left && rect.right <= kView.right && rect.top >= kView.top &&
                              rect.bottom <= kView.bottom);
        return 1;
    }
    int DrawText(const char* text, float, float, uint32_t, float) override
    {
        xatest::FuzzCheck(text != nullptr && std::strlen(text) < 300);
        return 1;
    }
    int MeasureText(const char* text, int& width) override
    {
        width = static_cast<int>(std::strlen(text)) * 9;
        return 1;
    }

private:
    static int Check(const PointList& points)
    {
        for (const auto& [x, y] : points)
            xatest::FuzzCheck(x >= kView.left && x <= kView.right && y >= kView.top && y <= kView.bottom);
        return 1;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* end = std::find(data, data + size, uint8_t{0});
    auto parser = CreateVCAMetaParser();
    parser->Parse(reinterpret_cast<const char*>(data), static_cast<size_t>(end - data));

    std::vector<uint8_t> block(CIVSConfigStore::kBlockSize, 0);
    if (end != data + size)
        std::copy(end + 1, data + size, block.begin());
    CIVSConfigStore store;
    xatest::FuzzCheck(store.Load(block.data(), block.size()));

    CheckingSurface surface;
    // Twice, so the tamper countdown and blink phase move on.
    for (int drawing = 0; drawing < 2; ++drawing)
        surface.DrawVCAOverlay(1, kView, store, *parser, true, true, true, 0xFFFFFFFFu);
    return 0;
}
