// The wrapper on the fake runtime: the version of the runtime file picks the
// slot set of the versioned entry points, and missing entry points are never
// called.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "computeprobe/XaOpenCLWrapper.h"
#include "tests/support/TempDir.h"

namespace {

// A copy of the fake runtime carrying a version section with `version` as
// its file version ("" for none).
std::string VersionedFake(const xatest::TempDir& dir, const std::string& version)
{
    const std::string path = dir.File("libOpenCL.so.1");
    // Replacing an existing file keeps copy_file from failing when the path is already taken.
    std::filesystem::copy_file(XA_FAKE_OPENCL, path, std::filesystem::copy_options::overwrite_existing);
    // With an empty version the plain copy is returned, carrying no version section.
    if (version.empty())
        return path;
    xatest::WriteFile(dir.File("version.txt"), "\\=" + version + " " + version + "\n");
    // objcopy adds the written text file to the copy as a section named xa_version. A nonzero
    // status is reported as a failure, but the path is still returned.
    const int status = xatest::RunCommand("objcopy --add-section xa_version=" + dir.File("version.txt") + " " + path);
    EXPECT_EQ(status, 0) << "objcopy failed";
    return path;
}

// A context of the fake's first platform, made through the wrapper.
bool CreatesAContext(const COpenCLWrapper& openCL)
{
    std::vector<cl_platform_id> platforms;
    cl_uint count = 0;
    // A failed call or zero platforms returns early, so platforms[0] below is only read when it
    // exists.
    if (openCL.GetPlatformIDs(platforms, count) != CL_SUCCESS || count == 0)
        return false;
    const cl_context_properties properties[] = {CL_CONTEXT_PLATFORM,
                                                reinterpret_cast<cl_context_properties>(platforms[0]), 0};
    // Starting at an error value means a wrapper that never writes `error` cannot pass as success.
    cl_int error = CL_INVALID_VALUE;
    const cl_context context = openCL.CreateContextFromType(properties, CL_DEVICE_TYPE_ALL, &error);
    if (context == nullptr || error != CL_SUCCESS)
        return false;
    // The result is true only if the context was made and also released successfully.
    return openCL.ReleaseContext(context) == CL_SUCCESS;
}

TEST(OpenCLWrapper, EveryRuntimeVersionCreatesItsContextThroughTheSlotsItResolved)
{
    struct Case {
        std::string version;
        uint32_t major;
        uint32_t minor;
        bool firstSlotSet;
    };
    const Case cases[] = {
        {"", 0, 0, false},         {"1.0.0.0", 1, 0, true},  {"1.1.3.7", 1, 1, false},
        {"1.2.0.0", 1, 2, false}, {"1.3.0.0", 1, 3, true},  {"2.0.0.0", 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + c.version);
        // Each case gets a fresh directory, so each runtime copy and its version section stand
        // alone.
        xatest::TempDir dir;
        const CXaOpenCLWrapper openCL(VersionedFake(dir, c.version));
        EXPECT_TRUE(openCL.IsResolved());
        EXPECT_EQ(openCL.RuntimeMajor(), c.major);
        EXPECT_EQ(openCL.RuntimeMinor(), c.minor);
        EXPECT_EQ(COpenCLWrapper::UsesFirstSlotSet(openCL.RuntimeMajor(), openCL.RuntimeMinor()), c.firstSlotSet);
        EXPECT_TRUE(CreatesAContext(openCL));
    }
}

TEST(OpenCLWrapper, MissingEntryPointsAnswerInvalidOperationWithoutACall)
{
    // The directory stays empty, so the second case names a runtime file that was never created
    // and cannot be loaded.
    xatest::TempDir dir;
    const struct {
        const char* what;
        std::string runtime;
        bool platformsListed;
    } cases[] = {
        {"a runtime without clCreateContextFromType", XA_FAKE_OPENCL_NOCONTEXT, true},
        {"a runtime that cannot be loaded", dir.File("libOpenCL.so.1"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CXaOpenCLWrapper openCL(c.runtime);
        EXPECT_FALSE(openCL.IsResolved());
        std::vector<cl_platform_id> platforms;
        // Starting at 7 shows that the wrapper overwrote the count, even on failure.
        cl_uint count = 7;
        // The runtime lacking context creation still lists its one platform. The unloadable one
        // answers CL_INVALID_OPERATION with a count of 0.
        EXPECT_EQ(openCL.GetPlatformIDs(platforms, count), c.platformsListed ? CL_SUCCESS : CL_INVALID_OPERATION);
        EXPECT_EQ(count, c.platformsListed ? 1u : 0u);
        EXPECT_EQ(platforms.size(), count);
        const cl_context_properties properties[] = {
            CL_CONTEXT_PLATFORM, reinterpret_cast<cl_context_properties>(platforms.empty() ? nullptr : platforms[0]),
            0};
        // Starting at CL_SUCCESS shows that the wrapper itself set the error for the missing entry
        // point.
        cl_int error = CL_SUCCESS;
        EXPECT_EQ(openCL.CreateContextFromType(properties, CL_DEVICE_TYPE_ALL, &error), nullptr);
        EXPECT_EQ(error, CL_INVALID_OPERATION);
    }
}

} // namespace
