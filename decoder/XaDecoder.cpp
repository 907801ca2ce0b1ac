#include "decoder/XaDecoder.h"

#include <string>
#include <string_view>

#include "common/I420Picture.h"
#include "decoder/DecoderErrorLog.h"
#include "decoder/PictureSize.h"

namespace {

bool SessionSizeStandsIn(uint32_t codecType)
{
    return codecType == kCodecH264 || codecType == kCodecMxpeg || codecType == kCodecH265 ||
           codecType == kCodecG265;
}

std::string NameOf(uint32_t codecType)
{
    std::string name = CodecTypeName(static_cast<int>(codecType));
    return name.empty() ? "Unknown" : name;
}

} // namespace

CXaDecoder::CXaDecoder(int channel) : CAVDecoder(channel, "XaDecoder", kInitialPictureBuffer) {}

CXaDecoder::~CXaDecoder()
{
    // The thread calls into this object: it ends before any of it goes.
    StopThread();
}

int CXaDecoder::Open(const uint8_t* format, int length)
{
    // FOURCC at 0, width at 6 and height at 8: a record must reach that far.
    if (m_binding || format == nullptr || length < 10)
        return 0;
    // "XAMJ" streams have a decoder of their own.
    const int codecType = CodecTypeFromFourcc(std::string_view(reinterpret_cast<const char*>(format), 4));
    if (codecType < 0 || codecType == kCodecMjpeg)
        return 0;
    m_codecType = static_cast<uint32_t>(codecType);
    if (m_codecType == kCodecMxpeg) {
        m_picture.assign(kMxpegPictureBuffer, 0);
        m_keepPictureBuffer = true;
        m_sessionWidth = 2592;
        m_sessionHeight = 1944;
    }
    m_videoWidth = ReadLe16(format + 6);
    m_videoHeight = ReadLe16(format + 8);
    m_binding = MakeBinding();
    m_binding->Open();
    return 1;
}

int CXaDecoder::Start()
{
    return BeginAndRun(m_videoWidth, m_videoHeight, m_codecType);
}

void CXaDecoder::DecodeItem(CInputDataInfo& item, int lateness)
{
    size_t position = 0;
    size_t pictureIndex = 0;
    SubFrameHeader header;
    while (NextSubFrame(item, position, header, "XaD")) {
        const uint8_t* bytes = item.data + position + kSubFrameHeaderSize;
        position += header.TotalSize();
        if (IsAudioFrameType(header.type)) {
            DecodeAudioSubFrame(bytes, header.size, header.type, item, pictureIndex, {true, false});
            continue;
        }
        if (!DecodeVideoSubFrame(bytes, header, item, pictureIndex))
            break;
    }
    if (lateness == CInputDataQueue::kLate) {
        CScopedLock lock(m_queue.Lock());
        m_queue.DropToNextKeyFrame();
    }
}

bool CXaDecoder::MeasureKeyFrame(const uint8_t* bytes, const SubFrameHeader& header, const CInputDataInfo& item,
                                 uint32_t rate)
{
    int w = 0, h = 0, cropX = 0, cropY = 0;
    const bool measured =
        GetPictureSizeFromHeader(static_cast<int>(m_codecType), bytes, static_cast<int>(header.size), &w, &h, &cropX,
                                 &cropY);
    // The coded size is the shown size plus the cropping; in 64 bits, and
    // anything outside 1..16384 per side counts as unreadable (0 x 0 is the
    // parser's "size unknown").
    int64_t width = static_cast<int64_t>(w) + cropX;
    int64_t height = static_cast<int64_t>(h) + cropY;
    const bool unknown = width == 0 && height == 0;
    if (!measured || (!unknown && !IsPictureSizeAllowed(width, height))) {
        WriteDecoderErrorLog(bytes, static_cast<int>(header.size),
                             "Parsing video (%s) resolution Error>>XaD:p_sz=%d,p_type=%u,time=%u,f_rate=%u,bKey=%d\n",
                             NameOf(m_codecType).c_str(), static_cast<int>(header.size), header.type, header.time,
                             rate, static_cast<int>(item.bKey));
        return false;
    }
    if (unknown) {
        if (!SessionSizeStandsIn(m_codecType) || (m_sessionWidth == 0 && m_sessionHeight == 0))
            return false;
        width = m_sessionWidth;
        height = m_sessionHeight;
    }
    if ((m_sessionWidth != 0 && m_sessionWidth != width) || (m_sessionHeight != 0 && m_sessionHeight != height)) {
        m_binding->End();
        m_binding->Begin(static_cast<int>(width), static_cast<int>(height), m_codecType);
    }
    m_sessionWidth = static_cast<int>(width);
    m_sessionHeight = static_cast<int>(height);
    // Room for the coded size, made when the buffer cannot hold even the
    // picture shown (the cropped one the codec puts out): a buffer that came
    // back from the preview in the shown picture's size is not grown (and
    // copied) again at every key picture of a cropped stream.
    const size_t shown = unknown ? GetI420BufferSize(width, height) : GetI420BufferSize(w, h);
    if (m_decodeVideo && m_picture.size() < shown)
        m_picture.resize(GetI420BufferSize(width, height));
    return true;
}

