#pragma once
// What the PTZ and digital I/O agents of a device unit ask their unit.
class IDeviceUnitMediator {
public:
    virtual ~IDeviceUnitMediator() = default;

    // True while at least one PTZ agent is attached to the unit.
    virtual bool HasPTZAgent() const = 0;
    // Always true for a device unit.
    virtual bool GetUnitFlag() const = 0;
    // Always false for a device unit.
    virtual bool GetUnitFlagB() const = 0;
};
