#pragma once
// The common part of every stream client: the session's connect record, the
// receiver list, the picture size and codec name, two counters, and the
// guards that let a receiver leave while engine callbacks run.
//
// Engine callbacks (and with them every directly connected receiver slot)
// run on the engine's threads; registration and removal come from the
// station's threads and, for a bridged profile switch, from an engine
// thread. The receiver list is therefore locked; no lock is held while a
// signal is emitted. Lock order: session lock, then receiver lock.
#include <atomic>
#include <mutex>

#include <QList>
#include <QString>

#include "agent/api/ConnectSessionInfo.h"
#include "agent/api/IStreamClient.h"

class CStreamClient : public virtual IStreamClient {
public:
    explicit CStreamClient(const SConnectSessionInfo& record);
    ~CStreamClient() override;

    void PauseSignals() override;
    void ResumeSignals() override;
    void Reconnect() override;
    bool HasReceivers() const override;
    int GetFrameWidth() const override;
    int GetFrameHeight() const override;
    QString GetCodecName() const override;
    void EnableAudio(bool) override {}
    bool SetSessionValue(int) override { return false; }
    bool IsAudioEnabled() const override { return false; }

    // Replaces the held record with a copy.
    virtual void SetConnectSession(const SConnectSessionInfo& record);
    // Opens and closes the engine session (each concrete client).
    virtual void Open() = 0;
    virtual void Close() = 0;
    // Emits FrameGot (one more reference of the frame, a copy of the record)
    // unless paused or a receiver is leaving, then counts the frame.
    virtual void EmitFrameGot(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                              IPBPlayer::frameInfo info);
    // The same for AudioGot, without a counter.
    virtual void EmitAudioGot(time64_t time, char* data, int size, int bitsPerSample, int samplesPerSecond,
                              int channels);
    // Waits in 100 ms steps until no FrameGot and no AudioGot emission runs:
    // up to seconds x 10 steps per kind (50 for less than a second). False
    // when either wait ran out.
    virtual bool WaitCallbacksIdle(int seconds);

    int GetFrameCount() const { return m_frameCount.load(); }
    int GetEngineEventCount() const { return m_engineEventCount.load(); }

protected:
    // The receiver protocol. Register: a null or listed receiver changes
    // nothing; the listed receiver's signals are connected (FrameGot and
    // AudioGot directly, ErrorOccurred with `errorConnection`); the first
    // receiver opens the session. Unregister: the receiver leaves the list,
    // running emissions are awaited (with `wait`), its connections go, and
    // the last receiver closes the session.
    void AddReceiver(QObject* receiver, const char* frameSlot, const char* audioSlot, const char* errorSlot,
                     Qt::ConnectionType errorConnection);
    void RemoveReceiver(QObject* receiver, bool wait);
    // Whether the engine session is open (the concrete client knows).
    virtual bool IsSessionOpen() const = 0;
    // One 100 ms step of WaitCallbacksIdle.
    virtual void SleepStep();

    // Picture size and codec as last reported by the engine.
    void SetFrameSize(int width, int height);
    void SetCodecName(const QString& codec);
    void CountEngineEvent() { m_engineEventCount.fetch_add(1); }
    void ZeroCounters();
    bool IsPaused() const { return m_paused.load() || m_leaving.load() > 0; }

    // Serialises Open, Close and Reconnect of this client.
    mutable std::recursive_mutex m_sessionLock;
    // The held connect record; written under the session lock.
    SConnectSessionInfo m_session;
    int32_t m_lastFrameSize = 0;

private:
    mutable std::mutex m_receiverLock;
    QList<QObject*> m_receivers;
    std::atomic<bool> m_paused{false};
    // Receivers in the middle of leaving: emissions stop while any is.
    std::atomic<int> m_leaving{0};
    // Emissions running now, per kind.
    std::atomic<int> m_frameEmitting{0};
    std::atomic<int> m_audioEmitting{0};
    std::atomic<int> m_width{0};
    std::atomic<int> m_height{0};
    std::atomic<int> m_engineEventCount{0};
    std::atomic<int> m_frameCount{0};
    mutable std::mutex m_codecLock;
    QString m_codecName;
};
