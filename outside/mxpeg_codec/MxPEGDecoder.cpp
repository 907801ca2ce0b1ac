// The codec object over libavcodec's mxpeg decoder.
#include <new>
#include <vector>

#include "outside/avsupport/FramePacker.h"
#include "outside/avsupport/PacketFiller.h"
#include "outside/mxpeg_codec/MxPEGCodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// Wraps one libavcodec MxPEG decoder context. The context persists across Decode calls, so a delta
// picture is decoded against the picture before it, while the packet, frame and packed-picture
// buffer are reused.
class MxPEGDecoder final : public IMxPEGCodec {
public:
    // The av_*_free calls accept null members, so an object whose Initialize never ran or failed
    // partway is destroyed without leaks.
    ~MxPEGDecoder()
    {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_context);
    }

    int Initialize() override
    {
        if (m_context != nullptr)
            return 0;
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MXPEG);
        if (codec == nullptr)
            return -1;
        m_context = avcodec_alloc_context3(codec);
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
        if (m_context == nullptr || m_packet == nullptr || m_frame == nullptr)
            return -1;
        // Single-threaded decoding lets avcodec_receive_frame return the picture for the packet
        // just sent, rather than after a frame-thread delay.
        m_context->thread_count = 1;
        return avcodec_open2(m_context, codec, nullptr) < 0 ? -1 : 0;
    }

    int Decode(const uint8_t* input, int length, MxPEGDecodeResult* result) override
    {
        if (m_context == nullptr || input == nullptr || length <= 0 || result == nullptr)
            return -1;
        // Any exception, such as one from growing m_picture, becomes -1, so none crosses the
        // C-style interface.
        try {
            return DecodeUnit(input, length, result);
        } catch (...) {
            return -1;
        }
    }

private:
    int DecodeUnit(const uint8_t* input, int length, MxPEGDecodeResult* result)
    {
        if (!m_packets.Fill(m_packet, input, length))
            return -1;
        const int sent = avcodec_send_packet(m_context, m_packet);
        // The packet is unreferenced right after sending, whether or not sending succeeded, so the
        // next call starts from an empty packet.
        av_packet_unref(m_packet);
        if (sent < 0)
            return -1;
        // One packet must yield one picture at once; if the decoder has none ready, the call fails
        // instead of waiting for more input.
        if (avcodec_receive_frame(m_context, m_frame) < 0)
            return -1;
        const int width = m_frame->width;
        const int height = m_frame->height;
        size_t needed = 0;
        auto packed = xaav::FramePacker::Result::Failed;
        // A size that IsPictureSizeAllowed rejects leaves packed at Failed, so the frame is still
        // unreferenced before the error return.
        if (xaav::IsPictureSizeAllowed(width, height)) {
            m_picture.resize(static_cast<size_t>(xaav::LayoutOf(width, height).total));
            packed = m_packer.Pack(m_frame, m_picture.data(), m_picture.size(), true, &needed);
        }
        av_frame_unref(m_frame);
        if (packed != xaav::FramePacker::Result::Ok)
            return -1;
        // result points into m_picture, which the next Decode may resize, so the data lives only
        // until then; length is the packer's needed count.
        result->data = m_picture.data();
        result->length = static_cast<int>(needed);
        result->width = width;
        result->height = height;
        return 0;
    }

    AVCodecContext* m_context = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    xaav::PacketFiller m_packets;
    std::vector<uint8_t> m_picture;
    xaav::FramePacker m_packer;
};

} // namespace

extern "C" {

IMxPEGCodec* CreateMxPEGCodec()
{
    // Nothrow new answers null on allocation failure instead of throwing across the C boundary.
    return new (std::nothrow) MxPEGDecoder();
}

void ReleaseMxPEGCodec(IMxPEGCodec* codec)
{
    // The cast back to MxPEGDecoder is needed because IMxPEGCodec's destructor is protected and
    // not virtual.
    delete static_cast<MxPEGDecoder*>(codec);
}

} // extern "C"
