#pragma once
// The probe: can an OpenCL context be created on this machine? Loads the
// runtime by its file name, takes the first platform and checks it has a
// device, creates a context for all device types of that platform and
// releases it. 0 on success, -1 on any failure (the process exit status 255),
// each failure with one message on the debug output. A fault inside the
// runtime ends the process at once with status 128 + signal, without a core
// file.
#include <string>

int ComputeProbeMain(const std::string& runtimeFileName);
