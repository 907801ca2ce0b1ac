/*
 * Creates, deep-copies and deletes device groups and group lists of the agent's own concrete
 * classes, checking each incoming interface pointer with dynamic_cast. Objects of any other class
 * give a null copy and are left alone on release.
 */
#include "agent/wrappers/DataWrapperFactory.h"

#include "agent/wrappers/DeviceGroupsWrapper.h"

IDeviceGroupsWrapper* CDataWrapperFactory::CreateDeviceGroupsWrapper()
{
    return new CDeviceGroupsWrapper;
}

IDeviceGroupsWrapper* CDataWrapperFactory::CopyDeviceGroupsWrapper(const IDeviceGroupsWrapper* groups)
{
    const auto* own = dynamic_cast<const CDeviceGroupsWrapper*>(groups);
    // A null or foreign input gives nullptr, so the result must be checked before use.
    return own ? new CDeviceGroupsWrapper(*own) : nullptr;
}

void CDataWrapperFactory::ReleaseDeviceGroupsWrapper(IDeviceGroupsWrapper* groups)
{
    // Another implementation's object was not made here and is not freed here.
    delete dynamic_cast<CDeviceGroupsWrapper*>(groups);
}

IDeviceGroupWrapper* CDataWrapperFactory::CreateDeviceGroupWrapper()
{
    return new CDeviceGroupWrapper;
}

IDeviceGroupWrapper* CDataWrapperFactory::CopyDeviceGroupWrapper(const IDeviceGroupWrapper* group)
{
    const auto* own = dynamic_cast<const CDeviceGroupWrapper*>(group);
    return own ? new CDeviceGroupWrapper(*own) : nullptr;
}

void CDataWrapperFactory::ReleaseDeviceGroupWrapper(IDeviceGroupWrapper* group)
{
    delete dynamic_cast<CDeviceGroupWrapper*>(group);
}
