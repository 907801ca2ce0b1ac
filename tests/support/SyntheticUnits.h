#pragma once
// Synthetic H.264 and H.265 parameter sets and slice headers for syntax that
// ffmpeg's encoders do not write (SPS scaling lists, odd profiles, damaged
// values). Each builder gives the RBSP; AnnexBUnit (BitWriter.h) wraps it.
#include "tests/support/BitWriter.h"

#include <array>
#include <string>
#include <vector>

namespace xatest {

struct H264SpsParams {
    int profileIdc = 100;
    int chromaFormatIdc = 1;
    bool scalingMatrix = false; // every list present, ending early through a zero scale
    // delta_scale values of each list: scales 16, 13, then 0, so the list
    // ends after three deltas.
    std::vector<int64_t> scalingDeltas{8, -3, -13};
    int pocType = 0;
    int pocCycle = 2; // num_ref_frames_in_pic_order_cnt_cycle for pocType 1
    int64_t maxRefFrames = 4; // any ue(v) value, beyond what the syntax allows too
    int widthInMbsMinus1 = 21;
    int heightInMapUnitsMinus1 = 17;
    int frameMbsOnly = 1;
    std::array<int, 4> crop{}; // left, right, top, bottom
};

inline std::string H264SpsRbsp(const H264SpsParams& p)
{
    BitWriter w;
    w.Bits(static_cast<uint64_t>(p.profileIdc), 8).Bits(0, 8).Bits(40, 8).UE(0);
    const bool highProfile = p.profileIdc == 100 || p.profileIdc == 110 || p.profileIdc == 122 ||
                             p.profileIdc == 244 || p.profileIdc == 44 || p.profileIdc == 83 ||
                             p.profileIdc == 86 || p.profileIdc == 118 || p.profileIdc == 128 ||
                             p.profileIdc == 138 || p.profileIdc == 139 || p.profileIdc == 134 ||
                             p.profileIdc == 135 || p.profileIdc == 144;
    if (highProfile) {
        w.UE(static_cast<uint64_t>(p.chromaFormatIdc));
        if (p.chromaFormatIdc == 3)
            w.Bits(0, 1);
        w.UE(0).UE(0).Bits(0, 1);
        w.Bits(p.scalingMatrix ? 1 : 0, 1);
        if (p.scalingMatrix) {
            const int lists = p.chromaFormatIdc == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i) {
                w.Bits(1, 1);
                for (const int64_t delta : p.scalingDeltas)
                    w.SE(delta);
            }
        }
    }
    w.UE(0).UE(static_cast<uint64_t>(p.pocType));
    if (p.pocType == 0) {
        w.UE(2);
    } else if (p.pocType == 1) {
        w.Bits(0, 1).SE(-1).SE(2).UE(static_cast<uint64_t>(p.pocCycle));
        for (int i = 0; i < p.pocCycle; ++i)
            w.SE(i - 1);
    }
    w.UE(static_cast<uint64_t>(p.maxRefFrames)).Bits(0, 1);
    w.UE(static_cast<uint64_t>(p.widthInMbsMinus1)).UE(static_cast<uint64_t>(p.heightInMapUnitsMinus1));
    w.Bits(static_cast<uint64_t>(p.frameMbsOnly), 1);
    if (!p.frameMbsOnly)
        w.Bits(1, 1);
    w.Bits(1, 1);
    const bool cropping = p.crop[0] || p.crop[1] || p.crop[2] || p.crop[3];
    w.Bits(cropping ? 1 : 0, 1);
    if (cropping)
        for (int offset : p.crop)
            w.UE(static_cast<uint64_t>(offset));
    w.Bits(0, 1); // vui_parameters_present_flag
    return w.Trailing().Bytes();
}

// An H.264 SPS unit behind a four-byte start code.
inline std::string H264SpsUnit(const H264SpsParams& p, int startCodeLength = 4)
{
    return AnnexBUnit(startCodeLength, "\x67", H264SpsRbsp(p));
}

struct H265SpsParams {
    int maxSubLayersMinus1 = 0;
    bool subLayerProfilePresent = true;
    bool subLayerLevelPresent = true;
    int chromaFormatIdc = 1;
    int width = 352;
    int height = 288;
    std::array<int, 4> confWindow{}; // left, right, top, bottom; all 0: no window
    bool orderingInfoPresent = true;
    std::vector<uint32_t> decPicBufferingMinus1{3}; // any ue(v) value, beyond what the syntax allows too
    uint32_t log2MinCbMinus3 = 0;
    uint32_t log2DiffMaxMinCb = 3;
};

