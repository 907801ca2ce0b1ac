#include "renderer/EvenRatioScaler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "renderer/SurfaceCopiers.h"

namespace xarender {

namespace {

constexpr int kMinSide = 8;
constexpr int kWeightBits = 14;
// The tallest vertical filter: a pane at least an eighth of its source's
// height.
constexpr int kMaxTaps = 20;
// Sums across: 1 3 3 1 (eight times the pixel), 1 3 5 7 7 5 3 1 (32 times).
constexpr int kAcrossShift[5] = {0, 0, 3, 0, 5};
// Sums across by the across filter, 14-bit weights: cut to 15 bits, as
// libswscale's horizontal scaler keeps them.
constexpr int kFilterAcrossShift = 7;
constexpr int kFilterAcrossCut = kWeightBits - kFilterAcrossShift;
// The widest across filter: a pane at least an eighth of its source's width.
constexpr int kMaxAcrossTaps = 16;
// How far ahead source rows are fetched into the caches.
constexpr int kRowsAhead = 2;

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

// One pane sample across, from a row of `count` samples, edges repeated.
int16_t SumAcross(const uint8_t* s, int count, int ratio, int i)
{
    if (ratio == 1)
        return s[i];
    const int last = count - 1;
    if (ratio == 2) {
        const int x = 2 * i;
        return int16_t(s[Clamp(x - 1, 0, last)] + 3 * s[Clamp(x, 0, last)] + 3 * s[Clamp(x + 1, 0, last)] +
                       s[Clamp(x + 2, 0, last)]);
    }
    static constexpr int kWeights[8] = {1, 3, 5, 7, 7, 5, 3, 1};
    int sum = 0;
    for (int k = 0; k < 8; ++k)
        sum += kWeights[k] * s[Clamp(4 * i - 2 + k, 0, last)];
    return int16_t(sum);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define XA_EVEN_RATIO_AVX2 1
// AVX2 forms of the sums for processors that have it (chosen at run time):
// twice the samples an instruction.
bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Samples from `i` on while the loads stay inside the row; returns where it
// stopped.
__attribute__((target("avx2"))) int RowAcrossAvx2(const uint8_t* s, int count, int ratio, int16_t* out, int width,
                                                  int i)
{
    if (ratio == 1) {
        for (; i + 16 <= width; i += 16)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))));
    } else if (ratio == 2) {
        const __m256i low = _mm256_set1_epi16(0x00ff);
        for (; 2 * i + 34 <= count && i + 16 <= width; i += 16) {
            const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 2 * i));
            const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 2 * i - 2));
            const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 2 * i + 2));
            const __m256i middle = _mm256_add_epi16(_mm256_and_si256(pairs, low), _mm256_srli_epi16(pairs, 8));
            const __m256i outer = _mm256_add_epi16(_mm256_srli_epi16(before, 8), _mm256_and_si256(after, low));
            const __m256i sum = _mm256_add_epi16(outer, _mm256_add_epi16(middle, _mm256_add_epi16(middle, middle)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), sum);
        }
    }
    return i;
}

// The 1 3 3 1 rows of an exact halving in 16 bits (see SumRows1331).
__attribute__((target("avx2"))) int SumRows1331Avx2(const int16_t* const* rows, int shift, uint8_t* out, int width)
{
    const __m256i rounding = _mm256_set1_epi16(int16_t(1 << (shift - 12)));
    const __m128i count = _mm_cvtsi32_si128(shift - 11);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[0] + x));
        const __m256i r1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[1] + x));
        const __m256i r2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2] + x));
        const __m256i r3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[3] + x));
        const __m256i middle = _mm256_add_epi16(r1, r2);
        __m256i sum = _mm256_add_epi16(_mm256_add_epi16(r0, r3), rounding);
        sum = _mm256_add_epi16(sum, _mm256_add_epi16(middle, _mm256_add_epi16(middle, middle)));
        const __m256i words = _mm256_srl_epi16(sum, count);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
    }
    return x;
}

