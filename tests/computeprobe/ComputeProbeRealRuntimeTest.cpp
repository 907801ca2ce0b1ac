// The probe on the machine's own OpenCL runtime: the ICD loader
// (libOpenCL.so.1) with PoCL's CPU device. The oracle is an independent
// query of the loader from Python.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "computeprobe/ComputeProbe.h"
#include "tests/computeprobe/ProbeRun.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/Python.h"
#include "tests/support/TempDir.h"

namespace {

using xatest::kPrefix;

// First platform's CL_PLATFORM_NAME and its first device's CL_DEVICE_NAME
// (CL_DEVICE_TYPE_ALL), one a line.
const char* const kNamesOracle = R"(
import ctypes, sys
cl = ctypes.CDLL("libOpenCL.so.1")
count = ctypes.c_uint(0)
if cl.clGetPlatformIDs(0, None, ctypes.byref(count)) != 0 or count.value == 0:
    sys.exit("no platform")
platforms = (ctypes.c_void_p * count.value)()
cl.clGetPlatformIDs(count, platforms, None)
platform = ctypes.c_void_p(platforms[0])

def name(query, handle, param):
    size = ctypes.c_size_t(0)
    query(handle, ctypes.c_uint(param), ctypes.c_size_t(0), None, ctypes.byref(size))
    text = ctypes.create_string_buffer(size.value)
    query(handle, ctypes.c_uint(param), size, text, None)
    return text.value

devices = ctypes.c_uint(0)
if cl.clGetDeviceIDs(platform, ctypes.c_uint64(0xFFFFFFFF), 0, None, ctypes.byref(devices)) != 0:
    sys.exit("no device")
device_ids = (ctypes.c_void_p * devices.value)()
cl.clGetDeviceIDs(platform, ctypes.c_uint64(0xFFFFFFFF), devices, device_ids, None)
out = sys.stdout.buffer
out.write(name(cl.clGetPlatformInfo, platform, 0x0902) + b"\n")
out.write(name(cl.clGetDeviceInfo, ctypes.c_void_p(device_ids[0]), 0x102B) + b"\n")
)";

// PoCL finds no device when it has no writable cache folder (HOME or
// XDG_CACHE_HOME unwritable, as on some CI machines): each test gives it one.
class ComputeProbeRealRuntime : public ::testing::Test {
protected:
    xatest::TempDir m_cache;
    xatest::ScopedEnv m_cacheEnv{"POCL_CACHE_DIR", m_cache.Path().string()};
};

std::vector<std::string> OracleLines()
{
    const std::vector<std::string> names = xatest::AskPython(kNamesOracle, "");
    if (names.size() != 2)
        return {};
    return {kPrefix + ("Current Platform Is " + names[0]), kPrefix + ("Current Device Is " + names[1])};
}

TEST_F(ComputeProbeRealRuntime, TheProgramNamesTheLoadersFirstPlatformAndDeviceAndEndsWith0)
{
    const std::vector<std::string> expected = OracleLines();
    ASSERT_EQ(expected.size(), 2u) << "the OpenCL runtime (ocl-icd, PoCL) is missing";
    const xatest::ProbeRun run = xatest::RunProbeProgram({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, expected);
}

TEST_F(ComputeProbeRealRuntime, TheRuntimeIsUnloadedBeforeTheProbeReturns)
{
    const std::vector<std::string> expected = OracleLines();
    ASSERT_EQ(expected.size(), 2u);
    xatest::DebugCapture capture;
    EXPECT_EQ(ComputeProbeMain("libOpenCL.so.1"), 0);
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{expected[0] + "\n", expected[1] + "\n"}));
    EXPECT_EQ(::dlopen("libOpenCL.so.1", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

} // namespace
