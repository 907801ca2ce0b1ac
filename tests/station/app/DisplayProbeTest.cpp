// Which start-ups the station checks for an X display before Qt loads its
// platform plugin, and which display it then tries: the one Qt would take.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "station/app/DisplayProbe.h"

namespace {

std::vector<const char*> Argv(const std::vector<const char*>& arguments)
{
    std::vector<const char*> argv{"QVT_Matrix"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

TEST(DisplayProbe, ProbesOnlyWhenQtWillLoadTheXcbPlugin)
{
    struct Case {
        const char* variable;  // QT_QPA_PLATFORM, null: unset
        std::vector<const char*> arguments;
        bool xcb;
    };
    const Case cases[] = {
        {"xcb", {}, true},
        {"xcb:nocompositor", {}, true},
        {"offscreen", {}, false},
        {"wayland", {}, false},
        {nullptr, {}, false},
        {"", {}, false},
        {"xcb;offscreen", {}, false},  // Qt falls back by itself
        {"offscreen", {"-platform", "xcb"}, true},
        {"xcb", {"-platform", "offscreen"}, false},
        {"xcb", {"--platform", "offscreen"}, false},
        {"offscreen", {"-monitor", "1", "-platform", "xcb"}, true},
        {"xcb", {"-platform"}, true},  // no value: Qt ignores it
        {"offscreen", {"-instance", "-platform"}, false},
    };
    for (const Case& c : cases) {
        const std::vector<const char*> argv = Argv(c.arguments);
        EXPECT_EQ(DisplayProbe::PlatformIsXcb(c.variable, static_cast<int>(argv.size()), argv.data()), c.xcb)
            << (c.variable ? c.variable : "(unset)") << " " << ::testing::PrintToString(c.arguments);
    }
}

TEST(DisplayProbe, TheDisplayArgumentWinsOverTheVariable)
{
    int number = 4343;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
        ++number;
    const std::string missing = ":" + std::to_string(number);
    const std::vector<const char*> argv = Argv({"-display", missing.c_str()});
    DisplayProbe probe;
    EXPECT_FALSE(probe.Open(static_cast<int>(argv.size()), argv.data()));
    EXPECT_EQ(probe.Error(), "cannot open the X display \"" + missing + "\" (-display must name a running X server)");
}

} // namespace
