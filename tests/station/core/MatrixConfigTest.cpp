/*
 * Tests how the station configuration reads and writes its store, a password-protected zip archive
 * holding one INI entry. It checks the store against archives made by the zip tool and reads the
 * results back with Python's zipfile. Each test points the configuration at a fresh temporary
 * folder, and several checks of the store follow a closing brace that destroys the configuration.
 * The tests also cover the secrets kept in the store, per-name instance files, text contrast
 * colours, the auto-scan counter and the address white list.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "common/InitialFile.h"
#include "station/core/MatrixConfig.h"
#include "station/core/XaTrans.h"
#include "station/core/ZipArchive.h"
#include "tests/station/core/ConfigTestFiles.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/Python.h"
#include "tests/support/TempDir.h"

namespace {

// The archive password these tests use for the store, both to build archives with zip -P and to
// read the store back.
constexpr const char* kPassword = "HVQLD3862?";

// The INI a fresh station writes: the keys in the order of the store, each
// line with its leading blank and CR LF.
constexpr const char* kDefaultIni =
    " [Host]\r\n Port=5210\r\n Monitor=0\r\n Password=\r\n AutoStartup=0\r\n AllowAll=1\r\n"
    " AllowListCount=0\r\n EnableGPUDewarp=1\r\n [FacadeCache]\r\n Count=0\r\n";

CMatrixConfig::Options TestOptions(const xatest::TempDir& dir)
{
    return xatest::TestConfigOptions(dir);
}

std::string Unzip(const std::string& archive, const std::string& password)
{
    return xatest::UnzipStoreIni(archive, password);
}

// And Python's zipfile: entry names, encryption flags and the INI bytes.
std::string PythonZip(const std::string& archive, const std::string& password)
{
    // Prints each entry's name with bit 0 of its flag bits, the zip format's encryption flag. It
    // then prints the repr of the INI bytes, so CR LF appears as \r\n in the expected text.
    const std::string script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for info in z.infolist():
        print(info.filename, info.flag_bits & 1)
    sys.stdout.write(repr(z.read('MatrixConfig.ini', pwd=sys.argv[2].encode())))
)";
    std::string out;
    xatest::RunPython(script, {archive, password}, out);
    return out;
}

// An archive as Info-ZIP's zip -P makes it.
void InfoZip(const xatest::TempDir& dir, const std::string& archive, const std::string& ini,
             const std::string& password = kPassword)
{
    // The INI is zipped from a work folder, so the archive holds it under the bare name
    // MatrixConfig.ini, and rm removes the plain copy afterwards.
    const std::string work = dir.File("zipwork");
    std::filesystem::create_directories(work);
    xatest::WriteFile(work + "/MatrixConfig.ini", ini);
    // Needs the zip tool on the PATH; a nonzero exit fails the test here.
    ASSERT_EQ(xatest::RunCommand("cd '" + work + "' && zip -q -P '" + password + "' '" + archive +
                                 "' MatrixConfig.ini && rm MatrixConfig.ini"),
              0);
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    // Keeps only the permission bits, for example 0600 for a file only its owner may read and
    // write. A failed stat gives 0, which matches no expected mode.
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

std::string StoredValue(const std::string& archive, const std::string& key, const std::string& section)
{
    std::string text;
    // Reads and parses the INI entry in memory, so a value can be checked after the configuration
    // that wrote it is gone.
    EXPECT_EQ(ReadZipEntry(archive, "MatrixConfig.ini", kPassword, text), ZipReadStatus::Ok);
    CInitialFile ini;
    ini.LoadText(text);
    return ini.GetValue(key, section);
}

TEST(ContrastTextColor, BlackOnLightWhiteOnDark)
{
    // Colours are laid out as 0xBBGGRR. 0x80FFFF has red and green at 255 and blue at 128, for a
    // brightness of about 240, so the text is black.
    EXPECT_EQ(ContrastTextColor(0x80FFFF), 0u);
    // Blue 255 alone weighs 0.114 * 255, about 29, so the text is white.
    EXPECT_EQ(ContrastTextColor(0xFF0000), 0xFFFFFFu);
    EXPECT_EQ(ContrastTextColor(0xFFFFFF), 0u);
    EXPECT_EQ(ContrastTextColor(0x000000), 0xFFFFFFu);
    // 0.587 * 188 + 0.299 * 0 + 0.114 * 146 is exactly 127: not above it.
    EXPECT_EQ(ContrastTextColor(0x92BC00), 0xFFFFFFu);
    // Green 189 gives 0.587 * 189 + 0.114 * 146, about 127.6, just above the limit, so the text is
    // black.
    EXPECT_EQ(ContrastTextColor(0x92BD00), 0u);
    FontSetting font;
    // A default font has contrast 0. SetTextColor recomputes it, and pure red (0x0000FF) weighs
    // 0.299 * 255, about 76, so it gets white.
    EXPECT_EQ(font.contrastColor, 0u);
    font.SetTextColor(0x0000FF);
    EXPECT_EQ(font.contrastColor, 0xFFFFFFu);
}

TEST(CMatrixConfig, AFreshStationStartsWithDefaultsAndWritesTheStoreAtExit)
{
    xatest::TempDir dir;
    const std::string store = dir.File("MatrixConfig.cfg");
    {
        CMatrixConfig config(TestOptions(dir));
        EXPECT_EQ(config.GetPort(), 5210);
        EXPECT_EQ(config.GetAllowAll(), 1);
        EXPECT_TRUE(config.GetAllowList().empty());
        EXPECT_FALSE(config.HasPassword());
        EXPECT_TRUE(config.GetGpuDewarp());
        EXPECT_EQ(config.GetSlideAway(), 1);
        EXPECT_EQ(config.GetMonitorSwitch(), -1);
        EXPECT_EQ(config.GetStorePath(), store);
        // Nothing is written while the configuration lives.
        EXPECT_FALSE(std::filesystem::exists(store));
    }
    ASSERT_TRUE(std::filesystem::exists(store));
    // The store is readable and writable only by its owner.
    EXPECT_EQ(ModeOf(store), 0600u);
    EXPECT_EQ(Unzip(store, kPassword), kDefaultIni);
    // The same bytes as Python's zipfile sees them: one entry, with its encryption bit set.
    EXPECT_EQ(PythonZip(store, kPassword), "MatrixConfig.ini 1\n" +
                                               std::string("b' [Host]\\r\\n Port=5210\\r\\n Monitor=0\\r\\n "
                                                           "Password=\\r\\n AutoStartup=0\\r\\n AllowAll=1\\r\\n "
                                                           "AllowListCount=0\\r\\n EnableGPUDewarp=1\\r\\n "
                                                           "[FacadeCache]\\r\\n Count=0\\r\\n'"));
    // Nothing but the store (and the lock file) is left in the folder.
    for (const auto& file : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_TRUE(file.path().filename() == "MatrixConfig.cfg" ||
                    file.path().filename() == CMatrixConfig::kLockFileName)
            << file.path();
}

TEST(CMatrixConfig, ReadsAnInfoZipArchiveAndRewritesItsSecretsProtected)
{
    xatest::TempDir dir;
    const std::string store = dir.File("MatrixConfig.cfg");
    // A store as zip -P writes it, with plain secrets and no leading blank on its lines.
    InfoZip(dir, store,
            "[Host]\r\nPort=6001\r\nPassword=Secret\r\nAutoStartup=1\r\nAllowAll=0\r\nAllowListCount=2\r\n"
            "AllowList0=192.168.1.20\r\nAllowList1=camera-host\r\nEnableGPUDewarp=0\r\n"
            "[FacadeCache]\r\nCount=2\r\nAddr0=10.0.0.1\r\nPort0=5300\r\nUsername0=admin\r\nPassword0=pw0\r\n"
            "Addr1=10.0.0.2\r\nUsername1=op\r\nPassword1=\r\n");
    {
        CMatrixConfig config(TestOptions(dir));
        EXPECT_EQ(config.GetPort(), 6001);
        EXPECT_EQ(config.GetAutoStartup(), 1);
        EXPECT_EQ(config.GetAllowAll(), 0);
        EXPECT_EQ(config.GetAllowList(), std::vector<std::string>{"192.168.1.20"});
        EXPECT_FALSE(config.GetGpuDewarp());
        EXPECT_TRUE(config.CheckPassword("Secret"));
        EXPECT_FALSE(config.CheckPassword("secret")) << "letter case counts";
        const std::vector<FacadeCacheEntry> entries = config.GetFacadeEntries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].port, 5300);
        EXPECT_EQ(entries[0].password, "pw0");
        EXPECT_EQ(entries[1].port, 5250) << "a missing Port1 beside Addr1";
        EXPECT_EQ(entries[1].userName, "op");
    }
    // The plain secrets were replaced at once: a salted hash for the station
    // password, the server password sealed with the installation's key.
    const std::string hash = StoredValue(store, "Password", "Host");
    // The station password is stored as an Argon2id hash string, recognised by its "$argon2id$"
    // prefix.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    const std::string sealed = StoredValue(store, "Password0", "FacadeCache");
    // The server password is sealed behind a "{SB1}" prefix, while the empty Password1 stays
    // empty.
    EXPECT_EQ(sealed.rfind("{SB1}", 0), 0u) << sealed;
    EXPECT_EQ(StoredValue(store, "Password1", "FacadeCache"), "");
    EXPECT_EQ(StoredValue(store, "AllowListCount", "Host"), "1");
    // The installation key file is created beside the store with owner-only mode.
    EXPECT_EQ(ModeOf(dir.File("MatrixConfig.key")), 0600u);

    // A second configuration reads the hash and the sealed value back, so the converted store
    // still opens both secrets.
    CMatrixConfig again(TestOptions(dir));
    EXPECT_TRUE(again.CheckPassword("Secret"));
    EXPECT_EQ(again.GetFacadeEntries().at(0).password, "pw0");
}

TEST(CMatrixConfig, IntsReadLikeTheCLibraryWithDefaultsOnlyForMissingValues)
{
    struct Case {
        const char* name;
        const char* host;
        int port;
        int allowAll;
        bool gpu;
    };
    // Values are read like atoi: "7000tcp" gives 7000, "abc" gives 0, and any nonzero number such
    // as 2 turns a flag on. Only an empty or missing value takes the default.
    const Case cases[] = {
        {"empty values take the defaults", "Port=\r\nAllowAll=\r\nEnableGPUDewarp=\r\n", 5210, 1, true},
        {"no number reads 0", "Port=abc\r\nAllowAll=x\r\nEnableGPUDewarp=no\r\n", 0, 0, false},
        {"leading digits", "Port=7000tcp\r\nAllowAll=0\r\nEnableGPUDewarp=2\r\n", 7000, 0, true},
        {"missing keys", "", 5210, 1, true},
    };
    for (const auto& c : cases) {
        xatest::TempDir dir;
        InfoZip(dir, dir.File("MatrixConfig.cfg"), std::string("[Host]\r\n") + c.host);
        CMatrixConfig config(TestOptions(dir));
        EXPECT_EQ(config.GetPort(), c.port) << c.name;
        EXPECT_EQ(config.GetAllowAll(), c.allowAll) << c.name;
        EXPECT_EQ(config.GetGpuDewarp(), c.gpu) << c.name;
    }
}

TEST(CMatrixConfig, AnUnreadableStoreGivesDefaultsAndIsKeptAside)
{
    struct Case {
        const char* name;
        std::string bytes;  // empty: made with zip -P and another password
    };
    const Case cases[] = {
        {"wrong password", ""},
        {"not a zip archive", "PK\x03\x04 this is not really a zip archive"},
        {"empty file", std::string()},
    };
    // Indexing lets case 0 be built with zip under another password while the others write their
    // bytes directly. "empty file" also has empty bytes but reaches the write branch.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        xatest::TempDir dir;
        const std::string store = dir.File("MatrixConfig.cfg");
        if (i == 0)
            InfoZip(dir, store, "[Host]\r\nPort=6001\r\n", "another one");
        else
            xatest::WriteFile(store, c.bytes);
        // Kept so the test can show that the unreadable bytes are moved aside intact.
        const std::string original = xatest::ReadFile(store);
        xatest::DebugCapture capture;
        {
            CMatrixConfig config(TestOptions(dir));
            EXPECT_EQ(config.GetPort(), 5210) << c.name;
            EXPECT_TRUE(capture.Contains("using the defaults")) << c.name;
        }
        // The unreadable store survives as <store>.unreadable, and a default store takes its place
        // once the configuration is destroyed.
        EXPECT_EQ(xatest::ReadFile(store + ".unreadable"), original) << c.name << ": nothing is lost";
        EXPECT_EQ(Unzip(store, kPassword), kDefaultIni) << c.name;
    }
}

TEST(CMatrixConfig, AnInfoZipArchiveWithOtherEntriesIsReadByName)
{
    xatest::TempDir dir;
    const std::string store = dir.File("MatrixConfig.cfg");
    const std::string work = dir.File("zipwork");
    std::filesystem::create_directories(work + "/sub");
    xatest::WriteFile(work + "/sub/evil.txt", "x");
    xatest::WriteFile(work + "/MatrixConfig.ini", "[Host]\r\nPort=6100\r\n");
    // The archive also holds sub/evil.txt, whose name includes a folder. The INI entry is picked
    // by name and read in memory.
    ASSERT_EQ(xatest::RunCommand("cd '" + work + "' && zip -q -P '" + kPassword + "' '" + store +
                                 "' sub/evil.txt MatrixConfig.ini"),
              0);
    CMatrixConfig config(TestOptions(dir));
    EXPECT_EQ(config.GetPort(), 6100);
    EXPECT_FALSE(std::filesystem::exists(dir.File("sub"))) << "no entry is extracted";
    EXPECT_FALSE(std::filesystem::exists(dir.File("MatrixConfig.ini")));
}

TEST(CMatrixConfig, InstancesAreWrittenListedAndRemoved)
{
    xatest::TempDir dir;
    CMatrixConfig config(TestOptions(dir));
    // With no instance files, listing gives one "Default" record on port 5210.
    config.EnumInstances();
    ASSERT_EQ(config.GetInstances().size(), 1u);
    EXPECT_EQ(config.GetInstances()[0].name, "Default");
    EXPECT_EQ(config.GetInstances()[0].port, 5210);

    config.SetMonitorCount(2);
    // The arguments are name, monitor, port and start flag. Lobby is written to
    // MatrixConfig_Lobby.cfg beside the main store.
    ASSERT_TRUE(config.SaveInstance("Lobby", 1, 6010, 1));
    EXPECT_EQ(config.GetStorePath(), dir.File("MatrixConfig_Lobby.cfg"));
    EXPECT_EQ(config.GetInstanceName(), "") << "saving an instance does not switch to it";
    EXPECT_EQ(config.GetCurrentMonitor(), 1);
    // A bracketed name is written like any other but left out of listings.
    ASSERT_TRUE(config.SaveInstance("[ClientDurovUzevud1]", 1, 6020, 0));
    ASSERT_TRUE(config.SaveInstance("Control Room", 0, 6030, 0));
    EXPECT_EQ(ModeOf(dir.File("MatrixConfig_Lobby.cfg")), 0600u);
    EXPECT_NE(Unzip(dir.File("MatrixConfig_Lobby.cfg"), kPassword).find(" Port=6010\r\n Monitor=1\r\n"),
              std::string::npos);

    config.EnumInstances();
    const std::vector<MatrixInstanceInfo> listed = config.GetInstances();
    ASSERT_EQ(listed.size(), 2u) << "per-monitor instances are not listed";
    // Listed records come sorted by name, so "Control Room" precedes "Lobby".
    EXPECT_EQ(listed[0].name, "Control Room");
    EXPECT_EQ(listed[0].port, 6030);
    EXPECT_EQ(listed[1].name, "Lobby");
    EXPECT_EQ(listed[1].port, 6010);
    EXPECT_EQ(listed[1].monitor, 1);
    EXPECT_EQ(listed[1].autoStartup, 1);

    // Loading switches to the instance, making its name and port current.
    ASSERT_TRUE(config.LoadInstance("Lobby"));
    EXPECT_EQ(config.GetInstanceName(), "Lobby");
    EXPECT_EQ(config.GetPort(), 6010);

    EXPECT_TRUE(config.RemoveInstance("Control Room"));
    EXPECT_TRUE(config.RemoveInstance("Control Room")) << "a missing file is no error";
    config.EnumInstances();
    EXPECT_EQ(config.GetInstances().size(), 1u);
}

// The child exits with 0 only when the default record is named "Standard" under the German
// selection. Any other name or a crash fails the check.
TEST(CMatrixConfigDeathTest, TheDefaultInstanceIsNamedInTheStationsLanguage)
{
    // The application translator and its string cache last for the process,
    // so the German run happens in a child of its own.
    EXPECT_EXIT(
        {
            std::string abbreviation = "ENG";
            CXaTrans::Application().SelectLanguage(0x0407, "Tilewall", abbreviation, "lang/");
            xatest::TempDir dir;
            CMatrixConfig config(TestOptions(dir));
            config.EnumInstances();
            std::exit(config.GetInstances().at(0).name == "Standard" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CMatrixConfig, InstanceNamesThatCouldLeaveTheFolderAreRefused)
{
    xatest::TempDir dir;
    CMatrixConfig config(TestOptions(dir));
    // Each name holds a path separator, a parent reference, a control byte or a quote, and all
    // four calls must refuse it.
    const char* refused[] = {"../evil", "a/b", "a\\b", "..", "tab\there", "new\nline", "quote\"d", "it's", "\x7F"};
    for (const char* name : refused) {
        EXPECT_FALSE(CMatrixConfig::IsValidInstanceName(name)) << name;
        EXPECT_FALSE(config.SaveInstance(name, 0, 6000, 0)) << name;
        EXPECT_FALSE(config.LoadInstance(name)) << name;
        EXPECT_FALSE(config.RemoveInstance(name)) << name;
    }
    // The refused saves leave the main store path in place.
    EXPECT_EQ(config.GetStorePath(), dir.File("MatrixConfig.cfg"));
    // An empty name, a dot inside a name and non-ASCII letters are all accepted.
    for (const char* accepted : {"Lobby", "[ClientDurovUzevud3]", "Hall 2", "", "a.b", "Zürich"})
        EXPECT_TRUE(CMatrixConfig::IsValidInstanceName(accepted)) << accepted;
    // No refused name created a file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "only the lock file";
}

TEST(CMatrixConfig, StoredMonitorCountsOnlyWhenItIsAMonitor)
{
    xatest::TempDir dir;
    CMatrixConfig config(TestOptions(dir));
    config.SetMonitorCount(2);
    // With two monitors, index 1 is taken. Indexes 5 and -1 lie outside 0..1 and leave the
    // previous value.
    config.Load(" [Host]\r\n Monitor=1\r\n");
    EXPECT_EQ(config.GetCurrentMonitor(), 1);
    config.Load(" [Host]\r\n Monitor=5\r\n");
    EXPECT_EQ(config.GetCurrentMonitor(), 1);
    config.Load(" [Host]\r\n Monitor=-1\r\n");
    EXPECT_EQ(config.GetCurrentMonitor(), 1);
}

TEST(CMatrixConfig, PasswordIsSetHashedCheckedExactlyAndCleared)
{
    xatest::TempDir dir;
    CMatrixConfig config(TestOptions(dir));
    // With no password set, only the empty string checks.
    EXPECT_TRUE(config.CheckPassword(""));
    EXPECT_FALSE(config.CheckPassword("anything"));
    ASSERT_TRUE(config.SetPassword("Wall-Pass"));
    EXPECT_TRUE(config.HasPassword());
    EXPECT_TRUE(config.CheckPassword("Wall-Pass"));
    EXPECT_FALSE(config.CheckPassword("wall-pass"));
    EXPECT_FALSE(config.CheckPassword(""));
    std::string ini;
    // Save fills ini with the INI text, which is then searched for the clear password.
    ASSERT_TRUE(config.Save(ini));
    EXPECT_EQ(ini.find("Wall-Pass"), std::string::npos) << "never stored in the clear";
    ASSERT_TRUE(config.SetPassword(""));
    EXPECT_FALSE(config.HasPassword());
    EXPECT_TRUE(config.CheckPassword(""));
}

TEST(CMatrixConfig, TheStationUsesAnInteractiveHashCost)
{
    const std::string hash = HashStationPassword("pw", PasswordHashCost::Interactive());
    // The interactive cost shows in the encoded hash as 65536 KiB of memory and two passes.
    EXPECT_NE(hash.find("$m=65536,t=2,"), std::string::npos) << hash;
    EXPECT_TRUE(CheckStationPassword(hash, "pw"));
}

// Records in received the entries the configuration hands over on load, and gives current back
// when the configuration asks for entries on save.
class RecordingFacadeCache : public IFacadeCacheEntries {
public:
    void SetEntries(const std::vector<FacadeCacheEntry>& entries) override { received = entries; }
    void TakeEntries(std::vector<FacadeCacheEntry>& entries) override { entries = current; }

    std::vector<FacadeCacheEntry> received;
    std::vector<FacadeCacheEntry> current;
};

TEST(CMatrixConfig, FacadeEntriesTravelThroughTheCache)
{
    xatest::TempDir dir;
    InfoZip(dir, dir.File("MatrixConfig.cfg"),
            "[FacadeCache]\r\nCount=1\r\nAddr0=10.1.1.1\r\nPort0=5251\r\nUsername0=u\r\nPassword0=p\r\n");
    RecordingFacadeCache cache;
    CMatrixConfig::Options options = TestOptions(dir);
    options.facadeCache = &cache;
    CMatrixConfig config(options);
    ASSERT_EQ(cache.received.size(), 1u);
    EXPECT_EQ(cache.received[0].address, "10.1.1.1");
    EXPECT_EQ(cache.received[0].password, "p");
    // With a cache attached, the configuration keeps no entries of its own.
    EXPECT_TRUE(config.GetFacadeEntries().empty()) << "the cache holds them";

    // The first field is left null, followed by address, port, user name and password.
    cache.current = {{nullptr, "10.2.2.2", 5260, "admin", "s3cret"}, {nullptr, "10.3.3.3", 5250, "", ""}};
    std::string ini;
    ASSERT_TRUE(config.Save(ini));
    CInitialFile saved;
    saved.LoadText(ini);
    EXPECT_EQ(saved.GetValue("Count", "FacadeCache"), "2");
    EXPECT_EQ(saved.GetValue("Addr0", "FacadeCache"), "10.2.2.2");
    EXPECT_EQ(saved.GetValue("Port0", "FacadeCache"), "5260");
    EXPECT_EQ(saved.GetValue("Username0", "FacadeCache"), "admin");
    EXPECT_EQ(saved.GetValue("Password0", "FacadeCache").rfind("{SB1}", 0), 0u);
    EXPECT_EQ(saved.GetValue("Password1", "FacadeCache"), "");
    EXPECT_NE(ini.find(" Addr0=10.2.2.2\r\n Port0=5260\r\n Username0=admin\r\n Password0="), std::string::npos)
        << "one entry's keys are written together";
}

TEST(CMatrixConfig, AServerPasswordTheKeyCannotOpenIsKeptNotErased)
{
    xatest::TempDir dir;
    const std::string store = dir.File("MatrixConfig.cfg");
    InfoZip(dir, store, "[FacadeCache]\r\nCount=1\r\nAddr0=10.1.1.1\r\nUsername0=u\r\nPassword0=p\r\n");
    { CMatrixConfig config(TestOptions(dir)); }
    const std::string sealed = StoredValue(store, "Password0", "FacadeCache");
    std::filesystem::remove(dir.File("MatrixConfig.key"));

    xatest::DebugCapture capture;
    {
        CMatrixConfig config(TestOptions(dir));
        EXPECT_TRUE(capture.Contains("cannot be decrypted"));
        // The password reads as empty in memory, while the sealed text is written back unchanged.
        EXPECT_EQ(config.GetFacadeEntries().at(0).password, "");
    }
    EXPECT_EQ(StoredValue(store, "Password0", "FacadeCache"), sealed);
}

TEST(CMatrixConfig, AutoScanClockAndWhiteList)
{
    xatest::TempDir dir;
    CMatrixConfig config(TestOptions(dir));
    EXPECT_FALSE(config.IsAutoScanDue()) << "not running";
    config.SetAutoScanRunning(true);
    std::vector<bool> ticks;
    for (int i = 0; i < 6; ++i)
        ticks.push_back(config.IsAutoScanDue());
    // With the default interval, every third call while running is due: the third and the sixth.
    EXPECT_EQ(ticks, (std::vector<bool>{false, false, true, false, false, true}));
    config.SetAutoScanInterval(0);
    EXPECT_FALSE(config.IsAutoScanDue()) << "an interval of 0 never steps";
    config.SetAutoScanInterval(2);
    config.ResetAutoScan();
    EXPECT_FALSE(config.IsAutoScanRunning());
    config.SetAutoScanRunning(true);
    // After the reset, interval 2 makes the second call due.
    EXPECT_FALSE(config.IsAutoScanDue());
    EXPECT_TRUE(config.IsAutoScanDue()) << "the reset cleared the tick count";

    config.SetPosWhiteList({"srv_1", "srv_2"});
    // Addresses match exactly, so a difference in case or a mere prefix does not pass.
    EXPECT_TRUE(config.IsAllowedAddress("srv_2"));
    EXPECT_FALSE(config.IsAllowedAddress("SRV_2"));
    EXPECT_FALSE(config.IsAllowedAddress("srv_"));
}

TEST(CMatrixConfig, DisplayOptionsAreNotStored)
{
    xatest::TempDir dir;
    {
        CMatrixConfig config(TestOptions(dir));
        DisplayOptions options = config.GetDisplayOptions();
        // The defaults include a Tahoma camera font, a posFont of size 9 and server names shown.
        EXPECT_EQ(options.cameraFont.face, "Tahoma");
        EXPECT_EQ(options.posFont.size, 9);
        EXPECT_EQ(options.displayServerName, 1);
        options.cameraFont.SetTextColor(0xFF0000);
        options.fixedScreenRatio = 1;
        config.SetDisplayOptions(options);
        // SetDisplayOptions keeps the contrast colour that SetTextColor derived, which is white
        // for pure red.
        EXPECT_EQ(config.GetDisplayOptions().cameraFont.contrastColor, 0xFFFFFFu);
    }
    CMatrixConfig config(TestOptions(dir));
    // A new configuration over the same folder starts from the defaults again, since the display
    // options never reached the store.
    EXPECT_EQ(config.GetDisplayOptions().fixedScreenRatio, 0);
}

} // namespace
