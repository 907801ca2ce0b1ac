// Outside libraries keep their Windows names; the loader maps them to the
// shared objects beside the program.
#include <gtest/gtest.h>

#include "platform/DynamicLibrary.h"

namespace {

TEST(DynamicLibrary, WindowsNamesBecomeSharedObjectNames)
{
    struct Case {
        const char* windows;
        const char* file;
    };
    const Case cases[] = {
        {"swscale-0.dll", "libswscale-0.so"},
        {"mxpeg_codec.DLL", "libmxpeg_codec.so"},
        {"XaHeaderParser", "libXaHeaderParser.so"},
        {"C:\\Program Files\\Zadaza\\RuDodiVor.dll", "libRuDodiVor.so"},
        {"libfoo.so", "libfoo.so"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::DynamicLibrary::FileNameFor(c.windows), c.file) << c.windows;
}

TEST(DynamicLibrary, MissingLibraryLeavesNothingLoaded)
{
    platform::DynamicLibrary library;
    // "c" would be the C library along the search path; only the program's
    // folder is looked at.
    EXPECT_FALSE(library.Load("c.dll"));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.Symbol("malloc"), nullptr);
}

} // namespace
