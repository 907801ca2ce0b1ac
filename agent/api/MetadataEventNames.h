#pragma once
// The event names of a metadata or analytics device: event type to name
// (UTF-8).
#include <map>
#include <string>

using MetadataEventNames = std::map<unsigned, std::string>;
