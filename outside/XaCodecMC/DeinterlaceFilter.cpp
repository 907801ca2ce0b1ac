/*
 * Runs libpostproc's linear-blend deinterlacer on tightly packed I420 pictures. The constructor
 * resolves the filter mode once. Prepare builds a context and two padded plane buffers for one
 * picture size and keeps them until the size changes. Process copies each plane row by row into
 * the padded source, filters into the padded target, and copies the rows back out packed.
 */
#include "outside/XaCodecMC/DeinterlaceFilter.h"

#include <cstring>

#include "outside/avsupport/FramePacker.h"

extern "C" {
#include <libpostproc/postprocess.h>
}

namespace xacodec {

namespace {

constexpr int kRowAlignment = 64;

// Rounds up to a multiple of alignment: AlignUp(100, 64) gives 128.
int AlignUp(int value, int alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

DeinterlaceFilter::DeinterlaceFilter()
{
    char name[] = "lb";
    m_mode = pp_get_mode_by_name_and_quality(name, PP_QUALITY_MAX);
}

DeinterlaceFilter::~DeinterlaceFilter()
{
    if (m_context != nullptr)
        pp_free_context(m_context);
    if (m_mode != nullptr)
        pp_free_mode(m_mode);
}

// Reuses context and buffers when the size repeats. Both chroma planes share one stride, so each
// buffer holds luma plus two equal chroma planes; for 720 x 576 that is 768 * 576 + 2 * 384 * 288
// bytes.
bool DeinterlaceFilter::Prepare(int width, int height)
{
    if (m_context != nullptr && width == m_width && height == m_height)
        return true;
    if (m_context != nullptr)
        pp_free_context(m_context);
    m_context = pp_get_context(width, height, PP_FORMAT_420 | PP_CPU_CAPS_AUTO);
    if (m_context == nullptr)
        return false;
    m_width = width;
    m_height = height;
    const auto layout = xaav::LayoutOf(width, height);
    m_strides[0] = AlignUp(width, kRowAlignment);
    m_strides[1] = m_strides[2] = AlignUp(static_cast<int>(layout.chromaWidth), kRowAlignment);
    m_rows[0] = height;
    m_rows[1] = m_rows[2] = static_cast<int>(layout.chromaHeight);
    const size_t total = static_cast<size_t>(m_strides[0]) * m_rows[0] + 2 * static_cast<size_t>(m_strides[1]) * m_rows[1];
    m_source.assign(total, 0);
    m_target.assign(total, 0);
    return true;
}

bool DeinterlaceFilter::Process(const uint8_t* source, int width, int height, uint8_t* destination)
{
    if (m_mode == nullptr || source == nullptr || destination == nullptr || !xaav::IsPictureSizeAllowed(width, height))
        return false;
    if (!Prepare(width, height))
        return false;
    const auto layout = xaav::LayoutOf(width, height);
    const int64_t widths[3] = {layout.width, layout.chromaWidth, layout.chromaWidth};
    // In the packed picture the U plane follows luma directly and V follows U.
    const int64_t packedOffsets[3] = {0, layout.lumaSize, layout.lumaSize + layout.chromaSize};
    const uint8_t* in[3];
    uint8_t* out[3];
    size_t planeOffset = 0;
    for (int p = 0; p < 3; ++p) {
        in[p] = m_source.data() + planeOffset;
        out[p] = m_target.data() + planeOffset;
        for (int row = 0; row < m_rows[p]; ++row)
            std::memcpy(m_source.data() + planeOffset + static_cast<size_t>(row) * m_strides[p],
                        source + packedOffsets[p] + row * widths[p], static_cast<size_t>(widths[p]));
        planeOffset += static_cast<size_t>(m_strides[p]) * m_rows[p];
    }
    // As ffmpeg's pp filter: the width rounded up to whole 8-pixel blocks and
    // no quantiser table.
    pp_postprocess(in, m_strides, out, m_strides, AlignUp(width, 8), height, nullptr, 0, m_mode, m_context, 0);
    // Only the visible width of each row is copied back, so the padding columns filtered alongside
    // never reach destination.
    for (int p = 0; p < 3; ++p)
        for (int row = 0; row < m_rows[p]; ++row)
            std::memcpy(destination + packedOffsets[p] + row * widths[p], out[p] + static_cast<size_t>(row) * m_strides[p],
                        static_cast<size_t>(widths[p]));
    return true;
}

} // namespace xacodec
