/*
 * Turns a privacy-mask reply into one CPrivacyMask per device and blacks out those masks in I420
 * pictures. ParsePrivacyMaskReply reads each mask's keys and rectangles. SetRects rewrites the
 * rectangles as non-overlapping horizontal bands. ScaleRects maps them from the reference view
 * size to the picture size, then paints luma 0 and neutral chroma over them.
 */
#include "xasp/PrivacyMask.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/I420Picture.h"
#include "xasp/XaspReply.h"

namespace {

struct Span {
    int32_t left;
    int32_t right;
    friend bool operator==(const Span&, const Span&) = default;
};

// For example, left 50 and right 10 become left 10 and right 50.
PrivacyMaskRect Normalized(PrivacyMaskRect rect)
{
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
    return rect;
}

// The x spans that the rectangles cover over the whole band [top, bottom),
// overlapping and touching spans joined.
std::vector<Span> BandSpans(const std::vector<PrivacyMaskRect>& pieces, int32_t top, int32_t bottom)
{
    std::vector<Span> spans;
    for (const PrivacyMaskRect& piece : pieces) {
        // Bands are cut at every top and bottom edge, so a rectangle either spans a band fully or
        // misses it.
        if (piece.top <= top && piece.bottom >= bottom)
            spans.push_back({piece.left, piece.right});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
    std::vector<Span> joined;
    for (const Span& span : spans) {
        // Because spans are sorted by left, [0,10] and [10,20] join into [0,20], while [0,10]
        // followed by [5,8] stays [0,10].
        if (!joined.empty() && span.left <= joined.back().right)
            joined.back().right = std::max(joined.back().right, span.right);
        else
            joined.push_back(span);
    }
    return joined;
}

std::string MaskKey(int mask, const char* field)
{
    char key[64];
    // For example, mask 3 with field "RectCount" gives "PrivacyMask0003_RectCount:".
    std::snprintf(key, sizeof(key), "PrivacyMask%04d_%s:", mask, field);
    return key;
}

std::string RectKey(int mask, int rect, const char* edge)
{
    char key[80];
    std::snprintf(key, sizeof(key), "PrivacyMask%04d_RgnRect%04d_%s:", mask, rect, edge);
    return key;
}

// Rectangle j of mask i; false when none of its four keys is there.
bool ReadMaskRect(std::string_view text, int mask, int index, PrivacyMaskRect& rect)
{
    rect = PrivacyMaskRect{};
    const std::pair<const char*, int32_t*> edges[] = {
        {"Top", &rect.top}, {"Left", &rect.left}, {"Bottom", &rect.bottom}, {"Right", &rect.right}};
    bool any = false;
    for (const auto& [edge, value] : edges) {
        const std::string key = RectKey(mask, index, edge);
        std::string_view rest;
        // Every key is tried, so a rectangle that has any of its four keys still counts.
        any = FindXaspKey(text, key, rest) || any;
        GetXaspInt(text, key, *value);
    }
    return any;
}

} // namespace

void CPrivacyMask::SetRects(const std::vector<PrivacyMaskRect>& pieces)
{
    std::vector<PrivacyMaskRect> filled;
    std::vector<int32_t> edges;
    for (const PrivacyMaskRect& piece : pieces) {
        const PrivacyMaskRect rect = Normalized(piece);
        // Zero-width or zero-height pieces cover nothing and are dropped before their edges are
        // collected.
        if (rect.left == rect.right || rect.top == rect.bottom)
            continue;
        filled.push_back(rect);
        edges.push_back(rect.top);
        edges.push_back(rect.bottom);
    }
    std::sort(edges.begin(), edges.end());
    // For example, rectangles spanning y 0–10 and y 5–20 give the bands 0–5, 5–10 and 10–20.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    rects.clear();
    std::vector<Span> previous;
    size_t previousStart = 0;
    int32_t previousBottom = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const std::vector<Span> spans = BandSpans(filled, edges[i], edges[i + 1]);
        if (spans.empty()) {
            // An empty band ends vertical merging, so rectangles above and below a gap stay
            // separate.
            previous.clear();
            continue;
        }
        // A band like the one right above it only makes that one taller.
        if (spans == previous && previousBottom == edges[i]) {
            // Only the rectangles added for the previous band, from previousStart on, are
            // stretched; for example, x 0–10 over y 0–5 and y 5–9 ends as one rectangle spanning y
            // 0–9.
            for (size_t r = previousStart; r < rects.size(); ++r)
                rects[r].bottom = edges[i + 1];
            previousBottom = edges[i + 1];
            continue;
        }
        previousStart = rects.size();
        for (const Span& span : spans)
            rects.push_back({span.left, edges[i], span.right, edges[i + 1]});
        previous = spans;
        previousBottom = edges[i + 1];
    }
}

