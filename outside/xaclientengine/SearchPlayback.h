#pragma once
// The search playback of the streaming engine stand-in: each playback decodes
// the clip the canned-data file names for its (server, device) with
// libavcodec, scales every picture of the item's range to the asked size as
// 8-bit luma with libswscale and hands it to the frame callback, one
// playback per thread. Pictures without time stamps (a raw elementary
// stream's) are timed at the stream's rate. It ends with status 9 after the
// last picture of the clip or of the range, 4 when no picture was in the
// range, or with the scripted error code.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "agent/api/ClientEngine.h"

namespace xaengine {

class SearchRun;

class SearchPlayback final : public ISearchPlayback {
public:
    SearchPlayback() = default;
    ~SearchPlayback() override;

    int Start(int* handle, SExportItem item, int mode, SearchFrameCallback frame, void* frameContext,
              SearchStatusCallback status, void* statusContext) override;
    void Stop(int* handle) override;

private:
    std::mutex m_lock;
    std::map<int, std::shared_ptr<SearchRun>> m_runs;
    int m_nextHandle = 1;
};

} // namespace xaengine
