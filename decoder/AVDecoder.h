#pragma once
// The decoder of one live stream: the live session pushes media payloads into
// its input queue from the receiver thread; the decoder's own thread takes
// them out one at a time, splits them into sub-frames, decompresses video and
// audio through the codec library and hands every picture or audio block to
// the decoder's callback. CXaDecoder (H.264, H.265, MPEG-4, MxPEG) and
// CXaMJPGDecoder (MJPEG) are the two decoders.
//
// Threads and locks: PushData and the option setters run on the session's
// threads, the decode loop on the decoder thread, which runs below the render
// thread (batch scheduling, a nice value 10 above its creator's, at most 19).
// The queue lock guards the queue; the pool lock (taken inside it) the pool;
// the codec binding has its own lock. The callback runs on the decoder thread with no decoder lock held.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/SubFrame.h"
#include "common/XaThread.h"
#include "decoder/InputDataQueue.h"
#include "decoder/XaAudioDecompressor.h"
#include "decoder/XaBufferPool.h"
#include "decoder/XaDecompressor.h"
#include "platform/Ticks.h"

// What the callback is told about a picture or an audio block: 16 words, all
// 0 but these.
struct DecodedFrameInfo {
    enum Word {
        kKind = 0,      // 1 picture, 0 audio
        kWidth = 2,     // pictures
        kHeight = 3,    // pictures
        kBits = 3,      // audio: bits per sample
        kFrameRate = 4, // pictures: 1000000 / time value (1/1000 frames per second)
        kStamp = 6,     // time stamp of the item's stamp list
    };
    uint32_t words[16] = {};

    void Clear() { *this = DecodedFrameInfo{}; }
};

// One callback per decoder: (channel context, data, size, info, channels,
// sample rate, user context). A picture is packed I420 in the decoder's
// picture buffer (channels and rate 0); audio is interleaved 16-bit PCM. The
// data is valid only during the call: the buffer is reused at once.
using DecodedFrameCallback = void (*)(int channel, const uint8_t* data, int size, const DecodedFrameInfo* info,
                                      int channels, int sampleRate, void* userContext);

// A decoded picture offered whole, before the callback: the receiver may swap
// `picture` (packed I420 of exactly the picture's size) for a buffer of its
// own of the same size, which the decoder then decodes into, and returns
// true; false leaves the picture to the callback. User context as the
// callback's.
using DecodedPictureTaker = bool (*)(int channel, std::vector<uint8_t>& picture, const DecodedFrameInfo& info,
                                     void* userContext);
// Called between items, before the next one is decoded, while only a few
// wait: the receiver may hold the decoder until its last picture has been
// shown, so that two pictures decoded back to back do not replace each other
// before the screen draws. User context as the callback's.
using DecodedPicturePacer = void (*)(int channel, void* userContext);

// What GetFrameInfo tells about a payload.
struct PayloadFrameInfo {
    uint32_t time = 0;
    bool isAudio = false;
    int count = 1;
};

class CAVDecoder : public CXaThread {
public:
    // Thread commands.
    static constexpr int kCommandStop = 2;
    static constexpr int kCommandDrain = 3;
    // More queued items than this with the gate on make the decoder wait for
    // the next key picture.
    static constexpr int kMaxQueuedItems = 384;
    // With more queued items than this the decoder is behind its stream and
    // goes straight on without asking the pacer.
    static constexpr int kMaxPacedBacklog = 2;

    ~CAVDecoder() override;

    // 1 when the decoder takes the stream described by the format record.
    virtual int Open(const uint8_t* format, int length) = 0;
    // Starts the thread (once) and begins the codec session; 0 before a
    // successful Open.
    virtual int Start() = 0;
    // 1 queued (or silently refused by the pool), 0 dropped by the key-frame
    // gate.
    virtual int PushData(const uint8_t* payload, int length, uint32_t key, const std::vector<uint32_t>& stamps,
                         bool deliver);
    virtual int Flush();
    // The end of a stream: the decoder thread decodes the items queued by
    // then, hands out the pictures the codec still holds back (a stream that
    // reorders its pictures keeps the last few until it ends), all through
    // the callback, and only then does Drain return. Afterwards the decoder
    // waits for a key picture. 1 drained; 0 without a started decoder.
    int Drain();
    // Stops the thread (waits up to 10 s) and ends the codec session.
    virtual int StopDecoding();
    // Closes and deletes the codec binding and the audio decompressor.
    virtual int Close();
    // Only "Interlace" (exact spelling) is an option.
    virtual int SetOption(const char* name, int value);
    virtual int SetCallback(DecodedFrameCallback callback, void* userContext);
    // Set before the decoder starts, beside SetCallback.
    void SetPictureTaker(DecodedPictureTaker taker) { m_taker = taker; }
    void SetPicturePacer(DecodedPicturePacer pacer) { m_pacer = pacer; }
    // The format record's size, then the size of the latest picture.
    virtual int GetVideoSize(int* width, int* height);
    // The first sub-frame's time value; audio only for type 8; count 1. 0
    // when the payload is shorter than a sub-frame header.
    virtual int GetFrameInfo(const uint8_t* payload, int length, PayloadFrameInfo* info);

