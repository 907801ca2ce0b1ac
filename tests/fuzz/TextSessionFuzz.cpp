// Fuzz target of the text session client: the input is what a server sends
// on the session's connection. It reaches the session through one end of a
// local stream socket pair; the other end drains whatever the session
// answers. Every handler with an observer or a message sink runs.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/DebugOutput.h"
#include "station/bridge/TextSessionClient.h"

namespace {

// The session logs every message it reads; over thousands of inputs that
// output would bury the fuzzer's own report, so it goes nowhere.
[[maybe_unused]] const bool kQuiet = (platform::SetDebugSink([](std::string_view) {}), true);

void Ignore(const std::string&, void*) {}
void IgnoreIVS(uint32_t, int, const std::string*, const int*, const uint32_t*, const std::string*,
               const std::string*, void*)
{
}
void IgnoreStatus(const std::string&, const int*, void*) {}
void IgnoreData(const char*, int, void*) {}
void IgnoreAction(int, uint32_t, std::string, int, int, int, const std::vector<std::string>&, uint32_t, uint32_t,
                  uint32_t, void*)
{
}
void IgnoreEnable(int, int, uint32_t, void*) {}

// Writes the input, then ends the stream, while the other side reads.
void Feed(int fd, const uint8_t* data, size_t size)
{
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::send(fd, data + written, size - written, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
}

void Drain(int fd)
{
    char buffer[4096];
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;
    int marker = 0;
    {
        CTextSessionClient session;
        session.SetServerId(1);
        session.SetReadTimeout(50);
        session.SetMessageSink([](const TextSessionMessage&) {});
        session.SetProfileObserver(&Ignore, &marker);
        session.SetPrivacyMaskObserver(&Ignore, &marker);
        session.SetIODeviceObserver(&Ignore, &marker);
        session.SetPTZLockObserver(&Ignore, &marker);
        session.SetIVSObserver(&IgnoreIVS, &marker);
        session.SetStreamStatusObserver(&IgnoreStatus, &marker);
        session.SetConnectDataObserver(&IgnoreData, &marker);
        session.SetEventActionObserver(&IgnoreAction, &marker);
        session.SetEventEnableObserver(&IgnoreEnable, &marker);
        session.SetEventStateMessages(1);
        session.SetMetadataExtension(1);
        CSocketHelper login;
        login.Attach(ends[0]);
        std::thread feeder(Feed, ends[1], data, size);
        std::thread drainer(Drain, ends[1]);
        session.Start(login);
        feeder.join();
        // The stream has ended: the session fails its next read and ends.
        while (session.State() != CTextSessionClient::kEnded)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        CMdxRecord shapes;
        session.GetMdx(1, shapes);
        session.Disconnect();
        drainer.join();
    }
    ::close(ends[1]);
    return 0;
}
