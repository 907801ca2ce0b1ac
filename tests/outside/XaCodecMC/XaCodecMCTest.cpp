// The codec library stand-in against ffmpeg: pictures equal ffmpeg's own
// yuv420p output, deinterlacing equals its pp=lb filter, audio equals its
// s16le output, and the C entry points keep their contracts on bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "outside/XaCodecMC/XaCodecMC.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"
#include "tools/streampack/AccessUnitReader.h"

namespace {

using xatest::ShellQuote;

// Video codec type given to CodecOpen. The tests expect it accepted with 1 as the first argument
// and refused with 2.
constexpr uint32_t kXam4 = 0x344D4158u;

// Bytes of a planar 4:2:0 picture: the full luma plane plus two chroma planes with width and
// height halved and rounded up. For example, 161x121 gives 19481 + 2 * 81 * 61 = 29363.
size_t I420Size(int w, int h)
{
    return static_cast<size_t>(w) * h + 2 * static_cast<size_t>((w + 1) / 2) * ((h + 1) / 2);
}

// Opens the video codec on construction and closes it on scope exit with the same first argument;
// a null handle is not closed.
struct VideoCodecHandle {
    XA_CODEC_HANDLE handle = CodecOpen(1, kXam4);
    ~VideoCodecHandle()
    {
        if (handle != nullptr)
            CodecClose(handle, 1);
    }
};

// Decodes every unit of the file, then drains the pictures the codec holds
// back, `passes` times in one session; MD5 of each picture.
std::vector<std::string> DecodeMd5s(const std::string& path, uint32_t codecType, int passes)
{
    xastream::StreamFile file;
    std::string error;
    // A failed read is only an EXPECT, so decoding goes on with whatever units were read.
    EXPECT_TRUE(xastream::ReadStreamFile(path, file, &error)) << error;
    VideoCodecHandle codec;
    EXPECT_EQ(CodecDecompressBegin(codec.handle, codecType, 0, 0), XA_CODEC_OK);
    std::vector<std::string> md5s;
    // The buffer starts at 16 bytes, smaller than any picture in these tests, so the first picture
    // returns the size the codec needs.
    std::vector<uint8_t> picture(16);
    // One call: a unit, or the end of the stream with no input. False when
    // no picture came.
    auto decode = [&](const uint8_t* input, int inputLength) {
        // length goes in as the buffer's capacity and comes back as the picture's size; w and h
        // come back with the picture.
        int length = static_cast<int>(picture.size());
        int w = 0, h = 0, flag = 1;
        const int rc = CodecDecompress(codec.handle, input, inputLength, picture.data(), &length, &w, &h, &flag);
        if (rc == XA_CODEC_E_BUFFER_TOO_SMALL) {
            // The first picture only tells the size it needs; it is lost.
            EXPECT_EQ(static_cast<size_t>(length), I420Size(w, h));
            // The buffer is grown once, and later pictures of the same size fit. Returning true
            // keeps a drain loop asking, since held pictures may still follow.
            picture.resize(static_cast<size_t>(length));
            return true;
        }
        // NO_PICTURE is the normal answer while the codec holds pictures back, and it is what ends
        // the drain loop.
        if (rc == XA_CODEC_E_NO_PICTURE)
            return false;
        EXPECT_EQ(rc, XA_CODEC_OK);
        // Any other error also ends the drain, so a failing codec cannot keep the loop running.
        if (rc != XA_CODEC_OK)
            return false;
        EXPECT_EQ(static_cast<size_t>(length), I420Size(w, h));
        md5s.push_back(xastream::Md5Hex(picture.data(), static_cast<size_t>(length)));
        return true;
    };
    // Each pass feeds every unit and then drains. With passes = 2, the second pass replays the
    // stream in the same session.
    for (int pass = 0; pass < passes; ++pass) {
        for (const auto& unit : file.units)
            decode(reinterpret_cast<const uint8_t*>(unit.bytes.data()), static_cast<int>(unit.bytes.size()));
        // Null input with length 0 marks the end of the stream; the calls repeat until no picture
        // is left.
        while (decode(nullptr, 0)) {
        }
    }
    // The session is ended once, after all passes.
    EXPECT_EQ(CodecDecompressEnd(codec.handle), XA_CODEC_OK);
    return md5s;
}

TEST(XaCodecMC, PicturesEqualFfmpegYuv420pOutput)
{
    struct Case {
        const char* name;
        const char* size;
        const char* encoder;
        uint32_t type;
    };
    // Each case gives a file name, a picture size, encoder options for 5 frames, and the codec
    // type the session begins with.
    const Case cases[] = {
        {"h264.h264", "176x144", "-c:v libx264 -bf 0 -g 4 -pix_fmt yuv420p -f h264", XA_CODEC_TYPE_H264},
        // Full-range JPEG pictures in 4:2:0 and 4:2:2, one of them of odd size:
        // converted to video-range 4:2:0 exactly as ffmpeg converts them.
        {"j420.mjpeg", "161x121", "-c:v mjpeg -pix_fmt yuvj420p -f mjpeg", XA_CODEC_TYPE_MJPEG},
        {"j422.mjpeg", "176x144", "-c:v mjpeg -pix_fmt yuvj422p -f mjpeg", XA_CODEC_TYPE_MJPEG},
        // B-frames: the codec holds the last pictures back until the stream
        // ends.
        {"bf3.h264", "176x144", "-c:v libx264 -bf 3 -pix_fmt yuv420p -f h264", XA_CODEC_TYPE_H264},
        {"bf3.hevc", "176x144", "-c:v libx265 -x265-params bframes=3:log-level=error -pix_fmt yuv420p -f hevc",
         XA_CODEC_TYPE_H265},
    };
    xatest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        ASSERT_EQ(xatest::MakeTestVideo(c.size, 5, c.encoder, path), 0);
        // The reference is ffmpeg's own decode of the same file, converted to yuv420p, one MD5 per
        // frame.
        const auto expected = xatest::FileFrameMd5s(path, "-pix_fmt yuv420p");
        ASSERT_EQ(expected.size(), 5u);
        // The first picture went to learning the buffer size; after the
        // drain the session takes the stream again from its start.
        const auto decoded = DecodeMd5s(path, c.type, 2);
        // Pass 1 yields frames 2 to 5, pass 2 all five, so 4 + 5 = 9 MD5s in that order.
        std::vector<std::string> wanted(expected.begin() + 1, expected.end());
        wanted.insert(wanted.end(), expected.begin(), expected.end());
        ASSERT_EQ(decoded.size(), 9u);
        EXPECT_EQ(decoded, wanted);
    }
}

