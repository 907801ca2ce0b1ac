#pragma once
// A stream client: one media session of one device with the streaming engine
// (live video with audio, live metadata, playback). The station sees every
// client through this interface only: it registers itself as a receiver, gets
// pictures, audio and errors as Qt signals, and asks for the picture size,
// codec, bit rate and frame rate.
//
// The class derives from QThread only to be the QObject that owns the
// signals; the thread is never started. The signals carry these types under
// these names (registered when the agent library loads, see
// RegisterAgentMetaTypes): "time64_t", "SysUtils::RefcntPointer",
// "IPBPlayer::frameInfo", "IStreamClient::ErrorType".
#include <string>

#include <QObject>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include "agent/api/AgentTypes.h"
#include "agent/api/ClientEngine.h"
#include "agent/api/RefcntPointer.h"

class IDeviceAgent;

class IStreamClient : public QThread {
    Q_OBJECT
public:
    // What went wrong with a session. The station reacts to all alike.
    enum ErrorType : qint32 {
        ErrorStreamLost = 1,      // the media broke or fell silent
        ErrorStreamFailed = 2,    // a playback stream could not go on
        ErrorConnectFailed = 3,   // the login or the connection was refused
        ErrorSessionRefused = 5,  // the server refused the stream
    };
    Q_ENUM(ErrorType)

    IStreamClient();
    ~IStreamClient() override;

    // Connects FrameGot, AudioGot and ErrorOccurred to the receiver's slots
    // given as SLOT() signatures (each may be null); the first receiver opens
    // the session. A null or already registered receiver changes nothing.
    virtual void RegisterReceiver(QObject* receiver, const char* frameSlot, const char* audioSlot,
                                  const char* errorSlot) = 0;
    // Removes the receiver and disconnects it; the last one closes the
    // session. With `wait`, no FrameGot or AudioGot reaches the receiver once
    // this returns (unless a callback outlasts the 5 s wait).
    virtual void UnregisterReceiver(QObject* receiver, bool wait) = 0;
    // FrameGot and AudioGot are not emitted from engine callbacks while paused.
    virtual void PauseSignals() = 0;
    virtual void ResumeSignals() = 0;
    // Closes the session and, while receivers remain, opens it again, keeping
    // the audio switch; with none left it stays closed. The close, the
    // check and the reopen hold the session lock, so a last receiver that
    // leaves meanwhile leaves no session open behind it.
    virtual void Reconnect() = 0;
    virtual bool HasReceivers() const = 0;

    // The owning device agent's identity.
    virtual std::string& GetHostAddress(std::string& address) const = 0;
    virtual int GetPort() const = 0;
    virtual quint64 GetOriginalServerId() const = 0;
    virtual quint64 GetParentId() const = 0;
    virtual quint64 GetDeviceId() const = 0;
    virtual int GetStreamProfileNumber() const = 0;
    virtual IDeviceAgent* GetDeviceAgent() const = 0;

    // Bits per second of the open session (0 without one); the station
    // divides it by 1000.
    virtual double GetBitrate() const = 0;
    // Frames per second of the open session (0 without one).
    virtual double GetFrameRate() const = 0;
    virtual int GetFrameWidth() const = 0;
    virtual int GetFrameHeight() const = 0;
    // "H264", "MPEG4", "MJPEG", "MxPEG", "H265", "G265" as the engine names it.
    virtual QString GetCodecName() const = 0;
    // Zeroes the frame and engine-event counters.
    virtual void ResetCounters() = 0;
    // Makes this session the player's audio session, or clears it.
    virtual void EnableAudio(bool enable) = 0;
    // Hands one value to the engine for this session; false without one.
    virtual bool SetSessionValue(int value) = 0;
    virtual bool IsAudioEnabled() const = 0;

signals:
    // Time, the frame (one reference for the receivers), its size in bytes,
    // width and height (0 for metadata), the frame record, the client.
    void FrameGot(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                  IPBPlayer::frameInfo info, IStreamClient* client);
    // Time, the audio bytes (valid until the client's next audio block),
    // their size, bits per sample, samples per second, channels, the client.
    void AudioGot(time64_t time, char* data, int size, int bitsPerSample, int samplesPerSecond, int channels,
                  IStreamClient* client);
    void ErrorOccurred(IStreamClient::ErrorType error, IStreamClient* client);
    void FrameResolutionChanged(int width, int height, IStreamClient* client);
    void CodecChanged(QString codec, IStreamClient* client);

public slots:
    // Each re-emits the signal of its name from this client: a client that
    // wraps others connects its inner clients' signals here.
    virtual void OnFrameGot(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                            IPBPlayer::frameInfo info, IStreamClient* client);
    virtual void OnAudioGot(time64_t time, char* data, int size, int bitsPerSample, int samplesPerSecond,
                            int channels, IStreamClient* client);
    virtual void OnErrorOccurred(IStreamClient::ErrorType error, IStreamClient* client);
    virtual void OnFrameResolutionChanged(int width, int height, IStreamClient* client);
    virtual void OnCodecChanged(QString codec, IStreamClient* client);
};

Q_DECLARE_METATYPE(SysUtils::RefcntPointer)
Q_DECLARE_METATYPE(IPBPlayer::frameInfo)
