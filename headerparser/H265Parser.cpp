#include "headerparser/H265Parser.h"

#include "headerparser/BitReader.h"
#include "headerparser/PictureSide.h"

#include <new>
#include <vector>

namespace {

constexpr int kNalIdrWithRadl = 19;
constexpr int kNalIdrNoLeadingPictures = 20;
constexpr int kNalVps = 32;
constexpr int kNalSps = 33;
constexpr int kNalPps = 34;

int NalTypeAt(const uint8_t* startCode)
{
    return (startCode[StartCodeLength(startCode)] >> 1) & 0x3F;
}

bool IsIdr(int nalType)
{
    return nalType == kNalIdrWithRadl || nalType == kNalIdrNoLeadingPictures;
}

// Frame-type code of an H.265 NAL unit type.
int FrameTypeOfNal(int nalType)
{
    if (nalType < kNalVps)
        return IsIdr(nalType) ? kFrameTypeKeyPicture : kFrameTypeNonKeyPicture;
    switch (nalType) {
    case kNalVps: return kFrameTypeVps;
    case kNalSps: return kFrameTypeSps;
    case kNalPps: return kFrameTypePps;
    case 39: return kFrameTypePrefixSei;
    case 40: return kFrameTypeSuffixSei;
    default: return kFrameTypeOther;
    }
}

// The bytes after the two-byte NAL header up to `end`, as a start and a size
// that is 0 when the header itself is cut off.
struct Payload {
    const uint8_t* data;
    int size;
};

Payload PayloadOf(const uint8_t* startCode, const uint8_t* end)
{
    const uint8_t* payload = startCode + StartCodeLength(startCode) + 2;
    return payload < end ? Payload{payload, static_cast<int>(end - payload)} : Payload{end, 0};
}

// The SPS fields the parser reads end within about 400 bytes even with every
// Exp-Golomb code at its 63-bit longest, so the conversion stops well after
// that: a damaged unit running to the end of a large buffer costs nothing.
constexpr size_t kMaxSpsRbspBytes = 1024;

// Drops the emulation-prevention byte of every 00 00 03.
std::vector<uint8_t> ToRbsp(const uint8_t* data, int size)
{
    std::vector<uint8_t> rbsp;
    rbsp.reserve(kMaxSpsRbspBytes);
    int zeros = 0;
    for (int i = 0; i < size && rbsp.size() < kMaxSpsRbspBytes; ++i) {
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        rbsp.push_back(data[i]);
    }
    return rbsp;
}

// Ceil(Log2(n)) for n >= 1.
int CeilLog2(uint64_t n)
{
    int bits = 0;
    while ((uint64_t{1} << bits) < n)
        ++bits;
    return bits;
}

} // namespace

int CH265Parser::GetFrameType(const uint8_t* data, int length, int* type)
{
    if (data == nullptr || type == nullptr)
        return 0;
    const uint8_t* startCode = FindStartCode(data, length, -1);
    if (startCode == nullptr)
        return 0;
    *type = FrameTypeOfNal(NalTypeAt(startCode));
    return 1;
}

int CH265Parser::ParseSPS(const uint8_t* data, int length)
{
    m_sps.reset(new (std::nothrow) CSPSInfo());
    if (!m_sps || data == nullptr || length <= 0)
        return 0;
    const uint8_t* startCode = FindStartCode(data, length, kNalSps);
    if (startCode == nullptr)
        return 0;

    const uint8_t* end = data + length;
    const uint8_t* header = startCode + StartCodeLength(startCode);
    if (const uint8_t* next = FindStartCode(header, static_cast<int>(end - header), -1))
        end = next;
    const Payload payload = PayloadOf(startCode, end);
    const std::vector<uint8_t> rbsp = ToRbsp(payload.data, payload.size);
    return m_sps->Read(rbsp.data(), static_cast<int>(rbsp.size()));
}

