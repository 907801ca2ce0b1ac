#include "xasp/DeviceUniqueId.h"

#include <cctype>
#include <tuple>

namespace {

// The next ';'-terminated part of `rest` (all of it when there is no ';');
// the ';' is consumed.
std::string_view TakePart(std::string_view& rest)
{
    const size_t end = rest.find(';');
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return part;
}

// An unsigned decimal at the start of `part` after white space, as the C
// library's stream extraction reads it; false, `value` untouched, when the
// part does not begin with a digit. Too many digits give all ones.
bool ReadLeadingNumber(std::string_view part, uint64_t& value)
{
    size_t at = 0;
    while (at < part.size() && std::isspace(static_cast<unsigned char>(part[at])))
        ++at;
    if (at == part.size() || !std::isdigit(static_cast<unsigned char>(part[at])))
        return false;
    uint64_t number = 0;
    for (; at < part.size() && std::isdigit(static_cast<unsigned char>(part[at])); ++at) {
        const uint64_t digit = static_cast<uint64_t>(part[at] - '0');
        if (number > (DeviceUniqueId::kNoDevice - digit) / 10) {
            value = DeviceUniqueId::kNoDevice;
            return true;
        }
        number = number * 10 + digit;
    }
    value = number;
    return true;
}

} // namespace

void DeviceUniqueId::Set(std::string_view newText, uint64_t newServerNumber, uint64_t newDeviceNumber)
{
    text.assign(newText);
    serverNumber = newServerNumber;
    deviceNumber = newDeviceNumber;
}

bool DeviceUniqueId::Equals(const DeviceUniqueId& other) const
{
    return text == other.text && serverNumber == other.serverNumber && deviceNumber == other.deviceNumber;
}

bool DeviceUniqueId::Less(const DeviceUniqueId& other) const
{
    return std::tie(text, serverNumber, deviceNumber) <
           std::tie(other.text, other.serverNumber, other.deviceNumber);
}

DeviceUniqueId DeviceUniqueId::Parse(std::string_view form)
{
    DeviceUniqueId id;
    std::string_view rest = form;
    const bool hasServerPart = form.find(';') != std::string_view::npos;
    id.text.assign(TakePart(rest));
    if (!hasServerPart)
        return id;
    const bool hasDevicePart = rest.find(';') != std::string_view::npos;
    ReadLeadingNumber(TakePart(rest), id.serverNumber);
    if (hasDevicePart)
        ReadLeadingNumber(TakePart(rest), id.deviceNumber);
    return id;
}

std::string DeviceUniqueId::ToString() const
{
    return text + ';' + std::to_string(serverNumber) + ';' + std::to_string(deviceNumber) + ';';
}
