// The streaming engine stand-in's local playback player through its exports,
// over a folder of two short recordings named for their device and start:
// the recorded days and periods it reports, and pictures from a seek on
// through both files that match ffmpeg's framemd5 of each.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "agent/api/ClientEngine.h"
#include "agent/core/DynamicLibrary.h"
#include <QString>

#include "agent/core/Time64.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"
#include "tools/streampack/AccessUnitReader.h"

namespace engine_local_playback_test {
using namespace xatest;

namespace {

constexpr int64_t kTicks = 10000000;
constexpr int64_t kStart = 1700000000; // 2023-11-14 22:13:20 UTC
constexpr int kFrames = 10;            // at 25 pictures a second

// kTicks ticks make one second, so a tick is 100 ns and one picture at 25 a second lasts 400000
// ticks; the result is offset from kTime64UnixEpoch.
time64_t Ticks(int64_t unixSeconds) { return kTime64UnixEpoch + unixSeconds * kTicks; }

// One picture as the video callback handed it over: the md5 of its bytes, the time it carried and
// whether its start flag was set.
struct Delivery {
    std::string md5;
    time64_t time = 0;
    bool start = false;
};

// Collects the player's video and status callbacks under one mutex; the context pointer given to
// Open is this object, which is how the static callbacks reach it, so it lives until after Close.
class Receiver {
public:
    static void OnVideo(time64_t time, SysUtils::RefcntPointer frame, int size, int, int, IPBPlayer::frameInfo info,
                        void* context)
    {
        auto* self = static_cast<Receiver*>(context);
        std::lock_guard lock(self->m_lock);
        self->m_pictures.push_back(
            {xastream::Md5Hex(static_cast<const uint8_t*>(frame.Data()), static_cast<size_t>(size)), time,
             info.startFlag != 0});
        self->m_changed.notify_all();
    }
    static void OnStatus(int status, void* context)
    {
        auto* self = static_cast<Receiver*>(context);
        std::lock_guard lock(self->m_lock);
        self->m_statuses.push_back(status);
        self->m_changed.notify_all();
    }
    // Counts are running totals since the start, not new arrivals, so callers pass sums such as 6
    // + kFrames; false after 30 s lets the caller's ASSERT stop the test instead of hanging.
    bool WaitFor(size_t pictures, size_t statuses = 0)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] {
            return m_pictures.size() >= pictures && m_statuses.size() >= statuses;
        });
    }
    // Returns a copy taken under the lock, so the caller can read it while callbacks keep
    // appending.
    std::vector<Delivery> Pictures()
    {
        std::lock_guard lock(m_lock);
        return m_pictures;
    }
    std::vector<int> Statuses()
    {
        std::lock_guard lock(m_lock);
        return m_statuses;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Delivery> m_pictures;
    std::vector<int> m_statuses;
};

} // namespace

