#pragma once
// One node of a recording server's device status: a device unit with its
// channel devices as children, each with its status texts by name ("lock",
// "trigger", "connection", "record", ...), as the server sent them (UTF-8).
// A channel's own children are always empty.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SDeviceStatusNode {
    uint64_t id = 0;
    std::map<std::string, std::string> statuses;
    std::vector<SDeviceStatusNode> children;

    bool operator==(const SDeviceStatusNode&) const = default;
};
