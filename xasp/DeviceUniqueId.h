#pragma once
// Identity of one device of one server: a server text and two 64-bit numbers.
// Every grid record tells cameras apart through it, and its text form
// "text;server;device;" is what travels in the XAMX "DeviceUniqueID:" header.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/SharedConstants.h"

struct DeviceUniqueId {
    static constexpr uint64_t kNoDevice = ~uint64_t{0};

    // Identifies the server; for cameras reached through the agent library
    // it is the server address as FormatHostPort writes it.
    std::string text = kEmptyText;
    uint64_t serverNumber = 0;
    uint64_t deviceNumber = kNoDevice;

    void Set(std::string_view newText, uint64_t newServerNumber, uint64_t newDeviceNumber);
    void Assign(const DeviceUniqueId& other) { *this = other; }

    // A camera is addressable only with a server text and a device number.
    bool IsValid() const { return text != kEmptyText && deviceNumber != kNoDevice; }
    bool Equals(const DeviceUniqueId& other) const;
    // By text (byte order), then server number, then device number.
    bool Less(const DeviceUniqueId& other) const;

    // Reads "text;server;device;". A part that does not begin with a decimal
    // number leaves that number at its default; a form that ends before the
    // device part keeps the default device number; anything after the third
    // ';' is ignored.
    static DeviceUniqueId Parse(std::string_view form);
    std::string ToString() const;

    friend bool operator==(const DeviceUniqueId& a, const DeviceUniqueId& b) { return a.Equals(b); }
    friend bool operator<(const DeviceUniqueId& a, const DeviceUniqueId& b) { return a.Less(b); }
};

// The defaults, built at start-up; MatrixCameraInfo::Reset copies it.
inline const DeviceUniqueId DefaultDeviceUniqueId{};
