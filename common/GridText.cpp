/*
 * Builds small texts for grid records: "host:port" and a decimal integer.
 */
#include "common/GridText.h"

std::string FormatHostPort(std::string_view host, unsigned port)
{
    std::string text(host);
    text += ':';
    text += std::to_string(port);
    return text;
}

std::string IntToText(int value)
{
    return std::to_string(value);
}
