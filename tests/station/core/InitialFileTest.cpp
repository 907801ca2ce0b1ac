#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/InitialFile.h"
#include "tests/support/Python.h"
#include "tests/support/TempDir.h"

namespace {

// A file as people and older tools leave it: mixed line ends, blank lines,
// indentation, comments, commented-out lines, blanks around "=", text after a
// section's "]", a repeated section, unclosed brackets and a trailing comment.
const std::string kHandWritten =
    "; top comment\r\n"
    "\r\n"
    "Global=1\r\n"
    "  [Host]  ignored after the bracket\r\n"
    "#Port=1111\r\n"
    "Port=5210\n"
    "Name = spaced \r\n"
    "  # a comment inside Host\r\n"
    "\tUser=admin\r\n"
    "\r\n"
    "[ Blank Name ]\r\n"
    "k=v\r\n"
    "[Dup]\r\n"
    "a=1\r\n"
    ";[Old]\r\n"
    "o=1\r\n"
    "[Other]\r\n"
    "x=y\r\n"
    "[Dup]\r\n"
    "b=2\r\n"
    "[Broken\r\n"
    "#[AlsoBroken\r\n"
    "c=3\r\n"
    "; trailing comment\r\n";

// What Write makes of it: CR LF everywhere, a blank before every ordinary line,
// comments before the line that followed them, blank lines and the trailing
// comment gone, unclosed brackets kept as comment lines.
const std::string kWrittenBack =
    "; top comment\r\n"
    " Global=1\r\n"
    " [Host]\r\n"
    "#Port=1111\r\n"
    " Port=5210\r\n"
    " Name = spaced\r\n"
    "# a comment inside Host\r\n"
    " User=admin\r\n"
    " [ Blank Name ]\r\n"
    " k=v\r\n"
    " [Dup]\r\n"
    " a=1\r\n"
    ";[Old]\r\n"
    " o=1\r\n"
    " [Other]\r\n"
    " x=y\r\n"
    " [Dup]\r\n"
    " b=2\r\n"
    "[Broken\r\n"
    "#[AlsoBroken\r\n"
    " c=3\r\n";

// Python's configparser reading a file (its one argument) strictly and
// printing every section and key in its order.
const char* const kConfigparserDump = R"(
import sys, configparser
cp = configparser.RawConfigParser(strict=True)
cp.optionxform = str
with open(sys.argv[1], encoding='utf-8') as f:
    cp.read_file(f)
for section in cp.sections():
    print('[%s]' % section)
    for key, value in cp.items(section):
        print('%s=%s' % (key, value))
)";

} // namespace

TEST(CInitialFile, ReadsAndWritesBackByteExact)
{
    xatest::TempDir dir;
    const std::string path = dir.File("MatrixConfig.ini");
    xatest::WriteFile(path, kHandWritten);
    CInitialFile file(path);
    ASSERT_TRUE(file.IsLoaded());

    struct Lookup {
        const char* key;
        const char* section;
        const char* value;
    };
    const Lookup lookups[] = {
        {"Global", "", "1"},            // before the first section line
        {"Port", "Host", "1111"},       // the commented-out line stands first
        {"port", "Host", ""},           // case-sensitive
        {"Name", "Host", ""},           // the key kept its trailing blank
        {"Name ", "Host", " spaced"},
        {"User", "Host", "admin"},
        {"k", " Blank Name ", "v"},     // blanks inside brackets belong to the name
        {"a", "Dup", ""},               // only the last run of a name is searched
        {"b", "Dup", "2"},
        {"c", "Dup", "3"},
        {"o", "Old", "1"},              // a commented-out section line still opens it
        {"o", "Dup", ""},
        {"x", "Other", "y"},
        {"AlsoBroken", "Dup", ""},
    };
    for (const Lookup& l : lookups)
        EXPECT_EQ(file.GetValue(l.key, l.section), l.value) << "[" << l.section << "] " << l.key;

    ASSERT_TRUE(file.Save());
    EXPECT_EQ(xatest::ReadFile(path), kWrittenBack);

    // Reading what was written gives the same file again.
    CInitialFile again(path);
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(xatest::ReadFile(path), kWrittenBack);
}

