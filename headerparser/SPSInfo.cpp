/*
 * Reads an H.265 sequence parameter set, already stripped of emulation-prevention bytes by
 * CH265Parser::ParseSPS, from its first field to the luma coding block sizes, and answers ISPS
 * queries from the stored fields. Read marks the record complete only after the last field, which
 * HasSliceContext demands before it uses CtbLog2Size. GetResolution and GetMaxRefFrames refuse
 * sizes and counts outside what a decoder could use, and Dump renders the fields through DumpText.
 */
#include "headerparser/SPSInfo.h"

#include "headerparser/BitReader.h"
#include "headerparser/DumpText.h"
#include "headerparser/PictureSide.h"

#include <algorithm>

namespace {

// The largest decoded picture buffer any level allows; a sub-layer's
// sps_max_dec_pic_buffering_minus1 lies below it. A larger value is a damaged
// or hostile header (any 32-bit value fits the Exp-Golomb code), and a count
// derived from it would mean nothing to a decoder.
constexpr uint32_t kMaxDpbSize = 16;

} // namespace

int CSPSInfo::Read(const uint8_t* rbsp, int size)
{
    CMemInputSource source(rbsp, size);
    BitReader reader(source);
    // A BitReaderEndOfData from any field ends the read with 0; the members read so far keep their
    // new values and m_complete is not set.
    try {
        ReadFields(reader);
    } catch (const BitReaderEndOfData&) {
        return 0;
    }
    m_complete = true;
    return 1;
}

void CSPSInfo::ReadFields(BitReader& reader)
{
    sps_video_parameter_set_id = BitReaderReadBits(reader, 4);
    sps_max_sub_layers_minus1 = BitReaderReadBits(reader, 3);
    sps_temporal_id_nesting_flag = BitReaderReadBits(reader, 1);
    // The sub-layer count passed on decides how many sub-layer entries the profile, tier and level
    // holds.
    profile_tier_level.Read(reader, sps_max_sub_layers_minus1);

    sps_seq_parameter_set_id = BitReaderReadUE(reader);
    chroma_format_idc = BitReaderReadUE(reader);
    // Read only for 4:4:4; for other formats the member keeps its earlier value.
    if (chroma_format_idc == 3)
        separate_colour_plane_flag = BitReaderReadBits(reader, 1);
    pic_width_in_luma_samples = BitReaderReadUE(reader);
    pic_height_in_luma_samples = BitReaderReadUE(reader);
    conformance_window_flag = BitReaderReadBits(reader, 1);
    if (conformance_window_flag) {
        conf_win_left_offset = BitReaderReadUE(reader);
        conf_win_right_offset = BitReaderReadUE(reader);
        conf_win_top_offset = BitReaderReadUE(reader);
        conf_win_bottom_offset = BitReaderReadUE(reader);
    }
    bit_depth_luma_minus8 = BitReaderReadUE(reader);
    bit_depth_chroma_minus8 = BitReaderReadUE(reader);
    log2_max_pic_order_cnt_lsb_minus4 = BitReaderReadUE(reader);
    sps_sub_layer_ordering_info_present_flag = BitReaderReadBits(reader, 1);

    // 1 to 8 entries, since the minus-one field is 3 bits wide; all three vectors restart at
    // zeros.
    const uint32_t count = sps_max_sub_layers_minus1 + 1;
    sps_max_dec_pic_buffering_minus1.assign(count, 0);
    sps_max_num_reorder_pics.assign(count, 0);
    sps_max_latency_increase_plus1.assign(count, 0);
    // Without ordering info only the highest sub-layer's values are coded: with
    // sps_max_sub_layers_minus1 = 2 and the flag 0, the vectors hold 3 entries and only index 2 is
    // read, the others staying 0.
    const uint32_t from = sps_sub_layer_ordering_info_present_flag ? 0 : sps_max_sub_layers_minus1;
    for (uint32_t i = from; i < count; ++i) {
        sps_max_dec_pic_buffering_minus1[i] = BitReaderReadUE(reader);
        sps_max_num_reorder_pics[i] = BitReaderReadUE(reader);
        sps_max_latency_increase_plus1[i] = BitReaderReadUE(reader);
    }

    log2_min_luma_coding_block_size_minus3 = BitReaderReadUE(reader);
    log2_diff_max_min_luma_coding_block_size = BitReaderReadUE(reader);
}

uint64_t CSPSInfo::CtbLog2Size() const
{
    // In 64 bits: two huge 32-bit fields must not wrap round to a CTB size
    // that looks possible.
    return uint64_t{log2_min_luma_coding_block_size_minus3} + 3 + log2_diff_max_min_luma_coding_block_size;
}