TEST(EngineLocalPlaybackPlayer, PlaysAFolderOfTwoRecordingsAndReportsTheirDaysAndPeriods)
{
    // Days are the machine's; the test's machine keeps UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    TempDir folder;
    const std::string first = folder.File("5_1_20231114221320.mkv");
    const std::string second = folder.File("9_1_20231114221330.mkv");
    ASSERT_EQ(MakeTestVideo("176x144", kFrames, "-c:v libx264 -g 5 -bf 0 -pix_fmt yuv420p", first), 0);
    ASSERT_EQ(MakeTestVideo("176x144", kFrames, "-vf negate -c:v libx264 -g 5 -bf 0 -pix_fmt yuv420p", second), 0);
    // Two decoys: a file that is not a recording and one whose name lacks the full time;
    // GetLocalValue below expects 2, so neither may be counted.
    WriteFile(folder.File("notes.txt"), "not a recording");
    WriteFile(folder.File("7_1_20231114.mkv"), "a name without a whole time");
    // The oracle: one md5 per decoded picture from ffmpeg, converted to yuv420p like the player's
    // output, to compare with the callback's bytes.
    const auto firstMd5s = FileFrameMd5s(first, "-pix_fmt yuv420p");
    const auto secondMd5s = FileFrameMd5s(second, "-pix_fmt yuv420p");
    ASSERT_EQ(firstMd5s.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(secondMd5s.size(), static_cast<size_t>(kFrames));

    CDynamicLibrary library(kEngineLibraryName);
    const auto create = library.Entry<CreateLocalPlayBackPlayerFunction>(kCreateLocalPlayBackPlayerExport);
    const auto release = library.Entry<ReleasePlayBackPlayerFunction>(kReleasePlayBackPlayerExport);
    ASSERT_NE(create, nullptr);
    ASSERT_NE(release, nullptr);
    IPBPlayer* player = create();
    ASSERT_NE(player, nullptr);

    const std::u16string path = QString::fromStdString(folder.Path()).toStdU16String();
    // A missing folder is refused, and the player stays usable for the real one.
    EXPECT_FALSE(player->OpenLocalFolder(u"/no/such/folder", 0));
    ASSERT_TRUE(player->OpenLocalFolder(path.c_str(), 0));
    EXPECT_EQ(player->GetLocalValue(), 2);

    // November 2023: only the 14th has recordings; of server 9 too, of
    // device 2 none.
    uint8_t flags[kRecordingDayFlagsSize] = {};
    int count = -1;
    // The range is 1701388800 − 1698796800 = 2592000 s = 30 × 86400 s, so 30 day flags come back
    // and index 13 is the 14th day.
    ASSERT_TRUE(player->GetRecordingDays(0, 0, Ticks(1698796800), Ticks(1701388800), 0, flags, &count));
    ASSERT_EQ(count, 30);
    for (int day = 0; day < count; ++day)
        EXPECT_EQ(flags[day], day == 13 ? 1 : 0) << "day " << day + 1;
    // flags is reused without clearing, so each call must write every flag it covers; the 0 at
    // index 13 in the third call shows a zero is written rather than the earlier 1 being left.
    ASSERT_TRUE(player->GetRecordingDays(9, 1, Ticks(1698796800), Ticks(1701388800), 0, flags, &count));
    EXPECT_EQ(flags[13], 1);
    ASSERT_TRUE(player->GetRecordingDays(0, 2, Ticks(1698796800), Ticks(1701388800), 0, flags, &count));
    EXPECT_EQ(flags[13], 0);

    // The periods of the day: the count first, then the filled buffer.
    SLocalSourceInfo source;
    source.deviceId = 1;
    SLocalPeriodList list;
    // Before list.periods is given a buffer, the call only reports how many periods there are; the
    // caller then sizes a buffer and calls again.
    ASSERT_TRUE(player->SetLocalSource(source, 2023, 11, 14, &list));
    ASSERT_EQ(list.count, 2);
    std::vector<SLocalRecordPeriod> periods(2);
    list.periods = periods.data();
    ASSERT_TRUE(player->SetLocalSource(source, 2023, 11, 14, &list));
    ASSERT_EQ(list.count, 2);
    // Each recording lasts 10 × 10000000 / 25 = 4000000 ticks, 0.4 s.
    const uint64_t length = kFrames * kTicks / 25;
    EXPECT_EQ(periods[0].serverId, 5u);
    EXPECT_EQ(periods[0].start, static_cast<uint64_t>(Ticks(kStart)));
    EXPECT_EQ(periods[0].length, length);
    EXPECT_EQ(periods[1].serverId, 9u);
    // The second period starts 10 s after the first, as its file name says; the two servers'
    // periods come in start order.
    EXPECT_EQ(periods[1].start, static_cast<uint64_t>(Ticks(kStart + 10)));
    EXPECT_EQ(periods[1].length, length);
    SLocalPeriodList other;
    ASSERT_TRUE(player->SetLocalSource(source, 2023, 11, 15, &other));
    EXPECT_EQ(other.count, 0);
    // Month 13 is refused outright, unlike a valid day without recordings, which succeeds with
    // count 0.
    EXPECT_FALSE(player->SetLocalSource(source, 2023, 13, 1, &other));

    // From picture 4 of the first file (a seek between pictures 3 and 4,
    // behind the key picture 0) to the end of the second.
    Receiver receiver;
    SConnectSessionInfo record;
    record.deviceId = 1;
    record.sessionType = kEngineSessionVideo;
    int handle = 0;
    ASSERT_TRUE(player->Open(&handle, &record, &Receiver::OnVideo, &receiver, nullptr, nullptr,
                             &Receiver::OnStatus, &receiver));
    ASSERT_NE(handle, 0);
    // Target = start + 1200000 + 100000 = start + 1300000 ticks, between picture 3 (1200000) and
    // picture 4 (1600000); the player shows picture 4.
    player->Seek(Ticks(kStart) + 3 * kTicks / 25 + kTicks / 100);
    // Paused, the seek alone delivers one picture.
    ASSERT_TRUE(receiver.WaitFor(1));
    player->SetSpeed(16);
    player->Play();
    // 16 deliveries: pictures 4 to 9 of the first file (6) and all 10 of the second, with play
    // crossing the gap between the files.
    ASSERT_TRUE(receiver.WaitFor(6 + kFrames));
    player->Pause();
    // Paused, a seek shows picture 1 of the second file; a step back its
    // picture 0.
    player->Seek(Ticks(kStart + 10) + kTicks / 25);
    ASSERT_TRUE(receiver.WaitFor(6 + kFrames + 1));
    player->StepBackward();
    ASSERT_TRUE(receiver.WaitFor(6 + kFrames + 2));

    std::vector<std::string> expected(firstMd5s.begin() + 4, firstMd5s.end());
    expected.insert(expected.end(), secondMd5s.begin(), secondMd5s.end());
    expected.insert(expected.end(), {secondMd5s[1], secondMd5s[0]});
    const auto pictures = receiver.Pictures();
    ASSERT_EQ(pictures.size(), expected.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "delivery " << i);
        EXPECT_EQ(pictures[i].md5, expected[i]);
        // Only delivery 0 (the first seek) and delivery 16 (the seek into the second file) carry
        // the start flag; delivery 6, where play crosses into the second file, does not.
        EXPECT_EQ(pictures[i].start, i == 0 || i == 16);
    }
    EXPECT_EQ(pictures[0].time, Ticks(kStart) + 4 * kTicks / 25);
    EXPECT_EQ(pictures[6].time, Ticks(kStart + 10));
    // After the step back, the play time is that of picture 0 of the second file.
    EXPECT_EQ(player->GetPlayTime(), Ticks(kStart + 10));
    char codec[kEngineCodecNameSize];
    player->GetCodecName(handle, codec);
    EXPECT_STREQ(codec, "H264");

    // Between the files: no recording, the stream's error status.
    player->Seek(Ticks(kStart + 5));
    // Waits until at least two statuses in all have arrived, then checks the newest; no picture
    // may come with it.
    ASSERT_TRUE(receiver.WaitFor(0, 2));
    EXPECT_EQ(receiver.Statuses().back(), PlaybackStatus::kStreamError);
    EXPECT_EQ(receiver.Pictures().size(), expected.size());

    EXPECT_TRUE(player->Close(&handle));
    // release takes the pointer's address and must set it to null.
    release(&player);
    EXPECT_EQ(player, nullptr);
}

