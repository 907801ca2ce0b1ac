#pragma once
// The start of one H.265 picture parameter set: what a slice header needs.
#include "headerparser/IH265Parser.h"

#include <cstdint>

struct BitReader;

class CPPSInfo final : public H265Parser::IPPS {
public:
    // Reads the fields from the byte after the NAL header; 1, or 0 when the
    // data runs out (keeping what was read).
    int Read(const uint8_t* payload, int size);

    int Dump(char* buffer) override;

    uint32_t pps_pic_parameter_set_id = 0;
    uint32_t pps_seq_parameter_set_id = 0;
    uint32_t dependent_slice_segments_enabled_flag = 0;
    uint32_t output_flag_present_flag = 0;
    uint32_t num_extra_slice_header_bits = 0;
    uint32_t sign_data_hiding_enabled_flag = 0;
    uint32_t cabac_init_present_flag = 0;
};
