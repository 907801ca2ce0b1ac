/*
 * Runs the media receiver's thread. Each turn checks for the stop command, then polls the
 * connection and reads one framed message through a 64 KiB buffer. It counts the message's bytes,
 * passes the message to the data callback and acknowledges the first one. A thrown code marks the
 * receiver failed, and the loop then only waits for its stop command.
 */
#include "xasp/XASPReceiver.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "common/GridText.h"
#include "common/SocketError.h"
#include "xasp/LittleEndian.h"
#include "xasp/XaspLog.h"

namespace {

// While failed the loop only waits for its stop command.
constexpr uint32_t kFailedIdleMs = 20;

} // namespace

CXASPReceiver::ReceiveBuffer::ReceiveBuffer(CSocketHelper& socket, int waitMs)
    : m_socket(socket), m_waitMs(waitMs), m_bytes(kCapacity)
{
}

void CXASPReceiver::ReceiveBuffer::ReadExact(uint8_t* buffer, int length)
{
    for (;;) {
        // m_next to m_end are the unread bytes: with 10 held and 25 wanted, the 10 are copied and
        // the other 15 come from the next receive.
        const int taken = std::min(length, m_end - m_next);
        if (taken > 0) {
            std::memcpy(buffer, m_bytes.data() + m_next, static_cast<size_t>(taken));
            m_next += taken;
            buffer += taken;
            length -= taken;
        }
        if (length <= 0)
            return;
        // Empty now. A payload as large as the buffer goes straight to its
        // place, without a copy through here.
        m_next = m_end = 0;
        // With kCapacity 65536, a 70000-byte remainder is read straight into the caller's buffer.
        if (length >= kCapacity) {
            m_socket.RecvExact(buffer, length, m_waitMs);
            return;
        }
        m_end = m_socket.RecvSome(m_bytes.data(), kCapacity, m_waitMs);
    }
}

CXASPReceiver::CXASPReceiver(XaspReceiverSettings settings) : m_settings(std::move(settings))
{
    if (!m_settings.ticks)
        m_settings.ticks = platform::SystemTicks();
    // Until the first data arrives, silence is measured from construction.
    m_lastData = m_settings.ticks();
    SetThreadName("XaspReceiver");
}

CXASPReceiver::~CXASPReceiver()
{
    ShutdownAndStop();
}

void CXASPReceiver::Close()
{
    ShutdownAndStop();
}

void CXASPReceiver::ShutdownAndStop()
{
    // Closing a descriptor another thread is polling is not safe on Linux
    // (the number may be reused at once); shutting it down wakes the reader.
    m_closing = true;
    // The order matters. With m_closing set first, the read that Shutdown ends is not logged, and
    // the descriptor is closed only after Stop has ended the thread that polls it.
    Shutdown();
    CStrmReceiver::Stop();
    CSocketHelper::Close();
}

void CXASPReceiver::SetDataCallback(XaspDataCallback callback, void* context)
{
    m_callback = callback;
    m_context = context;
}

int CXASPReceiver::SetHost(const std::string& host)
{
    m_host = host;
    return 0;
}

int CXASPReceiver::ConnectHost(int port)
{
    return Connect(m_host, port) ? 0 : LastError();
}

float CXASPReceiver::UpdateBitrate(uint32_t elapsedMs)
{
    const uint32_t bytes = m_receivedBytes;
    // The bytes per millisecond times 8 give kbit/s. Example: 250000 new bytes over 1000 ms give
    // 250 × 8 = 2000 kbit/s.
    if (m_previousBytes != 0 && bytes >= m_previousBytes && elapsedMs != 0)
        m_bitrate = static_cast<float>(bytes - m_previousBytes) / static_cast<float>(elapsedMs) * 8.0f;
    m_previousBytes = bytes;
    return m_bitrate;
}

uint32_t CXASPReceiver::Run()
{
    // The framer and buffer live as long as the loop, so bytes received past one message stay for
    // the next.
    CXaspMediaFramer framer;
    ReceiveBuffer buffer(*this, m_settings.readWaitMs);
    bool acknowledged = false;
    for (;;) {
        // While failed, the command wait itself paces the loop. Otherwise it only checks, so
        // reading is not slowed.
        if (IsCommandPending(IsFailed() ? kFailedIdleMs : 0)) {
            Acknowledge(0);
            return 0;
        }
        if (IsFailed())
            continue;
        try {
            ReceiveOne(framer, buffer, acknowledged);
        } catch (int code) {
            Fail(code);
        }
    }
}

bool CXASPReceiver::ReceiveOne(CXaspMediaFramer& framer, ReceiveBuffer& buffer, bool& acknowledged)
{
    // Buffered bytes are read without a poll. After each empty poll the silence limit is checked:
    // with 45000 ms, about 90 empty 500 ms polls fail the connection.
    if (!buffer.Holds() && !WaitReadable(m_settings.pollMs)) {
        if (platform::TicksSince(m_lastData, m_settings.ticks()) > m_settings.silenceMs)
            Fail(xanet::kTimedOutThrow);
        return false;
    }
    // Readable data resets the silence clock before the whole message is read.
    m_lastData = m_settings.ticks();
    const XaspMediaMessage message = framer.Read(buffer, IsFrameHeaderEnabled());
    if (!message.IsFormatRecord())
        SetMediaArrived();
    // Counted before the hand-over, so a reader that sees the live client's
    // count sees this one too.
    m_receivedBytes += message.payloadLength;
    if (m_callback != nullptr)
        m_callback(message, m_context);
    // Sent after the callback has the first message, whatever its kind.
    if (!acknowledged) {
        uint8_t ack[4];
        xasp::WriteLE32(ack, kXaspClientAcknowledge);
        SendAll(ack, sizeof(ack));
        acknowledged = true;
    }
    return true;
}

void CXASPReceiver::Fail(int code)
{
    // Failures after the owner started closing are not logged.
    if (!m_closing) {
        LogStream(XaspLogger()) << "media connection of session " << GetSession() << " to "
                                << FormatHostPort(m_host, static_cast<unsigned>(m_serverPort)) << " failed (code "
                                << code << "); stream lost";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SignalFailed();
}
