#pragma once
// Processor time from the /proc stat line of a process or a thread.
#include <unistd.h>

#include <sstream>
#include <string>

namespace xatools {

// User + system time, seconds, from a stat line's fields after the name's
// closing parenthesis (the third field on).
inline double StatCpuSeconds(const std::string& afterName)
{
    std::istringstream fields(afterName);
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        if (i == 15)
            system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

} // namespace xatools
