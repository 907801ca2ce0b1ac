#pragma once
// The metadata record of one camera's video-content analysis, filled from the
// XML document the engine writes for every analysed frame (root `vca`): the
// engine's state, tracked objects with boxes and trails, the zone and tamper
// events that fired, counter values, and the blob and tamper cell maps.
//
// A section of the record is replaced only when its element is present in a
// document, so a document without `objects` keeps the previous frame's
// objects. Boxes and points are normalised to 0..65535 across the picture;
// box x and y are the box's centre.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <pugixml.hpp>

inline constexpr uint32_t kVCAMaxObjects = 100;
inline constexpr uint32_t kVCAMaxTrailPoints = 20;
inline constexpr uint32_t kVCAMaxEvents = 50;
inline constexpr uint32_t kVCAMaxCounts = 20;
// A cell map larger than this keeps the map the record holds.
inline constexpr uint64_t kVCAMaxMapCells = 1u << 20;
// The value measurements carry when the engine does not know them.
inline constexpr uint32_t kVCAUnknownMeasure = 65535;

struct VCABox {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t w = 0;
    uint16_t h = 0;
};

struct VCATrailPoint {
    uint16_t x = 0;
    uint16_t y = 0;
};

struct VCAObject {
    static constexpr int32_t kClassUnclassified = -1;
    static constexpr int32_t kClassUnknown = -2;

    uint32_t id = 0;
    uint32_t height = 0; // tenths of the calibration's length unit
    uint32_t speed = 0;  // the calibration's speed unit
    uint32_t area = 0;   // tenths of a square metre, or square feet
    int32_t cls = kClassUnknown; // index into the configuration's classes
    VCABox box;
    uint16_t trailCount = 0;
    VCATrailPoint trail[kVCAMaxTrailPoints] = {};
};

struct VCAEvent {
    static constexpr uint32_t kTypeZone = 1;
    static constexpr uint32_t kTypeTamper = 2;

    uint32_t type = 0;
    uint32_t ruleId = 0;
    uint32_t objectId = 0;
    VCABox box;
};

struct VCACount {
    uint32_t id = 0;
    int32_t value = 0;
};

// Cells of 0 or 1, row by row, `width` cells per row; the buffer holds
// (height + 1) x width cells.
struct VCACellMap {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> cells;
};

struct VCAMetadataRecord {
    // What a tamper event sets the tamper countdown to; the overlay counts it
    // down once per drawing.
    static constexpr int32_t kTamperCountdown = 300;

    uint32_t engineState = 0;
    VCACellMap blobMap;
    VCACellMap tamperMap;
    uint32_t objectCount = 0;
    VCAObject objects[kVCAMaxObjects];
    uint32_t eventCount = 0;
    VCAEvent events[kVCAMaxEvents];
    uint32_t countCount = 0;
    VCACount counts[kVCAMaxCounts];
    int32_t tamperCountdown = 0;
};

class CVCAMetaLib {
public:
    // Documents larger than this are ignored.
    static constexpr size_t kMaxDocumentSize = 1u << 20;

    virtual ~CVCAMetaLib() = default;
    // Reads one document into the record; always 1. A document that is not
    // well-formed leaves the record as it was.
    virtual int Parse(const char* text, size_t length) = 0;
    // Reads the map element vca/<name> of the last document into `map`.
    virtual void ReadMap(const char* name, VCACellMap& map) = 0;

    const VCAMetadataRecord& Record() const { return m_record; }
    VCAMetadataRecord& Record() { return m_record; }

protected:
    VCAMetadataRecord m_record;
};

// Numbers of the document: ASCII blanks around an optional sign and decimal
// digits, nothing else, within the field's range. False leaves `value` as it
// was.
bool ParseVCAUnsigned(const char* text, uint32_t max, uint32_t& value);
bool ParseVCASigned(const char* text, int32_t& value);

// Reads a map element (children w, h, data) into `map` by the map rules:
// a new size reallocates the cells (zeros), each data character gives six
// cells (bit 0 first), characters outside Base64 six 0 cells.
void ReadVCACellMap(const pugi::xml_node& element, VCACellMap& map);
