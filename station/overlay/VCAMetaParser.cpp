/*
 * Turns one engine document into the shared record. Parse bounds and checks the text and keeps the
 * parsed tree in m_document; ParseDocument then walks the `vca` root section by section. Small
 * readers write a field only when its element exists and its number parses. The tree stays until
 * the next Parse, so ReadMap can later read a map from the same document; both take m_parseLock.
 * Objects, events, counts and trail points stop at the header's limits, and further elements are
 * skipped.
 */
#include "station/overlay/VCAMetaParser.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "common/InitialFile.h"
#include "common/Logger.h"

namespace {

constexpr uint32_t kMaxU32 = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kMaxU16 = std::numeric_limits<uint16_t>::max();

// pugixml takes several top-level elements as a document and drops text beside
// the root; parsed as a fragment, everything at the top is kept, and a
// well-formed document has exactly one element there and no text.
bool HasOneRoot(const pugi::xml_document& document)
{
    int elements = 0;
    for (const pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_element)
            ++elements;
        else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            return false;
    }
    // Comments and processing instructions at the top are passed over; zero elements fails just as
    // two roots do.
    return elements == 1;
}

Logger* ParserLogger()
{
    static Logger* logger = LoggerMgr::Instance().GetLogger("VCA_META");
    return logger;
}

// The first `second` child of any `first` child, like the XPath "first/second".
pugi::xml_node FirstOf(const pugi::xml_node& node, const char* first, const char* second)
{
    for (const pugi::xml_node outer : node.children(first)) {
        if (const pugi::xml_node inner = outer.child(second))
            return inner;
    }
    return {};
}

// A missing node, or text that does not parse, leaves `field` at its earlier value, which is how
// defaults survive.
void ReadU32(const pugi::xml_node& node, uint32_t& field)
{
    if (node)
        ParseVCAUnsigned(node.text().get(), kMaxU32, field);
}

void ReadU16(const pugi::xml_node& node, uint16_t& field)
{
    // Parsed into a 32-bit copy so `field` changes only when the value fits; e.g. "70000" fails
    // the 65535 bound and the old coordinate stays.
    uint32_t value = field;
    if (node && ParseVCAUnsigned(node.text().get(), kMaxU16, value))
        field = static_cast<uint16_t>(value);
}

void ReadI32(const pugi::xml_node& node, int32_t& field)
{
    if (node)
        ParseVCASigned(node.text().get(), field);
}

void ReadBox(const pugi::xml_node& node, VCABox& box)
{
    // Each coordinate is looked up on its own, so x and y can come from different `bb` children
    // when the first lacks one.
    ReadU16(FirstOf(node, "bb", "x"), box.x);
    ReadU16(FirstOf(node, "bb", "y"), box.y);
    ReadU16(FirstOf(node, "bb", "w"), box.w);
    ReadU16(FirstOf(node, "bb", "h"), box.h);
}

VCAObject ReadObject(const pugi::xml_node& node)
{
    // Starts from defaults: an object without `cls` stays kClassUnknown, one without `trail` has
    // trailCount 0.
    VCAObject object;
    ReadU32(node.child("id"), object.id);
    ReadU32(node.child("ch"), object.height);
    ReadU32(node.child("cs"), object.speed);
    ReadU32(node.child("ca"), object.area);
    ReadI32(node.child("cls"), object.cls);
    ReadBox(node, object.box);
    for (const pugi::xml_node point : node.child("trail").children("pt")) {
        if (object.trailCount == kVCAMaxTrailPoints)
            break;
        VCATrailPoint& to = object.trail[object.trailCount++];
        ReadU16(point.child("x"), to.x);
        ReadU16(point.child("y"), to.y);
    }
    return object;
}

// The event's type word without the blanks around it; exact and
// case-sensitive.
uint32_t EventType(const pugi::xml_node& node)
{
    // A missing `type` gives an empty string, which matches neither word and yields 0.
    std::string text = node.child("type").text().get();
    TrimText(text, " \t\r\n");
    if (text == "zone")
        return VCAEvent::kTypeZone;
    if (text == "tamper")
        return VCAEvent::kTypeTamper;
    return 0;
}

} // namespace

