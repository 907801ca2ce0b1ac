#pragma once
// A camera for the live video clients: a device agent with profiles, one
// live client per profile made on first request, and the lens values the
// clients store. Its stream path stays empty, so the engine asks the fake
// server for "live/<device id>".
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "agent/devices/DeviceAgent.h"
#include "agent/streams/ILiveVideoCamera.h"
#include "agent/streams/LiveVideoStreamClient.h"

namespace xatest {

class TestCamera : public CDeviceAgent, public ILiveVideoCamera {
public:
    // Logs in as admin/admin at 127.0.0.1:`port`, device 1 of server 77.
    TestCamera(int port, int connectKind, std::vector<int> profiles);
    ~TestCamera() override;

    std::vector<SStreamProfile> GetStreamProfiles() const override;
    ILiveVideoStreamClient* GetLiveVideoStreamClient(int profileNumber) override;
    CLiveVideoStreamClient* Client(int profileNumber);
    int GetLensSetting() const override { return m_lensSetting.load(); }
    int GetLensSdkId() const override { return m_lensSdkId.load(); }
    void SetLensSetting(int lensSetting) override { m_lensSetting.store(lensSetting); }
    void SetLensSdkId(int lensSdkId) override { m_lensSdkId.store(lensSdkId); }

private:
    std::vector<int> m_profiles;
    std::mutex m_lock;
    std::map<int, std::unique_ptr<CLiveVideoStreamClient>> m_clients;
    std::atomic<int> m_lensSetting{-1};
    std::atomic<int> m_lensSdkId{0};
};

} // namespace xatest
