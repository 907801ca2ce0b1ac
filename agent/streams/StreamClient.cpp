#include "agent/streams/StreamClient.h"

#include <QByteArray>

namespace {

// A slot signature as SLOT() writes it: the method code followed by the
// signature. The signals are connected by their signatures the same way.
QByteArray SignalOf(const char* signature)
{
    return QByteArray("2") + signature;
}

constexpr const char* kFrameGotSignature =
    "FrameGot(time64_t,SysUtils::RefcntPointer,int,int,int,IPBPlayer::frameInfo,IStreamClient*)";
constexpr const char* kAudioGotSignature = "AudioGot(time64_t,char*,int,int,int,int,IStreamClient*)";
constexpr const char* kErrorOccurredSignature = "ErrorOccurred(IStreamClient::ErrorType,IStreamClient*)";

} // namespace

CStreamClient::CStreamClient(const SConnectSessionInfo& record) : m_session(record) {}

CStreamClient::~CStreamClient() = default;

void CStreamClient::PauseSignals()
{
    m_paused.store(true);
}

void CStreamClient::ResumeSignals()
{
    m_paused.store(false);
}

// The caller saw receivers before it asked, but the last one may have left
// since (its close ran before this lock, or waits behind it): reopening then
// would leave a session, with the server's login and its media, that no
// receiver ever closes. Whether to reopen is decided here, under the lock
// that AddReceiver and RemoveReceiver open and close under.
void CStreamClient::Reconnect()
{
    std::lock_guard session(m_sessionLock);
    const bool audio = IsAudioEnabled();
    Close();
    if (!HasReceivers())
        return;
    Open();
    if (audio)
        EnableAudio(true);
}

bool CStreamClient::HasReceivers() const
{
    std::lock_guard lock(m_receiverLock);
    return !m_receivers.isEmpty();
}

int CStreamClient::GetFrameWidth() const
{
    return m_width.load();
}

int CStreamClient::GetFrameHeight() const
{
    return m_height.load();
}

QString CStreamClient::GetCodecName() const
{
    std::lock_guard lock(m_codecLock);
    return m_codecName;
}

void CStreamClient::SetConnectSession(const SConnectSessionInfo& record)
{
    std::lock_guard session(m_sessionLock);
    m_session = record;
}

void CStreamClient::SetFrameSize(int width, int height)
{
    m_width.store(width);
    m_height.store(height);
}

void CStreamClient::SetCodecName(const QString& codec)
{
    std::lock_guard lock(m_codecLock);
    m_codecName = codec;
}

void CStreamClient::ZeroCounters()
{
    if (m_frameCount.load() != 0 || m_engineEventCount.load() != 0) {
        m_frameCount.store(0);
        m_engineEventCount.store(0);
    }
}

// The running count is raised before the pause is read, and a leaving
// receiver raises the pause before it reads the count: either the emission
// sees the pause, or the receiver sees the emission and waits for it.
void CStreamClient::EmitFrameGot(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                                 IPBPlayer::frameInfo info)
{
    m_frameEmitting.fetch_add(1);
    if (!IsPaused()) {
        emit FrameGot(time, frame, size, width, height, info, this);
        m_frameCount.fetch_add(1);
    }
    m_frameEmitting.fetch_sub(1);
}

void CStreamClient::EmitAudioGot(time64_t time, char* data, int size, int bitsPerSample, int samplesPerSecond,
                                 int channels)
{
    m_audioEmitting.fetch_add(1);
    if (!IsPaused())
        emit AudioGot(time, data, size, bitsPerSample, samplesPerSecond, channels, this);
    m_audioEmitting.fetch_sub(1);
}

void CStreamClient::SleepStep()
{
    QThread::msleep(100);
}

bool CStreamClient::WaitCallbacksIdle(int seconds)
{
    const int limit = seconds >= 1 ? seconds * 10 : 50;
    bool idle = true;
    for (std::atomic<int>* running : {&m_frameEmitting, &m_audioEmitting}) {
        int sleeps = 0;
        while (running->load() > 0) {
            if (sleeps > limit) {
                idle = false;
                break;
            }
            SleepStep();
            ++sleeps;
        }
    }
    return idle;
}

void CStreamClient::AddReceiver(QObject* receiver, const char* frameSlot, const char* audioSlot, const char* errorSlot,
                                Qt::ConnectionType errorConnection)
{
    if (receiver == nullptr)
        return;
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_receiverLock);
        if (m_receivers.contains(receiver))
            return;
        wasEmpty = m_receivers.isEmpty();
        m_receivers.append(receiver);
    }
    if (frameSlot != nullptr)
        connect(this, SignalOf(kFrameGotSignature).constData(), receiver, frameSlot, Qt::DirectConnection);
    if (audioSlot != nullptr)
        connect(this, SignalOf(kAudioGotSignature).constData(), receiver, audioSlot, Qt::DirectConnection);
    if (errorSlot != nullptr)
        connect(this, SignalOf(kErrorOccurredSignature).constData(), receiver, errorSlot, errorConnection);
    if (!wasEmpty)
        return;
    // A receiver that left meanwhile has closed nothing yet; open only while
    // someone still listens.
    std::lock_guard session(m_sessionLock);
    if (HasReceivers() && !IsSessionOpen())
        Open();
}

void CStreamClient::RemoveReceiver(QObject* receiver, bool wait)
{
    if (receiver == nullptr)
        return;
    bool nowEmpty = false;
    {
        std::lock_guard lock(m_receiverLock);
        m_receivers.removeOne(receiver);
        nowEmpty = m_receivers.isEmpty();
    }
    m_leaving.fetch_add(1);
    PauseSignals();
    if (wait)
        WaitCallbacksIdle(5);
    disconnect(this, nullptr, receiver, nullptr);
    ResumeSignals();
    m_leaving.fetch_sub(1);
    if (!nowEmpty)
        return;
    std::lock_guard session(m_sessionLock);
    if (!HasReceivers() && IsSessionOpen())
        Close();
}
