#pragma once
// The streaming engine's event sessions: one per server whose events and
// login status the station follows. The engine logs in to the server itself
// and reports through two callbacks on its own threads; a session's
// properties carry what the login produced.
#include <cstdint>

#include "agent/api/ConnectSessionInfo.h"

// Event payloads (the callback's payloadKind).
inline constexpr int kEnginePayloadText = 0;      // SEngineEventText
inline constexpr int kEnginePayloadIdList = 1;    // SEngineEventIdList
inline constexpr int kEnginePayloadFailover = 2;  // SEngineEventFailover

struct SEngineEventText {
    uint64_t serverId = 0;
    uint64_t sourceId = 0;
    const char* text = nullptr;  // UTF-8, zero-terminated; may be null
};

struct SEngineEventIdList {
    uint64_t serverId = 0;
    const uint64_t* ids = nullptr;
    int32_t idCount = 0;
    const char* const* texts = nullptr;  // UTF-8, zero-terminated
    int32_t textCount = 0;
};

struct SEngineEventFailover {
    uint64_t firstId = 0;   // the recording server
    uint64_t secondId = 0;  // the failover server serving it
};

// Status codes of the status callback (also login results).
inline constexpr int kEngineLoginSuccess = 0x10001000;
inline constexpr int kEngineLoginFailed = 0x10001001;
inline constexpr int kEngineLoginError = 0x10001003;
inline constexpr int kEngineLoginRefused = 0x10001004;
inline constexpr int kEngineLoginCancelled = 0x10001009;
inline constexpr int kEngineReloginSessionIdWrong = 0x10001010;
inline constexpr int kEngineConnectionStatus = 0x10002000;
inline constexpr int kEngineConnectionLost = 0x10002001;

// Session properties (SetProperty / GetProperty; size in bytes).
inline constexpr int kEnginePropertyLoggedIn = 0x20001;       // bool
inline constexpr int kEnginePropertySessionId = 0x10001;      // int32
inline constexpr int kEnginePropertyServerVersion = 0x10002;  // char[32]
inline constexpr int kEnginePropertySessionTextA = 0x10004;   // char[64]
inline constexpr int kEnginePropertySessionTextB = 0x10005;   // char[64]
inline constexpr int kEnginePropertySessionFlag = 0x10006;    // bool
inline constexpr int kEnginePropertySessionInt = 0x10007;     // int32
inline constexpr int kEnginePropertySessionValue = 0x10008;   // int64

extern "C" {
using EngineSessionEventCallback = void (*)(int year, int month, int day, int hour, int minute, int second,
                                            int msec, int eventId, bool notify, int payloadKind,
                                            const void* payload, void* context);
using EngineSessionStatusCallback = void (*)(int code, void* context);
}

class IEngineEventSession {
public:
    // 0: deleting destructor (through the release export).
    virtual ~IEngineEventSession() = default;
    // 1: opens the session; 0 or more means open. The record stays valid
    // until Close. Callbacks may come before Open returns.
    virtual int Open(const SConnectSessionInfo* record, EngineSessionEventCallback event, void* eventContext,
                     EngineSessionStatusCallback status, void* statusContext, const char* const* versions,
                     int versionCount, const char* const* editionTexts, int editionCount) = 0;
    // 2: closes the session; no callback runs once it returned.
    virtual void Close() = 0;
    // 3, 4: a property of `size` bytes; false for an unknown id or size.
    virtual bool SetProperty(int id, const void* value, int size) = 0;
    virtual bool GetProperty(int id, void* value, int size) = 0;
};

extern "C" {
using CreateEventSessionFunction = IEngineEventSession* (*)();
using ReleaseEventSessionFunction = void (*)(IEngineEventSession** session);
}
inline constexpr const char* kCreateEventSessionExport = "createEventSession";
inline constexpr const char* kReleaseEventSessionExport = "releaseEventSession";
