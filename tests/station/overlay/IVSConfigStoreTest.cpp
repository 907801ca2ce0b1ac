// The configuration store on blocks that Python's struct module lays out and
// its base64 module encodes, as a server sends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "station/core/Base64Decode.h"
#include "station/overlay/IVSConfigStore.h"
#include "tests/station/overlay/IVSConfigBlock.h"

namespace {

using xatest::BlockArgs;
using xatest::PythonConfigBlockText;

// Decodes the Python-written Base64 text into bytes. The buffer holds twice the text length plus
// one, more than the 3 bytes per 4 characters Base64 yields, and is then cut to the decoded size.
std::vector<uint8_t> PythonBlock(const BlockArgs& a)
{
    const std::string text = PythonConfigBlockText(a);
    std::vector<uint8_t> block(text.size() * 2 + 1);
    size_t size = block.size();
    EXPECT_EQ(DecodeBase64(text.c_str(), text.size(), block.data(), &size), 1);
    block.resize(size);
    return block;
}

// A fresh store holds no zones, counters or classes, has calibration status -1 with both units 0,
// and returns null for class 0.
TEST(IVSConfigStore, NewStoreIsEmptyAndMetric)
{
    CIVSConfigStore store;
    EXPECT_EQ(store.ZoneCount(), 0u);
    EXPECT_EQ(store.CounterCount(), 0u);
    EXPECT_EQ(store.ClassCount(), 0u);
    EXPECT_EQ(store.Calibration().status, -1);
    EXPECT_EQ(store.Calibration().lengthUnit, 0u);
    EXPECT_EQ(store.Calibration().speedUnit, 0u);
    EXPECT_EQ(store.ClassRecord(0), nullptr);
}

TEST(IVSConfigStore, LoadsZonesCountersCalibrationAndClasses)
{
    // Default arguments: 3 zones, 2 counters, 4 classes, 5 points each, status 1, both units 1,
    // and the full block size.
    const std::vector<uint8_t> block = PythonBlock({});
    ASSERT_EQ(block.size(), CIVSConfigStore::kBlockSize);
    CIVSConfigStore store;
    ASSERT_TRUE(store.Load(block.data(), block.size()));

    ASSERT_EQ(store.ZoneCount(), 3u);
    // Zone 1 gets id 101, style 3, type 1 + 1 % 2 = 2, flags 8 and colour 0x00112233 + 1. Its
    // point 4 is (1*10 + 4, 65535 - 4) = (14, 65531), and zone 0's type 1 is the line type.
    const VCAZone& zone = store.Zones()[1];
    EXPECT_EQ(zone.id, 101);
    EXPECT_EQ(zone.style, VCAZone::kStyleHatched);
    EXPECT_EQ(zone.type, VCAZone::kTypeArea);
    EXPECT_EQ(zone.pointCount, 5u);
    EXPECT_EQ(zone.points[4].x, 14);
    EXPECT_EQ(zone.points[4].y, 65531);
    EXPECT_EQ(zone.flags, VCAZone::kFlagStrongFill);
    EXPECT_EQ(zone.colour, 0x00112234u);
    EXPECT_EQ(store.Zones()[0].type, VCAZone::kTypeLine);

    ASSERT_EQ(store.CounterCount(), 2u);
    // Counter 0 has flags 0 % 2 = 0 and value -5 - 0; counter 1 has flags 1, which is
    // kFlagKeepValue.
    const VCACounter& counter = store.Counters()[0];
    EXPECT_EQ(counter.id, 200);
    EXPECT_STREQ(counter.name, "cnt0");
    EXPECT_EQ(counter.flags, 0u);
    EXPECT_EQ(counter.value, -5);
    EXPECT_EQ(counter.pointCount, 5u);
    EXPECT_EQ(counter.points[4].x, 4);
    EXPECT_EQ(counter.points[4].y, 1004);
    EXPECT_EQ(counter.colour, 0x00FF0000u);
    EXPECT_EQ(store.Counters()[1].flags, VCACounter::kFlagKeepValue);
    // A name that fills its whole field is cut to 31 characters.
    EXPECT_EQ(std::string(store.Counters()[1].name), std::string(31, 'X'));

    EXPECT_EQ(store.Calibration().status, 1);
    EXPECT_EQ(store.Calibration().lengthUnit, 1u);
    EXPECT_EQ(store.Calibration().speedUnit, 1u);

    ASSERT_EQ(store.ClassCount(), 4u);
    ASSERT_NE(store.ClassRecord(3), nullptr);
    EXPECT_STREQ(store.ClassRecord(3)->name, "class3");
    EXPECT_EQ(store.ClassRecord(4), nullptr); // equal to the class count
    // A negative index also gives null.
    EXPECT_EQ(store.ClassRecord(-1), nullptr);
}

TEST(IVSConfigStore, CalibrationStatusZeroForcesMetres)
{
    struct Case {
        int status;
        int lengthUnit;
        uint32_t loadedLength;
    };
    // Only status 0 forces the loaded length unit to 0 whatever was sent; statuses 1, -1 and 4
    // keep the sent unit, even 7.
    const Case cases[] = {{0, 1, 0}, {0, 0, 0}, {1, 1, 1}, {-1, 1, 1}, {4, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        BlockArgs args;
        args.status = c.status;
        args.lengthUnit = c.lengthUnit;
        args.speedUnit = 1;
        const std::vector<uint8_t> block = PythonBlock(args);
        CIVSConfigStore store;
        ASSERT_TRUE(store.Load(block.data(), block.size()));
        EXPECT_EQ(store.Calibration().status, c.status);
        EXPECT_EQ(store.Calibration().lengthUnit, c.loadedLength);
        EXPECT_EQ(store.Calibration().speedUnit, 1u); // the speed unit stays as sent
    }
}

TEST(IVSConfigStore, CountsAboveTheTablesAreCut)
{
    // Every count is over its table: 41 zones are cut to 40, 1000 counters to 20, 21 classes to
    // 20, and 0x7FFFFFFF points to 40 in both zones and counters.
    BlockArgs args;
    args.zones = 41;
    args.counters = 1000;
    args.classes = 21;
    args.points = 0x7FFFFFFF;
    const std::vector<uint8_t> block = PythonBlock(args);
    CIVSConfigStore store;
    ASSERT_TRUE(store.Load(block.data(), block.size()));
    EXPECT_EQ(store.ZoneCount(), 40u);
    EXPECT_EQ(store.CounterCount(), 20u);
    EXPECT_EQ(store.ClassCount(), 20u);
    EXPECT_EQ(store.Zones()[39].pointCount, 40u);
    // Zone 39's point 39 has x = 39*10 + 39 = 429, which shows the last record's last point was
    // read.
    EXPECT_EQ(store.Zones()[39].points[39].x, 429);
    EXPECT_EQ(store.Counters()[19].pointCount, 40u);
    EXPECT_STREQ(store.ClassRecord(19)->name, "class19");
    EXPECT_EQ(store.ClassRecord(20), nullptr);
}

TEST(IVSConfigStore, ShortBlockKeepsTheStoreAndLongerBlockReadsItsHead)
{
    CIVSConfigStore store;
    const std::vector<uint8_t> first = PythonBlock({});
    ASSERT_TRUE(store.Load(first.data(), first.size()));

    BlockArgs other;
    other.zones = 7;
    other.status = 0;
    // Sizes 0, 17444 and one byte short of kBlockSize all fail, and the three zones and status 1
    // from the first load stay in place.
    for (const int size : {0, 17444, static_cast<int>(CIVSConfigStore::kBlockSize) - 1}) {
        SCOPED_TRACE(size);
        other.size = size;
        const std::vector<uint8_t> shortBlock = PythonBlock(other);
        ASSERT_EQ(shortBlock.size(), static_cast<size_t>(size));
        EXPECT_FALSE(store.Load(shortBlock.data(), shortBlock.size()));
        EXPECT_EQ(store.ZoneCount(), 3u);
        EXPECT_EQ(store.Calibration().status, 1);
    }
    // A null pointer fails even with a full size.
    EXPECT_FALSE(store.Load(nullptr, CIVSConfigStore::kBlockSize));

    // A block 100 bytes longer than kBlockSize loads, reading only its head: 7 zones, and length
    // unit 0 because status is 0.
    other.size = static_cast<int>(CIVSConfigStore::kBlockSize) + 100;
    const std::vector<uint8_t> longer = PythonBlock(other);
    ASSERT_TRUE(store.Load(longer.data(), longer.size()));
    EXPECT_EQ(store.ZoneCount(), 7u);
    EXPECT_EQ(store.Calibration().lengthUnit, 0u);
}

} // namespace
