#pragma once
// Small text helpers of the grid records.
#include <string>
#include <string_view>

// "host:port", the server text of an agent-library camera's DeviceUniqueId.
std::string FormatHostPort(std::string_view host, unsigned port);

// The number in decimal ("%d"); the caption's bit-rate figure.
std::string IntToText(int value);
