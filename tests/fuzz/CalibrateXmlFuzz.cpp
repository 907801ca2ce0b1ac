// Fuzz target of the fisheye calibration reply reader: the input is the XML
// text a recording server answers with.
#include <cstddef>
#include <cstdint>
#include <string>

#include "agent/core/FisheyeCalibrateXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CalibrateParameterList list;
    std::string error;
    const bool read = ParseFisheyeCalibrateParameterXml(text.c_str(), &list, &error);
    if (read && list.specificList.size() > kMaxCalibrateEntries)
        __builtin_trap();
    return 0;
}
