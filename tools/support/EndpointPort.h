#pragma once
// The port of an http:// or https:// endpoint as a person typed it. gSOAP
// takes whatever number follows the host and narrows it to 16 bits, so
// "http://host:70000" would quietly reach port 4464: the tools check it first.
#include <string>

namespace xatools {

// False, with what is wrong in `problem`, when the endpoint names a port that
// is not a number from 1 to 65535. An endpoint without a port is fine (the
// scheme's own).
inline bool EndpointPortInRange(const std::string& endpoint, std::string& problem)
{
    const size_t scheme = endpoint.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t hostEnd = endpoint.find_first_of("/?#", hostStart);
    std::string authority = endpoint.substr(hostStart, hostEnd == std::string::npos ? std::string::npos
                                                                                     : hostEnd - hostStart);
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    // An IPv6 literal holds colons of its own.
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.find(':', bracket == std::string::npos ? 0 : bracket);
    if (colon == std::string::npos)
        return true;
    const std::string port = authority.substr(colon + 1);
    long value = 0;
    bool digits = !port.empty() && port.size() <= 5;
    for (char c : port) {
        digits = digits && c >= '0' && c <= '9';
        if (digits)
            value = value * 10 + (c - '0');
    }
    if (digits && value >= 1 && value <= 65535)
        return true;
    problem = "the port of " + endpoint + " must be a number from 1 to 65535";
    return false;
}

} // namespace xatools
