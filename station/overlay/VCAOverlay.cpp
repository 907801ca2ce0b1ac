// The analytics overlay's drawing rules on top of the draw helper's
// surface: zones, counters, objects, event boxes, cell maps, the learning
// state and the tamper banner of one cell.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "station/overlay/IVSConfigStore.h"
#include "station/overlay/IVSDrawHelperBase.h"
#include "station/overlay/VCAMetaLib.h"

namespace {

// Command colours (0xAARRGGBB) and COLORREF colours (0x00BBGGRR).
constexpr uint32_t kRedRef = 0x0000FF;
constexpr uint32_t kYellowRef = 0x00FFFF;
constexpr uint32_t kWhiteRef = 0xFFFFFF;
// Cell map fills are already command colours, at half alpha (0x80).
constexpr uint32_t kBlobMapColour = 0x8000FFFF;
constexpr uint32_t kTamperMapColour = 0x80FF0000;
// Only this engine state shows the learning text.
constexpr uint32_t kEngineLearning = 4;
// Only boxes of events of this rule are drawn on their own.
constexpr uint32_t kBoxedEventRule = 5;
// Calibration status for which height labels are left out.
constexpr int32_t kCalibrationNoHeight = 4;
constexpr int kNormalisedMax = 65535;
constexpr const char* kTamperText = "TAMPERING DETECTED";
constexpr const char* kLearningText = "Learning scene...";
// Counter names end at their first zero or after 31 characters, whichever comes first.
constexpr size_t kCounterNameLength = 31;

// Swaps the red and blue bytes of a COLORREF and puts alpha on top; e.g. kRedRef 0x0000FF at alpha
// 255 becomes 0xFFFF0000.
uint32_t CommandColour(uint32_t colourRef, uint32_t alpha)
{
    return alpha << 24 | (colourRef & 0xFF) << 16 | (colourRef & 0xFF00) | (colourRef >> 16 & 0xFF);
}

// Normalised 0..65535 to a view pixel, truncating toward zero; 64-bit so
// that no view size overflows.
int32_t ToPixel(int extent, int64_t value)
{
    // Example: width 704 and value 32768 give 703 * 32768 / 65535 = 351; 65535 maps to 703, the
    // last pixel. Negative values give negative pixels.
    return static_cast<int32_t>(static_cast<int64_t>(extent - 1) * value / kNormalisedMax);
}

struct BoxPixels {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

BoxPixels CentreBox(int width, int height, const VCABox& box)
{
    BoxPixels pixels;
    // Half sizes use integer division and the sums are 64-bit, so a box reaching past an edge is
    // clamped to 0 or width - 1 rather than wrapping.
    pixels.left = std::max(0, ToPixel(width, int64_t{box.x} - box.w / 2));
    pixels.top = std::max(0, ToPixel(height, int64_t{box.y} - box.h / 2));
    pixels.right = std::min(width - 1, ToPixel(width, int64_t{box.x} + box.w / 2));
    pixels.bottom = std::min(height - 1, ToPixel(height, int64_t{box.y} + box.h / 2));
    return pixels;
}

// Every command carries the view size it was built for.
CIVSDrawHelperBase::VCADrawCommand NewCommand(const PainterRect& view, int kind, uint32_t colour)
{
    CIVSDrawHelperBase::VCADrawCommand command;
    command.kind = kind;
    command.colour = colour;
    command.viewWidth = view.Width();
    command.viewHeight = view.Height();
    return command;
}

int Sign(float value)
{
    return value > 0.f ? 1 : (value < 0.f ? -1 : 0);
}

// Unit vector from `from` towards `to`; zero when they coincide.
void AddUnitVector(const VCAPixel& from, const VCAPixel& to, float& sumX, float& sumY)
{
    const float dx = static_cast<float>(to.x - from.x);
    const float dy = static_cast<float>(to.y - from.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.f)
        return;
    sumX += dx / length;
    sumY += dy / length;
}

bool Between(int64_t value, int64_t d)
{
    // Tests 0 <= value / d <= 1 without dividing, for either sign of d.
    return d > 0 ? value >= 0 && value <= d : value <= 0 && value >= d;
}

// The new edge Q -> P crossed the earlier edge A -> B (index j) at
// parameter t / d: P moves to just before the crossing.
void PullBackFromCrossing(VCAPixel* points, int n, int j, int64_t t, int64_t d)
{
    const VCAPixel q = points[n - 2];
    VCAPixel& p = points[n - 1];
    // t / d is the crossing's position along Q -> P: 0 at Q, 1 at P.
    const float ratio = static_cast<float>(t) / static_cast<float>(d);
    const float crossX = static_cast<float>(q.x) + static_cast<float>(p.x - q.x) * ratio;
    const float crossY = static_cast<float>(q.y) + static_cast<float>(p.y - q.y) * ratio;
    const VCAPixel rounded{static_cast<int32_t>(crossX + 0.5f), static_cast<int32_t>(crossY + 0.5f)};
    const VCAPixel a = points[j];
    const VCAPixel b = points[j + 1];
    // A crossing that rounds onto an earlier corner counts as hitting it; B counts only when it
    // lies before R, so points[j + 2] is inside the kept path.
    const bool atA = rounded == a;
    const bool atB = !atA && rounded == b && j + 2 < n - 2;
    if (atA || atB) {
        // On a corner: step one pixel out of the corner, away from both of
        // its edges, so the new edge passes outside it. The zone's first
        // point has no edge before it and is not moved around.
        float sumX = 0.f;
        float sumY = 0.f;
        // The unit vectors from each neighbour into the corner sum to its outward bisector, whose
        // signs choose the one-pixel step.
        if (atA && j > 0) {
            AddUnitVector(points[j - 1], a, sumX, sumY);
            AddUnitVector(b, a, sumX, sumY);
        } else if (atB) {
            AddUnitVector(a, b, sumX, sumY);
            AddUnitVector(points[j + 2], b, sumX, sumY);
        }
        const VCAPixel moved{rounded.x + Sign(sumX), rounded.y + Sign(sumY)};
        // P then moves onto the line from Q through the nudged point: one coordinate only when
        // that line is vertical or horizontal, otherwise P keeps its x and y is solved on the
        // line.
        if (moved.x == q.x)
            p.x = moved.x;
        else if (moved.y == q.y)
            p.y = moved.y;
        else
            p.y = static_cast<int32_t>(q.y + static_cast<int64_t>(moved.y - q.y) * (p.x - q.x) / (moved.x - q.x));
        return;
    }
    const int32_t x = static_cast<int32_t>(crossX);
    const int32_t y = static_cast<int32_t>(crossY);
    // Without a corner, P lands one pixel back from the truncated crossing on each axis, towards
    // Q; an axis where P and Q agree keeps the crossing value.
    p.x = p.x > q.x ? x - 1 : (p.x < q.x ? x + 1 : x);
    p.y = p.y > q.y ? y - 1 : (p.y < q.y ? y + 1 : y);
}

} // namespace

// One row per 100 pixels of view height: 120..219 take row 0 and 820..920 row 8; e.g. height 576
// gives (576 - 20) / 100 - 1 = 4, size 0.7. Heights outside 120..920 return default metrics; views
// wider than 288 pixels use the wide step and gap.
VCATextMetrics GetOverlayTextMetrics(int width, int height)
{
    struct Row {
        float size;
        int narrowStep;
        int narrowGap;
        int wideStep;
        int wideGap;
    };
    static constexpr Row kRows[] = {
        {0.5f, 10, 4, 30, 10}, {0.55f, 10, 3, 20, 7}, {0.6f, 7, 3, 20, 7},  {0.65f, 7, 3, 15, 5},
        {0.7f, 6, 2, 15, 5},   {0.75f, 6, 2, 13, 5},  {0.8f, 6, 2, 13, 5},  {0.85f, 5, 1, 13, 3},
        {0.9f, 4, 1, 10, 3},
    };
    VCATextMetrics metrics;
    if (height < 120 || height > 920)
        return metrics;
    const Row& row = kRows[(height - 20) / 100 - 1];
    const bool wide = width > 288;
    metrics.size = row.size;
    metrics.step = wide ? row.wideStep : row.narrowStep;
    metrics.gap = wide ? row.wideGap : row.narrowGap;
    return metrics;
}

// Checks the newest point P of a path being built against Q and R, the two before it. `drop` asks
// the caller to shorten the path by one: a repeat of Q goes, and for P in line with R and Q, Q is
// overwritten by P so Q is the point removed. A P whose edge from Q crosses an earlier edge is
// pulled back and kept.
void FixAreaZoneVertex(VCAPixel* points, int n, bool& drop)
{
    drop = false;
    if (points == nullptr || n < 3)
        return;
    const VCAPixel r = points[n - 3];
    VCAPixel& q = points[n - 2];
    const VCAPixel p = points[n - 1];
    if (p == q) {
        drop = true;
        return;
    }
    if ((r.x == q.x && q.x == p.x) || (r.y == q.y && q.y == p.y)) {
        q = p;
        drop = true;
        return;
    }
    // Only a point in line with the two before it goes; a corner whose two
    // edges mirror each other (c1 = -c2) is a real corner and stays.
    const int64_t c1 = int64_t{p.x - q.x} * (q.y - r.y);
    const int64_t c2 = int64_t{p.y - q.y} * (q.x - r.x);
    if (c1 == c2) {
        q = p;
        drop = true;
        return;
    }
    // Only edges ending at or before R are tested, since R -> Q shares Q with the new edge; the
    // first crossing in path order is the one handled.
    for (int j = 0; j + 1 < n - 2; ++j) {
        const VCAPixel a = points[j];
        const VCAPixel b = points[j + 1];
        // d is the cross product of the two edge directions; zero means parallel edges, which are
        // passed over.
        const int64_t d = int64_t{p.x - q.x} * (a.y - b.y) - int64_t{p.y - q.y} * (a.x - b.x);
        if (d == 0)
            continue;
        const int64_t t = int64_t{q.y - b.y} * (a.x - b.x) + int64_t{b.x - q.x} * (a.y - b.y);
        const int64_t u = int64_t{p.x - q.x} * (q.y - b.y) + int64_t{p.y - q.y} * (b.x - q.x);
        if (!Between(t, d) || !Between(u, d))
            continue;
        PullBackFromCrossing(points, n, j, t, d);
        return;
    }
}

void CIVSDrawHelperBase::DrawVCAOverlay(int overlayKey, const PainterRect& view, CIVSConfigStore& store,
                                        CVCAMetaLib& parser, bool drawAreaZones, bool drawLineZones,
                                        bool drawCounters, uint32_t flags)
{
    VCAMetadataRecord& record = parser.Record();
    {
        // The store's draw lock covers the drawing that reads the store: zones, counters and
        // object labels.
        std::lock_guard lock(store.DrawLock());
        if (drawAreaZones || drawLineZones)
            DrawZones(view, store, drawAreaZones, drawLineZones);
        if (drawCounters)
            DrawCounters(view, store);
        DrawObjects(view, record, flags, store);
    }
    // Engine state, cell maps and banner use only the record, so they run after the store lock is
    // released.
    DrawEngineState(view, record.engineState);
    if (flags & VCAOverlayFlags::kBlobMap)
        DrawCellMap(view, record.blobMap, kBlobMapColour);
    if (flags & VCAOverlayFlags::kTamperMap)
        DrawCellMap(view, record.tamperMap, kTamperMapColour);
    DrawTamperBanner(overlayKey, view, record);
}

void CIVSDrawHelperBase::DrawTamperBanner(int overlayKey, const PainterRect& view, VCAMetadataRecord& record)
{
    // With no countdown left the blink phase is forgotten, so the next tamper starts in its
    // visible half.
    if (record.tamperCountdown <= 0) {
        m_blinkPhases.erase(overlayKey);
        return;
    }
    unsigned& phase = m_blinkPhases[overlayKey];
    // The text shows for kBlinkHalfPeriod drawings, then hides for as many; the phase advances
    // once per drawing.
    if (phase < kBlinkHalfPeriod) {
        const int width = view.Width();
        const int height = view.Height();
        const VCATextMetrics metrics = GetOverlayTextMetrics(width, height);
        const float size = metrics.size + 0.3f;
        int measured = 0;
        MeasureText(kTamperText, measured);
        const int textWidth = static_cast<int>(static_cast<float>(measured) * size);
        // Centre shifted right by a ninth of the width; e.g. width 704 and text 200 pixels wide
        // give 352 + 78 - 100 = 330, clamped at 0.
        const int x = std::max(0, width / 2 + width / 9 - textWidth / 2);
        DrawTextAt(view, kTamperText, 255, kRedRef, size, x, height / 2 - metrics.step / 2);
    }
    phase = (phase + 1) % (2 * kBlinkHalfPeriod);
    // One drawing uses one tick, so a fresh countdown lasts 300 drawings.
    --record.tamperCountdown;
}

void CIVSDrawHelperBase::DrawTextAt(const PainterRect& view, const char* text, uint8_t alpha, uint32_t colourRef,
                                    float sizeFactor, int x, int y)
{
    if (text == nullptr || text[0] == '\0')
        return;
    VCADrawCommand command = NewCommand(view, VCADrawCommand::kText, CommandColour(colourRef, alpha));
    command.text = text;
    command.x = x;
    command.y = y;
    command.sizeFactor = sizeFactor;
    DrawCommand(view, command);
}

// Turns a view-relative command into painter calls by adding view.left and view.top; line kinds
// first clamp each point into 0..width and 0..height.
void CIVSDrawHelperBase::DrawCommand(const PainterRect& view, const VCADrawCommand& command)
{
    const int width = view.Width();
    const int height = view.Height();
    switch (command.kind) {
    case VCADrawCommand::kLines:
    case VCADrawCommand::kPolyline:
    case VCADrawCommand::kPolygonOutline: {
        PointList points;
        points.reserve(command.points.size());
        for (const VCAPixel& point : command.points)
            points.emplace_back(static_cast<float>(std::clamp(point.x, 0, width) + view.left),
                                static_cast<float>(std::clamp(point.y, 0, height) + view.top));
        if (command.kind == VCADrawCommand::kLines)
            DrawLines(points, command.colour, 0.f);
        else if (command.kind == VCADrawCommand::kPolyline)
            DrawPolyline(points, command.colour, 0.f);
        else
            DrawPolygonOutline(points, command.colour, 0.f);
        break;
    }
    case VCADrawCommand::kText:
        if (!command.text.empty())
            DrawText(command.text.c_str(), static_cast<float>(view.left + command.x),
                     static_cast<float>(view.top + command.y), command.colour, command.sizeFactor);
        break;
    case VCADrawCommand::kRects: {
        // Rects and polygons are shifted on copies, so the command keeps its view-relative
        // coordinates.
        RectList rects = command.rects;
        for (PainterRect& rect : rects) {
            rect.left += view.left;
            rect.right += view.left;
            rect.top += view.top;
            rect.bottom += view.top;
        }
        FillRects(rects, command.colour, 0.f);
        break;
    }
    case VCADrawCommand::kPolygons: {
        PolygonList polygons = command.polygons;
        for (Polygon& polygon : polygons) {
            // Only the first kMaxPolygonPoints points are shifted, whatever count says.
            const uint32_t count = std::min(polygon.count, kMaxPolygonPoints);
            for (uint32_t i = 0; i < count; ++i) {
                polygon.points[i].x += view.left;
                polygon.points[i].y += view.top;
            }
        }
        FillPolygons(polygons, command.hatched, command.colour);
        break;
    }
    default:
        break;
    }
}

void CIVSDrawHelperBase::DrawZones(const PainterRect& view, const CIVSConfigStore& store, bool drawAreas,
                                   bool drawLines)
{
    const int width = view.Width();
    const int height = view.Height();
    for (uint32_t z = 0; z < store.ZoneCount(); ++z) {
        const VCAZone& zone = store.Zones()[z];
        // Whether a zone is drawn depends on its point count: two points follow drawLines, any
        // other count drawAreas; how it is drawn depends on its type.
        const int count = static_cast<int>(std::min(zone.pointCount, kVCAMaxPoints));
        if (!(count == 2 ? drawLines : drawAreas))
            continue;
        // Strong-fill zones use alpha 128, others 64.
        const uint32_t alpha = (zone.flags & VCAZone::kFlagStrongFill) ? 128 : 64;
        const uint32_t colour = CommandColour(zone.colour, alpha);

        VCAPixel kept[kVCAMaxPoints];
        int keptCount = 0;
        for (int i = 0; i < count; ++i) {
            kept[keptCount++] = {ToPixel(width, zone.points[i].x), ToPixel(height, zone.points[i].y)};
            // Only area zones are tidied, once three points are kept, and the zone's last point is
            // kept as given.
            if (zone.type != VCAZone::kTypeArea || keptCount < 3 || i == count - 1)
                continue;
            bool drop = false;
            FixAreaZoneVertex(kept, keptCount, drop);
            if (drop)
                --keptCount;
        }

        if (zone.type == VCAZone::kTypeArea) {
            // A closing point that repeats the first is no corner of its own.
            if (keptCount >= 2 && kept[keptCount - 2] == kept[0])
                --keptCount;
            // The last kept point is always left off; e.g. A B C D A becomes the polygon A B C D.
            if (keptCount > 0)
                --keptCount;
            if (keptCount == 0)
                continue;
            VCADrawCommand command = NewCommand(view, VCADrawCommand::kPolygons, colour);
            command.hatched = zone.style == VCAZone::kStyleHatched;
            Polygon polygon;
            polygon.count = static_cast<uint32_t>(keptCount);
            for (int i = 0; i < keptCount; ++i)
                polygon.points[i] = {kept[i].x, kept[i].y};
            command.polygons.push_back(polygon);
            DrawCommand(view, command);
        } else if (zone.type == VCAZone::kTypeLine) {
            // Every segment becomes a bar 4 pixels wide across its line.
            for (int i = 0; i + 1 < keptCount; ++i) {
                const float x1 = static_cast<float>(kept[i].x);
                const float y1 = static_cast<float>(kept[i].y);
                const float x2 = static_cast<float>(kept[i + 1].x);
                const float y2 = static_cast<float>(kept[i + 1].y);
                const float angle = std::atan2(y2 - y1, x2 - x1);
                // Offsets of 2 pixels across the segment on each side; e.g. a horizontal segment
                // (angle 0) gives dx 0 and dy 2, a bar from y - 2 to y + 2.
                const float dx = 2.f * std::sin(angle);
                const float dy = 2.f * std::cos(angle);
                Polygon bar;
                bar.count = 4;
                bar.points[0] = {static_cast<int32_t>(x1 - dx), static_cast<int32_t>(y1 + dy)};
                bar.points[1] = {static_cast<int32_t>(x1 + dx), static_cast<int32_t>(y1 - dy)};
                bar.points[2] = {static_cast<int32_t>(x2 + dx), static_cast<int32_t>(y2 - dy)};
                bar.points[3] = {static_cast<int32_t>(x2 - dx), static_cast<int32_t>(y2 + dy)};
                VCADrawCommand command = NewCommand(view, VCADrawCommand::kPolygons, colour);
                command.polygons.push_back(bar);
                DrawCommand(view, command);
            }
        }
    }
}

void CIVSDrawHelperBase::DrawCounters(const PainterRect& view, const CIVSConfigStore& store)
{
    const int width = view.Width();
    const int height = view.Height();
    const VCATextMetrics metrics = GetOverlayTextMetrics(width, height);
    const float size = metrics.size + 0.1f;
    for (uint32_t c = 0; c < store.CounterCount(); ++c) {
        const VCACounter& counter = store.Counters()[c];
        const uint32_t count = std::min(counter.pointCount, kVCAMaxPoints);
        // The text sits at the counter's last point; without one it has no place.
        if (count == 0)
            continue;
        const VCAPoint& at = counter.points[count - 1];
        const int x = ToPixel(width, at.x);
        const int y = ToPixel(height, at.y);
        const std::string name(counter.name, strnlen(counter.name, kCounterNameLength));
        DrawTextAt(view, name.c_str(), 255, counter.colour, size, x, y);
        char value[16];
        std::snprintf(value, sizeof value, "%d", counter.value);
        // The value sits 30 pixels per unit of size below the name; e.g. size 0.8 puts it 24
        // pixels lower.
        DrawTextAt(view, value, 255, counter.colour, size, x, y + static_cast<int>(size * 30.f));
    }
}

void CIVSDrawHelperBase::DrawObjects(const PainterRect& view, const VCAMetadataRecord& record, uint32_t flags,
                                     const CIVSConfigStore& store)
{
    const uint32_t objectCount = std::min(record.objectCount, kVCAMaxObjects);
    const uint32_t eventCount = std::min(record.eventCount, kVCAMaxEvents);
    for (uint32_t i = 0; i < objectCount; ++i) {
        const VCAObject& object = record.objects[i];
        bool named = false;
        // Named means some event of this frame carries the object's id; named objects are red and
        // always drawn, others yellow and only with kAllObjects.
        for (uint32_t e = 0; e < eventCount && !named; ++e)
            named = record.events[e].objectId == object.id;
        if (!named && !(flags & VCAOverlayFlags::kAllObjects))
            continue;
        const uint32_t colourRef = named ? kRedRef : kYellowRef;
        DrawObjectBox(view, object.box, CommandColour(colourRef, 255));
        DrawObjectLabels(view, flags, store.Calibration(), store, object, colourRef);
        DrawObjectTrail(view, object, CommandColour(colourRef, 255));
        if (flags & VCAOverlayFlags::kObjectIds)
            DrawObjectId(view, object, colourRef);
    }
    // Rule-5 event boxes are drawn in red whether or not their object was.
    for (uint32_t e = 0; e < eventCount; ++e)
        if (record.events[e].ruleId == kBoxedEventRule)
            DrawObjectBox(view, record.events[e].box, CommandColour(kRedRef, 255));
}

void CIVSDrawHelperBase::DrawObjectBox(const PainterRect& view, const VCABox& box, uint32_t colour)
{
    const BoxPixels b = CentreBox(view.Width(), view.Height(), box);
    // Top, right, bottom and left edges, each sent as its own two-point outline.
    const VCAPixel edges[4][2] = {
        {{b.left, b.top}, {b.right, b.top}},
        {{b.right, b.top}, {b.right, b.bottom}},
        {{b.left, b.bottom}, {b.right, b.bottom}},
        {{b.left, b.top}, {b.left, b.bottom}},
    };
    for (const auto& edge : edges) {
        VCADrawCommand command = NewCommand(view, VCADrawCommand::kPolygonOutline, colour);
        command.points = {edge[0], edge[1]};
        DrawCommand(view, command);
    }
}

void CIVSDrawHelperBase::DrawObjectLabels(const PainterRect& view, uint32_t flags,
                                          const VCACalibration& calibration, const CIVSConfigStore& store,
                                          const VCAObject& object, uint32_t colourRef)
{
    // Labels need a calibration status of at least 1.
    if (calibration.status < 1)
        return;
    const VCATextMetrics metrics = GetOverlayTextMetrics(view.Width(), view.Height());
    const bool height = (flags & VCAOverlayFlags::kHeightLabels) && calibration.status != kCalibrationNoHeight;
    const bool speed = (flags & VCAOverlayFlags::kSpeedLabels) != 0;
    const bool area = (flags & VCAOverlayFlags::kAreaLabels) != 0;
    const int lines = int{height} + int{speed} + int{area};
    const BoxPixels box = CentreBox(view.Width(), view.Height(), object.box);
    // Labels start above the box, shifted left by four units of size, and stack upward one step
    // per line.
    int x = box.left + static_cast<int>(metrics.size * -4.f);
    int y = box.top - metrics.step - metrics.gap;
    // When the stack would rise past pixel 1 it moves below the box's top; e.g. step 15, top 20
    // and three lines give y 0, so y becomes 65 and lines fall at 65, 50 and 35.
    if (y - lines * metrics.step < 1) {
        x = box.left;
        y = box.top + lines * metrics.step;
    }
    const bool metres = calibration.lengthUnit == 0;
    char text[64];
    const auto line = [&](const char* shown) {
        DrawTextAt(view, shown, 255, colourRef, metrics.size, x, y);
        y -= metrics.step;
    };
    if (height) {
        if (object.height == kVCAUnknownMeasure)
            line("---");
        else {
            // Height is in tenths: 17 becomes "1.7 m".
            std::snprintf(text, sizeof text, "%1.1f %s", object.height / 10.0, metres ? "m" : "ft");
            line(text);
        }
    }
    if (speed) {
        if (object.speed == kVCAUnknownMeasure)
            line("---");
        else {
            std::snprintf(text, sizeof text, "%d  %s", static_cast<int>(object.speed),
                          calibration.speedUnit == 0 ? "km/h" : "mph");
            line(text);
        }
    }
    if (area) {
        if (object.area == kVCAUnknownMeasure)
            line("---");
        else if (metres) {
            std::snprintf(text, sizeof text, "%.1f  %s", object.area / 10.0, "sqm");
            line(text);
        } else {
            std::snprintf(text, sizeof text, "%.1f  %s", static_cast<double>(object.area), "sqft");
            line(text);
        }
    }
    // The class label takes the next line position after the measures.
    if (!(flags & VCAOverlayFlags::kClassLabels))
        return;
    if (object.cls == VCAObject::kClassUnclassified)
        DrawTextAt(view, "Unclassified", 255, colourRef, metrics.size, x, y);
    else if (object.cls == VCAObject::kClassUnknown)
        DrawTextAt(view, "Unknown", 255, colourRef, metrics.size, x, y);
    else if (const VCAObjectClass* record = store.ClassRecord(object.cls))
        DrawTextAt(view, record->name, 255, colourRef, metrics.size, x, y);
}

void CIVSDrawHelperBase::DrawObjectTrail(const PainterRect& view, const VCAObject& object, uint32_t colour)
{
    const uint32_t count = std::min<uint32_t>(object.trailCount, kVCAMaxTrailPoints);
    if (count == 0)
        return;
    const int width = view.Width();
    const int height = view.Height();
    std::vector<VCAPixel> points;
    // One extra slot for the end point at the box.
    points.reserve(count + 1);
    for (uint32_t i = 0; i < count; ++i)
        points.push_back({ToPixel(width, object.trail[i].x), ToPixel(height, object.trail[i].y)});
    // The trail ends at the middle of the box's bottom edge: where the
    // object stands now.
    const BoxPixels box = CentreBox(width, height, object.box);
    points.push_back({(box.left + box.right) / 2, box.bottom});
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        VCADrawCommand command = NewCommand(view, VCADrawCommand::kPolygonOutline, colour);
        command.points = {points[i], points[i + 1]};
        DrawCommand(view, command);
    }
}