// Pane samples 0, 16, 32, ... while 16 fit; returns where it stopped.
__attribute__((target("avx2"))) int SumRowsAvx2(const int16_t* const* rows, const int16_t* weights, int size,
                                                int shift, uint8_t* out, int width)
{
    __m256i pairWeights[(kMaxTaps + 1) / 2];
    for (int k = 0; k < size; k += 2) {
        const int weightB = k + 1 < size ? weights[k + 1] : 0;
        pairWeights[k / 2] = _mm256_set1_epi32(int(uint32_t(uint16_t(weightB)) << 16 | uint16_t(weights[k])));
    }
    const __m256i rounding = _mm256_set1_epi32(1 << (shift - 1));
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m256i low = rounding;
        __m256i high = rounding;
        for (int k = 0; k < size; k += 2) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + x));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + x));
            low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), pairWeights[k / 2]));
            high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), pairWeights[k / 2]));
        }
        // Both unpacks and packs work within 128-bit halves: the words come
        // out in order, the bytes in the first and third quarter.
        const __m256i words = _mm256_packs_epi32(_mm256_srai_epi32(low, shift), _mm256_srai_epi32(high, shift));
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
    }
    return x;
}

// The across filter, eight pane samples a step: each sample's source
// samples widened from one load (from `loads`) and weighted by pmaddwd with
// its `weights` (16 a sample), the partial sums of the eight added up by
// horizontal adds. Pane samples `i` to `end`.
__attribute__((target("avx2"))) int FilterAcross16Avx2(const uint8_t* s, const int* loads, const int16_t* weights,
                                                       int16_t* out, int i, int end)
{
    for (; i + 8 <= end; i += 8) {
        __m256i products[8];
        for (int k = 0; k < 8; ++k) {
            const __m256i samples =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + loads[i + k])));
            products[k] = _mm256_madd_epi16(
                samples, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + size_t(i + k) * 16)));
        }
        // Within each 128-bit half: [0 1 2 3 | 0 1 2 3] of samples 0-3 and
        // 4-7, the halves' two partial sums still apart.
        const __m256i low = _mm256_hadd_epi32(_mm256_hadd_epi32(products[0], products[1]),
                                              _mm256_hadd_epi32(products[2], products[3]));
        const __m256i high = _mm256_hadd_epi32(_mm256_hadd_epi32(products[4], products[5]),
                                               _mm256_hadd_epi32(products[6], products[7]));
        const __m256i sums = _mm256_add_epi32(_mm256_permute2x128_si256(low, high, 0x20),
                                              _mm256_permute2x128_si256(low, high, 0x31));
        const __m256i cut = _mm256_srai_epi32(sums, kFilterAcrossShift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packs_epi32(_mm256_castsi256_si128(cut), _mm256_extracti128_si256(cut, 1)));
    }
    return i;
}

bool HasVbmi()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
    return has;
}

// The across filter in blocks of 16 pane samples (see
// CEvenRatioScaler::Across), four vectors of 32 words a block: one load of
// the 64 source bytes of a block (masked at the row's end, so none is read
// past it), four byte permutes straight into 16-bit words, four pmaddwd,
// and the partial sums of each pane sample added lane by lane, without
// horizontal adds. All `blocks` blocks of the row.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) void
FilterAcrossVbmi(const uint8_t* s, int rowLength, const int* bases, const uint8_t* permutes, const int16_t* weights,
                 int16_t* out, int blocks)
{
    // The masked forms of the intrinsics: GCC 12 warns about the undefined
    // vectors the unmasked ones start from.
    constexpr __mmask64 kLowBytes = 0x5555555555555555ull;
    for (int b = 0; b < blocks; ++b) {
        const int base = bases[b];
        const int left = rowLength - base;
        const __m512i bytes = left >= 64 ? _mm512_loadu_si512(reinterpret_cast<const void*>(s + base))
                                         : _mm512_maskz_loadu_epi8((__mmask64(1) << left) - 1, s + base);
        const uint8_t* order = permutes + size_t(b) * 256;
        const int16_t* w = weights + size_t(b) * 128;
        __m512i products[4];
        for (int v = 0; v < 4; ++v) {
            const __m512i words = _mm512_maskz_permutexvar_epi8(
                kLowBytes, _mm512_loadu_si512(reinterpret_cast<const void*>(order + v * 64)), bytes);
            products[v] = _mm512_madd_epi16(words, _mm512_loadu_si512(reinterpret_cast<const void*>(w + v * 32)));
        }
        // Summed pairwise: no chain of adds through the block.
        const __m512i sums = _mm512_add_epi32(_mm512_add_epi32(products[0], products[1]),
                                              _mm512_add_epi32(products[2], products[3]));
        const __m512i cut = _mm512_maskz_srai_epi32(0xFFFF, sums, kFilterAcrossShift);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + b * 16), _mm512_maskz_cvtsepi32_epi16(0xFFFF, cut));
    }
}

