// The talk-audio encoder over the codec library, with ffmpeg as the oracle:
// its G.711 encoders and G.726 encoder must give the same bytes, and its
// G.726 decoder must give back audio close to the input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "agent/core/AudioEncoder.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

namespace {

using xatest::ShellQuote;

// 1.3 s of a 440 Hz tone over a quieter 1 kHz one, made by ffmpeg.
std::string MakePcm(const xatest::TempDir& dir)
{
    const std::string file = dir.File("in.raw");
    EXPECT_TRUE(xatest::RunFfmpeg("-f lavfi -i \"aevalsrc=0.4*sin(2*PI*440*t)+0.1*sin(2*PI*1000*t):s=8000:d=1.3\" "
                                  "-f s16le -ac 1 -ar 8000 " +
                                  ShellQuote(file)));
    return xatest::ReadFile(file);
}

std::string Encode(CAudioEncoder& encoder, const std::string& pcm, int number, size_t chunk)
{
    std::string out;
    for (size_t at = 0; at < pcm.size(); at += chunk) {
        const std::string piece = pcm.substr(at, chunk);
        std::vector<unsigned char> buffer(piece.size() + 16);
        int bytes = static_cast<int>(buffer.size());
        EXPECT_TRUE(encoder.Encode(reinterpret_cast<const unsigned char*>(piece.data()),
                                   static_cast<int>(piece.size()), buffer.data(), &bytes, number));
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(bytes));
    }
    return out;
}

int RunCtl(const std::string& arguments, const std::string& input, const std::string& output)
{
    return xatest::RunCommand(std::string(XA_AGENTCTL) + " audio-encode " + arguments + " < " + ShellQuote(input) +
                              " > " + ShellQuote(output) + " 2>/dev/null");
}

TEST(AudioEncoder, EncodersMatchFfmpegWhateverTheBufferSize)
{
    xatest::TempDir dir;
    const std::string pcm = MakePcm(dir);
    ASSERT_EQ(pcm.size(), 2u * 10400);
    const std::string input = dir.File("in.raw");
    struct Case {
        int encoder;
        const char* ffmpegOutput;
    };
    // G.726 keeps its state from one buffer to the next, so any cut of the
    // stream gives ffmpeg's bytes of the whole.
    const Case cases[] = {{0, "-f mulaw"}, {1, "-f alaw"}, {2, "-c:a g726 -b:a 16k -f g726"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoder);
        const std::string reference = dir.File("ref" + std::to_string(c.encoder));
        ASSERT_TRUE(xatest::RunFfmpeg("-f s16le -ar 8000 -ac 1 -i " + ShellQuote(input) + " " + c.ffmpegOutput + " " +
                                      ShellQuote(reference)));
        const std::string expected = xatest::ReadFile(reference);
        ASSERT_FALSE(expected.empty());
        for (const size_t chunk : {pcm.size(), size_t{320}, size_t{322}, size_t{6}}) {
            SCOPED_TRACE(chunk);
            CAudioEncoder encoder;
            EXPECT_EQ(Encode(encoder, pcm, c.encoder, chunk), expected);
        }
        const std::string out = dir.File("ctl" + std::to_string(c.encoder));
        EXPECT_EQ(RunCtl("--encoder " + std::to_string(c.encoder), input, out), 0);
        EXPECT_EQ(xatest::ReadFile(out), expected);
    }
}

TEST(AudioEncoder, G726DecodedByFfmpegIsCloseToTheInput)
{
    xatest::TempDir dir;
    const std::string pcm = MakePcm(dir);
    const std::string encoded = dir.File("talk.g726");
    ASSERT_EQ(RunCtl("--encoder 2", dir.File("in.raw"), encoded), 0);
    EXPECT_EQ(xatest::ReadFile(encoded).size(), pcm.size() / 2 / 4);
    const std::string decoded = dir.File("back.raw");
    ASSERT_TRUE(xatest::RunFfmpeg("-f g726 -code_size 2 -ar 8000 -i " + ShellQuote(encoded) +
                                  " -f s16le -ac 1 " + ShellQuote(decoded)));
    const std::string back = xatest::ReadFile(decoded);
    ASSERT_EQ(back.size(), pcm.size());
    // Signal-to-noise after the codec's settling time (the first 100 ms).
    double signal = 0, noise = 0;
    for (size_t i = 800; i < pcm.size() / 2; ++i) {
        int16_t a = 0, b = 0;
        std::memcpy(&a, pcm.data() + 2 * i, 2);
        std::memcpy(&b, back.data() + 2 * i, 2);
        signal += double(a) * a;
        noise += double(a - b) * (a - b);
    }
    EXPECT_GT(10 * std::log10(signal / noise), 6.0);
}

TEST(AudioEncoder, RefusesUnknownEncodersAndFailuresOfTheLibrary)
{
    CAudioEncoder encoder;
    const unsigned char pcm[8] = {};
    unsigned char out[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
    for (const int number : {3, -1}) {
        int bytes = 8;
        EXPECT_FALSE(encoder.Encode(pcm, 8, out, &bytes, number)) << number;
        EXPECT_EQ(bytes, 8);
        EXPECT_EQ(out[0], 0x55);
    }
    // Too little room: the library's non-zero result.
    int bytes = 2;
    EXPECT_FALSE(encoder.Encode(pcm, 8, out, &bytes, 0));
    bytes = 8;
    EXPECT_TRUE(encoder.Encode(pcm, 8, out, &bytes, 0));
    EXPECT_EQ(bytes, 4);

    // Without the library every encoder fails, nothing is called.
    CAudioEncoder missing("NoSuchAudioCodec");
    bytes = 8;
    EXPECT_FALSE(missing.Encode(pcm, 8, out, &bytes, 0));

    xatest::TempDir dir;
    xatest::WriteFile(dir.File("in.raw"), std::string(320, '\0'));
    for (const char* number : {"3", "-1"})
        EXPECT_EQ(RunCtl(std::string("--encoder ") + number, dir.File("in.raw"), dir.File("out")), 1) << number;
    EXPECT_EQ(RunCtl("--encoder x", dir.File("in.raw"), dir.File("out")), 64);
    // Audio that cannot be read (a folder) fails.
    EXPECT_EQ(RunCtl("--encoder 0", dir.Path().string(), dir.File("out")), 1);
}

} // namespace
