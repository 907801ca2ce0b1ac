#pragma once
// The station's real live view (CLiveView: one screen with its real view
// manager, the connect workers, the preview unattached) as the matrix
// server's tests use it: every call the matrix server makes is passed on,
// and connects and disconnects are also written down in the order they came,
// with the thread that asked.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "station/video/LiveView.h"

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

class RecordingLiveView : public ILiveView {
public:
    explicit RecordingLiveView(bool withScreen = true);

    int Connect(uint32_t sessionNumber, int channel, const std::string& url, int port, uint64_t serverNumber,
                uint64_t deviceNumber, int reconnect) override;
    int DisconnectChannel(int channel) override;
    int DisconnectAll() override;
    void SetChannelClient(int channel, IXASPClient* client) override;
    bool SetChannelServer(int channel, const std::string& serverType, const int version[4]) override;
    bool CheckChannelState(int channel) override { return m_live.CheckChannelState(channel); }
    float GetChannelBitrate(int channel) override { return m_live.GetChannelBitrate(channel); }
    void UpdateBitrates() override { m_live.UpdateBitrates(); }
    void StopAll() override { m_live.StopAll(); }
    IViewMgr* GetFirstViewMgr() override { return m_live.GetFirstViewMgr(); }
    int GetLayoutType(int screen) override { return m_live.GetLayoutType(screen); }
    void SetScreenValue(int value) override { m_live.SetScreenValue(value); }
    void MovePane(int screen, int sourcePane, int targetPane) override
    {
        m_live.MovePane(screen, sourcePane, targetPane);
    }
    int GetRecordType(uint32_t firstKey, uint32_t secondKey, int index) override
    {
        return m_live.GetRecordType(firstKey, secondKey, index);
    }
    int PeekChannelMessage(uint32_t firstKey, uint32_t secondKey, std::string& text, std::vector<uint32_t>& values,
                           int& zeroWord, int extra[3]) override
    {
        return m_live.PeekChannelMessage(firstKey, secondKey, text, values, zeroWord, extra);
    }
    void PausePreviewThread() override;
    void StartPreviewThread() override;
    void EnablePostProcess(IViewMgr* context, int channel) override;
    CCloseLanes* CloseLanes() override { return m_live.CloseLanes(); }

    // Test side.
    CLiveView& Live() { return m_live; }
    // The first screen's view manager (the live view must have a screen).
    CViewMgr& ViewMgr() { return *m_live.GetViewMgr(0); }
    std::vector<LiveViewConnect> Connects();
    std::vector<int> Disconnects();
    int DisconnectAllCount();
    // Channels connected and not disconnected since.
    std::map<int, std::string> OpenChannels();
    std::string ServerTypeOf(int channel);
    // The preview calls in order: "pause", "resume", "post process <channel>".
    std::vector<std::string> PreviewCalls();
    // Waits (at most timeoutMs) until the predicate holds, re-checked on
    // every recorded call and every 20 ms.
    bool WaitFor(const std::function<bool()>& predicate, int timeoutMs = 5000);

private:
    static CLiveView::Settings Settings();
    void Changed();

    CLiveView m_live;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<LiveViewConnect> m_connects;
    std::vector<int> m_disconnects;
    std::map<int, std::string> m_open;
    std::map<int, IXASPClient*> m_clients;
    std::map<int, std::string> m_serverTypes;
    int m_disconnectAll = 0;
    std::vector<std::string> m_previewCalls;
};

} // namespace xatest
