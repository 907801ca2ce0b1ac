#pragma once
// The agent library's one entry object (the export GetXaAgentCore hands it
// out): the factories through which a host makes objects inside the library
// and hands them back to be freed there.
#include "agent/api/IXaAgentCore.h"

class CXaAgentCore : public IXaAgentCore {
public:
    static CXaAgentCore& Instance();

    bool CreateDataWrapperFactory(IDataWrapperFactory** factory) override;
    void ReleaseDataWrapperFactory(IDataWrapperFactory* factory) override;
};
