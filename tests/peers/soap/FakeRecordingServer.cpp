/*
 * Runs a fake of the recording SOAP service on a loopback address for tests. Each service override
 * rebuilds the request struct from the arguments it was handed and passes it to Record. Record
 * writes the request back out as text with the agent's own recording binding, stores it as a call,
 * tells the observer, and then lets the gate or a scripted fault decide the outcome. Operations
 * that have a reply go through Answer, which copies the matching member of the scripted replies
 * into the response only when Record returned SOAP_OK. The replies, calls, faults, gate and
 * observer are all shared with the test thread under one mutex, and the public class only forwards
 * to Impl.
 */
#include "tests/peers/soap/FakeRecordingServer.h"

#include <map>
#include <mutex>
#include <sstream>

#include "XavoVorunRecordingServiceXavoVorunRecordingServiceService.h"
#include "agent/soap/SoapLimits.h"
#include "agent/soap/SoapServices.h"
#include "tests/peers/soap/SoapServiceLoop.h"

namespace xatest {

namespace rs = XavoVorunRecordingService;

// SoapServiceLoop supplies the listening, the serving and the soap context that the overrides
// below answer through.
class FakeRecordingServer::Impl final : public SoapServiceLoop<rs::XavoVorunRecordingServiceService> {
public:
    // Start is called in the body, so every member the handlers touch (the mutex, the maps and the
    // replies) is already constructed when serving begins.
    explicit Impl(const std::string& bindAddress) : m_bindAddress(bindAddress) { Start(m_bindAddress.c_str()); }
    // Stop runs here, before the members are destroyed, so no handler can reach freed state.
    ~Impl() override { Stop(); }

    using SoapServiceLoop::IsListening;
    using SoapServiceLoop::Port;
    using SoapServiceLoop::ServeSocket;

    // The observer is replaced under the lock, and Record reads its own copy of it.
    void SetCallObserver(CallObserver observer)
    {
        std::lock_guard lock(m_lock);
        m_observer = std::move(observer);
    }

    // Replaces the whole set of replies at once, so any field left default in `replies` answers
    // with its default.
    void SetReplies(const FakeRecordingReplies& replies)
    {
        std::lock_guard lock(m_lock);
        m_replies = replies;
    }

    // A null `fault` removes the operation's scripted fault, which lets ClearFault share this
    // path.
    void SetFault(const std::string& operation, const FakeFault* fault)
    {
        std::lock_guard lock(m_lock);
        if (fault)
            m_faults[operation] = *fault;
        else
            m_faults.erase(operation);
    }

    void SetGate(FakeGate gate)
    {
        std::lock_guard lock(m_lock);
        m_gate = std::move(gate);
    }

    const std::string& BindAddress() const { return m_bindAddress; }

    // Returns a copy made under the lock, so the caller can inspect it while requests keep
    // arriving.
    std::vector<FakeRecordingCall> Calls() const
    {
        std::lock_guard lock(m_lock);
        return m_calls;
    }

    int getPresentServerBasicStatus(unsigned int sessionId, ULONG64 serverId,
                                    rs::np__getPresentServerBasicStatusResponse* result) override
    {
        rs::np__getPresentServerBasicStatus request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        return Answer("getPresentServerBasicStatus", request, result, &FakeRecordingReplies::getPresentServerBasicStatus);
    }

    // Operations with no reply go through Record alone, so the response object is never filled and
    // only a gate or a scripted fault changes the answer.
    int AddressConfirm(unsigned int sessionId, ULONG64 serverId, rs::np__AddressConfirmResponse*) override
    {
        rs::np__AddressConfirm request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        return Record("AddressConfirm", request);
    }

    int getDeviceStatus(unsigned int sessionId, ULONG64 serverId, ULONG64 deviceServerId,
                        const rs::BITS64_IDList& unitDeviceIdList, rs::np__getDeviceStatusResponse* result) override
    {
        rs::np__getDeviceStatus request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.deviceServerId = deviceServerId;
        request.unitDeviceIdList = unitDeviceIdList;
        return Answer("getDeviceStatus", request, result, &FakeRecordingReplies::getDeviceStatus);
    }

    // The camera list arrives by value and is moved into the request, which avoids a second copy
    // of the vector.
    int getRecordingDates(unsigned int sessionId, ULONG64 serverId, std::vector<rs::DeviceIDItem> cameraIdList,
                          LONG64 startDate, LONG64 endDate, int areaCode, int dst,
                          rs::np__getRecordingDatesResponse* result) override
    {
        rs::np__getRecordingDates request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.cameraIdList = std::move(cameraIdList);
        request.startDate = startDate;
        request.endDate = endDate;
        request.areaCode = areaCode;
        request.dst = dst;
        return Answer("getRecordingDates", request, result, &FakeRecordingReplies::getRecordingDates);
    }

