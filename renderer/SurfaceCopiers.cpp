/*
 * Fills locked surfaces of four layouts from an I420 picture and converts rows of 4:4:4 YUV to
 * 32-bit RGB. Each copier reads the luma plane, then U, then V at the offsets I420LayoutOf gives,
 * and writes the surface row by row at the caller's pitch. YuvRowToRgb32 runs an AVX2 loop where
 * the processor has it, then an SSE2 loop, then a scalar loop for what is left. Each loop starts
 * where the previous one stopped, and all three produce YuvToRgb's values.
 */
#include "renderer/SurfaceCopiers.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "common/I420Picture.h"

namespace xarender {

namespace {

const SurfaceFormatEntry kFormats[kSurfaceFormatCount] = {
    {kFormatYV12, &CopyI420ToYV12},
    {kFormatUYVY, &CopyI420ToUYVY},
    {kFormatYUY2, &CopyI420ToYUY2},
    {kFormatX8R8G8B8, &CopyI420ToX8R8G8B8},
};

// Packed 4:2:2 from I420: chroma of row y comes from chroma row y / 2. An odd
// last pixel repeats its luma in the pair's second slot.
template <int Y0, int U, int Y1, int V>
void CopyPacked(const uint8_t* source, int width, int height, uint8_t* bits, int pitch)
{
    // The template arguments are the byte offsets of the first Y, U, second Y and V inside each
    // 4-byte group. Only chromaWidth groups per row are written, so pitch padding keeps what it
    // held.
    const I420Layout layout = I420LayoutOf(width, height);
    const uint8_t* lumaPlane = source;
    const uint8_t* uPlane = source + layout.lumaSize;
    const uint8_t* vPlane = source + (layout.lumaSize + layout.chromaSize);
    const int chromaWidth = static_cast<int>(layout.chromaWidth);
    for (int y = 0; y < height; ++y) {
        const uint8_t* luma = lumaPlane + size_t(y) * width;
        // Two luma rows share each chroma row: rows 0 and 1 read chroma row 0, and rows 2 and 3
        // read chroma row 1.
        const uint8_t* u = uPlane + size_t(y / 2) * chromaWidth;
        const uint8_t* v = vPlane + size_t(y / 2) * chromaWidth;
        uint8_t* out = bits + size_t(y) * pitch;
        for (int pair = 0; pair < chromaWidth; ++pair) {
            const int x = 2 * pair;
            out[4 * pair + Y0] = luma[x];
            out[4 * pair + U] = u[pair];
            out[4 * pair + Y1] = luma[x + 1 < width ? x + 1 : x];
            out[4 * pair + V] = v[pair];
        }
    }
}

} // namespace

const SurfaceFormatEntry& SurfaceFormatAt(int index)
{
    // Out-of-range indices are clamped rather than read past the table: -1 yields the YV12 entry
    // and 7 yields the X8R8G8B8 entry.
    return kFormats[index < 0 ? 0 : index >= kSurfaceFormatCount ? kSurfaceFormatCount - 1 : index];
}

void CopyI420ToYV12(const uint8_t* source, int width, int height, uint8_t* bits, int pitch)
{
    const I420Layout layout = I420LayoutOf(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bits + size_t(y) * pitch;
        // Luma is copied row by row because the pitch can exceed the width, and the padding bytes
        // are zeroed. The pitch must be at least the width.
        std::memcpy(row, source + size_t(y) * width, width);
        std::memset(row + width, 0, pitch - width);
    }
    // Chroma rows use half the pitch, rounded up, matching the plane offsets the header defines
    // for a YV12 surface.
    const int chromaPitch = Yv12ChromaPitch(pitch);
    const int chromaWidth = static_cast<int>(layout.chromaWidth);
    const int chromaHeight = static_cast<int>(layout.chromaHeight);
    // YV12 keeps V before U.
    struct Plane {
        const uint8_t* from;
        uint8_t* to;
    } planes[2] = {{source + (layout.lumaSize + layout.chromaSize), bits + Yv12VOffset(pitch, height)},
                   {source + layout.lumaSize, bits + Yv12UOffset(pitch, height)}};
    for (const Plane& plane : planes) {
        for (int y = 0; y < chromaHeight; ++y) {
            uint8_t* row = plane.to + size_t(y) * chromaPitch;
            std::memcpy(row, plane.from + size_t(y) * chromaWidth, chromaWidth);
            // Chroma padding is set to 128, the neutral chroma value, rather than to zero.
            std::memset(row + chromaWidth, 128, chromaPitch - chromaWidth);
        }
    }
}

void CopyI420ToUYVY(const uint8_t* source, int width, int height, uint8_t* bits, int pitch)
{
    // With offsets 1, 0, 3, 2, each group holds U, Y0, V, Y1.
    CopyPacked<1, 0, 3, 2>(source, width, height, bits, pitch);
}

void CopyI420ToYUY2(const uint8_t* source, int width, int height, uint8_t* bits, int pitch)
{
    // With offsets 0, 1, 2, 3, each group holds Y0, U, Y1, V.
    CopyPacked<0, 1, 2, 3>(source, width, height, bits, pitch);
}

void CopyI420ToX8R8G8B8(const uint8_t* source, int width, int height, uint8_t* bits, int pitch)
{
    const I420Layout layout = I420LayoutOf(width, height);
    const uint8_t* uPlane = source + layout.lumaSize;
    const uint8_t* vPlane = source + (layout.lumaSize + layout.chromaSize);
    const int chromaWidth = static_cast<int>(layout.chromaWidth);
    for (int y = 0; y < height; ++y) {
        const uint8_t* luma = source + size_t(y) * width;
        const uint8_t* u = uPlane + size_t(y / 2) * chromaWidth;
        const uint8_t* v = vPlane + size_t(y / 2) * chromaWidth;
        uint8_t* out = bits + size_t(y) * pitch;
        for (int x = 0; x < width; ++x) {
            // Each chroma sample serves two neighbouring pixels, picked by x / 2. This loop
            // converts one pixel at a time rather than using YuvRowToRgb32.
            const Rgb rgb = YuvToRgb(luma[x], u[x / 2], v[x / 2]);
            // Stored B, G, R; the fourth byte is left as it is.
            out[4 * x] = rgb.b;
            out[4 * x + 1] = rgb.g;
            out[4 * x + 2] = rgb.r;
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

// The SSE2 loop below, sixteen pixels at a time, for processors with AVX2
// (chosen at run time). Unpacks and packs work within 128-bit halves, so
// the halves hold pixels 0-3 and 8-11, 4-7 and 12-15 until the stores.
__attribute__((target("avx2"))) inline __m256i Widen(const uint8_t* p)
{
    // Loads sixteen bytes and zero-extends them to sixteen 16-bit words: pixels 0-7 in the low
    // half and 8-15 in the high half.
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// One channel's bytes from the luma and chroma terms.
__attribute__((target("avx2"))) inline __m256i Channel(__m256i lumaLow, __m256i lumaHigh, __m256i chromaLow,
                                                       __m256i chromaHigh, __m256i factors)
{
    // madd multiplies the (U - 128, V - 128) word pairs by the channel's factor pair and adds
    // them, giving one 32-bit chroma term per pixel. With the luma term and the shift by 8, this
    // is YuvToRgb's formula. packs and then packus saturate to 0..255, as Clamp255 does.
    const __m256i low = _mm256_srai_epi32(_mm256_add_epi32(lumaLow, _mm256_madd_epi16(chromaLow, factors)), 8);
    const __m256i high = _mm256_srai_epi32(_mm256_add_epi32(lumaHigh, _mm256_madd_epi16(chromaHigh, factors)), 8);
    const __m256i words = _mm256_packs_epi32(low, high);
    return _mm256_packus_epi16(words, words);
}

__attribute__((target("avx2"))) int YuvRowToRgb32Avx2(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                                      uint32_t* out, int width)
{
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i bias = _mm256_set1_epi16(128);
    const __m256i alpha = _mm256_set1_epi8(static_cast<char>(0xff));
    // Each 32-bit lane holds the factors (298, -4640), low word first, to multiply with (Y, 1).
    // Red takes (0, 409), green (-100, -208) and blue (516, 0), all against (U - 128, V - 128).
    const __m256i lumaFactors = _mm256_set1_epi32(int(uint32_t(uint16_t(-4640)) << 16 | 298u));
    const __m256i redFactors = _mm256_set1_epi32(int(409u << 16));
    const __m256i greenFactors = _mm256_set1_epi32(int(uint32_t(uint16_t(-208)) << 16 | uint16_t(-100)));
    const __m256i blueFactors = _mm256_set1_epi32(516);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i luma = Widen(y + x);
        const __m256i d = _mm256_sub_epi16(Widen(u + x), bias);
        const __m256i e = _mm256_sub_epi16(Widen(v + x), bias);
        const __m256i lumaLow = _mm256_madd_epi16(_mm256_unpacklo_epi16(luma, one), lumaFactors);
        const __m256i lumaHigh = _mm256_madd_epi16(_mm256_unpackhi_epi16(luma, one), lumaFactors);
        const __m256i chromaLow = _mm256_unpacklo_epi16(d, e);
        const __m256i chromaHigh = _mm256_unpackhi_epi16(d, e);
        const __m256i blue = Channel(lumaLow, lumaHigh, chromaLow, chromaHigh, blueFactors);
        const __m256i green = Channel(lumaLow, lumaHigh, chromaLow, chromaHigh, greenFactors);
        const __m256i red = Channel(lumaLow, lumaHigh, chromaLow, chromaHigh, redFactors);
        const __m256i blueGreen = _mm256_unpacklo_epi8(blue, green);
        const __m256i redAlpha = _mm256_unpacklo_epi8(red, alpha);
        const __m256i first = _mm256_unpacklo_epi16(blueGreen, redAlpha);
        const __m256i second = _mm256_unpackhi_epi16(blueGreen, redAlpha);
        // Selector 0x20 joins the low halves of first and second, pixels 0-3 and 4-7. Selector
        // 0x31 joins their high halves, pixels 8-11 and 12-15. So each store writes eight pixels
        // in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 8), _mm256_permute2x128_si256(first, second, 0x31));
    }
    // Returns the number of pixels converted, a multiple of 16; the caller continues from there.
    return x;
}

bool HasAvx2()
{
    // Checked at the first call only; the function-local static keeps the answer.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

} // namespace
#endif

void YuvRowToRgb32(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int width)
{
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    // Example, width 37 on an AVX2 processor: AVX2 converts 32 pixels, the SSE2 loop none (32 + 8
    // > 37), and the scalar loop 5. Without AVX2, the SSE2 loop converts the 32.
    if (HasAvx2())
        x = YuvRowToRgb32Avx2(y, u, v, out, width);
#endif
#if defined(__SSE2__)
    // 298 Y - 4640 (the 16 offset and the rounding 128 folded in) from the
    // pairs (Y, 1); the chroma terms from the pairs (U - 128, V - 128). The
    // sums are exact in 32 bits; the packs saturate to 0..255, as Clamp255.
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xff));
    // _mm_set_epi16 lists the highest word first, so 298 and 516 sit in the low word of each pair
    // and multiply Y and U - 128.
    const __m128i lumaFactors = _mm_set_epi16(-4640, 298, -4640, 298, -4640, 298, -4640, 298);
    const __m128i redFactors = _mm_set_epi16(409, 0, 409, 0, 409, 0, 409, 0);
    const __m128i greenFactors = _mm_set_epi16(-208, -100, -208, -100, -208, -100, -208, -100);
    const __m128i blueFactors = _mm_set_epi16(0, 516, 0, 516, 0, 516, 0, 516);
    for (; x + 8 <= width; x += 8) {
        const __m128i luma = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x)), zero);
        const __m128i d =
            _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x)), zero), bias);
        const __m128i e =
            _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x)), zero), bias);
        const __m128i lumaLow = _mm_madd_epi16(_mm_unpacklo_epi16(luma, one), lumaFactors);
        const __m128i lumaHigh = _mm_madd_epi16(_mm_unpackhi_epi16(luma, one), lumaFactors);
        const __m128i chromaLow = _mm_unpacklo_epi16(d, e);
        const __m128i chromaHigh = _mm_unpackhi_epi16(d, e);
        const auto channel = [&](__m128i factors) {
            const __m128i low = _mm_srai_epi32(_mm_add_epi32(lumaLow, _mm_madd_epi16(chromaLow, factors)), 8);
            const __m128i high = _mm_srai_epi32(_mm_add_epi32(lumaHigh, _mm_madd_epi16(chromaHigh, factors)), 8);
            const __m128i words = _mm_packs_epi32(low, high);
            return _mm_packus_epi16(words, words);
        };
        const __m128i blueGreen = _mm_unpacklo_epi8(channel(blueFactors), channel(greenFactors));
        const __m128i redAlpha = _mm_unpacklo_epi8(channel(redFactors), alpha);
        // Interleaving blue with green and red with alpha, then those pairs, gives B, G, R, 0xff
        // bytes. Pixels 0-3 go in the first store and 4-7 in the second.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(blueGreen, redAlpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(blueGreen, redAlpha));
    }
#endif
    // The remaining pixels, or all of them where no vector loop is built, go through YuvToRgb one
    // at a time. u and v hold one sample per pixel here, not one per pair.
    for (; x < width; ++x) {
        const Rgb rgb = YuvToRgb(y[x], u[x], v[x]);
        out[x] = 0xff000000u | uint32_t(rgb.r) << 16 | uint32_t(rgb.g) << 8 | rgb.b;
    }
}

} // namespace xarender