TEST(CInitialFile, SetValuePlacesKeys)
{
    xatest::TempDir dir;
    const std::string path = dir.File("a.ini");
    xatest::WriteFile(path,
                      "[Host]\r\n#Port=1\r\nPort=2\r\nUser=u\r\n"
                      "[Dup]\r\na=1\r\n[Mid]\r\nm=1\r\n[Dup]\r\nb=2\r\n[Tail]\r\nt=1\r\n");
    CInitialFile file(path);
    EXPECT_TRUE(file.SetValue("New", "n", "Host"));    // after the section's last key
    EXPECT_TRUE(file.SetValue("Port", "6000", "Host"));  // the first match, commented out or not
    EXPECT_TRUE(file.SetValue("a", "9", "Dup"));       // only in the first block: goes to the second
    EXPECT_TRUE(file.SetValue("m2", "2", "Mid"));      // index still right after two insertions
    EXPECT_TRUE(file.SetValue("t2", "2", "Tail"));
    EXPECT_TRUE(file.SetInt("Count", -42, "Fresh"));  // new section at the end
    EXPECT_TRUE(file.SetInt("Zero", 0, "Fresh"));
    EXPECT_FALSE(file.SetValue("Evil", "x\r\n[Host]\r\nPort=1", "Tail"));
    EXPECT_EQ(file.GetValue("a", "Dup"), "9");
    EXPECT_EQ(file.GetValue("Count", "Fresh"), "-42");

    ASSERT_TRUE(file.Save());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetValue("User", "Host"), "");
    EXPECT_FALSE(file.SetValue("User", "v", "Host"));
    EXPECT_FALSE(file.Save());
    EXPECT_EQ(xatest::ReadFile(path),
              " [Host]\r\n#Port=6000\r\n Port=2\r\n User=u\r\n New=n\r\n"
              " [Dup]\r\n a=1\r\n [Mid]\r\n m=1\r\n m2=2\r\n [Dup]\r\n b=2\r\n a=9\r\n"
              " [Tail]\r\n t=1\r\n t2=2\r\n"
              " [Fresh]\r\n Count=-42\r\n Zero=0\r\n");
}

// A plain line with no "=" and no "[" is kept as an empty section line, which
// splits the run of its section: keys above it are no longer found.
TEST(CInitialFile, StrayLineSplitsItsSection)
{
    xatest::TempDir dir;
    const std::string path = dir.File("a.ini");
    xatest::WriteFile(path, "[S]\r\nabove=1\r\nstray text\r\nbelow=2\r\n#note\r\nafter note\r\n");
    CInitialFile file(path);
    EXPECT_EQ(file.GetValue("above", "S"), "");
    EXPECT_EQ(file.GetValue("below", "S"), "2");
    ASSERT_TRUE(file.Save());
    // The stray line after a pending comment is dropped with it.
    EXPECT_EQ(xatest::ReadFile(path), " [S]\r\n above=1\r\n []\r\n below=2\r\n");
}

TEST(CInitialFile, FilesThatCannotBeReadOrWritten)
{
    xatest::TempDir dir;
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"missing folder", dir.File("no/such/folder/x.ini")},
        {"a folder", dir.Path().string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInitialFile file(c.path);
        EXPECT_FALSE(file.IsLoaded());
        EXPECT_EQ(file.GetValue("k", "s"), "");
        EXPECT_TRUE(file.SetValue("k", "v", "s"));
        EXPECT_EQ(file.GetValue("k", "s"), "v");
        EXPECT_FALSE(file.Save());
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.Entries().size(), 2u);  // kept in memory
    }

    // A missing file is created by Save.
    const std::string fresh = dir.File("fresh.ini");
    CInitialFile file(fresh);
    EXPECT_FALSE(file.IsLoaded());
    file.SetValue("Port", "5210", "Server");
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(xatest::ReadFile(fresh), " [Server]\r\n Port=5210\r\n");

    // A failed read leaves what the list held.
    IniEntryList entries(3);
    IniSectionIndex index;
    EXPECT_FALSE(CInitialFile::Read(dir.File("missing.ini"), entries, index));
    EXPECT_EQ(entries.size(), 3u);
}

