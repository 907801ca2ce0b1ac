#pragma once
// One device's status as the recording server reports it: a device unit's
// node holds its channel devices as children, whose own children are empty.
// Statuses map a name ("lock", "trigger", "connection", "record", ...) to the
// value text as received (UTF-8).
#include <map>
#include <string>
#include <vector>

#include <QtGlobal>

struct SDeviceStatusNode {
    quint64 id = 0;
    std::map<std::string, std::string> statuses;
    std::vector<SDeviceStatusNode> children;
};
