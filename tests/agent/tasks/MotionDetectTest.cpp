// The block motion detector: which blocks are examined and counted, the
// sensitivity and duration levels, and the hold time that turns per-picture
// answers into motion start and end.
#include <gtest/gtest.h>

#include <vector>

#include "agent/tasks/MotionDetect.h"

namespace motion_detect_test {
namespace {

constexpr time64_t kSecond = 10000000;

struct Picture {
    int width;
    int height;
    std::vector<uint8_t> luma;

    Picture(int w, int h, uint8_t value = 0) : width(w), height(h), luma(static_cast<size_t>(w * h), value) {}
    uint8_t& At(int x, int y) { return luma[static_cast<size_t>(y * width + x)]; }
    // Sets the block at (bx, by) (in blocks) so that its sum of squared
    // differences against an all-zero picture is `sum`, built from pixel
    // values whose squares add up to it.
    void SetBlock(int bx, int by, const std::vector<uint8_t>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            At(bx * 8 + static_cast<int>(i % 8), by * 8 + static_cast<int>(i / 8)) = values[i];
    }
};

void WatchEverything(CMotionDetect& detect)
{
    const std::vector<uint8_t> all(32 * 32, 1);
    ASSERT_TRUE(detect.SetMask(32, 32, all.data()));
}

// 64 values: 64 x 20 squared is exactly 25600; 62 x 20, 24 and 15 give 25601.
std::vector<uint8_t> Exactly25600()
{
    return std::vector<uint8_t>(64, 20);
}
std::vector<uint8_t> Above25600()
{
    std::vector<uint8_t> values(62, 20);
    values.push_back(24);
    values.push_back(15);
    return values;
}

} // namespace

TEST(MotionDetect, LevelsAndMask)
{
    CMotionDetect detect;
    EXPECT_EQ(detect.GetSensitivity(), 2);
    EXPECT_EQ(detect.GetDuration(), 2);
    EXPECT_EQ(detect.Threshold(), 25600);
    EXPECT_EQ(detect.HoldTime(), 3300000);
    const struct {
        int level;
        bool valid;
        int64_t threshold;
        time64_t hold;
    } levels[] = {{0, true, 36864, 900000},  {1, true, 30976, 2100000}, {3, true, 20736, 4500000},
                  {4, true, 16384, 5700000}, {5, false, 0, 0},          {-1, false, 0, 0}};
    for (const auto& level : levels) {
        SCOPED_TRACE(level.level);
        CMotionDetect fresh;
        EXPECT_EQ(fresh.SetSensitivity(level.level), level.valid);
        EXPECT_EQ(fresh.SetDuration(level.level), level.valid);
        if (level.valid) {
            EXPECT_EQ(fresh.Threshold(), level.threshold);
            EXPECT_EQ(fresh.HoldTime(), level.hold);
        } else {
            EXPECT_EQ(fresh.GetSensitivity(), 2);
            EXPECT_EQ(fresh.GetDuration(), 2);
        }
    }

    // The mask: a new size is zero-filled then copied; bad masks change
    // nothing; GetMask answers the detector's own storage.
    int columns = 0, rows = 0;
    uint8_t* cells = nullptr;
    detect.GetMask(&columns, &rows, &cells);
    EXPECT_EQ(columns, 32);
    EXPECT_EQ(rows, 32);
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(cells, cells + 1024), std::vector<uint8_t>(1024, 0));
    const uint8_t small[] = {1, 0, 0, 1, 1, 0};
    EXPECT_TRUE(detect.SetMask(3, 2, small));
    EXPECT_FALSE(detect.SetMask(0, 2, small));
    EXPECT_FALSE(detect.SetMask(3, -1, small));
    EXPECT_FALSE(detect.SetMask(3, 2, nullptr));
    detect.GetMask(&columns, &rows, &cells);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(std::vector<uint8_t>(cells, cells + 6), std::vector<uint8_t>(small, small + 6));
}

