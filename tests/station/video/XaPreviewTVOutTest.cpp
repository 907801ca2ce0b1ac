// TV-out composition: the tick rules (empty records once per 30 ticks, only
// even ticks while record 2 is enabled), layouts without cells, the 255 rule
// of records 0 and 1, cells against ffmpeg's scale of the stored pictures,
// and records the manager filled wrongly. The preview runs on a window of an
// X server of the test's own; the test drives the ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "common/I420Picture.h"
#include "station/video/XaPreview.h"
#include "tests/station/video/PreviewFakes.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"
#include "tests/support/X11TestWindow.h"
#include "tests/support/YuvOracle.h"

namespace {

// One delivered picture with the tick it arrived in. The bytes are copied because the checks run
// after the callback has returned.
struct Delivery {
    int tick, output, record, width, height;
    std::vector<uint8_t> picture;
};

// What the callbacks saw, tick by tick.
struct TVOutLog {
    // Guards tick and both vectors: the callbacks fill the vectors from inside RenderTick, and
    // Ticks raises the tick.
    std::mutex mutex;
    int tick = 0;
    std::vector<Delivery> pictures;
    std::vector<std::pair<int, int>> ends; // tick, output

    // Called through the plain pointer given at registration; context is this TVOutLog.
    static void Picture(int output, int record, uint8_t* picture, int length, int width, int height, void* context)
    {
        auto* log = static_cast<TVOutLog*>(context);
        std::lock_guard lock(log->mutex);
        log->pictures.push_back({log->tick, output, record, width, height,
                                 std::vector<uint8_t>(picture, picture + length)});
    }
    static void End(int output, void* context)
    {
        auto* log = static_cast<TVOutLog*>(context);
        std::lock_guard lock(log->mutex);
        log->ends.emplace_back(log->tick, output);
    }
    // Counts one record's deliveries on one output. It reads without the lock, so it is called
    // between ticks.
    int Count(int output, int record)
    {
        return static_cast<int>(std::count_if(pictures.begin(), pictures.end(), [&](const Delivery& d) {
            return d.output == output && d.record == record;
        }));
    }
};

class TVOut : public ::testing::Test {
protected:
    // Tests skip without an X display. The render thread is paused right after attaching, so ticks
    // happen only when Ticks calls RenderTick and tick numbers are exact. Callbacks are registered
    // for outputs 0 and 1, which leaves output 2 without one.
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr || !window.Create(320, 240))
            GTEST_SKIP() << "no X display";
        CXaPreview::Outputs outputs;
        outputs.getSoundDevice = [this] { return &sound; };
        preview = std::make_unique<CXaPreview>(1, std::move(outputs));
        preview->AttachScreenWindow(window.Id(), 0, true);
        preview->PausePreviewThread();
        for (int output = 0; output < 2; ++output) {
            preview->RegisterTVOutMgrCallback(reinterpret_cast<void*>(&TVOutLog::Picture), &log, output);
            preview->RegisterTVOutMgrCallbackEnd(reinterpret_cast<void*>(&TVOutLog::End), &log, output);
        }
    }

    // The counter is raised before RenderTick, so ticks are numbered from 1, and a record sent
    // once per 30 ticks first shows up at tick 30.
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            {
                std::lock_guard lock(log.mutex);
                ++log.tick;
            }
            preview->RenderTick();
        }
    }

    // Starts from DefaultTVOutParam and enables the record. Channels fill panes from 0 upwards,
    // and panes past the list keep their default channel.
    static _TVOUT_PARAM Record(int layout, int width, int height, std::vector<int> channels = {})
    {
        _TVOUT_PARAM param = DefaultTVOutParam();
        param.layoutType = layout;
        param.width = width;
        param.height = height;
        param.enabled = 1;
        for (size_t p = 0; p < channels.size(); ++p)
            param.paneChannel[p] = channels[p];
        return param;
    }

    void Set(int output, int record, _TVOUT_PARAM param) { preview->SetTVOutParam(output, record, &param); }

    xatest::X11TestWindow window;
    xatest::FakeSound sound;
    std::unique_ptr<CXaPreview> preview;
    TVOutLog log;
    xatest::TempDir dir;
};