int CVCAMetaParserMSXML::Parse(const char* text, size_t length)
{
    std::lock_guard lock(m_parseLock);
    // Null or empty input keeps both the record and the last tree, so ReadMap still reads the
    // earlier document.
    if (!text || length == 0)
        return 1;
    // The text ends at its first zero byte, as the servers' C strings do.
    length = strnlen(text, length);
    if (length > kMaxDocumentSize) {
        LogStream(ParserLogger()) << "metadata document of " << length << " bytes ignored (more than "
                                  << kMaxDocumentSize << ")";
        return 1;
    }
    // A rejected document resets the tree, so ReadMap finds no `vca` root, while the record keeps
    // the previous frame.
    if (!m_document.load_buffer(text, length, pugi::parse_default | pugi::parse_fragment) ||
        !HasOneRoot(m_document)) {
        m_document.reset();
        return 1;
    }
    ParseDocument();
    return 1;
}

void CVCAMetaParserMSXML::ReadMap(const char* name, VCACellMap& map)
{
    std::lock_guard lock(m_parseLock);
    if (!name)
        return;
    if (const pugi::xml_node element = m_document.child("vca").child(name))
        ReadVCACellMap(element, map);
}

void CVCAMetaParserMSXML::ParseDocument()
{
    VCAMetadataRecord& record = m_record;
    // A root with another name gives an empty node, so every section below is absent and the
    // record stays as it was.
    const pugi::xml_node root = m_document.child("vca");

    if (const pugi::xml_node header = root.child("vca_hdr"))
        ReadU32(header.child("vca_status"), record.engineState);

    if (const pugi::xml_node objects = root.child("objects")) {
        // Reset only when the section exists; an `objects` element without `object` children
        // empties the list.
        record.objectCount = 0;
        for (const pugi::xml_node object : objects.children("object")) {
            if (record.objectCount == kVCAMaxObjects)
                break;
            record.objects[record.objectCount++] = ReadObject(object);
        }
    }

    if (const pugi::xml_node events = root.child("events")) {
        record.eventCount = 0;
        for (const pugi::xml_node node : events.children("event")) {
            // The cap counts kept events only, since events of unknown type are skipped before the
            // count grows.
            if (record.eventCount == kVCAMaxEvents)
                break;
            VCAEvent event;
            event.type = EventType(node);
            if (event.type == 0)
                continue;
            // Every tamper event restarts the countdown at 300, even while an earlier banner is
            // still showing.
            if (event.type == VCAEvent::kTypeTamper)
                record.tamperCountdown = VCAMetadataRecord::kTamperCountdown;
            ReadU32(node.child("rule_id"), event.ruleId);
            ReadU32(node.child("obj_id"), event.objectId);
            ReadBox(node, event.box);
            record.events[record.eventCount++] = event;
        }
    }

    if (const pugi::xml_node counts = root.child("counts")) {
        record.countCount = 0;
        for (const pugi::xml_node node : counts.children("count")) {
            if (record.countCount == kVCAMaxCounts)
                break;
            VCACount& count = record.counts[record.countCount++];
            // Slots are reused, so each is cleared first; a `count` without `val` reads 0, not the
            // previous frame's value.
            count = VCACount{};
            ReadU32(node.child("id"), count.id);
            ReadI32(node.child("val"), count.value);
        }
    }

    if (const pugi::xml_node map = root.child("blobmap"))
        ReadVCACellMap(map, record.blobMap);
    if (const pugi::xml_node map = root.child("tampermap"))
        ReadVCACellMap(map, record.tamperMap);
}

std::unique_ptr<CVCAMetaParserMSXML> CreateVCAMetaParser()
{
    // Allocation failure gives a null pointer instead of an exception.
    return std::unique_ptr<CVCAMetaParserMSXML>(new (std::nothrow) CVCAMetaParserMSXML);
}
