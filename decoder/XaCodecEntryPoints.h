#pragma once
// The entry points of the codec library XaCodecMC that the station calls, as
// one table. The station links the library; the table lets a test put a
// wrapper in front of single entry points (a failing codec, a counting one).
#include "outside/XaCodecMC/XaCodecMC.h"

struct XaCodecEntryPoints {
    XA_CODEC_HANDLE (*codecOpen)(int, uint32_t);
    int (*codecClose)(XA_CODEC_HANDLE, int);
    int (*codecDecompressBegin)(XA_CODEC_HANDLE, uint32_t, int, int);
    int (*codecDecompressEnd)(XA_CODEC_HANDLE);
    int (*codecDecompress)(XA_CODEC_HANDLE, const uint8_t*, int, uint8_t*, int*, int*, int*, int*);
    XA_CODEC_HANDLE (*hiH265CodecOpen)();
    int (*hiH265CodecClose)(XA_CODEC_HANDLE);
    XA_FILTER_HANDLE (*deinterlaceFilterOpen)();
    int (*deinterlaceFilterProcess)(XA_FILTER_HANDLE, const uint8_t*, int, int, uint8_t*);
    int (*deinterlaceFilterClose)(XA_FILTER_HANDLE);
    XA_AUDIO_HANDLE (*audioCodecOpen)(int, int);
    int (*audioCodecClose)(XA_AUDIO_HANDLE);
    int (*audioCodecGetInfo)(XA_AUDIO_HANDLE, int*, int*, int*, int*, int*);
    int (*audioCodecGetParamNum)(XA_AUDIO_HANDLE, int*);
    int (*audioCodecGetParam)(XA_AUDIO_HANDLE, int, char*, uint32_t*);
    int (*audioCodecSetParam)(XA_AUDIO_HANDLE, const char*, uint32_t);
    int (*audioCodecDecompressBegin)(XA_AUDIO_HANDLE, int, int, int);
    int (*audioCodecDecompress)(XA_AUDIO_HANDLE, const uint8_t*, int*, uint8_t*, int*, int*);
};

// The linked library's entry points.
const XaCodecEntryPoints& LinkedXaCodec();