// The same for at most eight weights a sample (8 a sample): two samples
// share a vector.
__attribute__((target("avx2"))) int FilterAcross8Avx2(const uint8_t* s, const int* loads, const int16_t* weights,
                                                      int16_t* out, int i, int end)
{
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (; i + 8 <= end; i += 8) {
        __m256i products[4];
        for (int k = 0; k < 4; ++k) {
            const __m128i pair =
                _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + loads[i + 2 * k])),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + loads[i + 2 * k + 1])));
            products[k] = _mm256_madd_epi16(
                _mm256_cvtepu8_epi16(pair),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + size_t(i + 2 * k) * 8)));
        }
        // Samples 0 2 4 6 in the low half, 1 3 5 7 in the high one.
        const __m256i sums = _mm256_hadd_epi32(_mm256_hadd_epi32(products[0], products[1]),
                                               _mm256_hadd_epi32(products[2], products[3]));
        const __m256i cut = _mm256_srai_epi32(_mm256_permutevar8x32_epi32(sums, order), kFilterAcrossShift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packs_epi32(_mm256_castsi256_si128(cut), _mm256_extracti128_si256(cut, 1)));
    }
    return i;
}
#endif

// The whole row across; AVX2 or SSE2 where the loads stay inside the row.
void RowAcross(const uint8_t* s, int count, int ratio, int16_t* out, int width, [[maybe_unused]] bool avx2)
{
    int i = 0;
    if (ratio != 1)
        out[i++] = SumAcross(s, count, ratio, 0);
#if defined(XA_EVEN_RATIO_AVX2)
    if (avx2)
        i = RowAcrossAvx2(s, count, ratio, out, width, i);
#endif
#if defined(__SSE2__)
    if (ratio == 1) {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= width; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
        }
    } else if (ratio == 2) {
        // Eight samples from three loads: the pairs (2i, 2i + 1) and their
        // neighbours 2i - 1 and 2i + 2.
        const __m128i low = _mm_set1_epi16(0x00ff);
        for (; 2 * i + 18 <= count && i + 8 <= width; i += 8) {
            const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i - 2));
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i + 2));
            const __m128i middle = _mm_add_epi16(_mm_and_si128(pairs, low), _mm_srli_epi16(pairs, 8));
            const __m128i outer = _mm_add_epi16(_mm_srli_epi16(before, 8), _mm_and_si128(after, low));
            const __m128i sum = _mm_add_epi16(outer, _mm_add_epi16(middle, _mm_add_epi16(middle, middle)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), sum);
        }
    } else if (ratio == 4) {
        // Four samples from two loads: each half of a load is one sample's
        // eight pixels, weighted and summed by pmaddwd and two transposes.
        const __m128i zero = _mm_setzero_si128();
        const __m128i weights = _mm_setr_epi16(1, 3, 5, 7, 7, 5, 3, 1);
        for (; 4 * i + 18 <= count && i + 4 <= width; i += 4) {
            const __m128i even = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i - 2));
            const __m128i odd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i + 2));
            const __m128i m0 = _mm_madd_epi16(_mm_unpacklo_epi8(even, zero), weights);
            const __m128i m1 = _mm_madd_epi16(_mm_unpacklo_epi8(odd, zero), weights);
            const __m128i m2 = _mm_madd_epi16(_mm_unpackhi_epi8(even, zero), weights);
            const __m128i m3 = _mm_madd_epi16(_mm_unpackhi_epi8(odd, zero), weights);
            const __m128i s01 = _mm_add_epi32(_mm_unpacklo_epi32(m0, m1), _mm_unpackhi_epi32(m0, m1));
            const __m128i s23 = _mm_add_epi32(_mm_unpacklo_epi32(m2, m3), _mm_unpackhi_epi32(m2, m3));
            const __m128i sums = _mm_add_epi32(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(sums, sums));
        }
    }
