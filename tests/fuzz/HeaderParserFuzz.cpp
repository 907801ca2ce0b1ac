// Feeds the same bytes to every operation of both header parsers and to the
// station's picture-size code of every codec type (H.265 through the shared
// library beside the program).
#include "decoder/PictureSize.h"
#include "headerparser/H264Parser.h"
#include "headerparser/H265Parser.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

template <typename Record>
void Dump(Record* record)
{
    // A parameter set the parser handed back as null is skipped.
    if (record == nullptr)
        return;
    // The first Dump call with null only sizes the text; the second writes into a string of that
    // size, so both paths run.
    std::string text(static_cast<size_t>(record->Dump(nullptr)), '\0');
    record->Dump(text.data());
}

void RunH264(const uint8_t* data, int length)
{
    CH264Parser parser;
    int type = 0, width = 0, height = 0, refs = 0;
    bool first = false;
    parser.GetFrameType(data, length, &type);
    parser.GetResolution(data, length, &width, &height, &refs, true);
    parser.GetResolution(data, length, &width, &height, &refs, false);
    // The header is also read with the last argument false, after the true case above.
    parser.GetSliceType(data, length, &type, &first);
}

void RunH265(const uint8_t* data, int length)
{
    CH265Parser parser;
    int type = 0, width = 0, height = 0, refs = 0;
    bool first = false;
    parser.GetFrameType(data, length, &type);
    // GetSliceType runs once before and twice after the parameter sets are parsed, the last time
    // with a null first-slice pointer.
    parser.GetSliceType(data, length, &type, &first);
    parser.ParseSPS(data, length);
    parser.ParsePPS(data, length);
    parser.GetSliceType(data, length, &type, &first);
    parser.GetSliceType(data, length, &type, nullptr);
    parser.GetSPS()->GetResolution(&width, &height);
    parser.GetSPS()->GetMaxRefFrames(&refs);
    Dump(parser.GetSPS());
    Dump(parser.GetPPS());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs above INT_MAX are clamped because every parser takes an int length.
    const int length = size > INT_MAX ? INT_MAX : static_cast<int>(size);
    RunH264(data, length);
    RunH265(data, length);
    // Every codec number from -1 to 8 gets the same bytes.
    for (int codec = -1; codec <= 8; ++codec) {
        int width = 0, height = 0, hcrop = 0, vcrop = 0;
        GetPictureSizeFromHeader(codec, data, length, &width, &height, &hcrop, &vcrop);
    }
    return 0;
}
