#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/peers/xasp/XaspFakeServer.h"
#include "tools/streampack/PayloadPacker.h"
#include "xasp/FrameRateMeter.h"
#include "xasp/XaspStreamFormat.h"

TEST(CFrameRateMeter, RateOfWindowsLongerThanASecond)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> ticks;
        float rate;
    };
    const Case cases[] = {
        // The first picture closes the (empty) window that began at tick 0.
        {"first picture long after start", {100000}, 0.0f},
        {"within a second nothing changes", {100000, 100400, 101000}, 0.0f},
        // Pictures 40 ms apart: the one at +1000 ms is still inside the
        // window, the one at +1040 ms closes it with 27 pictures counted
        // (the one that opened the window included), so the figure reads
        // about one picture per window high.
        {"25 fps", [] {
             std::vector<uint32_t> t;
             for (uint32_t i = 0; i <= 26; ++i)
                 t.push_back(100000 + i * 40);
             return t;
         }(),
         27.0f * 1000.0f / 1040.0f},
        {"a window of 5 s or more is a stall", {100000, 105000}, 0.0f},
        {"just under 5 s", {100000, 104999}, 2.0f * 1000.0f / 4999.0f},
        {"across the 32-bit wrap", {0xFFFFFF00u, 0xFFFFFF00u + 1500}, 2.0f * 1000.0f / 1500.0f},
    };
    for (const auto& c : cases) {
        CFrameRateMeter meter;
        for (uint32_t t : c.ticks)
            meter.Count(t);
        EXPECT_FLOAT_EQ(meter.Rate(), c.rate) << c.what;
    }
}

TEST(XaspStreamFormat, ReadsTheFieldsTheDecoderNeeds)
{
    const std::string bytes = xastream::MakeFormatRecord("H265", 1920, 1080, true, 40);
    XaspStreamFormat record;
    EXPECT_EQ(record.Fourcc(), "");
    ASSERT_TRUE(record.Assign(reinterpret_cast<const uint8_t*>(bytes.data()), 40));
    EXPECT_EQ(record.Fourcc(), "H265");
    EXPECT_EQ(record.Width(), 1920);
    EXPECT_EQ(record.Height(), 1080);
    EXPECT_TRUE(record.IsInterlaced());
    EXPECT_TRUE(record.StartsWith(reinterpret_cast<const uint8_t*>(bytes.data()), 12));
    EXPECT_FALSE(record.StartsWith(reinterpret_cast<const uint8_t*>("H264"), 4));

    const std::string tooLong(101, 'x');
    EXPECT_FALSE(record.Assign(reinterpret_cast<const uint8_t*>(tooLong.data()), 101));
    EXPECT_FALSE(record.Assign(reinterpret_cast<const uint8_t*>(tooLong.data()), 0));
    EXPECT_EQ(record.size, 40u) << "a refused record leaves the stored one";

    // A shorter record replacing it reads its missing fields as 0, not as
    // those of the record before.
    ASSERT_TRUE(record.Assign(reinterpret_cast<const uint8_t*>("H264"), 4));
    EXPECT_EQ(record.Fourcc(), "H264");
    EXPECT_EQ(record.Width(), 0);
    EXPECT_EQ(record.Height(), 0);
    EXPECT_FALSE(record.IsInterlaced());
}