    int ptzControl(unsigned int sessionId, ULONG64 serverId, const rs::DeviceIDItem& ptzMotorId,
                   rs::PTZCommand* ptzCommand, rs::np__ptzControlResponse*) override
    {
        auto request = MotorRequest<rs::np__ptzControl>(sessionId, serverId, ptzMotorId);
        // Only the pointer is stored, which is enough because Record writes the request out during
        // this same call while the pointee still exists.
        request.ptzCommand = ptzCommand;
        return Record("ptzControl", request);
    }

    int lockPtzMotor(unsigned int sessionId, ULONG64 serverId, const rs::DeviceIDItem& ptzMotorId,
                     rs::np__lockPtzMotorResponse*) override
    {
        return Record("lockPtzMotor", MotorRequest<rs::np__lockPtzMotor>(sessionId, serverId, ptzMotorId));
    }

    int unlockPtzMotor(unsigned int sessionId, ULONG64 serverId, const rs::DeviceIDItem& ptzMotorId,
                       rs::np__unlockPtzMotorResponse*) override
    {
        return Record("unlockPtzMotor", MotorRequest<rs::np__unlockPtzMotor>(sessionId, serverId, ptzMotorId));
    }

    int getPTZSpeedParameter(unsigned int sessionId, ULONG64 serverId, const rs::DeviceIDItem& ptzId, ULONG64 cameraId,
                             unsigned int streamProfileId, rs::np__getPTZSpeedParameterResponse* result) override
    {
        rs::np__getPTZSpeedParameter request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.ptzId = ptzId;
        request.cameraId = cameraId;
        request.streamProfileId = streamProfileId;
        return Answer("getPTZSpeedParameter", request, result, &FakeRecordingReplies::getPTZSpeedParameter);
    }

    int setPTZSpeedParameter(unsigned int sessionId, ULONG64 serverId, const rs::DeviceIDItem& ptzId, ULONG64 cameraId,
                             unsigned int streamProfileId, char* inputXMLString,
                             rs::np__setPTZSpeedParameterResponse*) override
    {
        rs::np__setPTZSpeedParameter request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.ptzId = ptzId;
        request.cameraId = cameraId;
        request.streamProfileId = streamProfileId;
        // The raw XML string is stored as a pointer and serialized by Record like any other field.
        request.inputXMLString = inputXMLString;
        return Record("setPTZSpeedParameter", request);
    }

    int getPtzPreset(unsigned int sessionId, ULONG64 serverId, const rs::DeviceIDItem& ptzMotorId,
                     rs::np__getPtzPresetResponse* result) override
    {
        return Answer("getPtzPreset", MotorRequest<rs::np__getPtzPreset>(sessionId, serverId, ptzMotorId), result,
                      &FakeRecordingReplies::getPtzPreset);
    }

    int getPtzPatrol(unsigned int sessionId, ULONG64 serverId, const rs::DeviceIDItem& ptzMotorId,
                     rs::np__getPtzPatrolResponse* result) override
    {
        return Answer("getPtzPatrol", MotorRequest<rs::np__getPtzPatrol>(sessionId, serverId, ptzMotorId), result,
                      &FakeRecordingReplies::getPtzPatrol);
    }

    int getPtzPatrolStatus(unsigned int sessionId, ULONG64 serverId, const rs::DeviceIDItem& ptzMotorId,
                           rs::np__getPtzPatrolStatusResponse* result) override
    {
        return Answer("getPtzPatrolStatus", MotorRequest<rs::np__getPtzPatrolStatus>(sessionId, serverId, ptzMotorId),
                      result, &FakeRecordingReplies::getPtzPatrolStatus);
    }

    int getPtzPatrolParameterLimit(unsigned int sessionId, ULONG64 serverId, const rs::DeviceIDItem& ptzMotorId,
                                   rs::np__getPtzPatrolParameterLimitResponse* result) override
    {
        return Answer("getPtzPatrolParameterLimit",
                      MotorRequest<rs::np__getPtzPatrolParameterLimit>(sessionId, serverId, ptzMotorId), result,
                      &FakeRecordingReplies::getPtzPatrolParameterLimit);
    }

    int setPtzPatrol(unsigned int sessionId, ULONG64 serverId, const rs::DeviceIDItem& ptzMotorId,
                     const rs::PatrolList& patrolList, rs::np__setPtzPatrolResponse*) override
    {
        auto request = MotorRequest<rs::np__setPtzPatrol>(sessionId, serverId, ptzMotorId);
        request.patrolList = patrolList;
        return Record("setPtzPatrol", request);
    }

    int startRecording(unsigned int sessionId, ULONG64 serverId, const rs::DeviceIDItem& cameraId,
                       rs::np__startRecordingResponse*) override
    {
        return Record("startRecording", CameraRequest<rs::np__startRecording>(sessionId, serverId, cameraId));
    }

