// A fake OpenCL runtime (libOpenCL.so.1) for the probe's failure paths. Its
// answers come from environment variables read at each call, so one build
// serves every case and a test can change them between runs:
//
//   XA_FAKE_OPENCL_PLATFORMS       number of platforms (default 1, at most 4)
//   XA_FAKE_OPENCL_PLATFORM_ERROR  result of clGetPlatformIDs (default 0); the
//                                  count is still written
//   XA_FAKE_OPENCL_DEVICES         devices per platform (default 1, at most 8)
//   XA_FAKE_OPENCL_DEVICE_ERROR    result of clGetDeviceIDs (default 0)
//   XA_FAKE_OPENCL_CONTEXT_ERROR   clCreateContextFromType fails with it
//   XA_FAKE_OPENCL_PLATFORM_NAME   name of every platform (default
//                                  "Fake Platform <n>")
//   XA_FAKE_OPENCL_DEVICE_NAME     name of every device (default
//                                  "Fake Device <platform>.<n>")
//   XA_FAKE_OPENCL_INFO            "error": the name queries fail;
//                                  "zero-size": they report size 0;
//                                  "unterminated": the name comes without zero
//   XA_FAKE_OPENCL_INFO_SIZE       size the name queries report
//   XA_FAKE_OPENCL_CRASH           entry point that writes through a bad
//                                  pointer when called
//   XA_FAKE_OPENCL_RECORD          file the calls are appended to, one a line
//
// Built a second time with XA_FAKE_WITHOUT_CONTEXT_FROM_TYPE, lacking that
// entry point. Only the entry points a probe resolves are here; the ones the
// probe never calls answer CL_INVALID_OPERATION.
#include <CL/cl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/Faults.h"

// The opaque OpenCL handle types are completed here, so every handle the fake gives out points
// into its static arrays and carries its indices.
struct _cl_platform_id {
    int index;
};
struct _cl_device_id {
    int platform;
    int index;
};
struct _cl_context {
    int platform;
};

