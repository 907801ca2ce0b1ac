// The preload of the sanitizer runs: memory a system library still held when
// it was unloaded does not fail a test, memory a library of ours held does.
// The OpenCL loader (ocl-icd) keeps its list of runtimes to its unload and
// frees it never; without the preload that is reported, which shows the
// case with it tests something.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

struct ProbeResult {
    int status = -1;
    std::string output;
};

ProbeResult RunProbe(const std::string& library, const std::string& mode, bool preload)
{
    // PoCL, behind the OpenCL loader, wants a writable cache folder.
    xatest::TempDir cache;
    xatest::ScopedEnv cacheEnv("POCL_CACHE_DIR", cache.Path().string());
    xatest::ScopedEnv preloadEnv("LD_PRELOAD", preload ? XA_SANITIZER_UNLOAD : "");
    ProbeResult run;
    xatest::ChildProcess probe;
    if (!probe.Start({XA_UNLOAD_PROBE, library, mode}, true))
        return run;
    std::string line;
    while (probe.ReadLine(line, 60000))
        run.output += line + "\n";
    run.status = probe.Finish(60000);
    return run;
}

TEST(SanitizerUnload, OnlyWhatSystemLibrariesHeldAtTheirUnloadIsLetThrough)
{
    struct Case {
        const char* what;
        std::string library;
        std::string mode;
        bool preload;
        bool reported;
    };
    const std::vector<Case> cases = {
        {"a library of ours", XA_HELD_MEMORY, "hold", true, true},
        {"the system's OpenCL loader", "libOpenCL.so.1", "opencl", true, false},
        {"the system's OpenCL loader without the preload", "libOpenCL.so.1", "opencl", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProbeResult run = RunProbe(c.library, c.mode, c.preload);
        EXPECT_NE(run.output.find("unloaded\n"), std::string::npos) << run.output;
        const bool reported = run.output.find("LeakSanitizer: detected memory leaks") != std::string::npos;
        EXPECT_EQ(reported, c.reported) << run.output;
        EXPECT_EQ(run.status != 0, c.reported) << run.output;
    }
}

} // namespace
