#include "tests/peers/soap/FakeSoapServer.h"

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

#include "XavoVorunBasicRecordingServiceXavoVorunBasicRecordingServiceService.h"
#include "XavoVorunManagementServiceXavoVorunManagementServiceService.h"
#include "XavoVorunRecordingServiceXavoVorunRecordingServiceService.h"
#include "agent/soap/SoapNamespaces.h"

namespace xatest {

class FakeSoapServer::Impl {
public:
    virtual ~Impl() = default;
    virtual bool IsListening() const = 0;
    virtual int Port() const = 0;

    std::vector<FakeBasicStatusRequest> Requests() const
    {
        std::lock_guard lock(m_lock);
        return m_requests;
    }

protected:
    void Record(unsigned sessionId, std::uint64_t serverId)
    {
        std::lock_guard lock(m_lock);
        m_requests.push_back({sessionId, serverId});
    }

private:
    mutable std::mutex m_lock;
    std::vector<FakeBasicStatusRequest> m_requests;
};

namespace {

// Accepts wait this long before the loop looks at the stop flag again.
constexpr int kAcceptSliceMicroseconds = 100000;

template <class Service, class Response>
class FakeService final : public FakeSoapServer::Impl, private Service {
public:
    explicit FakeService(FakeBasicStatus status) : m_status(std::move(status))
    {
        soap_set_namespaces(this->soap, xasoap::SoapNamespaceTable());
        this->soap->accept_timeout = -kAcceptSliceMicroseconds;
        this->soap->bind_flags = SO_REUSEADDR;
        if (!soap_valid_socket(Service::bind("127.0.0.1", 0, 16)))
            return;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (getsockname(this->soap->master, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Loop(); });
    }

    ~FakeService() override
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    bool IsListening() const override { return m_port != 0; }
    int Port() const override { return m_port; }

    int getPresentServerBasicStatus(unsigned int sessionId, ULONG64 serverId, Response* result) override
    {
        Record(sessionId, serverId);
        if (!result)
            return SOAP_OK;
        result->bitrateUnit = m_status.bitrateUnit;
        result->validBitMask = m_status.validBitMask;
        result->ulBitrate1 = m_status.ulBitrate1;
        result->dlBitrate1 = m_status.dlBitrate1;
        result->ulBitrate2 = m_status.ulBitrate2;
        result->dlBitrate2 = m_status.dlBitrate2;
        result->cpuTemperature = m_status.cpuTemperature;
        result->systemTemperature = m_status.systemTemperature;
        result->cpuFanSpeed = m_status.cpuFanSpeed;
        result->systemFanSpeed = m_status.systemFanSpeed;
        result->cpuLoading = m_status.cpuLoading;
        result->volumeCapacityList.item.clear();
        for (const auto& [index, capacity] : m_status.volumeCapacities) {
            auto& item = result->volumeCapacityList.item.emplace_back();
            item.index = index;
            item.capacity = capacity;
        }
        result->storageModuleStatus = m_status.storageModuleStatus;
        return SOAP_OK;
    }

private:
    void Loop()
    {
        while (!m_stop) {
            if (!soap_valid_socket(Service::accept()))
                continue;
            Service::serve();
            Service::destroy();
        }
    }

    FakeBasicStatus m_status;
    std::atomic<bool> m_stop{false};
    int m_port = 0;
    std::thread m_thread;
};

template <class Service, class Response>
std::unique_ptr<FakeSoapServer::Impl> Make(FakeBasicStatus status)
{
    return std::make_unique<FakeService<Service, Response>>(std::move(status));
}

} // namespace

FakeSoapServer::FakeSoapServer(std::string_view service, FakeBasicStatus status)
{
    namespace management = XavoVorunManagementService;
    namespace recording = XavoVorunRecordingService;
    namespace basic = XavoVorunBasicRecordingService;
    if (service == "management")
        m_impl = Make<management::XavoVorunManagementServiceService,
                      management::np__getPresentServerBasicStatusResponse>(std::move(status));
    else if (service == "recording")
        m_impl = Make<recording::XavoVorunRecordingServiceService, recording::np__getPresentServerBasicStatusResponse>(
            std::move(status));
    else if (service == "basicrecording")
        m_impl = Make<basic::XavoVorunBasicRecordingServiceService, basic::np__getPresentServerBasicStatusResponse>(
            std::move(status));
}

FakeSoapServer::~FakeSoapServer() = default;

bool FakeSoapServer::IsListening() const
{
    return m_impl && m_impl->IsListening();
}

int FakeSoapServer::Port() const
{
    return m_impl ? m_impl->Port() : 0;
}

std::string FakeSoapServer::Endpoint() const
{
    return "http://127.0.0.1:" + std::to_string(Port()) + "/api/RPC";
}

std::vector<FakeBasicStatusRequest> FakeSoapServer::Requests() const
{
    return m_impl ? m_impl->Requests() : std::vector<FakeBasicStatusRequest>{};
}

} // namespace xatest
