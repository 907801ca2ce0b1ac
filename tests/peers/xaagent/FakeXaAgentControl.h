#pragma once
// The scripted stand-in of the agent library: a shared library of the same
// name (libXaAgent.so) built on agent/api only, exporting GetXaAgentCore (the
// second build, in a folder of its own, lacks that export) and
// GetFakeXaAgentControl, through which a test scripts it: how its event
// dispatchers answer a login, which cameras and metadata devices its device
// manager holds, and what their stream clients deliver.
//
// The test loads the library by path (dlopen) and takes the control with
// dlsym; the objects the library hands out live until Reset or until the
// library is unloaded. Deliveries emit the stream client's signals on the
// calling thread, so the receivers' slots (attached as direct connections)
// have run when a delivery returns.
#include <QtGlobal>

#include <string>
#include <vector>

#include "agent/api/AgentTypes.h"
#include "agent/api/StreamProfile.h"

class ICameraAgent;
class IMetadataAgent;
class IStreamClient;

class IFakeXaAgentControl {
public:
    // How an event dispatcher's LogIn ends.
    enum LoginMode {
        kLoginAnswered = 0,      // LoggedIn(address, port), state logged in
        kLoginNeverAnswered = 1, // no signal; the state stays "logging in"
        kLoginError = 2,         // ErrorOccurred(address, port, code), state logged out
    };

    // The entry's state: everything made is deleted; login answered.
    virtual void Reset() = 0;

    // Every later LogIn; the signal is emitted on a thread of the library's
    // own after LogIn has returned. `errorCode` is the code of kLoginError.
    virtual void SetLoginMode(int mode, int errorCode) = 0;
    // LogIn calls seen since Reset, and the last one's address, port and user
    // (the password is not kept).
    virtual int LoginCount() const = 0;
    virtual std::string LastLoginAddress() const = 0;
    virtual int LastLoginPort() const = 0;
    virtual std::string LastLoginUser() const = 0;
    // Event dispatchers made and not yet released.
    virtual int LiveDispatcherCount() const = 0;

    // A camera of a recording server, found by the device manager's
    // GetDeviceAgent and GetDeviceAgentsOfServer. Its stream clients are made
    // per profile number on request.
    virtual ICameraAgent* AddCamera(quint64 serverId, quint64 deviceId, const std::string& name,
                                    const std::string& model, const std::vector<SStreamProfile>& profiles) = 0;
    // A recording server the device manager lists (GetRecordingServerAgents).
    virtual void AddRecordingServer(quint64 serverId) = 0;
    // A metadata device with (or without) a live metadata stream client.
    virtual IMetadataAgent* AddMetadataDevice(quint64 serverId, quint64 deviceId, bool withStreamClient) = 0;
    // A device the camera lists among its metadata devices (the device
    // manager's fourth association kind).
    virtual void AssociateMetadataDevice(ICameraAgent* camera, quint64 serverId, quint64 deviceId) = 0;
    // What the video client answers for the stream's properties.
    virtual void SetStreamProperties(IStreamClient* client, const std::string& codec, int width, int height,
                                     double bitsPerSecond, double framesPerSecond) = 0;

    // Receivers attached to the client (RegisterReceiver minus
    // UnregisterReceiver), and the audio switch the client was last given.
    virtual int ReceiverCount(IStreamClient* client) const = 0;
    virtual bool AudioEnabled(IStreamClient* client) const = 0;
    // UnregisterReceiver calls with wait true, and with wait false.
    virtual int WaitedDetachCount(IStreamClient* client) const = 0;
    virtual int UnwaitedDetachCount(IStreamClient* client) const = 0;

    // One FrameGot of `length` bytes (a copy of `bytes`) that claims the size.
    virtual void DeliverFrame(IStreamClient* client, time64_t time, const void* bytes, int length, int width,
                              int height) = 0;
    // Up to `count` FrameGot signals, each one whole I420 picture of the size
    // read in turn from a raw 4:2:0 file; the number delivered.
    virtual int DeliverFramesFromFile(IStreamClient* client, const std::string& path, int width, int height,
                                      int count) = 0;
    // One AudioGot.
    virtual void DeliverAudio(IStreamClient* client, time64_t time, const void* bytes, int length,
                              int bitsPerSample, int samplesPerSecond, int channels) = 0;
    // One ErrorOccurred with that error value.
    virtual void DeliverError(IStreamClient* client, int error) = 0;
    // One FrameGot of a metadata client: the text's bytes, width and height 0.
    virtual void DeliverMetadata(IStreamClient* client, time64_t time, const std::string& text) = 0;
    // Picture objects the library made and not yet deleted.
    virtual int LiveFrameObjects() const = 0;

    // Playback: the event dispatcher's playback controller manager gives
    // each widget a controller of its own that plays this recording (for
    // controllers made afterwards): a seek delivers, on a thread of the
    // controller, the media from the target on (pictures of `length` bytes
    // filled with the low byte of their time in milliseconds, audio blocks
    // 16-bit 8000 Hz mono), or a stream error when there is none.
    virtual void AddRecordedMedia(time64_t time, bool audio, bool key, int length) = 0;
    // Waits for every delivery of every controller so far.
    virtual void WaitForPlayback() = 0;
    // Controllers made, DetachAllStreams calls over all of them, and the
    // device manager's GetRecordingLogs calls and current log observers.
    virtual int PlaybackControllerCount() const = 0;
    virtual int PlaybackStopCount() const = 0;
    virtual int RecordingLogRequestCount() const = 0;
    virtual int LogObserverCount() const = 0;

protected:
    ~IFakeXaAgentControl() = default;
};

extern "C" IFakeXaAgentControl* GetFakeXaAgentControl();
using GetFakeXaAgentControlFunction = IFakeXaAgentControl* (*)();
