/*
 * Decides whether Qt will load its xcb platform and, if so, connects to the display Qt would pick,
 * so a missing display becomes an error string. ArgumentValue reads Qt's switches from argv; Open
 * fills m_error on failure; Close, run by Open first and by the destructor, frees the connection.
 */
#include "station/app/DisplayProbe.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// The value of `name` ("-platform", "-display") among the arguments, or null.
// Qt takes both the one- and the two-dash form.
const char* ArgumentValue(int argc, const char* const argv[], const char* name)
{
    const char* value = nullptr;
    // A switch in the last position has no value and is skipped; a later occurrence overrides an
    // earlier one, and i steps past each value taken.
    for (int i = 1; i + 1 < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] == '-' && argument[1] == '-')
            ++argument;
        if (std::strcmp(argument, name) == 0)
            value = argv[++i];
    }
    return value;
}

} // namespace

DisplayProbe::~DisplayProbe()
{
    Close();
}

bool DisplayProbe::PlatformIsXcb(const char* platformVariable, int argc, const char* const argv[])
{
    const char* argument = ArgumentValue(argc, argv, "-platform");
    const std::string platform = argument != nullptr ? argument : platformVariable != nullptr ? platformVariable : "";
    if (platform.find(';') != std::string::npos)
        return false;
    // Only the text before ':' counts, so "xcb:foo" is xcb; with neither argument nor variable the
    // platform is empty and the answer is false.
    return platform.substr(0, platform.find(':')) == "xcb";
}

bool DisplayProbe::Open(int argc, const char* const argv[])
{
    Close();
    m_error.clear();
    const char* argument = ArgumentValue(argc, argv, "-display");
    const char* name = argument != nullptr ? argument : std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') {
        m_error = "cannot open the X display: DISPLAY is not set (it must name a running X server)";
        return false;
    }
    m_connection = xcb_connect(name, nullptr);
    // xcb_connect returns a connection object even on failure; only xcb_connection_has_error tells
    // whether it succeeded.
    if (xcb_connection_has_error(m_connection) == 0)
        return true;
    Close();
    m_error = "cannot open the X display \"" + std::string(name) + "\" (";
    m_error += argument != nullptr ? "-display" : "DISPLAY";
    m_error += " must name a running X server)";
    return false;
}

void DisplayProbe::Close()
{
    // A connection that failed is still allocated and freed here too.
    if (m_connection != nullptr)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}