int CH265Parser::ParsePPS(const uint8_t* data, int length)
{
    m_pps.reset(new (std::nothrow) CPPSInfo());
    if (!m_pps || data == nullptr || length <= 0)
        return 0;
    const uint8_t* startCode = FindStartCode(data, length, kNalPps);
    if (startCode == nullptr)
        return 0;
    const Payload payload = PayloadOf(startCode, data + length);
    return m_pps->Read(payload.data, payload.size);
}

// The slice segment address is as wide as the picture's CTB count needs, so a
// slice header can only be read against an SPS that was read to its end and
// whose CTB size (16, 32 or 64) and picture size are possible.
bool CH265Parser::HasSliceContext() const
{
    if (!m_sps || !m_pps || !m_sps->IsComplete())
        return false;
    const uint64_t ctbLog2 = m_sps->CtbLog2Size();
    return ctbLog2 >= 4 && ctbLog2 <= 6 && IsUsablePictureSide(m_sps->pic_width_in_luma_samples) &&
           IsUsablePictureSide(m_sps->pic_height_in_luma_samples);
}

int CH265Parser::GetSliceType(const uint8_t* data, int length, int* sliceType, bool* firstSliceSegment)
{
    if (!HasSliceContext() || data == nullptr || length <= 0 || sliceType == nullptr)
        return 0;
    const uint8_t* end = data + length;
    const uint8_t* startCode = FindStartCode(data, length, -1);
    while (startCode != nullptr && NalTypeAt(startCode) >= kNalVps) {
        const uint8_t* header = startCode + StartCodeLength(startCode);
        startCode = FindStartCode(header, static_cast<int>(end - header), -1);
    }
    if (startCode == nullptr)
        return 0;
    const Payload payload = PayloadOf(startCode, end);
    return ReadSliceType(payload.data, payload.size, NalTypeAt(startCode), sliceType, firstSliceSegment);
}

int CH265Parser::ReadSliceType(const uint8_t* payload, int size, int nalType, int* sliceType,
                               bool* firstSliceSegment) const
{
    CMemInputSource source(payload, size);
    BitReader reader(source);
    uint32_t firstSliceSegmentInPic = 0;
    uint32_t sliceTypeValue = 0;
    try {
        firstSliceSegmentInPic = BitReaderReadBits(reader, 1);
        if (nalType >= 16 && nalType <= 23)
            BitReaderReadBits(reader, 1); // no_output_of_prior_pics_flag
        BitReaderReadUE(reader);          // slice_pic_parameter_set_id

        bool dependent = false;
        if (!firstSliceSegmentInPic) {
            if (m_pps->dependent_slice_segments_enabled_flag)
                dependent = BitReaderReadBits(reader, 1) != 0;
            const uint64_t ctbSize = uint64_t{1} << m_sps->CtbLog2Size();
            const uint64_t widthInCtbs = (m_sps->pic_width_in_luma_samples + ctbSize - 1) / ctbSize;
            const uint64_t heightInCtbs = (m_sps->pic_height_in_luma_samples + ctbSize - 1) / ctbSize;
            BitReaderReadBits(reader, CeilLog2(widthInCtbs * heightInCtbs)); // slice_segment_address
        }
        if (!dependent) {
            BitReaderReadBits(reader, static_cast<int>(m_pps->num_extra_slice_header_bits)); // slice_reserved_flag[i]
            sliceTypeValue = BitReaderReadUE(reader);
        }
    } catch (const BitReaderEndOfData&) {
        return 0;
    }

    if (IsIdr(nalType)) {
        *sliceType = kFrameTypeKeyPicture;
    } else {
        switch (sliceTypeValue) {
        case 0: *sliceType = kFrameTypeBSlice; break;
        case 1: *sliceType = kFrameTypePSlice; break;
        case 2: *sliceType = kFrameTypeKeyPicture; break;
        default: return 0;
        }
    }
    if (firstSliceSegment != nullptr)
        *firstSliceSegment = firstSliceSegmentInPic != 0;
    return 1;
}
