/*
 * Objects returned by the Create and Copy calls are freed through the matching Release call. That
 * call deletes only this library's concrete classes.
 */
#pragma once
// Makes, copies and releases device groups inside the agent library.
#include "agent/api/IDataWrapperFactory.h"

class CDataWrapperFactory : public IDataWrapperFactory {
public:
    IDeviceGroupsWrapper* CreateDeviceGroupsWrapper() override;
    IDeviceGroupsWrapper* CopyDeviceGroupsWrapper(const IDeviceGroupsWrapper* groups) override;
    void ReleaseDeviceGroupsWrapper(IDeviceGroupsWrapper* groups) override;
    IDeviceGroupWrapper* CreateDeviceGroupWrapper() override;
    IDeviceGroupWrapper* CopyDeviceGroupWrapper(const IDeviceGroupWrapper* group) override;
    void ReleaseDeviceGroupWrapper(IDeviceGroupWrapper* group) override;
};
