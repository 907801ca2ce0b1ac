/*
 * Keeps the session's Mdx entries in a map by id under one mutex and stamps them with a monotonic
 * millisecond clock. Each entry's JSON is parsed only when a camera's shapes are first collected
 * from it.
 */
#include "station/overlay/MdxSource.h"

#include <algorithm>
#include <ctime>

uint64_t CMdxSource::SystemTicks64()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds are joined into whole milliseconds, and any fraction below a
    // millisecond is dropped.
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

CMdxSource::CMdxSource() : CMdxSource(&SystemTicks64) {}

CMdxSource::CMdxSource(TickSource ticks) : m_ticks(std::move(ticks)) {}

void CMdxSource::AddEntries(const MdxEntry& entry)
{
    std::lock_guard lock(m_lock);
    MdxEntry& stored = m_entries[entry.id];
    stored.id = entry.id;
    stored.receivedTime = entry.receivedTime;
    stored.receivedTick = entry.receivedTick;
    stored.json = entry.json;
    stored.cameraIds = entry.cameraIds;
    stored.record.Reset();
}

bool CMdxSource::GetEntry(uint64_t cameraId, CMdxRecord* out)
{
    if (out != nullptr)
        out->Reset();
    const uint64_t now = m_ticks();
    bool found = false;
    std::lock_guard lock(m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        MdxEntry& entry = it->second;
        if (now - entry.receivedTick > kLifetimeMs) {
            // Expiry is judged before the camera match, so every call prunes the whole map,
            // whichever camera it asks for.
            it = m_entries.erase(it);
            continue;
        }
        // The iterator advances before any later continue, so the erase branch is the only place
        // that moves it otherwise.
        ++it;
        if (entry.json.empty() ||
            std::find(entry.cameraIds.begin(), entry.cameraIds.end(), cameraId) == entry.cameraIds.end())
            continue;
        if (out != nullptr) {
            if (!entry.record.valid)
                ParseMdxJson(entry.json.c_str(), entry.record);
            out->Append(entry.record);
        }
        found = true;
    }
    return out != nullptr ? found && out->valid : found;
}

size_t CMdxSource::Size() const
{
    std::lock_guard lock(m_lock);
    return m_entries.size();
}
