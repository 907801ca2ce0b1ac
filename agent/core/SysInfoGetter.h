#pragma once
// What the memory-usage logger asks of the system: the process's private
// memory in bytes, 0 when it cannot be read.
#include <cstdint>

class CSysInfoGetter {
public:
    virtual uint64_t GetPrivateUsage() = 0;
    virtual ~CSysInfoGetter() = default;
};
