#pragma once
// The video-log getter of the stand-in: a query's entries come from the
// "videologs" session of the canned-data file that answers the query's host
// and port; one block per device and UTC day, then the session's error
// outcome when it has one, then the end, all handed to the callback on the
// getter's own thread after the start returned. Releasing the getter waits
// for that thread. A query the file does not answer fails (kind 4, code -1,
// with a log line saying why) and then ends. Each start is appended to the
// call journal with the query's device count and login block.
#include <atomic>
#include <thread>

#include "agent/api/VideoLogGetter.h"

namespace xaengine {

class VideoLogGetter final : public IVideoLogGetter {
public:
    VideoLogGetter() = default;
    ~VideoLogGetter() override;

    int Start(const SVideoLogQuery* query, VideoLogCallback callback, void* context) override;

private:
    void Join();

    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

} // namespace xaengine
