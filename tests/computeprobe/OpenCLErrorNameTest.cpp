/*
 * Checks COpenCLWrapper::OpenCLErrorName against a table whose values come from the OpenCL header
 * constants. Every standard code must map to its constant's name. Any other value must give
 * "Unknown error : " followed by its signed decimal value. The first test also checks the table
 * itself: 59 distinct codes running from -68 to 0.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "computeprobe/OpenCLWrapper.h"

namespace {

// A code and the name OpenCLErrorName must give for it.
struct Entry {
    cl_int code;
    const char* name;
};

// Value and name both from the OpenCL headers, so a misspelt name or a
// shifted table shows.
#define XA_CL_ERROR(constant) Entry{constant, #constant}

// The table covers code 0, -1 to -19, and -30 to -68. The headers define no codes from -20 to -29.
const Entry kStandardErrors[] = {
    // Code 0 keeps the name CL_NO_ERROR; the headers call it CL_SUCCESS.
    Entry{CL_SUCCESS, "CL_NO_ERROR"},
    XA_CL_ERROR(CL_DEVICE_NOT_FOUND),
    XA_CL_ERROR(CL_DEVICE_NOT_AVAILABLE),
    XA_CL_ERROR(CL_COMPILER_NOT_AVAILABLE),
    XA_CL_ERROR(CL_MEM_OBJECT_ALLOCATION_FAILURE),
    XA_CL_ERROR(CL_OUT_OF_RESOURCES),
    XA_CL_ERROR(CL_OUT_OF_HOST_MEMORY),
    XA_CL_ERROR(CL_PROFILING_INFO_NOT_AVAILABLE),
    XA_CL_ERROR(CL_MEM_COPY_OVERLAP),
    XA_CL_ERROR(CL_IMAGE_FORMAT_MISMATCH),
    XA_CL_ERROR(CL_IMAGE_FORMAT_NOT_SUPPORTED),
    XA_CL_ERROR(CL_BUILD_PROGRAM_FAILURE),
    XA_CL_ERROR(CL_MAP_FAILURE),
    XA_CL_ERROR(CL_MISALIGNED_SUB_BUFFER_OFFSET),
    XA_CL_ERROR(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST),
    XA_CL_ERROR(CL_COMPILE_PROGRAM_FAILURE),
    XA_CL_ERROR(CL_LINKER_NOT_AVAILABLE),
    XA_CL_ERROR(CL_LINK_PROGRAM_FAILURE),
    XA_CL_ERROR(CL_DEVICE_PARTITION_FAILED),
    XA_CL_ERROR(CL_KERNEL_ARG_INFO_NOT_AVAILABLE),
    XA_CL_ERROR(CL_INVALID_VALUE),
    XA_CL_ERROR(CL_INVALID_DEVICE_TYPE),
    XA_CL_ERROR(CL_INVALID_PLATFORM),
    XA_CL_ERROR(CL_INVALID_DEVICE),
    XA_CL_ERROR(CL_INVALID_CONTEXT),
    XA_CL_ERROR(CL_INVALID_QUEUE_PROPERTIES),
    XA_CL_ERROR(CL_INVALID_COMMAND_QUEUE),
    XA_CL_ERROR(CL_INVALID_HOST_PTR),
    XA_CL_ERROR(CL_INVALID_MEM_OBJECT),
    XA_CL_ERROR(CL_INVALID_IMAGE_FORMAT_DESCRIPTOR),
    XA_CL_ERROR(CL_INVALID_IMAGE_SIZE),
    XA_CL_ERROR(CL_INVALID_SAMPLER),
    XA_CL_ERROR(CL_INVALID_BINARY),
    XA_CL_ERROR(CL_INVALID_BUILD_OPTIONS),
    XA_CL_ERROR(CL_INVALID_PROGRAM),
    XA_CL_ERROR(CL_INVALID_PROGRAM_EXECUTABLE),
    XA_CL_ERROR(CL_INVALID_KERNEL_NAME),
    XA_CL_ERROR(CL_INVALID_KERNEL_DEFINITION),
    XA_CL_ERROR(CL_INVALID_KERNEL),
    XA_CL_ERROR(CL_INVALID_ARG_INDEX),
    XA_CL_ERROR(CL_INVALID_ARG_VALUE),
    XA_CL_ERROR(CL_INVALID_ARG_SIZE),
    XA_CL_ERROR(CL_INVALID_KERNEL_ARGS),
    XA_CL_ERROR(CL_INVALID_WORK_DIMENSION),
    XA_CL_ERROR(CL_INVALID_WORK_GROUP_SIZE),
    XA_CL_ERROR(CL_INVALID_WORK_ITEM_SIZE),
    XA_CL_ERROR(CL_INVALID_GLOBAL_OFFSET),
    XA_CL_ERROR(CL_INVALID_EVENT_WAIT_LIST),
    XA_CL_ERROR(CL_INVALID_EVENT),
    XA_CL_ERROR(CL_INVALID_OPERATION),
    XA_CL_ERROR(CL_INVALID_GL_OBJECT),
    XA_CL_ERROR(CL_INVALID_BUFFER_SIZE),
    XA_CL_ERROR(CL_INVALID_MIP_LEVEL),
    XA_CL_ERROR(CL_INVALID_GLOBAL_WORK_SIZE),
    XA_CL_ERROR(CL_INVALID_PROPERTY),
    XA_CL_ERROR(CL_INVALID_IMAGE_DESCRIPTOR),
    XA_CL_ERROR(CL_INVALID_COMPILER_OPTIONS),
    XA_CL_ERROR(CL_INVALID_LINKER_OPTIONS),
    XA_CL_ERROR(CL_INVALID_DEVICE_PARTITION_COUNT),
};

#undef XA_CL_ERROR

TEST(OpenCLErrorName, NamesEveryStandardCodeAsTheHeadersDo)
{
    // The set catches two entries sharing one value, which would leave fewer than 59 codes.
    std::set<cl_int> codes;
    for (const Entry& entry : kStandardErrors) {
        codes.insert(entry.code);
        EXPECT_EQ(COpenCLWrapper::OpenCLErrorName(entry.code), entry.name) << "code " << entry.code;
    }
    // 59 = 1 (code 0) + 19 (-1 to -19) + 39 (-30 to -68).
    EXPECT_EQ(codes.size(), 59u);
    EXPECT_EQ(*codes.begin(), -68);
    EXPECT_EQ(*codes.rbegin(), 0);
}

TEST(OpenCLErrorName, OtherCodesAreUnknownWithTheirSignedValue)
{
    // -20 and -29 bound the unused gap, 1 and -69 lie just outside the table, and -1001 is the
    // loader's no-platform code. INT_MIN and INT_MAX test the signed formatting at both extremes.
    const struct {
        cl_int code;
        const char* name;
    } cases[] = {
        {-20, "Unknown error : -20"},   {-29, "Unknown error : -29"}, {1, "Unknown error : 1"},
        {-69, "Unknown error : -69"},   {-1001, "Unknown error : -1001"},
        {INT_MIN, "Unknown error : -2147483648"}, {INT_MAX, "Unknown error : 2147483647"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(COpenCLWrapper::OpenCLErrorName(c.code), c.name);
}

} // namespace
