#pragma once
// A fake recording server generated from the recording service's schema
// header: it answers every operation the clients call with the reply the test
// set for it and records each request as the fake read it.
#include <memory>
#include <string>
#include <vector>

#include "agent/soap/SoapBindings.h"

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
};

class FakeRecordingServer {
public:
    FakeRecordingServer();
    ~FakeRecordingServer();
    FakeRecordingServer(const FakeRecordingServer&) = delete;
    FakeRecordingServer& operator=(const FakeRecordingServer&) = delete;

    bool IsListening() const;
    // "http://127.0.0.1:<port>/api/RPC"
    std::string Endpoint() const;
    void SetReplies(const FakeRecordingReplies& replies);
    // The requests served so far, in order.
    std::vector<FakeRecordingCall> Calls() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace xatest
