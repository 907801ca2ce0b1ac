/*
 * Parses profile_tier_level() bit by bit into CProfileTierLevel: the general profile block and
 * level, then per-sub-layer presence flags, padding to eight pairs, and the profile and level of
 * each sub-layer that flags them. ReadProfile reads the 88-bit profile block that the general and
 * sub-layer syntax share. Running out of data throws from the BitReader calls and leaves the
 * fields read so far in place.
 */
#include "headerparser/ProfileTierLevel.h"

#include "headerparser/BitReader.h"

namespace {

// The profile part shared by the general and the sub-layer syntax: space,
// tier, idc, 32 compatibility flags, four source and constraint flags, and
// 44 reserved or extension bits of which the low 32 are kept.
struct ProfileBits {
    uint32_t space, tier, idc;
    std::array<uint32_t, 32> compatibility;
    uint32_t progressive, interlaced, nonPacked, frameOnly;
    uint32_t reserved44;
};

ProfileBits ReadProfile(BitReader& reader)
{
    // Value-initialized so every field is 0 before reading; the reads follow bitstream order, 2 +
    // 1 + 5 + 32 + 4 + 44 = 88 bits.
    ProfileBits p{};
    p.space = BitReaderReadBits(reader, 2);
    p.tier = BitReaderReadBits(reader, 1);
    p.idc = BitReaderReadBits(reader, 5);
    for (auto& flag : p.compatibility)
        flag = BitReaderReadBits(reader, 1);
    p.progressive = BitReaderReadBits(reader, 1);
    p.interlaced = BitReaderReadBits(reader, 1);
    p.nonPacked = BitReaderReadBits(reader, 1);
    p.frameOnly = BitReaderReadBits(reader, 1);
    p.reserved44 = BitReaderReadBits(reader, 44);
    return p;
}

} // namespace

void CProfileTierLevel::Read(BitReader& reader, uint32_t maxSubLayersMinus1)
{
    // The sub-layer loops run over maxSubLayersMinus1 entries because the highest sub-layer is
    // described by the general fields.
    subLayerCount = maxSubLayersMinus1;
    const ProfileBits general = ReadProfile(reader);
    general_profile_space = general.space;
    general_tier_flag = general.tier;
    general_profile_idc = general.idc;
    general_profile_compatibility_flag = general.compatibility;
    general_progressive_source_flag = general.progressive;
    general_interlaced_source_flag = general.interlaced;
    general_non_packed_constraint_flag = general.nonPacked;
    general_frame_only_constraint_flag = general.frameOnly;
    general_reserved_44bits = general.reserved44;
    general_level_idc = BitReaderReadBits(reader, 8);

    // Every vector is reset to n zeros before any read, so a sub-layer whose profile or level is
    // absent answers 0, nothing survives from an earlier read, and a read that throws midway still
    // leaves n entries.
    const std::size_t n = subLayerCount;
    sub_layer_profile_present_flag.assign(n, 0);
    sub_layer_level_present_flag.assign(n, 0);
    sub_layer_profile_space.assign(n, 0);
    sub_layer_tier_flag.assign(n, 0);
    sub_layer_profile_idc.assign(n, 0);
    sub_layer_profile_compatibility_flag.assign(n, {});
    sub_layer_progressive_source_flag.assign(n, 0);
    sub_layer_interlaced_source_flag.assign(n, 0);
    sub_layer_non_packed_constraint_flag.assign(n, 0);
    sub_layer_frame_only_constraint_flag.assign(n, 0);
    sub_layer_reserved_44bits.assign(n, 0);
    sub_layer_level_idc.assign(n, 0);

    for (std::size_t i = 0; i < n; ++i) {
        sub_layer_profile_present_flag[i] = BitReaderReadBits(reader, 1);
        sub_layer_level_present_flag[i] = BitReaderReadBits(reader, 1);
    }
    // With sub-layers present the flag pairs are padded to eight with reserved two-bit fields: n =
    // 2 reads 4 flag bits and 6 x 2 = 12 padding bits, 16 in all; n = 0 reads neither.
    if (n > 0) {
        for (std::size_t i = n; i < 8; ++i)
            BitReaderReadBits(reader, 2); // reserved_zero_2bits
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (sub_layer_profile_present_flag[i]) {
            const ProfileBits p = ReadProfile(reader);
            sub_layer_profile_space[i] = p.space;
            sub_layer_tier_flag[i] = p.tier;
            sub_layer_profile_idc[i] = p.idc;
            sub_layer_profile_compatibility_flag[i] = p.compatibility;
            sub_layer_progressive_source_flag[i] = p.progressive;
            sub_layer_interlaced_source_flag[i] = p.interlaced;
            sub_layer_non_packed_constraint_flag[i] = p.nonPacked;
            sub_layer_frame_only_constraint_flag[i] = p.frameOnly;
            sub_layer_reserved_44bits[i] = p.reserved44;
        }
        if (sub_layer_level_present_flag[i])
            sub_layer_level_idc[i] = BitReaderReadBits(reader, 8);
    }
}
