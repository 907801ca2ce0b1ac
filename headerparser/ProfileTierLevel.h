/*
 * Holds every general and per-sub-layer field in bitstream order, filled by one Read call that
 * CSPSInfo::ReadFields makes after the SPS's first eight bits; each Read resizes the sub-layer
 * vectors.
 */
#pragma once
// profile_tier_level() of an H.265 SPS, kept as read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Read only takes a reference, so the reader's full definition stays out of this header.
struct BitReader;

class CProfileTierLevel {
public:
    // Reads profile_tier_level(1, maxSubLayersMinus1).
    void Read(BitReader& reader, uint32_t maxSubLayersMinus1);

    // Also the length of every sub-layer vector; it comes from a 3-bit field, so 0 to 7.
    uint32_t subLayerCount = 0; // sps_max_sub_layers_minus1
    uint32_t general_profile_space = 0;
    uint32_t general_tier_flag = 0;
    uint32_t general_profile_idc = 0;
    std::array<uint32_t, 32> general_profile_compatibility_flag{};
    uint32_t general_progressive_source_flag = 0;
    uint32_t general_interlaced_source_flag = 0;
    uint32_t general_non_packed_constraint_flag = 0;
    uint32_t general_frame_only_constraint_flag = 0;
    uint32_t general_reserved_44bits = 0; // low 32 bits of the 44 bits after the flags
    uint32_t general_level_idc = 0;

    // One entry per sub-layer (subLayerCount entries).
    std::vector<uint32_t> sub_layer_profile_present_flag;
    std::vector<uint32_t> sub_layer_level_present_flag;
    std::vector<uint32_t> sub_layer_profile_space;
    std::vector<uint32_t> sub_layer_tier_flag;
    std::vector<uint32_t> sub_layer_profile_idc;
    // Thirty-two flags per sub-layer, all zero when that sub-layer's profile is absent.
    std::vector<std::array<uint32_t, 32>> sub_layer_profile_compatibility_flag;
    std::vector<uint32_t> sub_layer_progressive_source_flag;
    std::vector<uint32_t> sub_layer_interlaced_source_flag;
    std::vector<uint32_t> sub_layer_non_packed_constraint_flag;
    std::vector<uint32_t> sub_layer_frame_only_constraint_flag;
    std::vector<uint64_t> sub_layer_reserved_44bits;
    std::vector<uint32_t> sub_layer_level_idc;
};
