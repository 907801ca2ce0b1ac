#pragma once
// Scales a 4:2:0 picture to a 4:4:4 pane and converts it to X8R8G8B8 in one
// pass, for the panes of a wall: a source exactly two or four times as wide
// as the pane (1920 to 960 or 480), at most eight times as tall.
//
// The filter is libswscale's bilinear one, so the pane equals what the
// general path (libswscale to 4:4:4, then the device's conversion) makes
// within one step: a triangle as wide as the scale, centred like
// libswscale's (pixel centres, chroma centred between its luma samples),
// edge pixels repeated. Across, the weights of an exact 2:1 or 4:1 scale are
// fixed (1 3 3 1 and 1 3 5 7 7 5 3 1), which SSE2 (AVX2 where the processor
// has it) sums without gathering; libswscale's AVX2 horizontal scaler
// gathers its source pixels, slow on many processors. Down, each pane row sums a few scaled rows with weights
// in 14 bits.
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
    // Rows of one plane for every pane row: the first source row and
    // `size` weights (14 bits, summing to 1 << 14), all rows inside the
    // plane.
    struct Vertical {
        int sourceHeight = 0;
        int height = 0;
        int size = 0;
        std::vector<int> first;
        std::vector<int16_t> weights;
    };
    // One plane scaled across into rows of 16-bit sums, kept in a ring of
    // as many rows as the vertical filter is tall.
    struct Plane {
        Vertical vertical;
        int ratio = 1; // source samples per pane sample across: 1, 2 or 4
        int width = 0; // pane samples across
        std::vector<int16_t> ring;
        int nextRow = 0; // the next source row to scale across
    };

    void Prepare(const Source& source, int width, int height);
    static void BuildVertical(Vertical& vertical, int sourceHeight, int height);
    static void ScaleRow(Plane& plane, const Source& source, int p, int row);
    static void FilterRow(Plane& plane, const Source& source, int p, int paneRow, uint8_t* out);
    // Pane row `paneRow` of plane p: the source row itself where the plane
    // is not scaled at all (the chroma of a 2:1 pane), else filtered into
    // `buffer`.
    static const uint8_t* PaneRow(Plane& plane, const Source& source, int p, int paneRow, uint8_t* buffer);

    Plane m_planes[3];
    std::vector<uint8_t> m_rows; // one pane row of Y, U and V
};

} // namespace xarender
