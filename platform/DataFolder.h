#pragma once
// The writable folder for the station's logs, dumps and configuration. It is
// the program's own folder unless the environment variable XA_DATA_DIR names
// another one (tests point it at a temporary folder).
#include <string>

namespace platform {

inline constexpr const char* kDataFolderVariable = "XA_DATA_DIR";

// The folder, without trailing separator. Read on every call, so a test may
// change the variable between cases.
std::string DataFolder();

} // namespace platform
