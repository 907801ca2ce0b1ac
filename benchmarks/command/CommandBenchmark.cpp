// What a request costs the command service before any session check (not
// part of the test suite):
//
//   build/bin/command_benchmark
//
//   ReadViewSetting/N/K reading a VIEWSETTING of N cameras, every key of every
//                       camera block (K 1; 66 cameras make a head of about
//                       63 KB, near the head limit) or only their URLs (K 0;
//                       1024 cameras, the most a view takes, about 53 KB), so
//                       that every other key is looked for and missing; the
//                       goal is under 20 ms for each
//   ReceiveHead/N       receiving a head of N bytes from a socket, as a
//                       responder does, the peer having sent it at once
//   ReceiveJunk         bytes per second a responder takes in while a peer
//                       sends a head that never ends (up to the head limit)
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "common/NetHelper.h"
#include "station/command/MatrixRequest.h"
#include "tests/support/ViewSettingHead.h"

namespace {

void ReadViewSetting(benchmark::State& state)
{
    const std::string head = xatest::ViewSettingHead(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        ViewSettingRequest request;
        if (ReadViewSettingRequest(head, request) != ViewSettingRead::Ok)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(request);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(head.size()));
    state.counters["head_bytes"] = static_cast<double>(head.size());
}

// A connected pair: the holder reads from one end, a writer thread fills the
// other.
struct SocketPair {
    SocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds); }
    ~SocketPair()
    {
        ::close(fds[1]);
    }
    int fds[2] = {-1, -1};
};

void Feed(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

void ReceiveHead(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const std::string head = "PING XAMX/1.0\r\nPad: " + std::string(size - 21, 'p') + "\r\n\r\n";
    for (auto _ : state) {
        SocketPair pair;
        CNetHelper holder;
        holder.Attach(pair.fds[0]);
        std::thread writer(Feed, pair.fds[1], head);
        std::string received;
        holder.RecvHead(received);
        writer.join();
        if (received.size() != head.size())
            state.SkipWithError("short head");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void ReceiveJunk(benchmark::State& state)
{
    const size_t limit = 64 * 1024;
    const std::string junk(limit, 'j');
    for (auto _ : state) {
        SocketPair pair;
        CNetHelper holder;
        holder.Attach(pair.fds[0]);
        holder.SetMaxHeadBytes(limit);
        std::thread writer(Feed, pair.fds[1], junk);
        std::string received;
        try {
            holder.RecvHead(received);
        } catch (int) {
        }
        writer.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(limit));
}

} // namespace

BENCHMARK(ReadViewSetting)->Args({4, 1})->Args({66, 1})->Args({1024, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(ReceiveHead)->Arg(1024)->Arg(63 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReceiveJunk)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
