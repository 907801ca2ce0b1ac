#include "computeprobe/ComputeProbe.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "computeprobe/XaOpenCLWrapper.h"
#include "platform/CrashSignals.h"
#include "platform/DebugOutput.h"

namespace {

constexpr char kMessagePrefix[] = "[RuDodiVor] ";
// Prefix, text and terminating zero; a longer text (a very long platform or
// device name) is cut.
constexpr size_t kMessageBufferSize = 4096;

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

void Trace(const char* format, ...)
{
    char text[kMessageBufferSize];
    constexpr size_t prefixLength = sizeof kMessagePrefix - 1;
    std::memcpy(text, kMessagePrefix, prefixLength);
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + prefixLength, sizeof text - prefixLength, format, args);
    va_end(args);
    platform::DebugOutput(text);
}

bool EndAtOnce(const platform::CrashSignalInfo&)
{
    return true;
}

// Whoever starts the probe learns of a fault in the runtime from the exit
// status alone; a core file of somebody else's library helps nobody.
void InstallFaultFilter()
{
    rlimit core{};
    if (::getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = 0;
        ::setrlimit(RLIMIT_CORE, &core);
    }
    platform::InstallCrashSignals(&EndAtOnce);
}

// A name from clGetPlatformInfo or clGetDeviceInfo: `query(size, buffer,
// sizeOut)`. Empty when the runtime fails or reports no size; cut at the
// first zero and at the buffer's end, as a runtime may deliver no zero.
template <typename Query>
std::string ReadName(Query query)
{
    size_t size = 0;
    if (query(0, nullptr, &size) != CL_SUCCESS || size == 0)
        return {};
    std::string name(size, '\0');
    size_t written = size;
    if (query(size, name.data(), &written) != CL_SUCCESS)
        return {};
    name.resize(::strnlen(name.data(), std::min(written, size)));
    return name;
}

int Probe(const std::string& runtimeFileName)
{
    CXaOpenCLWrapper openCL(runtimeFileName);
    if (!openCL.IsResolved()) {
        Trace("[ComputeProbe] Unable to load the OpenCL runtime\n");
        return -1;
    }

    std::vector<cl_platform_id> platforms;
    cl_uint count = 0;
    cl_int error = openCL.GetPlatformIDs(platforms, count);
    if (count == 0) {
        Trace("[ComputeProbe] No available platforms; OpenCL Error Code:%s\n",
              COpenCLWrapper::OpenCLErrorName(error).c_str());
        return -1;
    }
    const cl_platform_id platform = platforms.front();
    const std::string platformName = ReadName([&](size_t size, void* value, size_t* sizeOut) {
        return openCL.GetPlatformInfo(platform, CL_PLATFORM_NAME, size, value, sizeOut);
    });
    Trace("[ComputeProbe] Current Platform Is %s\n", platformName.c_str());

    std::vector<cl_device_id> devices;
    error = openCL.GetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, devices, count);
    if (count == 0) {
        Trace("[ComputeProbe] No available devices; OpenCL Error Code:%s\n",
              COpenCLWrapper::OpenCLErrorName(error).c_str());
        return -1;
    }
    const cl_device_id device = devices.front();
    const std::string deviceName = ReadName([&](size_t size, void* value, size_t* sizeOut) {
        return openCL.GetDeviceInfo(device, CL_DEVICE_NAME, size, value, sizeOut);
    });
    Trace("[ComputeProbe] Current Device Is %s\n", deviceName.c_str());

    const cl_context_properties properties[] = {CL_CONTEXT_PLATFORM,
                                                reinterpret_cast<cl_context_properties>(platform), 0};
    const cl_context context = openCL.CreateContextFromType(properties, CL_DEVICE_TYPE_ALL, &error);
    if (context == nullptr) {
        Trace("[ComputeProbe] Unable to create context; OpenCL Error Code:%s\n",
              COpenCLWrapper::OpenCLErrorName(error).c_str());
        return -1;
    }
    openCL.ReleaseContext(context);
    return 0;
}

} // namespace

int ComputeProbeMain(const std::string& runtimeFileName)
{
    InstallFaultFilter();
    try {
        return Probe(runtimeFileName);
    } catch (...) {
        // The lists and the wrapper (and with it the runtime) are gone by now.
        Trace("[ComputeProbe] Exception happened\n");
        return -1;
    }
}
