/*
 * Runs one decode session at a time over the codec that fits its codec type. H.265 uses the
 * dedicated H.265 codec when it opened, other types use the general codec, and MxPEG uses an
 * object of the separately loaded MxPEG library. Open gathers the codecs, Begin starts a session
 * of one type and stores it in m_sessionType, Decompress and Drain route each call by that type,
 * and End or Close finish it. With deinterlacing on, the codec writes into a private work buffer
 * and the filter writes from there into the caller's output. Every public call holds m_lock, and
 * MxPEG objects are also created and released under a lock shared by all instances.
 */
#include "decoder/XaDecompressor.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "common/I420Picture.h"

namespace {

constexpr uint32_t kGeneralCodecFourcc = 0x344D4158u; // "XAM4" in byte order

// Guards every creation and release of an MxPEG codec object, across all
// decompressors of the program.
CCriticalSectionObject& MxpegLock()
{
    static CCriticalSectionObject lock;
    return lock;
}

} // namespace

CXaDecompressor::CXaDecompressor(const XaCodecEntryPoints& codec, std::string mxpegLibraryName)
    : m_codec(codec), m_mxpegLibraryName(std::move(mxpegLibraryName))
{
}

CXaDecompressor::~CXaDecompressor()
{
    // Holding the lock makes a decompression still running on another thread finish before the
    // codecs are closed.
    CScopedLock lock(m_lock);
    CloseAll();
}

bool CXaDecompressor::Open()
{
    CScopedLock lock(m_lock);
    // Only missing parts are opened, so a second Open on an open decompressor changes nothing.
    if (m_general == nullptr)
        m_general = m_codec.codecOpen(1, kGeneralCodecFourcc);
    if (m_h265 == nullptr) {
        XA_CODEC_HANDLE h265 = m_codec.hiH265CodecOpen();
        if (h265 != nullptr) {
            // The probe begins and at once ends a 320 x 240 H.265 session; only a codec that
            // passes it is stored where SessionHandle looks for H.265.
            if (m_codec.codecDecompressBegin(h265, kCodecH265, 320, 240) == XA_CODEC_OK) {
                m_codec.codecDecompressEnd(h265);
                m_h265 = h265;
            } else {
                // A codec that fails the probe is not used: H.265 then goes
                // to the general codec.
                m_codec.hiH265CodecClose(h265);
            }
        }
    }
    // Both entry points must resolve, or the library is unloaded again and the check below fails
    // Open.
    if (!m_mxpegLibrary.IsLoaded() && m_mxpegLibrary.Load(m_mxpegLibraryName)) {
        m_createMxpeg = m_mxpegLibrary.Entry<CreateMxPEGCodecProc>("CreateMxPEGCodec");
        m_releaseMxpeg = m_mxpegLibrary.Entry<ReleaseMxPEGCodecProc>("ReleaseMxPEGCodec");
        if (m_createMxpeg == nullptr || m_releaseMxpeg == nullptr) {
            m_mxpegLibrary.Unload();
            m_createMxpeg = nullptr;
            m_releaseMxpeg = nullptr;
        }
    }
    // The H.265 codec is optional; without the general codec or the MxPEG library, an H.265 codec
    // that did open is closed again too.
    if (m_general == nullptr || !m_mxpegLibrary.IsLoaded()) {
        CloseAll();
        return false;
    }
    return true;
}

bool CXaDecompressor::Close()
{
    CScopedLock lock(m_lock);
    CloseAll();
    return true;
}

void CXaDecompressor::CloseAll()
{
    // The session is ended while its codec handle is still set, since End needs SessionHandle to
    // reach it.
    if (m_begun)
        End();
    m_begun = false;
    if (m_general != nullptr)
        m_codec.codecClose(std::exchange(m_general, nullptr), 1);
    if (m_h265 != nullptr)
        m_codec.hiH265CodecClose(std::exchange(m_h265, nullptr));
    // The MxPEG object is released before the unload, because the release function is one of the
    // library's own entry points.
    ReleaseMxpegObject();
    m_mxpegLibrary.Unload();
    m_createMxpeg = nullptr;
    m_releaseMxpeg = nullptr;
    if (m_filter != nullptr)
        m_codec.deinterlaceFilterClose(std::exchange(m_filter, nullptr));
    m_deinterlace = false;
    // Swapping with an empty vector frees the work buffer's memory, not just its contents.
    std::vector<uint8_t>().swap(m_work);
}

