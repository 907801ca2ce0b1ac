#pragma once
// Mdx shape overlays: free-form lines, polygons, rectangles, trails and text
// blocks a server sends in a compact JSON form, either as entries of a
// METADATAEXTENSION text-session message or as an "Mdx=" line inside a
// metadata or point-of-sale text.
//
// Coordinates are 0..65535 across the target rectangle. Packed forms carry
// them in 9-bit steps of 128: a point "xy" holds x in bits 9-17 and y in bits
// 0-8; an edge pair "rc" holds x1, y1, x2, y2 in bits 27-35, 18-26, 9-17, 0-8.
//
// The JSON document (root object; members in their order, duplicates
// included; unknown members, non-array values and non-object elements are
// skipped; numbers count only as unsigned 32-bit integers, except "rc" (any
// non-negative integer) and "fs" (signed 32-bit); a member of the wrong type
// keeps its default):
//   "lds":   [{"rc", "c"}]                               lines
//   "ps":    [{"ol": [{"xy"}], "c", "a"}]                 polygons
//   "rect":  [{"rc", "ci"} or {"l", "t", "r", "b"}]       rectangles
//   "trail": [{"pts": [{"da", "ti", "ms", "xy" or "x", "y"}], "ci"}]
//   "text":  [{"xy" or "x", "y", "ci", "fs", "ln": [{"s"}]}]
// "c" is a COLORREF (0x00BBGGRR, default green); "ci" a colour code (1 red,
// 2 yellow, anything else green).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/IGraphicsPainter.h"

inline constexpr COLORREF kMdxGreen = 0x00FF00;

struct MdxLine {
    uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    COLORREF colour = kMdxGreen;
};

struct MdxPolygonPoint {
    uint16_t x = 0, y = 0;
};

struct MdxPolygon {
    std::vector<MdxPolygonPoint> points;
    COLORREF colour = kMdxGreen;
    uint8_t alpha = 0; // 0: outline only
};

struct MdxRect {
    uint16_t left = 0, top = 0, right = 0, bottom = 0;
    uint32_t colourCode = 0;
};

struct MdxPoint {
    uint32_t date = 0, time = 0, milliseconds = 0; // carried, never drawn
    uint16_t x = 0, y = 0;
};

struct MdxTrail {
    std::vector<MdxPoint> points;
    uint32_t colourCode = 0;
};

struct MdxText {
    uint16_t x = 0, y = 0;
    uint16_t colourCode = 0;
    int16_t sizeCode = 0;
    std::vector<std::string> lines;
};

class CMdxRecord {
public:
    // What one document may hold: shapes of all five kinds together, points
    // of one polygon or trail, lines of one text block. A server never sends
    // more; the rest of a larger document is left out.
    static constexpr size_t kMaxShapes = 4096;
    static constexpr size_t kMaxPoints = 1024;
    static constexpr size_t kMaxTextLines = 64;

    bool valid = false;
    std::vector<MdxLine> lines;
    std::vector<MdxPolygon> polygons;
    std::vector<MdxRect> rectangles;
    std::vector<MdxTrail> trails;
    std::vector<MdxText> texts;

    // Not valid, all five lists empty.
    void Reset();
    // A valid source makes this record valid and adds its shapes.
    void Append(const CMdxRecord& source);
    size_t ShapeCount() const;
};

// The COLORREF of a colour code.
COLORREF MdxColourOfCode(uint32_t code);

// Resets the record and reads the document into it; true (record valid) when
// the text is a JSON object. Deep nesting cannot exhaust the stack: the
// parser is iterative.
bool ParseMdxJson(const char* text, CMdxRecord& record);

// A piece of a text: a pointer into it and a length, or null and 0.
struct MdxTextSpan {
    const char* text = nullptr;
    size_t length = 0;
    std::string_view View() const { return text ? std::string_view(text, length) : std::string_view(); }
};

// Finds the first "Mdx=" line ("Mdx=" up to its CR LF) in a zero-terminated
// text of `length` bytes. Without one (or when nothing follows "Mdx=", or no
// CR LF ends it) `before` is the whole text, the others empty, and the
// answer false. Otherwise `before` is the text in front of "Mdx=", `mdx` the
// JSON and `after` the text behind the CR LF.
bool SplitMdxText(const char* text, size_t length, MdxTextSpan& before, MdxTextSpan& after, MdxTextSpan& mdx);

// Camera ids joined by "_" ("12_34_56"), each an unsigned 64-bit decimal;
// empty pieces are skipped. A piece that is not a number or out of range
// throws std::invalid_argument or std::out_of_range, unless `onBadPiece` is
// given: then it is told the piece and the reading goes on.
void ParseMdxIdList(const std::string& text, std::vector<uint64_t>& ids,
                    const std::function<void(const std::string& piece)>& onBadPiece = nullptr);
