#pragma once
// Hands coded units to libavcodec as reference-counted packets from a buffer
// pool. A packet without a buffer of its own is copied by libavcodec into a
// fresh allocation on every call; at camera bit rates those allocations are
// large enough for the C library to map and unmap them each time, which cost
// as much as a sixth of a 1080p decoder's time. Pooled buffers are reused.
#include <cstddef>
#include <cstdint>

extern "C" {
struct AVBufferPool;
struct AVPacket;
}

namespace xaav {

class PacketFiller {
public:
    PacketFiller() = default;
    ~PacketFiller();
    PacketFiller(const PacketFiller&) = delete;
    PacketFiller& operator=(const PacketFiller&) = delete;

    // Copies the unit into a pooled buffer (zero padding behind it, as
    // libavcodec wants) and points the packet at it. False when memory runs
    // out; the packet is then left empty.
    bool Fill(AVPacket* packet, const uint8_t* data, int size);

private:
    AVBufferPool* m_pool = nullptr;
    size_t m_bufferSize = 0;
};

} // namespace xaav
