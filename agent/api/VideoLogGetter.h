#pragma once
// The streaming engine's video-log getter as the recording-server agents and
// the engine stand-in share it: the query record, the block of entries the
// getter hands to the callback, the getter's operation and its two exports.
//
// The records are this system's own layouts at the native width (pointers
// are 8 bytes here); offsets are checked at compile time.
#include <cstddef>
#include <cstdint>

#include "agent/api/AgentTypes.h"
#include "agent/api/ConnectSessionInfo.h"

// What the agent hands to the getter. The agent owns the record and its
// device array (one array of `deviceCount` pairs).
struct SVideoLogQuery {
    static constexpr size_t kLoginBlockSize = 16;

    SConnectSessionInfo session;   // initialised as a new session record
    time64_t startTime = 0;
    time64_t endTime = 0;
    SDeviceIDItem* devices = nullptr;
    int32_t deviceCount = 0;
    uint8_t loginBlock[kLoginBlockSize] = {};
};

// One recorded period as the engine reports it.
struct SVideoLogEntry {
    time64_t start = 0;
    uint32_t length = 0; // in time64_t ticks
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint8_t reserved[4] = {};
};

// What the getter hands to the callback with an entries, HTTP-error or
// failed outcome.
struct SVideoLogResult {
    uint64_t hostServerId = 0;
    uint64_t deviceId = 0;
    SVideoLogEntry* entries = nullptr;
    int32_t count = 0;
    int32_t code = 0; // for the HTTP-error and failed outcomes
};

// Outcome kinds of the callback.
namespace VideoLogOutcome {
inline constexpr unsigned kFinished = 1;
inline constexpr unsigned kEntries = 2;
inline constexpr unsigned kHttpError = 3;
inline constexpr unsigned kFailed = 4;
} // namespace VideoLogOutcome

// Called by the getter from a thread of its own; the result (may be null)
// lives only during the call.
using VideoLogCallback = void (*)(unsigned kind, const SVideoLogResult* result, void* context);

// The getter. Operations in this order.
class IVideoLogGetter {
public:
    // 0: deleting destructor (the release export deletes the getter; when it
    // returns, no callback runs any more).
    virtual ~IVideoLogGetter() = default;
    // 1: starts a query; the record stays valid until the getter is
    // released. Answers 0 when the query was taken.
    virtual int Start(const SVideoLogQuery* query, VideoLogCallback callback, void* context) = 0;
};

// Exports (plain C).
extern "C" {
using CreateVideoLogGetterFunction = IVideoLogGetter* (*)();
using ReleaseVideoLogGetterFunction = void (*)(IVideoLogGetter** getter);
}
inline constexpr const char* kCreateVideoLogGetterExport = "createVideoLogGetter";
inline constexpr const char* kReleaseVideoLogGetterExport = "releaseVideoLogGetter";

static_assert(offsetof(SVideoLogQuery, session) == 0);
static_assert(offsetof(SVideoLogQuery, startTime) == 3576);
static_assert(offsetof(SVideoLogQuery, endTime) == 3584);
static_assert(offsetof(SVideoLogQuery, devices) == 3592);
static_assert(offsetof(SVideoLogQuery, deviceCount) == 3600);
static_assert(offsetof(SVideoLogQuery, loginBlock) == 3604);
static_assert(sizeof(SVideoLogEntry) == 24);
static_assert(offsetof(SVideoLogResult, entries) == 16);
static_assert(offsetof(SVideoLogResult, count) == 24);
static_assert(offsetof(SVideoLogResult, code) == 28);
