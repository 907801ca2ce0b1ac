// Load-time set-up of libXaAgent.so and its one export. Loading registers
// the value types its signals carry before the station makes its first
// string-based connect; GetXaAgentCore hands out the library's one entry
// object, built on the first call and retired when the library is unloaded
// or the process exits: a host may still hand objects back after that (one
// destroyed by its own exit handlers), so the object goes only with the last
// of them. Every other symbol of the library is hidden (see the version
// script beside this file).
#include "agent/api/AgentMetaTypes.h"
#include "agent/core/XaAgentCore.h"

namespace {

const bool g_metaTypesRegistered = [] {
    RegisterAgentMetaTypes();
    return true;
}();

// Its destruction is the library's end.
struct CoreHolder {
    XaAgentCore* core = new XaAgentCore;
    ~CoreHolder() { XaAgentCore::Retire(core); }
};

} // namespace

extern "C" __attribute__((visibility("default"))) IXaAgentCore* GetXaAgentCore()
{
    static CoreHolder holder;
    return holder.core;
}
