#pragma once
// The one QApplication of a widget test program, made on first use with the
// offscreen platform unless the environment picks another.
#include <QApplication>

#include <cstdlib>

namespace xatest {

inline QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "xa_widget_tests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

} // namespace xatest
