#pragma once
// The OpenCL runtime, loaded at run time, and the table of its entry points.
//
// Every operation checks its entry point first: a runtime that lacks one
// answers CL_INVALID_OPERATION instead of a call through an empty slot.
#include <CL/cl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "computeprobe/VersionedLibrary.h"

class COpenCLWrapper {
public:
    // Loads the runtime by its file name ("libOpenCL.so.1") and resolves
    // the table.
    explicit COpenCLWrapper(const std::string& runtimeFileName);
    virtual ~COpenCLWrapper();
    COpenCLWrapper(const COpenCLWrapper&) = delete;
    COpenCLWrapper& operator=(const COpenCLWrapper&) = delete;

    // True when the runtime was loaded and every entry point of the table
    // was found.
    bool IsResolved() const { return m_resolved; }
    // The runtime file's version, 0.0 when it has none.
    uint32_t RuntimeMajor() const { return m_major; }
    uint32_t RuntimeMinor() const { return m_minor; }

    // Fill the list with all ids; count is the list's size, 0 on any error.
    // A runtime that reports no entry and no error gives CL_INVALID_VALUE.
    cl_int GetPlatformIDs(std::vector<cl_platform_id>& platforms, cl_uint& count) const;
    cl_int GetDeviceIDs(cl_platform_id platform, cl_device_type type, std::vector<cl_device_id>& devices,
                        cl_uint& count) const;

    cl_int GetPlatformInfo(cl_platform_id platform, cl_platform_info name, size_t size, void* value,
                           size_t* sizeOut) const;
    cl_int GetDeviceInfo(cl_device_id device, cl_device_info name, size_t size, void* value,
                         size_t* sizeOut) const;

    // No notification callback, no user data.
    cl_context CreateContextFromType(const cl_context_properties* properties, cl_device_type type,
                                     cl_int* error) const;
    cl_int ReleaseContext(cl_context context) const;

    // "CL_INVALID_VALUE" for -30; "Unknown error : <code>" for a code that
    // OpenCL 1.2 does not define.
    static std::string OpenCLErrorName(cl_int code);

    // Version 1.0 runtimes (and 1.3 to 1.x) take the three entry points that
    // have two slots from the first slot set; 1.1, 1.2 and other majors, an
    // unversioned runtime among them, from the second.
    static bool UsesFirstSlotSet(uint32_t major, uint32_t minor);

private:
    struct VersionedSlots {
        decltype(&::clBuildProgram) buildProgram = nullptr;
        decltype(&::clCreateContext) createContext = nullptr;
        decltype(&::clCreateContextFromType) createContextFromType = nullptr;
    };

    void ResolveEntryPoints();
    const VersionedSlots& Versioned() const;

    uint32_t m_major = 0;
    uint32_t m_minor = 0;
    std::unique_ptr<CVersionedLibrary> m_library;
    bool m_resolved = false;

    VersionedSlots m_firstSet;
    VersionedSlots m_secondSet;
    decltype(&::clCreateKernel) m_createKernel = nullptr;
    decltype(&::clCreateBuffer) m_createBuffer = nullptr;
    decltype(&::clCreateCommandQueue) m_createCommandQueue = nullptr;
    decltype(&::clCreateProgramWithSource) m_createProgramWithSource = nullptr;
    decltype(&::clEnqueueReadBuffer) m_enqueueReadBuffer = nullptr;
    decltype(&::clEnqueueWriteBuffer) m_enqueueWriteBuffer = nullptr;
    decltype(&::clEnqueueNDRangeKernel) m_enqueueNDRangeKernel = nullptr;
    decltype(&::clEnqueueMapBuffer) m_enqueueMapBuffer = nullptr;
    decltype(&::clEnqueueUnmapMemObject) m_enqueueUnmapMemObject = nullptr;
    decltype(&::clFinish) m_finish = nullptr;
    decltype(&::clFlush) m_flush = nullptr;
    decltype(&::clGetDeviceIDs) m_getDeviceIDs = nullptr;
    decltype(&::clGetDeviceInfo) m_getDeviceInfo = nullptr;
    decltype(&::clGetCommandQueueInfo) m_getCommandQueueInfo = nullptr;
    decltype(&::clGetContextInfo) m_getContextInfo = nullptr;
    decltype(&::clGetKernelInfo) m_getKernelInfo = nullptr;
    decltype(&::clGetMemObjectInfo) m_getMemObjectInfo = nullptr;
    decltype(&::clGetPlatformIDs) m_getPlatformIDs = nullptr;
    decltype(&::clGetPlatformInfo) m_getPlatformInfo = nullptr;
    decltype(&::clGetProgramBuildInfo) m_getProgramBuildInfo = nullptr;
    decltype(&::clGetEventProfilingInfo) m_getEventProfilingInfo = nullptr;
    decltype(&::clReleaseKernel) m_releaseKernel = nullptr;
    decltype(&::clReleaseContext) m_releaseContext = nullptr;
    decltype(&::clReleaseMemObject) m_releaseMemObject = nullptr;
    decltype(&::clReleaseCommandQueue) m_releaseCommandQueue = nullptr;
    decltype(&::clReleaseProgram) m_releaseProgram = nullptr;
    decltype(&::clSetKernelArg) m_setKernelArg = nullptr;
    decltype(&::clWaitForEvents) m_waitForEvents = nullptr;
};
