// The analytics overlay's drawing rules, recorded at the draw helper's seven
// operations (and once through the renderer painter's helper).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "station/overlay/D3DIVSDrawHelper.h"
#include "station/overlay/IVSConfigStore.h"
#include "station/overlay/IVSDrawHelperBase.h"
#include "station/overlay/VCAMetaParser.h"
#include "tests/station/overlay/VCAConfigBuilder.h"
#include "tests/support/RecordingPainter.h"

namespace {

using xatest::ConfigSpec;
using xatest::CounterSpec;
using xatest::ZoneSpec;

// One recorded call: which operation it was plus the arguments that operation takes; fields the
// operation does not use stay at their defaults.
struct Drawn {
    std::string op;
    std::vector<VCAPixel> points;
    uint32_t colour = 0;
    bool hatched = false;
    std::string text;
    float size = 0.f;
    CIVSDrawHelperBase::RectList rects;
};

// Records what the overlay asks of the surface; text measures 10 pixels a
// character.
class RecordingDrawHelper : public CIVSDrawHelperBase {
public:
    // Every call in the order the overlay made it; tests clear it between drawings.
    std::vector<Drawn> drawn;

    // Returns copies of the calls of one operation, keeping their order.
    std::vector<Drawn> Of(const std::string& op) const
    {
        std::vector<Drawn> found;
        for (const Drawn& d : drawn)
            if (d.op == op)
                found.push_back(d);
        return found;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Drawn& d : Of("Text"))
            texts.push_back(d.text);
        return texts;
    }

    int DrawLines(const PointList& points, uint32_t colour, float) override { return Lines("Lines", points, colour); }
    int DrawPolyline(const PointList& points, uint32_t colour, float) override
    {
        return Lines("Polyline", points, colour);
    }
    int DrawPolygonOutline(const PointList& points, uint32_t colour, float) override
    {
        return Lines("Outline", points, colour);
    }
    // One record per polygon, so a call filling two polygons shows as two "Polygon" entries.
    int FillPolygons(const PolygonList& polygons, bool hatched, uint32_t colour) override
    {
        for (const Polygon& polygon : polygons) {
            Drawn d{"Polygon", {}, colour, hatched, {}, 0.f, {}};
            for (uint32_t i = 0; i < polygon.count; ++i)
                d.points.push_back({polygon.points[i].x, polygon.points[i].y});
            drawn.push_back(d);
        }
        return 1;
    }
    int FillRects(const RectList& rects, uint32_t colour, float) override
    {
        drawn.push_back({"Rects", {}, colour, false, {}, 0.f, rects});
        return 1;
    }
    int DrawText(const char* text, float x, float y, uint32_t colour, float sizeFactor) override
    {
        drawn.push_back({"Text", {{static_cast<int32_t>(x), static_cast<int32_t>(y)}}, colour, false, text,
                         sizeFactor, {}});
        return 1;
    }
    // A fixed 10 pixels per character, so expected text positions can be worked out by hand:
    // "TAMPERING DETECTED" measures 180.
    int MeasureText(const char* text, int& width) override
    {
        width = 10 * static_cast<int>(std::strlen(text));
        return 1;
    }

private:
    // Coordinates are cast to int32_t so the recorded points compare directly with VCAPixel lists.
    int Lines(const char* op, const PointList& points, uint32_t colour)
    {
        Drawn d{op, {}, colour, false, {}, 0.f, {}};
        for (const auto& [x, y] : points)
            d.points.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
        drawn.push_back(d);
        return 1;
    }
};

// 641 x 481 pixels: normalised 65535 is pixel 640 across and 480 down, 32768
// is 320 and 240. Text metrics: size 0.65, step 15, gap 5.
constexpr PainterRect kView{100, 50, 741, 531};
// The normalised coordinates used below: kMid is the picture's centre and kEnd its far edge.
constexpr uint16_t kMid = 32768;
constexpr uint16_t kEnd = 65535;

// Expected points are written relative to the view's corner; this adds the view's left (100) and
// top (50) so they match what the helper was given.
std::vector<VCAPixel> Offset(std::vector<VCAPixel> points)
{
    for (VCAPixel& p : points) {
        p.x += kView.left;
        p.y += kView.top;
    }
    return points;
}