#endif
    for (; i < width; ++i)
        out[i] = SumAcross(s, count, ratio, i);
}

#if defined(__SSE2__)
// Four pane samples' sums from their four vectors of partial sums.
inline __m128i SumFour(const __m128i* partial)
{
    const __m128i s01 = _mm_add_epi32(_mm_unpacklo_epi32(partial[0], partial[1]),
                                      _mm_unpackhi_epi32(partial[0], partial[1]));
    const __m128i s23 = _mm_add_epi32(_mm_unpacklo_epi32(partial[2], partial[3]),
                                      _mm_unpackhi_epi32(partial[2], partial[3]));
    return _mm_add_epi32(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
}

// The across filter with SSE2, four pane samples a step (see
// FilterAcross16Avx2); `stride` weights a sample, 8 or 16.
int FilterAcrossSse2(const uint8_t* s, const int* loads, const int16_t* weights, int stride, int16_t* out, int i,
                     int end)
{
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= end; i += 4) {
        __m128i products[4];
        for (int k = 0; k < 4; ++k) {
            const uint8_t* samples = s + loads[i + k];
            const int16_t* w = weights + size_t(i + k) * size_t(stride);
            if (stride == 8) {
                const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples));
                products[k] = _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(w)));
            } else {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples));
                products[k] = _mm_add_epi32(
                    _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), _mm_loadu_si128(reinterpret_cast<const __m128i*>(w))),
                    _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 8))));
            }
        }
        const __m128i cut = _mm_srai_epi32(SumFour(products), kFilterAcrossShift);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(cut, cut));
    }
    return i;
}
#endif

} // namespace

CEvenRatioScaler::CEvenRatioScaler(Instructions instructions)
{
#if defined(XA_EVEN_RATIO_AVX2)
    m_avx2 = instructions != Instructions::Sse2 && HasAvx2();
    m_vbmi = instructions == Instructions::Widest && HasVbmi();
#else
    (void)instructions;
#endif
}

bool CEvenRatioScaler::Handles(int sourceWidth, int sourceHeight, int width, int height)
{
    return width >= kMinSide && height >= kMinSide && sourceHeight >= kMinSide && sourceHeight <= 8 * height &&
           sourceWidth >= 2 * width && sourceWidth <= 8 * width;
}

void CEvenRatioScaler::BuildFilter(Filter& filter, int sourceSize, int size)
{
    if (filter.sourceSize == sourceSize && filter.size == size)
        return;
    filter.sourceSize = sourceSize;
    filter.size = size;
    // libswscale's step in 16-bit fixed point, and its bilinear triangle:
    // as wide as the step when scaling down, one pixel when scaling up.
    const int64_t step = ((int64_t(sourceSize) << 16) + size / 2) / size;
    const double scale = double(step) / 65536.0;
    const double radius = std::max(1.0, scale);
    // libswscale weighs the samples of a window of this many from the
    // triangle's left end, rounded towards zero: near the first sample the
    // window starts one sample later than the triangle, and the weight of
    // that sample (at -1, which would count as the first) is left out.
    const int window = std::clamp(step > (1 << 16) ? 1 + int((2 * int64_t(sourceSize) + size - 1) / size) : 3, 1,
                                  std::max(sourceSize - 2, 1));
    // Each pane sample's weights by source sample, from its lowest one on.
    std::vector<std::vector<double>> samples(static_cast<size_t>(size));
    std::vector<int> lowest(static_cast<size_t>(size));
    int taps = 1;
    for (int j = 0; j < size; ++j) {
        const double centre = (j + 0.5) * scale - 0.5;
        const int from = int(std::trunc(centre - (window - 2) / 2.0));
        const int to = from + window - 1;
        int low = Clamp(from, 0, sourceSize - 1);
        std::vector<double>& weights = samples[size_t(j)];
        weights.assign(size_t(Clamp(to, 0, sourceSize - 1) - low + 1), 0.0);
        int high = low;
        for (int r = from; r <= to; ++r) {
            const double weight = 1.0 - std::abs(r - centre) / radius;
            if (weight <= 0)
                continue;
            const int sample = Clamp(r, 0, sourceSize - 1);
            weights[size_t(sample - low)] += weight;
            high = std::max(high, sample);
        }
        // From the first sample that counts: a plane not scaled at all then
        // takes one sample of weight one and is read as it is.
        size_t lead = 0;
        while (lead + 1 < weights.size() && weights[lead] <= 0)
            ++lead;
        weights.erase(weights.begin(), weights.begin() + static_cast<std::ptrdiff_t>(lead));
        low += static_cast<int>(lead);
        lowest[size_t(j)] = low;
        taps = std::max(taps, high - low + 1);
    }
    filter.taps = taps;
    filter.first.assign(size_t(size), 0);
    filter.weights.assign(size_t(size) * size_t(taps), 0);
    for (int j = 0; j < size; ++j) {
        const int low = lowest[size_t(j)];
        const int start = std::min(low, sourceSize - taps);
        filter.first[size_t(j)] = start;
        const std::vector<double>& weights = samples[size_t(j)];
        const auto weightOf = [&](int sample) {
            const int index = sample - low;
            return index >= 0 && index < int(weights.size()) ? weights[size_t(index)] : 0.0;
        };
        double total = 0;
        for (int k = 0; k < taps; ++k)
            total += weightOf(start + k);
        int16_t* out = &filter.weights[size_t(j) * size_t(taps)];
        int sum = 0, largest = 0;
        for (int k = 0; k < taps; ++k) {
            out[k] = int16_t(std::lround(weightOf(start + k) / total * (1 << kWeightBits)));
            sum += out[k];
            largest = out[k] > out[largest] ? k : largest;
        }
        out[largest] = int16_t(out[largest] + (1 << kWeightBits) - sum);
    }
}