namespace {

constexpr int kMaxPlatforms = 4;
constexpr int kMaxDevices = 8;

// Platform i is always &g_platforms[i], and the context made for platform i is &g_contexts[i]. The
// handles are fixed, so records and checks can name them by index.
_cl_platform_id g_platforms[kMaxPlatforms] = {{0}, {1}, {2}, {3}};
// Device slots stay zeroed until clGetDeviceIDs fills them. IsDevice accepts any slot's address,
// filled or not.
_cl_device_id g_devices[kMaxPlatforms][kMaxDevices];
_cl_context g_contexts[kMaxPlatforms] = {{0}, {1}, {2}, {3}};

// An unset variable gives the fallback; a variable set to empty gives "".
std::string Env(const char* name, const std::string& fallback = {})
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

// Base 0 accepts decimal, "0x" hex and leading-zero octal. An empty value counts as unset, and
// text without digits gives 0.
long long EnvNumber(const char* name, long long fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoll(value, nullptr, 0) : fallback;
}

// Clamps to 0..most. For example, XA_FAKE_OPENCL_PLATFORMS=9 gives 4 and -1 gives 0.
int Count(const char* name, int fallback, int most)
{
    const long long count = EnvNumber(name, fallback);
    return count < 0 ? 0 : count > most ? most : static_cast<int>(count);
}

// The file is opened in append mode for each line and closed again, so lines build up across calls
// and runs. An unset or empty path records nothing, and a file that cannot be opened is ignored.
void Record(const std::string& line)
{
    const std::string path = Env("XA_FAKE_OPENCL_RECORD");
    if (path.empty())
        return;
    if (FILE* file = std::fopen(path.c_str(), "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

// Every entry point checks this before recording, so a call told to crash leaves no line in the
// record.
void CrashIfAsked(const char* entry)
{
    if (Env("XA_FAKE_OPENCL_CRASH") == entry)
        xatest::WriteBadPointer();
}

// Lowercase hex with "0x", e.g. CL_PLATFORM_NAME as 0x902.
std::string Hex(unsigned long long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", value);
    return text;
}

// A handle is valid only if it is one of the static platforms and its index is below the current
// count. The count is re-read on each call, so lowering XA_FAKE_OPENCL_PLATFORMS makes older
// handles invalid.
int PlatformIndex(cl_platform_id platform)
{
    for (int i = 0; i < kMaxPlatforms; ++i) {
        if (platform == &g_platforms[i] && i < Count("XA_FAKE_OPENCL_PLATFORMS", 1, kMaxPlatforms))
            return i;
    }
    return -1;
}

// Known platforms are recorded as "platformN", anything else as its address.
std::string PlatformText(cl_platform_id platform)
{
    const int index = PlatformIndex(platform);
    return index >= 0 ? "platform" + std::to_string(index) : Hex(reinterpret_cast<uintptr_t>(platform));
}

// Unlike PlatformIndex, this does not check the current device or platform counts.
bool IsDevice(cl_device_id device)
{
    for (int p = 0; p < kMaxPlatforms; ++p) {
        for (int d = 0; d < kMaxDevices; ++d) {
            if (device == &g_devices[p][d])
                return true;
        }
    }
    return false;
}

// A name query as OpenCL answers it, bent by XA_FAKE_OPENCL_INFO.
cl_int AnswerName(const std::string& name, size_t size, void* value, size_t* sizeOut)
{
    // "error" fails before any size or copy, so *sizeOut is left untouched.
    const std::string mode = Env("XA_FAKE_OPENCL_INFO");
    if (mode == "error")
        return CL_INVALID_VALUE;
    // length is the byte count the answer needs. For "Fake Platform 0" that is 15 characters plus
    // the zero, so 16; it is 15 when unterminated and 0 for "zero-size".
    size_t length = name.size() + 1;
    if (mode == "unterminated")
        length = name.size();
    else if (mode == "zero-size")
        length = 0;
    // The reported size is XA_FAKE_OPENCL_INFO_SIZE when that is set, otherwise length. It can
    // therefore differ from what a filled buffer really needs, and a negative setting wraps when
    // cast to size_t.
    const size_t reported = static_cast<size_t>(EnvNumber("XA_FAKE_OPENCL_INFO_SIZE", static_cast<long long>(length)));
    if (value != nullptr) {
        // Any buffer smaller than length is refused. With "zero-size" the length is 0, so every
        // buffer is accepted and nothing is copied.
        if (size < length)
            return CL_INVALID_VALUE;
        // At most the name's characters are copied. The zero is written only when length includes
        // it.
        std::memcpy(value, name.data(), std::min(length, name.size()));
        if (length > name.size())
            static_cast<char*>(value)[name.size()] = '\0';
    }
    if (sizeOut != nullptr)
        *sizeOut = reported;
    return CL_SUCCESS;
}

} // namespace

extern "C" {

cl_int CL_API_CALL clGetPlatformIDs(cl_uint entries, cl_platform_id* platforms, cl_uint* count)
{
    CrashIfAsked("clGetPlatformIDs");
    Record("clGetPlatformIDs entries=" + std::to_string(entries));
    // Argument checks as in OpenCL: a list with zero entries, or no output at all, is refused.
    // Both of these calls are still recorded.
    if ((entries == 0 && platforms != nullptr) || (platforms == nullptr && count == nullptr))
        return CL_INVALID_VALUE;
    const int available = Count("XA_FAKE_OPENCL_PLATFORMS", 1, kMaxPlatforms);
    // The count is written even when XA_FAKE_OPENCL_PLATFORM_ERROR is set, so a failing call can
    // report platforms alongside its error.
    if (count != nullptr)
        *count = static_cast<cl_uint>(available);
    // Fills min(available, entries) handles and leaves the rest of the caller's array as it was.
    for (int i = 0; platforms != nullptr && i < available && i < static_cast<int>(entries); ++i)
        platforms[i] = &g_platforms[i];
    // The configured result comes last, after all outputs are written.
    return static_cast<cl_int>(EnvNumber("XA_FAKE_OPENCL_PLATFORM_ERROR", CL_SUCCESS));
}

cl_int CL_API_CALL clGetPlatformInfo(cl_platform_id platform, cl_platform_info name, size_t size, void* value,
                                     size_t* sizeOut)
{
    CrashIfAsked("clGetPlatformInfo");
    // Recorded before the handle is checked, so even calls with invalid handles appear in the
    // record.
    Record("clGetPlatformInfo platform=" + PlatformText(platform) + " param=" + Hex(name));
    const int index = PlatformIndex(platform);
    if (index < 0)
        return CL_INVALID_PLATFORM;
    if (name != CL_PLATFORM_NAME)
        return CL_INVALID_VALUE;
    return AnswerName(Env("XA_FAKE_OPENCL_PLATFORM_NAME", "Fake Platform " + std::to_string(index)), size, value,
                      sizeOut);
}

cl_int CL_API_CALL clGetDeviceIDs(cl_platform_id platform, cl_device_type type, cl_uint entries,
                                  cl_device_id* devices, cl_uint* count)
{
    CrashIfAsked("clGetDeviceIDs");
    Record("clGetDeviceIDs platform=" + PlatformText(platform) + " type=" + Hex(type) +
           " entries=" + std::to_string(entries));
    const int index = PlatformIndex(platform);
    if (index < 0)
        return CL_INVALID_PLATFORM;
    if ((entries == 0 && devices != nullptr) || (devices == nullptr && count == nullptr))
        return CL_INVALID_VALUE;
    const int available = Count("XA_FAKE_OPENCL_DEVICES", 1, kMaxDevices);
    if (count != nullptr)
        *count = static_cast<cl_uint>(available);
    for (int i = 0; devices != nullptr && i < available && i < static_cast<int>(entries); ++i) {
        // Slots are filled as devices are handed out, with their platform index, so
        // clGetDeviceInfo can name device d of platform p as "p.d".
        g_devices[index][i] = {index, i};
        devices[i] = &g_devices[index][i];
    }
    return static_cast<cl_int>(EnvNumber("XA_FAKE_OPENCL_DEVICE_ERROR", CL_SUCCESS));
}

cl_int CL_API_CALL clGetDeviceInfo(cl_device_id device, cl_device_info name, size_t size, void* value,
                                   size_t* sizeOut)
{
    CrashIfAsked("clGetDeviceInfo");
    // An unknown device is recorded by its address alone, without the parameter.
    if (!IsDevice(device)) {
        Record("clGetDeviceInfo device=" + Hex(reinterpret_cast<uintptr_t>(device)));
        return CL_INVALID_DEVICE;
    }
    // For device 0 of platform 0 this gives "0.0", used both in the record and in the default name
    // "Fake Device 0.0".
    const std::string id = std::to_string(device->platform) + "." + std::to_string(device->index);
    Record("clGetDeviceInfo device=" + id + " param=" + Hex(name));
    if (name != CL_DEVICE_NAME)
        return CL_INVALID_VALUE;
    return AnswerName(Env("XA_FAKE_OPENCL_DEVICE_NAME", "Fake Device " + id), size, value, sizeOut);
}

#ifndef XA_FAKE_WITHOUT_CONTEXT_FROM_TYPE
cl_context CL_API_CALL clCreateContextFromType(const cl_context_properties* properties, cl_device_type type,
                                               void(CL_CALLBACK* notify)(const char*, const void*, size_t, void*),
                                               void* userData, cl_int* error)
{
    CrashIfAsked("clCreateContextFromType");
    std::string line = "clCreateContextFromType properties=";
    int platform = -1;
    // Walks the key and value pairs, at most 8 of them, and records the terminating zero key
    // before stopping. For example, {CL_CONTEXT_PLATFORM, platform0, 0} becomes
    // "0x1084,platform0,0x0".
    for (int i = 0; properties != nullptr && i < 16; i += 2) {
        line += Hex(static_cast<unsigned long long>(properties[i]));
        if (properties[i] == 0)
            break;
        // The value is cast to a platform handle whatever the key is, but it is only used as one
        // for CL_CONTEXT_PLATFORM.
        const auto value = reinterpret_cast<cl_platform_id>(properties[i + 1]);
        line += ',';
        line += properties[i] == CL_CONTEXT_PLATFORM ? PlatformText(value) : Hex(properties[i + 1]);
        line += ',';
        // When CL_CONTEXT_PLATFORM appears more than once, the last one wins. An unknown platform
        // sets -1.
        if (properties[i] == CL_CONTEXT_PLATFORM)
            platform = PlatformIndex(value);
    }
    line += " type=" + Hex(type);
    line += notify != nullptr ? " notify=set" : " notify=null";
    line += userData != nullptr ? " userdata=set" : " userdata=null";
    Record(line);
    // A configured error takes precedence. Otherwise a missing or unknown platform gives
    // CL_INVALID_PLATFORM, so success always has platform >= 0 to index g_contexts.
    cl_int result = static_cast<cl_int>(EnvNumber("XA_FAKE_OPENCL_CONTEXT_ERROR", CL_SUCCESS));
    if (result == CL_SUCCESS && platform < 0)
        result = CL_INVALID_PLATFORM;
    if (error != nullptr)
        *error = result;
    return result == CL_SUCCESS ? &g_contexts[platform] : nullptr;
}
#endif

// Contexts are matched by address and not reference-counted, so releasing one twice succeeds both
// times.
cl_int CL_API_CALL clReleaseContext(cl_context context)
{
    CrashIfAsked("clReleaseContext");
    for (int i = 0; i < kMaxPlatforms; ++i) {
        if (context == &g_contexts[i]) {
            Record("clReleaseContext context=platform" + std::to_string(i));
            return CL_SUCCESS;
        }
    }
    Record("clReleaseContext context=" + Hex(reinterpret_cast<uintptr_t>(context)));
    return CL_INVALID_CONTEXT;
}

// Entry points the probe resolves but never calls.

cl_int CL_API_CALL clBuildProgram(cl_program, cl_uint, const cl_device_id*, const char*,
                                  void(CL_CALLBACK*)(cl_program, void*), void*)
{
    // The probe is never expected to call this; it fails without leaving a record line.
    return CL_INVALID_OPERATION;
}

cl_context CL_API_CALL clCreateContext(const cl_context_properties*, cl_uint, const cl_device_id*,
                                       void(CL_CALLBACK*)(const char*, const void*, size_t, void*), void*,
                                       cl_int* error)
{
    // The only unused entry point that records its call, so the record would show if a probe
    // called it instead of clCreateContextFromType.
    Record("clCreateContext");
    if (error != nullptr)
        *error = CL_INVALID_OPERATION;
    return nullptr;
}

cl_kernel CL_API_CALL clCreateKernel(cl_program, const char*, cl_int* error)
{
    if (error != nullptr)
        *error = CL_INVALID_OPERATION;
    return nullptr;
}

cl_mem CL_API_CALL clCreateBuffer(cl_context, cl_mem_flags, size_t, void*, cl_int* error)
{
    if (error != nullptr)
        *error = CL_INVALID_OPERATION;
    return nullptr;
}

cl_command_queue CL_API_CALL clCreateCommandQueue(cl_context, cl_device_id, cl_command_queue_properties,
                                                  cl_int* error)
{
    if (error != nullptr)
        *error = CL_INVALID_OPERATION;
    return nullptr;
}

cl_program CL_API_CALL clCreateProgramWithSource(cl_context, cl_uint, const char**, const size_t*, cl_int* error)
{
    if (error != nullptr)
        *error = CL_INVALID_OPERATION;
    return nullptr;
}

cl_int CL_API_CALL clEnqueueReadBuffer(cl_command_queue, cl_mem, cl_bool, size_t, size_t, void*, cl_uint,
                                       const cl_event*, cl_event*)
{
    return CL_INVALID_OPERATION;
}

cl_int CL_API_CALL clEnqueueWriteBuffer(cl_command_queue, cl_mem, cl_bool, size_t, size_t, const void*, cl_uint,
                                        const cl_event*, cl_event*)
{
    return CL_INVALID_OPERATION;
}

cl_int CL_API_CALL clEnqueueNDRangeKernel(cl_command_queue, cl_kernel, cl_uint, const size_t*, const size_t*,
                                          const size_t*, cl_uint, const cl_event*, cl_event*)
{
    return CL_INVALID_OPERATION;
}

void* CL_API_CALL clEnqueueMapBuffer(cl_command_queue, cl_mem, cl_bool, cl_map_flags, size_t, size_t, cl_uint,
                                     const cl_event*, cl_event*, cl_int* error)
{
    if (error != nullptr)
        *error = CL_INVALID_OPERATION;
    return nullptr;
}

cl_int CL_API_CALL clEnqueueUnmapMemObject(cl_command_queue, cl_mem, void*, cl_uint, const cl_event*, cl_event*)
{
    return CL_INVALID_OPERATION;
}

cl_int CL_API_CALL clFinish(cl_command_queue)
{
    return CL_INVALID_OPERATION;
}

cl_int CL_API_CALL clFlush(cl_command_queue)
{
    return CL_INVALID_OPERATION;
}

cl_int CL_API_CALL clGetCommandQueueInfo(cl_command_queue, cl_command_queue_info, size_t, void*, size_t*)
{
    return CL_INVALID_OPERATION;
}

cl_int CL_API_CALL clGetContextInfo(cl_context, cl_context_info, size_t, void*, size_t*)
{
    return CL_INVALID_OPERATION;
}

cl_int CL_API_CALL clGetKernelInfo(cl_kernel, cl_kernel_info, size_t, void*, size_t*)
{
    return CL_INVALID_OPERATION;
}

cl_int CL_API_CALL clGetMemObjectInfo(cl_mem, cl_mem_info, size_t, void*, size_t*)
{
    return CL_INVALID_OPERATION;
}

cl_int CL_API_CALL clGetProgramBuildInfo(cl_program, cl_device_id, cl_program_build_info, size_t, void*, size_t*)
{
    return CL_INVALID_OPERATION;
}

cl_int CL_API_CALL clGetEventProfilingInfo(cl_event, cl_profiling_info, size_t, void*, size_t*)
{
    return CL_INVALID_OPERATION;
}

cl_int CL_API_CALL clReleaseKernel(cl_kernel)
{
    return CL_INVALID_OPERATION;
}

cl_int CL_API_CALL clReleaseMemObject(cl_mem)
{
    return CL_INVALID_OPERATION;
}

cl_int CL_API_CALL clReleaseCommandQueue(cl_command_queue)
{
    return CL_INVALID_OPERATION;
}

cl_int CL_API_CALL clReleaseProgram(cl_program)
{
    return CL_INVALID_OPERATION;
}

cl_int CL_API_CALL clSetKernelArg(cl_kernel, cl_uint, size_t, const void*)
{
    return CL_INVALID_OPERATION;
}

cl_int CL_API_CALL clWaitForEvents(cl_uint, const cl_event*)
{
    // Like the others after clCreateContext, this fails without recording anything.
    return CL_INVALID_OPERATION;
}

} // extern "C"
