#pragma once
// A receiver of stream clients with the station's slot signatures: it logs
// every signal it gets, in order, with the client that sent it, and hashes
// every picture. FrameResolutionChanged and CodecChanged are connected
// directly by Watch, as the station does.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>

#include "agent/api/IStreamClient.h"

namespace xatest {

struct StreamEvent {
    enum Kind { Frame, Audio, Error, Resolution, Codec } kind = Frame;
    IStreamClient* client = nullptr;
    std::string md5;    // Frame: MD5 of the picture's bytes
    int width = 0;      // Frame, Resolution
    int height = 0;
    int value = 0;      // Error: the error type; Frame: the lens setting;
                        // Resolution: 1 when GetLastFrame answered from the slot
    std::string codec;  // Codec
    time64_t time = 0;  // Frame: the picture's time (0 for a picture shown again)
    bool start = false; // Frame: the start flag of the frame record
};

class StreamReceiver : public QObject {
    Q_OBJECT
public:
    // The slot signatures the station registers with.
    static const char* const kFrameSlot;
    static const char* const kAudioSlot;
    static const char* const kErrorSlot;

    void RegisterOn(IStreamClient* client);
    void Watch(IStreamClient* client);

    std::vector<StreamEvent> Events() const;
    // Pictures of one client (all clients with null).
    std::vector<StreamEvent> Frames(IStreamClient* client = nullptr) const;
    bool WaitFor(const std::function<bool(const std::vector<StreamEvent>&)>& done, int timeoutMs = 30000) const;
    bool WaitForFrames(size_t count, IStreamClient* client = nullptr) const;

    // Set once the test took the receiver off: pictures after it count late.
    std::atomic<bool> gone{false};
    std::atomic<int> late{0};

public slots:
    void OnVideoUpdated(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                        IPBPlayer::frameInfo info, IStreamClient* client);
    void OnAudioUpdated(time64_t time, char* data, int size, int bitsPerSample, int samplesPerSecond, int channels,
                        IStreamClient* client);
    void OnError(IStreamClient::ErrorType error, IStreamClient* client);
    void OnResolution(int width, int height, IStreamClient* client);
    void OnCodec(QString codec, IStreamClient* client);

private:
    void Add(StreamEvent event);

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<StreamEvent> m_events;
};

} // namespace xatest
