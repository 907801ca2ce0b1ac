#include "agent/core/ClientEngineLibrary.h"

#include "agent/api/ClientEngine.h"
#include "agent/core/DynamicLibrary.h"

void* GetClientEngineLibrary()
{
    static const CDynamicLibrary library(kEngineLibraryName);
    return library.m_hModule;
}
