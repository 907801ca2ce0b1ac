/*
 * Drives one libavcodec video decoder, opened single-threaded for one codec type, through the
 * send/receive API. Decode either feeds one access unit through the padded packet filler and asks
 * for one picture, or, with no input, takes a picture the decoder still holds via
 * ReceiveHeldPicture. Both paths share m_draining: once end of stream has been sent, the decoder
 * must be flushed before it takes packets again, and whichever path sees that first does the
 * flush. The frame packer writes delivered pictures into the caller's buffer.
 */
#include "outside/XaCodecMC/VideoSession.h"

#include <cstring>

#include "outside/XaCodecMC/XaCodecMC.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace xacodec {

namespace {

// MXPEG and unknown types map to AV_CODEC_ID_NONE, for which Create finds no decoder and answers
// null.
AVCodecID CodecIdOf(uint32_t codecType)
{
    switch (codecType) {
    case XA_CODEC_TYPE_MPEG4:
    case XA_CODEC_TYPE_MPEG4_NP:
        return AV_CODEC_ID_MPEG4;
    case XA_CODEC_TYPE_MJPEG:
        return AV_CODEC_ID_MJPEG;
    case XA_CODEC_TYPE_H264:
        return AV_CODEC_ID_H264;
    case XA_CODEC_TYPE_H265:
    case XA_CODEC_TYPE_G265:
        return AV_CODEC_ID_HEVC;
    default:
        return AV_CODEC_ID_NONE;
    }
}

} // namespace

// The libav free calls accept null members, so this also tears down a half-built session from
// Create's failure paths.
VideoSession::~VideoSession()
{
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_context);
}

VideoSession* VideoSession::Create(uint32_t codecType)
{
    const AVCodec* codec = avcodec_find_decoder(CodecIdOf(codecType));
    if (codec == nullptr)
        return nullptr;
    auto* session = new VideoSession();
    session->m_context = avcodec_alloc_context3(codec);
    session->m_packet = av_packet_alloc();
    session->m_frame = av_frame_alloc();
    if (session->m_context == nullptr || session->m_packet == nullptr || session->m_frame == nullptr) {
        delete session;
        return nullptr;
    }
    // One thread per stream: the station runs one decoder thread per channel
    // and a wall shows many channels. Single-threaded decoding also hands
    // every picture out with the unit that carries it.
    session->m_context->thread_count = 1;
    if (avcodec_open2(session->m_context, codec, nullptr) < 0) {
        delete session;
        return nullptr;
    }
    return session;
}

// Capacity and the deliver request are read before both are zeroed, so a failing call still
// reports length 0 and no key picture.
int VideoSession::Decode(const uint8_t* input, int inputLength, uint8_t* output, int* outputLength, int* width,
                         int* height, int* flag)
{
    const int capacity = *outputLength;
    *outputLength = 0;
    const bool deliver = *flag != 0;
    *flag = 0;
    // Only the exact pair null and 0 means drain; any other null or non-positive input is an
    // argument error.
    const bool drain = input == nullptr && inputLength == 0;
    if (!drain && (input == nullptr || inputLength <= 0))
        return XA_CODEC_E_ARGUMENT;

    int received = 0;
    if (drain) {
        received = ReceiveHeldPicture();
        if (received == AVERROR_EOF)
            return XA_CODEC_E_NO_PICTURE;
    } else {
        if (m_draining) {
            // A new stream before the old one was drained.
            avcodec_flush_buffers(m_context);
            m_draining = false;
        }
        if (!m_packets.Fill(m_packet, input, inputLength))
            return XA_CODEC_E_MEMORY;
        const int sent = avcodec_send_packet(m_context, m_packet);
        av_packet_unref(m_packet);
        // EAGAIN from send is passed over, and the receive below still runs.
        if (sent < 0 && sent != AVERROR(EAGAIN))
            return XA_CODEC_E_DECODE;
        received = avcodec_receive_frame(m_context, m_frame);
    }
    if (received < 0)
        return received == AVERROR(EAGAIN) ? XA_CODEC_E_NO_PICTURE : XA_CODEC_E_DECODE;

    int result = XA_CODEC_OK;
    *width = m_frame->width;
    *height = m_frame->height;
    *flag = m_frame->key_frame ? 1 : 0;
    // Width, height and the key flag are reported even when the caller asked for no picture.
    if (deliver) {
        size_t needed = 0;
        const auto packed = m_packer.Pack(m_frame, output, capacity > 0 ? static_cast<size_t>(capacity) : 0,
                                          false, &needed);
        // The largest picture (16384 x 16384) packs into about 400 MB, so
        // the size always fits an int.
        switch (packed) {
        case xaav::FramePacker::Result::Ok:
            *outputLength = static_cast<int>(needed);
            break;
        case xaav::FramePacker::Result::TooSmall:
            *outputLength = static_cast<int>(needed);
            result = XA_CODEC_E_BUFFER_TOO_SMALL;
            break;
        // Size is cleared so a caller cannot mistake the unpacked picture for a valid one.
        case xaav::FramePacker::Result::Failed:
            *width = 0;
            *height = 0;
            result = XA_CODEC_E_UNSUPPORTED;
            break;
        }
    }
    // Releases the picture's buffers so the next call can reuse m_frame.
    av_frame_unref(m_frame);
    return result;
}

// The first call sends the end-of-stream null packet and sets m_draining, so later calls only
// receive. AVERROR_EOF from that send means the end was already sent and counts as success.
int VideoSession::ReceiveHeldPicture()
{
    if (!m_draining) {
        const int sent = avcodec_send_packet(m_context, nullptr);
        if (sent < 0 && sent != AVERROR_EOF)
            return sent;
        m_draining = true;
    }
    const int received = avcodec_receive_frame(m_context, m_frame);
    if (received == AVERROR_EOF) {
        // Drained: the codec takes a new stream only after a flush.
        avcodec_flush_buffers(m_context);
        m_draining = false;
    }
    return received;
}

} // namespace xacodec
