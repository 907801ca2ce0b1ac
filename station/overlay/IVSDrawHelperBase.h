#pragma once
// The drawing surface of the analytics overlay: seven drawing operations in
// window pixels, with colours 0xAARRGGBB and text sizes as factors of a
// 16-point font. The overlay's own drawing rules (DrawVCAOverlay and the
// steps it is made of) sit on top of these, so that they serve any surface;
// the station's surface is the renderer's painter (CD3DIVSDrawHelper).
//
// Every drawing operation answers 1 when it drew and 0 when it refused.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "renderer/IGraphicsPainter.h"

class CIVSConfigStore;
class CVCAMetaLib;
struct VCACalibration;
struct VCABox;
struct VCACellMap;
struct VCAMetadataRecord;
struct VCAObject;
struct VCAObjectClass;

// A cell's analytics overlay options.
namespace VCAOverlayFlags {
inline constexpr uint32_t kBlobMap = 1u << 0;
inline constexpr uint32_t kAllObjects = 1u << 1; // otherwise only objects an event names
inline constexpr uint32_t kObjectIds = 1u << 2;
inline constexpr uint32_t kHeightLabels = 1u << 4;
inline constexpr uint32_t kSpeedLabels = 1u << 5;
inline constexpr uint32_t kAreaLabels = 1u << 6;
inline constexpr uint32_t kClassLabels = 1u << 7;
inline constexpr uint32_t kTamperMap = 1u << 8;
} // namespace VCAOverlayFlags

// Text size factor, line step and gap (pixels) for a view of that size.
struct VCATextMetrics {
    float size = 0.5f;
    int step = 40;
    int gap = 10;
};
VCATextMetrics GetOverlayTextMetrics(int width, int height);

// The overlay's points as they become pixels of a view.
struct VCAPixel {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const VCAPixel&) const = default;
};

// Checks the last point of an area zone's kept corners (`n` of them) against
// the corners before it. `drop` tells that the list must lose its last point:
// the point repeats the one before, or the last three lie on one line (the
// middle one is then replaced by the last). A new edge that crosses an
// earlier one has its end point moved back to just before the crossing.
void FixAreaZoneVertex(VCAPixel* points, int n, bool& drop);

class CIVSDrawHelperBase {
public:
    // The most corners one polygon record holds.
    static constexpr uint32_t kMaxPolygonPoints = 40;
    // The most rectangles one row of a cell map fills.
    static constexpr size_t kMaxRowRects = 1024;
    // Drawings a tamper banner is shown for and hidden for, in turn.
    static constexpr unsigned kBlinkHalfPeriod = 15;

    using PointList = std::vector<std::pair<float, float>>;
    struct Polygon {
        uint32_t count = 0;
        PainterPoint points[kMaxPolygonPoints] = {};
    };
    using PolygonList = std::vector<Polygon>;
    using RectList = std::vector<PainterRect>;

    // One drawing step of the overlay, in view-relative pixels.
    struct VCADrawCommand {
        enum Kind { kLines = 1, kPolyline = 2, kPolygonOutline = 3, kText = 8, kRects = 9, kPolygons = 10 };
        int kind = 0;
        uint32_t colour = 0; // 0xAARRGGBB
        int viewWidth = 0;
        int viewHeight = 0;
        bool hatched = false;        // kPolygons
        std::vector<VCAPixel> points; // kLines .. kPolygonOutline
        std::string text;            // kText
        int x = 0;
        int y = 0;
        float sizeFactor = 0.f;
        RectList rects;       // kRects
        PolygonList polygons; // kPolygons
    };

    virtual ~CIVSDrawHelperBase() = default;

    // An opaque connected line through the points (never closed; the alpha
    // byte is dropped). The three differ only in what the caller means.
    virtual int DrawLines(const PointList& points, uint32_t colour, float depth) = 0;
    virtual int DrawPolyline(const PointList& points, uint32_t colour, float depth) = 0;
    virtual int DrawPolygonOutline(const PointList& points, uint32_t colour, float depth) = 0;
    // Filled with the colour's alpha; hatched ones with the station's hatch.
    virtual int FillPolygons(const PolygonList& polygons, bool hatched, uint32_t colour) = 0;
    virtual int FillRects(const RectList& rects, uint32_t colour, float depth) = 0;
    // Bold "Tahoma" of (size factor x 16) points with a black outline.
    virtual int DrawText(const char* text, float x, float y, uint32_t colour, float sizeFactor) = 0;
    // Width in pixels of the text in 16-point bold "Tahoma".
    virtual int MeasureText(const char* text, int& width) = 0;

    // The analytics overlay of one cell over its view (window pixels): the
    // store's zones and counters as asked, the objects and event boxes of
    // the parser's record, the engine's learning state, the cell maps that
    // `flags` (VCAOverlayFlags) names and the blinking tamper banner, whose
    // phase is kept per `overlayKey`. The caller holds the channel's data
    // lock; the store's lock is taken here.
    void DrawVCAOverlay(int overlayKey, const PainterRect& view, CIVSConfigStore& store, CVCAMetaLib& parser,
                        bool drawAreaZones, bool drawLineZones, bool drawCounters, uint32_t flags);

    // A text in a COLORREF colour (0x00BBGGRR) at the given alpha; nothing
    // for a null or empty text.
    void DrawTextAt(const PainterRect& view, const char* text, uint8_t alpha, uint32_t colourRef, float sizeFactor,
                    int x, int y);
    void DrawCommand(const PainterRect& view, const VCADrawCommand& command);

    void DrawZones(const PainterRect& view, const CIVSConfigStore& store, bool drawAreas, bool drawLines);
    void DrawCounters(const PainterRect& view, const CIVSConfigStore& store);
    void DrawObjects(const PainterRect& view, const VCAMetadataRecord& record, uint32_t flags,
                     const CIVSConfigStore& store);
    void DrawEngineState(const PainterRect& view, uint32_t engineState);
    void DrawCellMap(const PainterRect& view, const VCACellMap& map, uint32_t colour);
    // The tamper banner's step of one drawing: counts the record's
    // countdown down.
    void DrawTamperBanner(int overlayKey, const PainterRect& view, VCAMetadataRecord& record);

    // Overlay keys with a running tamper blink.
    const std::map<int, unsigned>& BlinkPhases() const { return m_blinkPhases; }

protected:
    // The tamper banner's blink phase per overlay key (the caller's cell).
    std::map<int, unsigned> m_blinkPhases;

private:
    void DrawObjectBox(const PainterRect& view, const VCABox& box, uint32_t colour);
    void DrawObjectLabels(const PainterRect& view, uint32_t flags, const VCACalibration& calibration,
                          const CIVSConfigStore& store, const VCAObject& object, uint32_t colourRef);
    void DrawObjectTrail(const PainterRect& view, const VCAObject& object, uint32_t colour);
    void DrawObjectId(const PainterRect& view, const VCAObject& object, uint32_t colourRef);
};
