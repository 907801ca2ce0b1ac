/*
 * Tests SysUtils path helpers: CombinePath joining a folder and a name written with either slash,
 * and the calls that report the program's file, its folder and the file of the module that holds a
 * given address.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "common/SysUtils.h"

TEST(SysUtils, CombinePath)
{
    struct Case {
        std::string folder;
        std::string name;
        const char* expected;
    };
    // Backslashes in the name become '/', exactly one separator joins the parts, the name ends at
    // its first NUL, an empty folder leaves the name alone, and an empty name leaves a trailing
    // '/'.
    const Case cases[] = {
        {"/opt/xa", "\\lang\\LanguageTable.xml", "/opt/xa/lang/LanguageTable.xml"},
        {"/opt/xa", "sub/f.ini", "/opt/xa/sub/f.ini"},
        {"/opt/xa", "sub\\f.ini", "/opt/xa/sub/f.ini"},
        {"/opt/xa/", "a.txt", "/opt/xa/a.txt"},
        {"/opt/xa", "/a.txt", "/opt/xa/a.txt"},
        {"", "a.txt", "a.txt"},
        {"/", "a.txt", "/a.txt"},
        {"C:\\x", "a.txt", "C:\\x/a.txt"},  // the folder part is taken as it is
        {"/opt/xa", std::string("a.txt\0junk", 10), "/opt/xa/a.txt"},
        {"/opt/xa", "", "/opt/xa/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SysUtils::CombinePath(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
}

TEST(SysUtils, ProgramFolderAndModules)
{
    const std::string program = std::filesystem::canonical("/proc/self/exe").string();
    EXPECT_EQ(SysUtils::GetModuleFilePath(nullptr), program);
    EXPECT_EQ(SysUtils::GetHostModulePath(), program);
    const std::string folder = std::filesystem::path(program).parent_path().string();
    EXPECT_EQ(SysUtils::GetAppDirectory(), folder);
    // Both calls return a reference to the same stored string.
    EXPECT_EQ(&SysUtils::GetAppDirectory(), &SysUtils::GetAppDirectory());
    EXPECT_EQ(SysUtils::GetAppFilePath("\\lang\\LanguageTable.xml"), folder + "/lang/LanguageTable.xml");

    // A function of a shared library names that library's file.
    void* handle = ::dlopen("libm.so.6", RTLD_NOW);
    ASSERT_NE(handle, nullptr);
    const std::string library = SysUtils::GetModuleFilePath(::dlsym(handle, "cos"));
    ::dlclose(handle);
    EXPECT_EQ(std::filesystem::path(library).filename(), "libm.so.6") << library;
}