// Loads the spec into a fresh store and records a single DrawZones call, with the areas and lines
// switches passed through.
std::vector<Drawn> ZonesDrawn(const ConfigSpec& spec, bool areas = true, bool lines = true)
{
    CIVSConfigStore store;
    EXPECT_TRUE(xatest::LoadConfig(store, spec));
    RecordingDrawHelper helper;
    helper.DrawZones(kView, store, areas, lines);
    return helper.drawn;
}

TEST(VCAOverlay, TextMetricsFollowTheViewsHeightRowAndWidth)
{
    struct Case {
        int width;
        int height;
        float size;
        int step;
        int gap;
    };
    // Each case gives a view size and the size, step and gap expected back. The pairs 288/289 and
    // 219/220 sit on both sides of edges where step and gap, then size, change; 641 x 481 is the
    // kView used by the other tests.
    const Case cases[] = {
        {300, 100, 0.5f, 40, 10},  {300, 119, 0.5f, 40, 10}, {300, 921, 0.5f, 40, 10},
        {288, 120, 0.5f, 10, 4},   {289, 120, 0.5f, 30, 10}, {288, 219, 0.5f, 10, 4},
        {288, 220, 0.55f, 10, 3},  {289, 220, 0.55f, 20, 7}, {200, 520, 0.7f, 6, 2},
        {641, 481, 0.65f, 15, 5},  {400, 920, 0.9f, 10, 3},  {100, 920, 0.9f, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const VCATextMetrics metrics = GetOverlayTextMetrics(c.width, c.height);
        EXPECT_FLOAT_EQ(metrics.size, c.size);
        EXPECT_EQ(metrics.step, c.step);
        EXPECT_EQ(metrics.gap, c.gap);
    }
}

TEST(VCAOverlay, AreaZonesFillTheirKeptCornersWithTheirAlphaAndHatch)
{
    // The last point repeats the first, closing the square.
    const ZoneSpec closedSquare{VCAZone::kTypeArea, 0, 0, 0x00112233,
                                {{0, 0}, {kEnd, 0}, {kEnd, kEnd}, {0, kEnd}, {0, 0}}};
    ZoneSpec openSquare = closedSquare;
    openSquare.points.pop_back();
    ZoneSpec hatchedStrong = closedSquare;
    hatchedStrong.style = VCAZone::kStyleHatched;
    hatchedStrong.flags = VCAZone::kFlagStrongFill;
    // A diamond: every corner's two edges mirror each other.
    const ZoneSpec diamond{VCAZone::kTypeArea, 0, 0, 0x00112233,
                           {{kMid, 0}, {kEnd, kMid}, {kMid, kEnd}, {0, kMid}, {kMid, 0}}};
    // The second corner lies on the line from the first to the third.
    const ZoneSpec collinear{VCAZone::kTypeArea, 0, 0, 0x00112233,
                             {{0, 0}, {kMid, kMid}, {kEnd, kEnd}, {0, kEnd}, {0, 0}}};
    struct Case {
        const char* name;
        ZoneSpec zone;
        std::vector<VCAPixel> corners;
        uint32_t colour;
        bool hatched;
    };
    // Expected corners in view pixels and the fill colour: 0x00112233 turns into 0x332211 with
    // alpha 0x40, or alpha 0x80 when the zone has kFlagStrongFill.
    const Case cases[] = {
        {"closed square fills the view", closedSquare, {{0, 0}, {640, 0}, {640, 480}, {0, 480}}, 0x40332211, false},
        {"open square loses its last corner", openSquare, {{0, 0}, {640, 0}, {640, 480}}, 0x40332211, false},
        {"hatched and strong", hatchedStrong, {{0, 0}, {640, 0}, {640, 480}, {0, 480}}, 0x80332211, true},
        {"diamond keeps its corners", diamond, {{320, 0}, {640, 240}, {320, 480}, {0, 240}}, 0x40332211, false},
        {"collinear corner goes", collinear, {{0, 0}, {640, 480}, {0, 480}}, 0x40332211, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigSpec spec;
        spec.zones = {c.zone};
        // One zone, so exactly one recorded call, which must be the fill.
        const std::vector<Drawn> drawn = ZonesDrawn(spec);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].op, "Polygon");
        EXPECT_EQ(drawn[0].points, Offset(c.corners));
        EXPECT_EQ(drawn[0].colour, c.colour);
        EXPECT_EQ(drawn[0].hatched, c.hatched);
    }
}

