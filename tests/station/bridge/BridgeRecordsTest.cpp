/*
 * Checks two things. First, that Reset gives a POS source its documented defaults, which plain
 * construction does not. Second, that the copy constructors of the metadata and IVS records carry
 * nested fields, defaults included.
 */
#include <gtest/gtest.h>

#include "station/bridge/MetadataInfo.h"
#include "xasp/IVSServerEntry.h"
#include "xasp/POSSourceSetting.h"

TEST(CPOSSourceSetting, ResetGivesTheDefaultsOfANewSource)
{
    // A default-constructed source leaves Status and MetaSourceType empty, while Reset sets "OK"
    // and "POS", so only Reset applies the defaults.
    CPOSSourceSetting fresh;
    EXPECT_EQ(fresh.Status, "");
    EXPECT_EQ(fresh.MetaSourceType, "");

    // Cameras, name and device id are set first so that the checks below show that Reset clears
    // them rather than finding them still at their initial values.
    CPOSSourceSetting source;
    source.cameras.push_back({});
    source.Name = "Till 3";
    source.sourceId.Set("10.0.0.1:5150", 1, 2);
    source.Reset();
    EXPECT_TRUE(source.cameras.empty());
    EXPECT_EQ(source.Status, "OK");
    EXPECT_EQ(source.Name, "");
    EXPECT_EQ(source.Port, 4000u);
    EXPECT_EQ(source.bShowOSD, 1);
    EXPECT_EQ(source.DisplayTimeout, 10);
    EXPECT_EQ(source.bRecord, 1);
    EXPECT_EQ(source.ScrollDelayTime, 1);
    EXPECT_EQ(source.TagFilterName, "Default");
    EXPECT_EQ(source.SerialBoxType, "TRQ-M48");
    EXPECT_EQ(source.reservedText, "None");
    EXPECT_EQ(source.Baudrate, "9600");
    EXPECT_EQ(source.DataBits, "8");
    EXPECT_EQ(source.Parity, "None");
    EXPECT_EQ(source.StopBits, "1");
    EXPECT_EQ(source.DataSourceType, "SerialBox");
    EXPECT_EQ(source.FlowControl, "None");
    EXPECT_EQ(source.FIFOStatus, "Enable");
    EXPECT_EQ(source.MetaSourceID, 0xFFFFFFFFu);
    EXPECT_EQ(source.MetaChannelID, 0xFFFFFFFFu);
    EXPECT_EQ(source.MetaSourceType, "POS");
    EXPECT_FALSE(source.sourceId.IsValid());
    EXPECT_EQ(source.sourceId.deviceNumber, DeviceUniqueId::kNoDevice);

    const POSCameraAssociation association;
    EXPECT_EQ(association.bUseDefault, 1);
    EXPECT_EQ(association.CameraId, 0u);
}

TEST(BridgeRecords, CopiesCarryEveryField)
{
    CMetadataInfo unit;
    unit.name = "POS";
    unit.sourceType = 4;
    CPOSInfo channel;
    channel.channelIndex = 2;
    channel.cameraIds.resize(2);
    channel.cameraIds[1].Set("h:1", 0, 9);
    unit.channels.push_back(channel);
    // The copy is checked on reserved, which the test never set (-1 by default), and on the second
    // camera id of a nested vector, so both defaults and nested data must come through.
    const CMetadataInfo copy = unit;
    ASSERT_EQ(copy.channels.size(), 1u);
    EXPECT_EQ(copy.channels[0].reserved, -1);
    EXPECT_EQ(copy.channels[0].cameraIds[1].deviceNumber, 9u);

    CIVSServerEntry entry;
    EXPECT_EQ(entry.engineId, 0xFFFFFFFFu);
    EXPECT_EQ(entry.logMinimumTimer, 30u);
    EXPECT_EQ(entry.resetHourTimer, 1u);
    EXPECT_EQ(entry.tamperEventRuleName, "Tamper");
    EXPECT_EQ(entry.engineSettings.values, (std::array<int, 8>{1, 170, 0, 0, 320, 240, 15, 2}));
    // scheduleEnd is a fraction of a day: multiplied by 86400 seconds it gives 86399, one second
    // before the day ends.
    EXPECT_DOUBLE_EQ(entry.scheduleEnd.value * 86400.0, 86399.0);
    // The event's fourth field is its occurrence time, 77, which the copy below must keep.
    entry.zones.push_back({5, "Door", {{1, "Enter", 2, 77}}});
    const CIVSServerEntry entryCopy = entry;
    ASSERT_EQ(entryCopy.zones.size(), 1u);
    EXPECT_EQ(entryCopy.zones[0].events[0].occurrenceTime, 77u);
    EXPECT_EQ(XaspIVSZoneEvent{}.ruleType, -1);
}
