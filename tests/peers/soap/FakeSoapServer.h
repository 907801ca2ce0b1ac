#pragma once
// A fake server of one of the three SOAP services, generated from the same
// schema headers as the client bindings. It listens on 127.0.0.1 at a port
// the system picks, serves on a thread of its own and answers
// np:getPresentServerBasicStatus with a canned status; other operations get
// the generated default (no method).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xatest {

struct FakeBasicStatus {
    std::uint8_t bitrateUnit = 0;
    std::uint32_t validBitMask = 0;
    std::uint32_t ulBitrate1 = 0;
    std::uint32_t dlBitrate1 = 0;
    std::uint32_t ulBitrate2 = 0;
    std::uint32_t dlBitrate2 = 0;
    float cpuTemperature = 0;
    float systemTemperature = 0;
    std::uint16_t cpuFanSpeed = 0;
    std::uint16_t systemFanSpeed = 0;
    float cpuLoading = 0;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> volumeCapacities;  // index, capacity
    std::uint8_t storageModuleStatus = 0;
};

struct FakeBasicStatusRequest {
    unsigned sessionId = 0;
    std::uint64_t serverId = 0;
};

class FakeSoapServer {
public:
    // `service`: "management", "recording" or "basicrecording".
    FakeSoapServer(std::string_view service, FakeBasicStatus status);
    ~FakeSoapServer();
    FakeSoapServer(const FakeSoapServer&) = delete;
    FakeSoapServer& operator=(const FakeSoapServer&) = delete;

    bool IsListening() const;
    int Port() const;
    // "http://127.0.0.1:<port>/api/RPC"
    std::string Endpoint() const;
    // The basic-status requests served so far, in order.
    std::vector<FakeBasicStatusRequest> Requests() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace xatest
