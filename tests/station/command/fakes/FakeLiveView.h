#pragma once
// A live view for the matrix server's tests: one screen with a FakeViewMgr,
// and every connect and disconnect written down in the order it came. A
// connect can be made to fail.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "station/video/ILiveView.h"
#include "tests/station/command/fakes/FakeViewMgr.h"

namespace xatest {

struct LiveViewConnect {
    uint32_t sessionNumber = 0;
    int channel = -1;
    std::string url;
    int port = 0;
    uint64_t serverNumber = 0;
    uint64_t deviceNumber = 0;
    int reconnect = 0;
    IXASPClient* client = nullptr;  // the channel's client at the time
    std::string thread;             // name of the thread that asked
};

class FakeLiveView : public ILiveView {
public:
    explicit FakeLiveView(bool withScreen = true) : m_withScreen(withScreen) {}

    int Connect(uint32_t sessionNumber, int channel, const std::string& url, int port, uint64_t serverNumber,
                uint64_t deviceNumber, int reconnect) override;
    int DisconnectChannel(int channel) override;
    int DisconnectAll() override;
    void SetChannelClient(int channel, IXASPClient* client) override;
    bool SetChannelServer(int channel, const std::string& serverType, const int version[4]) override;
    bool CheckChannelState(int channel) override;
    float GetChannelBitrate(int channel) override;
    void UpdateBitrates() override {}
    void StopAll() override {}
    IViewMgr* GetFirstViewMgr() override { return m_withScreen ? &m_viewMgr : nullptr; }
    int GetLayoutType(int screen) override;
    void SetScreenValue(int value) override;
    void MovePane(int screen, int sourcePane, int targetPane) override;
    int GetRecordType(uint32_t firstKey, uint32_t secondKey, int index) override;
    int PeekChannelMessage(uint32_t, uint32_t, std::string&, std::vector<uint32_t>&, int& zeroWord, int[3]) override
    {
        zeroWord = 0;
        return 0;
    }
    void PausePreviewThread() override;
    void StartPreviewThread() override;
    void EnablePostProcess(IViewMgr*, int channel) override { Note("post process " + std::to_string(channel)); }

    // Test side.
    FakeViewMgr& ViewMgr() { return m_viewMgr; }
    std::vector<LiveViewConnect> Connects();
    std::vector<int> Disconnects();
    int DisconnectAllCount();
    // Channels connected and not disconnected since.
    std::map<int, std::string> OpenChannels();
    std::string ServerTypeOf(int channel);
    // A non-zero value makes Connect fail with it.
    void SetConnectResult(int result);
    // Waits (at most timeoutMs) until the predicate holds, re-checked on
    // every call into the live view and every 20 ms.
    bool WaitFor(const std::function<bool()>& predicate, int timeoutMs = 5000);
    std::vector<std::string> Events();
    int ScreenValue();
    // What GetRecordType answers (500 until set) and the keys it was last
    // asked for ("slot/device/index").
    void SetRecordType(int recordType);
    std::string RecordTypeQuery();

private:
    void Note(const std::string& event);

    bool m_withScreen;
    FakeViewMgr m_viewMgr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<LiveViewConnect> m_connects;
    std::vector<int> m_disconnects;
    std::map<int, std::string> m_open;
    std::map<int, IXASPClient*> m_clients;
    std::map<int, std::string> m_serverTypes;
    std::vector<std::string> m_events;
    int m_disconnectAll = 0;
    int m_connectResult = 0;
    int m_screenValue = 0;
    int m_recordType = 500;
    std::string m_recordTypeQuery;
};

} // namespace xatest