TEST(VCAOverlay, LineZonesAreBarsFourPixelsWideAndFollowTheLinesSwitch)
{
    const ZoneSpec across{VCAZone::kTypeLine, 0, 0, 0x000000FF, {{0, kMid}, {kEnd, kMid}}};
    const ZoneSpec down{VCAZone::kTypeLine, 0, 0, 0x000000FF, {{kMid, 0}, {kMid, kEnd}}};
    struct Case {
        ZoneSpec zone;
        std::vector<VCAPixel> bar;
    };
    // The bar spans two pixels either side of the line: a line across at y 240 fills 238 to 242, a
    // line down at x 320 fills 318 to 322.
    for (const Case& c : {Case{across, {{0, 242}, {0, 238}, {640, 238}, {640, 242}}},
                          Case{down, {{318, 0}, {322, 0}, {322, 480}, {318, 480}}}}) {
        ConfigSpec spec;
        spec.zones = {c.zone};
        const std::vector<Drawn> drawn = ZonesDrawn(spec, false, true);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].points, Offset(c.bar));
        // The blue 0x000000FF comes back as 0xFF0000 with the same alpha 0x40 areas get.
        EXPECT_EQ(drawn[0].colour, 0x40FF0000u);
        EXPECT_FALSE(drawn[0].hatched);
        // Two-point zones are lines: the areas switch alone does not draw them.
        EXPECT_TRUE(ZonesDrawn(spec, true, false).empty());
    }
    // And zones of more points are areas, whatever their type says.
    ConfigSpec spec;
    // A line-typed zone of three points.
    spec.zones = {ZoneSpec{VCAZone::kTypeLine, 0, 0, 0, {{0, 0}, {kMid, kMid}, {kEnd, 0}}}};
    EXPECT_TRUE(ZonesDrawn(spec, false, true).empty());
    // With the areas switch on it yields two recorded calls, the same as for an area.
    EXPECT_EQ(ZonesDrawn(spec, true, false).size(), 2u);
    // Zones of any other type draw nothing.
    spec.zones = {ZoneSpec{7, 0, 0, 0, {{0, 0}, {kMid, kMid}, {kEnd, 0}}}};
    EXPECT_TRUE(ZonesDrawn(spec).empty());
}

TEST(VCAOverlay, FixAreaZoneVertexDropsRepeatsAndCollinearPointsAndClipsCrossings)
{
    struct Case {
        const char* name;
        std::vector<VCAPixel> points;
        bool drop;
        std::vector<VCAPixel> after;
    };
    // Dropping a point shifts the later points down one and repeats the last in the freed slot:
    // {0,0},{0,100},{0,200} becomes {0,0},{0,200},{0,200}. In the crossing case the fourth point,
    // whose edge from (640,0) would cross the first edge, is pulled back to (321,239), short of
    // the crossing.
    const Case cases[] = {
        {"two points", {{0, 0}, {5, 5}}, false, {{0, 0}, {5, 5}}},
        {"repeated point", {{0, 0}, {9, 0}, {9, 0}}, true, {{0, 0}, {9, 0}, {9, 0}}},
        {"same x", {{0, 0}, {0, 100}, {0, 200}}, true, {{0, 0}, {0, 200}, {0, 200}}},
        {"same y", {{0, 7}, {100, 7}, {50, 7}}, true, {{0, 7}, {50, 7}, {50, 7}}},
        {"collinear diagonal", {{0, 0}, {320, 240}, {640, 480}}, true, {{0, 0}, {640, 480}, {640, 480}}},
        {"mirrored corner stays", {{320, 0}, {640, 240}, {320, 480}}, false, {{320, 0}, {640, 240}, {320, 480}}},
        {"crossing: stepped back towards the new edge's start",
         {{0, 0}, {640, 480}, {640, 0}, {0, 480}},
         false,
         {{0, 0}, {640, 480}, {640, 0}, {321, 239}}},
        {"crossing at a corner: passes one pixel outside it",
         {{0, 0}, {320, 240}, {640, 0}, {640, 480}, {0, 0}},
         false,
         {{0, 0}, {320, 240}, {640, 0}, {640, 480}, {0, 2}}},
        {"crossing at the first point: no corner move",
         {{0, 0}, {640, 0}, {640, 480}, {100, 100}, {-100, -100}},
         false,
         {{0, 0}, {640, 0}, {640, 480}, {100, 100}, {-100, -100}}},
        {"no crossing",
         {{0, 0}, {640, 0}, {640, 480}, {0, 480}},
         false,
         {{0, 0}, {640, 0}, {640, 480}, {0, 480}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<VCAPixel> points = c.points;
        // Drop starts as the opposite of the expected value, so a call that never sets it fails
        // the check.
        bool drop = !c.drop;
        FixAreaZoneVertex(points.data(), static_cast<int>(points.size()), drop);
        EXPECT_EQ(drop, c.drop);
        EXPECT_EQ(points, c.after);
    }
}

// A zone whose second and fourth corners swap makes a bow tie; through DrawZones its last corner
// is pulled back just as FixAreaZoneVertex does with the same corners in pixels.
TEST(VCAOverlay, ABowTieZoneIsClippedAtItsCrossing)
{
    ConfigSpec spec;
    spec.zones = {ZoneSpec{VCAZone::kTypeArea, 0, 0, 0, {{0, 0}, {kEnd, kEnd}, {kEnd, 0}, {0, kEnd}, {0, 0}}}};
    const std::vector<Drawn> drawn = ZonesDrawn(spec);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].points, Offset({{0, 0}, {640, 480}, {640, 0}, {321, 239}}));
}

