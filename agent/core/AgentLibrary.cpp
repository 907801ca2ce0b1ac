// Load-time set-up of libXaAgent.so: the value types its signals carry are
// registered before the station makes its first string-based connect. The
// library's entry object is reached through the export GetXaAgentCore.
#include "agent/api/AgentMetaTypes.h"
#include "agent/core/XaAgentCore.h"

namespace {

const bool g_metaTypesRegistered = [] {
    RegisterAgentMetaTypes();
    return true;
}();

} // namespace

extern "C" IXaAgentCore* GetXaAgentCore()
{
    return &CXaAgentCore::Instance();
}
