#pragma once
// Scales a 4:2:0 picture to a 4:4:4 pane and converts it to X8R8G8B8 in one
// pass, for the panes of a wall: a source two to eight times as wide as the
// pane (1920 to 960, 480 or 240; 1280 or 640 to 240), at most eight times as
// tall.
//
// The filter is libswscale's bilinear one, so the pane equals what the
// general path (libswscale to 4:4:4, then the device's conversion) makes
// within one step: a triangle as wide as the scale, centred like
// libswscale's (pixel centres, chroma centred between its luma samples),
// edge pixels repeated. Across, the weights of an exact 2:1 or 4:1 scale are
// fixed (1 3 3 1 and 1 3 5 7 7 5 3 1), which SSE2 (AVX2 where the processor
// has it) sums without gathering; libswscale's AVX2 horizontal scaler
// gathers its source pixels, slow on many processors. Other ratios take the
// triangle's weights in 14 bits, made once per size, each pane sample from
// one load of its (at most sixteen) source samples; where the processor has
// AVX-512 byte permutes and the filter at most eight taps, a block of up to
// 16 pane samples from one 64-byte load, the same sums in another order.
// Down, each pane row sums a few scaled rows with weights in 14 bits.
#include <cstdint>
#include <vector>

namespace xarender {

class CEvenRatioScaler {
public:
    // The planes and row strides of a 4:2:0 picture of sourceWidth x
    // sourceHeight (chroma (w + 1) / 2 x (h + 1) / 2).
    struct Source {
        const uint8_t* planes[3];
        int strides[3];
        int width;
        int height;
    };
    // The vector instructions the sums use: the widest the processor has
    // (AVX-512 with byte permutes), AVX2 at most, or SSE2 alone (so that
    // every form can be compared on one machine).
    enum class Instructions { Widest, Avx2, Sse2 };

    explicit CEvenRatioScaler(Instructions instructions = Instructions::Widest);

    // Whether a source of that size can be scaled to a pane of that size.
    static bool Handles(int sourceWidth, int sourceHeight, int width, int height);

    // Writes height rows of width X8R8G8B8 pixels, `stride` bytes apart.
    // Only for sizes Handles accepts.
    void Scale(const Source& source, int width, int height, uint8_t* out, int stride);
    // Rows rowFrom to rowTo - 1 of that pane, the first outWidth (at most
    // width) pixels of each: pane row r at out + r * stride.
    void ScaleRows(const Source& source, int width, int height, int rowFrom, int rowTo, uint8_t* out,
                   int64_t stride, int outWidth);
    // The same scale before the conversion: three planes of 4:4:4.
    void ScaleToYuv444(const Source& source, int width, int height, uint8_t* const planes[3], int stride);

private:
    // One direction of a plane's scale: for every pane sample the first
    // source sample and `taps` weights (14 bits, summing to 1 << 14), all
    // samples inside the plane.
    struct Filter {
        int sourceSize = 0;
        int size = 0;
        int taps = 0;
        std::vector<int> first;
        std::vector<int16_t> weights;
    };
    // Across at a ratio without fixed weights: for every pane sample one
    // load of `stride` (8 or 16) source samples from `loads`, and the
    // filter's weights placed in `padded` where its samples fall in that
    // load (a load near the row's end starts before the filter's first
    // sample so as to stay inside the row), zeros elsewhere. Both run on
    // to a multiple of eight pane samples with loads from 0 and no weights.
    struct Across {
        Filter filter;
        int stride = 0;
        int count = 0; // pane samples the loads make
        std::vector<int> loads;
        std::vector<int16_t> padded;
        // The same filter in blocks of 16 pane samples whose source samples
        // all lie in the 64 bytes from the block's `bases` entry, for
        // processors with byte permutes and filters of eight taps (stride
        // 8): per block four permutes of those bytes into 16-bit words (64
        // bytes each) that put each pair of a pane sample's source samples in
        // a 32-bit lane of that sample, and the matching weights (32 a
        // permute). Empty where this form does not apply (then the other
        // forms run).
        std::vector<int> bases;
        std::vector<uint8_t> permutes;
        std::vector<int16_t> blockWeights;
    };
    // One plane scaled across into rows of 16-bit sums, kept in a ring of
    // as many rows as the vertical filter is tall.
    struct Plane {
        Filter vertical;
        Across across;
        int ratio = 1;       // source samples per pane sample across: 1, 2, 4, or 0 for the across filter
        int acrossShift = 0; // the sums across are the samples times 1 << acrossShift
        int sourceWidth = 0;
        int width = 0;      // pane samples across
        int ringStride = 0; // the ring's row: room for the across filter's extra samples
        std::vector<int16_t> ring;
        int nextRow = 0; // the next source row to scale across
    };

    void Prepare(const Source& source, int width, int height);
    static void BuildFilter(Filter& filter, int sourceSize, int size);
    static void BuildAcross(Across& across, int sourceWidth, int width);
    void ScaleRow(Plane& plane, const Source& source, int p, int row) const;
    void FilterRow(Plane& plane, const Source& source, int p, int paneRow, uint8_t* out) const;
    // Pane row `paneRow` of plane p: the source row itself where the plane
    // is not scaled at all (the chroma of a 2:1 pane), else filtered into
    // `buffer`.
    const uint8_t* PaneRow(Plane& plane, const Source& source, int p, int paneRow, uint8_t* buffer) const;

    bool m_avx2 = false;
    bool m_vbmi = false;
    Plane m_planes[3];
    std::vector<uint8_t> m_rows; // one pane row of Y, U and V
};

} // namespace xarender
