#pragma once
// The Mdx entries of one text session: METADATAEXTENSION messages add them,
// the screen window collects the shapes of a camera's live entries while it
// draws. An entry lives 2000 ms from its arrival; an expired entry is dropped
// (servers send each overlay under a fresh id now and then, so kept entries
// would only pile up).
//
// Lock: one mutex, held for a whole call, parsing included; the session
// thread adds while the render thread collects.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/FileDateTime.h"
#include "station/overlay/MdxRecord.h"

struct MdxEntry {
    uint64_t id = 0;
    CFileDateTime receivedTime{0, DateTimeStatus::Null};
    // Milliseconds of the monotonic clock when the entry arrived.
    uint64_t receivedTick = 0;
    std::string json;
    std::vector<uint64_t> cameraIds;
    // Parsed from json on first use.
    CMdxRecord record;
};

class CMdxSource {
public:
    static constexpr uint64_t kLifetimeMs = 2000;
    using TickSource = std::function<uint64_t()>;

    // Monotonic milliseconds, as GetTickCount64 counts them.
    static uint64_t SystemTicks64();

    CMdxSource();
    explicit CMdxSource(TickSource ticks);

    // Stores the entry under its id, replacing what was there; its record is
    // parsed anew on next use.
    void AddEntries(const MdxEntry& entry);
    // Drops expired entries, then collects the shapes of every live entry
    // that lists the camera, in id order, into `out` (reset first) when one is
    // given. With `out`: true when the camera was found and something parsed;
    // without: true when the camera was found. A text that does not parse is
    // tried again on the next call.
    bool GetEntry(uint64_t cameraId, CMdxRecord* out);
    size_t Size() const;
    // The store's clock: what an entry's reception tick is read from.
    uint64_t Now() const { return m_ticks(); }

private:
    TickSource m_ticks;
    mutable std::mutex m_lock;
    std::map<uint64_t, MdxEntry> m_entries;
};