bool CXaDecoder::DecodeVideoSubFrame(const uint8_t* bytes, const SubFrameHeader& header, const CInputDataInfo& item,
                                     size_t& pictureIndex)
{
    // A picture earlier in this item may have left without a buffer back.
    TakeBackPictureBuffer();
    const uint32_t rate = FrameRateValue(header.time);
    const bool key = IsKeyFrameType(header.type);
    if (key) {
        m_turn = header.type == kSubFrameTypeKeyTurned;
        m_keyFrameSeen = true;
    }
    if (!m_keyFrameSeen)
        return false;
    if (key && !MeasureKeyFrame(bytes, header, item, rate))
        return true;
    if (m_sessionWidth == 0 && m_sessionHeight == 0)
        return true;
    if (key)
        RecordKeyFrameInterval(item);
    if (!m_decodeVideo || (!key && m_keyFramesOnly)) {
        m_videoWidth = m_sessionWidth;
        m_videoHeight = m_sessionHeight;
        ++pictureIndex;
        return true;
    }

    int length = static_cast<int>(m_picture.size());
    int width = m_videoWidth;
    int height = m_videoHeight;
    bool ok = false;
    try {
        m_binding->SetDeinterlace(static_cast<int>(m_picture.size()), m_interlace == 1);
        int flag = 1;
        ok = m_binding->Decompress(bytes, static_cast<int>(header.size), item.bKey, m_picture.data(), &length, &width,
                                   &height, &flag);
        GrowForLostPicture(ok, length);
    } catch (...) {
        WriteDecoderErrorLog(bytes, static_cast<int>(header.size), "XaD:p_sz=%d,p_type=%u,time=%u,f_rate=%u,bKey=%d\n",
                             static_cast<int>(header.size), header.type, header.time, rate,
                             static_cast<int>(item.bKey));
        return false;
    }
    const size_t index = pictureIndex++;
    m_lastRate = rate;
    m_lastStamp = PictureStamp(item, index);
    m_lastDeliver = item.deliver;
    FinishPicture(ok, length, width, height, rate, m_lastStamp, item);
    return true;
}

bool CXaDecoder::GrowForLostPicture(bool ok, int length)
{
    // A picture larger than the buffer is lost; the buffer grows for the
    // next one.
    if (ok || length <= 0 || static_cast<size_t>(length) <= m_picture.size())
        return false;
    if (static_cast<size_t>(length) <= GetI420BufferSize(kMaxPictureSide, kMaxPictureSide))
        m_picture.resize(static_cast<size_t>(length));
    return true;
}

void CXaDecoder::FinishPicture(bool ok, int length, int width, int height, uint32_t rate, uint32_t stamp,
                               const CInputDataInfo& item)
{
    m_videoWidth = width;
    m_videoHeight = height;
    if (!ok || !IsWholePicture(length, width, height))
        return;
    if (m_turn)
        TurnI420Picture180(m_picture.data(), m_picture.size(), width, height);
    DeliverPicture(PictureInfo(static_cast<uint32_t>(width), static_cast<uint32_t>(height), rate, stamp), item);
}

void CXaDecoder::DeliverHeldPictures()
{
    if (!m_binding)
        return;
    CInputDataInfo last;
    last.deliver = m_lastDeliver;
    last.stamps = {m_lastStamp};
    for (;;) {
        TakeBackPictureBuffer();
        int length = static_cast<int>(m_picture.size());
        int width = m_videoWidth;
        int height = m_videoHeight;
        bool ok = false;
        bool lostToSize = false;
        try {
            m_binding->SetDeinterlace(static_cast<int>(m_picture.size()), m_interlace == 1);
            ok = m_binding->Drain(m_picture.data(), &length, &width, &height);
            lostToSize = GrowForLostPicture(ok, length);
        } catch (...) {
            break;
        }
        // A picture lost to a buffer too small still leaves the rest to come.
        if (!ok && !lostToSize)
            break;
        FinishPicture(ok, length, width, height, m_lastRate, m_lastStamp, last);
        LendPictureBuffer();
    }
    // The codec library starts over after a drain: what comes next must
    // begin at a key picture. The MxPEG library keeps its state.
    if (m_codecType != kCodecMxpeg)
        m_keyFrameSeen = false;
}
