#pragma once
// What the kernel counts for the threads of this process, for tests that
// check a thread sleeps instead of polling, and for benchmarks of what idle
// threads cost.
#include <dirent.h>
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace xatest {

// The threads of this process that carry the name (as the thread base sets
// it, at most 15 characters).
inline std::vector<pid_t> ThreadsNamed(const std::string& name)
{
    std::vector<pid_t> found;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return found;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            found.push_back(static_cast<pid_t>(std::stol(entry->d_name)));
    }
    ::closedir(tasks);
    return found;
}

// Voluntary context switches of one thread of this process so far: every
// sleep counts one.
inline long VoluntarySwitches(pid_t thread)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// Voluntary switches of a thread over `spanMs`, counted once it has gone
// quiet: a thread that has just finished its work may still take a lock or
// write a log line on its way to sleep, which a loaded machine stretches.
// A thread that polls never goes quiet, and its count over the span shows
// it (one switch per wake-up).
inline long SwitchesWhileIdle(pid_t thread, int spanMs = 200)
{
    using namespace std::chrono;
    const auto settleEnd = steady_clock::now() + seconds(2);
    long last = VoluntarySwitches(thread);
    while (steady_clock::now() < settleEnd) {
        std::this_thread::sleep_for(milliseconds(30));
        const long now = VoluntarySwitches(thread);
        if (now == last)
            break;
        last = now;
    }
    const long before = VoluntarySwitches(thread);
    std::this_thread::sleep_for(milliseconds(spanMs));
    return VoluntarySwitches(thread) - before;
}

} // namespace xatest
