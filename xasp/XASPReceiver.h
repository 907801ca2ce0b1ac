#pragma once
// The XASP media receiver. After a successful SETUP the live client hands it
// the SETUP connection; PLAY starts its thread, which reads the length-
// prefixed messages (MediaFraming.h), acknowledges the first one to the
// server, counts the bytes and hands every message to the live client's
// callback on this thread.
//
// Any failure (silence past the limit, a read that waits too long, a closed
// connection, a socket error, a framing error) sets the failed and the lost
// event; the loop then idles until it is stopped, and nothing more is handed
// on. The byte counters are written only by the loop; the live client reads
// them, and keeps the bit rate, under its receiver lock.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/SocketHelper.h"
#include "platform/Ticks.h"
#include "xasp/MediaFraming.h"
#include "xasp/StrmReceiver.h"

using XaspDataCallback = void (*)(const XaspMediaMessage& message, void* context);

struct XaspReceiverSettings {
    // The connection fails after more than this without data.
    uint32_t silenceMs = 45000;
    // Each wait of a message read.
    int readWaitMs = 8000;
    // How long one look for data lasts; the stop command is seen between.
    int pollMs = 500;
    platform::TickSource ticks = platform::SystemTicks();
};

// Sent once, after the first complete message: uint32 0xF000000F.
inline constexpr uint32_t kXaspClientAcknowledge = 0xF000000Fu;

class CXASPReceiver : public CSocketHelper, public CStrmReceiver {
public:
    static constexpr int kKind = 2;

    explicit CXASPReceiver(XaspReceiverSettings settings = {});
    // Shuts the connection down so a waiting read ends, stops the thread
    // (10000 ms at most), then closes the connection.
    ~CXASPReceiver() override;

    void SetDataCallback(XaspDataCallback callback, void* context);
    // The server's port the media connection was set up on: with the host
    // it names the server in the log, two servers may share one address.
    void SetServerPort(int port) { m_serverPort = port; }

    // Payload bytes received (raw: every message; frame-header mode: the
    // plain payload behind each header, format records included).
    uint32_t GetReceivedBytes() const { return m_receivedBytes; }
    // New rate in kbit/s from the bytes since the previous call; the rate
    // stays as it was on the first call, when the count went back, or when
    // no time passed. The caller serialises calls.
    float UpdateBitrate(uint32_t elapsedMs);
    float GetBitrate() const { return m_bitrate; }

    // The owner ends the session (TEARDOWN, a logout): the server closing
    // the connection from now on is no lost stream worth a log line.
    void ExpectClose() { m_closing = true; }

    // CStrmReceiver
    void Close() override;
    int GetKind() const override { return kKind; }
    int SetHost(const std::string& host) override;
    // Connects this receiver's own socket (blocking).
    int ConnectHost(int port) override;
    void OnSeek() override {}

protected:
    uint32_t Run() override;

private:
    // The bytes taken from the connection and not read yet: a receive takes
    // all that waits (up to 64 KiB), so that a message costs one call, not
    // one for its length and one for its payload, each after a poll.
    class ReceiveBuffer : public IXaspByteSource {
    public:
        ReceiveBuffer(CSocketHelper& socket, int waitMs);
        void ReadExact(uint8_t* buffer, int length) override;
        bool Holds() const { return m_next < m_end; }

    private:
        static constexpr int kCapacity = 64 * 1024;
        CSocketHelper& m_socket;
        int m_waitMs;
        std::vector<uint8_t> m_bytes;
        int m_next = 0;
        int m_end = 0;
    };

    // One look for data and, when some came, one whole message. False when
    // nothing was readable. Throws the failure codes.
    bool ReceiveOne(CXaspMediaFramer& framer, ReceiveBuffer& buffer, bool& acknowledged);
    void Fail(int code);
    // Wakes the loop and stops it, then closes the connection.
    void ShutdownAndStop();

    std::atomic<uint32_t> m_receivedBytes{0};
    uint32_t m_previousBytes = 0;
    float m_bitrate = 0;
    XaspDataCallback m_callback = nullptr;
    void* m_context = nullptr;
    XaspReceiverSettings m_settings;
    uint32_t m_lastData = 0;
    // Set once the owner ends the session or shuts the connection down to
    // stop the loop: the failing read that follows is no lost stream worth
    // a log line.
    std::atomic<bool> m_closing{false};
    int m_serverPort = 0;
};
