#include "agent/core/XaAgentCore.h"

#include <new>

#include "agent/wrappers/DataWrapperFactory.h"

CXaAgentCore& CXaAgentCore::Instance()
{
    static CXaAgentCore core;
    return core;
}

bool CXaAgentCore::CreateDataWrapperFactory(IDataWrapperFactory** factory)
{
    if (!factory)
        return false;
    *factory = new (std::nothrow) CDataWrapperFactory;
    return *factory != nullptr;
}

void CXaAgentCore::ReleaseDataWrapperFactory(IDataWrapperFactory* factory)
{
    delete dynamic_cast<CDataWrapperFactory*>(factory);
}