XA_CODEC_HANDLE CXaDecompressor::SessionHandle() const
{
    // An H.265 session falls back to the general codec when the dedicated one failed its probe.
    if (m_sessionType == kCodecH265 && m_h265 != nullptr)
        return m_h265;
    return m_general;
}

void CXaDecompressor::ReleaseMxpegObject()
{
    if (m_mxpeg == nullptr || m_releaseMxpeg == nullptr)
        return;
    CScopedLock mxpegLock(MxpegLock());
    m_releaseMxpeg(std::exchange(m_mxpeg, nullptr));
}

bool CXaDecompressor::BeginMxpeg()
{
    if (!m_mxpegLibrary.IsLoaded() || m_createMxpeg == nullptr || m_releaseMxpeg == nullptr)
        return false;
    // Any previous object is released first, so a decompressor holds at most one.
    ReleaseMxpegObject();
    {
        CScopedLock mxpegLock(MxpegLock());
        m_mxpeg = m_createMxpeg();
    }
    if (m_mxpeg == nullptr)
        return false;
    // Only creation is serialized under the shared lock; Initialize runs outside it.
    m_mxpeg->Initialize();
    return true;
}

bool CXaDecompressor::Begin(int width, int height, uint32_t codecType)
{
    CScopedLock lock(m_lock);
    // A begun session is kept even if width, height or type differ, so a caller changing size must
    // call End first.
    if (m_begun)
        return true;
    m_sessionType = codecType;
    // MxPEG ignores width and height; each decoded picture reports its own size.
    if (codecType == kCodecMxpeg) {
        m_begun = BeginMxpeg();
        return m_begun;
    }
    XA_CODEC_HANDLE handle = SessionHandle();
    if (handle == nullptr)
        return false;
    m_begun = m_codec.codecDecompressBegin(handle, codecType, width, height) == XA_CODEC_OK;
    return m_begun;
}

bool CXaDecompressor::End()
{
    CScopedLock lock(m_lock);
    if (!m_begun)
        return false;
    // When there is no MxPEG object, End answers false and the session stays marked as begun.
    if (m_sessionType == kCodecMxpeg) {
        if (!m_mxpegLibrary.IsLoaded() || m_mxpeg == nullptr)
            return false;
        ReleaseMxpegObject();
        m_begun = false;
        return true;
    }
    XA_CODEC_HANDLE handle = SessionHandle();
    if (handle == nullptr || m_codec.codecDecompressEnd(handle) != XA_CODEC_OK)
        return false;
    m_begun = false;
    return true;
}

bool CXaDecompressor::DecompressMxpeg(const uint8_t* input, int inputLength, uint8_t* destination, size_t capacity,
                                      int* outputLength, int* width, int* height)
{
    if (m_mxpeg == nullptr)
        return false;
    MxPEGDecodeResult result;
    int rc = -1;
    // Exceptions thrown by the library's Decode are caught so they do not leave this call.
    try {
        rc = m_mxpeg->Decode(input, inputLength, &result);
    } catch (...) {
        // The library's state is unknown after a fault: start a fresh object.
        End();
        Begin(80, 60, kCodecMxpeg);
        return false;
    }
    if (rc != 0)
        return false;
    // Checked like the general codec's output: the picture must fit its
    // claimed size and the destination, and is never copied beyond either.
    const I420Layout layout = I420LayoutOf(result.width, result.height);
    // The result must hold at least a whole I420 picture of its claimed size, or the picture
    // fails.
    if (result.data == nullptr || !IsPictureSizeAllowed(result.width, result.height) || result.length < 0 ||
        static_cast<size_t>(result.length) < layout.total)
        return false;
    *width = result.width;
    *height = result.height;
    *outputLength = static_cast<int>(layout.total);
    // A null destination only asks for the size, which is already in *outputLength.
    if (destination == nullptr)
        return true;
    // When the destination is too small, the caller still finds the needed size in *outputLength.
    if (capacity < layout.total)
        return false;
    // The library writes V before U; the station's pictures carry U first.
    std::memcpy(destination, result.data, layout.lumaSize);
    std::memcpy(destination + layout.lumaSize, result.data + layout.lumaSize + layout.chromaSize, layout.chromaSize);
    std::memcpy(destination + layout.lumaSize + layout.chromaSize, result.data + layout.lumaSize, layout.chromaSize);
    return true;
}