TEST(VCAOverlay, CountersShowNameAndValueAtTheirLastPoint)
{
    ConfigSpec spec;
    // Counter 2 has no points, counter 3 a 32-character name.
    spec.counters = {CounterSpec{1, "Entrance", 0, -5, 0x00FF0000, {{0, 0}, {kMid, kMid}}},
                     CounterSpec{2, "nowhere", 0, 3, 0, {}},
                     CounterSpec{3, std::string(32, 'N'), 0, 12, 0x0000FF00, {{0, 0}}}};
    CIVSConfigStore store;
    ASSERT_TRUE(xatest::LoadConfig(store, spec));
    RecordingDrawHelper helper;
    helper.DrawCounters(kView, store);
    const std::vector<Drawn> texts = helper.Of("Text");
    // Two texts for each counter that has a point; counter 2 with none draws nothing.
    ASSERT_EQ(texts.size(), 4u);
    // Size 0.65 + 0.1; the value 30 x 0.75 pixels lower.
    EXPECT_EQ(texts[0].text, "Entrance");
    // The name sits at the counter's last point: normalised (32768, 32768) is pixel (320, 240).
    EXPECT_EQ(texts[0].points, Offset({{320, 240}}));
    // 0x00FF0000 comes back byte-swapped with full alpha.
    EXPECT_EQ(texts[0].colour, 0xFF0000FFu);
    EXPECT_FLOAT_EQ(texts[0].size, 0.75f);
    EXPECT_EQ(texts[1].text, "-5");
    // 30 x 0.75 = 22.5, so the value sits 22 pixels below the name, at 262.
    EXPECT_EQ(texts[1].points, Offset({{320, 262}}));
    // All 32 characters reach the store, yet only 31 are drawn.
    EXPECT_EQ(texts[2].text, std::string(31, 'N'));
    EXPECT_EQ(texts[3].text, "12");
    EXPECT_EQ(texts[3].colour, 0xFF00FF00u);
}

// One object at the picture's centre, a quarter of it wide and high:
// pixels (240, 180) to (400, 300).
VCAObject CentreObject(uint32_t id)
{
    // Box x and y are its centre: 32768 is pixel (320, 240), and 16384 is a quarter of the
    // picture, 160 by 120 pixels, so the box spans (240, 180) to (400, 300).
    VCAObject object;
    object.id = id;
    object.box = {kMid, kMid, 16384, 16384};
    object.height = 17;
    object.speed = 12;
    object.area = 50;
    object.cls = 0;
    return object;
}

// A store, a parser whose record the test fills by hand, and a recording helper; Draw hands the
// record and the store to DrawObjects.
struct ObjectScene {
    CIVSConfigStore store;
    std::unique_ptr<CVCAMetaParserMSXML> parser = CreateVCAMetaParser();
    RecordingDrawHelper helper;

    explicit ObjectScene(ConfigSpec spec = {})
    {
        // Class 0 is drawn as the first class name, so scenes without class names get "person" to
        // label with.
        if (spec.classes.empty())
            spec.classes = {"person"};
        EXPECT_TRUE(xatest::LoadConfig(store, spec));
    }
    VCAMetadataRecord& Record() { return parser->Record(); }
    void Draw(uint32_t flags) { helper.DrawObjects(kView, Record(), flags, store); }
};