// Python's configparser reads what CInitialFile writes, and CInitialFile reads
// what configparser writes without blanks around "=".
TEST(CInitialFile, InterchangesWithPythonConfigparser)
{
    xatest::TempDir dir;
    const std::string ours = dir.File("ours.ini");
    {
        CInitialFile file(ours);
        file.SetValue("Port", "5210", "Server");
        file.SetValue("Caption", "Hall 3 \xe2\x80\x93 North", "Server");
        file.SetValue("Ratio", "50%", "Display");
        file.SetInt("Offset", -7, "Display");
        file.SetValue("Empty", "", "Display");
        file.SetValue("Host", "10.0.0.1", "Server");
        ASSERT_TRUE(file.Save());
    }
    std::string output;
    ASSERT_EQ(xatest::RunPython(kConfigparserDump, {ours}, output), 0);
    EXPECT_EQ(output,
              "[Server]\nPort=5210\nCaption=Hall 3 \xe2\x80\x93 North\nHost=10.0.0.1\n"
              "[Display]\nRatio=50%\nOffset=-7\nEmpty=\n");

    const std::string theirs = dir.File("theirs.ini");
    const char* writer = R"(
import sys, configparser
cp = configparser.RawConfigParser()
cp.optionxform = str
cp['Server'] = {'Port': '5210', 'Name': 'Matrix One'}
cp['Client'] = {'Timeout': '45'}
with open(sys.argv[1], 'w', encoding='utf-8') as f:
    cp.write(f, space_around_delimiters=sys.argv[2] == 'spaced')
)";
    ASSERT_EQ(xatest::RunPython(writer, {theirs, "tight"}, output), 0);
    CInitialFile file(theirs);
    ASSERT_TRUE(file.IsLoaded());
    EXPECT_EQ(file.GetValue("Port", "Server"), "5210");
    EXPECT_EQ(file.GetValue("Name", "Server"), "Matrix One");
    EXPECT_EQ(file.GetValue("Timeout", "Client"), "45");

    // configparser's default " = " leaves the blanks on key and value.
    ASSERT_EQ(xatest::RunPython(writer, {theirs, "spaced"}, output), 0);
    CInitialFile spaced(theirs);
    EXPECT_EQ(spaced.GetValue("Port", "Server"), "");
    EXPECT_EQ(spaced.GetValue("Port ", "Server"), " 5210");
}

// A store of a thousand keys spread over sections that are filled in turns,
// so that every new key lands inside the file rather than at its end; read
// back by configparser, then reloaded, changed and saved again.
TEST(CInitialFile, ThousandKeysKeepTheirPlacesThroughSaveAndLoad)
{
    constexpr int kKeys = 1024;
    const char* sections[] = {"Cell", "Server", "View", "Facade"};
    auto key = [](int i) { return "Key" + std::to_string(i); };
    auto section = [&](int i) { return std::string(sections[i % 4]); };

    xatest::TempDir dir;
    const std::string path = dir.File("store.ini");
    {
        CInitialFile file(path);
        for (int i = 0; i < kKeys; ++i)
            ASSERT_TRUE(file.SetInt(key(i), i, section(i)));
        // Changing a key keeps its place.
        for (int i = 0; i < kKeys; i += 7)
            ASSERT_TRUE(file.SetInt(key(i), -i, section(i)));
        ASSERT_TRUE(file.Save());
    }
    auto expected = [&](int changedBy) {
        std::string text;
        for (int s = 0; s < 4; ++s) {
            text += '[';
            text += section(s);
            text += "]\n";
            for (int i = s; i < kKeys; i += 4) {
                const int value = i % 7 == 0 ? -i : i;
                text += key(i) + "=" + std::to_string(value + changedBy) + "\n";
            }
        }
        return text;
    };
    std::string output;
    ASSERT_EQ(xatest::RunPython(kConfigparserDump, {path}, output), 0);
    EXPECT_EQ(output, expected(0));

    {
        CInitialFile file(path);
        ASSERT_TRUE(file.IsLoaded());
        for (int i = kKeys - 1; i >= 0; --i) {
            const int value = std::stoi(file.GetValue(key(i), section(i)));
            EXPECT_EQ(value, i % 7 == 0 ? -i : i) << key(i);
            ASSERT_TRUE(file.SetInt(key(i), value + 1, section(i)));
        }
        EXPECT_EQ(file.GetValue(key(0), section(1)), "") << "a key belongs to its own section";
        ASSERT_TRUE(file.Save());
    }
    ASSERT_EQ(xatest::RunPython(kConfigparserDump, {path}, output), 0);
    EXPECT_EQ(output, expected(1));
}

TEST(TrimText, BothEnds)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{" \t a b \r\n", "a b"}, {"\r\n \t", ""}, {"", ""}, {"x", "x"}};
    for (const Case& c : cases) {
        std::string text = c.in;
        TrimText(text, " \t\n\r");
        EXPECT_EQ(text, c.out);
    }
}
