/*
 * Maps stream-format FOURCCs to codec types and codec types to names through one table, searched
 * in order so that the first matching row wins.
 */
#include "common/CodecType.h"

namespace {

struct CodecEntry {
    std::string_view fourcc;
    int type;
    const char* name;
};

constexpr CodecEntry kCodecs[] = {
    {"XAM4", kCodecMpeg4, "MPEG4"}, {"XAMJ", kCodecMjpeg, "MJPEG"}, {"M4NP", kCodecM4np, "MPEG4"},
    {"H264", kCodecH264, "H264"},   {"MXPG", kCodecMxpeg, "MXPEG"}, {"H265", kCodecH265, "H265"},
    {"G265", kCodecG265, "G265"},
};

} // namespace

int CodecTypeFromFourcc(std::string_view fourcc)
{
    for (const auto& codec : kCodecs)
        if (codec.fourcc == fourcc)
            return codec.type;
    return kCodecUnknown;
}

const char* CodecTypeName(int codecType)
{
    // kCodecM4np and kCodecMpeg4 both give "MPEG4"; type 3 has no row and gets "".
    for (const auto& codec : kCodecs)
        if (codec.type == codecType)
            return codec.name;
    return "";
}
