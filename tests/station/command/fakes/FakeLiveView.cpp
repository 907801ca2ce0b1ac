/*
 * Implements the fake live view. Connects, disconnects and other notable calls are appended under
 * one mutex to ordered logs and to a map of open channels, and notify_all on m_changed wakes any
 * test blocked in WaitFor. Connect captures the caller's thread name and the client registered for
 * the channel, and only a zero connect result marks the channel open. Screen calls reach the
 * embedded FakeViewMgr for screen 0, and only when the view was built with a screen. The remaining
 * methods let a test seed answers such as the connect result and record type, and read the logs
 * back as copies.
 */
#include "tests/station/command/fakes/FakeLiveView.h"

#include <pthread.h>

#include <chrono>

namespace xatest {

int FakeLiveView::Connect(uint32_t sessionNumber, int channel, const std::string& url, int port,
                          uint64_t serverNumber, uint64_t deviceNumber, int reconnect)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    char threadName[32] = {};
    // Records the calling thread's name so a test can check which thread made the connect.
    pthread_getname_np(pthread_self(), threadName, sizeof(threadName));
    LiveViewConnect connect{sessionNumber, channel, url,          port, serverNumber, deviceNumber, reconnect,
                            m_clients[channel], threadName};
    m_connects.push_back(connect);
    m_events.push_back("connect " + std::to_string(channel) + " " + url);
    // A failed connect is still logged in m_connects and m_events but does not open the channel; a
    // later successful connect on an open channel replaces its URL.
    if (m_connectResult == 0)
        m_open[channel] = url;
    m_changed.notify_all();
    return m_connectResult;
}

int FakeLiveView::DisconnectChannel(int channel)
{
    // Channels above 255 are answered with 0 and leave no trace in the logs or the open set.
    if (channel > 255)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_disconnects.push_back(channel);
    m_events.push_back("disconnect " + std::to_string(channel));
    m_open.erase(channel);
    m_changed.notify_all();
    return 1;
}

int FakeLiveView::DisconnectAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_disconnectAll;
    m_events.push_back("disconnect all");
    m_open.clear();
    m_changed.notify_all();
    return 1;
}

void FakeLiveView::SetChannelClient(int channel, IXASPClient* client)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clients[channel] = client;
}

bool FakeLiveView::SetChannelServer(int channel, const std::string& serverType, const int[4])
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serverTypes[channel] = serverType;
    return true;
}

bool FakeLiveView::CheckChannelState(int channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open.count(channel) != 0;
}

float FakeLiveView::GetChannelBitrate(int)
{
    return 0.0f;
}

// Reads the view manager without taking m_mutex; only screen 0 exists, and kNoLayout is answered
// for any other screen or when built without one.
int FakeLiveView::GetLayoutType(int screen)
{
    if (screen != 0 || !m_withScreen)
        return kNoLayout;
    return m_viewMgr.GetLayoutType();
}

void FakeLiveView::SetScreenValue(int value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_screenValue = value;
}

void FakeLiveView::MovePane(int screen, int sourcePane, int targetPane)
{
    if (screen == 0 && m_withScreen)
        m_viewMgr.MovePane(sourcePane, targetPane);
}

// Keeps the keys as "first/second/index" for RecordTypeQuery and answers whatever SetRecordType
// last stored, 500 by default.
int FakeLiveView::GetRecordType(uint32_t firstKey, uint32_t secondKey, int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recordTypeQuery = std::to_string(firstKey) + "/" + std::to_string(secondKey) + "/" + std::to_string(index);
    return m_recordType;
}

void FakeLiveView::SetRecordType(int recordType)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recordType = recordType;
}

std::string FakeLiveView::RecordTypeQuery()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recordTypeQuery;
}

int FakeLiveView::ScreenValue()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_screenValue;
}

void FakeLiveView::PausePreviewThread()
{
    Note("pause");
}

void FakeLiveView::StartPreviewThread()
{
    Note("resume");
}

void FakeLiveView::Note(const std::string& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(event);
    m_changed.notify_all();
}

std::vector<LiveViewConnect> FakeLiveView::Connects()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connects;
}

std::vector<int> FakeLiveView::Disconnects()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_disconnects;
}

int FakeLiveView::DisconnectAllCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_disconnectAll;
}

std::map<int, std::string> FakeLiveView::OpenChannels()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

std::string FakeLiveView::ServerTypeOf(int channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_serverTypes[channel];
}

void FakeLiveView::SetConnectResult(int result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connectResult = result;
}

// The predicate is tested without holding m_mutex because it normally calls the locking accessors
// such as Events(), and one thread cannot lock a std::mutex twice.
bool FakeLiveView::WaitFor(const std::function<bool()>& predicate, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (predicate())
            return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        // Each wait ends at a notify, after 20 ms, or at the deadline, whichever comes first; with
        // timeoutMs 50 and no calls it waits about 20, 20 and 10 ms. A wake before the deadline,
        // spurious or not, loops back to test the predicate.
        if (m_changed.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now()
                                                              + std::chrono::milliseconds(20)))
                == std::cv_status::timeout
            && std::chrono::steady_clock::now() >= deadline) {
            // At the deadline the lock is dropped before the final check for the same reason, so a
            // condition reached at the last moment still counts.
            lock.unlock();
            return predicate();
        }
    }
}

std::vector<std::string> FakeLiveView::Events()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

} // namespace xatest
