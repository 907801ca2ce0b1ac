/*
 * Builds the byte forms described in PayloadPacker.h: little-endian field writers, a 12-byte
 * sub-frame header before each unit's bytes, grouping of sub-frames into payloads, the stream
 * format record and the mapping from codec name to FOURCC.
 */
#include "tools/streampack/PayloadPacker.h"

#include <algorithm>

namespace xastream {

void AppendLe16(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void AppendLe32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::string PackSubFrame(uint16_t type, uint32_t timeMs, const std::string& bytes)
{
    std::string out;
    out.reserve(kSubFrameHeaderSize + bytes.size());
    AppendLe16(out, kSubFrameMarker);
    AppendLe16(out, type);
    AppendLe32(out, timeMs);
    AppendLe32(out, static_cast<uint32_t>(bytes.size()));
    out += bytes;
    return out;
}

std::vector<std::string> PackVideoPayloads(const std::vector<AccessUnit>& units, const PackOptions& options)
{
    // A count of 0 is taken as 1, so every unit still lands in a payload.
    const size_t perPayload = std::max<size_t>(1, options.unitsPerPayload);
    std::vector<std::string> payloads;
    std::string current;
    size_t inCurrent = 0;
    for (const AccessUnit& unit : units) {
        uint16_t type = kTypeOther;
        // allKeys types every unit as a key; turnKeys then picks 0x4001 over 1 for each key.
        if (unit.key || options.allKeys)
            type = options.turnKeys ? kTypeKeyTurned : kTypeKey;
        current += PackSubFrame(type, options.frameTimeMs, unit.bytes);
        if (++inCurrent == perPayload) {
            payloads.push_back(std::move(current));
            current.clear();
            inCurrent = 0;
        }
    }
    // The last, partial payload is kept: 5 units at 2 per payload give payloads of 2, 2 and 1
    // sub-frames.
    if (inCurrent > 0)
        payloads.push_back(std::move(current));
    return payloads;
}

std::string MakeFormatRecord(const std::string& fourcc, uint16_t width, uint16_t height, bool interlaced, size_t size)
{
    // The FOURCC is cut or space-padded to 4 bytes: "H26" becomes "H26 ".
    std::string record = fourcc.substr(0, 4);
    record.resize(4, ' ');
    AppendLe16(record, 0);
    AppendLe16(record, width);
    AppendLe16(record, height);
    AppendLe16(record, 0);
    AppendLe32(record, interlaced ? kFormatFlagInterlaced : 0);
    // The fields fill 16 bytes; padding to 100 and then cutting to the clamped size means the
    // default 32 adds 16 zero bytes, and a size of 0 keeps 1 byte.
    record.resize(100, '\0');
    record.resize(std::clamp<size_t>(size, 1, 100));
    return record;
}

std::string FourccForCodec(const std::string& codecName)
{
    if (codecName == "h264")
        return "H264";
    if (codecName == "hevc")
        return "H265";
    if (codecName == "mpeg4")
        return "XAM4";
    if (codecName == "mjpeg")
        return "XAMJ";
    if (codecName == "mxpeg")
        return "MXPG";
    // Unknown codec names give an empty FOURCC.
    return {};
}

} // namespace xastream
