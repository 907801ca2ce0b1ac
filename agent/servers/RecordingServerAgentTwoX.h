#pragma once
// The recording-server agent of the 2.x and 3.x servers, which offer the
// recording SOAP service at "/api/RPC". It adds no state and no thread to
// CRecordingServerAgent: the base queues and dispatches every request, this
// class implements the protocol operations (and the bookmark and backup-size
// operations) as calls of the recording service.
//
// Every call goes through one CRecordingCallFrame: a context of its own
// (login credentials as HTTP Basic only, the agent core's reply and nesting
// limits, connect / receive / send time-outs of 15 s, or 2 s for the preset,
// patrol-status and patrol-settings reads), the endpoint
// "http://host:port/api/RPC", no SOAP action, the failure text of a failed
// call and the agent result code. Neither credentials nor request or reply
// bodies are ever written out.
//
// Source files: RecordingServerAgentTwoX.cpp (frame, construction, PTZ
// motion), RecordingServerAgentTwoXPtz.cpp (presets, patrols, auto pan, speed
// parameters, control lock); recording, relays, dates, status, fisheye,
// bookmarks and backup size live in their own RecordingServerAgentTwoX*.cpp.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "agent/rpc/SoapContextWrapper.h"
#include "agent/servers/ManagementCallFrame.h"
#include "agent/servers/RecordingServerAgent.h"

struct soap;

// Connect, receive and send time-outs and the reply cap of one recording call
// (15 / 15 / 15 and the core's reply cap unless stated).
using SRecordingCallTimeouts = SManagementCallTimeouts;

// What a recording call needs of the agent: host, port, credentials and the
// session id every request starts with.
using SRecordingCallTarget = SManagementCallTarget;

// One recording-service call: the context lives as long as the frame, and
// with it every request object created in it and every reply object.
//
//   CRecordingCallFrame frame = CallFrame();
//   np__getPtzPresetResponse reply;
//   const int code = frame.Call([&](soap* ctx, const char* endpoint) {
//       return soap_call_np__getPtzPreset(ctx, endpoint, nullptr, frame.SessionId(), RequestServerId(),
//                                         motor, &reply);
//   });
//   if (frame.Succeeded()) ... // copy out of `reply` before the frame goes
class CRecordingCallFrame {
public:
    CRecordingCallFrame(const SRecordingCallTarget& target, const SRecordingCallTimeouts& timeouts);
    CRecordingCallFrame(const CRecordingCallFrame&) = delete;
    CRecordingCallFrame& operator=(const CRecordingCallFrame&) = delete;

    // Null only when no context could be allocated.
    soap* Context() const { return m_wrapper.Context(); }
    const char* Endpoint() const { return m_endpoint.c_str(); }
    unsigned SessionId() const { return m_sessionId; }

    // Runs one stub as `stub(context, endpoint)`; a failed call writes
    // FormatSoapCallResult's text. Returns the agent result code: 1000, the
    // server's errorCode from the fault's errorData, else the gSOAP error (28
    // for a server that cannot be reached).
    template <class Stub>
    int Call(Stub&& stub)
    {
        if (!Context())
            return Finish(kNoContext);
        return Finish(stub(Context(), Endpoint()));
    }
    int Finish(int stubResult);

    // Whether the last call returned SOAP_OK.
    bool Succeeded() const { return m_succeeded; }

private:
    // SOAP_EOM: the context could not be allocated.
    static constexpr int kNoContext = 20;

    std::string m_endpoint;
    unsigned m_sessionId;
    xaagent::SoapContextWrapper m_wrapper;
    bool m_succeeded = false;
};

class CRecordingServerAgentTwoX : public CRecordingServerAgent {
public:
    // The speed level a continuous move or area zoom uses for a device that
    // has none yet; stored for it on first use.
    static constexpr int kDefaultPtzSpeedLevel = 50;
    // Time-outs of the three short reads (presets, patrol status, patrol
    // settings).
    static constexpr SRecordingCallTimeouts kShortReadTimeouts{2, 2, 2, xaagent::kSoapReplyBytes};

    CRecordingServerAgentTwoX() = default;
    ~CRecordingServerAgentTwoX() override;

