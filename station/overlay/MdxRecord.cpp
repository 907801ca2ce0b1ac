/*
 * Reads the compact Mdx JSON into a CMdxRecord and provides the helpers around it: finding an
 * "Mdx=" line in a text, turning colour codes into COLORREF values and splitting "_"-joined camera
 * id lists. ParseMdxJson parses with rapidjson and hands the root object to Reader. Reader walks
 * the root's array members in order and dispatches each object element, by the member's name, to a
 * per-kind reader. The small Read helpers leave their output untouched when a member is missing or
 * has another type, so every shape keeps its defaults for whatever it lacks. Reset and Append let
 * a caller gather the shapes of several documents into one record.
 */
#include "station/overlay/MdxRecord.h"

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>

// rapidjson's stack grows from a null pointer: its first push forms
// "null + size" before it allocates, which clang's pointer-overflow check
// stops on. The arithmetic is never used to reach memory, so that one check
// is left out for the library's own functions (the standard headers it uses
// come first, outside); the reading code below keeps it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/document.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

namespace {

using Value = rapidjson::Value;

constexpr unsigned kPackedStep = 128;
constexpr uint64_t kNineBits = 0x1FF;

uint16_t Unpack(uint64_t packed, unsigned shift)
{
    // Each 9-bit field is scaled by 128, so 0..511 maps to 0..65408. Example: xy = (3 << 9) | 5
    // gives x = 384 and y = 640.
    return static_cast<uint16_t>(((packed >> shift) & kNineBits) * kPackedStep);
}

// The value of a member when it has the member's number form.
const Value* Member(const Value& object, const char* name)
{
    const auto found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

bool ReadUint(const Value& object, const char* name, uint32_t& out)
{
    const Value* value = Member(object, name);
    if (value == nullptr || !value->IsUint())
        return false;
    out = value->GetUint();
    return true;
}

bool ReadPacked(const Value& object, const char* name, uint64_t& out)
{
    const Value* value = Member(object, name);
    if (value == nullptr || !value->IsUint64())
        return false;
    out = value->GetUint64();
    return true;
}

// An explicit coordinate, taken as given and cut to 16 bits.
void ReadCoordinate(const Value& object, const char* name, uint16_t& out)
{
    uint32_t value = 0;
    // Bits above 16 are dropped, so 70000 becomes 4464.
    if (ReadUint(object, name, value))
        out = static_cast<uint16_t>(value);
}

// An "rc" edge pair into its four coordinates.
bool ReadEdges(const Value& object, uint16_t& x1, uint16_t& y1, uint16_t& x2, uint16_t& y2)
{
    uint64_t rc = 0;
    if (!ReadPacked(object, "rc", rc))
        return false;
    x1 = Unpack(rc, 27);
    y1 = Unpack(rc, 18);
    x2 = Unpack(rc, 9);
    y2 = Unpack(rc, 0);
    return true;
}

// "xy" packed, or else "x" and "y" as given.
void ReadPoint(const Value& object, uint16_t& x, uint16_t& y)
{
    uint32_t packed = 0;
    // A present "xy" wins and "x" and "y" are then ignored. An "xy" beyond 32 bits fails IsUint
    // and falls back to them.
    if (ReadUint(object, "xy", packed)) {
        x = Unpack(packed, 9);
        y = Unpack(packed, 0);
        return;
    }
    ReadCoordinate(object, "x", x);
    ReadCoordinate(object, "y", y);
}

class Reader {
public:
    explicit Reader(CMdxRecord& record) : m_record(record) {}

    void Read(const Value& root)
    {
        for (auto member = root.MemberBegin(); member != root.MemberEnd(); ++member) {
            if (!member->value.IsArray())
                continue;
            const char* name = member->name.GetString();
            for (const Value& element : member->value.GetArray()) {
                if (!element.IsObject())
                    continue;
                // The cap is checked before each element and ends the whole read, not just this
                // array, so once 4096 shapes are held every later member is ignored.
                if (m_record.ShapeCount() >= CMdxRecord::kMaxShapes)
                    return;
                // The name is compared again for each element. An unknown name breaks out at its
                // first object element, which skips the rest of that array.
                if (std::strcmp(name, "lds") == 0)
                    ReadLine(element);
                else if (std::strcmp(name, "ps") == 0)
                    ReadPolygon(element);
                else if (std::strcmp(name, "rect") == 0)
                    ReadRect(element);
                else if (std::strcmp(name, "trail") == 0)
                    ReadTrail(element);
                else if (std::strcmp(name, "text") == 0)
                    ReadText(element);
                else
                    break;
            }
        }
    }

private:
    void ReadLine(const Value& element)
    {
        MdxLine line;
        // A line lacking "rc" is still added, with all four coordinates 0.
        ReadEdges(element, line.x1, line.y1, line.x2, line.y2);
        ReadUint(element, "c", line.colour);
        m_record.lines.push_back(line);
    }

    void ReadPolygon(const Value& element)
    {
        MdxPolygon polygon;
        const Value* outline = Member(element, "ol");
        if (outline != nullptr && outline->IsArray()) {
            for (const Value& corner : outline->GetArray()) {
                uint32_t packed = 0;
                // The cap is checked before each corner, so a polygon keeps at most 1024 corners.
                // Corners without a packed "xy" are skipped and do not count.
                if (polygon.points.size() >= CMdxRecord::kMaxPoints)
                    break;
                if (!corner.IsObject() || !ReadUint(corner, "xy", packed))
                    continue;
                polygon.points.push_back({Unpack(packed, 9), Unpack(packed, 0)});
            }
        }
        ReadUint(element, "c", polygon.colour);
        uint32_t alpha = 0;
        if (ReadUint(element, "a", alpha))
            polygon.alpha = static_cast<uint8_t>(alpha);
        m_record.polygons.push_back(std::move(polygon));
    }

    void ReadRect(const Value& element)
    {
        MdxRect rect;
        if (ReadEdges(element, rect.left, rect.top, rect.right, rect.bottom)) {
            ReadUint(element, "ci", rect.colourCode);
        } else {
            ReadCoordinate(element, "l", rect.left);
            ReadCoordinate(element, "t", rect.top);
            ReadCoordinate(element, "r", rect.right);
            ReadCoordinate(element, "b", rect.bottom);
        }
        m_record.rectangles.push_back(rect);
    }

    void ReadTrail(const Value& element)
    {
        MdxTrail trail;
        const Value* points = Member(element, "pts");
        if (points != nullptr && points->IsArray()) {
            for (const Value& item : points->GetArray()) {
                if (trail.points.size() >= CMdxRecord::kMaxPoints)
                    break;
                if (!item.IsObject())
                    continue;
                MdxPoint point;
                // A point is added even when it has none of these members, with zeros for whatever
                // is missing.
                ReadUint(item, "da", point.date);
                ReadUint(item, "ti", point.time);
                ReadUint(item, "ms", point.milliseconds);
                ReadPoint(item, point.x, point.y);
                trail.points.push_back(point);
            }
        }
        ReadUint(element, "ci", trail.colourCode);
        m_record.trails.push_back(std::move(trail));
    }

    void ReadText(const Value& element)
    {
        MdxText text;
        ReadPoint(element, text.x, text.y);
        uint32_t code = 0;
        // The code is cut to 16 bits, so 65537 becomes 1.
        if (ReadUint(element, "ci", code))
            text.colourCode = static_cast<uint16_t>(code);
        const Value* size = Member(element, "fs");
        // Only a value that fits a signed 32-bit int is read, and it is then cut to 16 bits.
        if (size != nullptr && size->IsInt())
            text.sizeCode = static_cast<int16_t>(size->GetInt());
        const Value* lines = Member(element, "ln");
        if (lines != nullptr && lines->IsArray()) {
            for (const Value& item : lines->GetArray()) {
                if (text.lines.size() >= CMdxRecord::kMaxTextLines)
                    break;
                if (!item.IsObject())
                    continue;
                const Value* line = Member(item, "s");
                if (line != nullptr && line->IsString())
                    text.lines.emplace_back(line->GetString(), line->GetStringLength());
            }
        }
        m_record.texts.push_back(std::move(text));
    }

    CMdxRecord& m_record;
};

} // namespace

void CMdxRecord::Reset()
{
    valid = false;
    lines.clear();
    polygons.clear();
    rectangles.clear();
    trails.clear();
    texts.clear();
}

void CMdxRecord::Append(const CMdxRecord& source)
{
    // An invalid source leaves this record alone, its valid flag included. A valid source with no
    // shapes still makes this record valid.
    if (!source.valid)
        return;
    valid = true;
    lines.insert(lines.end(), source.lines.begin(), source.lines.end());
    polygons.insert(polygons.end(), source.polygons.begin(), source.polygons.end());
    rectangles.insert(rectangles.end(), source.rectangles.begin(), source.rectangles.end());
    trails.insert(trails.end(), source.trails.begin(), source.trails.end());
    texts.insert(texts.end(), source.texts.begin(), source.texts.end());
}

size_t CMdxRecord::ShapeCount() const
{
    return lines.size() + polygons.size() + rectangles.size() + trails.size() + texts.size();
}

COLORREF MdxColourOfCode(uint32_t code)
{
    switch (code) {
    case 1:
        return 0x0000FF;
    case 2:
        return 0x00FFFF;
    default:
        return kMdxGreen;
    }
}

bool ParseMdxJson(const char* text, CMdxRecord& record)
{
    record.Reset();
    if (text == nullptr)
        return false;
    rapidjson::Document document;
    // The iterative parse keeps nesting depth off the call stack. This overload reads up to the
    // terminating zero, so the text must be zero-terminated.
    document.Parse<rapidjson::kParseIterativeFlag>(text);
    if (document.HasParseError() || !document.IsObject())
        return false;
    Reader(record).Read(document);
    // The record is valid even when no member was recognised and every list is empty.
    record.valid = true;
    return true;
}

bool SplitMdxText(const char* text, size_t length, MdxTextSpan& before, MdxTextSpan& after, MdxTextSpan& mdx)
{
    static constexpr std::string_view kMarker = "Mdx=";
    static constexpr std::string_view kLineEnd = "\r\n";
    const auto span = [text](size_t from, size_t to) {
        return to > from ? MdxTextSpan{text + from, to - from} : MdxTextSpan{};
    };
    // before starts as the whole text, so every early return leaves it that way; a zero length
    // gives an empty span.
    before = text != nullptr ? span(0, length) : MdxTextSpan{};
    after = {};
    mdx = {};
    if (text == nullptr)
        return false;
    const std::string_view whole(text, length);
    const size_t marker = whole.find(kMarker);
    // Example: "a Mdx={}\r\nb" (11 bytes) has the marker at 2 and the CR LF at 8, so before is "a
    // ", mdx is "{}" and after is "b". A text ending right after "Mdx=" fails here.
    if (marker == std::string_view::npos || marker + kMarker.size() >= whole.size())
        return false;
    const size_t lineEnd = whole.find(kLineEnd, marker + kMarker.size());
    if (lineEnd == std::string_view::npos)
        return false;
    before = span(0, marker);
    mdx = span(marker + kMarker.size(), lineEnd);
    after = span(lineEnd + kLineEnd.size(), whole.size());
    return true;
}

void ParseMdxIdList(const std::string& text, std::vector<uint64_t>& ids,
                    const std::function<void(const std::string& piece)>& onBadPiece)
{
    ids.clear();
    size_t start = 0;
    // The loop runs once more with start equal to the size, so a trailing "_" yields one empty
    // piece, which is skipped. "12__34" gives the ids 12 and 34.
    while (start <= text.size()) {
        size_t end = text.find('_', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        if (!onBadPiece) {
            // Without a callback, a bad piece throws out of this function and leaves the ids read
            // so far in the list.
            ids.push_back(std::stoull(piece));
            continue;
        }
        try {
            ids.push_back(std::stoull(piece));
        } catch (const std::logic_error&) {
            onBadPiece(piece);
        }
    }
}