int CSPSInfo::GetResolution(int* width, int* height)
{
    if (width == nullptr || height == nullptr)
        return 0;
    // An empty record (no SPS found) answers 0 x 0, which callers take for an
    // unknown size; a record with only one side, or a side no decoder should
    // allocate, cannot be read.
    const bool empty = pic_width_in_luma_samples == 0 && pic_height_in_luma_samples == 0;
    // Both sides must lie in 1..16384 unless both are 0: 1920 x 1080 passes, 0 x 1080 and 20000 x
    // 1080 fail, and the bound keeps the int casts exact.
    if (!empty && (!IsUsablePictureSide(pic_width_in_luma_samples) || !IsUsablePictureSide(pic_height_in_luma_samples)))
        return 0;
    *width = static_cast<int>(pic_width_in_luma_samples);
    *height = static_cast<int>(pic_height_in_luma_samples);
    return 1;
}

int CSPSInfo::GetMaxRefFrames(int* count)
{
    // Empty until ReadFields reaches the ordering loop, so a record that ran out of data earlier
    // fails here.
    if (count == nullptr || sps_max_dec_pic_buffering_minus1.empty())
        return 0;
    // Unread entries are 0, so they never raise the maximum: {0, 3, 5} gives 5 and a count of 6;
    // 16 or more fails, so the count is at most 16.
    const uint32_t largest =
        *std::max_element(sps_max_dec_pic_buffering_minus1.begin(), sps_max_dec_pic_buffering_minus1.end());
    if (largest >= kMaxDpbSize)
        return 0;
    *count = static_cast<int>(largest) + 1;
    return 1;
}

// Lines follow the syntax's conditions, so absent fields are left out; conformance offsets are
// indented by four spaces, and the reference-frame line appears only when GetMaxRefFrames
// succeeds.
std::string CSPSInfo::DumpText()
{
    std::string text;
    AppendDumpLine(text, "sps_video_parameter_set_id", sps_video_parameter_set_id);
    AppendDumpLine(text, "sps_max_sub_layers_minus1", sps_max_sub_layers_minus1);
    AppendDumpLine(text, "sps_temporal_id_nesting_flag", sps_temporal_id_nesting_flag);
    AppendDumpLine(text, "sps_seq_parameter_set_id", sps_seq_parameter_set_id);
    AppendDumpLine(text, "chroma_format_idc", chroma_format_idc);
    if (chroma_format_idc == 3)
        AppendDumpLine(text, "separate_colour_plane_flag", separate_colour_plane_flag);
    AppendDumpLine(text, "pic_width_in_luma_samples", pic_width_in_luma_samples);
    AppendDumpLine(text, "pic_height_in_luma_samples", pic_height_in_luma_samples);
    AppendDumpLine(text, "conformance_window_flag", conformance_window_flag);
    if (conformance_window_flag) {
        AppendDumpLine(text, "conf_win_left_offset", conf_win_left_offset, "    ");
        AppendDumpLine(text, "conf_win_right_offset", conf_win_right_offset, "    ");
        AppendDumpLine(text, "conf_win_top_offset", conf_win_top_offset, "    ");
        AppendDumpLine(text, "conf_win_bottom_offset", conf_win_bottom_offset, "    ");
    }
    AppendDumpLine(text, "bit_depth_luma_minus8", bit_depth_luma_minus8);
    AppendDumpLine(text, "bit_depth_chroma_minus8", bit_depth_chroma_minus8);
    AppendDumpLine(text, "log2_max_pic_order_cnt_lsb_minus4", log2_max_pic_order_cnt_lsb_minus4);
    AppendDumpLine(text, "sps_sub_layer_ordering_info_present_flag", sps_sub_layer_ordering_info_present_flag);
    AppendDumpLine(text, "log2_min_luma_coding_block_size_minus3", log2_min_luma_coding_block_size_minus3);
    AppendDumpLine(text, "log2_diff_max_min_luma_coding_block_size", log2_diff_max_min_luma_coding_block_size);
    int maxRefFrames = 0;
    if (GetMaxRefFrames(&maxRefFrames))
        AppendDumpLine(text, "max reference frame count", static_cast<uint32_t>(maxRefFrames));
    return text;
}

int CSPSInfo::Dump(char* buffer)
{
    // The text is rebuilt on every call, so a length query and the following copy each build it
    // anew.
    return CopyDumpText(DumpText(), buffer);
}
