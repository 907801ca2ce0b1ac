// What the station's waiting threads cost while nothing happens (not part of
// the test suite):
//
//   build/bin/idle_benchmark            # XA_BENCH_SECONDS=N for another window
//
//   IdleTextSessions/N  N text sessions handed their connections, as after
//                       N logins, whose servers send nothing: the process's
//                       processor time (user and system) over the window, as
//                       a share of one core (cores; the goal for 64 sessions
//                       is under 0.02), and how often the session threads
//                       slept and woke (wakeups_per_s)
//   IdleCommandQueue    the command queue's thread with nothing queued, the
//                       same measures
//
// The window (10 s unless set) starts a second after the threads, so their
// start does not count; the main thread sleeps through it, so what the
// process spends is the idle threads' cost.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "station/bridge/TextSessionClient.h"
#include "station/command/MatrixQueueHandler.h"
#include "tests/station/command/fakes/RecordingExecutor.h"
#include "tests/support/ThreadStats.h"

namespace {

using Clock = std::chrono::steady_clock;

double WindowSeconds()
{
    const char* text = std::getenv("XA_BENCH_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 10.0;
}

double ProcessCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

long SwitchesOf(const std::vector<pid_t>& threads)
{
    long sum = 0;
    for (const pid_t thread : threads)
        sum += xatest::VoluntarySwitches(thread);
    return sum;
}

// Sleeps through the window after a second of settling and writes the
// counters: cores (processor time / wall time), wakeups_per_s of the named
// threads, and the number of them found.
void MeasureIdle(benchmark::State& state, const std::string& threadName)
{
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::vector<pid_t> threads = xatest::ThreadsNamed(threadName);
    const double cpuBefore = ProcessCpuSeconds();
    const long switchesBefore = SwitchesOf(threads);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(WindowSeconds()));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const long switches = SwitchesOf(threads) - switchesBefore;
    state.SetIterationTime(wall);
    state.counters["cores"] = cpu / wall;
    state.counters["wakeups_per_s"] = static_cast<double>(switches) / wall;
    state.counters["threads"] = static_cast<double>(threads.size());
}

void IdleTextSessions(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<CTextSessionClient>> sessions;
    std::vector<int> serverEnds;
    for (int i = 0; i < count; ++i) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            state.SkipWithError("no socket pair");
            break;
        }
        serverEnds.push_back(ends[1]);
        auto session = std::make_unique<CTextSessionClient>();
        session->SetServerId(i);
        CSocketHelper login;
        login.Attach(ends[0]);
        if (!session->Start(login)) {
            state.SkipWithError("a session did not start");
            break;
        }
        sessions.push_back(std::move(session));
    }
    for (auto _ : state) {
        if (static_cast<int>(sessions.size()) != count)
            break;
        MeasureIdle(state, "TextSession");
    }
    state.counters["cores_per_session"] = state.counters["cores"] / count;
    sessions.clear();
    for (const int fd : serverEnds)
        ::close(fd);
}

void IdleCommandQueue(benchmark::State& state)
{
    xatest::RecordingExecutor executor;
    CMatrixQueueHandler queue(executor);
    if (!queue.Start()) {
        state.SkipWithError("the queue did not start");
        return;
    }
    for (auto _ : state)
        MeasureIdle(state, "xa-matrix-queue");
}

} // namespace

BENCHMARK(IdleTextSessions)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(IdleCommandQueue)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