inline void WriteH265Profile(BitWriter& w, int profileIdc)
{
    w.Bits(0, 2).Bits(0, 1).Bits(static_cast<uint64_t>(profileIdc), 5);
    w.Bits(0x60000000u, 32);  // compatibility flags 1 and 2
    w.Bits(0x9, 4);           // progressive, not interlaced, not non-packed, frame only
    w.Bits(0x00000ABCDEFull, 44); // reserved bits, a pattern to see them skipped
}

inline std::string H265SpsRbsp(const H265SpsParams& p)
{
    BitWriter w;
    w.Bits(0, 4).Bits(static_cast<uint64_t>(p.maxSubLayersMinus1), 3).Bits(1, 1);
    WriteH265Profile(w, 1);
    w.Bits(93, 8); // general_level_idc
    for (int i = 0; i < p.maxSubLayersMinus1; ++i)
        w.Bits(p.subLayerProfilePresent, 1).Bits(p.subLayerLevelPresent, 1);
    if (p.maxSubLayersMinus1 > 0)
        for (int i = p.maxSubLayersMinus1; i < 8; ++i)
            w.Bits(0, 2);
    for (int i = 0; i < p.maxSubLayersMinus1; ++i) {
        if (p.subLayerProfilePresent)
            WriteH265Profile(w, 2);
        if (p.subLayerLevelPresent)
            w.Bits(static_cast<uint64_t>(60 + i), 8);
    }
    w.UE(0).UE(static_cast<uint64_t>(p.chromaFormatIdc));
    if (p.chromaFormatIdc == 3)
        w.Bits(0, 1);
    w.UE(static_cast<uint64_t>(p.width)).UE(static_cast<uint64_t>(p.height));
    const bool window = p.confWindow[0] || p.confWindow[1] || p.confWindow[2] || p.confWindow[3];
    w.Bits(window ? 1 : 0, 1);
    if (window)
        for (int offset : p.confWindow)
            w.UE(static_cast<uint64_t>(offset));
    w.UE(0).UE(0).UE(4);
    w.Bits(p.orderingInfoPresent ? 1 : 0, 1);
    for (const uint32_t value : p.decPicBufferingMinus1)
        w.UE(value).UE(0).UE(1);
    w.UE(p.log2MinCbMinus3).UE(p.log2DiffMaxMinCb);
    w.UE(0).UE(3).UE(0).UE(0).Bits(0, 4); // the fields that follow, unread
    return w.Trailing().Bytes();
}

// Two-byte H.265 NAL header of a type, layer 0, temporal id 0.
inline std::string H265Header(int nalType)
{
    return std::string{static_cast<char>(nalType << 1), '\x01'};
}

inline std::string H265SpsUnit(const H265SpsParams& p, int startCodeLength = 4)
{
    return AnnexBUnit(startCodeLength, H265Header(33), H265SpsRbsp(p));
}

struct H265PpsParams {
    int ppsId = 0;
    bool dependentSliceSegmentsEnabled = false;
    int numExtraSliceHeaderBits = 0;
};

inline std::string H265PpsRbsp(const H265PpsParams& p)
{
    BitWriter w;
    w.UE(static_cast<uint64_t>(p.ppsId)).UE(0).Bits(p.dependentSliceSegmentsEnabled, 1).Bits(0, 1);
    w.Bits(static_cast<uint64_t>(p.numExtraSliceHeaderBits), 3).Bits(1, 1).Bits(1, 1);
    w.UE(0).UE(0).SE(0).Bits(0, 4); // the fields that follow, unread
    return w.Trailing().Bytes();
}

struct H265SliceParams {
    int nalType = 1;
    bool firstSliceSegment = true;
    bool writeDependentFlag = false; // the PPS enables dependent slice segments
    bool dependent = false;
    int addressBits = 0;
    int address = 0;
    int extraBits = 0;
    int sliceType = 1;
};

inline std::string H265SliceRbsp(const H265SliceParams& p)
{
    BitWriter w;
    w.Bits(p.firstSliceSegment, 1);
    if (p.nalType >= 16 && p.nalType <= 23)
        w.Bits(0, 1);
    w.UE(0);
    if (!p.firstSliceSegment) {
        if (p.writeDependentFlag)
            w.Bits(p.dependent, 1);
        w.Bits(static_cast<uint64_t>(p.address), p.addressBits);
    }
    w.Bits(0, p.extraBits);
    w.UE(static_cast<uint64_t>(p.sliceType));
    w.Bits(0x5A5A, 16); // slice data stand-in
    return w.Trailing().Bytes();
}

} // namespace xatest
