// The C entry points of the stand-in. Handles are objects of this library;
// every entry point checks its handle for null and never lets a C++ exception
// reach the caller.
#include "outside/XaCodecMC/XaCodecMC.h"

#include <memory>
#include <new>

#include "outside/XaCodecMC/AudioCodec.h"
#include "outside/XaCodecMC/DeinterlaceFilter.h"
#include "outside/XaCodecMC/VideoSession.h"
#include "outside/avsupport/FramePacker.h"

namespace {

// The only four-character code CodecOpen accepts.
constexpr uint32_t kGeneralCodecFourcc = 0x344D4158u; // "XAM4" in byte order

// State behind a video handle: whether only H.265 types may be begun, and the current session,
// which is null before a Begin and after an End.
struct VideoCodec {
    bool h265Only = false;
    std::unique_ptr<xacodec::VideoSession> session;
};

// The cast holds only for handles made by CodecOpen or HiH265CodecOpen.
VideoCodec* AsVideo(XA_CODEC_HANDLE handle)
{
    return static_cast<VideoCodec*>(handle);
}

// Turns any thrown exception into an error code: allocation failures become memory errors,
// anything else a decode error.
template <typename Body>
int Guarded(Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return XA_CODEC_E_MEMORY;
    } catch (...) {
        return XA_CODEC_E_DECODE;
    }
}

} // namespace