// Keeps the points of each outline call, which for a box is one call per edge.
std::vector<std::vector<VCAPixel>> Edges(const std::vector<Drawn>& drawn)
{
    std::vector<std::vector<VCAPixel>> edges;
    for (const Drawn& d : drawn)
        if (d.op == "Outline")
            edges.push_back(d.points);
    return edges;
}


TEST(VCAOverlay, ObjectsNamedByAnEventAreRedAndOthersOnlyShowWhenAllAreAsked)
{
    // Edges in the order drawn: top, right, bottom from left to right, then left from top to
    // bottom.
    const std::vector<std::vector<VCAPixel>> box = {
        Offset({{240, 180}, {400, 180}}), Offset({{400, 180}, {400, 300}}), Offset({{240, 300}, {400, 300}}),
        Offset({{240, 180}, {240, 300}})};
    struct Case {
        const char* name;
        bool event;
        uint32_t flags;
        size_t edges;
        uint32_t colour;
    };
    // An event naming the object draws it red without any flag; an object no event names draws
    // only with kAllObjects, in yellow.
    for (const Case& c : {Case{"named", true, 0, 4, 0xFFFF0000}, Case{"not named", false, 0, 0, 0},
                          Case{"all objects", false, VCAOverlayFlags::kAllObjects, 4, 0xFFFFFF00}}) {
        SCOPED_TRACE(c.name);
        ObjectScene scene;
        scene.Record().objectCount = 1;
        scene.Record().objects[0] = CentreObject(7);
        if (c.event) {
            scene.Record().eventCount = 1;
            scene.Record().events[0].objectId = 7;
            scene.Record().events[0].ruleId = 3;
        }
        scene.Draw(c.flags);
        const auto edges = Edges(scene.helper.drawn);
        ASSERT_EQ(edges.size(), c.edges);
        if (c.edges == 0)
            continue;
        EXPECT_EQ(edges, box);
        EXPECT_EQ(scene.helper.Of("Outline")[0].colour, c.colour);
    }
}

TEST(VCAOverlay, RuleFiveEventsDrawTheirOwnRedBox)
{
    ObjectScene scene;
    scene.Record().eventCount = 2;
    // Events are written as type, rule id, object id and box; neither object 99 nor 98 is in the
    // record, which holds no objects.
    scene.Record().events[0] = {VCAEvent::kTypeZone, 5, 99, {kMid, kMid, 16384, 16384}};
    scene.Record().events[1] = {VCAEvent::kTypeZone, 4, 98, {0, 0, 100, 100}};
    scene.Draw(0);
    const auto edges = Edges(scene.helper.drawn);
    // Only the rule 5 event draws, using its own box at the picture's centre; the rule 4 event
    // draws nothing.
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(edges[0], Offset({{240, 180}, {400, 180}}));
    EXPECT_EQ(scene.helper.Of("Outline")[3].colour, 0xFFFF0000u);
}

