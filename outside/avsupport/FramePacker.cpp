/*
 * Packs a decoded frame into one contiguous planar 4:2:0 buffer: the luma plane, then two chroma
 * planes of rounded-up half size, in the chroma order the caller picks. Pack checks the size,
 * reports the bytes needed and copies row by row, dropping each plane's line padding. Any format
 * but yuv420p first goes through Convert. Convert keeps one scaler context and one output frame
 * and rebuilds both only when the frame's width, height or format changes.
 */
#include "outside/avsupport/FramePacker.h"

#include <cstring>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace xaav {

// Returns an all-zero layout for a non-positive side. Odd sides round chroma up: 5 x 3 gives
// chroma 3 x 2, luma 15, chroma 6, total 27.
PackedLayout LayoutOf(int64_t width, int64_t height)
{
    PackedLayout l;
    if (width <= 0 || height <= 0)
        return l;
    l.width = width;
    l.height = height;
    l.chromaWidth = (width + 1) / 2;
    l.chromaHeight = (height + 1) / 2;
    l.lumaSize = width * height;
    l.chromaSize = l.chromaWidth * l.chromaHeight;
    l.total = l.lumaSize + 2 * l.chromaSize;
    return l;
}

bool IsPictureSizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

FramePacker::~FramePacker()
{
    sws_freeContext(m_sws);
    av_frame_free(&m_converted);
}

namespace {

// Copies height rows of width bytes from a strided source into a tightly packed destination, so
// linesize padding never reaches the output.
void CopyPlane(uint8_t* dst, const uint8_t* src, int srcStride, int64_t width, int64_t height)
{
    for (int64_t row = 0; row < height; ++row)
        std::memcpy(dst + row * width, src + row * srcStride, static_cast<size_t>(width));
}

} // namespace

bool FramePacker::Convert(const AVFrame* frame)
{
    // A context or output frame built for another size or format cannot be reused, so both are
    // rebuilt to match this frame.
    if (m_sws == nullptr || m_swsWidth != frame->width || m_swsHeight != frame->height ||
        m_swsFormat != frame->format) {
        sws_freeContext(m_sws);
        m_sws = sws_alloc_context();
        if (m_sws == nullptr)
            return false;
        av_opt_set_int(m_sws, "srcw", frame->width, 0);
        av_opt_set_int(m_sws, "srch", frame->height, 0);
        av_opt_set_int(m_sws, "src_format", frame->format, 0);
        av_opt_set_int(m_sws, "dstw", frame->width, 0);
        av_opt_set_int(m_sws, "dsth", frame->height, 0);
        av_opt_set_int(m_sws, "dst_format", AV_PIX_FMT_YUV420P, 0);
        av_opt_set_int(m_sws, "sws_flags", SWS_BICUBIC, 0);
        if (sws_init_context(m_sws, nullptr, nullptr) < 0) {
            sws_freeContext(m_sws);
            m_sws = nullptr;
            return false;
        }
        m_swsWidth = frame->width;
        m_swsHeight = frame->height;
        m_swsFormat = frame->format;
        av_frame_free(&m_converted);
        m_converted = av_frame_alloc();
        if (m_converted == nullptr)
            return false;
        m_converted->format = AV_PIX_FMT_YUV420P;
        m_converted->width = frame->width;
        m_converted->height = frame->height;
        if (av_frame_get_buffer(m_converted, 0) < 0) {
            av_frame_free(&m_converted);
            return false;
        }
    }
    // The colour details follow the frame, as the command-line scaler does for
    // every picture: the input range from the frame, the output in video range.
    const int* coefficients = sws_getCoefficients(frame->colorspace);
    const int inFull = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    // The two 1 << 16 values are contrast and saturation of 1.0 in libswscale's 16.16 fixed point,
    // with brightness 0; the 0 before them selects limited output range.
    sws_setColorspaceDetails(m_sws, coefficients, inFull, coefficients, 0, 0, 1 << 16, 1 << 16);
    return sws_scale(m_sws, frame->data, frame->linesize, 0, frame->height, m_converted->data,
                     m_converted->linesize) == frame->height;
}

FramePacker::Result FramePacker::Pack(const AVFrame* frame, uint8_t* out, size_t capacity, bool vFirst,
                                      size_t* needed)
{
    *needed = 0;
    if (frame == nullptr || !IsPictureSizeAllowed(frame->width, frame->height))
        return Result::Failed;
    const PackedLayout layout = LayoutOf(frame->width, frame->height);
    *needed = static_cast<size_t>(layout.total);
    // The size check comes before any conversion, so a TooSmall answer writes nothing to out and
    // still tells the caller how much to allocate.
    if (out == nullptr || capacity < *needed)
        return Result::TooSmall;

    const AVFrame* source = frame;
    if (frame->format != AV_PIX_FMT_YUV420P) {
        if (!Convert(frame))
            return Result::Failed;
        source = m_converted;
    }
    uint8_t* u = out + layout.lumaSize;
    uint8_t* v = u + layout.chromaSize;
    // With vFirst, the source's V plane lands right after the luma and U after it; only the
    // destinations swap.
    if (vFirst)
        std::swap(u, v);
    CopyPlane(out, source->data[0], source->linesize[0], layout.width, layout.height);
    CopyPlane(u, source->data[1], source->linesize[1], layout.chromaWidth, layout.chromaHeight);
    CopyPlane(v, source->data[2], source->linesize[2], layout.chromaWidth, layout.chromaHeight);
    return Result::Ok;
}

} // namespace xaav