extern "C" {

// Any other mode or code answers null, and nothrow new also answers null when allocation fails.
XA_CODEC_HANDLE CodecOpen(int mode, uint32_t fourcc)
{
    if (mode != 1 || fourcc != kGeneralCodecFourcc)
        return nullptr;
    return new (std::nothrow) VideoCodec();
}

// mode is ignored; deleting the handle also frees its session through the unique_ptr.
int CodecClose(XA_CODEC_HANDLE handle, int /*mode*/)
{
    if (handle == nullptr)
        return XA_CODEC_E_ARGUMENT;
    delete AsVideo(handle);
    return XA_CODEC_OK;
}

// The size is only range-checked and not passed on to the session.
int CodecDecompressBegin(XA_CODEC_HANDLE handle, uint32_t codecType, int width, int height)
{
    VideoCodec* codec = AsVideo(handle);
    if (codec == nullptr || width < 0 || height < 0 || width > xaav::kMaxPictureSide ||
        height > xaav::kMaxPictureSide)
        return XA_CODEC_E_ARGUMENT;
    if (codec->h265Only && codecType != XA_CODEC_TYPE_H265 && codecType != XA_CODEC_TYPE_G265)
        return XA_CODEC_E_UNSUPPORTED;
    return Guarded([&] {
        // The old session is freed before the new one is created, so two decoders never coexist.
        // If Create fails, the handle is left without a session and Decompress answers a state
        // error.
        codec->session.reset();
        codec->session.reset(xacodec::VideoSession::Create(codecType));
        return codec->session ? XA_CODEC_OK : XA_CODEC_E_UNSUPPORTED;
    });
}

int CodecDecompressEnd(XA_CODEC_HANDLE handle)
{
    VideoCodec* codec = AsVideo(handle);
    if (codec == nullptr)
        return XA_CODEC_E_ARGUMENT;
    // Ending without a begun session is a state error, not a no-op.
    if (!codec->session)
        return XA_CODEC_E_STATE;
    codec->session.reset();
    return XA_CODEC_OK;
}

int CodecDecompress(XA_CODEC_HANDLE handle, const uint8_t* input, int inputLength, uint8_t* output,
                    int* outputLength, int* width, int* height, int* flag)
{
    VideoCodec* codec = AsVideo(handle);
    // input and output are left to Decode, where a null input with length 0 means drain.
    if (codec == nullptr || outputLength == nullptr || width == nullptr || height == nullptr || flag == nullptr)
        return XA_CODEC_E_ARGUMENT;
    if (!codec->session)
        return XA_CODEC_E_STATE;
    return Guarded([&] { return codec->session->Decode(input, inputLength, output, outputLength, width, height, flag); });
}

// The same object as CodecOpen's, marked so that Begin refuses types other than 6 and 7.
XA_CODEC_HANDLE HiH265CodecOpen(void)
{
    auto* codec = new (std::nothrow) VideoCodec();
    if (codec != nullptr)
        codec->h265Only = true;
    return codec;
}

int HiH265CodecClose(XA_CODEC_HANDLE handle)
{
    return CodecClose(handle, 1);
}

XA_FILTER_HANDLE DeinterlaceFilterOpen(void)
{
    auto* filter = new (std::nothrow) xacodec::DeinterlaceFilter();
    // A filter whose mode could not be resolved could never process, so its handle is not handed
    // out.
    if (filter != nullptr && !filter->IsValid()) {
        delete filter;
        return nullptr;
    }
    return filter;
}

int DeinterlaceFilterProcess(XA_FILTER_HANDLE filter, const uint8_t* source, int width, int height,
                             uint8_t* destination)
{
    if (filter == nullptr)
        return XA_CODEC_E_ARGUMENT;
    return Guarded([&] {
        // Process reports every failure as false, so each becomes an argument error, libpostproc
        // failures included.
        return static_cast<xacodec::DeinterlaceFilter*>(filter)->Process(source, width, height, destination)
                   ? XA_CODEC_OK
                   : XA_CODEC_E_ARGUMENT;
    });
}

int DeinterlaceFilterClose(XA_FILTER_HANDLE filter)
{
    if (filter == nullptr)
        return XA_CODEC_E_ARGUMENT;
    delete static_cast<xacodec::DeinterlaceFilter*>(filter);
    return XA_CODEC_OK;
}

XA_AUDIO_HANDLE AudioCodecOpen(int mode, int kind)
{
    if (mode != 1)
        return nullptr;
    // Create allocates with plain new, so a failed allocation throws and is answered with null
    // here.
    try {
        return xacodec::AudioCodec::Create(kind);
    } catch (...) {
        return nullptr;
    }
}

int AudioCodecClose(XA_AUDIO_HANDLE handle)
{
    if (handle == nullptr)
        return XA_CODEC_E_ARGUMENT;
    delete static_cast<xacodec::AudioCodec*>(handle);
    return XA_CODEC_OK;
}

int AudioCodecGetInfo(XA_AUDIO_HANDLE handle, int* kind, int* bits, int* rate, int* format, int* channels)
{
    if (handle == nullptr || kind == nullptr || bits == nullptr || rate == nullptr || format == nullptr ||
        channels == nullptr)
        return XA_CODEC_E_ARGUMENT;
    static_cast<xacodec::AudioCodec*>(handle)->GetInfo(kind, bits, rate, channels);
    *format = *bits == 16 ? 101 : 100;
    return XA_CODEC_OK;
}

int AudioCodecGetParamNum(XA_AUDIO_HANDLE handle, int* count)
{
    if (handle == nullptr || count == nullptr)
        return XA_CODEC_E_ARGUMENT;
    *count = static_cast<xacodec::AudioCodec*>(handle)->ParamCount();
    return XA_CODEC_OK;
}

int AudioCodecGetParam(XA_AUDIO_HANDLE handle, int index, char* name, uint32_t* value)
{
    if (handle == nullptr)
        return XA_CODEC_E_ARGUMENT;
    // GetParam answers false for a bad index or a null name or value, all mapped to argument
    // errors.
    return static_cast<xacodec::AudioCodec*>(handle)->GetParam(index, name, value) ? XA_CODEC_OK
                                                                                     : XA_CODEC_E_ARGUMENT;
}

int AudioCodecSetParam(XA_AUDIO_HANDLE handle, const char* name, uint32_t value)
{
    if (handle == nullptr || name == nullptr)
        return XA_CODEC_E_ARGUMENT;
    return Guarded([&] {
        return static_cast<xacodec::AudioCodec*>(handle)->SetParam(name, value) ? XA_CODEC_OK : XA_CODEC_E_ARGUMENT;
    });
}

int AudioCodecDecompressBegin(XA_AUDIO_HANDLE handle, int channels, int bits, int rate)
{
    if (handle == nullptr)
        return XA_CODEC_E_ARGUMENT;
    // Begin's own codes pass through: argument for a bad format, unsupported when no decoder
    // opens, memory when allocation fails.
    return Guarded([&] { return static_cast<xacodec::AudioCodec*>(handle)->Begin(channels, bits, rate); });
}

int AudioCodecDecompress(XA_AUDIO_HANDLE handle, const uint8_t* input, int* inputLength, uint8_t* output,
                         int* outputLength, int* extra)
{
    if (handle == nullptr)
        return XA_CODEC_E_ARGUMENT;
    return Guarded([&] {
        // The state check for a missing Begin happens inside Decompress.
        return static_cast<xacodec::AudioCodec*>(handle)->Decompress(input, inputLength, output, outputLength, extra);
    });
}

} // extern "C"