TEST(VCAOverlay, LabelsShowMeasuresInTheCalibrationsUnits)
{
    constexpr uint32_t kLabels = VCAOverlayFlags::kAllObjects | VCAOverlayFlags::kHeightLabels |
                                 VCAOverlayFlags::kSpeedLabels | VCAOverlayFlags::kAreaLabels |
                                 VCAOverlayFlags::kClassLabels;
    struct Case {
        const char* name;
        int32_t status;
        uint32_t lengthUnit;
        uint32_t speedUnit;
        uint32_t height;
        int32_t cls;
        std::vector<std::string> texts;
    };
    // Expected label texts per calibration: status 1 with the first units and status 2 with the
    // second give their unit names; height 65535 shows "---"; status 4 leaves out the height, and
    // status 0 draws no labels at all. Class -1, -2 and 5 (beyond the one class name) give their
    // own fallback words.
    const Case cases[] = {
        {"metric", 1, 0, 0, 17, 0, {"1.7 m", "12  km/h", "5.0  sqm", "person"}},
        {"imperial", 2, 1, 1, 17, -1, {"1.7 ft", "12  mph", "50.0  sqft", "Unclassified"}},
        {"unknown height", 1, 0, 0, 65535, -2, {"---", "12  km/h", "5.0  sqm", "Unknown"}},
        {"no height with status 4", 4, 0, 0, 17, 5, {"12  km/h", "5.0  sqm"}},
        {"nothing without calibration", 0, 0, 0, 17, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigSpec spec;
        spec.calibrationStatus = c.status;
        spec.lengthUnit = c.lengthUnit;
        spec.speedUnit = c.speedUnit;
        ObjectScene scene(spec);
        scene.Record().objectCount = 1;
        scene.Record().objects[0] = CentreObject(7);
        scene.Record().objects[0].height = c.height;
        scene.Record().objects[0].cls = c.cls;
        scene.Draw(kLabels);
        EXPECT_EQ(scene.helper.Texts(), c.texts);
    }
    // Column: 2 pixels left of the box (0.65 x -4), one step and gap above
    // it, each line a step higher; yellow, size 0.65.
    ObjectScene scene;
    scene.Record().objectCount = 1;
    scene.Record().objects[0] = CentreObject(7);
    scene.Draw(kLabels);
    const std::vector<Drawn> texts = scene.helper.Of("Text");
    ASSERT_EQ(texts.size(), 4u);
    // 240 + 0.65 x -4 = 237.4 is drawn at 238, and 180 - 15 - 5 = 160; the lines above it follow
    // at 145, 130 and 115.
    EXPECT_EQ(texts[0].points, Offset({{238, 160}}));
    EXPECT_EQ(texts[1].points, Offset({{238, 145}}));
    EXPECT_EQ(texts[3].points, Offset({{238, 115}}));
    EXPECT_EQ(texts[0].colour, 0xFFFFFF00u);
    EXPECT_FLOAT_EQ(texts[0].size, 0.65f);
    // A box at the top: the column moves below the box's top.
    scene.helper.drawn.clear();
    // A box whose centre is at the picture's top.
    scene.Record().objects[0].box = {kMid, 0, 16384, 16384};
    scene.Draw(kLabels);
    ASSERT_EQ(scene.helper.Of("Text").size(), 4u);
    // The first label then starts at the box's left, 240, and 45 pixels down.
    EXPECT_EQ(scene.helper.Of("Text")[0].points, Offset({{240, 45}}));
}

TEST(VCAOverlay, IdsAndTrailsFollowTheObject)
{
    ObjectScene scene;
    scene.Record().objectCount = 1;
    VCAObject& object = scene.Record().objects[0];
    // The largest 32-bit id, to show the label's full ten digits.
    object = CentreObject(4294967295u);
    object.trailCount = 2;
    object.trail[0] = {0, 0};
    object.trail[1] = {kMid, 0};
    scene.Draw(VCAOverlayFlags::kAllObjects | VCAOverlayFlags::kObjectIds);
    const std::vector<Drawn> texts = scene.helper.Of("Text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "4294967295");
    // The id sits at (239, 175), just above and left of the box's (240, 180) corner, half
    // transparent and at 0.65 + 0.2.
    EXPECT_EQ(texts[0].points, Offset({{239, 175}}));
    EXPECT_EQ(texts[0].colour, 0x80FFFF00u);
    EXPECT_FLOAT_EQ(texts[0].size, 0.85f);
    // Four box edges, then the trail to the middle of the box's bottom.
    const auto edges = Edges(scene.helper.drawn);
    ASSERT_EQ(edges.size(), 6u);
    // Trail point (0, 0) to (32768, 0), pixel (320, 0), then a final edge from the last point down
    // to (320, 300), the middle of the box's bottom.
    EXPECT_EQ(edges[4], Offset({{0, 0}, {320, 0}}));
    EXPECT_EQ(edges[5], Offset({{320, 0}, {320, 300}}));
}

TEST(VCAOverlay, CellMapsFillTheirSetCellsRowByRow)
{
    VCACellMap map;
    map.width = 4;
    map.height = 2;
    // Twelve cells for a 4 x 2 map, (2 + 1) x 4; the third row's cells are all zero and no third
    // row is drawn.
    map.cells = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    RecordingDrawHelper helper;
    helper.DrawCellMap(kView, map, 0x8000FFFF);
    const std::vector<Drawn> rows = helper.Of("Rects");
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].rects.size(), 2u);
    EXPECT_EQ(rows[0].colour, 0x8000FFFFu);
    const PainterRect first = rows[0].rects[0];
    // Each cell is 641 / 4 = 160.25 pixels wide and 481 / 2 = 240.5 high, so the first cell spans
    // 100 to 260 and 50 to 290.
    EXPECT_EQ(std::vector<int>({first.left, first.top, first.right, first.bottom}),
              std::vector<int>({100, 50, 260, 290}));
    const PainterRect last = rows[0].rects[1];
    // The row's last cell ends at the view's right edge, 741.
    EXPECT_EQ(std::vector<int>({last.left, last.right}), std::vector<int>({580, 741}));
    const PainterRect second = rows[1].rects[0];
    EXPECT_EQ(std::vector<int>({second.left, second.top, second.right, second.bottom}),
              std::vector<int>({260, 290, 420, 531}));

    // A row holds at most 1024 rectangles; a map of width 0 draws nothing.
    map.width = 2000;
    map.height = 1;
    map.cells.assign(4000, 1);
    helper.drawn.clear();
    helper.DrawCellMap(kView, map, 0x80FF0000);
    ASSERT_EQ(helper.Of("Rects").size(), 1u);
    EXPECT_EQ(helper.Of("Rects")[0].rects.size(), CIVSDrawHelperBase::kMaxRowRects);
    // Zero width draws no call at all, not even an empty one.
    map.width = 0;
    helper.drawn.clear();
    helper.DrawCellMap(kView, map, 0x80FF0000);
    EXPECT_TRUE(helper.drawn.empty());
}

