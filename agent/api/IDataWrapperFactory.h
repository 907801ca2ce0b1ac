#pragma once
// Makes, copies and releases device-group objects inside the agent library,
// so that memory made there is freed there. Objects of another
// implementation are left alone by the release operations.
class IDeviceGroupsWrapper;
class IDeviceGroupWrapper;

class IDataWrapperFactory {
public:
    virtual IDeviceGroupsWrapper* CreateDeviceGroupsWrapper() = 0;
    // A deep copy: the copy's groups are objects of their own. Null for a
    // null or foreign object.
    virtual IDeviceGroupsWrapper* CopyDeviceGroupsWrapper(const IDeviceGroupsWrapper* groups) = 0;
    virtual void ReleaseDeviceGroupsWrapper(IDeviceGroupsWrapper* groups) = 0;
    virtual IDeviceGroupWrapper* CreateDeviceGroupWrapper() = 0;
    virtual IDeviceGroupWrapper* CopyDeviceGroupWrapper(const IDeviceGroupWrapper* group) = 0;
    virtual void ReleaseDeviceGroupWrapper(IDeviceGroupWrapper* group) = 0;
    virtual ~IDataWrapperFactory() = default;
};