void CEvenRatioScaler::BuildAcross(Across& across, int sourceWidth, int width)
{
    if (across.filter.sourceSize == sourceWidth && across.filter.size == width)
        return;
    BuildFilter(across.filter, sourceWidth, width);
    const Filter& filter = across.filter;
    // Handles keeps the scale at most 8, the triangle at most 16 samples
    // wide, and the plane at least as wide as the load.
    across.stride = filter.taps <= 8 ? 8 : kMaxAcrossTaps;
    across.count = (width + 7) / 8 * 8;
    across.loads.assign(size_t(across.count), 0);
    across.padded.assign(size_t(across.count) * size_t(across.stride), 0);
    for (int j = 0; j < width; ++j) {
        const int first = filter.first[size_t(j)];
        const int load = std::min(first, sourceWidth - across.stride);
        across.loads[size_t(j)] = load;
        std::copy_n(&filter.weights[size_t(j) * size_t(filter.taps)], filter.taps,
                    &across.padded[size_t(j) * size_t(across.stride) + size_t(first - load)]);
    }
    // The blocks of 16 pane samples, for filters of at most eight taps
    // (with sixteen, a pane over four times narrower, fewer samples fit in a
    // load and the AVX2 form was as fast). Word t of 32-bit lane d of vector
    // v is tap 2v + t of pane sample d; the four vectors' lanes of one
    // sample are added up afterwards. Eight taps span at most 3.5 source
    // samples a pane sample, so a block's samples fit in 64 bytes; the look
    // below keeps the other forms for anything else.
    across.bases.clear();
    across.permutes.clear();
    across.blockWeights.clear();
    if (across.stride != 8)
        return;
    for (int j = 0; j < width; j += 16)
        if (across.loads[size_t(std::min(j + 16, width) - 1)] - across.loads[size_t(j)] + across.stride > 64)
            return;
    const int blocks = (width + 15) / 16;
    across.bases.assign(size_t(blocks), 0);
    across.permutes.assign(size_t(blocks) * 256, 0);
    across.blockWeights.assign(size_t(blocks) * 128, 0);
    for (int b = 0; b < blocks; ++b) {
        const int base = across.loads[size_t(b * 16)];
        across.bases[size_t(b)] = base;
        for (int v = 0; v < 4; ++v)
            for (int word = 0; word < 32; ++word) {
                const int j = b * 16 + word / 2;
                const int tap = 2 * v + word % 2;
                if (j >= width)
                    continue;
                const size_t at = (size_t(b) * 4 + size_t(v)) * 32 + size_t(word);
                across.permutes[2 * at] = uint8_t(across.loads[size_t(j)] - base + tap);
                across.blockWeights[at] = across.padded[size_t(j) * size_t(across.stride) + size_t(tap)];
            }
    }
}

