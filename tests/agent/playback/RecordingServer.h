#pragma once
// fake_xasp_server serving an all-intra H.264 stream as a recording that
// begins at kStart (--start-time), for the playback tests that run the
// engine stand-in's playback player.
#include <cstdlib>
#include <string>

#include "agent/core/Time64.h"
#include "tests/peers/xasp/XaspTestMedia.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace xatest {

inline constexpr int64_t kStart = 1700000000; // Unix seconds of picture 0
inline constexpr int kFps = 10;
inline constexpr int kFrames = 20;
inline constexpr int64_t kTicks = 10000000;

inline time64_t TimeOf(int picture)
{
    return kTime64UnixEpoch + kStart * kTicks + picture * kTicks / kFps;
}

// All-intra H.264, made once per process.
inline const XaspTestMedia& IntraMedia(std::string& file)
{
    static TempDir folder;
    static XaspTestMedia media;
    static std::string path;
    if (path.empty()) {
        path = folder.File("intra.h264");
        std::string error;
        if (!MakeXaspTestMedia("h264", "176x144", kFrames, path, media, &error, 1))
            ADD_FAILURE() << error;
    }
    file = path;
    return media;
}

struct RecordingServer {
    explicit RecordingServer(const std::string& file)
    {
        EXPECT_TRUE(child.Start({XA_FAKE_XASP_SERVER, "--file", file, "--fps", std::to_string(kFps), "--start-time",
                                 std::to_string(kStart), "--until-stdin-closes"}));
        std::string line;
        EXPECT_TRUE(child.ReadLine(line, 30000));
        EXPECT_EQ(line.rfind("port ", 0), 0u) << line;
        port = std::atoi(line.substr(5).c_str());
        child.ReadLine(line, 5000); // "serving ..."
    }
    ChildProcess child;
    int port = 0;
};

} // namespace xatest
