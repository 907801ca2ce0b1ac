#pragma once
// One video decompression session of the stand-in: a libavcodec decoder for
// the session's codec type and the packer that writes its pictures.
#include <cstdint>

#include "outside/avsupport/FramePacker.h"
#include "outside/avsupport/PacketFiller.h"

extern "C" {
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
}

namespace xacodec {

class VideoSession {
public:
    ~VideoSession();
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;

    // Null for a codec type the library does not decode.
    static VideoSession* Create(uint32_t codecType);

    // Same contract as CodecDecompress.
    int Decode(const uint8_t* input, int inputLength, uint8_t* output, int* outputLength, int* width, int* height,
               int* flag);

private:
    VideoSession() = default;

    // Hands the end of the stream to the codec once, then answers its held
    // pictures one by one; 0 or an AVERROR as avcodec_receive_frame.
    int ReceiveHeldPicture();

    AVCodecContext* m_context = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    // The decoder reads up to 64 bytes past a packet's end; station payloads
    // carry the next sub-frame there, so every unit is copied into a padded
    // buffer of our own.
    xaav::PacketFiller m_packets;
    xaav::FramePacker m_packer;
    // The end of the stream was sent and held pictures are still coming.
    bool m_draining = false;
};

} // namespace xacodec