TEST(VCAOverlay, TheOverlayDrawsMapsAndLearningStateAsItsFlagsAsk)
{
    ConfigSpec spec;
    spec.zones = {ZoneSpec{VCAZone::kTypeArea, 0, 0, 0, {{0, 0}, {kEnd, 0}, {kEnd, kEnd}}},
                  ZoneSpec{VCAZone::kTypeLine, 0, 0, 0, {{0, 0}, {kEnd, 0}}}};
    spec.counters = {CounterSpec{1, "in", 0, 1, 0, {{0, 0}}}};
    struct Case {
        const char* name;
        uint32_t state;
        uint32_t flags;
        bool areas;
        bool lines;
        bool counters;
        size_t polygons;
        std::vector<uint32_t> mapColours;
        std::vector<std::string> texts;
    };
    // Engine state 4 draws only the learning text, whatever the switches; states 0 and 5 draw what
    // their switches ask. With both map flags the blob map is drawn in 0x8000FFFF and then the
    // tamper map in 0x80FF0000.
    const Case cases[] = {
        {"learning", 4, 0, false, false, false, 0, {}, {"Learning scene..."}},
        {"idle", 0, 0, true, false, false, 1, {}, {}},
        {"state 5", 5, 0, false, true, true, 1, {}, {"in", "1"}},
        {"both maps", 0, VCAOverlayFlags::kBlobMap | VCAOverlayFlags::kTamperMap, true, true, false, 2,
         {0x8000FFFF, 0x80FF0000}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CIVSConfigStore store;
        ASSERT_TRUE(xatest::LoadConfig(store, spec));
        auto parser = CreateVCAMetaParser();
        VCAMetadataRecord& record = parser->Record();
        record.engineState = c.state;
        // Each map is 1 x 1 with one set cell, so a drawn map is one Rects call.
        for (VCACellMap* map : {&record.blobMap, &record.tamperMap}) {
            map->width = 1;
            map->height = 1;
            map->cells = {1, 0};
        }
        RecordingDrawHelper helper;
        // The channel number comes first; the three switches are areas, lines and counters, then
        // the flags.
        helper.DrawVCAOverlay(3, kView, store, *parser, c.areas, c.lines, c.counters, c.flags);
        EXPECT_EQ(helper.Of("Polygon").size(), c.polygons);
        std::vector<uint32_t> mapColours;
        for (const Drawn& d : helper.Of("Rects"))
            mapColours.push_back(d.colour);
        EXPECT_EQ(mapColours, c.mapColours);
        EXPECT_EQ(helper.Texts(), c.texts);
        if (c.state == 4) {
            const Drawn learning = helper.Of("Text")[0];
            EXPECT_EQ(learning.colour, 0xFFFFFFFFu);
            EXPECT_FLOAT_EQ(learning.size, 0.95f);
            // White, at 0.95, near the bottom left: 10 pixels in and 454 down.
            EXPECT_EQ(learning.points, Offset({{10, 454}}));
        }
    }
}

TEST(VCAOverlay, TheTamperBannerBlinksFifteenOnFifteenOffUntilItsCountdownEnds)
{
    CIVSConfigStore store;
    ASSERT_TRUE(xatest::LoadConfig(store, {}));
    auto parser = CreateVCAMetaParser();
    VCAMetadataRecord& record = parser->Record();
    record.tamperCountdown = VCAMetadataRecord::kTamperCountdown;
    RecordingDrawHelper helper;
    std::vector<int> shown;
    // One drawing more than the banner lasts, to show it stays off after its countdown ends.
    for (int drawing = 1; drawing <= 301; ++drawing) {
        helper.drawn.clear();
        helper.DrawVCAOverlay(9, kView, store, *parser, true, true, true, 0);
        if (!helper.Of("Text").empty())
            shown.push_back(drawing);
    }
    std::vector<int> expected;
    // Shown for 15 drawings, hidden for the next 15, from the first drawing through the 300th.
    for (int drawing = 1; drawing <= 300; ++drawing)
        if ((drawing - 1) % 30 < 15)
            expected.push_back(drawing);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(record.tamperCountdown, 0);
    // A finished countdown leaves no blink phase behind for the channel.
    EXPECT_TRUE(helper.BlinkPhases().empty());

    // Red, size 0.95, centred a ninth right of the middle: 18 characters
    // measure 180 x 0.95 = 171 pixels.
    record.tamperCountdown = VCAMetadataRecord::kTamperCountdown;
    helper.drawn.clear();
    helper.DrawVCAOverlay(9, kView, store, *parser, false, false, false, 0);
    ASSERT_EQ(helper.Of("Text").size(), 1u);
    const Drawn banner = helper.Of("Text")[0];
    EXPECT_EQ(banner.text, "TAMPERING DETECTED");
    EXPECT_EQ(banner.colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(banner.size, 0.95f);
    // The centre 320 plus a ninth of 641 (71), less half of 171 (85) to centre the text; 7 pixels
    // above the middle.
    EXPECT_EQ(banner.points, Offset({{320 + 71 - 85, 240 - 7}}));

    // A new tamper event restarts the countdown and keeps the phase: after
    // 20 drawings the banner is in its hidden half.
    for (int drawing = 2; drawing <= 20; ++drawing)
        helper.DrawVCAOverlay(9, kView, store, *parser, false, false, false, 0);
    // Restarted after drawing 20, with the channel's phase still counting.
    record.tamperCountdown = VCAMetadataRecord::kTamperCountdown;
    helper.drawn.clear();
    helper.DrawVCAOverlay(9, kView, store, *parser, false, false, false, 0);
    EXPECT_TRUE(helper.Of("Text").empty());
    // Drawing 21 is (21 - 1) % 30 = 20 into the cycle, inside the hidden half.
    EXPECT_EQ(helper.BlinkPhases().at(9), 21u);
    // This drawing has counted down once from the restart.
    EXPECT_EQ(record.tamperCountdown, VCAMetadataRecord::kTamperCountdown - 1);
}

TEST(VCAOverlay, ThroughTheRenderersPainterColoursBecomeColorrefs)
{
    ConfigSpec spec;
    spec.zones = {ZoneSpec{VCAZone::kTypeArea, VCAZone::kStyleHatched, 0, 0x00112233,
                           {{0, 0}, {kEnd, 0}, {kEnd, kEnd}, {0, kEnd}, {0, 0}}}};
    CIVSConfigStore store;
    ASSERT_TRUE(xatest::LoadConfig(store, spec));
    auto parser = CreateVCAMetaParser();
    // State 4 makes the learning text the only text drawn, beside the zone the areas switch asks
    // for.
    parser->Record().engineState = 4;
    xatest::RecordingPainter painter;
    CD3DIVSDrawHelper helper;
    helper.SetPainter(&painter);
    helper.DrawVCAOverlay(1, kView, store, *parser, true, false, false, 0);
    const auto fills = painter.Of("FillPolygon");
    ASSERT_EQ(fills.size(), 1u);
    // Through the painter the colour stays 0x00112233, and the alpha travels apart as 64, the same
    // 0x40 the recording helper sees inside the colour.
    EXPECT_EQ(fills[0].colour, 0x00112233u);
    EXPECT_EQ(fills[0].alpha, 64);
    // The closed square's repeated corner is dropped, leaving four points.
    EXPECT_EQ(fills[0].points.size(), 4u);
    EXPECT_EQ(painter.Of("SelectFillBitmap").front().bitmap, CD3DIVSDrawHelper::kHatchBitmap);
    const auto texts = painter.Of("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, L"Learning scene...");
    // The 0.95 size times 16 is 15.2, taken as 15.
    EXPECT_EQ(texts[0].font.size, 15); // 0.95 x 16
    EXPECT_EQ(texts[0].colour, 0xFFFFFFu);
}

} // namespace