TEST(XaCodecMC, EntryPointsRefuseBadHandlesSizesAndTypes)
{
    EXPECT_EQ(CodecOpen(1, 0x34363248u /* "H264" */), nullptr);
    EXPECT_EQ(CodecOpen(2, kXam4), nullptr);
    VideoCodecHandle codec;
    ASSERT_NE(codec.handle, nullptr);
    // 16385 is refused as a width while 16 passes below, so the limit lies between them.
    EXPECT_NE(CodecDecompressBegin(codec.handle, XA_CODEC_TYPE_H264, 16385, 16), XA_CODEC_OK);
    // Type 3 and the MXPEG type are both refused at Begin.
    EXPECT_NE(CodecDecompressBegin(codec.handle, 3, 16, 16), XA_CODEC_OK);
    EXPECT_NE(CodecDecompressBegin(codec.handle, XA_CODEC_TYPE_MXPEG, 16, 16), XA_CODEC_OK);
    // End and Decompress before any successful Begin report the state error.
    EXPECT_EQ(CodecDecompressEnd(codec.handle), XA_CODEC_E_STATE);
    int length = 0, w = 0, h = 0, flag = 1;
    const uint8_t junk[8] = {0, 0, 0, 1, 0x65, 1, 2, 3};
    EXPECT_EQ(CodecDecompress(codec.handle, junk, 8, nullptr, &length, &w, &h, &flag), XA_CODEC_E_STATE);
    ASSERT_EQ(CodecDecompressBegin(codec.handle, XA_CODEC_TYPE_H264, 16, 16), XA_CODEC_OK);
    // Null input with length 8, and a negative length, are argument errors rather than the end of
    // a stream.
    EXPECT_EQ(CodecDecompress(codec.handle, nullptr, 8, nullptr, &length, &w, &h, &flag), XA_CODEC_E_ARGUMENT);
    EXPECT_EQ(CodecDecompress(codec.handle, junk, -1, nullptr, &length, &w, &h, &flag), XA_CODEC_E_ARGUMENT);
    // The end of a stream that never began holds no picture.
    EXPECT_EQ(CodecDecompress(codec.handle, nullptr, 0, nullptr, &length, &w, &h, &flag), XA_CODEC_E_NO_PICTURE);
    EXPECT_EQ(CodecDecompressEnd(codec.handle), XA_CODEC_OK);
    // Begin refuses a null handle too.
    EXPECT_NE(CodecDecompressBegin(nullptr, XA_CODEC_TYPE_H264, 16, 16), XA_CODEC_OK);

    // The dedicated H.265 codec takes H.265 sessions only.
    XA_CODEC_HANDLE h265 = HiH265CodecOpen();
    ASSERT_NE(h265, nullptr);
    // After its own H.265 session ends, the same handle refuses an H.264 one.
    EXPECT_EQ(CodecDecompressBegin(h265, XA_CODEC_TYPE_H265, 320, 240), XA_CODEC_OK);
    EXPECT_EQ(CodecDecompressEnd(h265), XA_CODEC_OK);
    EXPECT_NE(CodecDecompressBegin(h265, XA_CODEC_TYPE_H264, 320, 240), XA_CODEC_OK);
    EXPECT_EQ(HiH265CodecClose(h265), XA_CODEC_OK);
}