// Over sixty ticks the empty record of output 0 goes out at ticks 30 and 60, and the record with a
// channel goes out on every tick.
TEST_F(TVOut, EmptyRecordsGoOutOncePerCycleAndRecordTwoHalvesTheRate)
{
    preview->StorePicture(5, xatest::MakeSmoothI420(64, 48).data(), 64, 48, 0);
    Set(0, 0, Record(0, 64, 48));      // no channel: tick 30 and 60 only
    Set(1, 1, Record(1, 64, 48, {5})); // a channel: every tick ...
    Ticks(60);
    EXPECT_EQ(log.Count(0, 0), 2);
    const auto first = std::find_if(log.pictures.begin(), log.pictures.end(), [](auto& d) { return d.output == 0; });
    ASSERT_NE(first, log.pictures.end());
    EXPECT_EQ(first->tick, 30);
    EXPECT_EQ(log.Count(1, 1), 60);
    // ... the end callback of each output runs every tick it had an enabled
    // record.
    EXPECT_EQ(std::count_if(log.ends.begin(), log.ends.end(), [](auto& e) { return e.second == 0; }), 60);

    // With record 2 of output 1 enabled, its records go out on even ticks.
    log.pictures.clear();
    // These ten ticks are 61 to 70. The even ones, 62 to 70, give five deliveries each to records
    // 1 and 2.
    Set(1, 2, Record(0, 32, 24, {5}));
    Ticks(10);
    EXPECT_EQ(log.Count(1, 1), 5);
    EXPECT_EQ(log.Count(1, 2), 5);
    for (const Delivery& d : log.pictures)
        if (d.output == 1) {
            EXPECT_EQ(d.tick % 2, 0) << d.tick;
        }

    // Unregistered outputs and disabled records: nothing.
    log.pictures.clear();
    log.ends.clear();
    // Output 2 has no callback. With the records of outputs 0 and 1 disabled, ticks 71 to 100,
    // which include tick 90 of the empty-record cycle, deliver nothing and end nothing.
    Set(2, 0, Record(0, 32, 24, {5}));
    _TVOUT_PARAM off = Record(1, 64, 48, {5});
    off.enabled = 0;
    Set(0, 0, off);
    Set(1, 1, off);
    Set(1, 2, off);
    Ticks(30);
    EXPECT_TRUE(log.pictures.empty());
    EXPECT_TRUE(log.ends.empty());
}

TEST_F(TVOut, LayoutFifteenIsBlackAndLayoutTwoEndsThePass)
{
    preview->StorePicture(1, xatest::MakeSmoothI420(64, 48).data(), 64, 48, 0);
    // Layout 15 yields video-range black, Y 16 and chroma 128, even though its panes name a stored
    // channel.
    Set(0, 0, Record(15, 64, 48, {1, 1, 1}));
    Ticks(1);
    ASSERT_EQ(log.pictures.size(), 1u);
    const std::vector<uint8_t>& black = log.pictures[0].picture;
    ASSERT_EQ(black.size(), GetI420BufferSize(64, 48));
    EXPECT_TRUE(std::all_of(black.begin(), black.begin() + 64 * 48, [](uint8_t y) { return y == 16; }));
    EXPECT_TRUE(std::all_of(black.begin() + 64 * 48, black.end(), [](uint8_t c) { return c == 128; }));

    // Layout 2 in record 1 of output 0: record 0 is delivered, then nothing
    // more this tick: no end call, nothing of output 1.
    log.pictures.clear();
    log.ends.clear();
    // Record 0 of output 0 still holds the layout-15 record, which is why exactly one picture, of
    // record 0, is expected.
    Set(0, 1, Record(2, 64, 48, {1}));
    Set(1, 0, Record(0, 64, 48, {1}));
    Ticks(1);
    ASSERT_EQ(log.pictures.size(), 1u);
    EXPECT_EQ(log.pictures[0].record, 0);
    EXPECT_TRUE(log.ends.empty());
}

TEST_F(TVOut, RecordsZeroAndOneCarryNoByte255)
{
    // Every byte of the stored picture is 255.
    std::vector<uint8_t> white(GetI420BufferSize(64, 48), 255);
    preview->StorePicture(3, white.data(), 64, 48, 0);
    for (int record = 0; record < 4; ++record)
        Set(0, record, Record(0, 64, 48, {3}));
    Ticks(2); // record 2 is enabled: even ticks only
    // Only tick 2 delivers, one picture per record. Records 0 and 1 must have lowered each 255 so
    // their first byte reads 254, while records 2 and 3 keep 255.
    ASSERT_EQ(log.pictures.size(), 4u);
    for (const Delivery& d : log.pictures) {
        const bool has255 = std::find(d.picture.begin(), d.picture.end(), 255) != d.picture.end();
        EXPECT_EQ(has255, d.record >= 2) << d.record;
        EXPECT_EQ(d.picture[0], d.record >= 2 ? 255 : 254);
    }
}

