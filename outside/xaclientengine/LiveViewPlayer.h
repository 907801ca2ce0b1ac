#pragma once
// The live player of the streaming engine stand-in. Each session logs in over
// XASP to the server its record names, opens the stream the record describes
// with the station's live client and decoders, and hands every decoded
// picture (packed I420) and audio block to the caller's callbacks as counted
// engine objects. Each session runs on a thread of its own; pictures and
// audio come from the session's decoder thread. Live metadata sessions
// (type 3) come from the canned-data file (CannedScript.h).
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "agent/api/ClientEngine.h"

namespace xaengine {

// The stream URL a record becomes: "xasp://<host>/<stream path>" when the
// record names a path, else "xasp://<host>/live/<device id>", followed by
// "?profile=<n>" when the profile is not 0. Empty when the record is refused:
// an empty host, a port outside 1-65535, a session type other than 2, or a
// host or path with spaces or control characters.
std::string StreamUrlOf(const SConnectSessionInfo& record);

class LiveSession;
class MetadataSession;

class LiveViewPlayer final : public ILiveViewPlayer {
public:
    LiveViewPlayer();
    ~LiveViewPlayer() override;

    int Open(int* handle, const SConnectSessionInfo* record, EngineVideoCallback video, void* videoContext,
             EngineAudioCallback audio, void* audioContext, EngineMetadataCallback metadata, void* metadataContext,
             EngineStatusCallback status, void* statusContext, int reserved) override;
    void Close(int* handle) override;
    float GetBitrate(int handle) override;
    float GetFrameRate(int handle) override;
    void SetAudioSession(int handle) override;
    bool SetSessionValue(int handle, int value) override;
    bool IsAudioPlaying(int handle) override;
    void GetCodecName(int handle, char* buffer) override;

    // Of the stand-in itself: payloads of the session still waiting for its
    // decoder (0 without a session).
    int QueuedItems(int handle);

private:
    std::shared_ptr<LiveSession> Find(int handle);
    int OpenMetadata(int* handle, const SConnectSessionInfo& record, EngineMetadataCallback metadata,
                     void* metadataContext);
    // A video session on the record whose callbacks `setCallbacks` sets
    // before it starts; answers its handle (0: refused).
    int OpenVideo(int* handle, const SConnectSessionInfo& record,
                  const std::function<void(LiveSession&)>& setCallbacks);
    int NextHandle();

    std::mutex m_lock;
    std::map<int, std::shared_ptr<LiveSession>> m_sessions;
    std::map<int, std::shared_ptr<MetadataSession>> m_metadataSessions;
    int m_nextHandle = 1;
    std::atomic<int> m_audioSession{0};
};

} // namespace xaengine
