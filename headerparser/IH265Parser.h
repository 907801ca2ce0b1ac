#pragma once
// Interfaces of the H.265 parser of the XaHeaderParser library. Objects come
// from CreateH265Parser and go back through ReleaseH265Parser (XaHeaderParser.h).
// Data is Annex-B byte-stream data; results are 1 for success, 0 for failure.
#include "headerparser/IH264Parser.h"

namespace H265Parser {

// The parser's last parsed sequence parameter set. It belongs to the parser and
// stays valid until the next ParseSPS or the parser's release.
class ISPS {
public:
    // pic_width_in_luma_samples and pic_height_in_luma_samples, not cropped by
    // the conformance window. An empty record answers 0 x 0 (size unknown).
    virtual int GetResolution(int* width, int* height) = 0;
    // The largest sps_max_dec_pic_buffering_minus1 over the sub-layers, plus 1.
    // Fails (0) without sub-layer arrays and when that largest value is
    // beyond the largest picture buffer (16 pictures).
    virtual int GetMaxRefFrames(int* count) = 0;
    // "name = value" lines. With a null buffer answers the text's length plus
    // 1; with a buffer of that size copies the text and its terminating zero.
    virtual int Dump(char* buffer) = 0;

protected:
    ~ISPS() = default;
};

// The parser's last parsed picture parameter set; owned like ISPS.
class IPPS {
public:
    virtual int Dump(char* buffer) = 0;

protected:
    ~IPPS() = default;
};

} // namespace H265Parser

class IH265Parser {
public:
    // The kind of the first NAL unit in the data.
    virtual int GetFrameType(const uint8_t* data, int length, int* type) = 0;
    // Parses the first SPS (NAL unit type 33); the previous record is replaced
    // even when this fails. 1 when the SPS was read up to the coding-block sizes.
    virtual int ParseSPS(const uint8_t* data, int length) = 0;
    // Parses the first PPS (NAL unit type 34); replaces the previous record.
    virtual int ParsePPS(const uint8_t* data, int length) = 0;
    // Slice type of the first picture NAL unit (8 I or IDR, 9 P, 10 B) using the
    // current SPS and PPS; `firstSliceSegment` may be null.
    virtual int GetSliceType(const uint8_t* data, int length, int* sliceType, bool* firstSliceSegment) = 0;
    // Null before the first ParseSPS / ParsePPS.
    virtual H265Parser::ISPS* GetSPS() = 0;
    virtual H265Parser::IPPS* GetPPS() = 0;
    virtual ~IH265Parser() = default;
};
