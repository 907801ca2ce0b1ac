// The video codec binding: which codec a session runs on, the MxPEG library
// and its checks, output buffers that are too small.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/I420Picture.h"
#include "decoder/XaAudioDecompressor.h"
#include "decoder/XaDecompressor.h"
#include "tests/station/video/VideoTestSupport.h"
#include "tests/station/video/fakes/FakeMxpegCodec.h"

namespace {

// The linked codec library with a recording front: which handle each session
// began on, and an H.265 codec that can be made to fail its probe.
struct CodecSpy {
    // Holds the handle from the most recent OpenH265 call, so Begin can tell whether a session
    // started on the dedicated H.265 codec or on another one.
    static inline XA_CODEC_HANDLE h265 = nullptr;
    // While set, Begin refuses the H.265 handle with XA_CODEC_E_UNSUPPORTED, before recording it
    // and without reaching the linked library.
    static inline bool failH265 = false;
    // Each Begin call that gets past the failure check is recorded here as its handle and type,
    // whether or not the linked codec then succeeds.
    static inline std::vector<std::pair<XA_CODEC_HANDLE, uint32_t>> begins;

    // Forwards to the linked library's H.265 open and remembers the handle, so Begin can recognise
    // it later.
    static XA_CODEC_HANDLE OpenH265()
    {
        h265 = LinkedXaCodec().hiH265CodecOpen();
        return h265;
    }
    static int Begin(XA_CODEC_HANDLE handle, uint32_t type, int w, int h)
    {
        if (failH265 && handle == h265)
            return XA_CODEC_E_UNSUPPORTED;
        begins.emplace_back(handle, type);
        return LinkedXaCodec().codecDecompressBegin(handle, type, w, h);
    }
    // Copies the linked entry table and swaps in only the open and begin hooks, so every other
    // call still reaches the real library.
    static XaCodecEntryPoints Entries()
    {
        XaCodecEntryPoints entries = LinkedXaCodec();
        entries.hiH265CodecOpen = &OpenH265;
        entries.codecDecompressBegin = &Begin;
        return entries;
    }
};

TEST(XaDecompressor, H265RunsOnTheGeneralCodecWhenItsOwnFailsTheProbe)
{
    // The first pass lets the H.265 probe succeed and the second makes it fail; both passes must
    // still decode the same H.265 unit.
    for (bool failProbe : {false, true}) {
        SCOPED_TRACE(failProbe);
        CodecSpy::failH265 = failProbe;
        CodecSpy::begins.clear();
        // Reassigned on each pass, so the decompressor is always built from the spy table with the
        // current failH265 setting.
        static XaCodecEntryPoints entries;
        entries = CodecSpy::Entries();
        CXaDecompressor decompressor(entries);
        ASSERT_TRUE(decompressor.Open());
        // The probe during Open goes through the spy's Begin, so a refused H.265 handle shows up
        // here as HasH265Codec being false.
        EXPECT_EQ(decompressor.HasH265Codec(), !failProbe);
        // Cleared again so that only the session's own Begin is counted, not the calls made by the
        // probe in Open.
        CodecSpy::begins.clear();
        ASSERT_TRUE(decompressor.Begin(176, 144, kCodecH265));
        ASSERT_EQ(CodecSpy::begins.size(), 1u);
        // A passing probe puts the session on the H.265 handle; a failing one puts it on some
        // other codec handle.
        EXPECT_EQ(CodecSpy::begins[0].first == CodecSpy::h265, !failProbe);

        // Either way the session decodes H.265.
        const auto& stream = xatest::GetTestStream(xatest::StreamKind::H265);
        std::vector<uint8_t> picture(GetI420BufferSize(176, 144));
        // length is in and out: it holds the buffer capacity on entry and the byte count on
        // return.
        int length = static_cast<int>(picture.size()), w = 0, h = 0, flag = 1;
        const auto& unit = stream.units[0].bytes;
        ASSERT_TRUE(decompressor.Decompress(reinterpret_cast<const uint8_t*>(unit.data()),
                                            static_cast<int>(unit.size()), 1, picture.data(), &length, &w, &h, &flag));
        EXPECT_EQ(xastream::Md5Hex(picture.data(), picture.size()), stream.md5s[0]);
        EXPECT_TRUE(decompressor.End());
        // A second End fails because no session is left to end.
        EXPECT_FALSE(decompressor.End());
    }
    // Resets the shared static so later tests get a spy that does not fail.
    CodecSpy::failH265 = false;
}

TEST(XaDecompressor, WithoutTheMxpegLibraryNothingIsDecoded)
{
    // With a library path that cannot be loaded, Open fails, and Begin and Decompress then refuse
    // as well.
    CXaDecompressor decompressor(LinkedXaCodec(), "no_such_mxpeg_library.dll");
    EXPECT_FALSE(decompressor.Open());
    EXPECT_FALSE(decompressor.Begin(176, 144, kCodecH264));
    int length = 16, w = 0, h = 0, flag = 1;
    uint8_t out[16];
    const uint8_t unit[4] = {0, 0, 1, 0x65};
    EXPECT_FALSE(decompressor.Decompress(unit, 4, 1, out, &length, &w, &h, &flag));
}

TEST(XaDecompressor, TooSmallOutputReportsTheSizeItNeeds)
{
    const auto& stream = xatest::GetTestStream(xatest::StreamKind::H264);
    CXaDecompressor decompressor;
    ASSERT_TRUE(decompressor.Open());
    // Begin is given zero dimensions, so the picture size comes from the stream; at 176x144 the
    // 100-byte buffer is too small.
    ASSERT_TRUE(decompressor.Begin(0, 0, kCodecH264));
    std::vector<uint8_t> picture(100);
    int length = static_cast<int>(picture.size()), w = 0, h = 0, flag = 1;
    const auto& key = stream.units[0].bytes;
    const auto* bytes = reinterpret_cast<const uint8_t*>(key.data());
    EXPECT_FALSE(decompressor.Decompress(bytes, static_cast<int>(key.size()), 1, picture.data(), &length, &w, &h, &flag));
    // On failure, length is overwritten with the byte count a 176x144 I420 picture needs.
    EXPECT_EQ(static_cast<size_t>(length), GetI420BufferSize(176, 144));

    // A buffer of that size takes the next picture.
    picture.resize(static_cast<size_t>(length));
    const auto& next = stream.units[1].bytes;
    // The second unit decodes into the resized buffer and matches the second checksum, so the
    // failed call did not break the session.
    ASSERT_TRUE(decompressor.Decompress(reinterpret_cast<const uint8_t*>(next.data()), static_cast<int>(next.size()), 1,
                                        picture.data(), &length, &w, &h, &flag));
    EXPECT_EQ(xastream::Md5Hex(picture.data(), picture.size()), stream.md5s[1]);
}

TEST(XaDecompressor, MxpegPicturesComeOutWithUBeforeV)
{
    const auto& stream = xatest::GetTestStream(xatest::StreamKind::MxpegKeys);
    CXaDecompressor decompressor;
    ASSERT_TRUE(decompressor.Open());
    ASSERT_TRUE(decompressor.Begin(2592, 1944, kCodecMxpeg));
    std::vector<uint8_t> picture(GetI420BufferSize(stream.width, stream.height));
    for (size_t i = 0; i < stream.units.size(); ++i) {
        int length = static_cast<int>(picture.size()), w = 0, h = 0, flag = 1;
        const auto& unit = stream.units[i].bytes;
        ASSERT_TRUE(decompressor.Decompress(reinterpret_cast<const uint8_t*>(unit.data()),
                                            static_cast<int>(unit.size()), 1, picture.data(), &length, &w, &h, &flag));
        // The reported size comes from the decoded picture and must equal the stream's own width
        // and height.
        EXPECT_EQ(w, stream.width);
        EXPECT_EQ(h, stream.height);
        EXPECT_EQ(xastream::Md5Hex(picture.data(), picture.size()), stream.md5s[i]) << "picture " << i;
    }
}

TEST(XaDecompressor, MxpegResultsAreCheckedBeforeTheyAreCopied)
{
    CXaDecompressor decompressor(LinkedXaCodec(), "xatest_mxpeg_fake.dll");
    ASSERT_TRUE(decompressor.Open());
    // Counts the fake library's object creations, so the test can show that Begin creates exactly
    // one.
    const int createdBefore = FakeMxpegCreations();
    ASSERT_TRUE(decompressor.Begin(80, 60, kCodecMxpeg));
    EXPECT_EQ(FakeMxpegCreations(), createdBefore + 1);

    // The fake always returns 64x48 pictures, even though Begin asked for 80x60, so every check
    // uses the 64x48 size.
    const size_t size = GetI420BufferSize(64, 48);
    // The 16 bytes past the picture are filled with 0xEE as a guard, to catch any write beyond the
    // picture.
    std::vector<uint8_t> picture(size + 16, 0xEE);
    // The first input byte selects the fake's behaviour, as the comment on each call below shows.
    auto decode = [&](char first, int capacity, int* length) {
        const uint8_t input[2] = {static_cast<uint8_t>(first), 0};
        *length = capacity;
        int w = 0, h = 0, flag = 1;
        return decompressor.Decompress(input, 2, 1, picture.data(), length, &w, &h, &flag);
    };
    int length = 0;
    ASSERT_TRUE(decode('P', static_cast<int>(picture.size()), &length));
    EXPECT_EQ(static_cast<size_t>(length), size);
    // In I420 the U plane starts after the 64*48 = 3072 luma bytes, and V follows the 32*24 = 768
    // U bytes at 3840.
    EXPECT_EQ(picture[64 * 48], 0xF0);             // U first
    EXPECT_EQ(picture[64 * 48 + 32 * 24], 0x80);   // then V
    EXPECT_EQ(picture[size], 0xEE);                // nothing beyond the picture

    // Refilled so the failing calls below can be shown to write nothing: picture[0] must stay
    // 0xEE.
    std::fill(picture.begin(), picture.end(), 0xEE);
    EXPECT_FALSE(decode('S', static_cast<int>(picture.size()), &length)); // data shorter than claimed
    EXPECT_FALSE(decode('H', static_cast<int>(picture.size()), &length)); // side above 16384
    EXPECT_FALSE(decode('P', 100, &length));                              // output too small
    // A refused output buffer still reports the size it needs, just as the H.264 path does.
    EXPECT_EQ(static_cast<size_t>(length), size);
    EXPECT_EQ(picture[0], 0xEE);

    // A fault inside the library restarts the session with a fresh object.
    EXPECT_FALSE(decode('T', static_cast<int>(picture.size()), &length));
    EXPECT_EQ(FakeMxpegCreations(), createdBefore + 2);
    // After the fault the decompressor has created a new library object and is still begun, so the
    // next 'P' decodes without a new Begin.
    EXPECT_TRUE(decompressor.IsBegun());
    EXPECT_TRUE(decode('P', static_cast<int>(picture.size()), &length));
    decompressor.Close();
    // Close releases every object the fake created, including the one replaced after the fault.
    EXPECT_EQ(FakeMxpegLiveObjects(), 0);
}

TEST(XaDecompressor, DeinterlacingNeedsFilterAndWorkBuffer)
{
    CXaDecompressor decompressor;
    ASSERT_TRUE(decompressor.Open());
    // Deinterlacing turns on only with a nonzero filter and true; setting either 0 or false turns
    // it off again.
    decompressor.SetDeinterlace(1000, true);
    EXPECT_TRUE(decompressor.IsDeinterlacing());
    decompressor.SetDeinterlace(0, true);
    EXPECT_FALSE(decompressor.IsDeinterlacing());
    decompressor.SetDeinterlace(1000, true);
    decompressor.SetDeinterlace(1000, false);
    EXPECT_FALSE(decompressor.IsDeinterlacing());
}

TEST(XaAudioDecompressor, TypeCodeComesBackFromTheOpenCodec)
{
    // Each type code is turned into kind, parameters and format, and must come back unchanged from
    // the opened codec after Begin.
    for (uint32_t type : {4112u, 0x4003u, 0x100Du}) {
        SCOPED_TRACE(type);
        AudioCodecParams d;
        AudioTypeToCodecParams(type, d);
        CXaAudioDecompressor audio(d.kind);
        ASSERT_TRUE(audio.IsOpen());
        for (const auto& p : d.params)
            ASSERT_TRUE(audio.SetParam(p.name, p.value));
        ASSERT_TRUE(audio.Begin(d.channels, d.bits, d.rate));
        EXPECT_EQ(audio.GetTypeCode(), type);
    }
    // A kind the library does not have leaves an object that fails.
    CXaAudioDecompressor none(13);
    EXPECT_FALSE(none.IsOpen());
    EXPECT_FALSE(none.Begin(1, 16, 8000));
    EXPECT_EQ(none.GetTypeCode(), 0u);
    std::vector<AudioCodecParam> params(2);
    // count starts at 5 and params at two entries, so the test can show that a failed GetParams
    // resets both to empty.
    int count = 5;
    EXPECT_FALSE(none.GetParams(params, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(params.empty());
}

} // namespace
