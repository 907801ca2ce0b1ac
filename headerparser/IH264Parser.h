#pragma once
// Interface of the H.264 parser of the XaHeaderParser library. Objects come from
// CreateH264Parser and go back through ReleaseH264Parser (XaHeaderParser.h).
// Data is Annex-B byte-stream data; results are 1 for success, 0 for failure.
#include <cstdint>

// Frame-type codes of the frame-type and slice-type operations of both parsers.
enum XaFrameTypeCode : int {
    kFrameTypeVps = 0,
    kFrameTypeSps = 1,
    kFrameTypePps = 2,
    kFrameTypeSei = 3,
    kFrameTypePrefixSei = 4,
    kFrameTypeSuffixSei = 5,
    kFrameTypeAccessUnitDelimiter = 6,
    kFrameTypeNonKeyPicture = 7,
    kFrameTypeKeyPicture = 8, // IDR, or an I slice from the slice-type operations
    kFrameTypePSlice = 9,
    kFrameTypeBSlice = 10,
    kFrameTypeOther = 11,
    kFrameTypeUnknown = -1, // reserved H.264 NAL unit type, or slice type unknown
};

class IH264Parser {
public:
    // The kind of the first NAL unit in the data.
    virtual int GetFrameType(const uint8_t* data, int length, int* type) = 0;
    // Picture size (after cropping) and max_num_ref_frames of the first (or
    // last) SPS behind a four-byte start code.
    virtual int GetResolution(const uint8_t* data, int length, int* width, int* height, int* maxRefFrames,
                              bool first) = 0;
    // A quick slice-type guess (8 I, 9 P or B, -1 unknown) and whether the
    // slice starts a picture.
    virtual int GetSliceType(const uint8_t* data, int length, int* sliceType, bool* firstSlice) = 0;
    virtual ~IH264Parser() = default;
};
