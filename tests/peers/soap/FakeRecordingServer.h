#pragma once
// A fake recording server generated from the recording service's schema
// header: it answers every operation the clients call with the reply (or the
// fault) the test set for it and records each request as the fake read it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/soap/SoapBindings.h"
#include "tests/peers/soap/FakeGate.h"

namespace xatest {

// The reply of each operation; a default-constructed one answers with an
// empty response. Pointers in a reply (bookmark lists, literal XML texts)
// stay the test's and must outlive the calls.
struct FakeRecordingReplies {
    XavoVorunRecordingService::np__getPresentServerBasicStatusResponse getPresentServerBasicStatus;
    XavoVorunRecordingService::np__getDeviceStatusResponse getDeviceStatus;
    XavoVorunRecordingService::np__getRecordingDatesResponse getRecordingDates;
    XavoVorunRecordingService::np__getPTZSpeedParameterResponse getPTZSpeedParameter;
    XavoVorunRecordingService::np__getPtzPresetResponse getPtzPreset;
    XavoVorunRecordingService::np__getPtzPatrolResponse getPtzPatrol;
    XavoVorunRecordingService::np__getPtzPatrolStatusResponse getPtzPatrolStatus;
    XavoVorunRecordingService::np__getPtzPatrolParameterLimitResponse getPtzPatrolParameterLimit;
    XavoVorunRecordingService::np__queryBackupDataSizeResponse queryBackupDataSize;
    XavoVorunRecordingService::np__getBookmarkResponse getBookmark;
    XavoVorunRecordingService::np__addBookmarkResponse addBookmark;
    XavoVorunRecordingService::np__getStorageModuleStatusResponse getStorageModuleStatus;
    XavoVorunRecordingService::np__getFisheyeCalibrateParameterListResponse getFisheyeCalibrateParameterList;
};

// One request as the fake read it: the operation's name and its request
// element written back by the fake's binding (a command carries the xsi:type
// of the class the fake read it as).
struct FakeRecordingCall {
    std::string operation;
    std::string request;
    std::optional<unsigned> sessionId;  // when the request carries one
    std::string body;                   // the HTTP body as it came
};

class FakeRecordingServer {
public:
    // Listens on `bindAddress` (a 127.x.y.z address) at a port the system
    // picks.
    explicit FakeRecordingServer(const std::string& bindAddress = "127.0.0.1");
    ~FakeRecordingServer();
    FakeRecordingServer(const FakeRecordingServer&) = delete;
    FakeRecordingServer& operator=(const FakeRecordingServer&) = delete;

    bool IsListening() const;
    // "http://<bind address>:<port>/api/RPC"
    std::string Endpoint() const;
    void SetReplies(const FakeRecordingReplies& replies);
    // The operation ("startRecording") answers with this fault instead (until
    // ClearFault).
    void SetFault(const std::string& operation, const FakeFault& fault);
    void ClearFault(const std::string& operation);
    // Runs before every answer (every request is recorded first).
    void SetGate(FakeGate gate);
    // The requests served so far, in order.
    std::vector<FakeRecordingCall> Calls() const;
    // Runs with every request once it is recorded, before it is answered.
    using CallObserver = std::function<void(const FakeRecordingCall&)>;
    void SetCallObserver(CallObserver observer);
    // Serves the requests of a connection accepted elsewhere, on the
    // caller's thread (one request at a time with the fake's own listener);
    // the caller keeps and closes `fd`.
    void ServeConnection(int fd);

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace xatest
