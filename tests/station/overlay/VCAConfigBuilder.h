/*
 * Builds the raw configuration block that CIVSConfigStore::Load takes, from plain specs of zones,
 * counters, calibration settings and class names. BuildConfigBlock starts from a zeroed block of
 * kBlockSize bytes and writes only what the specs carry, as little-endian integers at fixed byte
 * offsets, so every field a spec leaves out reads as zero. LoadConfig is the single call most
 * tests need: it builds the block and returns whether the store accepted it.
 */
#pragma once
// Analytics configuration blocks built field by field in the tests, for the
// overlay's drawing tests (the store's own tests read blocks Python writes).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "station/overlay/IVSConfigStore.h"

namespace xatest {

// Points are pairs of 16-bit coordinates, written in order after the zone's point count.
struct ZoneSpec {
    uint16_t type = VCAZone::kTypeArea;
    uint16_t style = 0;
    uint32_t flags = 0;
    uint32_t colour = 0x00112233;
    std::vector<std::pair<uint16_t, uint16_t>> points;
};

struct CounterSpec {
    uint16_t id = 0;
    std::string name;
    uint32_t flags = 0;
    int32_t value = 0;
    uint32_t colour = 0;
    std::vector<std::pair<uint16_t, uint16_t>> points;
};

struct ConfigSpec {
    std::vector<ZoneSpec> zones;
    std::vector<CounterSpec> counters;
    int32_t calibrationStatus = 1;
    uint32_t lengthUnit = 0;
    uint32_t speedUnit = 0;
    std::vector<std::string> classes;
};

// Lowest byte first: the value 0x1234 at offset 10 puts 0x34 at 10 and 0x12 at 11.
inline void PutLe16(std::vector<uint8_t>& block, size_t at, uint16_t value)
{
    block[at] = static_cast<uint8_t>(value);
    block[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLe32(std::vector<uint8_t>& block, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        block[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

inline std::vector<uint8_t> BuildConfigBlock(const ConfigSpec& spec)
{
    // The zero fill is what every field a spec does not set reads as, from counts of unused tables
    // to padding.
    std::vector<uint8_t> block(CIVSConfigStore::kBlockSize, 0);
    PutLe32(block, 0, static_cast<uint32_t>(spec.zones.size()));
    for (size_t i = 0; i < spec.zones.size(); ++i) {
        const ZoneSpec& zone = spec.zones[i];
        // Zones follow the 4-byte zone count at a stride of 436 bytes, so zone 1 starts at 440;
        // each zone's id is written as 100 plus its index and does not come from the spec.
        const size_t base = 4 + i * 436;
        PutLe16(block, base, static_cast<uint16_t>(100 + i));
        PutLe16(block, base + 2, zone.style);
        PutLe16(block, base + 4, zone.type);
        PutLe32(block, base + 8, static_cast<uint32_t>(zone.points.size()));
        for (size_t k = 0; k < zone.points.size(); ++k) {
            PutLe16(block, base + 12 + 4 * k, zone.points[k].first);
            PutLe16(block, base + 14 + 4 * k, zone.points[k].second);
        }
        PutLe32(block, base + 428, zone.flags);
        PutLe32(block, base + 432, zone.colour);
    }
    PutLe32(block, 387048, static_cast<uint32_t>(spec.counters.size()));
    for (size_t i = 0; i < spec.counters.size(); ++i) {
        const CounterSpec& counter = spec.counters[i];
        // Counters start after their own 4-byte count at 387048, at a stride of 596 bytes.
        const size_t base = 387052 + i * 596;
        PutLe16(block, base, counter.id);
        // Names longer than 32 characters are cut to 32; shorter ones leave the remaining bytes
        // zero.
        for (size_t c = 0; c < counter.name.size() && c < 32; ++c)
            block[base + 84 + c] = static_cast<uint8_t>(counter.name[c]);
        PutLe32(block, base + 340, counter.flags);
        // The signed value is stored as its 32-bit pattern, so -5 is written as 0xFFFFFFFB.
        PutLe32(block, base + 344, static_cast<uint32_t>(counter.value));
        PutLe32(block, base + 428, static_cast<uint32_t>(counter.points.size()));
        for (size_t k = 0; k < counter.points.size(); ++k) {
            PutLe16(block, base + 432 + 4 * k, counter.points[k].first);
            PutLe16(block, base + 434 + 4 * k, counter.points[k].second);
        }
        PutLe32(block, base + 592, counter.colour);
    }
    // The calibration status and the two unit fields sit 16, 20 and 24 bytes past 398972.
    PutLe32(block, 398972 + 16, static_cast<uint32_t>(spec.calibrationStatus));
    PutLe32(block, 398972 + 20, spec.lengthUnit);
    PutLe32(block, 398972 + 24, spec.speedUnit);
    PutLe32(block, 399004, static_cast<uint32_t>(spec.classes.size()));
    // Each class name is copied 10 bytes into its own 272-byte slot, which follow the class count
    // at 399004.
    for (size_t i = 0; i < spec.classes.size(); ++i)
        for (size_t c = 0; c < spec.classes[i].size(); ++c)
            block[399008 + i * 272 + 10 + c] = static_cast<uint8_t>(spec.classes[i][c]);
    return block;
}

// The block is a local, so the store must take what it needs during Load.
inline bool LoadConfig(CIVSConfigStore& store, const ConfigSpec& spec)
{
    const std::vector<uint8_t> block = BuildConfigBlock(spec);
    return store.Load(block.data(), block.size());
}

} // namespace xatest
