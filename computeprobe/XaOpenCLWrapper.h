#pragma once
// The wrapper the probe constructs.
#include "computeprobe/OpenCLWrapper.h"

class CXaOpenCLWrapper : public COpenCLWrapper {
public:
    using COpenCLWrapper::COpenCLWrapper;
};
