/*
 * Stands in for the analytics data manager in the matrix server's tests. RequestClear and
 * RequestUpdate only append a text line to a log that Requests() returns. SetData stores scramble
 * records per channel and camera, and GetIVSData later hands them back. All state sits behind one
 * mutex, so the server under test may call in from any thread while the test seeds or reads it.
 */
#pragma once
// An analytics data manager for the matrix server's tests: requests are
// written down, and the scramble records a test gives a camera are what
// GetIVSData copies.
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "station/overlay/IMatrixIVSDataManager.h"

namespace xatest {

class FakeIvsDataManager : public IMatrixIVSDataManager {
public:
    void RequestClear(int channel) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back("clear " + std::to_string(channel));
    }
    void RequestUpdate(int channel, const DeviceUniqueId& camera, const IVSUpdateValues& values) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Logged as "update <channel> <camera> <metadata text>"; no other field of the values is
        // written down.
        m_requests.push_back("update " + std::to_string(channel) + " " + camera.ToString() + " "
                             + values.metadataText);
    }
    // Answers false and leaves records untouched when nothing was set for this channel and camera;
    // otherwise replaces records with a copy of the stored list.
    bool GetIVSData(int channel, const DeviceUniqueId& camera, std::vector<IVSScrambleRecord>& records) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_data.find({channel, camera.ToString()});
        if (found == m_data.end())
            return false;
        records = found->second;
        return true;
    }

    // Replaces any earlier list for the same channel and camera; an empty list still makes
    // GetIVSData succeed.
    void SetData(int channel, const DeviceUniqueId& camera, std::vector<IVSScrambleRecord> records)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_data[{channel, camera.ToString()}] = std::move(records);
    }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    // Keyed by channel and the camera's string form, so two DeviceUniqueId objects with the same
    // ToString() text share one entry.
    std::map<std::pair<int, std::string>, std::vector<IVSScrambleRecord>> m_data;
};

} // namespace xatest
