#pragma once
// Reads an encoded stream file (H.264/H.265 Annex B, MPEG-4 part 2 elementary
// stream, Motion JPEG, ADTS AAC, G.711, ...) into access units with libavformat's
// demuxers and parsers: one unit per coded picture (or audio packet), with the
// parameter sets that precede a key picture inside its unit.
#include <cstdint>
#include <string>
#include <vector>

namespace xastream {

struct AccessUnit {
    std::string bytes;
    bool key = false;
};

struct StreamFile {
    std::vector<AccessUnit> units;
    std::string codecName; // libavcodec's name of the stream's codec ("h264", "mjpeg", ...)
    int width = 0;         // video only, 0 when the demuxer does not know
    int height = 0;
};

// `formatName` forces a demuxer ("h264", "hevc", "m4v", "mjpeg", "adts",
// "alaw", ...); empty lets libavformat probe. Options are given to the demuxer
// (for raw audio: "sample_rate", "ch_layout"). False with a reason in `error`.
bool ReadStreamFile(const std::string& path, StreamFile& out, std::string* error, const std::string& formatName = {},
                    const std::vector<std::pair<std::string, std::string>>& options = {});

// Lower-case hexadecimal MD5 of a block (as ffmpeg's framemd5 prints it).
std::string Md5Hex(const uint8_t* data, size_t length);

} // namespace xastream
