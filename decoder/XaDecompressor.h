#pragma once
// One video codec session of a decoder over the codec library (general codec,
// dedicated H.265 codec, deinterlacing filter) and the MxPEG library
// "mxpeg_codec.dll", which it loads itself.
//
// Locks: every operation holds the decompressor's own lock, so the session
// thread's End (StopDecoding) waits for a running Decompress. The program-wide
// MxPEG lock guards creating and releasing MxPEG codec objects; it is taken
// inside a decompressor's lock and never the other way round.
#include <cstdint>
#include <string>
#include <vector>

#include "common/CodecType.h"
#include "common/XaThread.h"
#include "decoder/XaCodecEntryPoints.h"
#include "outside/mxpeg_codec/MxPEGCodec.h"
#include "platform/DynamicLibrary.h"

class CXaDecompressor {
public:
    explicit CXaDecompressor(const XaCodecEntryPoints& codec = LinkedXaCodec(),
                             std::string mxpegLibraryName = "mxpeg_codec.dll");
    virtual ~CXaDecompressor();
    CXaDecompressor(const CXaDecompressor&) = delete;
    CXaDecompressor& operator=(const CXaDecompressor&) = delete;

    // Opens what is missing: the general codec, the H.265 codec (kept only when
    // it passes a 320 x 240 probe) and the MxPEG library. False, with everything
    // closed again, without the general codec or the MxPEG library.
    bool Open();
    // Ends a begun session and closes everything. Always true.
    bool Close();
    // True at once when a session is begun; otherwise begins one of a codec
    // type of common/CodecType.h.
    bool Begin(int width, int height, uint32_t codecType);
    bool End();
    // Decodes one picture into output (capacity *outputLength on entry, the
    // picture's size on return). When it fails because output is too small,
    // *outputLength holds the size the picture needs. The key flag is not used.
    bool Decompress(const uint8_t* input, int inputLength, uint32_t key, uint8_t* output, int* outputLength,
                    int* width, int* height, int* flag);
    // At the end of a stream: one picture the codec still holds back (a
    // stream that reorders its pictures keeps the last few until it ends),
    // output as Decompress gives it. False when none is left, and for a
    // picture lost as Decompress loses it; after the last one the session
    // takes a new stream from a key picture. MxPEG holds no pictures back.
    bool Drain(uint8_t* output, int* outputLength, int* width, int* height);
    // Deinterlacing of every following picture, through a work buffer of
    // workSize bytes (the decoders pass their picture buffer size).
    void SetDeinterlace(int workSize, bool on);

    bool IsBegun();
    bool HasH265Codec();
    bool IsDeinterlacing();

private:
    void CloseAll();
    XA_CODEC_HANDLE SessionHandle() const;
    bool BeginMxpeg();
    void ReleaseMxpegObject();
    bool DecompressMxpeg(const uint8_t* input, int inputLength, uint8_t* destination, size_t capacity,
                         int* outputLength, int* width, int* height);

    const XaCodecEntryPoints& m_codec;
    const std::string m_mxpegLibraryName;
    CCriticalSectionObject m_lock;
    uint32_t m_sessionType = 0;
    bool m_begun = false;
    XA_CODEC_HANDLE m_general = nullptr;
    platform::DynamicLibrary m_mxpegLibrary;
    IMxPEGCodec* m_mxpeg = nullptr;
    CreateMxPEGCodecProc m_createMxpeg = nullptr;
    ReleaseMxPEGCodecProc m_releaseMxpeg = nullptr;
    XA_CODEC_HANDLE m_h265 = nullptr;
    XA_FILTER_HANDLE m_filter = nullptr;
    bool m_deinterlace = false;
    std::vector<uint8_t> m_work;
};
