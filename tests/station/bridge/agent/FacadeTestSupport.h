#pragma once
// A facade login as the server slots make it, with its records kept for the
// test to read.
#include <string>

#include "station/bridge/XaAgentFacade.h"
#include "station/command/XaspLoginReply.h"
#include "station/command/XaspLoginRequest.h"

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

} // namespace xatest
