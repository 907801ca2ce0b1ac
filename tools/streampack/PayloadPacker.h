#pragma once
// The station's media payload form: a payload is a run of sub-frames, each a
// 12-byte little-endian header {u16 marker 0x01FF, u16 type, u32 time value in
// milliseconds, u32 size} followed by its bytes. Video types: 1 a key picture,
// 0x4001 a key picture whose pictures are shown turned by 180 degrees, 0 any
// other picture. Everything else is audio (the type names the audio codec).
//
// The stream format record heads a stream: FOURCC, u16 width at offset 6, u16
// height at offset 8, u32 flags at offset 12 (0x800 interlaced).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/streampack/AccessUnitReader.h"

namespace xastream {

inline constexpr size_t kSubFrameHeaderSize = 12;
inline constexpr uint16_t kSubFrameMarker = 0x01FF;
inline constexpr uint16_t kTypeOther = 0;
inline constexpr uint16_t kTypeKey = 1;
inline constexpr uint16_t kTypeKeyTurned = 0x4001;
inline constexpr uint32_t kFormatFlagInterlaced = 0x800;

void AppendLe16(std::string& out, uint16_t value);
void AppendLe32(std::string& out, uint32_t value);

std::string PackSubFrame(uint16_t type, uint32_t timeMs, const std::string& bytes);

struct PackOptions {
    uint32_t frameTimeMs = 40;
    // Key pictures get type 0x4001 instead of 1.
    bool turnKeys = false;
    // Every picture is typed as a key picture (Motion JPEG: each is whole).
    bool allKeys = false;
    // Sub-frames per payload (the station takes payloads with several).
    size_t unitsPerPayload = 1;
};

// One payload per `unitsPerPayload` units, in stream order.
std::vector<std::string> PackVideoPayloads(const std::vector<AccessUnit>& units, const PackOptions& options = {});

// A stream format record of `size` bytes (1 to 100; the fields beyond the
// size are left out).
std::string MakeFormatRecord(const std::string& fourcc, uint16_t width, uint16_t height, bool interlaced,
                             size_t size = 32);

// The FOURCC of the format record for a libavcodec codec name ("h264" ->
// "H264", "hevc" -> "H265", "mpeg4" -> "XAM4", "mjpeg" -> "XAMJ",
// "mxpeg" -> "MXPG"); empty for others.
std::string FourccForCodec(const std::string& codecName);

} // namespace xastream
