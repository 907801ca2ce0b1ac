// The probe against the fake runtime (FakeOpenCL.cpp): its failure paths,
// its choice of platform and device, and its handling of bad names.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "computeprobe/ComputeProbe.h"
#include "platform/ModulePath.h"
#include "tests/computeprobe/ProbeRun.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

namespace {

using xatest::EnvList;
using xatest::kPrefix;

// The folders of the full fake runtime and of its build without clCreateContextFromType.
// RunWithFake puts one of them on LD_LIBRARY_PATH so that the probe program finds it.
const std::string kFakeFolder = platform::FolderOf(XA_FAKE_OPENCL);
const std::string kFakeWithoutContextFolder = platform::FolderOf(XA_FAKE_OPENCL_NOCONTEXT);

// The program with the fake first on the search path.
xatest::ProbeRun RunWithFake(EnvList env, const std::string& folder = kFakeFolder)
{
    // env is taken by value, so adding the search path here leaves the caller's list unchanged.
    env.emplace_back("LD_LIBRARY_PATH", folder);
    return xatest::RunProbeProgram(env);
}

// Puts kPrefix before an expected output line, so each case lists only the message text.
std::string Line(const std::string& text)
{
    return kPrefix + text;
}

#if defined(__SANITIZE_ADDRESS__)
// This is true under AddressSanitizer, which GCC signals with __SANITIZE_ADDRESS__ and Clang with
// __has_feature(address_sanitizer). The failed-allocation test reads it to decide whether to skip.
constexpr bool kSanitizedAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedAllocator = true;
#else
constexpr bool kSanitizedAllocator = false;
#endif
#else
constexpr bool kSanitizedAllocator = false;
#endif

// With RTLD_NOLOAD, dlopen only returns a handle when the library is already mapped in this
// process; it never loads it. The handle it finds adds a reference, so it is closed at once to
// leave the count as it was.
bool IsLoaded(const char* path)
{
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    ::dlclose(handle);
    return true;
}

// Each case sets some fake variables, runs the probe program and expects exit status 255. The
// output must be exactly the platform and device lines printed before the failure, then the
// failure line once.
TEST(ComputeProbeFakeRuntime, EachFailurePrintsItsMessageOnceAndEndsWith255)
{
    struct Case {
        const char* what;
        EnvList env;
        std::vector<std::string> lines;
        // Most cases use the full fake; only the last points at the build lacking
        // clCreateContextFromType.
        std::string folder = kFakeFolder;
    };
    // The probe's error lines are these prefixes followed directly by the code's name. For
    // example, -5 gives CL_OUT_OF_RESOURCES, and -1001, which has no standard name, gives "Unknown
    // error : -1001".
    const std::string noPlatforms = "No available platforms; OpenCL Error Code:";
    const std::string noDevices = "No available devices; OpenCL Error Code:";
    // "no platform and no error" has a count of 0 with result 0, and the probe still reports
    // CL_INVALID_VALUE. In "an error with a count beside it", two platforms are reported but the
    // -5 result wins, so no platform line appears.
    const std::vector<Case> cases = {
        {"no platform and no error", {{"XA_FAKE_OPENCL_PLATFORMS", "0"}}, {Line(noPlatforms + "CL_INVALID_VALUE")}},
        {"the loader's no-platform code",
         {{"XA_FAKE_OPENCL_PLATFORMS", "0"}, {"XA_FAKE_OPENCL_PLATFORM_ERROR", "-1001"}},
         {Line(noPlatforms + "Unknown error : -1001")}},
        {"an error with a count beside it",
         {{"XA_FAKE_OPENCL_PLATFORMS", "2"}, {"XA_FAKE_OPENCL_PLATFORM_ERROR", "-5"}},
         {Line(noPlatforms + "CL_OUT_OF_RESOURCES")}},
        {"a platform without devices and no error",
         {{"XA_FAKE_OPENCL_DEVICES", "0"}},
         {Line("Current Platform Is Fake Platform 0"), Line(noDevices + "CL_INVALID_VALUE")}},
        {"a platform without devices",
         {{"XA_FAKE_OPENCL_DEVICES", "0"}, {"XA_FAKE_OPENCL_DEVICE_ERROR", "-1"}},
         {Line("Current Platform Is Fake Platform 0"), Line(noDevices + "CL_DEVICE_NOT_FOUND")}},
        {"context creation failing",
         {{"XA_FAKE_OPENCL_CONTEXT_ERROR", "-6"}},
         {Line("Current Platform Is Fake Platform 0"), Line("Current Device Is Fake Device 0.0"),
          Line("Unable to create context; OpenCL Error Code:CL_OUT_OF_HOST_MEMORY")}},
        {"a runtime without clCreateContextFromType", {}, {Line("Unable to load the OpenCL runtime")},
         kFakeWithoutContextFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh folder, so the calls file holds only that run's calls.
        xatest::TempDir dir;
        EnvList env = c.env;
        env.emplace_back("XA_FAKE_OPENCL_RECORD", dir.File("calls"));
        const xatest::ProbeRun run = RunWithFake(env, c.folder);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.lines, c.lines);
        // Only the runtime lacking the entry point has its record checked. An empty file shows the
        // probe rejected it before calling any entry point.
        if (c.folder == kFakeWithoutContextFolder) {
            EXPECT_EQ(xatest::ReadFile(dir.File("calls")), "") << "a runtime it cannot use is not called";
        }
    }
}

TEST(ComputeProbeFakeRuntime, UsesTheFirstPlatformAndDeviceAndMakesTheContextForAllTypes)
{
    xatest::TempDir dir;
    // Two platforms and three devices are offered, yet only index 0 of each appears, both in the
    // output and in the record.
    const xatest::ProbeRun run = RunWithFake({{"XA_FAKE_OPENCL_PLATFORMS", "2"},
                                              {"XA_FAKE_OPENCL_DEVICES", "3"},
                                              {"XA_FAKE_OPENCL_RECORD", dir.File("calls")}});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = {Line("Current Platform Is Fake Platform 0"),
                                            Line("Current Device Is Fake Device 0.0")};
    EXPECT_EQ(run.lines, lines);
    // CL_PLATFORM_NAME 0x902, CL_DEVICE_NAME 0x102b, CL_DEVICE_TYPE_ALL
    // 0xffffffff, CL_CONTEXT_PLATFORM 0x1084.
    EXPECT_EQ(xatest::ReadFile(dir.File("calls")),
              "clGetPlatformIDs entries=0\n"
              "clGetPlatformIDs entries=2\n"
              "clGetPlatformInfo platform=platform0 param=0x902\n"
              "clGetPlatformInfo platform=platform0 param=0x902\n"
              "clGetDeviceIDs platform=platform0 type=0xffffffff entries=0\n"
              "clGetDeviceIDs platform=platform0 type=0xffffffff entries=3\n"
              "clGetDeviceInfo device=0.0 param=0x102b\n"
              "clGetDeviceInfo device=0.0 param=0x102b\n"
              "clCreateContextFromType properties=0x1084,platform0,0x0 type=0xffffffff notify=null userdata=null\n"
              "clReleaseContext context=platform0\n");
}

TEST(ComputeProbeFakeRuntime, BadNamesAreCutOrEmptyAndTheProbeGoesOn)
{
    struct Case {
        const char* what;
        EnvList env;
        std::string platform;
        std::string device;
    };
    // 10000 bytes, far longer than the message can hold, so the printed line is cut.
    const std::string longName(10000, 'n');
    // Prefix, text and terminating zero share 4096 bytes.
    const std::string cutLine = Line("Current Platform Is " + longName).substr(0, 4095);
    // In "a size too small for the name", the fake reports 3 bytes. AnswerName refuses any buffer
    // shorter than the name plus its zero, so the probe gets no name and prints it empty. An
    // unterminated name still prints in full.
    const std::vector<Case> cases = {
        {"failing name queries", {{"XA_FAKE_OPENCL_INFO", "error"}}, Line("Current Platform Is "),
         Line("Current Device Is ")},
        {"a size of 0", {{"XA_FAKE_OPENCL_INFO", "zero-size"}}, Line("Current Platform Is "),
         Line("Current Device Is ")},
        {"names without a terminating zero", {{"XA_FAKE_OPENCL_INFO", "unterminated"}},
         Line("Current Platform Is Fake Platform 0"), Line("Current Device Is Fake Device 0.0")},
        {"a name longer than the message", {{"XA_FAKE_OPENCL_PLATFORM_NAME", longName}}, cutLine,
         Line("Current Device Is Fake Device 0.0")},
        {"a size too small for the name", {{"XA_FAKE_OPENCL_INFO_SIZE", "3"}}, Line("Current Platform Is "),
         Line("Current Device Is ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const xatest::ProbeRun run = RunWithFake(c.env);
        // Status 0 in every case: a bad name never stops the probe.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.lines, (std::vector<std::string>{c.platform, c.device}));
    }
}

TEST(ComputeProbeFakeRuntime, ACrashInTheRuntimeEndsTheProbeAtOnceWithoutACoreFile)
{
    // In a folder of its own, with core files allowed as far as we may: the
    // probe itself must keep the fault from writing one.
    xatest::TempDir dir;
    // The working directory is where a core file would land, so it is moved into the empty folder
    // and restored after the run.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    // The soft limit is raised to the hard limit so that the kernel would write a core unless the
    // probe prevents it. The saved limit and the directory are restored before any check runs.
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    const rlimit saved = core;
    core.rlim_cur = core.rlim_max;
    ::setrlimit(RLIMIT_CORE, &core);

    // The fake writes through a bad pointer inside the first OpenCL call, before the probe has
    // printed anything.
    const xatest::ProbeRun run = RunWithFake({{"XA_FAKE_OPENCL_CRASH", "clGetPlatformIDs"}});

    ::setrlimit(RLIMIT_CORE, &saved);
    std::filesystem::current_path(previous);
    // The expected status encodes death by SIGSEGV as 128 plus the signal number.
    EXPECT_EQ(run.status, 128 + SIGSEGV);
    EXPECT_TRUE(run.lines.empty());
    // An empty folder shows that no core file was written.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "a core file was written";
}

// In-process runs: the runtime is unloaded on every way out.
TEST(ComputeProbeFakeRuntime, TheRuntimeIsUnloadedBeforeTheProbeReturns)
{
    struct Case {
        const char* what;
        EnvList env;
        int result;
        std::string lastLine;
    };
    // Captured in-process lines keep their trailing newline, unlike the program's output lines.
    const std::vector<Case> cases = {
        {"success", {}, 0, Line("Current Device Is Fake Device 0.0\n")},
        {"no device", {{"XA_FAKE_OPENCL_DEVICES", "0"}}, -1,
         Line("No available devices; OpenCL Error Code:CL_INVALID_VALUE\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ScopedEnv objects are held through unique_ptr so they stay in place as the vector
        // grows, and live until the end of the iteration.
        std::vector<std::unique_ptr<xatest::ScopedEnv>> scoped;
        for (const auto& [name, value] : c.env)
            scoped.push_back(std::make_unique<xatest::ScopedEnv>(name.c_str(), value));
        xatest::DebugCapture capture;
        // ComputeProbeMain gives 0 on success and -1 on failure, as these cases expect.
        EXPECT_EQ(ComputeProbeMain(XA_FAKE_OPENCL), c.result);
        ASSERT_FALSE(capture.Lines().empty());
        EXPECT_EQ(capture.Lines().back(), c.lastLine);
        // The fake must no longer be mapped once ComputeProbeMain has returned, on both the
        // success path and the failure path.
        EXPECT_FALSE(IsLoaded(XA_FAKE_OPENCL));
    }
}

// A name the probe cannot allocate room for: the program and the in-process
// run end with "Exception happened", the runtime unloaded.
TEST(ComputeProbeFakeRuntime, AFailedAllocationEndsWithOneMessageAndTheRuntimeUnloaded)
{
    // Skipped under AddressSanitizer, where a failed allocation ends the process instead of
    // throwing.
    if (kSanitizedAllocator) {
        GTEST_SKIP() << "AddressSanitizer's operator new ends the process on a request it cannot serve "
                        "instead of throwing std::bad_alloc";
    }
    // 2^60 bytes is reported as the size of every name, so the probe's buffer for the name cannot
    // be allocated.
    const std::string tooLarge = std::to_string(1ULL << 60);
    const xatest::ProbeRun run = RunWithFake({{"XA_FAKE_OPENCL_INFO_SIZE", tooLarge}});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.lines, (std::vector<std::string>{Line("Exception happened")}));

    // The same failure in-process, where the one message keeps its newline and the runtime must
    // already be unloaded.
    xatest::ScopedEnv size("XA_FAKE_OPENCL_INFO_SIZE", tooLarge);
    xatest::DebugCapture capture;
    EXPECT_EQ(ComputeProbeMain(XA_FAKE_OPENCL), -1);
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{Line("Exception happened\n")}));
    EXPECT_FALSE(IsLoaded(XA_FAKE_OPENCL));
}

TEST(ComputeProbeFakeRuntime, ARuntimeThatCannotBeLoadedEndsWithOneMessage)
{
    xatest::TempDir dir;
    // One path in a fresh temporary folder that the test never creates, and one bare name not on
    // the search path. Each must fail to load with -1 and a single message.
    for (const std::string& name : {dir.File("libOpenCL.so.1"), std::string("libNoSuchOpenCLRuntime.so.1")}) {
        SCOPED_TRACE(name);
        xatest::DebugCapture capture;
        EXPECT_EQ(ComputeProbeMain(name), -1);
        EXPECT_EQ(capture.Lines(), (std::vector<std::string>{Line("Unable to load the OpenCL runtime\n")}));
    }
}

} // namespace
