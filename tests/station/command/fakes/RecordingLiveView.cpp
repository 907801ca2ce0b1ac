/*
 * Wraps a real CLiveView so every ILiveView call still reaches it, while connects, disconnects,
 * preview calls, channel clients and server types are copied under one mutex for the test to read
 * back. Connect, DisconnectChannel, DisconnectAll and the preview pause and resume calls signal a
 * condition variable after recording, and WaitFor sleeps on it, so a test thread can block until
 * work done on other threads shows up. Each accessor returns a copy, so a test can inspect it
 * while calls keep arriving.
 */
#include "tests/station/command/fakes/RecordingLiveView.h"

#include <pthread.h>

#include <chrono>

#include "outside/Ampora/Ampora.h"

namespace xatest {

namespace {

// The preview's sound device: nothing to play in these tests.
class SilentSound : public IPlaySound {
public:
    int Open() override { return 0; }
    void Close() override {}
    void Reset() override {}
    int Play(const uint8_t*, unsigned long, int, int, int) override { return 0; }
    void Release() override {}
    bool IsNullDevice() override { return true; }
};

// Lives at file scope so the pointer handed out by getSoundDevice stays valid for every live view
// built here.
SilentSound g_silentSound;

} // namespace

CLiveView::Settings RecordingLiveView::Settings()
{
    CLiveView::Settings settings;
    settings.workers.passMs = 5;
    // Returns the shared silent device instead of opening real audio, so the preview runs without
    // sound hardware.
    settings.previewOutputs.getSoundDevice = [] { return &g_silentSound; };
    return settings;
}

// Settings() is static because m_live is built from it before the body runs; ViewMgr()
// dereferences screen 0, so pass false only when a test never calls it.
RecordingLiveView::RecordingLiveView(bool withScreen) : m_live(Settings())
{
    if (withScreen)
        m_live.CreateScreens(1);
}

int RecordingLiveView::Connect(uint32_t sessionNumber, int channel, const std::string& url, int port,
                               uint64_t serverNumber, uint64_t deviceNumber, int reconnect)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        char threadName[32] = {};
        // The calling thread's name is kept so tests can check which thread issued each connect.
        pthread_getname_np(pthread_self(), threadName, sizeof(threadName));
        m_connects.push_back(
            {sessionNumber, channel, url, port, serverNumber, deviceNumber, reconnect, m_clients[channel], threadName});
        m_open[channel] = url;
    }
    // Waiters are woken before the real Connect runs, so they can see the record while that call
    // is still in progress.
    Changed();
    return m_live.Connect(sessionNumber, channel, url, port, serverNumber, deviceNumber, reconnect);
}

int RecordingLiveView::DisconnectChannel(int channel)
{
    const int result = m_live.DisconnectChannel(channel);
    // The disconnect is recorded, and the channel dropped from the open set, only when the real
    // call returns non-zero; Changed() fires either way.
    if (result != 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_disconnects.push_back(channel);
        m_open.erase(channel);
    }
    Changed();
    return result;
}

void RecordingLiveView::PausePreviewThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_previewCalls.push_back("pause");
    }
    m_live.PausePreviewThread();
    Changed();
}

void RecordingLiveView::StartPreviewThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_previewCalls.push_back("resume");
    }
    m_live.StartPreviewThread();
    Changed();
}

void RecordingLiveView::EnablePostProcess(IViewMgr* context, int channel)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_previewCalls.push_back("post process " + std::to_string(channel));
    }
    // No Changed() here, so WaitFor sees post-process calls only through its 20 ms recheck.
    m_live.EnablePostProcess(context, channel);
}

std::vector<std::string> RecordingLiveView::PreviewCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_previewCalls;
}

int RecordingLiveView::DisconnectAll()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted, and the open set cleared, before the real call and whatever it returns.
        ++m_disconnectAll;
        m_open.clear();
    }
    Changed();
    return m_live.DisconnectAll();
}

void RecordingLiveView::SetChannelClient(int channel, IXASPClient* client)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clients[channel] = client;
    }
    m_live.SetChannelClient(channel, client);
}

bool RecordingLiveView::SetChannelServer(int channel, const std::string& serverType, const int version[4])
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_serverTypes[channel] = serverType;
    }
    return m_live.SetChannelServer(channel, serverType, version);
}

void RecordingLiveView::Changed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.notify_all();
}

std::vector<LiveViewConnect> RecordingLiveView::Connects()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connects;
}

std::vector<int> RecordingLiveView::Disconnects()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_disconnects;
}

int RecordingLiveView::DisconnectAllCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_disconnectAll;
}

std::map<int, std::string> RecordingLiveView::OpenChannels()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

std::string RecordingLiveView::ServerTypeOf(int channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // operator[] yields an empty string for a channel never given a server type, and adds that
    // entry.
    return m_serverTypes[channel];
}

bool RecordingLiveView::WaitFor(const std::function<bool()>& predicate, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The predicate runs without the lock, since the accessors it would use take m_mutex
        // themselves and std::mutex is not recursive.
        if (predicate())
            return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        // Each wait is capped at 20 ms so changes that never call Changed(), or a notification
        // sent before this wait began, are still seen; with timeoutMs 50 the waits end near 20, 40
        // and 50 ms.
        const auto next = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
        // Gives up only when a wait timed out and the deadline has passed; one last predicate
        // check after unlocking catches a change made in the final slice.
        if (m_changed.wait_until(lock, next) == std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline) {
            lock.unlock();
            return predicate();
        }
    }
}

} // namespace xatest
