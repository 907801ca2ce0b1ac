#pragma once
// The Qt application object a command needs for queued calls and event
// loops, made only when the process has none yet (a test may have made one).
#include <QCoreApplication>

#include <memory>

inline std::unique_ptr<QCoreApplication> EnsureApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return nullptr;
    static int argc = 1;
    static char name[] = "xaagentctl";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}