TEST_F(TVOut, CellsAreFfmpegsScaleOfTheStoredPictures)
{
    // Four stored pictures of 320 x 240 (fast bilinear) and one of 1280 x 720
    // (area averaging).
    struct Stored {
        int channel, width, height;
    };
    // Each picture is also written to a file so ffmpeg scales the very same bytes. The seed 3 + 7
    // * channel makes the four pictures differ.
    const Stored stored[] = {{0, 320, 240}, {1, 320, 240}, {2, 320, 240}, {3, 1280, 720}};
    std::string sources[4];
    for (const Stored& s : stored) {
        const std::vector<uint8_t> picture = xatest::MakeSmoothI420(s.width, s.height, 3 + 7 * s.channel);
        preview->StorePicture(s.channel, picture.data(), s.width, s.height, 0);
        sources[s.channel] = dir.File("stored" + std::to_string(s.channel) + ".yuv");
        xatest::WriteFile(sources[s.channel], std::string(picture.begin(), picture.end()));
    }
    struct Cell {
        int pane, x, y, w, h;
    };
    struct Case {
        int layout;
        std::vector<Cell> cells; // of a 640 x 360 picture; pane p shows channel p % 4
    };
    // Cells are pane, x, y, width, height. Layout 3 gives 213 x 120 cells (640 / 3 rounded down),
    // putting pane 4 at 213, 120. Layout 6 gives 160 x 90 cells, putting pane 15 at 480, 270.
    const Case cases[] = {
        {0, {{0, 0, 0, 640, 360}}},
        {1, {{0, 0, 0, 320, 180}, {3, 320, 180, 320, 180}}},
        {3, {{4, 213, 120, 213, 120}, {8, 426, 240, 213, 120}}},
        {6, {{5, 160, 90, 160, 90}, {15, 480, 270, 160, 90}}},
        {13, {{0, 0, 0, 480, 360}, {2, 480, 120, 160, 120}, {3, 480, 240, 160, 120}}},
        {14, {{1, 320, 0, 320, 240}, {3, 160, 240, 160, 120}, {5, 480, 240, 160, 120}}},
        {16, {{6, 320, 120, 160, 120}, {11, 480, 240, 160, 120}}},
    };
    for (const Case& c : cases) {
        std::vector<int> channels(16);
        for (int p = 0; p < 16; ++p)
            channels[static_cast<size_t>(p)] = p % 4;
        log.pictures.clear();
        // Record 3 is used and record 2 stays disabled, so each single tick delivers. Pane p shows
        // channel p % 4.
        Set(0, 3, Record(c.layout, 640, 360, channels));
        Ticks(1);
        ASSERT_EQ(log.pictures.size(), 1u) << c.layout;
        const std::vector<uint8_t>& picture = log.pictures[0].picture;
        for (const Cell& cell : c.cells) {
            const Stored& s = stored[cell.pane % 4];
            // The filter follows the stored width: 1280 > 799 picks area, and 320 picks
            // fast_bilinear.
            const char* flags = s.width > 799 ? "area" : "fast_bilinear";
            std::string expected;
            ASSERT_TRUE(xatest::RunFfmpeg("-f rawvideo -pix_fmt yuv420p -s " + std::to_string(s.width) + "x" +
                                              std::to_string(s.height) + " -i " + xatest::ShellQuote(sources[s.channel]) +
                                              " -vf scale=" + std::to_string(cell.w) + ":" + std::to_string(cell.h) +
                                              ":flags=" + flags + " -f rawvideo -pix_fmt yuv420p -",
                                          &expected));
            // ffmpeg gives a packed I420 picture of the cell's size, while the composed one is 640
            // x 360. Each plane is compared at the cell's place with chroma coordinates halved;
            // for example, a cell at x 213 starts at chroma column 106.
            const I420Layout in = I420LayoutOf(cell.w, cell.h);
            const I420Layout out = I420LayoutOf(640, 360);
            int worst = 0;
            for (int plane = 0; plane < 3; ++plane) {
                const size_t w = plane == 0 ? cell.w : in.chromaWidth, h = plane == 0 ? cell.h : in.chromaHeight;
                const size_t fromOffset = plane == 0 ? 0 : in.lumaSize + (plane - 1) * in.chromaSize;
                const size_t toOffset = plane == 0 ? 0 : out.lumaSize + (plane - 1) * out.chromaSize;
                const size_t stride = plane == 0 ? 640 : out.chromaWidth;
                const size_t x = plane == 0 ? cell.x : cell.x / 2, y = plane == 0 ? cell.y : cell.y / 2;
                for (size_t row = 0; row < h; ++row)
                    for (size_t col = 0; col < w; ++col)
                        worst = std::max(worst, std::abs(int(uint8_t(expected[fromOffset + row * w + col])) -
                                                         int(picture[toOffset + (y + row) * stride + x + col])));
            }
            // A difference of 1 is allowed for rounding.
            EXPECT_LE(worst, 1) << "layout " << c.layout << " pane " << cell.pane;
        }
    }
}

