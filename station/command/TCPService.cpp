#include "station/command/TCPService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "common/Logger.h"
#include "common/SocketError.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long Stop waits for a connection after shutting its socket down before
// it gives the responder up.
constexpr uint32_t kShutdownWaitMs = 10000;
// Pause after an accept failure such as a full descriptor table, which would
// otherwise wake the loop again at once.
constexpr auto kAcceptFailurePause = std::chrono::milliseconds(50);

Logger* ServiceLogger()
{
    static Logger* logger = LoggerMgr::Instance().GetLogger("TCP_SERVICE_LOGGER");
    return logger;
}

std::string AddressText(uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "."
        + std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

const char* ListenFailureText(int error)
{
    switch (error) {
    case xanet::kWsaAddrInUse: return "the port is already in use by another program";
    case xanet::kWsaAccess: return "no permission for this port";
    case xanet::kWsaInvalid: return "not a valid port";
    default: return "socket error";
    }
}

uint32_t MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

} // namespace

CTCPService::CTCPService()
{
    SetThreadName("xa-accept");
}

CTCPService::~CTCPService()
{
    Stop();
}

bool CTCPService::IsRunning() const
{
    return HasThread();
}

bool CTCPService::Listen()
{
    if (m_listener.Listen(m_port))
        return true;
    const int error = m_listener.LastError();
    LogStream(ServiceLogger()) << "cannot listen on port " << m_port << ": " << ListenFailureText(error) << " ("
                               << error << ")";
    return false;
}

uint32_t CTCPService::Run()
{
    for (;;) {
        // A refused client skips the periodic work of its pass, but never the
        // look at the command event: a stream of refused clients must not
        // keep Stop waiting.
        if (AcceptOne() != Pass::Refused) {
            OnIdle();
            ReapResponders();
        }
        if (IsCommandPending(0)) {
            const int code = CommandCode();
            Acknowledge(0);
            if (code == 0)
                return 0;
        }
    }
}

CTCPService::Pass CTCPService::AcceptOne()
{
    if (!m_listener.WaitReadable(kAcceptWaitMs))
        return Pass::Idle;
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    const int socket = ::accept4(m_listener.Socket(), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (socket < 0) {
        const int error = errno;
        if (error != EINTR && error != EAGAIN && error != ECONNABORTED) {
            LogStream(ServiceLogger()) << "accept failed (" << xanet::WinsockErrorFromErrno(error) << ")";
            std::this_thread::sleep_for(kAcceptFailurePause);
        }
        return Pass::Idle;
    }
    const auto acceptedAt = Clock::now();
    const uint32_t address = ntohl(peer.sin_addr.s_addr);
    if (!IsAddressAllowed(address)) {
        // Refused clients get no reply and no responder.
        ::close(socket);
        return Pass::Refused;
    }
    if (!HasRoomForResponder()) {
        LogClosed(address, m_maxResponders, "connections are open already");
        ::close(socket);
        return Pass::Served;
    }
    if (!HasRoomForAddress(address)) {
        LogClosed(address, m_maxPerAddress, "connections of that address are open already");
        ::close(socket);
        return Pass::Served;
    }
    StartResponder(socket, address, acceptedAt);
    return Pass::Served;
}

void CTCPService::LogClosed(uint32_t address, size_t limit, const char* why)
{
    ++m_closedSinceLog;
    const auto now = Clock::now();
    if (m_lastClosedLog != Clock::time_point{} && now - m_lastClosedLog < std::chrono::seconds(1))
        return;
    LogStream(ServiceLogger()) << "client " << AddressText(address) << " closed: " << limit << " " << why
                               << (m_closedSinceLog > 1 ? " (" + std::to_string(m_closedSinceLog)
                                                              + " clients closed since the last line)"
                                                        : std::string());
    m_lastClosedLog = now;
    m_closedSinceLog = 0;
}

size_t CTCPService::RespondersOf(uint32_t address) const
{
    size_t count = 0;
    for (const auto& responder : m_responders) {
        if (responder->PeerAddress() == address && !responder->HasFinished())
            ++count;
    }
    return count;
}

bool CTCPService::HasRoomForAddress(uint32_t address)
{
    return RespondersOf(address) < m_maxPerAddress;
}

bool CTCPService::HasRoomForResponder()
{
    if (m_responders.size() < m_maxResponders)
        return true;
    ReapResponders();
    return m_responders.size() < m_maxResponders;
}

void CTCPService::StartResponder(int socket, uint32_t address, Clock::time_point acceptedAt)
{
    std::unique_ptr<CTCPResponder> responder = CreateResponder();
    if (!responder) {
        ::close(socket);
        return;
    }
    responder->Attach(socket);
    responder->SetPeerAddress(address);
    responder->SetMsgSink(MsgSink());
    responder->SetHeadTimeout(m_receiveTimeoutMs);
    responder->SetHeadDeadline(acceptedAt + std::chrono::milliseconds(m_receiveTimeoutMs));
    responder->SetMaxHeadBytes(kMaxRequestHeadBytes);
    if (!responder->Start()) {
        // No thread will ever serve it: drop it now (closing the connection)
        // rather than keep it until Stop.
        LogStream(ServiceLogger()) << "no thread for client " << AddressText(address) << "; connection closed";
        return;
    }
    m_responders.push_back(std::move(responder));
    UpdateCount();
}

void CTCPService::ReapResponders()
{
    for (size_t i = m_responders.size(); i-- > 0;) {
        const auto& responder = m_responders[i];
        if (!responder->HasStarted() || !responder->HasFinished())
            continue;
        m_responders.erase(m_responders.begin() + static_cast<std::ptrdiff_t>(i));
    }
    UpdateCount();
}

void CTCPService::CloseResponders()
{
    // Connections being served get the grace period to finish their reply.
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_stopDeadlineMs);
    for (const auto& responder : m_responders)
        responder->WaitFinished(MillisecondsLeft(deadline));

    // A client that is slow or silent would hold a responder for its whole
    // receive time-out: shutting the socket down ends the blocked receive now.
    for (const auto& responder : m_responders) {
        if (!responder->HasFinished())
            responder->Shutdown();
    }
    for (size_t i = m_responders.size(); i-- > 0;) {
        auto& responder = m_responders[i];
        if (!responder->WaitFinished(kShutdownWaitMs)) {
            // Its thread is stuck outside socket I/O; deleting the object
            // under it would be worse than leaving it.
            LogStream(ServiceLogger()) << "responder for " << AddressText(responder->PeerAddress())
                                       << " did not end; abandoned";
            (void)responder.release();
        }
        m_responders.erase(m_responders.begin() + static_cast<std::ptrdiff_t>(i));
    }
    UpdateCount();
}

void CTCPService::Stop()
{
    if (HasThread())
        PostCommand(0);
    WaitAndClose(TakeThread(), platform::kInfinite);
    // The port is freed before the open connections are ended, so a restart
    // can bind it at once.
    m_listener.Close();
    ReapResponders();
    CloseResponders();
}
