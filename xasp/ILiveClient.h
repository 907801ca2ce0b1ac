#pragma once
// The station's handle on one live session of one channel. The server client
// (IXASPClient::OpenLiveStream) makes it, the live view configures, connects,
// plays and polls it, and the server client's CloseLiveStream deletes it.
//
// Every operation runs on the caller's thread. The callbacks come from the
// decoder's thread; implementations guard their receiving side and their
// decoder each with a lock of its own, so the live view's periodic questions
// may come from another thread than its connect and disconnect commands.
#include <cstdint>
#include <string>
#include <vector>

// A decoded picture: planar 4:2:0 bytes (Y, then U, then V).
using LiveVideoCallback = void (*)(int channel, const uint8_t* picture, int width, int height, void* context);
// A decoded picture handed over whole (same layout, `picture` holds exactly
// its bytes): the receiver may swap `picture` for a buffer of its own of the
// same size and return true; false has the picture delivered through the
// video callback.
using LiveVideoTaker = bool (*)(int channel, std::vector<uint8_t>& picture, int width, int height, void* context);
// Called by the decoder thread before it decodes the next picture, while the
// decoder keeps up with its stream: the receiver may wait there until the
// channel's last picture has been drawn.
using LiveVideoPacer = void (*)(int channel, void* context);
// A decoded audio block.
using LiveAudioCallback = void (*)(int channel, const uint8_t* data, int length, int channels, int bitsPerSample,
                                   int sampleRate, void* context);

struct LiveVideoSize {
    int width = 0;
    int height = 0;
};

class ILiveClient {
public:
    // An implementation disconnects first.
    virtual ~ILiveClient() = default;

    // Makes the channel's decoder for the current stream format record and
    // hooks it to the callbacks; false when the decoder refuses the record.
    virtual bool CreateDecoder() = 0;
    // Session number of the server login, sent with the session requests.
    virtual void SetUserSessionNo(uint32_t sessionNo) = 0;
    // TCP port of the streaming server (XASP: 5150 unless set).
    virtual void SetPort(int port) = 0;
    // Channel 0..255: given to the decoder and passed back to both callbacks.
    virtual void SetChannelIndex(int channel) = 0;
    // A value the caller hands over and the client only keeps.
    virtual void SetOwnerData(int ownerData) = 0;
    virtual void SetCallbacks(LiveVideoCallback video, LiveAudioCallback audio, void* context) = 0;
    // Offered each picture before the video callback, with the callbacks'
    // context; a client that cannot hand pictures over ignores it.
    virtual void SetVideoTaker(LiveVideoTaker /*taker*/) {}
    // Asked between pictures, with the callbacks' context; a client whose
    // decoder cannot wait there ignores it.
    virtual void SetVideoPacer(LiveVideoPacer /*pacer*/) {}
    // Ends the session and releases the receiving side and the decoder; safe
    // when nothing is connected.
    virtual void Disconnect() = 0;
    // The station closes this session: from now on it hands over no picture
    // or sound, and an end of its media is no loss. Local only (no request
    // goes out), so the caller may clear the channel's picture right after;
    // Disconnect ends the session, later and on another thread.
    virtual void PrepareClose() {}
    // Prepares the session. 0 on success, 606 when the stream description
    // fails, otherwise the set-up's failure code.
    virtual int Connect(const std::string& url) = 0;
    // From another thread: a Connect or Play in progress fails at once (its
    // request connection is shut down; a connect still being made fails
    // within its set-up time-out), and the client sends no request after.
    // The live view cancels a connect whose channel is reset under it.
    virtual void CancelConnect() = 0;
    // Starts the decoder and the stream; connects again first when no session
    // exists.
    virtual bool Play() = 0;
    virtual bool Pause() = 0;
    // Tears the session down on the server and keeps the local objects.
    virtual bool Stop() = 0;
    virtual void Seek(uint32_t time) = 0;
    // True once for each loss the receiving side signals; reading clears it.
    virtual bool IsStreamLost() = 0;
    // The answer of the last CheckMedia.
    virtual bool HasMedia() = 0;
    // Whether any media (not only format records) arrived; remembered.
    virtual bool CheckMedia() = 0;
    // Stores both switches and tells the server.
    virtual bool EnableAudioVideo(bool audio, bool video) = 0;
    virtual bool EnableAudio(bool audio) = 0;
    // Connect time-out in milliseconds (3000 unless set).
    virtual void SetSetupTimeout(int milliseconds) = 0;
    // Client identity sent with the set-up.
    virtual void SetClientGUID(const std::string& guid) = 0;
    // 1 lets the decoder start without waiting for a key frame; answers
    // whether the value was 1.
    virtual bool SetSkipKeyFrameWait(int skip) = 0;
    // True while the receiving side is in its failed state.
    virtual bool IsReceiverFailed() = 0;
    // Payload bytes handed to the decoder since the session began.
    virtual uint32_t GetReceivedBytes() = 0;
    // Decoded video frames per second.
    virtual float GetFrameRate() = 0;
    // The decoder's queue span (newest minus oldest queued stamp); 0 without
    // a decoder.
    virtual int GetDecoderQueueCount() = 0;
    // False without a decoder.
    virtual bool IsDecoderBuffering() = 0;
    // True without a decoder.
    virtual bool IsFrameDue(int time) = 0;
    // Size of the last decoded picture.
    virtual LiveVideoSize GetVideoSize() = 0;
    // Codec name of the stream format record ("" for an unknown code).
    virtual void GetCodecName(std::string& name) = 0;
    // New bit rate in kbit/s from the bytes received since the previous call.
    virtual float UpdateBitrate(uint32_t elapsedMs) = 0;
    // Last computed bit rate in kbit/s; 0 without a session.
    virtual float GetBitrate() = 0;
    // Copies the smaller of the record size and `size` bytes.
    virtual void CopyFormatRecord(void* destination, uint32_t size) = 0;
    // Size of the stored stream format record (0 before a description came).
    virtual int GetFormatRecordSize() = 0;
    // The scramble type offered with the set-up (1 unless set).
    virtual void SetStreamEncryptType(int type) = 0;
};

// The live view answers, for the context it registered with SetCallbacks,
// whether its slot for `channel` still holds `client`. Live clients drop
// pictures of a channel that the live view has meanwhile given to another
// client. Without a check installed every picture is delivered.
using LiveClientHolderCheck = bool (*)(void* context, int channel, const ILiveClient* client);

// Installs the check for the whole process (the live view does so once at
// start-up) and returns the previous one; null removes it.
LiveClientHolderCheck SetLiveClientHolderCheck(LiveClientHolderCheck check);
LiveClientHolderCheck GetLiveClientHolderCheck();