void CEvenRatioScaler::ScaleRow(Plane& plane, const Source& source, int p, int row) const
{
    const uint8_t* samples = source.planes[p] + size_t(row) * size_t(source.strides[p]);
    // A wall's picture is seldom still in the caches when its pane is
    // scaled (written by a decoder a tick ago, with 63 other streams decoded
    // since): the row two ahead is asked for now, so that the loads of the
    // filter wait less for memory.
    if (row + kRowsAhead < plane.vertical.sourceSize) {
        const uint8_t* ahead = samples + size_t(kRowsAhead) * size_t(source.strides[p]);
        for (int x = 0; x < plane.sourceWidth; x += 64)
            __builtin_prefetch(ahead + x);
    }
    int16_t* out = &plane.ring[size_t(row % plane.vertical.taps) * size_t(plane.ringStride)];
    if (plane.ratio != 0) {
        RowAcross(samples, plane.width * plane.ratio, plane.ratio, out, plane.width, m_avx2);
        return;
    }
    const Across& across = plane.across;
    int i = 0;
#if defined(XA_EVEN_RATIO_AVX2)
    if (m_vbmi && !across.bases.empty()) {
        FilterAcrossVbmi(samples, plane.sourceWidth, across.bases.data(), across.permutes.data(),
                         across.blockWeights.data(), out, int(across.bases.size()));
        i = across.count;
    }
    if (m_avx2)
        i = across.stride == 8 ? FilterAcross8Avx2(samples, across.loads.data(), across.padded.data(), out, i, across.count)
                               : FilterAcross16Avx2(samples, across.loads.data(), across.padded.data(), out, i,
                                                    across.count);
#endif
#if defined(__SSE2__)
    i = FilterAcrossSse2(samples, across.loads.data(), across.padded.data(), across.stride, out, i, across.count);
#endif
    const Filter& filter = across.filter;
    for (; i < plane.width; ++i) {
        const uint8_t* s = samples + filter.first[size_t(i)];
        const int16_t* weights = &filter.weights[size_t(i) * size_t(filter.taps)];
        int sum = 0;
        for (int k = 0; k < filter.taps; ++k)
            sum += weights[k] * s[k];
        out[i] = int16_t(sum >> kFilterAcrossShift);
    }
}

void CEvenRatioScaler::FilterRow(Plane& plane, const Source& source, int p, int paneRow, uint8_t* out) const
{
    const Filter& vertical = plane.vertical;
    const int first = vertical.first[size_t(paneRow)];
    const int size = vertical.taps;
    plane.nextRow = std::max(plane.nextRow, first);
    while (plane.nextRow < first + size)
        ScaleRow(plane, source, p, plane.nextRow++);
    const int16_t* weights = &vertical.weights[size_t(paneRow) * size_t(size)];
    const int shift = kWeightBits + plane.acrossShift;
    const int width = plane.width;
    // The rows and the weights of pairs of them, once per pane row.
    const int16_t* rows[kMaxTaps + 1] = {};
    for (int k = 0; k < size; ++k)
        rows[k] = &plane.ring[size_t((first + k) % size) * size_t(plane.ringStride)];
    rows[size] = rows[size - 1];
    int x = 0;
    // An exact halving away from the edges weighs its four rows 1 3 3 1
    // (2048 6144 6144 2048 in 14 bits): the sums of fixed sums across (at
    // most 8 x 2040) fit in 16 bits, twice as many a step, and
    // (w . rows + 2^(shift - 1)) >> shift is (1331 . rows + 2^(shift - 12)) >> (shift - 11).
    [[maybe_unused]] const bool halving = size == 4 && (plane.ratio == 1 || plane.ratio == 2) &&
                                          weights[0] == 2048 && weights[1] == 6144 && weights[2] == 6144 &&
                                          weights[3] == 2048;
#if defined(XA_EVEN_RATIO_AVX2)
    if (m_avx2)
        x = halving ? SumRows1331Avx2(rows, shift, out, width) : SumRowsAvx2(rows, weights, size, shift, out, width);
#endif
#if defined(__SSE2__)
    __m128i pairWeights[(kMaxTaps + 1) / 2];
    for (int k = 0; k < size; k += 2) {
        const int weightB = k + 1 < size ? weights[k + 1] : 0;
        pairWeights[k / 2] = _mm_set1_epi32(int(uint32_t(uint16_t(weightB)) << 16 | uint16_t(weights[k])));
    }
    const __m128i rounding = _mm_set1_epi32(1 << (shift - 1));
    for (; x + 8 <= width; x += 8) {
        __m128i low = rounding;
        __m128i high = rounding;
        for (int k = 0; k < size; k += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + x));
            low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), pairWeights[k / 2]));
            high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), pairWeights[k / 2]));
        }
        const __m128i words = _mm_packs_epi32(_mm_srai_epi32(low, shift), _mm_srai_epi32(high, shift));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(words, words));
    }