bool CXaDecompressor::Decompress(const uint8_t* input, int inputLength, uint32_t /*key*/, uint8_t* output,
                                 int* outputLength, int* width, int* height, int* flag)
{
    CScopedLock lock(m_lock);
    // Without a begun session nothing is decoded and the out-values keep their values.
    if (!m_begun || outputLength == nullptr || width == nullptr || height == nullptr)
        return false;
    // On entry *outputLength is the capacity of output; a null output or a non-positive length
    // counts as no room.
    const size_t outputCapacity = output != nullptr && *outputLength > 0 ? static_cast<size_t>(*outputLength) : 0;
    const bool viaWork = m_deinterlace && m_filter != nullptr && !m_work.empty();
    uint8_t* destination = viaWork ? m_work.data() : output;
    // Through the work buffer the room is the smaller of the two, since the filter then writes
    // into output. A 0x25200-byte work buffer and a 0x20000-byte output give 0x20000, too small
    // for a 352 x 288 picture.
    const size_t capacity = viaWork ? std::min(m_work.size(), outputCapacity) : outputCapacity;

    bool ok = false;
    if (m_sessionType == kCodecMxpeg) {
        if (input == nullptr) {
            // The MxPEG library holds no picture back: nothing to drain.
            *outputLength = 0;
            return false;
        }
        ok = DecompressMxpeg(input, inputLength, output != nullptr ? destination : nullptr, capacity, outputLength,
                             width, height);
    } else {
        XA_CODEC_HANDLE handle = SessionHandle();
        int length = static_cast<int>(capacity);
        // The codec needs a place for the flag; callers passing none, such as Drain, get this
        // throwaway one.
        int unusedFlag = 1;
        ok = handle != nullptr &&
             m_codec.codecDecompress(handle, input, inputLength, output != nullptr ? destination : nullptr, &length,
                                     width, height, flag != nullptr ? flag : &unusedFlag) == XA_CODEC_OK;
        *outputLength = length;
    }
    // Without the work buffer, or when nothing was decoded, the codec's answer is final.
    if (!ok || !viaWork || *outputLength == 0 || output == nullptr)
        return ok;
    const size_t pictureSize = GetI420BufferSize(*width, *height);
    // The picture's size is recomputed from its dimensions and must fit the shared room before the
    // filter or the copy touches output.
    if (pictureSize == 0 || pictureSize > capacity)
        return false;
    // When the filter fails, the picture still reaches output, copied unfiltered from the work
    // buffer, and the call succeeds.
    if (m_codec.deinterlaceFilterProcess(m_filter, m_work.data(), *width, *height, output) != XA_CODEC_OK)
        std::memcpy(output, m_work.data(), pictureSize);
    return true;
}

// Drain goes through Decompress, so it takes the same lock, deinterlaces the same way and reports
// a too-small output the same way.
bool CXaDecompressor::Drain(uint8_t* output, int* outputLength, int* width, int* height)
{
    // The codec library takes a call without input as the end of the stream.
    return Decompress(nullptr, 0, 0, output, outputLength, width, height, nullptr);
}

void CXaDecompressor::SetDeinterlace(int workSize, bool on)
{
    CScopedLock lock(m_lock);
    // Switching off, or a workSize of 0 or less, closes the filter and frees the work buffer
    // below.
    if (on && workSize > 0) {
        if (m_filter == nullptr)
            m_filter = m_codec.deinterlaceFilterOpen();
        // A buffer smaller than asked for is dropped and allocated anew; a larger one is kept.
        if (m_work.size() < static_cast<size_t>(workSize))
            std::vector<uint8_t>().swap(m_work);
        if (m_work.empty()) {
            try {
                m_work.resize(static_cast<size_t>(workSize));
            } catch (const std::bad_alloc&) {
                // A failed allocation leaves the buffer empty, which falls through to switching
                // deinterlacing off.
                std::vector<uint8_t>().swap(m_work);
            }
        }
        if (m_filter != nullptr && !m_work.empty()) {
            m_deinterlace = true;
            return;
        }
    }
    if (m_filter != nullptr)
        m_codec.deinterlaceFilterClose(std::exchange(m_filter, nullptr));
    std::vector<uint8_t>().swap(m_work);
    m_deinterlace = false;
}

bool CXaDecompressor::IsBegun()
{
    CScopedLock lock(m_lock);
    return m_begun;
}

bool CXaDecompressor::HasH265Codec()
{
    CScopedLock lock(m_lock);
    return m_h265 != nullptr;
}

bool CXaDecompressor::IsDeinterlacing()
{
    CScopedLock lock(m_lock);
    return m_deinterlace;
}