    int stopRecording(unsigned int sessionId, ULONG64 serverId, const rs::DeviceIDItem& cameraId,
                      rs::np__stopRecordingResponse*) override
    {
        return Record("stopRecording", CameraRequest<rs::np__stopRecording>(sessionId, serverId, cameraId));
    }

    // Unlike the other camera operations, this one takes a DeviceIDItem_NotAttribute, so
    // CameraRequest cannot be used and the request is filled by hand.
    int queryBackupDataSize(unsigned int sessionId, ULONG64 serverId, const rs::DeviceIDItem_NotAttribute& cameraId,
                            LONG64 startTime, LONG64 endTime, rs::np__queryBackupDataSizeResponse* result) override
    {
        rs::np__queryBackupDataSize request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.cameraId = cameraId;
        request.startTime = startTime;
        request.endTime = endTime;
        return Answer("queryBackupDataSize", request, result, &FakeRecordingReplies::queryBackupDataSize);
    }

    int getBookmark(unsigned int sessionId, ULONG64 serverId, rs::np__getBookmarkResponse* result) override
    {
        rs::np__getBookmark request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        return Answer("getBookmark", request, result, &FakeRecordingReplies::getBookmark);
    }

    int addBookmark(unsigned int sessionId, ULONG64 serverId, rs::bookmarkTagItem* bookmark,
                    rs::np__addBookmarkResponse* result) override
    {
        // Add and modify share BookmarkRequest, but only add answers with a scripted reply.
        return Answer("addBookmark", BookmarkRequest<rs::np__addBookmark>(sessionId, serverId, bookmark), result,
                      &FakeRecordingReplies::addBookmark);
    }

    int modifyBookmark(unsigned int sessionId, ULONG64 serverId, rs::bookmarkTagItem* bookmark,
                       rs::np__modifyBookmarkResponse*) override
    {
        return Record("modifyBookmark", BookmarkRequest<rs::np__modifyBookmark>(sessionId, serverId, bookmark));
    }

    int removeBookmark(unsigned int sessionId, ULONG64 serverId, rs::bookmarkTagUniqueIdItem* bookmarkId,
                       rs::np__removeBookmarkResponse*) override
    {
        rs::np__removeBookmark request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.bookmarkId = bookmarkId;
        return Record("removeBookmark", request);
    }

    int getStorageModuleStatus(unsigned int sessionId, ULONG64 serverId,
                               rs::np__getStorageModuleStatusResponse* result) override
    {
        rs::np__getStorageModuleStatus request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        return Answer("getStorageModuleStatus", request, result, &FakeRecordingReplies::getStorageModuleStatus);
    }

    int outputRelayControl(unsigned int sessionId, ULONG64 serverId, const rs::DeviceIDItem& outputRelayId, bool turnOn,
                           rs::np__outputRelayControlResponse*) override
    {
        rs::np__outputRelayControl request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.outputRelayId = outputRelayId;
        request.turnOn = turnOn;
        return Record("outputRelayControl", request);
    }

    int getFisheyeCalibrateParameterList(unsigned int sessionId, ULONG64 serverId, char* inputXMLString,
                                         rs::np__getFisheyeCalibrateParameterListResponse* result) override
    {
        rs::np__getFisheyeCalibrateParameterList request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.inputXMLString = inputXMLString;
        return Answer("getFisheyeCalibrateParameterList", request, result,
                      &FakeRecordingReplies::getFisheyeCalibrateParameterList);
    }

private:
    // Builds any request type that has sessionId, serverId and ptzMotorId members, which covers
    // the seven PTZ motor operations.
    template <class Request>
    static Request MotorRequest(unsigned int sessionId, ULONG64 serverId, const rs::DeviceIDItem& ptzMotorId)
    {
        Request request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.ptzMotorId = ptzMotorId;
        return request;
    }

    template <class Request>
    static Request CameraRequest(unsigned int sessionId, ULONG64 serverId, const rs::DeviceIDItem& cameraId)
    {
        Request request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.cameraId = cameraId;
        return request;
    }

    // The bookmark is passed as a pointer, so the request refers to the caller's item and does not
    // own a copy of it.
    template <class Request>
    static Request BookmarkRequest(unsigned int sessionId, ULONG64 serverId, rs::bookmarkTagItem* bookmark)
    {
        Request request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.bookmark = bookmark;
        return request;
    }

