/*
 * Answers questions about H.264 Annex-B data for the exported parser: the frame type of the first
 * NAL unit, the picture size and reference count from a sequence parameter set, and the type of
 * the first coded slice. Each entry point checks its pointers and hands the work to a parse step.
 * The slice parse scans for start codes itself, reads first_mb_in_slice with the bit reader, and
 * guesses slice_type from the raw bits of the following byte.
 */
#include "headerparser/H264Parser.h"

#include "headerparser/BitReader.h"
#include "headerparser/H264Sps.h"

namespace {

// Frame-type code of an H.264 NAL unit type (nal_unit_type, 5 bits).
int FrameTypeOfNal(int nalType)
{
    switch (nalType) {
    case 1: case 2: case 3: case 4: return kFrameTypeNonKeyPicture;
    case 5: return kFrameTypeKeyPicture;
    case 6: return kFrameTypeSei;
    case 7: return kFrameTypeSps;
    case 8: return kFrameTypePps;
    case 9: return kFrameTypeAccessUnitDelimiter;
    // Types 0, 10 and 11 are known but of no interest; 12 and above map to unknown, which
    // GetFrameType answers with 0.
    case 0: case 10: case 11: return kFrameTypeOther;
    default: return kFrameTypeUnknown;
    }
}

// Leading zero bits from `at` on, going into the following bytes only while
// whole bytes are zero.
int LeadingZeroBits(const uint8_t* at, const uint8_t* end)
{
    int zeros = 0;
    for (; at < end; ++at) {
        // For a non-zero byte, clz of its 32-bit value minus 24 counts its leading zeros: 0x10
        // gives 27 - 24 = 3.
        if (*at != 0)
            return zeros + __builtin_clz(static_cast<unsigned>(*at)) - 24;
        zeros += 8;
    }
    return zeros;
}

// The slice_type of a non-IDR slice guessed from the byte after the header,
// which holds first_mb_in_slice = 0 ('1') followed by the start of slice_type:
// '011' is 2 (I), '0001000' is 7 (I), '1' is 0 (P), '00110' is 5 (P). Other
// slices are reported as P when their first Exp-Golomb code fits the data.
int GuessNonIdrSliceType(const uint8_t* afterHeader, const uint8_t* end)
{
    const uint8_t b = *afterHeader;
    if ((b & 0xF0) == 0xB0 || b == 0x88)
        return kFrameTypeKeyPicture;
    if ((b & 0xC0) == 0xC0 || (b & 0xFC) == 0x98)
        return kFrameTypePSlice;
    const int z = LeadingZeroBits(afterHeader, end);
    const int64_t bytesAfterHeader = end - afterHeader;
    // A code with z leading zeros spans 2z + 1 bits. With z of 9 that is 19 bits, so 19 / 8 + 1 =
    // 3, and more than 3 bytes after the header make it a P slice.
    return (2 * z + 1) / 8 + 1 < bytesAfterHeader ? kFrameTypePSlice : kFrameTypeUnknown;
}

} // namespace

int CH264Parser::GetFrameType(const uint8_t* data, int length, int* type)
{
    if (data == nullptr || type == nullptr)
        return 0;
    const uint8_t* startCode = FindStartCode(data, length, -1);
    if (startCode == nullptr)
        return 0;
    *type = FrameTypeOfNal(startCode[StartCodeLength(startCode)] & 0x1F);
    // *type is written even for unknown NAL types, but the call then answers 0.
    return *type == kFrameTypeUnknown ? 0 : 1;
}

int CH264Parser::GetResolution(const uint8_t* data, int length, int* width, int* height, int* maxRefFrames,
                               bool first)
{
    if (data == nullptr || length <= 0 || width == nullptr || height == nullptr || maxRefFrames == nullptr)
        return 0;
    return ParseH264Sps(data, length, width, height, maxRefFrames, first);
}

int CH264Parser::GetSliceType(const uint8_t* data, int length, int* sliceType, bool* firstSlice)
{
    if (data == nullptr || length <= 0 || sliceType == nullptr || firstSlice == nullptr)
        return 0;
    *sliceType = ParseH264SliceType(data, length, firstSlice);
    // Once the arguments pass, the call answers 1; an unparsable slice shows up as an unknown
    // slice type.
    return 1;
}

int CH264Parser::ParseH264Sps(const uint8_t* data, int length, int* width, int* height, int* maxRefFrames,
                              bool first)
{
    const uint8_t* header = FindH264Sps(data, length, first);
    if (header == nullptr)
        return 0;
    // The SPS walk starts after the one-byte NAL header and runs to the end of the caller's data.
    const uint8_t* payload = header + 1;
    H264SpsSize size;
    if (!WalkH264Sps(payload, static_cast<int>(data + length - payload), size))
        return 0;
    *width = size.width;
    *height = size.height;
    *maxRefFrames = size.maxRefFrames;
    return 1;
}

int CH264Parser::ParseH264SliceType(const uint8_t* data, int length, bool* firstSlice)
{
    *firstSlice = false;
    if (length < 6)
        return kFrameTypeUnknown;
    const uint8_t* end = data + length;
    // Stopping at length - 6 leaves at least one byte after the NAL header, for either start-code
    // length.
    for (int i = 0; i <= length - 6; ++i) {
        if (data[i] != 0 || data[i + 1] != 0)
            continue;
        int header;
        if (data[i + 2] == 1)
            header = i + 3;
        else if (data[i + 2] == 0 && data[i + 3] == 1)
            header = i + 4;
        else
            continue;
        const int nalType = data[header] & 0x1F;
        // Only coded slices count, non-IDR (1) and IDR (5); parameter sets and other units before
        // them are passed over.
        if (nalType != 1 && nalType != 5)
            continue;

        const uint8_t* afterHeader = data + header + 1;
        CMemInputSource source(afterHeader, static_cast<int>(end - afterHeader));
        BitReader reader(source);
        try {
            *firstSlice = BitReaderReadUE(reader) == 0; // first_mb_in_slice
        } catch (const BitReaderEndOfData&) {
            // A slice whose first_mb_in_slice runs off the data reports unknown, with firstSlice
            // left false.
            return kFrameTypeUnknown;
        }
        // An IDR slice is a key picture whatever its slice_type, so that field is not read.
        if (nalType == 5)
            return kFrameTypeKeyPicture;
        return GuessNonIdrSliceType(afterHeader, end);
    }
    return kFrameTypeUnknown;
}
