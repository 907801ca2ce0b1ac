#pragma once
// H.264 Annex-B parser: the kind of the first NAL unit, picture size and
// reference-frame count from an SPS, and a quick slice-type guess. It keeps no
// state between calls.
#include "headerparser/IH264Parser.h"

class CH264Parser : public IH264Parser {
public:
    int GetFrameType(const uint8_t* data, int length, int* type) override;
    int GetResolution(const uint8_t* data, int length, int* width, int* height, int* maxRefFrames,
                      bool first) override;
    int GetSliceType(const uint8_t* data, int length, int* sliceType, bool* firstSlice) override;

    // The SPS walk behind GetResolution; outputs are written only on success.
    static int ParseH264Sps(const uint8_t* data, int length, int* width, int* height, int* maxRefFrames,
                            bool first);
    // The slice-type guess behind GetSliceType: 8, 9 or -1.
    static int ParseH264SliceType(const uint8_t* data, int length, bool* firstSlice);
};
