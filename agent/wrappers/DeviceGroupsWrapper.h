/*
 * Device groups hold (server, device) pairs in order. The list owns raw pointers to its groups and
 * deletes them on removal and on destruction. Copying goes through the interface, and assignment
 * is disabled.
 */
#pragma once
// Device groups and their list, kept on the management server as
// client-defined data ("DeviceGroups") in the XML form of WriteXml.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "agent/api/IDeviceGroupsWrapper.h"

class CDeviceGroupWrapper : public IDeviceGroupWrapper {
public:
    uint64_t GetId() const override { return m_id; }
    std::string GetName() const override { return m_name; }
    bool IsExpanded() const override { return m_expanded; }
    unsigned GetDeviceCount() const override { return static_cast<unsigned>(m_devices.size()); }
    void GetDevice(unsigned index, uint64_t* server, uint64_t* device) const override;
    void SetId(uint64_t id) override { m_id = id; }
    void SetName(const std::string& name) override { m_name = name; }
    void SetExpanded(bool expanded) override { m_expanded = expanded; }
    // No duplicate check is made: the same pair can be added twice.
    void AddDevice(uint64_t server, uint64_t device) override { m_devices.emplace_back(server, device); }
    void RemoveDevice(unsigned index) override;
    void SwapDevices(unsigned a, unsigned b) override;

private:
    uint64_t m_id = 0;
    std::string m_name;
    bool m_expanded = false;
    std::vector<std::pair<uint64_t, uint64_t>> m_devices; // (server, device)
};

// Owns its groups; copies are deep.
class CDeviceGroupsWrapper : public IDeviceGroupsWrapper {
public:
    CDeviceGroupsWrapper() = default;
    // Deep copies, of this class or of any other implementation.
    explicit CDeviceGroupsWrapper(const IDeviceGroupsWrapper& other);
    // Forwards to the interface constructor, so both copy paths share one deep copy.
    CDeviceGroupsWrapper(const CDeviceGroupsWrapper& other)
        : CDeviceGroupsWrapper(static_cast<const IDeviceGroupsWrapper&>(other))
    {
    }
    // A memberwise assignment would leave two lists owning and deleting the same groups.
    CDeviceGroupsWrapper& operator=(const CDeviceGroupsWrapper&) = delete;
    ~CDeviceGroupsWrapper() override;

    int GetGroupCount() const override { return static_cast<int>(m_groups.size()); }
    // Returns nullptr for an index past the end; the list keeps ownership of the returned group.
    IDeviceGroupWrapper* GetGroup(unsigned index) const override;
    // Takes ownership of a non-null group and ignores null; the destructor deletes the group
    // through this interface pointer.
    void AddGroup(IDeviceGroupWrapper* group) override;
    void RemoveGroup(unsigned index) override;
    void SwapGroups(unsigned a, unsigned b) override;
    void WriteXml(std::string& out) const override;
    bool ReadXml(const std::string& text) override;

private:
    std::vector<IDeviceGroupWrapper*> m_groups;
};
