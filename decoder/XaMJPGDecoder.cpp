/*
 * Decodes MJPEG live streams by walking each input item sub-frame by sub-frame. Audio sub-frames
 * go to the shared audio path. Each video sub-frame is measured, decoded through the codec binding
 * into m_picture and delivered. Open must create the binding before Start begins its session at 80
 * x 60, and the session is begun again whenever a picture's measured size differs from the stored
 * one. With video decoding off, pictures are only measured and are delivered with a fixed 720 x
 * 576 size.
 */
#include "decoder/XaMJPGDecoder.h"

#include <cstring>

#include "common/I420Picture.h"
#include "decoder/DecoderErrorLog.h"
#include "decoder/PictureSize.h"

CXaMJPGDecoder::CXaMJPGDecoder(int channel) : CAVDecoder(channel, "XaMJPGDecoder", kInitialPictureBuffer) {}

CXaMJPGDecoder::~CXaMJPGDecoder()
{
    // The thread calls into this object: it ends before any of it goes.
    StopThread();
}

int CXaMJPGDecoder::Open(const uint8_t* format, int length)
{
    // A second Open is refused once a binding exists. The format must be at least 10 bytes long
    // and start with XAMJ, and it carries width and height as little-endian 16-bit values at
    // offsets 6 and 8.
    if (m_binding || format == nullptr || length < 10 || std::memcmp(format, "XAMJ", 4) != 0)
        return 0;
    m_videoWidth = ReadLe16(format + 6);
    m_videoHeight = ReadLe16(format + 8);
    // The binding is opened here, but its session is begun only by Start.
    m_binding = MakeBinding();
    m_binding->Open();
    return 1;
}

int CXaMJPGDecoder::Start()
{
    // The session starts small; the first picture of another size re-begins
    // it.
    return BeginAndRun(80, 60, kCodecMjpeg);
}

void CXaMJPGDecoder::DecodeItem(CInputDataInfo& item, int /*lateness*/)
{
    size_t position = 0;
    size_t pictureIndex = 0;
    SubFrameHeader header;
    while (NextSubFrame(item, position, header, "MjD")) {
        const uint8_t* bytes = item.data + position + kSubFrameHeaderSize;
        // The position moves past the sub-frame before it is decoded, so a skipped sub-frame still
        // advances the walk.
        position += header.TotalSize();
        if (IsAudioFrameType(header.type)) {
            // MJPEG streams decode their audio whatever decode audio says,
            // and report empty blocks too.
            DecodeAudioSubFrame(bytes, header.size, header.type, item, pictureIndex, {false, true});
            continue;
        }
        // False comes only after a codec fault and abandons the rest of the item.
        if (!DecodeVideoSubFrame(bytes, header, item, pictureIndex))
            break;
    }
}

bool CXaMJPGDecoder::DecodeVideoSubFrame(const uint8_t* bytes, const SubFrameHeader& header,
                                         const CInputDataInfo& item, size_t& pictureIndex)
{
    const uint32_t rate = FrameRateValue(header.time);
    int w = 0, h = 0;
    // A picture whose size cannot be read or is not allowed is logged and skipped, and the walk
    // goes on.
    if (!GetMJPEGPictureSize(bytes, static_cast<int>(header.size), &w, &h) || !IsPictureSizeAllowed(w, h)) {
        WriteDecoderErrorLog(bytes, static_cast<int>(header.size),
                             "GetMJPEGPictureSize Error>>XaD:p_sz=%d,p_type=%u,time=%u,f_rate=%u,bKey=%d\n",
                             static_cast<int>(header.size), header.type, header.time, rate,
                             static_cast<int>(item.bKey));
        return true;
    }
    // A stored width or height of 0 counts as unknown and causes no re-begin. A 640 x 480 session
    // meeting a 1280 x 720 picture is ended and begun again at 1280 x 720.
    if ((m_videoWidth != 0 && m_videoWidth != w) || (m_videoHeight != 0 && m_videoHeight != h)) {
        m_binding->End();
        m_binding->Begin(w, h, kCodecMjpeg);
    }
    bool ok = true;
    if (m_decodeVideo) {
        const size_t needed = GetI420BufferSize(w, h);
        // The buffer only grows, so a later smaller picture reuses it.
        if (m_picture.size() < needed)
            m_picture.resize(needed);
        int length = static_cast<int>(m_picture.size());
        int width = m_videoWidth;
        int height = m_videoHeight;
        try {
            // Deinterlacing follows m_interlace picture by picture, with the current buffer size
            // as the work size.
            m_binding->SetDeinterlace(static_cast<int>(m_picture.size()), m_interlace == 1);
            int flag = 1;
            ok = m_binding->Decompress(bytes, static_cast<int>(header.size), item.bKey, m_picture.data(), &length,
                                       &width, &height, &flag);
        } catch (...) {
            WriteDecoderErrorLog(
                bytes, static_cast<int>(header.size),
                "MjD:p_sz=%d,p_type=%u,w=%u,h=%u,pb=%08X,b_sz=%d,time=%u,f_rate=%u,bKey=%d\n",
                static_cast<int>(header.size), header.type, static_cast<unsigned>(w), static_cast<unsigned>(h),
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_picture.data())),
                static_cast<int>(m_picture.size()), header.time, rate, static_cast<int>(item.bKey));
            return false;
        }
        // The codec's reported size replaces the stored one, so the next size check compares
        // against what was decoded.
        m_videoWidth = width;
        m_videoHeight = height;
        // A picture shorter than its dimensions need is dropped, not delivered.
        ok = ok && IsWholePicture(length, width, height);
        // Only a whole picture whose own sub-frame type is the turned key type is rotated 180
        // degrees.
        if (ok && header.type == kSubFrameTypeKeyTurned)
            TurnI420Picture180(m_picture.data(), m_picture.size(), width, height);
    } else {
        // Without decoding, the measured size is stored, so size changes are still tracked.
        m_videoWidth = w;
        m_videoHeight = h;
    }
    if (!ok)
        return true;
    const bool decoded = m_decodeVideo;
    const DecodedFrameInfo info =
        PictureInfo(static_cast<uint32_t>(decoded ? m_videoWidth.load() : kUndecodedWidth),
                    static_cast<uint32_t>(decoded ? m_videoHeight.load() : kUndecodedHeight), rate,
                    PictureStamp(item, pictureIndex));
    // The index advances only for delivered pictures, after PictureStamp has read it.
    ++pictureIndex;
    const size_t size = decoded ? GetI420BufferSize(m_videoWidth, m_videoHeight) : kInitialPictureBuffer;
    Deliver(m_picture.data(), static_cast<int>(size), info, 0, 0, item);
    return true;
}
