#pragma once
// Real faults for the crash-handling tests: what a station thread does when
// it goes wrong, not a raised signal.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace xatest {

// Read through volatile pointers so the compiler can neither see the bad
// address nor drop the access.
inline volatile int* volatile g_faultAddress = reinterpret_cast<volatile int*>(uintptr_t{16});
inline volatile int g_recursionLimit = 1 << 30;

inline void WriteBadPointer()
{
    *g_faultAddress = 1;
}

// Recurses with 4 KiB frames until the stack runs out.
inline int RecurseUntilStackOverflow(int depth = 0)
{
    if (depth > g_recursionLimit)
        return depth;
    volatile char pad[4096];
    pad[0] = static_cast<char>(depth);
    return RecurseUntilStackOverflow(depth + 1) + pad[0];
}

// Runs `crash` on two threads released at the same moment.
inline void CrashTwoThreadsAtOnce(const std::function<void()>& crash)
{
    std::atomic<int> ready{0};
    auto body = [&] {
        ++ready;
        while (ready.load() < 2) {
        }
        crash();
    };
    std::thread first(body);
    std::thread second(body);
    first.join();
    second.join();
}

} // namespace xatest
