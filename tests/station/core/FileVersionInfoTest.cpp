/*
 * Tests reading version resources from ELF programs, which objcopy builds by adding a section to
 * copies of /bin/true. Covered are the three text forms of the fixed version, strings from the
 * chosen translation, translation choice, locale-to-language mapping, and the station and console
 * version lookups.
 */
#include <gtest/gtest.h>

#include "common/FileVersionInfo.h"
#include "common/SoftwareVersion.h"
#include "platform/UserLanguage.h"
#include "platform/VersionResource.h"
#include "tests/support/TempDir.h"

namespace {

// An ELF program with `resource` as its version section, written by binutils'
// objcopy, which knows nothing of our reader.
std::string MakeVersionedProgram(const xatest::TempDir& dir, const std::string& name, const std::string& resource)
{
    const std::string text = dir.File(name + ".version");
    xatest::WriteFile(text, resource);
    const std::string program = dir.File(name);
    // EXPECT, not ASSERT, because this helper returns a value, so the path comes back even when
    // objcopy fails.
    const int status = xatest::RunCommand("objcopy --add-section xa_version=" + text + " /bin/true " + program);
    EXPECT_EQ(status, 0) << "objcopy failed";
    return program;
}

std::string Resource(const std::string& version)
{
    // Gives the fixed file and product versions the same value, with one translation entry.
    return "\\=" + version + " " + version + "\n\\VarFileInfo\\Translation=040904B0\n";
}

TEST(GetFileVersionText, ThreeFormsOfTheFixedVersion)
{
    xatest::TempDir dir;
    const std::string program = MakeVersionedProgram(dir, "tool", Resource("4.1.2.305"));
    struct Case {
        const char* form;
        const char* text;
    };
    // STRFILEVER gives four comma-separated parts, STROFFICIALSWVER the first three dotted, and
    // any other form all four dotted.
    const Case cases[] = {
        {"STRFILEVER", "4, 1, 2, 305"},
        {"STROFFICIALSWVER", "4.1.2"},
        {"STRBUILDVER", "4.1.2.305"},
        {"anything", "4.1.2.305"},
    };
    for (const auto& c : cases) {
        // The sentinel shows whether the call wrote the text.
        std::string text = "untouched";
        EXPECT_TRUE(GetFileVersionText(program, c.form, text)) << c.form;
        EXPECT_EQ(text, c.text) << c.form;
    }
}

TEST(GetFileVersionText, FilesWithoutAResourceLeaveTheTextAlone)
{
    xatest::TempDir dir;
    xatest::WriteFile(dir.File("not-elf"), "just text\n");
    xatest::WriteFile(dir.File("truncated"), xatest::ReadFile("/bin/true").substr(0, 100));
    // Each one fails differently, from no file to a resource with no fixed version, and none may
    // touch the text.
    const std::string paths[] = {
        "/bin/true",                                           // ELF without the section
        dir.File("missing"),                                   // no file
        dir.File("not-elf"),                                   // no ELF file
        dir.File("truncated"),                                 // section table cut off
        MakeVersionedProgram(dir, "bad", "\\=4.x.1.1\n"),       // unreadable version
        MakeVersionedProgram(dir, "big", "\\=70000.1.1.1\n"),   // a part beyond 16 bits
        MakeVersionedProgram(dir, "strings", "\\StringFileInfo\\040904B0\\FileVersion=1\n"),
    };
    for (const auto& path : paths) {
        std::string text = "untouched";
        EXPECT_FALSE(GetFileVersionText(path, "STRBUILDVER", text)) << path;
        EXPECT_EQ(text, "untouched") << path;
    }
}

TEST(CFileVersionInfo, ReadsTheChosenTranslationsStrings)
{
    xatest::TempDir dir;
    const std::string program = MakeVersionedProgram(dir, "prog",
                                                      "\\=2.0.0.35 2.1.0.0\n"
                                                      "\\VarFileInfo\\Translation=040704E4 040904B0\n"
                                                      "\\StringFileInfo\\040904B0\\FileVersion=2, 0, 0, 35 (en)\n"
                                                      "\\StringFileInfo\\040704E4\\FileVersion=2, 0, 0, 35\n"
                                                      "\\StringFileInfo\\040704E4\\CompanyName=Zadaza GmbH\n"
                                                      "\\StringFileInfo\\040704E4\\SpecialBuild=nightly\n");
    // Emptying LC_ALL and LC_MESSAGES leaves LANG to decide. de_AT maps to 0x0407, so strings come
    // from that block, not from the English one.
    xatest::ScopedEnv noAll("LC_ALL", "");
    xatest::ScopedEnv noMessages("LC_MESSAGES", "");
    xatest::ScopedEnv lang("LANG", "de_AT.UTF-8");
    CFileVersionInfo info;
    ASSERT_TRUE(info.LoadFromFile(program));
    EXPECT_EQ(info.fixed.signature, 0xFEEF04BDu);
    EXPECT_EQ(info.fixed.fileVersionMS, 0x00020000u);
    EXPECT_EQ(info.fixed.fileVersionLS, 0x00000023u);
    EXPECT_EQ(info.fixed.productVersionMS, 0x00020001u);
    EXPECT_EQ(info.FileVersionText(), "2, 0, 0, 35");
    EXPECT_EQ(info.companyName, "Zadaza GmbH");
    EXPECT_EQ(info.specialBuild, "nightly");
    EXPECT_TRUE(info.productName.empty());

    // A failed load clears what the earlier load filled in.
    EXPECT_FALSE(info.LoadFromFile("/bin/true"));
    EXPECT_TRUE(info.FileVersionText().empty() && info.companyName.empty());
    EXPECT_EQ(info.fixed.fileVersionMS, 0u);
}

TEST(CFileVersionInfo, TranslationPreference)
{
    using List = std::vector<VersionTranslation>;
    struct Case {
        const char* name;
        List list;
        uint16_t user;
        uint16_t language;
        uint16_t codePage;
    };
    // Worked: user 0x0C07 takes 0x0407, which has the same low byte 07, but an exact 0x0C07 wins.
    // With no match, a neutral 0x0000 or an English 0x0809 entry is taken, and otherwise the first
    // entry.
    const Case cases[] = {
        {"same primary language", {{0x0407, 1252}}, 0x0C07, 0x0407, 1252},
        {"exact before primary", {{0x0807, 1}, {0x0C07, 2}}, 0x0C07, 0x0C07, 2},
        {"neutral", {{0x0411, 1}, {0x0000, 2}}, 0x0407, 0x0000, 2},
        {"english", {{0x0411, 1}, {0x0809, 2}}, 0x0407, 0x0809, 2},
        {"first of the list", {{0x0411, 1}, {0x0412, 2}}, 0x0407, 0x0411, 1},
    };
    for (const auto& c : cases) {
        VersionTranslation chosen;
        ASSERT_TRUE(ChooseTranslation(c.list, c.user, chosen)) << c.name;
        EXPECT_EQ(chosen.language, c.language) << c.name;
        EXPECT_EQ(chosen.codePage, c.codePage) << c.name;
    }
    VersionTranslation none;
    // An empty list has nothing to choose from.
    EXPECT_FALSE(ChooseTranslation({}, 0x0409, none));
    EXPECT_FALSE(FindTranslationEntry({{0x0411, 1}}, 0x0407, none));
}

TEST(UserLanguage, LocaleNamesGiveWindowsLanguageIds)
{
    EXPECT_EQ(platform::LangIdOfLocale("de_AT.UTF-8"), 0x0407);
    EXPECT_EQ(platform::LangIdOfLocale("ja_JP"), 0x0411);
    // The C locale and an empty name both give 0x0409.
    EXPECT_EQ(platform::LangIdOfLocale("C.UTF-8"), 0x0409);
    EXPECT_EQ(platform::LangIdOfLocale(""), 0x0409);
    xatest::ScopedEnv all("LC_ALL", "fr_FR.UTF-8");
    // LC_ALL decides the user default: French gives 0x040C.
    EXPECT_EQ(platform::UserDefaultLangId(), 0x040C);
}

TEST(CFileVersionInfo, ReadsTheResourceTheBuildEmbedsInAProgram)
{
    // This test program carries a resource made by xa_version_resource.
    CFileVersionInfo info;
    // Reads this test program's own embedded resource, where escaped quotes and backslashes come
    // out plain.
    ASSERT_TRUE(info.LoadFromProgram());
    EXPECT_EQ(info.FileVersionText(), "3, 4, 5, 6");
    EXPECT_EQ(info.companyName, "Zadaza \"test\" \\ build");
    EXPECT_EQ(info.productVersion, "3.4.5.6");
}

TEST(SoftwareVersion, StationVersionIsTheBuildSetting)
{
    EXPECT_EQ(GetStationSoftwareVersion(), XA_TEST_STATION_VERSION);
}

TEST(SoftwareVersion, ConsoleVersionFromTheFirstVersionedFile)
{
    xatest::TempDir dir;
    // An empty folder gives an empty version, and a resource version prints as its first three
    // parts.
    EXPECT_EQ(ConsoleVersionIn(dir.Path().string()), "");
    MakeVersionedProgram(dir, "Rewynd", Resource("5.0.1.0"));
    EXPECT_EQ(ConsoleVersionIn(dir.Path().string()), "5.0.1");
    // A file without a resource is passed over, and adding the second program switches the answer
    // to its version.
    xatest::WriteFile(dir.File("Pallador"), "no version here");
    MakeVersionedProgram(dir, "FailoverPallador", Resource("4.2.7.1"));
    EXPECT_EQ(ConsoleVersionIn(dir.Path().string()), "4.2.7");

    // Nothing of the console software lies beside this test program.
    std::string folder;
    // With no console folder beside the test program, the console version falls back to 4.1.0.
    EXPECT_FALSE(FindSiblingConsoleFolder(folder));
    EXPECT_EQ(GetConsoleSoftwareVersion(), "4.1.0");
}

} // namespace