TEST_F(TVOut, WrongRecordsAreSkippedAndOddSizesKeepTheChromaInPlace)
{
    const std::vector<uint8_t> picture = xatest::MakeSmoothI420(64, 48, 9);
    preview->StorePicture(7, picture.data(), 64, 48, 0);
    // Out of range: ignored.
    _TVOUT_PARAM any = Record(0, 64, 48, {7});
    // Output 4, record 4 and a null record are out of range and must change nothing. So must
    // callbacks for outputs -1 and 4.
    preview->SetTVOutParam(4, 0, &any);
    preview->SetTVOutParam(0, 4, &any);
    preview->SetTVOutParam(0, 0, nullptr);
    preview->RegisterTVOutMgrCallback(reinterpret_cast<void*>(&TVOutLog::Picture), &log, -1);
    preview->RegisterTVOutMgrCallback(reinterpret_cast<void*>(&TVOutLog::Picture), &log, 4);
    // Skipped: layout outside 0..17, sides of 0 or above 16384.
    Set(0, 0, Record(18, 64, 48, {7}));
    Set(0, 1, Record(-1, 64, 48, {7}));
    Set(0, 3, Record(0, 0, 48, {7}));
    Set(1, 0, Record(0, 64, 16385, {7}));
    Ticks(30);
    EXPECT_TRUE(log.pictures.empty());
    EXPECT_EQ(log.ends.size(), 60u); // enabled records, so both outputs end each tick

    // Channels outside 0..255 and blacked-out channels stay black; a pane
    // count beyond the cells uses the cells.
    log.pictures.clear();
    // Sampled Y bytes: row 10, column 10 lies in pane 0; row 10, column 42 in pane 1; row 34,
    // column 10 in pane 2.
    _TVOUT_PARAM many = Record(1, 64, 48, {300, 7, -5, 7});
    // A pane count far beyond the layout's cells. blackOut[7] = 0 leaves channel 7 shown.
    many.paneCount[1] = 100000;
    many.blackOut[7] = 0;
    Set(0, 0, many);
    _TVOUT_PARAM blacked = Record(0, 64, 48, {7});
    blacked.blackOut[7] = 1;
    Set(0, 1, blacked);
    // Record 3 of output 0 and record 0 of output 1 go back to the default, after which only
    // records 0 and 1 of output 0 deliver, in that order.
    _TVOUT_PARAM clear = DefaultTVOutParam();
    Set(0, 3, clear);
    Set(1, 0, clear);
    Ticks(1);
    ASSERT_EQ(log.pictures.size(), 2u);
    const std::vector<uint8_t>& quad = log.pictures[0].picture;
    EXPECT_EQ(quad[10 * 64 + 10], 16);         // pane 0: channel 300
    EXPECT_NE(quad[10 * 64 + 42], 16);         // pane 1: channel 7
    EXPECT_EQ(quad[34 * 64 + 10], 16);         // pane 2: no channel
    const std::vector<uint8_t>& none = log.pictures[1].picture;
    EXPECT_TRUE(std::all_of(none.begin(), none.begin() + 64 * 48, [](uint8_t y) { return y == 16; }));

    // An odd size: the composed picture is ffmpeg's scale of the stored one,
    // chroma planes of 33 x 25 with V after U.
    log.pictures.clear();
    // 65 x 49 is odd both ways. The whole buffer is compared with ffmpeg's, so any shift of the
    // chroma planes or a swap of U and V shows up.
    Set(0, 0, Record(0, 65, 49, {7}));
    // Record 1 is reset so this tick delivers record 0 alone.
    Set(0, 1, clear);
    Ticks(1);
    ASSERT_EQ(log.pictures.size(), 1u);
    const std::string source = dir.File("odd.yuv");
    xatest::WriteFile(source, std::string(picture.begin(), picture.end()));
    std::string expected;
    ASSERT_TRUE(xatest::RunFfmpeg("-f rawvideo -pix_fmt yuv420p -s 64x48 -i " + xatest::ShellQuote(source) +
                                      " -vf scale=65:49:flags=fast_bilinear -f rawvideo -pix_fmt yuv420p -",
                                  &expected));
    const std::vector<uint8_t>& odd = log.pictures[0].picture;
    ASSERT_EQ(odd.size(), expected.size());
    int worst = 0;
    for (size_t i = 0; i < odd.size(); ++i)
        worst = std::max(worst, std::abs(int(odd[i]) - int(uint8_t(expected[i]))));
    EXPECT_LE(worst, 1);
}

} // namespace