#endif
    for (; x < width; ++x) {
        int sum = 1 << (shift - 1);
        for (int k = 0; k < size; ++k)
            sum += weights[k] * rows[k][x];
        out[x] = uint8_t(Clamp(sum >> shift, 0, 255));
    }
}

const uint8_t* CEvenRatioScaler::PaneRow(Plane& plane, const Source& source, int p, int paneRow,
                                         uint8_t* buffer) const
{
    // One row of weight one, not scaled across: every sample as it is.
    if (plane.ratio == 1 && plane.vertical.taps == 1)
        return source.planes[p] + size_t(plane.vertical.first[size_t(paneRow)]) * size_t(source.strides[p]);
    FilterRow(plane, source, p, paneRow, buffer);
    return buffer;
}

void CEvenRatioScaler::Prepare(const Source& source, int width, int height)
{
    // Exactly two or four times as wide: the fixed weights; else the
    // across filter.
    const int ratio = source.width == 2 * width ? 2 : source.width == 4 * width ? 4 : 0;
    for (int p = 0; p < 3; ++p) {
        Plane& plane = m_planes[p];
        plane.ratio = p == 0 ? ratio : ratio / 2;
        plane.sourceWidth = p == 0 ? source.width : (source.width + 1) / 2;
        plane.width = width;
        if (plane.ratio == 0) {
            BuildAcross(plane.across, plane.sourceWidth, width);
            plane.acrossShift = kFilterAcrossCut;
        } else {
            plane.acrossShift = kAcrossShift[plane.ratio];
        }
        BuildFilter(plane.vertical, p == 0 ? source.height : (source.height + 1) / 2, height);
        plane.ringStride = (width + 15) / 16 * 16;
        plane.ring.resize(size_t(plane.vertical.taps) * size_t(plane.ringStride));
        plane.nextRow = 0;
    }
}

void CEvenRatioScaler::Scale(const Source& source, int width, int height, uint8_t* out, int stride)
{
    ScaleRows(source, width, height, 0, height, out, stride, width);
}

void CEvenRatioScaler::ScaleRows(const Source& source, int width, int height, int rowFrom, int rowTo, uint8_t* out,
                                 int64_t stride, int outWidth)
{
    Prepare(source, width, height);
    m_rows.resize(size_t(width) * 3);
    uint8_t* y = m_rows.data();
    uint8_t* u = y + width;
    uint8_t* v = u + width;
    // Only the pixels asked for are converted (the scaled rows are one
    // column wider for a pane of odd width).
    const int converted = std::min(outWidth, width);
    for (int row = std::max(rowFrom, 0); row < std::min(rowTo, height); ++row)
        YuvRowToRgb32(PaneRow(m_planes[0], source, 0, row, y), PaneRow(m_planes[1], source, 1, row, u),
                      PaneRow(m_planes[2], source, 2, row, v), reinterpret_cast<uint32_t*>(out + row * stride),
                      converted);
}

void CEvenRatioScaler::ScaleToYuv444(const Source& source, int width, int height, uint8_t* const planes[3],
                                     int stride)
{
    Prepare(source, width, height);
    for (int row = 0; row < height; ++row)
        for (int p = 0; p < 3; ++p) {
            uint8_t* out = planes[p] + size_t(row) * size_t(stride);
            const uint8_t* pane = PaneRow(m_planes[p], source, p, row, out);
            if (pane != out)
                std::copy(pane, pane + width, out);
        }
}

} // namespace xarender
