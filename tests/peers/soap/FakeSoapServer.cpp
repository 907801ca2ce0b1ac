/*
 * Builds a fake of one of three SOAP services by picking, from the service name, a FakeService
 * instantiation over that service's generated class and its basic-status response type. The
 * instance starts serving in its constructor and stops in its destructor through the loop base.
 * Each getPresentServerBasicStatus call records its session and server ids, then fills the
 * response from the canned status. FakeSoapServer forwards to the Impl, and answers as not
 * listening, port 0 and no requests when the name matched no service.
 */
#include "tests/peers/soap/FakeSoapServer.h"

#include "XavoVorunBasicRecordingServiceXavoVorunBasicRecordingServiceService.h"
#include "XavoVorunManagementServiceXavoVorunManagementServiceService.h"
#include "XavoVorunRecordingServiceXavoVorunRecordingServiceService.h"
#include "tests/peers/soap/SoapServiceLoop.h"

namespace xatest {

// Keeps the request log shared by every instantiation; the lock is needed because the serving
// thread records while the test thread reads.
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

template <class Service, class Response>
class FakeService final : public FakeSoapServer::Impl, private SoapServiceLoop<Service> {
public:
    // Start runs last, once m_status is set, and Stop runs first in the destructor, so no request
    // sees a half-built or half-destroyed fake.
    explicit FakeService(FakeBasicStatus status) : m_status(std::move(status)) { this->Start(); }
    ~FakeService() override { this->Stop(); }

    bool IsListening() const override { return SoapServiceLoop<Service>::IsListening(); }
    int Port() const override { return SoapServiceLoop<Service>::Port(); }

    int getPresentServerBasicStatus(unsigned int sessionId, ULONG64 serverId, Response* result) override
    {
        // Recording comes before the null check, so a call without a result slot still counts.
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
        // Cleared first so the list holds exactly the canned pairs, in their order.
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
    FakeBasicStatus m_status;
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
    // Any other name leaves m_impl null.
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
