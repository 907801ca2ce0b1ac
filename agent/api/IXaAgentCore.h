#pragma once
// The agent library's entry object, returned by its export GetXaAgentCore.
// Objects it creates go back to the matching release operation, which deletes
// them inside the library; a null pointer is ignored there.
class IDataWrapperFactory;

class IXaAgentCore {
public:
    // False when the factory cannot be made; `factory` is then null.
    virtual bool CreateDataWrapperFactory(IDataWrapperFactory** factory) = 0;
    virtual void ReleaseDataWrapperFactory(IDataWrapperFactory* factory) = 0;

protected:
    ~IXaAgentCore() = default;
};

// The export, looked up by name after the library is loaded.
extern "C" IXaAgentCore* GetXaAgentCore();
using GetXaAgentCoreFunction = IXaAgentCore* (*)();