    // Writes the request back with the fake's own binding, in a context of
    // its own, and keeps the text; then the gate and a scripted fault have
    // their say (SOAP_OK: the reply goes).
    template <class Request>
    int Record(const char* operation, const Request& request)
    {
        // A fresh context per call keeps this serialization apart from the serving loop's soap
        // context, whose state is in the middle of answering.
        auto context = xasoap::NewSoapContext();
        std::ostringstream out;
        // The element name is "np:" followed by the operation, for example "np:getBookmark", and
        // the type id comes from the request itself.
        const xasoap::SoapElement element{const_cast<Request*>(&request), static_cast<int>(request.soap_type()),
                                          std::string("np:") + operation};
        // A failing write does not stop the call: the recorded request text becomes "error "
        // followed by the return code.
        const int rc = xasoap::WriteSoapElement(context.get(), *xasoap::FindSoapService("recording"), element, out);
        FakeGate gate;
        std::optional<FakeFault> scripted;
        CallObserver observer;
        // Only the body is kept: the HTTP head carries the credentials.
        FakeRecordingCall call{operation, rc == SOAP_OK ? out.str() : "error " + std::to_string(rc), {},
                               TakeRequestBody()};
        // This is a compile-time check, so sessionId is copied only for request types that have
        // that member.
        if constexpr (requires { request.sessionId; })
            call.sessionId = request.sessionId;
        {
            // The gate, the observer and the fault are copied while the lock is held and used
            // after it is released. This lets the gate or observer call back into the fake (Calls,
            // SetFault) without deadlocking on the non-recursive mutex.
            std::lock_guard lock(m_lock);
            m_calls.push_back(call);
            gate = m_gate;
            observer = m_observer;
            if (const auto found = m_faults.find(operation); found != m_faults.end())
                scripted = found->second;
        }
        // The observer sees the call after it is already in m_calls, so Calls() made from the
        // observer includes it.
        if (observer)
            observer(call);
        // Whatever GateOrFault returns becomes the operation's result, and Answer fills the reply
        // only when it is SOAP_OK.
        return GateOrFault(this->soap, gate, MakeRequestInfo(this->soap, operation, request), scripted);
    }

    // `reply` picks the scripted field for this operation, for example
    // &FakeRecordingReplies::getBookmark selects m_replies.getBookmark.
    template <class Request, class Response>
    int Answer(const char* operation, const Request& request, Response* result,
               Response FakeRecordingReplies::*reply)
    {
        // A non-zero code from the gate or a fault is returned as is, and the response stays
        // unfilled.
        if (const int rc = Record(operation, request))
            return rc;
        // The reply is copied under the lock, so a concurrent SetReplies cannot hand back a
        // half-replaced value.
        if (result) {
            std::lock_guard lock(m_lock);
            *result = m_replies.*reply;
        }
        return SOAP_OK;
    }

    // Guards every member below except m_bindAddress, which is set once at construction. It is
    // mutable so that the const Calls can lock it.
    mutable std::mutex m_lock;
    FakeRecordingReplies m_replies;
    std::vector<FakeRecordingCall> m_calls;
    // Keyed by operation name, for example "getDeviceStatus". Only names matching an operation
    // string passed to Record ever take effect.
    std::map<std::string, FakeFault> m_faults;
    FakeGate m_gate;
    CallObserver m_observer;
    std::string m_bindAddress;
};

// Construction already starts serving, so IsListening can be checked right away.
FakeRecordingServer::FakeRecordingServer(const std::string& bindAddress)
    : m_impl(std::make_unique<Impl>(bindAddress))
{
}

FakeRecordingServer::~FakeRecordingServer() = default;

bool FakeRecordingServer::IsListening() const
{
    return m_impl->IsListening();
}

std::string FakeRecordingServer::Endpoint() const
{
    return "http://" + m_impl->BindAddress() + ":" + std::to_string(m_impl->Port()) + "/api/RPC";
}

void FakeRecordingServer::SetReplies(const FakeRecordingReplies& replies)
{
    m_impl->SetReplies(replies);
}

// The fault is copied into the map, so the caller's object does not have to outlive this call.
void FakeRecordingServer::SetFault(const std::string& operation, const FakeFault& fault)
{
    m_impl->SetFault(operation, &fault);
}

// Clearing an operation that has no fault scripted leaves the map unchanged.
void FakeRecordingServer::ClearFault(const std::string& operation)
{
    m_impl->SetFault(operation, nullptr);
}

void FakeRecordingServer::SetGate(FakeGate gate)
{
    m_impl->SetGate(std::move(gate));
}

std::vector<FakeRecordingCall> FakeRecordingServer::Calls() const
{
    return m_impl->Calls();
}

// The observer runs on the thread that serves the request, outside the lock, after the call is
// recorded and before the gate.
void FakeRecordingServer::SetCallObserver(CallObserver observer)
{
    m_impl->SetCallObserver(std::move(observer));
}

// Hands an already open socket descriptor to the loop's ServeSocket, so the fake can serve it in
// addition to its own listener.
void FakeRecordingServer::ServeConnection(int fd)
{
    m_impl->ServeSocket(fd);
}

} // namespace xatest
