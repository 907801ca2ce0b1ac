#pragma once
// A few threads that share out the scaling of one frame's panes, so that the
// render thread does not scale every new picture alone. The calling thread
// takes jobs too and returns when all are done.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace xarender {

class CScalePool {
public:
    // `helpers` threads besides the caller (0: the caller does every job).
    explicit CScalePool(int helpers);
    ~CScalePool();
    CScalePool(const CScalePool&) = delete;
    CScalePool& operator=(const CScalePool&) = delete;

    // Runs job(0) ... job(count - 1), each once, and returns when all have
    // returned. One Run at a time.
    void Run(size_t count, const std::function<void(size_t)>& job);

    // Helpers for this machine: half its processors, at most 3.
    static int DefaultHelpers();

private:
    void HelperLoop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(size_t)>* m_job = nullptr;
    size_t m_count = 0;
    size_t m_next = 0;
    size_t m_finished = 0;
    bool m_stop = false;
    std::vector<std::thread> m_helpers;
};

} // namespace xarender
