/*
 * Both functions share one engine library, loaded on first use by a function-local static and
 * closed at exit; GetXaxpManager looks its export up on every call.
 */
#include "agent/core/ClientEngineLibrary.h"

#include "agent/api/ClientEngine.h"
#include "agent/core/DynamicLibrary.h"

namespace {

const CDynamicLibrary& EngineLibrary()
{
    static const CDynamicLibrary library(kEngineLibraryName);
    return library;
}

} // namespace

void* GetClientEngineLibrary()
{
    return EngineLibrary().m_hModule;
}

IXaxpManager* GetXaxpManager()
{
    const auto entry = EngineLibrary().Entry<GetXaxpManagerFunction>(kGetXaxpManagerExport);
    return entry != nullptr ? entry() : nullptr;
}
