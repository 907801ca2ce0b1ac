#pragma once
// A facade login as the server slots make it, with its records kept for the
// test to read, and the login to a test installation.
#include <string>

#include "station/bridge/XaAgentFacade.h"
#include "tests/station/bridge/agent/AgentInstallation.h"
#include "xasp/XaspLoginReply.h"
#include "xasp/XaspLoginRequest.h"

namespace xatest {

struct FacadeLogin {
    XaspLoginRequest request;
    XaspLoginV1Lists v1Lists;
    XaspLoginReply reply;

    int Run(CXaAgentFacde& facade, const std::string& url, const std::string& user, const std::string& password)
    {
        std::string dualPassword;
        uint32_t sessionNo = 0;
        return facade.Login(url, user, password, dualPassword, sessionNo, nullptr, request, v1Lists, reply, false);
    }
};

// Logs `facade` in to the installation's management server as "admin", as a
// server slot does; the login's records are kept in `login`.
inline int LogInToInstallation(CXaAgentFacde& facade, const AgentInstallation& installation, FacadeLogin& login)
{
    facade.SetCommandPort(installation.ManagementPort());
    return login.Run(facade, "xasp://" + installation.ManagementHost(), "admin", "admin");
}

inline int LogInToInstallation(CXaAgentFacde& facade, const AgentInstallation& installation)
{
    FacadeLogin login;
    return LogInToInstallation(facade, installation, login);
}

} // namespace xatest