    int GetSubFrameHeaderSize() const { return static_cast<int>(kSubFrameHeaderSize); }
    bool CountQueuedFrames(int* audio, int* video);
    // Sets the decoder's key-frame gate and the queue's lateness rule.
    void SetWaitForKeyFrame(bool on);
    void SetSkipKeyFrameWait(bool on) { m_skipKeyFrameWait = on; }
    void SetDecodeAudio(bool on) { m_decodeAudio = on; }
    void SetKeyFramesOnly(bool on) { m_keyFramesOnly = on; }
    int GetAverageFrameInterval();
    uint32_t GetQueueSpan();
    bool IsBuffering() const { return false; }
    bool IsFrameDue(uint32_t /*time*/) const { return true; }
    uint16_t GetSubFrameMarker() const { return kSubFrameMarker; }
    int GetQueueCount();
    uint32_t GetQueuedVideoTime(int* count);

    // The millisecond clock of arrivals and lateness (tests drive it).
    void SetTickSource(platform::TickSource clock);
    bool IsVideoDecodingOn() const { return m_decodeVideo; }

protected:
    CAVDecoder(int channel, const char* threadName, size_t pictureBufferSize);

    uint32_t Run() override;
    // The codec binding Open makes (tests put a spying codec behind it).
    virtual std::unique_ptr<CXaDecompressor> MakeBinding() { return std::make_unique<CXaDecompressor>(); }
    // Decodes one item taken from the queue; lateness is PeekHead's answer.
    virtual void DecodeItem(CInputDataInfo& item, int lateness) = 0;
    // Decoder thread, at the end of a stream: delivers the pictures the codec
    // holds back. A codec that holds none back needs nothing.
    virtual void DeliverHeldPictures() {}

    // Stops the thread before a subclass's members go away.
    void StopThread();
    // Decoder thread: takes the head of the queue into `item` and decodes
    // it; false when the queue is empty or there is no codec binding.
    bool DecodeNextItem(CInputDataInfo& item);
    // Start of both decoders: the session is begun before the thread can
    // take the first payload, so the first key picture is not lost to a
    // session not yet begun; then the thread runs (once).
    int BeginAndRun(int width, int height, uint32_t codecType);

    // Reads the next sub-frame of an item at `position`, stamps its marker and
    // checks that it fits; a sub-frame that runs past the payload is logged to
    // "decerr.log" and ends the walk.
    bool NextSubFrame(CInputDataInfo& item, size_t position, SubFrameHeader& header, const char* tag);

    struct AudioRules {
        bool honourDecodeAudio; // skip audio when decode audio is off
        bool deliverEmpty;      // call back also for 0 bytes of audio
    };
    void DecodeAudioSubFrame(const uint8_t* bytes, uint32_t size, uint32_t type, const CInputDataInfo& item,
                             size_t pictureIndex, AudioRules rules);

    void Deliver(const uint8_t* data, int size, const DecodedFrameInfo& info, int channels, int rate,
                 const CInputDataInfo& item);
    // Delivers the whole picture in the picture buffer: offered to the taker
    // first, else through the callback.
    void DeliverPicture(const DecodedFrameInfo& info, const CInputDataInfo& item);
    // After a decompression that succeeded: true when it gave a whole picture
    // of an accepted size that lies inside the picture buffer, the only kind
    // that is turned and delivered.
    bool IsWholePicture(int length, int width, int height) const;
    static DecodedFrameInfo PictureInfo(uint32_t width, uint32_t height, uint32_t rate, uint32_t stamp);
    // Stamp i of the item, else the last stamp, else 0.
    static uint32_t PictureStamp(const CInputDataInfo& item, size_t index);
    void RecordKeyFrameInterval(const CInputDataInfo& item);
    // Between items a buffer that came back by exchange is lent to the
    // program's picture buffer pool (decoder/PictureBufferPool.h) and
    // taken back, or made anew, before the next item.
    void TakeBackPictureBuffer();
    void LendPictureBuffer();

    const int m_channel;
    std::unique_ptr<CXaDecompressor> m_binding;
    std::vector<uint8_t> m_picture;
    DecodedFrameCallback m_callback = nullptr;
    DecodedPictureTaker m_taker = nullptr;
    DecodedPicturePacer m_pacer = nullptr;
    // Set where the codec needs its whole picture buffer kept (MxPEG): its
    // pictures are not handed over.
    bool m_keepPictureBuffer = false;
    // Decoder thread only: an exchange took place during the current item;
    // the size of the buffer lent to the pool (0: none lent).
    bool m_pictureExchanged = false;
    size_t m_lentPictureSize = 0;
    void* m_userContext = nullptr;
    std::atomic<int> m_interlace{0};
    // Read by the session's threads through GetVideoSize.
    std::atomic<int> m_videoWidth{0};
    std::atomic<int> m_videoHeight{0};

    CInputDataQueue m_queue;
    CXaBufferPool m_pool;

    std::atomic<bool> m_waitingForKeyFrame{true};
    std::atomic<bool> m_gateOn{true};
    std::atomic<bool> m_skipKeyFrameWait{false};
    std::atomic<bool> m_decodeAudio{true};
    std::atomic<bool> m_decodeVideo{true};
    std::atomic<bool> m_keyFramesOnly{false};
    // Last four distances between key pictures (stamp units); the thread
    // writes them, GetAverageFrameInterval reads them.
    std::atomic<uint32_t> m_keyIntervals[4] = {1000, 1000, 1000, 1000};
    bool m_haveLastKeyStamp = false;
    uint32_t m_lastKeyStamp = 0;
    int m_keyIntervalIndex = 0;

private:
    std::unique_ptr<CXaAudioDecompressor> m_audio;
    uint32_t m_audioType = 0;
    uint32_t m_audioChannels = 0;
    uint32_t m_audioBits = 0;
    uint32_t m_audioRate = 0;
};
