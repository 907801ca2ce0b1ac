/*
 * Checks the start values of the facade's records: the default-built FacadeEventRecord field by
 * field, and how Reset() brings XAPPLoginRecord and XAPPServerRecord back after their fields were
 * filled. The reset test first fills every field with a non-default value. That way a Reset() that
 * left a field alone would fail, where checking a freshly built object would pass.
 */
#include <gtest/gtest.h>

#include "station/bridge/FacadeRecords.h"

namespace {

TEST(FacadeRecords, AnEventRecordStartsWithItsDefaults)
{
    const FacadeEventRecord record;
    EXPECT_EQ(record.eventCode, -1);
    EXPECT_EQ(record.secondCode, -1);
    EXPECT_TRUE(record.description.empty() && record.secondText.empty() && record.thirdText.empty());
    // The three time fields share one check: each must report Valid status and zero ticks.
    for (const CFileDateTime* time : {&record.eventTime, &record.receptionTime, &record.extraTime}) {
        EXPECT_EQ(time->GetStatus(), DateTimeStatus::Valid);
        EXPECT_EQ(time->GetTicks(), 0);
    }
    EXPECT_TRUE(record.source.text.empty());
    EXPECT_EQ(record.source.serverNumber, 0u);
    EXPECT_EQ(record.source.deviceNumber, DeviceUniqueId::kNoDevice);
    EXPECT_EQ(record.values, (std::array<int, 3>{-1, -1, -1}));
    EXPECT_EQ(record.fourthValue, 0);
    EXPECT_EQ(record.fifthValue, 0);
    // Unlike `values`, the first of the last two values starts at 1, not -1.
    EXPECT_EQ(record.lastValues, (std::array<int, 2>{1, 0}));
    EXPECT_EQ(record.reserved, (std::array<uint8_t, 16>{}));
}

TEST(FacadeRecords, ResetsGiveTheAnswerRecordsTheirStartValues)
{
    XAPPLoginRecord login;
    // Every field is filled with a non-start value first, so a field that Reset() skipped would
    // keep "x" or 1 and fail below.
    login.texts.fill("x");
    login.values = {5, 6, 7};
    login.flags = {1, 1, 1};
    login.Reset();
    EXPECT_EQ(login.texts, (std::array<std::string, 11>{}));
    // Reset() puts back -1 only in the first value; the other two go to 0, not to the event
    // record's -1.
    EXPECT_EQ(login.values, (std::array<int, 3>{-1, 0, 0}));
    EXPECT_EQ(login.flags, (std::array<uint8_t, 3>{}));

    XAPPServerRecord server;
    server.texts.fill("y");
    server.values = {-1, -1};
    server.Reset();
    EXPECT_EQ(server.values, (std::array<int, 2>{0, 0}));
    // The first server text is reset to "N/A" and every other one to empty; the loop streams the
    // index so a failure names the entry.
    EXPECT_EQ(server.texts[0], "N/A");
    for (size_t i = 1; i < server.texts.size(); ++i)
        EXPECT_TRUE(server.texts[i].empty()) << i;
}

} // namespace
