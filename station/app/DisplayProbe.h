#pragma once
// The X display, opened by the station itself before Qt opens it. Without a
// display Qt's xcb plugin ends the process with abort(), which the crash
// handler would take for a crash: a dump and a restart on every try. The
// probe turns that into a plain error on standard error and an exit status.
//
// The probe's connection stays open until Qt has its own: an X server that
// resets when its last client leaves drops a connection that arrives during
// the reset, so closing the probe first would let Qt's connect fail by
// chance.
#include <string>

struct xcb_connection_t;

class DisplayProbe {
public:
    DisplayProbe() = default;
    ~DisplayProbe();
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    // Whether the Qt platform that a QApplication made now would load is
    // xcb: the "-platform" argument, else QT_QPA_PLATFORM (`platformVariable`,
    // null when unset). A list of platforms ("xcb;offscreen") lets Qt fall
    // back by itself and is not probed; "xcb:option" is xcb.
    static bool PlatformIsXcb(const char* platformVariable, int argc, const char* const argv[]);

    // Connects to the display that Qt's xcb plugin would take: the
    // "-display" argument, else $DISPLAY. False with the error text when
    // there is no display to connect to.
    bool Open(int argc, const char* const argv[]);
    const std::string& Error() const { return m_error; }

    void Close();

private:
    xcb_connection_t* m_connection = nullptr;
    std::string m_error;
};
