#include "platform/NativeThread.h"

#include <pthread.h>

#include "platform/CrashSignals.h"

#include <algorithm>

namespace platform {

struct StartBox {
    std::shared_ptr<NativeThread> self;
    std::string name;
};

std::shared_ptr<NativeThread> NativeThread::Start(std::function<uint32_t()> body, size_t stackSize,
                                                  const std::string& name)
{
    std::shared_ptr<NativeThread> thread(new NativeThread());
    thread->m_body = std::move(body);

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return nullptr;
    pthread_attr_setstacksize(&attr, std::max(stackSize, kMinThreadStack));
    // The box keeps the object alive until the body has returned, even when the
    // owner gives up waiting and drops its reference.
    auto* box = new StartBox{thread, name.substr(0, 15)};
    pthread_t handle{};
    const int rc = pthread_create(&handle, &attr, &NativeThread::Entry, box);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete box;
        return nullptr;
    }
    thread->m_handle = handle;
    thread->m_joinable = true;
    return thread;
}

void* NativeThread::Entry(void* arg)
{
    std::unique_ptr<StartBox> box(static_cast<StartBox*>(arg));
    // Named by itself before its body runs: named by the starter, a thread
    // could log, crash or be looked at under the starter's name first.
    if (!box->name.empty())
        pthread_setname_np(pthread_self(), box->name.c_str());
    // A stack overflow in the body must still reach the crash handler.
    const ThreadAltStack altStack;
    NativeThread& self = *box->self;
    self.m_exitCode = self.m_body();
    self.m_body = nullptr;
    self.m_ended.Set();
    return nullptr;
}

NativeThread::~NativeThread()
{
    // Reached only after the body returned (the start box holds a reference
    // until then) or when the thread never started; the last reference may be
    // dropped on the thread itself, which cannot join itself.
    if (m_joinable) {
        if (pthread_equal(pthread_self(), m_handle))
            pthread_detach(m_handle);
        else
            pthread_join(m_handle, nullptr);
    }
}

bool NativeThread::WaitEnded(uint32_t timeoutMs)
{
    return m_ended.Wait(timeoutMs);
}

bool NativeThread::IsCurrentThread() const
{
    return m_joinable && pthread_equal(pthread_self(), m_handle);
}

void NativeThread::Detach()
{
    if (m_joinable) {
        pthread_detach(m_handle);
        m_joinable = false;
    }
}

} // namespace platform