void CIVSDrawHelperBase::DrawObjectId(const PainterRect& view, const VCAObject& object, uint32_t colourRef)
{
    const VCATextMetrics metrics = GetOverlayTextMetrics(view.Width(), view.Height());
    // Computed in floating point and negative for boxes over the left or top edge; ToPixel keeps
    // the sign.
    const int64_t left = static_cast<int64_t>(object.box.x - object.box.w * 0.5);
    const int64_t top = static_cast<int64_t>(object.box.y - object.box.h * 0.5);
    const int x = ToPixel(view.Width(), left) + static_cast<int>(metrics.size * -3.f);
    const int y = ToPixel(view.Height(), top) - metrics.gap;
    char text[16];
    std::snprintf(text, sizeof text, "%u", object.id);
    // Half alpha and slightly larger than the labels.
    DrawTextAt(view, text, 128, colourRef, metrics.size + 0.2f, x, y);
}

void CIVSDrawHelperBase::DrawEngineState(const PainterRect& view, uint32_t engineState)
{
    if (engineState != kEngineLearning)
        return;
    const VCATextMetrics metrics = GetOverlayTextMetrics(view.Width(), view.Height());
    // Ten pixels from the left, near the view's bottom.
    DrawTextAt(view, kLearningText, 255, kWhiteRef, metrics.size + 0.3f, 10,
               view.Height() - 20 - metrics.step / 2);
}

