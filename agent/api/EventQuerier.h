#pragma once
// The streaming engine's event querier as the server agents and the engine
// stand-in share it: the query record, the engine's event record, the result
// handed to the callback, the querier's operations and its two exports.
//
// The query record and the event record are this system's own layouts at the
// native width (pointers are 8 bytes here); every offset is checked at
// compile time. Texts of an event record are read within their field sizes:
// the engine need not end a full field with a zero.
#include <cstddef>
#include <cstdint>

#include "agent/api/AgentTypes.h"
#include "agent/api/ConnectSessionInfo.h"

// One device of a query: the pair the engine searches.
struct SEventQueryDevice {
    uint64_t serverId = 0;
    uint64_t deviceId = 0;
};

// What the agent hands to the querier. The agent owns the record and both
// arrays.
struct SEventQueryRequest {
    SConnectSessionInfo session;   // initialised as a new session record
    time64_t startTime = 0;
    time64_t endTime = 0;
    uint8_t option = 1;            // handed on as the caller gave it
    uint8_t padding0[7] = {};
    SEventQueryDevice* devices = nullptr;
    int32_t deviceCount = 0;
    uint8_t padding1[4] = {};
    int32_t* eventKinds = nullptr;
    int32_t eventKindCount = 0;
    uint8_t padding2[4] = {};
};

// One event as the engine reports it.
struct SEngineEventRecord {
    static constexpr size_t kShortTextSize = 256;
    static constexpr size_t kLongTextSize = 1024;

    time64_t time;
    uint32_t milliseconds;  // added to `time`
    int32_t eventType;
    uint8_t reserved[8];
    uint64_t sourceServerId;
    uint64_t deviceId;      // 0: the event belongs to the server itself
    char text1[kShortTextSize];  // UTF-8
    char text2[kShortTextSize];
    char text3[kShortTextSize];
    char text4[kLongTextSize];   // UTF-8
};

// What the querier hands to the callback with a data, HTTP-error or failed
// outcome.
struct SEngineEventResult {
    SEngineEventRecord* records = nullptr;
    int32_t count = 0;
    int32_t code = 0;
};

// Outcome types of the callback.
namespace EventQueryOutcome {
inline constexpr uint32_t kStarted = 0;
inline constexpr uint32_t kFinished = 1;
inline constexpr uint32_t kData = 2;
inline constexpr uint32_t kHttpError = 3;
inline constexpr uint32_t kFailed = 4;
} // namespace EventQueryOutcome

// Called by the querier, any number of times and from a thread of its own;
// the result (may be null) lives only during the call.
using EventQueryCallback = void (*)(uint32_t type, const SEngineEventResult* result, void* context);

// The querier. Operations in this order.
class IEventQuerier {
public:
    // 0: deleting destructor (the release export deletes the querier).
    virtual ~IEventQuerier() = default;
    // 1: starts a query; the record stays valid until the querier is
    // released. Answers 0 when the query was taken.
    virtual int Start(const SEventQueryRequest* request, EventQueryCallback callback, void* context) = 0;
    // 2: cancels the running query; it then ends through the callback.
    virtual void Cancel() = 0;
};

// Exports (plain C).
extern "C" {
using CreateEventQuerierFunction = IEventQuerier* (*)();
using ReleaseEventQuerierFunction = void (*)(IEventQuerier** querier);
}
inline constexpr const char* kCreateEventQuerierExport = "createEventQuerier";
inline constexpr const char* kReleaseEventQuerierExport = "releaseEventQuerier";

static_assert(sizeof(SEventQueryDevice) == 16);
static_assert(offsetof(SEventQueryRequest, session) == 0);
static_assert(offsetof(SEventQueryRequest, startTime) == 3576);
static_assert(offsetof(SEventQueryRequest, endTime) == 3584);
static_assert(offsetof(SEventQueryRequest, option) == 3592);
static_assert(offsetof(SEventQueryRequest, devices) == 3600);
static_assert(offsetof(SEventQueryRequest, deviceCount) == 3608);
static_assert(offsetof(SEventQueryRequest, eventKinds) == 3616);
static_assert(offsetof(SEventQueryRequest, eventKindCount) == 3624);
static_assert(sizeof(SEventQueryRequest) == 3632);
static_assert(alignof(SEventQueryRequest) == 8);
static_assert(offsetof(SEngineEventRecord, milliseconds) == 8);
static_assert(offsetof(SEngineEventRecord, eventType) == 12);
static_assert(offsetof(SEngineEventRecord, sourceServerId) == 24);
static_assert(offsetof(SEngineEventRecord, deviceId) == 32);
static_assert(offsetof(SEngineEventRecord, text1) == 40);
static_assert(offsetof(SEngineEventRecord, text2) == 296);
static_assert(offsetof(SEngineEventRecord, text3) == 552);
static_assert(offsetof(SEngineEventRecord, text4) == 808);
static_assert(sizeof(SEngineEventRecord) == 1832);