void CPrivacyMask::ScaleRects(uint8_t* picture, size_t size, int width, int height) const
{
    // The scale factors divide by the reference size, which must therefore be positive.
    if (rectCount == 0 || picture == nullptr || referenceWidth <= 0 || referenceHeight <= 0)
        return;
    if (!IsPictureSizeAllowed(width, height))
        return;
    const I420Layout layout = I420LayoutOf(width, height);
    // The buffer must hold a full I420 frame: the luma plane followed by the U and V planes.
    if (size < layout.total)
        return;
    const float fx = static_cast<float>(width) / static_cast<float>(referenceWidth);
    const float fy = static_cast<float>(height) / static_cast<float>(referenceHeight);
    uint8_t* u = picture + layout.lumaSize;
    uint8_t* v = u + layout.chromaSize;
    for (const PrivacyMaskRect& rect : rects) {
        // Truncated toward zero, in 64 bits so that no scaled coordinate
        // overflows.
        const int64_t x0 = static_cast<int64_t>(static_cast<double>(rect.left) * fx);
        const int64_t y0 = static_cast<int64_t>(static_cast<double>(rect.top) * fy);
        int64_t x1 = static_cast<int64_t>(static_cast<double>(rect.right) * fx);
        int64_t y1 = static_cast<int64_t>(static_cast<double>(rect.bottom) * fy);
        // A rectangle reaching the reference edge is painted to the last pixel; for example, right
        // 352 of reference 352 at width 704 gives 703.
        if (x1 >= width || rect.right == referenceWidth)
            x1 = width - 1;
        if (y1 >= height || rect.bottom == referenceHeight)
            y1 = height - 1;
        // Rectangles that start off the picture, or that shrink to a single column or row or less,
        // are skipped.
        if (x0 < 0 || y0 < 0 || x0 >= x1 || y0 >= y1)
            continue;
        for (int64_t y = y0; y <= y1; ++y)
            std::memset(picture + static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x0), 0,
                        static_cast<size_t>(x1 - x0 + 1));
        // Chroma is subsampled 2×2, so luma x 5–9 maps to chroma columns 2–4.
        for (int64_t y = y0 / 2; y <= y1 / 2; ++y) {
            const size_t row = static_cast<size_t>(y) * layout.chromaWidth + static_cast<size_t>(x0 / 2);
            const size_t count = static_cast<size_t>(x1 / 2 - x0 / 2 + 1);
            // 128 is the neutral chroma value, so together with luma 0 the area shows black.
            std::memset(u + row, 128, count);
            std::memset(v + row, 128, count);
        }
    }
}

void ParsePrivacyMaskReply(std::string_view text, PrivacyMaskMap& masks)
{
    int count = 0;
    GetXaspCount(text, "PrivacyMask_DeviceCount:", count, kMaxPrivacyMaskIndex);
    for (int i = 0; i < count; ++i) {
        uint32_t deviceId = 0;
        // A missing device ID, or 0xFFFFFFFF, ends the parse; masks already read stay in the map.
        if (!GetXaspUInt(text, MaskKey(i, "DeviceID"), deviceId) || deviceId == 0xFFFFFFFFu)
            return;
        CPrivacyMask mask;
        GetXaspInt(text, MaskKey(i, "RectCount"), mask.rectCount);
        GetXaspInt(text, MaskKey(i, "ViewSizeX"), mask.referenceWidth);
        GetXaspInt(text, MaskKey(i, "ViewSizeY"), mask.referenceHeight);
        GetXaspLine(text, MaskKey(i, "UserName"), mask.userName);
        GetXaspLine(text, MaskKey(i, "PassWord"), mask.password);
        int rectangles = 0;
        GetXaspCount(text, MaskKey(i, "RectSizeInRgn"), rectangles, kMaxPrivacyMaskIndex);
        std::vector<PrivacyMaskRect> pieces;
        for (int j = 0; j < rectangles; ++j) {
            PrivacyMaskRect rect;
            // The first rectangle with none of its keys ends the list, even when RectSizeInRgn
            // announced more.
            if (!ReadMaskRect(text, i, j, rect))
                break;
            pieces.push_back(rect);
        }
        mask.SetRects(pieces);
        // A later mask for the same device replaces the earlier one.
        masks[deviceId] = std::move(mask);
    }
}