TEST(EngineLocalPlaybackPlayer, ListsOneDevicePerServerAndDeviceOfItsFiles)
{
    TempDir folder;
    std::filesystem::create_directories(folder.Path() / "Hall");
    const std::string first = folder.File("Hall/5_1_20231114221320.mkv");
    const std::string second = folder.File("Hall/5_1_20231114221330.mkv");
    const std::string third = folder.File("Hall/5_2_20231114221320.mkv");
    for (const std::string& file : {first, second, third})
        ASSERT_EQ(MakeTestVideo("176x144", kFrames, "-c:v libx264 -g 5 -bf 0 -pix_fmt yuv420p", file), 0);

    CDynamicLibrary library(kEngineLibraryName);
    const auto create = library.Entry<CreateLocalPlayBackPlayerFunction>(kCreateLocalPlayBackPlayerExport);
    const auto release = library.Entry<ReleasePlayBackPlayerFunction>(kReleasePlayBackPlayerExport);
    ASSERT_NE(create, nullptr);
    IPBPlayer* player = create();
    ASSERT_NE(player, nullptr);
    int count = -1;
    // A null count is refused; with a count but no buffer, a fresh player reports 0 devices before
    // anything is opened.
    EXPECT_FALSE(player->GetLocalDevices(nullptr, nullptr));
    ASSERT_TRUE(player->GetLocalDevices(nullptr, &count));
    EXPECT_EQ(count, 0);

    // Operation 30 given a folder takes its sub-folders' recordings too.
    const std::u16string path = QString::fromStdString(folder.Path().string()).toStdU16String();
    ASSERT_TRUE(player->OpenLocalFile(path.c_str(), 0, 0));
    // All three files count, though two belong to the same device.
    EXPECT_EQ(player->GetLocalValue(), 3);
    ASSERT_TRUE(player->GetLocalDevices(nullptr, &count));
    ASSERT_EQ(count, 2);
    // count goes both ways: the buffer's capacity going in (3), the number of devices written
    // coming out (2).
    std::vector<SLocalDeviceRecord> records(3);
    count = 3;
    ASSERT_TRUE(player->GetLocalDevices(records.data(), &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(records[0].serverId, 5u);
    EXPECT_EQ(records[0].deviceId, 1u);
    // The name is the sub-folder and the device id joined by a newline.
    EXPECT_EQ(std::string(records[0].name), "Hall\n1");
    // Device 1 has files starting at kStart and kStart + 10; the expected value is the earlier
    // start.
    EXPECT_EQ(records[0].value, static_cast<uint64_t>(Ticks(kStart)));
    EXPECT_EQ(records[1].deviceId, 2u);
    EXPECT_EQ(std::string(records[1].name), "Hall\n2");
    // A buffer of one gets one.
    count = 1;
    // With a capacity of 1, only the first device is written and count comes back as 1.
    ASSERT_TRUE(player->GetLocalDevices(records.data(), &count));
    EXPECT_EQ(count, 1);
    release(&player);
}
}  // namespace engine_local_playback_test
