#pragma once
// One H.265 sequence parameter set, read up to the coding-block sizes; the
// fields carry the names of the syntax elements they hold. A new record is all
// zero and has no sub-layer arrays.
#include "headerparser/IH265Parser.h"
#include "headerparser/ProfileTierLevel.h"

#include <cstdint>
#include <string>
#include <vector>

class CSPSInfo final : public H265Parser::ISPS {
public:
    // Reads an SPS RBSP (emulation prevention removed, NAL header skipped).
    // 1 when read to its end; on running out of data 0, keeping what was read.
    int Read(const uint8_t* rbsp, int size);

    int GetResolution(int* width, int* height) override;
    int GetMaxRefFrames(int* count) override;
    int Dump(char* buffer) override;

    // True once Read got through every field.
    bool IsComplete() const { return m_complete; }
    // CtbLog2SizeY; only meaningful on a complete record.
    uint64_t CtbLog2Size() const;

    uint32_t sps_video_parameter_set_id = 0;
    uint32_t sps_max_sub_layers_minus1 = 0;
    uint32_t sps_temporal_id_nesting_flag = 0;
    CProfileTierLevel profile_tier_level;
    uint32_t sps_seq_parameter_set_id = 0;
    uint32_t chroma_format_idc = 0;
    uint32_t separate_colour_plane_flag = 0;
    uint32_t pic_width_in_luma_samples = 0;
    uint32_t pic_height_in_luma_samples = 0;
    uint32_t conformance_window_flag = 0;
    uint32_t conf_win_left_offset = 0;
    uint32_t conf_win_right_offset = 0;
    uint32_t conf_win_top_offset = 0;
    uint32_t conf_win_bottom_offset = 0;
    uint32_t bit_depth_luma_minus8 = 0;
    uint32_t bit_depth_chroma_minus8 = 0;
    uint32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    uint32_t sps_sub_layer_ordering_info_present_flag = 0;
    std::vector<uint32_t> sps_max_dec_pic_buffering_minus1;
    std::vector<uint32_t> sps_max_num_reorder_pics;
    std::vector<uint32_t> sps_max_latency_increase_plus1;
    uint32_t log2_min_luma_coding_block_size_minus3 = 0;
    uint32_t log2_diff_max_min_luma_coding_block_size = 0;

private:
    void ReadFields(BitReader& reader);
    std::string DumpText();

    bool m_complete = false;
};
