// The analytics data manager on an injected clock, with configuration blocks
// written by Python and its worker observed through its own queries.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "station/overlay/MatrixIVSDataManager.h"
#include "tests/station/overlay/IVSConfigBlock.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/WaitUntil.h"

namespace {

using xatest::WaitUntil;

// All test cameras share one address and index and differ only in the id passed in.
DeviceUniqueId Camera(uint64_t id)
{
    DeviceUniqueId camera;
    camera.Set("127.0.0.1:5250", 0, id);
    return camera;
}

// Minimal metadata with engine status 1 and an optional counts body.
std::string Meta(const std::string& counts = "")
{
    return "<vca><vca_hdr><vca_status>1</vca_status></vca_hdr><counts>" + counts + "</counts></vca>";
}

IVSUpdateValues MetaUpdate(const std::string& scramble = "", const std::string& counts = "")
{
    IVSUpdateValues values;
    values.metadataText = Meta(counts);
    values.scrambleRecords = scramble;
    return values;
}

class ManagerTest : public ::testing::Test {
protected:
    // The manager's injected clock reads this value, so tests move time by assigning to it.
    std::atomic<uint32_t> now{100000};
    CMatrixIVSDataManager manager{[this] { return now.load(); }};

    // The result of GetIVSData tells whether the manager holds an entry for the channel and
    // camera; the records themselves are thrown away.
    bool HasEntry(int channel, const DeviceUniqueId& camera)
    {
        std::vector<IVSScrambleRecord> records;
        return manager.GetIVSData(channel, camera, records);
    }

    std::vector<IVSScrambleRecord> Records(int channel, const DeviceUniqueId& camera)
    {
        std::vector<IVSScrambleRecord> records;
        EXPECT_TRUE(manager.GetIVSData(channel, camera, records));
        return records;
    }

    // Queues an update and waits until the worker has applied it: the
    // marker scramble record names the update.
    void Apply(int channel, const DeviceUniqueId& camera, IVSUpdateValues values, uint8_t marker)
    {
        // Appends an eight-byte record whose last byte is the marker. Read back little-endian, its
        // second word is marker << 24, for example 0x02000000 for marker 2.
        values.scrambleRecords += std::string(7, '\0') + static_cast<char>(marker);
        // Updates without metadata get the minimal metadata, so every applied update also carries
        // metadata.
        if (values.metadataText.empty())
            values.metadataText = Meta();
        manager.RequestUpdate(channel, camera, values);
        ASSERT_TRUE(WaitUntil([&] {
            std::vector<IVSScrambleRecord> records;
            return manager.GetIVSData(channel, camera, records) && !records.empty() &&
                   records.back().second == (uint32_t{marker} << 24);
        }));
    }
};

TEST_F(ManagerTest, MetadataWithoutConfigurationDoesNotPaint)
{
    const DeviceUniqueId camera = Camera(7);
    EXPECT_FALSE(manager.HasData()) << "nothing came yet: callers skip their lookups";
    Apply(2, camera, MetaUpdate(), 1);
    EXPECT_TRUE(manager.HasData());
    // Metadata alone gives no parser lease; one appears only after a configuration block has been
    // applied.
    EXPECT_FALSE(manager.GetVCAParser(2, camera));

    IVSUpdateValues config = MetaUpdate();
    config.configurationText = xatest::PythonConfigBlockText({});
    Apply(2, camera, config, 2);
    auto lease = manager.GetVCAParser(2, camera);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease.Store()->ZoneCount(), 3u);
    EXPECT_EQ(lease.Parser()->Record().engineState, 1u);
    // Releasing the channel empties the lease, and channels -1 and 128 never give one.
    lease.ReleaseChannel();
    EXPECT_FALSE(lease);
    EXPECT_FALSE(manager.GetVCAParser(-1, camera));
    EXPECT_FALSE(manager.GetVCAParser(128, camera));
}

TEST_F(ManagerTest, MetadataPaintsForFiveSecondsThenForgetsItsScrambleRecords)
{
    const DeviceUniqueId camera = Camera(9);
    IVSUpdateValues values = MetaUpdate();
    values.configurationText = xatest::PythonConfigBlockText({});
    Apply(4, camera, values, 1);
    const uint32_t applied = now.load();
    ASSERT_EQ(Records(4, camera).size(), 1u);

    // Exactly 5000 ms after the update the lease is still given and the record kept; at 5001 ms
    // the lease is refused and the scramble records are emptied.
    now = applied + 5000;
    EXPECT_TRUE(manager.GetVCAParser(4, camera));
    EXPECT_EQ(Records(4, camera).size(), 1u);
    now = applied + 5001;
    EXPECT_FALSE(manager.GetVCAParser(4, camera));
    EXPECT_TRUE(Records(4, camera).empty());

    // Across the wrap of the 32-bit clock.
    now = 0xFFFFF000u;
    // Applied at 0xFFFFF000, the clock 5000 ms later wraps to 0x388, and the entry still counts as
    // 5000 ms old.
    Apply(4, camera, MetaUpdate(), 2);
    now = 0xFFFFF000u + 5000;
    EXPECT_TRUE(manager.GetVCAParser(4, camera));
}

