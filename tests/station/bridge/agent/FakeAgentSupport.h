#pragma once
// The scripted agent library as the facade tests use it: bound as the
// station's agent library, its control taken from the same loaded file, and a
// listening port on 127.0.0.1 for the facade's reachability probe.
#include <dlfcn.h>

#include <string>

#include "common/SocketHelper.h"
#include "station/bridge/XaAgentBinding.h"
#include "tests/peers/xaagent/FakeXaAgentControl.h"
#include "tests/station/bridge/agent/AgentInstallation.h"

namespace xatest {

// Binds the scripted library (before any facade) and returns its control,
// reset; null when it cannot be loaded.
inline IFakeXaAgentControl* BindFakeAgent()
{
    AgentTestApp();
    XaAgentBinding::SetLibraryPath(XA_FAKE_AGENT_LIBRARY);
    if (XaAgentBinding::GetCore() == nullptr)
        return nullptr;
    void* library = dlopen(XA_FAKE_AGENT_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (library == nullptr)
        return nullptr;
    auto control = reinterpret_cast<GetFakeXaAgentControlFunction>(dlsym(library, "GetFakeXaAgentControl"));
    dlclose(library);  // the binding keeps it loaded
    if (control == nullptr)
        return nullptr;
    control()->Reset();
    return control();
}

// A port that accepts connections (the probe's), and one that refuses them.
struct ProbePorts {
    CSocketHelper listener;
    int open = 0;
    int refused = 0;

    ProbePorts()
    {
        if (listener.Listen(0))
            open = listener.LocalPort();
        CSocketHelper closed;
        if (closed.Listen(0))
            refused = closed.LocalPort();
    }
};

} // namespace xatest
