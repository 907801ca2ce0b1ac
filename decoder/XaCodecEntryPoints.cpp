/*
 * Builds the table of linked library functions once, on the first call, and returns that same
 * static instance every time, so wrappers may keep a reference to it.
 */
#include "decoder/XaCodecEntryPoints.h"

const XaCodecEntryPoints& LinkedXaCodec()
{
    // Aggregate initialization follows the field order of XaCodecEntryPoints, so this list must
    // keep that order.
    static const XaCodecEntryPoints entries{
        &CodecOpen,
        &CodecClose,
        &CodecDecompressBegin,
        &CodecDecompressEnd,
        &CodecDecompress,
        &HiH265CodecOpen,
        &HiH265CodecClose,
        &DeinterlaceFilterOpen,
        &DeinterlaceFilterProcess,
        &DeinterlaceFilterClose,
        &AudioCodecOpen,
        &AudioCodecClose,
        &AudioCodecGetInfo,
        &AudioCodecGetParamNum,
        &AudioCodecGetParam,
        &AudioCodecSetParam,
        &AudioCodecDecompressBegin,
        &AudioCodecDecompress,
    };
    return entries;
}