void CIVSDrawHelperBase::DrawCellMap(const PainterRect& view, const VCACellMap& map, uint32_t colour)
{
    if (map.width == 0 || map.height == 0)
        return;
    // 64-bit products keep j * width in range; e.g. a 44-cell row on a 704-pixel view makes cell 1
    // span pixels 16 to 32.
    const uint64_t width = static_cast<uint32_t>(view.Width());
    const uint64_t height = static_cast<uint32_t>(view.Height());
    for (uint64_t i = 0; i < map.height; ++i) {
        VCADrawCommand command = NewCommand(view, VCADrawCommand::kRects, colour);
        // One rects command per map row, holding at most kMaxRowRects filled cells; cells past
        // that in the row are not drawn.
        for (uint64_t j = 0; j < map.width && command.rects.size() < kMaxRowRects; ++j) {
            const uint64_t at = i * map.width + j;
            // Indexes past the buffer and cells of 0 draw nothing.
            if (at >= map.cells.size() || map.cells[at] == 0)
                continue;
            PainterRect rect;
            rect.left = static_cast<int32_t>(j * width / map.width);
            rect.top = static_cast<int32_t>(i * height / map.height);
            rect.right = static_cast<int32_t>((j + 1) * width / map.width);
            rect.bottom = static_cast<int32_t>((i + 1) * height / map.height);
            command.rects.push_back(rect);
        }
        if (!command.rects.empty())
            DrawCommand(view, command);
    }
}