TEST_F(ManagerTest, ScrambleStringsGiveWholeEightByteRecords)
{
    const DeviceUniqueId camera = Camera(3);
    struct Case {
        size_t length;
        size_t records;
    };
    // Only whole eight-byte records count: 7 bytes give none, 8 give one, 17 give two with the
    // last byte dropped, and 0 give none.
    for (const Case c : {Case{7, 0}, Case{17, 2}, Case{8, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.length);
        std::string scramble;
        for (size_t i = 0; i < c.length; ++i)
            scramble += static_cast<char>(i + 1);
        manager.RequestUpdate(1, camera, MetaUpdate(scramble));
        // An update for another camera of the channel queues behind it.
        Apply(1, Camera(100), MetaUpdate(), static_cast<uint8_t>(c.length + 1));
        const std::vector<IVSScrambleRecord> records = Records(1, camera);
        ASSERT_EQ(records.size(), c.records);
        if (c.records == 2) {
            // Bytes 1 to 8 form the first record as two little-endian words, 0x04030201 and
            // 0x08070605.
            EXPECT_EQ(records[0].first, 0x04030201u);
            EXPECT_EQ(records[0].second, 0x08070605u);
            EXPECT_EQ(records[1].first, 0x0C0B0A09u);
            EXPECT_EQ(records[1].second, 0x100F0E0Du);
        }
    }
}

TEST_F(ManagerTest, BadChannelsAndKeysAreDroppedAndClearsEmptyOneChannel)
{
    const DeviceUniqueId a = Camera(1);
    const DeviceUniqueId b = Camera(2);
    // Clears and updates for channels -1 and 128, for the no-device id and for a default id are
    // all dropped, which the checks below show after the Apply calls.
    manager.RequestClear(128);
    manager.RequestClear(-1);
    manager.RequestUpdate(-1, a, MetaUpdate());
    manager.RequestUpdate(128, a, MetaUpdate());
    DeviceUniqueId noDevice;
    noDevice.Set("127.0.0.1:5250", 0, DeviceUniqueId::kNoDevice);
    manager.RequestUpdate(5, noDevice, MetaUpdate());
    manager.RequestUpdate(5, DeviceUniqueId{}, MetaUpdate());
    Apply(5, a, MetaUpdate(), 1);
    Apply(5, b, MetaUpdate(), 1);
    Apply(6, a, MetaUpdate(), 1);
    EXPECT_FALSE(HasEntry(5, noDevice));
    EXPECT_FALSE(HasEntry(5, DeviceUniqueId{}));
    EXPECT_FALSE(HasEntry(127, a));

    // Clearing channel 5 removes both of its cameras and leaves channel 6 untouched.
    manager.RequestClear(5);
    ASSERT_TRUE(WaitUntil([&] { return !HasEntry(5, a); }));
    EXPECT_FALSE(HasEntry(5, b));
    EXPECT_TRUE(HasEntry(6, a));
}

TEST_F(ManagerTest, CountersFollowCountsUnlessTheyKeepTheirValue)
{
    const DeviceUniqueId camera = Camera(5);
    IVSUpdateValues values;
    values.configurationText = xatest::PythonConfigBlockText({}); // counter 200 free, 201 keeps -6
    Apply(0, camera, values, 1);
    // Count 200 takes 42, counter 201 keeps -6 because it keeps its value, and 202 matches no
    // counter.
    Apply(0, camera, MetaUpdate("", "<count><id>200</id><val>42</val></count><count><id>201</id><val>43</val></count>"
                                    "<count><id>202</id><val>44</val></count>"),
          2);
    auto lease = manager.GetVCAParser(0, camera);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease.Store()->Counters()[0].value, 42);
    EXPECT_EQ(lease.Store()->Counters()[1].value, -6);
    lease.ReleaseChannel();

    // A configuration text that does not fit a block leaves the store.
    IVSUpdateValues broken;
    // "AAAA" decodes to three bytes, far short of a block, so the load is refused and both the
    // zones and the counter value 42 stay.
    broken.configurationText = "AAAA";
    Apply(0, camera, broken, 3);
    lease = manager.GetVCAParser(0, camera);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease.Store()->ZoneCount(), 3u);
    EXPECT_EQ(lease.Store()->Counters()[0].value, 42);
}

TEST_F(ManagerTest, FullQueueDropsItsOldestMetadataUpdateNotAConfiguration)
{
    const DeviceUniqueId camera = Camera(8);
    IVSUpdateValues first = MetaUpdate();
    first.configurationText = xatest::PythonConfigBlockText({});
    Apply(9, camera, first, 1);

    // Captures debug output so the drop messages can be counted.
    xatest::DebugCapture capture;
    {
        // While the lease holds the channel the worker cannot apply
        // anything of it, so the queue fills.
        auto lease = manager.GetVCAParser(9, camera);
        ASSERT_TRUE(lease);
        xatest::BlockArgs args;
        args.zones = 7;
        IVSUpdateValues config;
        config.configurationText = xatest::PythonConfigBlockText(args);
        // One configuration and then 80 metadata updates queue while the lease holds the channel;
        // the seven zones seen after the wait show the configuration survived.
        manager.RequestUpdate(9, camera, config);
        for (int i = 0; i < 80; ++i)
            manager.RequestUpdate(9, camera, MetaUpdate(std::string(7, '\0') + static_cast<char>(i)));
    }
    // Waits until the last metadata update, marker 79, has been applied.
    ASSERT_TRUE(WaitUntil([&] {
        const auto records = Records(9, camera);
        return !records.empty() && records.back().second == (79u << 24);
    }));
    auto lease = manager.GetVCAParser(9, camera);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease.Store()->ZoneCount(), 7u);
    size_t drops = 0;
    for (const std::string& line : capture.Lines())
        drops += line.find("oldest metadata update is dropped") != std::string::npos;
    // 81 requests into 64 places, one of them perhaps taken by the worker.
    EXPECT_GE(drops, 16u);
    EXPECT_LE(drops, 17u);
}

} // namespace
