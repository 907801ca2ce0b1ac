#include "tests/station/core/QtTestApp.h"

#include <QApplication>
#include <cstdlib>

namespace xatest {

QApplication& QtApp()
{
    static int argc = 1;
    static char name[] = "station_core_tests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never destroyed: at exit Qt's own globals (the input devices that
    // synthesised mouse events register) may already be gone.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

} // namespace xatest