TEST(XaCodecMC, DeinterlaceEqualsFfmpegLinearBlend)
{
    xatest::TempDir dir;
    const std::string path = dir.File("interlaced.h264");
    // +ildct+ilme codes the pictures interlaced and tff=1 top field first. -bf 0 keeps output in
    // input order, so picture i comes from unit i.
    const std::string encoder = "-c:v libx264 -bf 0 -flags +ildct+ilme -x264-params tff=1 -pix_fmt yuv420p -f h264";
    ASSERT_EQ(xatest::MakeTestVideo("176x144", 3, encoder, path), 0);
    // The reference is ffmpeg's linear-blend deinterlace (pp=lb), then conversion to yuv420p.
    const auto expected = xatest::FileFrameMd5s(path, "-vf pp=lb -pix_fmt yuv420p");
    ASSERT_EQ(expected.size(), 3u);

    xastream::StreamFile file;
    ASSERT_TRUE(xastream::ReadStreamFile(path, file, nullptr));
    VideoCodecHandle codec;
    ASSERT_EQ(CodecDecompressBegin(codec.handle, XA_CODEC_TYPE_H264, 176, 144), XA_CODEC_OK);
    XA_FILTER_HANDLE filter = DeinterlaceFilterOpen();
    ASSERT_NE(filter, nullptr);
    // The buffers are sized from the known 176x144 up front, so no call needs the size probe;
    // shown takes the filter's output of the same size.
    std::vector<uint8_t> decoded(I420Size(176, 144)), shown(decoded.size());
    for (size_t i = 0; i < file.units.size(); ++i) {
        int length = static_cast<int>(decoded.size()), w = 0, h = 0, flag = 1;
        const auto& unit = file.units[i].bytes;
        // Every unit must give a picture at once; a unit without one fails the test here.
        ASSERT_EQ(CodecDecompress(codec.handle, reinterpret_cast<const uint8_t*>(unit.data()),
                                  static_cast<int>(unit.size()), decoded.data(), &length, &w, &h, &flag),
                  XA_CODEC_OK);
        ASSERT_EQ(DeinterlaceFilterProcess(filter, decoded.data(), w, h, shown.data()), XA_CODEC_OK);
        EXPECT_EQ(xastream::Md5Hex(shown.data(), shown.size()), expected[i]) << "picture " << i;
    }
    // A zero width is refused by the filter.
    EXPECT_NE(DeinterlaceFilterProcess(filter, decoded.data(), 0, 144, shown.data()), XA_CODEC_OK);
    EXPECT_EQ(DeinterlaceFilterClose(filter), XA_CODEC_OK);
}

