#pragma once
/*
 * Entry points of the codec library XaCodecMC as the station calls them:
 * video decompression (MPEG-4, MJPEG, H.264, H.265), a deinterlacing filter
 * and audio decompression. Every function answering int answers 0 on success.
 *
 * Video output is packed planar 4:2:0 (I420): a luma plane of w x h bytes, then
 * U and V planes of ((w + 1) / 2) x ((h + 1) / 2) bytes each, video range.
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define XA_CODEC_API __attribute__((visibility("default")))

typedef void* XA_CODEC_HANDLE;
typedef void* XA_FILTER_HANDLE;
typedef void* XA_AUDIO_HANDLE;

/* Codec types of a decompression session. */
enum {
    XA_CODEC_TYPE_MPEG4 = 0,
    XA_CODEC_TYPE_MJPEG = 1,
    XA_CODEC_TYPE_MPEG4_NP = 2,
    XA_CODEC_TYPE_H264 = 4,
    XA_CODEC_TYPE_MXPEG = 5,
    XA_CODEC_TYPE_H265 = 6,
    XA_CODEC_TYPE_G265 = 7
};

/* Error codes (anything but 0 is a failure). */
enum {
    XA_CODEC_OK = 0,
    XA_CODEC_E_ARGUMENT = 1,
    XA_CODEC_E_STATE = 2,
    XA_CODEC_E_UNSUPPORTED = 3,
    XA_CODEC_E_DECODE = 4,
    XA_CODEC_E_NO_PICTURE = 5,
    XA_CODEC_E_BUFFER_TOO_SMALL = 6,
    XA_CODEC_E_MEMORY = 7
};

/* The general video codec: mode 1 and the four-character code "XAM4". */
XA_CODEC_API XA_CODEC_HANDLE CodecOpen(int mode, uint32_t fourcc);
XA_CODEC_API int CodecClose(XA_CODEC_HANDLE handle, int mode);
/* Begins a session of a codec type; the size is a hint (0 when unknown), a side
 * above 16384 is refused. A begun session is ended first. */
XA_CODEC_API int CodecDecompressBegin(XA_CODEC_HANDLE handle, uint32_t codecType, int width, int height);
XA_CODEC_API int CodecDecompressEnd(XA_CODEC_HANDLE handle);
/* Decodes one access unit. *outputLength holds the capacity of output on entry
 * and the picture's size on return. A buffer that is too small answers
 * XA_CODEC_E_BUFFER_TOO_SMALL with the size it needs in *outputLength (that
 * picture is lost). *flag: on entry non-zero to deliver a picture; on return 1
 * when the picture is a key picture, else 0.
 * With no input (null and length 0) it hands out the next picture the session
 * still holds back: a stream that reorders its pictures keeps the last few
 * until its end. XA_CODEC_OK with that picture, XA_CODEC_E_NO_PICTURE when none
 * is left; the session then takes a new stream, from a key picture, as after a
 * begin. Input given before the held pictures are all out discards them. */
XA_CODEC_API int CodecDecompress(XA_CODEC_HANDLE handle, const uint8_t* input, int inputLength, uint8_t* output,
                                 int* outputLength, int* width, int* height, int* flag);

/* The dedicated H.265 codec: sessions of type 6 and 7 only. */
XA_CODEC_API XA_CODEC_HANDLE HiH265CodecOpen(void);
XA_CODEC_API int HiH265CodecClose(XA_CODEC_HANDLE handle);

/* Deinterlacing of packed 4:2:0 pictures (linear blend). source and
 * destination hold one picture of width x height each and must not overlap. */
XA_CODEC_API XA_FILTER_HANDLE DeinterlaceFilterOpen(void);
XA_CODEC_API int DeinterlaceFilterProcess(XA_FILTER_HANDLE filter, const uint8_t* source, int width, int height,
                                          uint8_t* destination);
XA_CODEC_API int DeinterlaceFilterClose(XA_FILTER_HANDLE filter);

/* Audio codecs: mode 1 and a codec kind. Kinds: 1 AAC (ADTS), 2 MPEG audio
 * layer 3, 5 G.711 (parameter "Type": 0 A-law, 1 mu-law), 7 G.726 (parameters
 * "Bitrate" 16/24/32/40 and "BigEndian": 1 MSB-first packing, 0 little-endian
 * packing), 10 PCM (16 bits little-endian, "swapbyte" 1 big-endian; 8 bits
 * unsigned), 15 GSM 06.10, 16 G.722. Other kinds answer a null handle. Output is
 * interleaved signed 16-bit samples in host order. */
XA_CODEC_API XA_AUDIO_HANDLE AudioCodecOpen(int mode, int kind);
XA_CODEC_API int AudioCodecClose(XA_AUDIO_HANDLE handle);
XA_CODEC_API int AudioCodecGetInfo(XA_AUDIO_HANDLE handle, int* kind, int* bits, int* rate, int* format,
                                   int* channels);
XA_CODEC_API int AudioCodecGetParamNum(XA_AUDIO_HANDLE handle, int* count);
/* name receives at most 256 bytes including its terminator. */
XA_CODEC_API int AudioCodecGetParam(XA_AUDIO_HANDLE handle, int index, char* name, uint32_t* value);
XA_CODEC_API int AudioCodecSetParam(XA_AUDIO_HANDLE handle, const char* name, uint32_t value);
XA_CODEC_API int AudioCodecDecompressBegin(XA_AUDIO_HANDLE handle, int channels, int bits, int rate);
/* *inputLength: bytes offered on entry, bytes consumed on return.
 * *outputLength: capacity on entry, bytes written on return (the size needed
 * when it answers XA_CODEC_E_BUFFER_TOO_SMALL). *extra: samples per channel. */
XA_CODEC_API int AudioCodecDecompress(XA_AUDIO_HANDLE handle, const uint8_t* input, int* inputLength,
                                      uint8_t* output, int* outputLength, int* extra);

#ifdef __cplusplus
}
#endif
