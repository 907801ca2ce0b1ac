/*
 * Supplies the helpers that every engine session shares. Now gives the current time in 100 ns
 * ticks. MakeHolder copies a block of bytes into a counted object and pairs it with an extra
 * handle to this library. JoinUnlessSelf ends a worker thread even when the call comes from that
 * thread.
 */
#include "outside/xaclientengine/EngineObjects.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "platform/ModulePath.h"

namespace xaengine {

namespace {

// Ticks of 100 ns between 1601-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;

// One picture, audio or metadata block; its bytes live in this library's
// heap.
class EngineBuffer final : public SysUtils::IRefcntObject {
public:
    EngineBuffer(const uint8_t* data, size_t size) : m_bytes(data, data + size) {}
    void AddRef() override { m_count.fetch_add(1, std::memory_order_relaxed); }
    // Returns the count left after this drop, so dropping from 1 returns 0. Nothing is deleted
    // here.
    long Release() override { return m_count.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    void* Data() override { return m_bytes.empty() ? nullptr : m_bytes.data(); }

private:
    // Starts at 1, the reference owned by the holder that MakeHolder returns.
    std::atomic<long> m_count{1};
    std::vector<uint8_t> m_bytes;
};

} // namespace

time64_t Now()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // Microseconds times 10 give 100 ns ticks, so anything finer than 1 µs is dropped. The Unix
    // epoch itself maps to kUnixEpochTicks.
    return kUnixEpochTicks + std::chrono::duration_cast<std::chrono::microseconds>(since).count() * 10;
}

SysUtils::RefcntPointer MakeHolder(const uint8_t* data, size_t size)
{
    // Static, so the path is looked up only once, from the address of a function in this library.
    static const std::string self = platform::ModuleFilePathOf(reinterpret_cast<const void*>(&MakeHolder));
    // RTLD_NOLOAD maps nothing new. It only adds a reference to a library that is already loaded,
    // and an empty path gives a null module.
    void* module = self.empty() ? nullptr : ::dlopen(self.c_str(), RTLD_NOW | RTLD_NOLOAD);
    return SysUtils::RefcntPointer(module, new EngineBuffer(data, size));
}

void JoinUnlessSelf(std::thread& thread)
{
    if (!thread.joinable())
        return;
    // A thread cannot join itself (std::thread::join throws in that case), so it is detached and
    // finishes after this returns.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

} // namespace xaengine
