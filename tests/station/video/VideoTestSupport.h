#pragma once
// Test streams of the video tests, made once per test program by ffmpeg into
// a temporary folder, with ffmpeg's own per-picture MD5s as the oracle.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "decoder/AVDecoder.h"
#include "tools/streampack/AccessUnitReader.h"

namespace xatest {

enum class StreamKind {
    H264,           // 176x144, no B-frames, a key picture every 4
    H265,           // 176x144, no B-frames, parameter sets at every key picture
    Mpeg4,          // 176x144 MPEG-4 part 2
    MjpegJ420,      // 161x121 full-range 4:2:0 JPEG pictures (odd size)
    MjpegJ422,      // 176x144 full-range 4:2:2 JPEG pictures
    H264Interlaced, // 176x144 interlaced (field-coded) H.264
    H264Small,      // 128x96 H.264, for size changes
    MxpegKeys,      // 176x144 full-range 4:2:0 JPEG pictures: MxPEG key pictures
    H264Cropped,    // 168x100 H.264 (coded 176x112, cropped), a key picture every 4
    H264Reordered,  // 176x144 H.264 with up to 3 B-frames in a row: pictures come out late
    H265Reordered,  // 176x144 H.265 with up to 3 B-frames in a row
};

struct TestStream {
    std::string path;
    std::string fourcc; // of the stream format record
    int width = 0;
    int height = 0;
    std::vector<xastream::AccessUnit> units;
    // ffmpeg -pix_fmt yuv420p -f framemd5 of the file, one per picture.
    std::vector<std::string> md5s;
};

const TestStream& GetTestStream(StreamKind kind);

// MD5s of `ffmpeg -i <stream> <filters> -pix_fmt yuv420p -f framemd5`.
std::vector<std::string> StreamMd5s(const TestStream& stream, const std::string& filters);

struct DeliveredPicture {
    std::string md5;
    int width = 0;
    int height = 0;
    int size = 0;
    uint32_t stamp = 0;
    uint32_t rate = 0;
    bool handedOver = false; // taken by exchange rather than through the callback
    size_t capacity = 0;     // of the buffer taken by exchange
};

struct DeliveredAudio {
    std::string bytes;
    int channels = 0;
    int rate = 0;
    uint32_t bits = 0;
    uint32_t stamp = 0;
};

// One decoder driven as the live session drives it, collecting what its
// callback delivers. The clock stands still unless a test moves it, so no item
// is late by accident on a slow machine.
class DecoderRun {
public:
    // Opens the decoder with a format record of this FOURCC and size; check
    // opened() before use.
    DecoderRun(std::unique_ptr<CAVDecoder> decoder, const std::string& fourcc, int width, int height,
               bool interlace = false);
    ~DecoderRun();

    bool opened() const { return m_opened; }
    CAVDecoder& decoder() { return *m_decoder; }
    void Start() { m_decoder->Start(); }
    int Push(const std::string& payload, const std::vector<uint32_t>& stamps);
    // Pushes one payload per unit with stamps 40, 80, ... (key units typed 1).
    void PushUnits(const std::vector<xastream::AccessUnit>& units, bool allKeys = false);
    // Waits until the queue is empty, then stops the thread (which finishes
    // the item in hand) and closes the decoder.
    void Finish();

    // Before Start: pictures are offered for exchange; `take(n)` decides for
    // the n-th offer whether to take it (swapping in a buffer of 0xEE bytes of
    // the same size) or leave it to the callback.
    void TakePictures(std::function<bool(int)> take);
    // Before Start: `giveBack(n)` decides for the n-th offer taken whether a
    // buffer goes back; without one the decoder's buffer is left empty, as
    // the preview's store leaves it while the picture it replaces is shown.
    std::function<bool(int)> giveBack;

    // Called on the decoder thread for every delivery, before it is recorded.
    std::function<void(const DecodedFrameInfo&)> onDelivery;
    // Before Start: the decoder's pacer, on the decoder thread.
    std::function<void()> onPace;
    std::atomic<uint32_t> clock{0};

    std::vector<DeliveredPicture> Pictures();
    std::vector<DeliveredAudio> Audio();
    std::vector<std::string> Md5s();

private:
    static void OnFrame(int channel, const uint8_t* data, int size, const DecodedFrameInfo* info, int channels,
                        int rate, void* context);
    static bool OnTake(int channel, std::vector<uint8_t>& picture, const DecodedFrameInfo& info, void* context);
    static void OnPace(int channel, void* context);
    void Record(const uint8_t* data, int size, const DecodedFrameInfo& info, bool handedOver, size_t capacity = 0);

    std::unique_ptr<CAVDecoder> m_decoder;
    std::function<bool(int)> m_take;
    int m_offers = 0;
    bool m_opened = false;
    bool m_finished = false;
    uint32_t m_nextStamp = 0;
    std::mutex m_mutex;
    std::vector<DeliveredPicture> m_pictures;
    std::vector<DeliveredAudio> m_audio;
};

} // namespace xatest
