/*
 * Builds the fixed-layout little-endian PTZGETPRESET body from a preset table, and registers
 * canned replies for the PTZ methods on the fake server, which then answers and records those
 * requests by itself.
 */
#include "tests/peers/xasp/XaspPtzService.h"

#include <cstdint>

namespace xatest {

namespace {

constexpr size_t kBodyPresetEntries = 32;
constexpr size_t kPatrolGroups = 4;
constexpr size_t kPatrolPoints = 64;
constexpr size_t kNameField = 32;
constexpr size_t kUserPresets = 10;

void AppendU8(std::string& out, uint8_t value)
{
    out.push_back(static_cast<char>(value));
}

void AppendLE32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// A zero-terminated name in a field of kNameField bytes.
void AppendNameField(std::string& out, const std::string& name)
{
    // Cuts the name to 31 bytes and pads with zeros, so the field is always 32 bytes with a
    // terminator; "Gate" gives 4 bytes and 28 zeros.
    std::string field = name.substr(0, kNameField - 1);
    field.resize(kNameField, '\0');
    out += field;
}

} // namespace

std::string MakePtzPresetBody(const XaspPresetTable& table)
{
    std::string body;
    // A count, then always 32 entries: the first presets carry flag 1, their length and their
    // bytes with no terminator, the rest flag 0 and length 0.
    AppendLE32(body, static_cast<uint32_t>(table.presets.size()));
    for (size_t i = 0; i < kBodyPresetEntries; ++i) {
        const bool named = i < table.presets.size();
        const std::string name = named ? table.presets[i] : std::string();
        AppendU8(body, named ? 1 : 0);
        AppendLE32(body, static_cast<uint32_t>(name.size()));
        body += name;
        AppendU8(body, 0); // dwell
        AppendU8(body, 0); // speed
    }
    AppendLE32(body, 0); // set by index

    const bool patrol = !table.patrolPoints.empty();
    AppendLE32(body, 0); // patrol not running
    AppendLE32(body, 0); // reserved
    AppendLE32(body, 0); // active group
    AppendLE32(body, 0); // event-trigger group
    for (size_t g = 0; g < kPatrolGroups; ++g) {
        // Only group 0 carries the patrol, and only when points are given; each group is 64 words,
        // four more words and a 32-byte name, 304 bytes.
        const bool used = patrol && g == 0;
        for (size_t p = 0; p < kPatrolPoints; ++p)
            AppendLE32(body, used && p < table.patrolPoints.size() ? static_cast<uint32_t>(table.patrolPoints[p]) : 0);
        AppendLE32(body, used ? static_cast<uint32_t>(table.patrolPoints.size()) : 0);
        AppendLE32(body, 0); // period
        AppendLE32(body, 0); // pre-time
        AppendLE32(body, 0); // next point
        AppendNameField(body, used ? table.patrolName : std::string());
    }

    AppendLE32(body, 0); // camera type
    AppendLE32(body, 0); // not a LiLin head
    AppendU8(body, 0);   // LiLin groups
    AppendLE32(body, 1); // home
    AppendLE32(body, 0); // mouse move
    AppendLE32(body, static_cast<uint32_t>(table.ptzEnable));
    for (size_t i = 0; i < kUserPresets; ++i) {
        AppendNameField(body, std::string());
        AppendLE32(body, 0);
    }
    return body;
}

XaspPtzService::XaspPtzService(XaspFakeServer& server, XaspPtzOptions options)
{
    // The three acknowledgement-only methods get a default canned reply.
    for (const char* method : {"PTZCONTROL", "JOYSTICKPTZCONTROL", "SETPATROLSETTING"})
        server.SetReply(method, XaspCannedReply());
    server.SetReply("PTZGETPRESET", LinesReply(options.presetLines, options.presetBody));
    server.SetReply("PTZGETPTZINFO", LinesReply(options.ptzInfoLines));
    server.SetReply("GETUSERDEFINEPRESET", LinesReply(options.userPresetLines));
}

} // namespace xatest
