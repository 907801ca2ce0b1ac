#include "headerparser/H264Sps.h"

#include "headerparser/BitReader.h"
#include "headerparser/PictureSide.h"

namespace {

// Profiles whose SPS carries chroma_format_idc and the fields after it (the
// High profiles, the scalable and multiview ones, and the old 4:4:4 profile).
bool HasChromaFormat(uint32_t profileIdc)
{
    switch (profileIdc) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86:
    case 118: case 128: case 138: case 139: case 134: case 135: case 144:
        return true;
    default:
        return false;
    }
}

// scaling_list(): the deltas are read until the next scale becomes 0, after
// which the rest of the list repeats the last scale without further bits.
void SkipScalingList(BitReader& reader, int size)
{
    int nextScale = 8;
    for (int j = 0; j < size && nextScale != 0; ++j) {
        // delta_scale should lie in -128..127, but a damaged or hostile
        // stream may carry any se(v) value: the sum is taken modulo 256 in 64
        // bits, where it cannot overflow.
        const int64_t delta = BitReaderReadSE(reader);
        nextScale = static_cast<int>(((nextScale + delta) % 256 + 256) % 256);
    }
}

// No level holds more reference frames in its picture buffer; a larger
// max_num_ref_frames (any 32-bit value fits its code) would reach callers as
// a negative or meaningless count.
constexpr uint32_t kMaxDpbFrames = 16;

struct SpsFields {
    uint32_t chromaFormatIdc = 1;
    uint32_t maxNumRefFrames = 0;
    uint32_t widthInMbsMinus1 = 0;
    uint32_t heightInMapUnitsMinus1 = 0;
    uint32_t frameMbsOnly = 0;
    uint32_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
};

// Reads up to vui_parameters_present_flag. False for values the syntax does
// not allow and that would steer the walk (chroma format, cycle length) or
// reach the caller (reference frames).
bool ReadSps(BitReader& reader, SpsFields& f)
{
    const uint32_t profileIdc = BitReaderReadBits(reader, 8);
    BitReaderReadBits(reader, 8); // constraint_set flags and reserved bits
    BitReaderReadBits(reader, 8); // level_idc
    BitReaderReadUE(reader);      // seq_parameter_set_id

    if (HasChromaFormat(profileIdc)) {
        f.chromaFormatIdc = BitReaderReadUE(reader);
        if (f.chromaFormatIdc > 3)
            return false;
        if (f.chromaFormatIdc == 3)
            BitReaderReadBits(reader, 1); // separate_colour_plane_flag
        BitReaderReadUE(reader);          // bit_depth_luma_minus8
        BitReaderReadUE(reader);          // bit_depth_chroma_minus8
        BitReaderReadBits(reader, 1);     // qpprime_y_zero_transform_bypass_flag
        if (BitReaderReadBits(reader, 1)) { // seq_scaling_matrix_present_flag
            // 4:4:4 adds the Cb and Cr 8x8 lists: 12 lists instead of 8.
            const int lists = f.chromaFormatIdc == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i) {
                if (BitReaderReadBits(reader, 1))
                    SkipScalingList(reader, i < 6 ? 16 : 64);
            }
        }
    }

    BitReaderReadUE(reader); // log2_max_frame_num_minus4
    const uint32_t pocType = BitReaderReadUE(reader);
    if (pocType == 0) {
        BitReaderReadUE(reader); // log2_max_pic_order_cnt_lsb_minus4
    } else if (pocType == 1) {
        BitReaderReadBits(reader, 1); // delta_pic_order_always_zero_flag
        BitReaderReadSE(reader);      // offset_for_non_ref_pic
        BitReaderReadSE(reader);      // offset_for_top_to_bottom_field
        const uint32_t cycle = BitReaderReadUE(reader);
        if (cycle > 255)
            return false;
        for (uint32_t i = 0; i < cycle; ++i)
            BitReaderReadSE(reader); // offset_for_ref_frame[i]
    }

    f.maxNumRefFrames = BitReaderReadUE(reader);
    if (f.maxNumRefFrames > kMaxDpbFrames)
        return false;
    BitReaderReadBits(reader, 1); // gaps_in_frame_num_value_allowed_flag
    f.widthInMbsMinus1 = BitReaderReadUE(reader);
    f.heightInMapUnitsMinus1 = BitReaderReadUE(reader);
    f.frameMbsOnly = BitReaderReadBits(reader, 1);
    if (!f.frameMbsOnly)
        BitReaderReadBits(reader, 1); // mb_adaptive_frame_field_flag
    BitReaderReadBits(reader, 1);     // direct_8x8_inference_flag
    if (BitReaderReadBits(reader, 1)) { // frame_cropping_flag
        f.cropLeft = BitReaderReadUE(reader);
        f.cropRight = BitReaderReadUE(reader);
        f.cropTop = BitReaderReadUE(reader);
        f.cropBottom = BitReaderReadUE(reader);
    }
    BitReaderReadBits(reader, 1); // vui_parameters_present_flag
    return true;
}

} // namespace

const uint8_t* FindH264Sps(const uint8_t* data, int length, bool first)
{
    if (data == nullptr)
        return nullptr;
    const uint8_t* found = nullptr;
    for (int i = 0; i <= length - 5; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 && data[i + 3] == 1 && (data[i + 4] & 0x1F) == 7) {
            found = data + i + 4;
            if (first)
                break;
        }
    }
    return found;
}

bool WalkH264Sps(const uint8_t* payload, int length, H264SpsSize& out)
{
    CMemInputSource source(payload, length);
    BitReader reader(source);
    SpsFields f;
    try {
        if (!ReadSps(reader, f))
            return false;
    } catch (const BitReaderEndOfData&) {
        return false;
    }

    // Crop units: monochrome counts luma samples; otherwise the chroma
    // subsampling (SubWidthC, SubHeightC), doubled vertically for field coding.
    static constexpr int64_t kSubWidthC[] = {1, 2, 2, 1};
    static constexpr int64_t kSubHeightC[] = {1, 2, 1, 1};
    const int64_t fieldFactor = 2 - static_cast<int64_t>(f.frameMbsOnly);
    const int64_t cropUnitX = kSubWidthC[f.chromaFormatIdc];
    const int64_t cropUnitY = kSubHeightC[f.chromaFormatIdc] * fieldFactor;

    const int64_t codedWidth = (static_cast<int64_t>(f.widthInMbsMinus1) + 1) * 16;
    const int64_t codedHeight = (static_cast<int64_t>(f.heightInMapUnitsMinus1) + 1) * fieldFactor * 16;
    const int64_t cropX = cropUnitX * (static_cast<int64_t>(f.cropLeft) + f.cropRight);
    const int64_t cropY = cropUnitY * (static_cast<int64_t>(f.cropTop) + f.cropBottom);
    const int64_t width = codedWidth - cropX;
    const int64_t height = codedHeight - cropY;
    if (!IsUsablePictureSide(codedWidth) || !IsUsablePictureSide(codedHeight) || !IsUsablePictureSide(width) ||
        !IsUsablePictureSide(height))
        return false;

    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.horizontalCrop = static_cast<int>(cropX);
    out.verticalCrop = static_cast<int>(cropY);
    out.maxRefFrames = static_cast<int>(f.maxNumRefFrames);
    return true;
}
