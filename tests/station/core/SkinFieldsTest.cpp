/*
 * Tests the skin text helpers and the ini reader. NextSkinField cuts one comma-ended field off the
 * front of a string and ParseSkinRect reads four such fields as numbers. The name helpers map
 * archive names to bitmap names, take extensions and flags, and turn skin paths into folders.
 * CSkinIni looks up sections and keys without regard to case, with the first of equal names
 * winning.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "station/core/ui/SkinFields.h"
#include "station/core/ui/SkinIni.h"
#include "tests/support/TempDir.h"

namespace {

TEST(SkinFields, FieldsAreCutAtCommasAndTheLastOneNeedsItsComma)
{
    struct Case {
        std::string value;
        std::vector<std::string> fields;  // the first four fields read
        std::string rest;                 // what is left after them
    };
    // Leading spaces are dropped but trailing ones kept; text with no comma after it is never
    // returned and stays in rest; a field longer than 255 characters is cut to 255.
    const Case cases[] = {
        {"BUTTON_POWER, 10, 20,", {"BUTTON_POWER", "10", "20", ""}, ""},
        {"a ,  b,c", {"a ", "b", "", ""}, "c"},
        {"no comma at all", {"", "", "", ""}, "no comma at all"},
        {",,x,", {"", "", "x", ""}, ""},
        {std::string(300, 'n') + ",tail,", {std::string(255, 'n'), "tail", "", ""}, ""},
    };
    for (const Case& c : cases) {
        std::string rest = c.value;
        // Each call removes what it read from rest, so the fields come out in order.
        for (const std::string& expected : c.fields)
            EXPECT_EQ(NextSkinField(rest), expected) << c.value;
        EXPECT_EQ(rest, c.rest) << c.value;
    }
}

TEST(SkinFields, RectanglesReadFourDecimalFields)
{
    struct Case {
        std::string value;
        QRect rect;
    };
    const Case cases[] = {
        {"10, 20, 30, 40,", QRect(10, 20, 30, 40)},
        {" +5, -3, 7x, abc,", QRect(5, -3, 7, 0)},
        // The last number without its comma is an empty field: height 0.
        {"1, 2, 3, 4", QRect(1, 2, 3, 0)},
        {"1, 2, -30, 99999,", QRect(1, 2, 0, 32767)},
    };
    for (const Case& c : cases) {
        std::string rest = c.value;
        EXPECT_EQ(ParseSkinRect(rest), c.rect) << c.value;
    }
}

TEST(SkinFields, NamesFlagsAndFolders)
{
    EXPECT_EQ(SkinBitmapName("main.jpg"), "main.bmp");
    // Every lower-case ".jpg" is replaced; upper case is left alone.
    EXPECT_EQ(SkinBitmapName("a.jpg.jpg"), "a.bmp.bmp");
    EXPECT_EQ(SkinBitmapName("MAIN.JPG"), "MAIN.JPG");
    EXPECT_EQ(GetFileExtension("thumb.png"), ".png");
    // Only the part after the last dot counts.
    EXPECT_EQ(GetFileExtension("archive.tar.gz"), ".gz");
    EXPECT_EQ(GetFileExtension("noext"), "");
    EXPECT_TRUE(SkinFlag("T", 'T'));
    EXPECT_TRUE(SkinFlag("True", 'T'));
    // Only the first character is compared, and case matters.
    EXPECT_FALSE(SkinFlag("t", 'T'));
    EXPECT_FALSE(SkinFlag("", 'T'));

    const std::string cwd = std::filesystem::current_path().string();
    // Backslashes become slashes, a relative path is taken against the working folder, and the
    // folder ends with a slash.
    EXPECT_EQ(SkinFolderOf("skin\\Zadaza\\skin.ini"), cwd + "/skin/Zadaza/");
    EXPECT_EQ(SkinFolderOf("/opt/station/skin/Zadaza/skin.ini"), "/opt/station/skin/Zadaza/");
    EXPECT_EQ(SkinFilePath("/opt/skin/", "images\\main.jpg"), "/opt/skin/images/main.jpg");
}

TEST(SkinIni, SectionsAndKeysMatchWithoutCaseAndTheFirstWins)
{
    xatest::TempDir dir;
    // Holds a second Main in lower case, spaces around Over, a commented-out Down and a repeated
    // Screen section in lower case.
    xatest::WriteFile(dir.File("skin.ini"),
                      "[Screen]\r\nMain=main.jpg\r\nmain=second.jpg\r\nOver = over.jpg \r\n;Down=commented.jpg\r\n"
                      "[BUTTONINFO]\r\n1=A,\r\n2=B,\r\n5=E,\r\n"
                      "[screen]\r\nDown=late.jpg\r\n");
    CSkinIni ini;
    ASSERT_TRUE(ini.Load(dir.File("skin.ini")));
    EXPECT_EQ(ini.ReadString("SCREEN", "MAIN", "x"), "main.jpg");
    EXPECT_EQ(ini.ReadString("Screen", "Over", "x"), "over.jpg");
    // The later [screen] repeats Screen, so its Down is never seen.
    EXPECT_EQ(ini.ReadString("Screen", "Down", "fallback"), "fallback");
    EXPECT_EQ(ini.ReadString("Missing", "Main", "fallback"), "fallback");

    std::vector<std::string> keys;
    EXPECT_TRUE(ini.ReadKeys("buttoninfo", keys));
    // Keys come back in file order, gaps included.
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "2", "5"}));
    EXPECT_FALSE(ini.ReadKeys("TEXTINFO", keys));
    // A missing section also clears the vector it was given.
    EXPECT_TRUE(keys.empty());

    CSkinIni missing;
    EXPECT_FALSE(missing.Load(dir.File("none.ini")));
    // After a failed load every lookup gives the default.
    EXPECT_EQ(missing.ReadString("Screen", "Main", ""), "");
}

TEST(SkinIni, LongValuesAreCutLikeTheProfileReadersBuffer)
{
    xatest::TempDir dir;
    xatest::WriteFile(dir.File("skin.ini"), "[S]\r\nK=" + std::string(3000, 'v') + "\r\n");
    CSkinIni ini;
    ASSERT_TRUE(ini.Load(dir.File("skin.ini")));
    // Of 3000 characters only 2047 are kept.
    EXPECT_EQ(ini.ReadString("S", "K", "").size(), 2047u);
}

} // namespace
