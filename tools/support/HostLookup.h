#pragma once
// Whether a host name resolves, looked up as the connection helpers look it
// up (the first IPv4 address). Those helpers say nothing of a name that does
// not resolve, so the tools ask first and can tell the user why.
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace xatools {

// False, with the resolver's reason in `reason`, when `host` does not resolve.
inline bool HostResolves(const std::string& host, std::string& reason)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (found != nullptr)
        ::freeaddrinfo(found);
    if (rc == 0)
        return true;
    reason = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
    return false;
}

} // namespace xatools
