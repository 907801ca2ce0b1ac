// Load-time set-up of libXaAgent.so: the value types its signals carry are
// registered before the station makes its first string-based connect.
#include "agent/api/AgentMetaTypes.h"

namespace {

const bool g_metaTypesRegistered = [] {
    RegisterAgentMetaTypes();
    return true;
}();

} // namespace
