#include "outside/avsupport/PacketFiller.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
}

namespace xaav {

PacketFiller::~PacketFiller()
{
    // Buffers still held by a decoder keep the pool alive until they return.
    av_buffer_pool_uninit(&m_pool);
}

bool PacketFiller::Fill(AVPacket* packet, const uint8_t* data, int size)
{
    av_packet_unref(packet);
    if (data == nullptr || size <= 0)
        return false;
    const size_t needed = static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE;
    if (m_pool == nullptr || needed > m_bufferSize) {
        av_buffer_pool_uninit(&m_pool);
        // Room to grow, so a slightly larger key picture does not rebuild it.
        m_bufferSize = needed + needed / 2;
        m_pool = av_buffer_pool_init(m_bufferSize, nullptr);
        if (m_pool == nullptr) {
            m_bufferSize = 0;
            return false;
        }
    }
    packet->buf = av_buffer_pool_get(m_pool);
    if (packet->buf == nullptr)
        return false;
    std::memcpy(packet->buf->data, data, static_cast<size_t>(size));
    std::memset(packet->buf->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    packet->data = packet->buf->data;
    packet->size = size;
    return true;
}

} // namespace xaav
