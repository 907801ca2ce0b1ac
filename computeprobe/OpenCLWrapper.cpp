#include "computeprobe/OpenCLWrapper.h"

#include <type_traits>

namespace {

// The two-call scheme of clGetPlatformIDs and clGetDeviceIDs: the count
// first, then the list. `query(entries, ids, count)`.
template <typename Id, typename Query>
cl_int ListIds(Query query, std::vector<Id>& ids, cl_uint& count)
{
    ids.clear();
    count = 0;
    // A failing runtime need not write the count; it is not read then.
    cl_uint found = 0;
    cl_int result = query(0, nullptr, &found);
    if (result != CL_SUCCESS)
        return result;
    if (found == 0)
        return CL_INVALID_VALUE;
    ids.assign(found, nullptr);
    result = query(found, ids.data(), nullptr);
    if (result != CL_SUCCESS) {
        ids.clear();
        return result;
    }
    count = found;
    return CL_SUCCESS;
}

} // namespace

COpenCLWrapper::COpenCLWrapper(const std::string& runtimeFileName)
    : m_library(std::make_unique<CVersionedLibrary>(runtimeFileName))
{
    if (!m_library->IsLoaded())
        return;
    m_major = m_library->Major();
    m_minor = m_library->Minor();
    ResolveEntryPoints();
}

COpenCLWrapper::~COpenCLWrapper() = default;

bool COpenCLWrapper::UsesFirstSlotSet(uint32_t major, uint32_t minor)
{
    return major == 1 && minor != 1 && minor != 2;
}

const COpenCLWrapper::VersionedSlots& COpenCLWrapper::Versioned() const
{
    return UsesFirstSlotSet(m_major, m_minor) ? m_firstSet : m_secondSet;
}

void COpenCLWrapper::ResolveEntryPoints()
{
    bool all = true;
    const auto resolve = [this, &all](const char* name, auto& slot) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(m_library->Symbol(name));
        all = all && slot != nullptr;
    };
    VersionedSlots& versioned = UsesFirstSlotSet(m_major, m_minor) ? m_firstSet : m_secondSet;
    resolve("clBuildProgram", versioned.buildProgram);
    resolve("clCreateContext", versioned.createContext);
    resolve("clCreateContextFromType", versioned.createContextFromType);
    resolve("clCreateKernel", m_createKernel);
    resolve("clCreateBuffer", m_createBuffer);
    resolve("clCreateCommandQueue", m_createCommandQueue);
    resolve("clCreateProgramWithSource", m_createProgramWithSource);
    resolve("clEnqueueReadBuffer", m_enqueueReadBuffer);
    resolve("clEnqueueWriteBuffer", m_enqueueWriteBuffer);
    resolve("clEnqueueNDRangeKernel", m_enqueueNDRangeKernel);
    resolve("clEnqueueMapBuffer", m_enqueueMapBuffer);
    resolve("clEnqueueUnmapMemObject", m_enqueueUnmapMemObject);
    resolve("clFinish", m_finish);
    resolve("clFlush", m_flush);
    resolve("clGetDeviceIDs", m_getDeviceIDs);
    resolve("clGetDeviceInfo", m_getDeviceInfo);
    resolve("clGetCommandQueueInfo", m_getCommandQueueInfo);
    resolve("clGetContextInfo", m_getContextInfo);
    resolve("clGetKernelInfo", m_getKernelInfo);
    resolve("clGetMemObjectInfo", m_getMemObjectInfo);
    resolve("clGetPlatformIDs", m_getPlatformIDs);
    resolve("clGetPlatformInfo", m_getPlatformInfo);
    resolve("clGetProgramBuildInfo", m_getProgramBuildInfo);
    resolve("clGetEventProfilingInfo", m_getEventProfilingInfo);
    resolve("clReleaseKernel", m_releaseKernel);
    resolve("clReleaseContext", m_releaseContext);
    resolve("clReleaseMemObject", m_releaseMemObject);
    resolve("clReleaseCommandQueue", m_releaseCommandQueue);
    resolve("clReleaseProgram", m_releaseProgram);
    resolve("clSetKernelArg", m_setKernelArg);
    resolve("clWaitForEvents", m_waitForEvents);
    m_resolved = all;
}

cl_int COpenCLWrapper::GetPlatformIDs(std::vector<cl_platform_id>& platforms, cl_uint& count) const
{
    if (m_getPlatformIDs == nullptr) {
        platforms.clear();
        count = 0;
        return CL_INVALID_OPERATION;
    }
    return ListIds(m_getPlatformIDs, platforms, count);
}

cl_int COpenCLWrapper::GetDeviceIDs(cl_platform_id platform, cl_device_type type,
                                    std::vector<cl_device_id>& devices, cl_uint& count) const
{
    if (m_getDeviceIDs == nullptr) {
        devices.clear();
        count = 0;
        return CL_INVALID_OPERATION;
    }
    return ListIds(
        [this, platform, type](cl_uint entries, cl_device_id* ids, cl_uint* found) {
            return m_getDeviceIDs(platform, type, entries, ids, found);
        },
        devices, count);
}

cl_int COpenCLWrapper::GetPlatformInfo(cl_platform_id platform, cl_platform_info name, size_t size, void* value,
                                       size_t* sizeOut) const
{
    if (m_getPlatformInfo == nullptr)
        return CL_INVALID_OPERATION;
    return m_getPlatformInfo(platform, name, size, value, sizeOut);
}

cl_int COpenCLWrapper::GetDeviceInfo(cl_device_id device, cl_device_info name, size_t size, void* value,
                                     size_t* sizeOut) const
{
    if (m_getDeviceInfo == nullptr)
        return CL_INVALID_OPERATION;
    return m_getDeviceInfo(device, name, size, value, sizeOut);
}

cl_context COpenCLWrapper::CreateContextFromType(const cl_context_properties* properties, cl_device_type type,
                                                 cl_int* error) const
{
    const auto create = Versioned().createContextFromType;
    if (create == nullptr) {
        if (error != nullptr)
            *error = CL_INVALID_OPERATION;
        return nullptr;
    }
    return create(properties, type, nullptr, nullptr, error);
}

cl_int COpenCLWrapper::ReleaseContext(cl_context context) const
{
    if (m_releaseContext == nullptr)
        return CL_INVALID_OPERATION;
    return m_releaseContext(context);
}