    // ---- PTZ motion (RecordingServerAgentTwoX.cpp)
    void SendPtzJoystick(qulonglong deviceId, const SPTZCommandHeader& header, int x, int y, int z) override;
    void SendPtzMove(qulonglong deviceId, const SPTZCommandHeader& header, int pan, int tilt, int zoom,
                     int focus) override;
    void SendPtzStop(qulonglong deviceId, const SPTZCommandHeader& header, bool pan, bool tilt, bool zoom,
                     bool focus) override;
    void SendPtzAutoFocus(qulonglong deviceId, const SPTZCommandHeader& header) override;
    void SendPtzAreaZoom(qulonglong deviceId, const SPTZCommandHeader& header, int currentWidth, int currentHeight,
                         int left, int top, int right, int bottom) override;
    void SendPtzHome(qulonglong deviceId, const SPTZCommandHeader& header) override;

    // ---- Presets, patrols, auto pan, speed parameters, control lock
    //      (RecordingServerAgentTwoXPtz.cpp)
    void FetchPresets(qulonglong deviceId) override;
    void SendGotoPreset(qulonglong deviceId, const SPTZCommandHeader& header, int presetNo) override;
    void SendSetPreset(qulonglong deviceId, const SPTZCommandHeader& header, int presetNo,
                       const QString& presetName) override;
    void SendClearPreset(qulonglong deviceId, const SPTZCommandHeader& header, int presetNo) override;
    void FetchPatrolConstraints(qulonglong deviceId) override;
    void FetchPatrolStatus(qulonglong deviceId) override;
    void FetchPatrolSettings(qulonglong deviceId) override;
    void SendPatrolSettings(qulonglong deviceId, const SPatrolSettings* settings) override;
    void SendStartPatrol(qulonglong deviceId, const SPTZCommandHeader& header, uint patrolIndex) override;
    void SendStopPatrol(qulonglong deviceId, const SPTZCommandHeader& header) override;
    void SendStartAutoPan(qulonglong deviceId, const SPTZCommandHeader& header) override;
    void SendStopAutoPan(qulonglong deviceId, const SPTZCommandHeader& header) override;
    void FetchPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint streamProfileId) override;
    void SendPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint streamProfileId,
                               const QString& parameter) override;
    void SendPTZControlLock(qulonglong deviceId, bool lock) override;

    // ---- Recording, relays, recording dates, status, fisheye calibration,
    //      bookmarks and backup size: defined in their own
    //      RecordingServerAgentTwoX*.cpp files (not in the two above).
    void RefreshServerBasicStatus() override;
    void FetchRecordingDates(qulonglong serverId, qulonglong deviceId, const QDate& month,
                             int timeZoneOffsetMinutes) override;
    void SendRecordingControl(qulonglong deviceId, bool start) override;
    void SendOutputRelayControl(qulonglong deviceId, bool on) override;
    void FetchFisheyeCalibration(qulonglong deviceId) override;
    void FetchBookmarks() override;
    bool FetchDeviceStatus(const std::vector<qulonglong>& deviceIds,
                           std::vector<SDeviceStatusNode>& nodes) override;
    bool FetchStorageModuleStatus() override;
    int RequestBookmarks() override;
    int AddBookmark(const SBookmarkItem& bookmark, quint32& assignedId) override;
    int RemoveBookmark(const SBookmarkItem& bookmark) override;
    int ModifyBookmark(const SBookmarkItem& bookmark) override;
    std::vector<SBookmarkItem> GetCachedBookmarks(quint64 deviceId) override;
    quint64 QueryBackupDataSize(std::pair<quint64, quint64> camera, time64_t start, time64_t end,
                                int& resultCode) override;
    // ---- end of the block defined in the other files

protected:
    // Addressing. The id this agent writes into a request where the 2.x
    // servers expect `id` (the original server id as "serverId", the target
    // server id as the "server" of a device item, ...). The 2.x servers take
    // the ids as they are; a variant whose servers are reached through a
    // host server replaces them here. The bookmark requests do not use it.
    virtual qulonglong AddressedServerId(qulonglong id) { return id; }
    // Time-outs of the preset, patrol-status and patrol-settings reads.
    virtual SRecordingCallTimeouts ShortReadTimeouts() const { return kShortReadTimeouts; }

    // "serverId" of most requests: the original server id, addressed.
    qulonglong RequestServerId() { return AddressedServerId(GetOriginalServerId()); }
    // The "server" of a device item (PTZ motor, camera, relay): the target
    // server id, addressed.
    qulonglong DeviceItemServerId() { return AddressedServerId(GetTargetServerId()); }

    SRecordingCallTarget CallTarget();
    // A frame with the ordinary 15-second time-outs, or the given ones.
    CRecordingCallFrame CallFrame();
    CRecordingCallFrame CallFrame(const SRecordingCallTimeouts& timeouts);
};
