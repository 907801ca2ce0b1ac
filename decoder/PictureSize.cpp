/*
 * Reads a picture's width and height from the first bytes of a key sub-frame, choosing a method by
 * codec type. MPEG-4 walks the VOL header bit by bit. JPEG and MxPEG step through the marker
 * segments to the first SOF. H.264 reads its SPS, and H.265 passes the bytes to a parser made by a
 * library holder. GetPictureSizeFromHeader picks the method. Bit reads that run out or hit a bad
 * marker throw BitReaderEndOfData, which ParseMpeg4VolSize turns into false. The global library
 * holder is shared program state, with one late fallback built on first need.
 */
#include "decoder/PictureSize.h"

#include "common/CodecType.h"
#include "decoder/H265ParserCreator.h"
#include "headerparser/BitReader.h"
#include "headerparser/H264Sps.h"
#include "headerparser/PictureSide.h"

namespace {

// Loaded at program start; when that fails (the library was not yet in place),
// the first H.265 measurement tries once more and keeps what it got.
CH265ParserCreator g_programCreator;

// When the global holder did not load, the function-local static is built on the first such call
// only, so the load is retried once. Every later call returns that same object, whether or not it
// loaded.
const CH265ParserCreator& ProgramCreator()
{
    if (g_programCreator.IsLoaded())
        return g_programCreator;
    static CH265ParserCreator lateCreator;
    return lateCreator;
}

uint16_t BigEndian16(const uint8_t* p)
{
    // Most significant byte first: the bytes 0x02 0x80 give 640.
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// An MPEG-4 marker bit must be 1; anything else means the header is not what
// it claims to be.
void ReadMarker(BitReader& reader)
{
    // Reusing the end-of-data exception lets one catch in ParseMpeg4VolSize turn a short header or
    // a wrong marker into the same false answer.
    if (BitReaderReadBits(reader, 1) != 1)
        throw BitReaderEndOfData{};
}

// video_object_layer() up to the width and height (ISO/IEC 14496-2).
bool ReadVolSize(BitReader& r, int* width, int* height)
{
    BitReaderReadBits(r, 1); // random_accessible_vol
    BitReaderReadBits(r, 8); // video_object_type_indication
    // verid stays 0 when the layer has no identifier, so a shape of 3 then also reads the 4-bit
    // extension, because 0 is not 1.
    uint32_t verid = 0;
    if (BitReaderReadBits(r, 1)) { // is_object_layer_identifier
        verid = BitReaderReadBits(r, 4);
        BitReaderReadBits(r, 3); // video_object_layer_priority
    }
    if (BitReaderReadBits(r, 4) == 15) { // aspect_ratio_info: extended PAR
        BitReaderReadBits(r, 8);
        BitReaderReadBits(r, 8);
    }
    if (BitReaderReadBits(r, 1)) { // vol_control_parameters
        BitReaderReadBits(r, 2); // chroma_format
        BitReaderReadBits(r, 1); // low_delay
        if (BitReaderReadBits(r, 1)) { // vbv_parameters
            BitReaderReadBits(r, 15); // first_half_bit_rate
            ReadMarker(r);
            BitReaderReadBits(r, 15); // latter_half_bit_rate
            ReadMarker(r);
            BitReaderReadBits(r, 15); // first_half_vbv_buffer_size
            ReadMarker(r);
            BitReaderReadBits(r, 3);  // latter_half_vbv_buffer_size
            BitReaderReadBits(r, 11); // first_half_vbv_occupancy
            ReadMarker(r);
            BitReaderReadBits(r, 15); // latter_half_vbv_occupancy
            ReadMarker(r);
        }
    }
    const uint32_t shape = BitReaderReadBits(r, 2);
    if (shape == 3 && verid != 1)
        BitReaderReadBits(r, 4); // video_object_layer_shape_extension
    ReadMarker(r);
    const uint32_t timeIncrementResolution = BitReaderReadBits(r, 16);
    ReadMarker(r);
    if (BitReaderReadBits(r, 1)) { // fixed_vop_rate
        int bits = 1;
        // Takes the smallest bit count from 1 to 16 whose power of two is not below the
        // resolution. For 30000 the loop stops at 15 (32768), and for 0 or 1 it stays at 1.
        while (bits < 16 && (1u << bits) < timeIncrementResolution)
            ++bits;
        BitReaderReadBits(r, bits); // fixed_vop_time_increment
    }
    if (shape != 0) // only rectangular layers carry a size here
        return false;
    ReadMarker(r);
    // Each side is 13 bits, so at most 8191 before IsUsablePictureSide judges it.
    const uint32_t w = BitReaderReadBits(r, 13);
    ReadMarker(r);
    const uint32_t h = BitReaderReadBits(r, 13);
    if (!IsUsablePictureSide(w) || !IsUsablePictureSide(h))
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool IsJpegSof(uint8_t marker)
{
    switch (marker) {
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC9: case 0xCA: case 0xCB:
        return true;
    default:
        return false;
    }
}

// From `from` on, the next FF followed by a non-zero byte (the end of entropy-
// coded data); -1 when there is none.
int NextMarkerAfterEntropyData(const uint8_t* data, int length, int from)
{
    // Stops one byte short so that data[i + 1] stays in range. FF 00 is skipped as stuffing, but
    // restart markers also stop the scan, and the main loop then scans past them again.
    for (int i = from; i + 1 < length; ++i)
        if (data[i] == 0xFF && data[i + 1] != 0)
            return i;
    return -1;
}

} // namespace

bool GetPictureSizeFromHeader(int codecType, const uint8_t* data, int length, int* width, int* height,
                              int* horizontalCrop, int* verticalCrop)
{
    switch (codecType) {
    case kCodecMpeg4:
    case kCodecM4np:
        return ParseMpeg4VolSize(data, length, width, height);
    case kCodecMjpeg:
        return GetMJPEGPictureSize(data, length, width, height);
    case kCodecH264:
        // Without an SPS, a non-IDR picture answers true and leaves the outputs as the caller set
        // them. An IDR picture without one answers false.
        if (ParseH264SpsSize(data, length, width, height, horizontalCrop, verticalCrop))
            return true;
        // Pictures other than IDR pictures need not repeat the SPS: the size
        // is then unknown rather than wrong.
        return !IsH264KeyFrame(data, length);
    case kCodecMxpeg:
        // MxPEG frames without a SOF carry only audio or metadata; they keep
        // the current size.
        if (!GetMJPEGPictureSize(data, length, width, height)) {
            // Zero on both sides is the caller's "size unknown", so a frame without a SOF still
            // answers true.
            if (width != nullptr)
                *width = 0;
            if (height != nullptr)
                *height = 0;
        }
        return true;
    case kCodecH265:
    case kCodecG265:
        return ParseH265SizeViaLibrary(data, length, width, height);
    default:
        return false;
    }
}

bool ParseMpeg4VolSize(const uint8_t* data, int length, int* width, int* height)
{
    if (data == nullptr || width == nullptr || height == nullptr)
        return false;
    // Only the first start code 00 00 01 whose next byte has a high nibble of 2 is parsed, and its
    // result is final. A length below 4 skips the loop and gives false.
    for (int i = 0; i <= length - 4; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || (data[i + 3] & 0xF0) != 0x20)
            continue;
        // The reader covers everything from just past the four start-code bytes to the end of the
        // data.
        CMemInputSource source(data + i + 4, length - i - 4);
        BitReader reader(source);
        try {
            return ReadVolSize(reader, width, height);
        } catch (const BitReaderEndOfData&) {
            return false;
        }
    }
    return false;
}

bool GetMJPEGPictureSize(const uint8_t* data, int length, int* width, int* height)
{
    if (data == nullptr || width == nullptr || height == nullptr || length < 4)
        return false;
    if (data[0] != 0xFF || data[1] != 0xD8)
        return false;
    int at = 2;
    while (at < length - 1) {
        if (data[at] != 0xFF)
            return false;
        const uint8_t marker = data[at + 1];
        if (marker == 0x00 || marker == 0xD9)
            return false;
        if (IsJpegSof(marker)) {
            // The SOF holds height at offset 5 and width at offset 7 from the FF, so the byte at
            // offset 8 must lie inside the data.
            if (at + 8 >= length)
                return false;
            const int h = BigEndian16(data + at + 5);
            const int w = BigEndian16(data + at + 7);
            if (!IsUsablePictureSide(w) || !IsUsablePictureSide(h))
                return false;
            *width = w;
            *height = h;
            return true;
        }
        if (marker == 0xDA || (marker >= 0xD0 && marker <= 0xD7)) {
            // Scan and restart markers are followed by entropy-coded data with no length field, so
            // the walk jumps to the next real marker instead.
            at = NextMarkerAfterEntropyData(data, length, at + 2);
            if (at < 0)
                return false;
            continue;
        }
        if (at + 3 >= length)
            return false;
        // The length field counts its own two bytes but not the marker. An APP segment at 2 with
        // length 16 moves on to 20, and a jump past the end leaves the loop with false.
        at += BigEndian16(data + at + 2) + 2;
    }
    return false;
}

bool ParseH264SpsSize(const uint8_t* data, int length, int* width, int* height, int* horizontalCrop,
                      int* verticalCrop)
{
    if (data == nullptr || width == nullptr || height == nullptr)
        return false;
    const uint8_t* header = FindH264Sps(data, length, true);
    if (header == nullptr)
        return false;
    // The SPS walk starts one byte past the position FindH264Sps returns and runs to the end of
    // the data.
    const uint8_t* payload = header + 1;
    H264SpsSize size;
    if (!WalkH264Sps(payload, static_cast<int>(data + length - payload), size))
        return false;
    *width = size.width;
    *height = size.height;
    if (horizontalCrop != nullptr && verticalCrop != nullptr) {
        *horizontalCrop = size.horizontalCrop;
        *verticalCrop = size.verticalCrop;
    }
    return true;
}

bool IsH264KeyFrame(const uint8_t* data, int length)
{
    if (data == nullptr)
        return false;
    for (int i = 0; i <= length - 4; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        // The low five bits are the NAL type. Types other than 1 and 5, such as parameter sets,
        // are passed over, so the first slice decides.
        const int nalType = data[i + 3] & 0x1F;
        if (nalType == 1)
            return false;
        if (nalType == 5)
            return true;
    }
    return false;
}

bool ParseH265SizeViaLibrary(const uint8_t* data, int length, int* width, int* height)
{
    return ParseH265SizeViaLibrary(ProgramCreator(), data, length, width, height);
}

bool ParseH265SizeViaLibrary(const CH265ParserCreator& creator, const uint8_t* data, int length, int* width,
                             int* height)
{
    IH265Parser* parser = creator.Create();
    if (parser == nullptr)
        return false;
    parser->ParseSPS(data, length); // even a failed parse leaves a record to ask
    bool measured = false;
    // A parser without an SPS record answers false, and only a GetResolution result of 1 counts as
    // measured.
    if (H265Parser::ISPS* sps = parser->GetSPS())
        measured = sps->GetResolution(width, height) == 1;
    // The parser goes back to the same holder that made it, whether or not the measurement
    // succeeded.
    creator.Release(&parser);
    return measured;
}