// Opens an audio codec of the given kind with 1 as the first argument, and closes it on scope exit
// unless the open failed.
struct AudioHandle {
    XA_AUDIO_HANDLE handle;
    explicit AudioHandle(int kind) : handle(AudioCodecOpen(1, kind)) {}
    ~AudioHandle()
    {
        if (handle != nullptr)
            AudioCodecClose(handle);
    }
};

std::string DecodeAudio(AudioHandle& codec, const std::vector<std::string>& chunks)
{
    std::string out;
    // One 64 KiB output buffer is reused for every chunk.
    std::vector<uint8_t> buffer(1 << 16);
    for (const auto& chunk : chunks) {
        int inLength = static_cast<int>(chunk.size());
        // outLength goes in as the capacity and comes back as the bytes written, which are
        // appended to out; extra is passed but not checked.
        int outLength = static_cast<int>(buffer.size());
        int extra = -1;
        EXPECT_EQ(AudioCodecDecompress(codec.handle, reinterpret_cast<const uint8_t*>(chunk.data()), &inLength,
                                       buffer.data(), &outLength, &extra),
                  XA_CODEC_OK);
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(outLength));
    }
    return out;
}

// Binary blocks compare by size and first difference, not by printing them.
void ExpectSameBytes(const std::string& actual, const std::string& expected)
{
    EXPECT_EQ(actual.size(), expected.size());
    // The four-iterator std::mismatch stops at the shorter end, so blocks of different lengths
    // compare without reading past either one.
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    EXPECT_TRUE(a == actual.end() && e == expected.end())
        << "first difference at byte " << (a - actual.begin());
}

// Cuts the bytes into pieces of the given size, the last one possibly shorter: 250 bytes at 120
// give 120, 120 and 10. Empty input gives no chunks.
std::vector<std::string> Chunks(const std::string& bytes, size_t size)
{
    std::vector<std::string> chunks;
    for (size_t at = 0; at < bytes.size(); at += size)
        chunks.push_back(bytes.substr(at, size));
    return chunks;
}

TEST(XaCodecMC, AudioEqualsFfmpegS16Output)
{
    struct Case {
        const char* name;
        const char* encoder;     // makes the file from a 8 kHz (or 16 kHz) tone
        int rate;
        int kind;
        std::vector<std::pair<const char*, uint32_t>> params;
        const char* oracleInput; // how ffmpeg reads the file back
        const char* demuxer;     // empty: fixed-size raw chunks
    };
    const Case cases[] = {
        {"tone.alaw", "-c:a pcm_alaw -f alaw", 8000, 5, {{"Type", 0}}, "-f alaw -ar 8000 -ac 1", ""},
        {"tone.ulaw", "-c:a pcm_mulaw -f mulaw", 8000, 5, {{"Type", 1}}, "-f mulaw -ar 8000 -ac 1", ""},
        {"tone.g726", "-c:a g726 -b:a 32k -f g726", 8000, 7, {{"Bitrate", 32}, {"BigEndian", 1}},
         "-f g726 -code_size 4 -ar 8000", ""},
        {"tone.g726le", "-c:a g726le -b:a 24k -f g726le", 8000, 7, {{"Bitrate", 24}, {"BigEndian", 0}},
         "-f g726le -code_size 3 -ar 8000", ""},
        {"tone.aac", "-c:a aac -b:a 48k -f adts", 16000, 1, {}, "-f aac", "aac"},
        // ADTS frames cut anywhere: a frame split over two inputs comes out
        // with the second.
        {"cut.aac", "-c:a aac -b:a 48k -f adts", 16000, 1, {}, "-f aac", ""},
    };
    xatest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        // Makes 0.5 s of a 440 Hz mono sine at the case's rate, encoded with the case's options.
        ASSERT_TRUE(xatest::RunFfmpeg("-f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(c.rate) +
                                      ":duration=0.5 -ac 1 " + c.encoder + " " + ShellQuote(path)));
        std::string expected;
        // ffmpeg's decode of the same file to raw s16le on its standard output is the expected
        // result.
        ASSERT_TRUE(xatest::RunFfmpeg(std::string(c.oracleInput) + " -i " + ShellQuote(path) + " -f s16le -", &expected));
        ASSERT_FALSE(expected.empty());

        std::vector<std::string> chunks;
        // A non-empty demuxer name reads the file as frames through the stream reader; otherwise
        // the raw file is cut into fixed chunks.
        if (*c.demuxer != '\0') {
            xastream::StreamFile file;
            ASSERT_TRUE(xastream::ReadStreamFile(path, file, nullptr, c.demuxer));
            // Two ADTS frames per chunk: the codec splits them itself.
            for (size_t i = 0; i < file.units.size(); i += 2)
                chunks.push_back(file.units[i].bytes + (i + 1 < file.units.size() ? file.units[i + 1].bytes : ""));
        } else {
            // 120 bytes hold whole samples at every G.726 rate (2 to 5 bits).
            chunks = Chunks(xatest::ReadFile(path), 120);
        }
        AudioHandle codec(c.kind);
        ASSERT_NE(codec.handle, nullptr);
        // Parameters are set before the session begins.
        for (const auto& [name, value] : c.params)
            ASSERT_EQ(AudioCodecSetParam(codec.handle, name, value), XA_CODEC_OK);
        ASSERT_EQ(AudioCodecDecompressBegin(codec.handle, 1, 16, c.rate), XA_CODEC_OK);
        // The decoded chunks are compared as one joined byte string against ffmpeg's output.
        ExpectSameBytes(DecodeAudio(codec, chunks), expected);
    }
}

