#pragma once
// The renderer tests' one GUI application: fonts need it, the painter itself
// runs on any thread. Offscreen, made on first use.
#include <QGuiApplication>

namespace xatest {

inline void EnsureGuiApplication()
{
    if (QGuiApplication::instance())
        return;
    static int argc = 3;
    static char name[] = "renderer_tests", platformSwitch[] = "-platform", offscreen[] = "offscreen";
    static char* argv[] = {name, platformSwitch, offscreen, nullptr};
    new QGuiApplication(argc, argv);
}

} // namespace xatest
