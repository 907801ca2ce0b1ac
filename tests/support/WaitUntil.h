#pragma once
// Polls a condition until it holds or the time runs out; for tests that wait
// on another thread's work (or another process's) without a signal to wait
// for. A costly probe (a screen grab, a helper program) polls less often.
#include <chrono>
#include <functional>
#include <thread>

namespace xatest {

inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000, int intervalMs = 2)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
    return true;
}

// What is left of the time until `deadline`, for poll(2); 0 once it passed.
inline int MillisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace xatest