TEST(XaCodecMC, AudioCodecReportsItsSettingsAndRefusesUnknownKinds)
{
    // Kind 13 and a first argument of 0 are refused at open.
    EXPECT_EQ(AudioCodecOpen(1, 13), nullptr);
    EXPECT_EQ(AudioCodecOpen(0, 5), nullptr);
    AudioHandle codec(7);
    ASSERT_NE(codec.handle, nullptr);
    ASSERT_EQ(AudioCodecSetParam(codec.handle, "Bitrate", 40), XA_CODEC_OK);
    ASSERT_EQ(AudioCodecSetParam(codec.handle, "BigEndian", 1), XA_CODEC_OK);
    // Bitrate is set a second time. The report below shows 24 and still two parameters, so a
    // repeated name replaces its value.
    ASSERT_EQ(AudioCodecSetParam(codec.handle, "Bitrate", 24), XA_CODEC_OK);
    ASSERT_EQ(AudioCodecDecompressBegin(codec.handle, 1, 16, 8000), XA_CODEC_OK);
    int kind = 0, bits = 0, rate = 0, format = 0, channels = 0, count = 0;
    ASSERT_EQ(AudioCodecGetInfo(codec.handle, &kind, &bits, &rate, &format, &channels), XA_CODEC_OK);
    EXPECT_EQ(std::vector<int>({kind, bits, rate, format, channels}), std::vector<int>({7, 16, 8000, 101, 1}));
    ASSERT_EQ(AudioCodecGetParamNum(codec.handle, &count), XA_CODEC_OK);
    ASSERT_EQ(count, 2);
    char name[256];
    uint32_t value = 0;
    ASSERT_EQ(AudioCodecGetParam(codec.handle, 0, name, &value), XA_CODEC_OK);
    EXPECT_STREQ(name, "Bitrate");
    EXPECT_EQ(value, 24u);
    // Index 2 lies past the two parameters and is refused.
    EXPECT_NE(AudioCodecGetParam(codec.handle, 2, name, &value), XA_CODEC_OK);

    // An output buffer that is too small reports the size it needs.
    const std::string silence(80, '\x55');
    int inLength = static_cast<int>(silence.size());
    uint8_t small[16];
    // A 16-byte output is offered for 80 input bytes.
    int outLength = sizeof small, extra = -1;
    EXPECT_EQ(AudioCodecDecompress(codec.handle, reinterpret_cast<const uint8_t*>(silence.data()), &inLength, small,
                                   &outLength, &extra),
              XA_CODEC_E_BUFFER_TOO_SMALL);
    // 640 bits / 3 gives 213 whole samples by integer division, at 2 bytes each: 426.
    EXPECT_EQ(outLength, 80 * 8 / 3 * 2); // 24 kbit/s: 3 bits per sample
}

} // namespace