TEST(MotionDetect, WhichPicturesCountAsMoving)
{
    // Three blocks side by side against an all-zero first picture, at
    // sensitivity 2 (three blocks needed, each above 25600) and the shortest
    // hold (0.09 s), pictures a second apart: a moving second picture gives
    // "motion began" at once.
    const struct {
        const char* name;
        int width;
        int height;
        bool watch;
        int blocks;                     // blocks set in the second picture
        std::vector<uint8_t> (*values)();
        int expected;
    } cases[] = {
        {"three blocks above the threshold", 24, 8, true, 3, &Above25600, CMotionDetect::kMotionBegan},
        {"three blocks exactly at the threshold", 24, 8, true, 3, &Exactly25600, CMotionDetect::kNoMotion},
        {"two blocks are not enough", 24, 8, true, 2, &Above25600, CMotionDetect::kNoMotion},
        {"the default mask watches nothing", 24, 8, false, 3, &Above25600, CMotionDetect::kNoMotion},
        // Partial blocks at the right and bottom edges are never examined.
        {"a 7-pixel-wide picture has no block", 7, 64, true, 0, nullptr, CMotionDetect::kNoMotion},
        {"rows shorter than a block", 24, 7, true, 0, nullptr, CMotionDetect::kNoMotion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMotionDetect detect;
        if (c.watch)
            WatchEverything(detect);
        ASSERT_TRUE(detect.SetDuration(0));
        Picture still(c.width, c.height);
        Picture next(c.width, c.height, c.values == nullptr ? 255 : 0);
        for (int b = 0; b < c.blocks; ++b)
            next.SetBlock(b, 0, c.values());
        // The first picture is only kept.
        EXPECT_EQ(detect.Detect(c.width, c.height, still.luma.data(), 0), CMotionDetect::kNoMotion);
        EXPECT_EQ(detect.Detect(c.width, c.height, next.luma.data(), kSecond), c.expected);
    }

    // Bad pictures answer 0 and keep nothing.
    CMotionDetect detect;
    WatchEverything(detect);
    Picture picture(16, 16);
    EXPECT_EQ(detect.Detect(0, 16, picture.luma.data(), 0), 0);
    EXPECT_EQ(detect.Detect(16, -1, picture.luma.data(), 0), 0);
    EXPECT_EQ(detect.Detect(16, 16, nullptr, 0), 0);
}

TEST(MotionDetect, TheHoldTimeTurnsPicturesIntoStartAndEnd)
{
    // Duration level 2 (0.33 s), pictures 0.1 s apart: still until 1.0 s,
    // moving from 1.1 s to 2.0 s (every block changes each picture), then
    // still again.
    CMotionDetect detect;
    WatchEverything(detect);
    Picture dark(64, 64, 0);
    Picture light(64, 64, 200);
    std::vector<int> answers;
    const Picture* last = &dark;
    for (int tenth = 0; tenth <= 30; ++tenth) {
        const bool moving = tenth >= 11 && tenth <= 20;
        if (moving)
            last = last == &dark ? &light : &dark;
        answers.push_back(detect.Detect(64, 64, last->luma.data(), tenth * kSecond / 10));
    }
    std::vector<int> expected(31, CMotionDetect::kNoMotion);
    // Began on the first picture at least 0.33 s after the last still one
    // (1.0 s): 1.4 s; in motion until still for 0.33 s after the last moving
    // one (2.0 s): ended at 2.4 s.
    expected[14] = CMotionDetect::kMotionBegan;
    for (int tenth = 15; tenth <= 23; ++tenth)
        expected[static_cast<size_t>(tenth)] = CMotionDetect::kInMotion;
    expected[24] = CMotionDetect::kMotionEnded;
    EXPECT_EQ(answers, expected);

    // Reset forgets the picture and the state: the next one is only kept.
    detect.Reset();
    EXPECT_EQ(detect.Detect(64, 64, light.luma.data(), 40 * kSecond), CMotionDetect::kNoMotion);
}

TEST(MotionDetect, APictureOfAnotherSizeStartsOver)
{
    CMotionDetect detect;
    WatchEverything(detect);
    ASSERT_TRUE(detect.SetDuration(0));
    Picture small(32, 32, 0);
    Picture large(64, 64, 255);
    EXPECT_EQ(detect.Detect(32, 32, small.luma.data(), 0), 0);
    // Neither compared with nor copied over the smaller picture kept.
    EXPECT_EQ(detect.Detect(64, 64, large.luma.data(), kSecond), CMotionDetect::kNoMotion);
    Picture largeDark(64, 64, 0);
    EXPECT_EQ(detect.Detect(64, 64, largeDark.luma.data(), 2 * kSecond), CMotionDetect::kMotionBegan);
}
}  // namespace motion_detect_test
