// The MJPEG decoder: full-range JPEG pictures come out as video-range I420
// equal to ffmpeg's yuv420p output; its own rules for the turn, audio,
// switched-off video and late items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder/DecoderSettings.h"
#include "decoder/XaMJPGDecoder.h"
#include "tests/station/video/VideoTestSupport.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"
#include "tools/streampack/PayloadPacker.h"

namespace xa_mjpg_decoder_test {
namespace {

using xastream::PackSubFrame;
using xatest::DecoderRun;
using xatest::GetTestStream;
using xatest::StreamKind;

// kTurned packs a picture the decoder must turn, and kKey packs one it decodes as it is;
// OnlyTurnedSubFramesAreTurned tells them apart by their MD5s.
constexpr uint16_t kKey = xastream::kTypeKey;
constexpr uint16_t kTurned = xastream::kTypeKeyTurned;
constexpr uint16_t kAacMono8k = 0x2011;

// Each test gets a fresh decoder through this helper so that DecoderRun owns it.
std::unique_ptr<CAVDecoder> NewDecoder()
{
    return std::make_unique<CXaMJPGDecoder>(9);
}

// Both test streams, one sampled 4:2:0 and one 4:2:2, must come out with ffmpeg's yuv420p MD5s and
// the stream's size, and picture i must carry stamp 40 * (i + 1), so 40, 80, 120 and on.
TEST(XaMJPGDecoder, PicturesEqualFfmpegYuv420pOutput)
{
    for (StreamKind kind : {StreamKind::MjpegJ420, StreamKind::MjpegJ422}) {
        const auto& stream = GetTestStream(kind);
        SCOPED_TRACE(stream.path);
        DecoderRun run(NewDecoder(), "XAMJ", stream.width, stream.height);
        ASSERT_TRUE(run.opened());
        run.Start();
        run.PushUnits(stream.units, true);
        run.Finish();
        const auto pictures = run.Pictures();
        EXPECT_EQ(run.Md5s(), stream.md5s);
        for (size_t i = 0; i < pictures.size(); ++i) {
            EXPECT_EQ(pictures[i].width, stream.width);
            EXPECT_EQ(pictures[i].height, stream.height);
            EXPECT_EQ(pictures[i].stamp, 40u * (i + 1));
        }
    }
}

// Open must give 0 for each record: another codec, a near miss and the lower-case spelling. Only
// the exact upper-case code is accepted.
TEST(XaMJPGDecoder, OpenTakesOnlyXamj)
{
    for (const char* fourcc : {"H264", "MXPG", "xamj"}) {
        CXaMJPGDecoder decoder(1);
        const std::string record = xastream::MakeFormatRecord(fourcc, 320, 240, false);
        EXPECT_EQ(decoder.Open(reinterpret_cast<const uint8_t*>(record.data()), static_cast<int>(record.size())), 0);
    }
}

TEST(XaMJPGDecoder, OnlyTurnedSubFramesAreTurned)
{
    const auto& stream = GetTestStream(StreamKind::MjpegJ422);
    // Turned after the conversion to 4:2:0, as the decoder turns them.
    const auto turned = xatest::StreamMd5s(stream, "-vf format=yuv420p,hflip,vflip");
    DecoderRun run(NewDecoder(), "XAMJ", stream.width, stream.height);
    run.Start();
    // Several pictures in one payload, more pictures than stamps.
    std::string payload;
    // Even-indexed units are packed as turned and odd ones as plain key pictures, so the expected
    // list alternates ffmpeg's flipped MD5 with the plain one.
    for (size_t i = 0; i < stream.units.size(); ++i)
        payload += PackSubFrame(i % 2 == 0 ? kTurned : kKey, 40, stream.units[i].bytes);
    // There are two stamps for four pictures. The first picture takes 10, and each picture after
    // the stamps run out repeats the last one, 20.
    run.Push(payload, {10, 20});
    run.Finish();
    EXPECT_EQ(run.Md5s(), std::vector<std::string>({turned[0], stream.md5s[1], turned[2], stream.md5s[3]}));
    std::vector<uint32_t> stamps;
    for (const auto& picture : run.Pictures())
        stamps.push_back(picture.stamp);
    EXPECT_EQ(stamps, std::vector<uint32_t>({10, 20, 20, 20}));
}

TEST(XaMJPGDecoder, DontDecodeVideoStillCallsBackForEveryPicture)
{
    // The reader answers only DontDecodeVideo, with 1. It is installed just before DecoderRun
    // builds and opens the decoder and removed right after, so no later decoder sees it.
    SetDecoderRegistryReader([](const std::string& name, uint32_t& value) {
        value = 1;
        return name == "DontDecodeVideo";
    });
    const auto& stream = GetTestStream(StreamKind::MjpegJ420);
    DecoderRun run(NewDecoder(), "XAMJ", stream.width, stream.height);
    SetDecoderRegistryReader(nullptr);
    run.Start();
    run.PushUnits(stream.units, true);
    run.Finish();
    const auto pictures = run.Pictures();
    ASSERT_EQ(pictures.size(), stream.units.size());
    // 622080 is the I420 size of 720 x 576: 414720 luma bytes plus two 103680-byte chroma planes.
    // Each callback must get that many zero bytes whatever the stream's size, while GetVideoSize
    // still reports the stream's own size.
    const std::string zeros = xastream::Md5Hex(std::vector<uint8_t>(622080, 0).data(), 622080);
    for (const auto& picture : pictures) {
        EXPECT_EQ(picture.width, 720);
        EXPECT_EQ(picture.height, 576);
        EXPECT_EQ(picture.size, 622080);
        EXPECT_EQ(picture.md5, zeros);
    }
    int w = 0, h = 0;
    run.decoder().GetVideoSize(&w, &h);
    EXPECT_EQ(w, stream.width);
    EXPECT_EQ(h, stream.height);
}

TEST(XaMJPGDecoder, AudioIsDecodedEvenWhenSwitchedOffAndWhenEmpty)
{
    const auto& stream = GetTestStream(StreamKind::MjpegJ420);
    xatest::TempDir dir;
    const std::string aac = dir.File("tone.aac");
    // ffmpeg writes 0.3 s of an 8 kHz mono sine as ADTS AAC, so the later checks can expect one
    // channel at 8000 Hz.
    ASSERT_TRUE(xatest::RunFfmpeg("-f lavfi -i sine=frequency=300:sample_rate=8000:duration=0.3 -ac 1 -c:a aac -f adts " +
                                  xatest::ShellQuote(aac)));
    const std::string bytes = xatest::ReadFile(aac);
    DecoderRun run(NewDecoder(), "XAMJ", stream.width, stream.height);
    // Audio decoding is switched off, yet both AAC sub-frames below must still produce a delivery.
    run.decoder().SetDecodeAudio(false);
    run.Start();
    run.Push(PackSubFrame(kKey, 40, stream.units[0].bytes), {40});
    // The first ten bytes are no whole frame yet: 0 bytes, still delivered.
    run.Push(PackSubFrame(kKey, 40, stream.units[1].bytes) + PackSubFrame(kAacMono8k, 40, bytes.substr(0, 10)), {80});
    run.Push(PackSubFrame(kKey, 40, stream.units[2].bytes) + PackSubFrame(kAacMono8k, 40, bytes.substr(10)), {120});
    run.Finish();
    const auto audio = run.Audio();
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_TRUE(audio[0].bytes.empty());
    EXPECT_GT(audio[1].bytes.size(), 1000u);
    EXPECT_EQ(audio[1].channels, 1);
    EXPECT_EQ(audio[1].rate, 8000);
    EXPECT_EQ(audio[1].stamp, 0u); // the picture index has passed the stamps
}

TEST(XaMJPGDecoder, LateItemsAreDecodedAndNothingIsTrimmed)
{
    const auto& stream = GetTestStream(StreamKind::MjpegJ420);
    DecoderRun run(NewDecoder(), "XAMJ", stream.width, stream.height);
    // After the first delivery the clock jumps to 100000, past every stamp, so each later item is
    // late. PushUnits runs before Start, so every unit is already queued when decoding begins.
    run.onDelivery = [&run](const DecodedFrameInfo&) { run.clock = 100000; };
    run.PushUnits(stream.units, true);
    run.Start();
    run.Finish();
    EXPECT_EQ(run.Md5s(), stream.md5s);
}

TEST(XaMJPGDecoder, UnreadablePictureIsLoggedAndTheNextOneDecoded)
{
    xatest::TempDir dir;
    // Pointing XA_DATA_DIR at the temporary directory makes decerr.log land where the test reads
    // it.
    xatest::ScopedEnv dataDir("XA_DATA_DIR", dir.Path().string());
    const auto& stream = GetTestStream(StreamKind::MjpegJ420);
    DecoderRun run(NewDecoder(), "XAMJ", stream.width, stream.height);
    run.Start();
    run.Push(PackSubFrame(kKey, 40, "not a JPEG picture"), {40});
    run.Push(PackSubFrame(kKey, 40, stream.units[1].bytes), {80});
    run.Finish();
    EXPECT_EQ(run.Md5s(), std::vector<std::string>({stream.md5s[1]}));
    const std::string log = xatest::ReadFile(dir.File("decerr.log"));
    // The line must carry p_sz=18, the length of the pushed text, the time 40 it was pushed with,
    // and a hex dump that starts with the payload's first bytes.
    EXPECT_NE(log.find("] GetMJPEGPictureSize Error>>XaD:p_sz=18,p_type=1,time=40,f_rate=25000,bKey=1\n6E 6F 74 20 "),
              std::string::npos)
        << log;
}

} // namespace
}  // namespace xa_mjpg_decoder_test
