#include "common/XaThread.h"

#include <unistd.h>

#include <utility>

#include "platform/DebugOutput.h"

OwnedHandle& OwnedHandle::operator=(OwnedHandle&& other) noexcept
{
    if (this != &other)
        Reset(other.Release());
    return *this;
}

void OwnedHandle::Reset(int fd)
{
    CloseOwnedHandle();
    m_fd = fd;
}

int OwnedHandle::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool OwnedHandle::CloseOwnedHandle()
{
    if (m_fd < 0)
        return false;
    const int rc = ::close(m_fd);
    m_fd = -1;
    return rc == 0;
}

CXaThread::CXaThread() = default;

CXaThread::~CXaThread()
{
    // No command is posted here: the subclass (or the owner) runs the stop
    // sequence before the members the body uses go away.
    WaitAndClose(TakeThread(), kStopWaitMs);
}

bool CXaThread::Start()
{
    std::lock_guard post(m_postLock);
    {
        std::lock_guard lock(m_handleMutex);
        if (m_thread)
            return false;
    }
    auto thread = platform::NativeThread::Start([this] { return Run(); }, m_stackSize, m_threadName);
    if (!thread)
        return false;
    std::lock_guard lock(m_handleMutex);
    m_thread = std::move(thread);
    return true;
}

int CXaThread::PostCommand(int code)
{
    std::lock_guard post(m_postLock);
    std::shared_ptr<platform::NativeThread> thread;
    {
        std::lock_guard lock(m_handleMutex);
        thread = m_thread;
    }
    if (!thread || thread->HasEnded())
        return XA_E_FAIL;
    m_command = code;
    m_commandEvent.Set();
    m_wakeEvent.Set();
    OnCommandPosted();
    // A body may return between the check above and the post (it was just
    // told to stop by an earlier poster): waiting only for the acknowledgement
    // would then hang for ever, so the thread's end also ends the wait.
    while (!m_ackEvent.Wait(kEndCheckMs)) {
        if (thread->HasEnded()) {
            if (m_ackEvent.Wait(0))
                break;
            m_commandEvent.ResetEvent();
            return XA_E_FAIL;
        }
    }
    return m_result;
}

void CXaThread::Acknowledge(int result)
{
    m_result = result;
    m_commandEvent.ResetEvent();
    m_ackEvent.Set();
}

bool CXaThread::HasThread() const
{
    std::lock_guard lock(m_handleMutex);
    return m_thread != nullptr;
}

std::shared_ptr<platform::NativeThread> CXaThread::TakeThread()
{
    std::lock_guard lock(m_handleMutex);
    return std::exchange(m_thread, nullptr);
}

void CXaThread::WaitAndClose(const std::shared_ptr<platform::NativeThread>& thread, uint32_t timeoutMs)
{
    if (!thread)
        return;
    if (thread->IsCurrentThread()) {
        // A body that ends its own object cannot wait for itself.
        thread->Detach();
        return;
    }
    if (!thread->WaitEnded(timeoutMs)) {
        platform::DebugOutput("CXaThread: thread did not end in time; abandoned");
        thread->Detach();
    }
}

void CXaThread::Stop()
{
    if (HasThread())
        PostCommand(0);
    WaitAndClose(TakeThread(), kStopWaitMs);
}

int CXaThread::ForceStop()
{
    if (!HasThread())
        return 1;
    PostCommand(0);
    WaitAndClose(TakeThread(), kStopWaitMs);
    return 1;
}
