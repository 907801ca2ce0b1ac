#pragma once
// User-defined device groups: named lists of devices shown as folders in a
// client's device tree. The management server keeps the list under the
// client-defined key "DeviceGroups". Indices are unsigned: an index at or
// above the count makes an operation do nothing.
#include <cstdint>
#include <string>

class IDeviceGroupWrapper {
public:
    virtual uint64_t GetId() const = 0;
    virtual std::string GetName() const = 0; // UTF-8
    virtual bool IsExpanded() const = 0;
    virtual unsigned GetDeviceCount() const = 0;
    virtual void GetDevice(unsigned index, uint64_t* server, uint64_t* device) const = 0;
    virtual void SetId(uint64_t id) = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual void SetExpanded(bool expanded) = 0;
    // Duplicates are allowed.
    virtual void AddDevice(uint64_t server, uint64_t device) = 0;
    virtual void RemoveDevice(unsigned index) = 0;
    virtual void SwapDevices(unsigned a, unsigned b) = 0;
    virtual ~IDeviceGroupWrapper() = default;
};

class IDeviceGroupsWrapper {
public:
    virtual int GetGroupCount() const = 0;
    // Null when the index is past the end.
    virtual IDeviceGroupWrapper* GetGroup(unsigned index) const = 0;
    // The list owns the group from now on.
    virtual void AddGroup(IDeviceGroupWrapper* group) = 0;
    virtual void RemoveGroup(unsigned index) = 0;
    virtual void SwapGroups(unsigned a, unsigned b) = 0;
    virtual void WriteXml(std::string& out) const = 0;
    // Appends the groups of the text to those held; false when the text is
    // not well-formed XML or exceeds the reader's limits.
    virtual bool ReadXml(const std::string& text) = 0;
    virtual ~IDeviceGroupsWrapper() = default;
};
