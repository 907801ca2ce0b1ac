#pragma once
// Writes decoded FFmpeg frames into the one picture layout the station uses:
// packed planar 4:2:0, a luma plane of w x h bytes followed by two chroma planes
// of ((w + 1) / 2) x ((h + 1) / 2) bytes, video (limited) range.
//
// Frames that already are yuv420p are copied as they are. Every other format
// (full-range JPEG pictures, 4:2:2, 4:4:4, high bit depth) is converted with
// libswscale set up exactly as the ffmpeg command-line tool sets up its
// automatic conversion (bicubic, colour details from the frame), so a picture
// equals what `ffmpeg -pix_fmt yuv420p` makes of the same stream, byte for byte.
#include <cstddef>
#include <cstdint>

extern "C" {
struct AVFrame;
struct SwsContext;
}

namespace xaav {

// Largest picture side the stand-ins accept or produce.
inline constexpr int kMaxPictureSide = 16384;

// Sizes in 64 bits: a picture near the limit does not fit 32.
struct PackedLayout {
    int64_t width = 0;
    int64_t height = 0;
    int64_t chromaWidth = 0;
    int64_t chromaHeight = 0;
    int64_t lumaSize = 0;
    int64_t chromaSize = 0;
    int64_t total = 0;
};
PackedLayout LayoutOf(int64_t width, int64_t height);
bool IsPictureSizeAllowed(int64_t width, int64_t height);

class FramePacker {
public:
    enum class Result { Ok, TooSmall, Failed };

    FramePacker() = default;
    ~FramePacker();
    FramePacker(const FramePacker&) = delete;
    FramePacker& operator=(const FramePacker&) = delete;

    // Packs `frame` into `out` (capacity bytes). `vFirst` writes the V plane
    // before the U plane. `needed` always receives the packed size; TooSmall
    // leaves `out` untouched.
    Result Pack(const AVFrame* frame, uint8_t* out, size_t capacity, bool vFirst, size_t* needed);

private:
    bool Convert(const AVFrame* frame);

    SwsContext* m_sws = nullptr;
    int m_swsWidth = 0;
    int m_swsHeight = 0;
    int m_swsFormat = -1;
    AVFrame* m_converted = nullptr;
};

} // namespace xaav
