// The management agents' setting cache: the save and changed-flag rules, the
// INI file as Python's configparser reads it (a group per key name, a key per
// entry id) with every value opening under the key file, the reads, replies
// as objects with their passwords blanked, and xaagentctl cache from a shell.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "agent/core/CipherKeySetting.h"
#include "agent/core/StringCipher.h"
#include "agent/rpc/SoapContextWrapper.h"
#include "agent/rpc/SoapXmlText.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/soap/ManagementTypeIds.h"
#include "agent/soap/SoapBindings.h"
#include "platform/CredentialCipher.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/agent/support/OracleScript.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/TempDir.h"

namespace {

namespace ms = XavoVorunManagementService;

// Reply type numbers used as typed keys; the first test maps 176 to ViewTree and 1111 to
// ServerList.
constexpr int kViewTree = 176;
constexpr int kServerList = 1111;
constexpr int kUsers = 505;  // np:getUsersResponse
// kBigId is 2^32 + 7 = 4294967303 and kMaxId is 18446744073709551615, so ids above 32 bits and the
// full unsigned 64-bit range must survive as decimal key names.
constexpr quint64 kBigId = (quint64(1) << 32) + 7;
constexpr quint64 kMaxId = ~quint64(0);

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The file's entries as configparser sees them: group -> key -> opened text.
std::map<std::string, std::map<std::string, std::string>> ReadWithPython(const CLocalServerSettingCache& cache)
{
    // Runs the Python oracle on the INI file; each output line is a JSON array of group, key and
    // sealed value. Every value must carry the credential cipher's sealed form and open with the
    // cache's key file.
    std::map<std::string, std::map<std::string, std::string>> entries;
    platform::CredentialCipher cipher(cache.KeyFilePath().toStdString());
    for (const std::string& line :
         xatest::RunAgentOracle(XA_AGENT_ORACLES, "settings_ini.py", {cache.FilePath().toStdString()})) {
        const QJsonArray row = QJsonDocument::fromJson(QByteArray::fromStdString(line)).array();
        const std::string sealed = row[2].toString().toStdString();
        EXPECT_TRUE(platform::CredentialCipher::IsEncrypted(sealed)) << line;
        std::string plain;
        EXPECT_TRUE(cipher.Decrypt(sealed, plain)) << line;
        // Entries are gathered as group, then key, then opened text, so whole files compare with
        // one map equality.
        entries[row[0].toString().toStdString()][row[1].toString().toStdString()] = plain;
    }
    return entries;
}

std::string FileBytes(const CLocalServerSettingCache& cache)
{
    return xatest::ReadFile(cache.FilePath().toStdString());
}

unsigned ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Only the permission bits are kept, so a folder's or file's mode compares directly with 0700
    // or 0600.
    return st.st_mode & 0777;
}

TEST(ServerSettingCache, KeyNamesFollowTheResponseElementAndNeverCollide)
{
    const struct {
        int type;
        const char* name;
    } cases[] = {{1111, "ServerList"}, {1123, "DeviceList"}, {984, "MetadataSourceNodeAdditionalParameter"},
                 {1166, "EMapImageIDList"}, {429, "Matrixs"}, {176, "ViewTree"}, {196, "ViewProfileTree"},
                 {493, "UserList"}, {450, "UserGroupList"}, {505, "Users"}, {1042, "MetadataDisplayOption"},
                 {615, "ServerAddressBook"}};
    // Each listed reply kind must map to its name and back.
    for (const auto& c : cases) {
        EXPECT_EQ(CLocalServerSettingCache::KeyNameOfType(c.type).toStdString(), c.name) << c.type;
        EXPECT_EQ(CLocalServerSettingCache::TypeOfKeyName(c.name), c.type) << c.name;
    }
    // Every kept reply kind has a name of its own; numbers the binding does
    // not know get one too, and names nothing else.
    std::set<QString> names;
    int kept = 0;
    // Walks every fixed type id the binding knows and keeps only stored response kinds. A name
    // must be non-empty and free of '/' and ':'; since QSettings uses '/' to split groups from
    // keys, such a name would land in a group of its own.
    for (const auto& row : xasoap::ManagementFixedTypeIds()) {
        if (row.kind != xasoap::ManagementTypeKind::Response || !row.replyStore)
            continue;
        ++kept;
        const QString name = CLocalServerSettingCache::KeyNameOfType(row.fixed);
        EXPECT_FALSE(name.isEmpty()) << row.fixed;
        EXPECT_FALSE(name.contains('/') || name.contains(':')) << row.fixed;
        names.insert(name);
    }
    // The set drops duplicates, so equal counts prove that no two kept kinds share a name.
    EXPECT_EQ(names.size(), static_cast<size_t>(kept));
    // Unknown numbers fall back to "Type" plus the decimal number, and that name parses back to
    // the same number.
    EXPECT_EQ(CLocalServerSettingCache::KeyNameOfType(999999), QStringLiteral("Type999999"));
    EXPECT_EQ(CLocalServerSettingCache::TypeOfKeyName("Type999999"), 999999);
    // A leading zero is refused, so "Type0176" cannot alias ViewTree's 176; 0 is the answer for
    // any name that names nothing.
    EXPECT_EQ(CLocalServerSettingCache::TypeOfKeyName("Type0176"), 0);
    EXPECT_EQ(CLocalServerSettingCache::TypeOfKeyName("NoSuchReply"), 0);
}

TEST(ServerSettingCache, SavesCountOnlyChangesAndClearTypedEntriesForgetsTypedOnly)
{
    xatest::TempDir dir;
    CLocalServerSettingCache cache;
    // SetFile takes a folder and a user name; the cache file is the user's .ini file inside that
    // folder, as the next test checks.
    cache.SetFile(Q(dir.File("cache")), "alice");
    EXPECT_FALSE(cache.IsChanged());

    // Empty text for a never-saved entry equals the new empty entry.
    EXPECT_FALSE(cache.SaveTyped(kViewTree, "", 0));
    EXPECT_FALSE(cache.SaveClientDefined(1, "DeviceGroups", ""));
    EXPECT_FALSE(cache.IsChanged());
    EXPECT_FALSE(cache.HasFile());

    EXPECT_TRUE(cache.SaveTyped(kViewTree, "<views/>", 0));
    EXPECT_TRUE(cache.SaveClientDefined(0, "WebBookmarks", "b"));
    EXPECT_TRUE(cache.IsChanged());
    ASSERT_TRUE(cache.HasFile());
    // ClearChanged resets the flag only; the saved texts stay in memory, and the repeats below are
    // compared against them.
    cache.ClearChanged();

    // Sealing is randomised, so unchanged bytes prove that nothing was written.
    const std::string before = FileBytes(cache);
    EXPECT_FALSE(cache.SaveTyped(kViewTree, "<views/>", 0));
    EXPECT_FALSE(cache.SaveClientDefined(0, "WebBookmarks", "b"));
    EXPECT_FALSE(cache.IsChanged());
    EXPECT_EQ(FileBytes(cache), before);

    // Same text under another id, type or name is a change of its own.
    EXPECT_TRUE(cache.SaveTyped(kViewTree, "<views/>", 1));
    EXPECT_TRUE(cache.SaveTyped(kServerList, "<views/>", 0));
    EXPECT_TRUE(cache.SaveClientDefined(0, "APPLaunchers", "b"));
    EXPECT_TRUE(cache.IsChanged());

    // ClearTypedEntries also clears the changed flag but keeps client entries in memory. The
    // repeated client save is therefore still no change and leaves the file's bytes alone, while
    // the typed save is new again and writes.
    cache.ClearTypedEntries();
    EXPECT_FALSE(cache.IsChanged());
    const std::string cleared = FileBytes(cache);
    EXPECT_FALSE(cache.SaveClientDefined(0, "WebBookmarks", "b"));
    EXPECT_EQ(FileBytes(cache), cleared);
    EXPECT_TRUE(cache.SaveTyped(kViewTree, "<views/>", 0));
    EXPECT_NE(FileBytes(cache), cleared);
    EXPECT_TRUE(cache.IsChanged());

    // A save back to the empty text writes the empty text.
    EXPECT_TRUE(cache.SaveTyped(kViewTree, "", 0));
    std::string text = "x";
    EXPECT_TRUE(cache.ReadTyped(kViewTree, text, 0));
    EXPECT_EQ(text, "");
}

TEST(ServerSettingCache, PythonReadsOneGroupPerKindAndEveryValueOpensWithTheKeyFile)
{
    xatest::TempDir dir;
    // Neither this folder nor its parent exists yet; SetFile creates both with mode 0700 but
    // writes no file until the first save.
    const std::string folder = dir.File("home/agents/203.0.113.5_80");
    CLocalServerSettingCache cache;
    cache.SetFile(Q(folder), "bob");
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(dir.File("home/agents")), 0700u);
    EXPECT_FALSE(cache.HasFile());
    EXPECT_EQ(cache.FilePath().toStdString(), folder + "/bob.ini");

    // Semicolon, equals sign, comma, quotes, backslash, percent and non-ASCII characters, each of
    // which INI escaping could alter, must come back unchanged from the sealed value.
    const std::string unicode = "Ansicht 監視 ü; a=b, \"q\" \\ %x";
    ASSERT_TRUE(cache.SaveTyped(kViewTree, "<shared/>", 0));
    ASSERT_TRUE(cache.SaveTyped(kViewTree, unicode, 1));
    ASSERT_TRUE(cache.SaveTyped(1123, "<devices/>", kBigId));
    ASSERT_TRUE(cache.SaveTyped(1123, "<max/>", kMaxId));
    ASSERT_TRUE(cache.SaveTyped(kUsers, "<users/>", 0));
    ASSERT_TRUE(cache.SaveTyped(450, "<groups/>", 0));
    // Client entries share one ClientDefined group; their key is client and name joined by the
    // backslash that QSettings writes for a nested key in INI format.
    ASSERT_TRUE(cache.SaveClientDefined(1, "DeviceGroups", "<groups a='1'/>"));
    ASSERT_TRUE(cache.SaveClientDefined(0, "WebBookmarks", "<bookmarks/>"));
    // Both the cache file and its key file must be 0600.
    EXPECT_EQ(ModeOf(cache.FilePath().toStdString()), 0600u);
    EXPECT_EQ(ModeOf(cache.KeyFilePath().toStdString()), 0600u);

    const auto entries = ReadWithPython(cache);
    const std::map<std::string, std::map<std::string, std::string>> expected = {
        {"ViewTree", {{"0", "<shared/>"}, {"1", unicode}}},
        {"DeviceList", {{"4294967303", "<devices/>"}, {"18446744073709551615", "<max/>"}}},
        {"Users", {{"0", "<users/>"}}},
        {"UserGroupList", {{"0", "<groups/>"}}},
        {"ClientDefined", {{"1\\DeviceGroups", "<groups a='1'/>"}, {"0\\WebBookmarks", "<bookmarks/>"}}},
    };
    EXPECT_EQ(entries, expected);

    // A second cache (the next login) reads every entry back.
    CLocalServerSettingCache next;
    next.SetFile(Q(folder), "bob");
    std::string text;
    EXPECT_TRUE(next.ReadTyped(kViewTree, text, 1));
    EXPECT_EQ(text, unicode);
    EXPECT_TRUE(next.ReadTyped(1123, text, kBigId));
    EXPECT_EQ(text, "<devices/>");
    EXPECT_TRUE(next.ReadClientDefined(1, "DeviceGroups", text));
    EXPECT_EQ(text, "<groups a='1'/>");
    // Loading does not fill the maps: the first save after a login writes.
    EXPECT_TRUE(next.SaveTyped(kViewTree, "<shared/>", 0));
}

TEST(ServerSettingCache, ReadsTellMissingFilesKeysAndValuesThatDoNotOpen)
{
    xatest::TempDir dir;
    CLocalServerSettingCache cache;
    std::string text = "x";
    // False with no file set, and false after SetFile while no file exists yet.
    EXPECT_FALSE(cache.ReadTyped(kViewTree, text, 0));  // no file set
    cache.SetFile(Q(dir.File("c")), "u");
    EXPECT_FALSE(cache.ReadTyped(kViewTree, text, 0));  // no file yet
    EXPECT_FALSE(cache.ReadClientDefined(0, "WebBookmarks", text));

    ASSERT_TRUE(cache.SaveTyped(kServerList, "<servers/>", 0));
    text = "x";
    // Once the file exists, a missing typed key reads as true with empty text, while a missing
    // client entry still reads as false.
    EXPECT_TRUE(cache.ReadTyped(kViewTree, text, 0));  // missing key: empty text
    EXPECT_EQ(text, "");
    EXPECT_FALSE(cache.ReadClientDefined(0, "WebBookmarks", text));

    // Values edited by hand: sealed under another key, damaged, a text of the
    // earlier cipher (version 3, read for old files) and plain garbage.
    {
        xatest::TempDir other;
        platform::CredentialCipher foreign(other.File("k"));
        std::string foreignSealed;
        ASSERT_TRUE(foreign.Encrypt("<other/>", foreignSealed));
        // The older cipher is keyed by the agent key split into its low and high 32-bit halves.
        const uint64_t key = AgentStringCipherKey();
        CStringCipher older(static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32));
        // QSettings lives only in this block, so its destructor writes the file before the cache
        // reads it.
        QSettings settings(cache.FilePath(), QSettings::IniFormat);
        settings.setValue("ViewTree/0", Q(foreignSealed));
        settings.setValue("ViewTree/1", QStringLiteral("{SB1}AAAA"));
        settings.setValue("ViewTree/2", older.EncryptToString(QStringLiteral("<old ü/>")));
        settings.setValue("ViewTree/3", QStringLiteral("not a cipher text"));
    }
    const struct {
        quint64 id;
        const char* text;
    } cases[] = {{0, ""}, {1, ""}, {2, "<old ü/>"}, {3, ""}};
    xatest::ProgressCapture progress;
    for (const auto& c : cases) {
        text = "x";
        EXPECT_TRUE(cache.ReadTyped(kViewTree, text, c.id)) << c.id;
        EXPECT_EQ(text, c.text) << c.id;
    }
    // A value that does not open is reported on the progress output, but its opened text never
    // appears there.
    EXPECT_NE(progress.Text().find("does not open"), std::string::npos);
    EXPECT_EQ(progress.Text().find("<other/>"), std::string::npos);
}

TEST(ServerSettingCache, RepliesComeBackAsObjectsWithoutPasswordsAndNeverAsAnotherType)
{
    ms::User first;
    // The first user has an id above 32 bits, a non-ASCII name, two passwords and the
    // dual-password flag, so the round trip covers each of these.
    first.id = kBigId;
    first.name = "Anna ü";
    first.password = "secret<1>";
    first.secondPassword = "zweites";
    first.isDualPassword = true;
    ms::User second;
    second.id = 2;
    second.name = "Ben";
    second.password = "p2";
    ms::UserList list;
    list.item = {&first, &second};
    ms::np__getUsersResponse reply;
    reply.userList = &list;

    xatest::TempDir dir;
    CLocalServerSettingCache cache;
    cache.SetFile(Q(dir.File("c")), "u");
    // SaveSoapObject stores the reply's XML text; saving the same reply again is no change, and a
    // null reply returns false.
    ASSERT_TRUE(cache.SaveSoapObject(kUsers, &reply, 9));
    EXPECT_FALSE(cache.SaveSoapObject(kUsers, &reply, 9));
    EXPECT_FALSE(cache.SaveSoapObject(kUsers, nullptr, 9));

    std::string text;
    ASSERT_TRUE(cache.ReadTyped(kUsers, text, 9));
    // The stored text must hold none of the three passwords but must keep the user name.
    for (const char* secret : {"secret", "zweites", "p2"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    EXPECT_NE(text.find("Anna ü"), std::string::npos) << text;

    xaagent::SoapContextWrapper wrapper;
    void* object = nullptr;
    // ReadSoapObject parses the stored text in the wrapper's SOAP context into a new reply of the
    // given type.
    ASSERT_TRUE(cache.ReadSoapObject(wrapper.soapCtx, kUsers, &object, 9));
    ASSERT_TRUE(object) << text;
    const auto* read = static_cast<const ms::np__getUsersResponse*>(object);
    ASSERT_TRUE(read->userList);
    ASSERT_EQ(read->userList->item.size(), 2u);
    EXPECT_EQ(read->userList->item[0]->id, kBigId);
    EXPECT_EQ(read->userList->item[0]->name, "Anna ü");
    EXPECT_TRUE(read->userList->item[0]->isDualPassword);
    // Both passwords come back empty while the dual-password flag is kept.
    EXPECT_EQ(read->userList->item[0]->password, "");
    EXPECT_EQ(read->userList->item[0]->secondPassword, "");
    EXPECT_EQ(read->userList->item[1]->password, "");

    // The entry edited to hold the XML of another reply: no object, still true.
    ms::np__getViewTreeResponse views{};
    std::string viewText;
    ASSERT_TRUE(xaagent::SoapObjectToXmlText(kViewTree, &views, viewText));
    ASSERT_TRUE(cache.SaveTyped(kUsers, viewText, 9));
    // The object pointer is set beforehand, so the reset to null is visible.
    object = &reply;
    // An entry holding another reply's XML gives no object but still returns true.
    EXPECT_TRUE(cache.ReadSoapObject(wrapper.soapCtx, kUsers, &object, 9));
    EXPECT_EQ(object, nullptr);
    // A missing entry: true, no object; no file: false.
    EXPECT_TRUE(cache.ReadSoapObject(wrapper.soapCtx, kUsers, &object, 10));
    EXPECT_EQ(object, nullptr);
    CLocalServerSettingCache none;
    none.SetFile(Q(dir.File("none")), "u");
    EXPECT_FALSE(none.ReadSoapObject(wrapper.soapCtx, kUsers, &object, 9));
}

TEST(ServerSettingCache, UserNamesThatLeaveTheFolderSetNoFile)
{
    xatest::TempDir dir;
    const std::string folder = dir.File("logins/a");
    // Dot, dot-dot, empty and slash-bearing user names leave FilePath empty. Saves still return
    // true, since the entry is kept in memory, but reads fail and no file appears.
    for (const char* name : {"../escape", "..", ".", "", "x/y"}) {
        CLocalServerSettingCache cache;
        cache.SetFile(Q(folder), QString::fromUtf8(name));
        EXPECT_TRUE(cache.FilePath().isEmpty()) << name;
        EXPECT_TRUE(cache.SaveTyped(kViewTree, "<v/>", 0)) << name;  // remembered, not written
        std::string text;
        EXPECT_FALSE(cache.ReadTyped(kViewTree, text, 0)) << name;
        EXPECT_FALSE(cache.HasFile()) << name;
    }
    // The temporary folder must stay empty, so nothing was written anywhere.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "nothing written anywhere";
}

TEST(ServerSettingCache, SavesFromTwoThreadsAllLand)
{
    xatest::TempDir dir;
    CLocalServerSettingCache cache;
    cache.SetFile(Q(dir.File("c")), "u");
    // Two threads each save 40 distinct ids under a type of their own, and the saves interleave on
    // one file.
    constexpr int kPerThread = 40;
    auto save = [&](int type) {
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_TRUE(cache.SaveTyped(type, "text " + std::to_string(i), static_cast<quint64>(i)));
    };
    std::thread images(save, 1166);
    std::thread icons(save, 1170);
    images.join();
    icons.join();
    // Both groups must come back complete, with id 39 holding the last text, so no save lost
    // another thread's entries.
    const auto entries = ReadWithPython(cache);
    ASSERT_EQ(entries.size(), 2u);
    for (const char* group : {"EMapImageIDList", "EMapIconImageIDList"}) {
        ASSERT_EQ(entries.at(group).size(), static_cast<size_t>(kPerThread)) << group;
        EXPECT_EQ(entries.at(group).at("39"), "text 39");
    }
}

TEST(ServerSettingCache, AFileThatCannotBeWrittenIsToldOnOneProgressLine)
{
    // Root writes anywhere a mode forbids; a path through a regular file or
    // onto a folder fails for every user.
    xatest::TempDir dir;
    const std::string plainFile = dir.File("afile");
    xatest::WriteFile(plainFile, "x\n");
    // A folder is created where one user's INI file would go, so writing that file fails.
    std::filesystem::create_directories(dir.File("folder/bob.ini"));
    const struct {
        const char* name;
        std::string folder;
        // An empty key-file path means the key file inside the cache folder.
        std::string keyFile;  // empty: the folder's
        const char* user;
        const char* why;
    } cases[] = {
        {"folder is a regular file", plainFile, "", "alice", "Not a directory"},
        {"folder is a regular file, key elsewhere", plainFile, dir.File("key"), "alice", "Not a directory"},
        {"the file is a folder", dir.File("folder"), "", "bob", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor takes the key-file path; the second case puts the key outside the broken
        // folder, so only the cache file fails.
        CLocalServerSettingCache cache(Q(c.keyFile));
        cache.SetFile(Q(c.folder), c.user);
        const std::string file = cache.FilePath().toStdString();
        xatest::ProgressCapture progress;
        // The save keeps its rule: the entry is remembered and counts as a change.
        EXPECT_TRUE(cache.SaveTyped(kViewTree, "<private-views/>", 1));
        EXPECT_TRUE(cache.IsChanged());
        const std::string text = progress.Text();
        // The report is exactly one line that begins with the file path, carries the system's
        // reason and never includes the saved text.
        const std::string head = "setting cache: cannot write " + file + ": ";
        EXPECT_EQ(text.rfind(head, 0), 0u) << text;
        EXPECT_NE(text.find(c.why, head.size()), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_EQ(text.find("private-views"), std::string::npos) << text;
    }

    // A writable folder gives a silent save.
    CLocalServerSettingCache good;
    good.SetFile(Q(dir.File("good")), "carol");
    xatest::ProgressCapture quiet;
    EXPECT_TRUE(good.SaveTyped(kViewTree, "<private-views/>", 1));
    EXPECT_EQ(quiet.Text(), "");
}

// ---- xaagentctl cache

xatest::CtlRun Ctl(const std::vector<std::string>& args)
{
    return xatest::RunAgentCtl(XA_AGENTCTL, args);
}

TEST(ServerSettingCache, XaAgentCtlReadsAndWritesTheSameFile)
{
    xatest::TempDir dir;
    const std::string folder = dir.File("ctl");
    CLocalServerSettingCache cache;
    cache.SetFile(Q(folder), "carol");
    // The entry is saved under the largest id, so the command-line tool must parse the full 64-bit
    // id.
    ASSERT_TRUE(cache.SaveTyped(kViewTree, "<from-library/>", kMaxId));

    const std::vector<std::string> login = {"--folder", folder, "--user", "carol"};
    // Arguments are built as the action, then the folder and user options, then the entry options.
    auto with = [&](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), login.begin(), login.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return Ctl(head);
    };

    // A get prints one JSON line with the text and the type number.
    xatest::CtlRun run = with({"cache", "get"}, {"--typed", "ViewTree", "--id", "18446744073709551615"});
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0]["text"].toString(), "<from-library/>");
    EXPECT_EQ(run.lines[0]["type"].toInt(), kViewTree);

    run = with({"cache", "put"}, {"--client", "1", "--name", "DeviceGroups", "--text", "<g ü/>"});
    EXPECT_EQ(run.status, 0);
    std::string text;
    EXPECT_TRUE(cache.ReadClientDefined(1, "DeviceGroups", text));
    EXPECT_EQ(text, "<g ü/>");
    // The tool resolves the name PanoramaList to type 1224, under which the library then reads the
    // entry.
    run = with({"cache", "put"}, {"--typed", "PanoramaList", "--id", "0", "--text", "<p/>"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(cache.ReadTyped(1224, text, 0));
    EXPECT_EQ(text, "<p/>");

    // The list gives typed keys as group and id, and client keys as group, client and name, all
    // joined by '/'.
    run = with({"cache", "list"}, {});
    EXPECT_EQ(run.status, 0);
    std::map<QString, QString> listed;
    for (const QJsonObject& line : run.lines)
        listed[line["key"].toString()] = line["text"].toString();
    const std::map<QString, QString> expected = {{"ViewTree/18446744073709551615", "<from-library/>"},
                                                 {"ClientDefined/1/DeviceGroups", "<g ü/>"},
                                                 {"PanoramaList/0", "<p/>"}};
    EXPECT_EQ(listed, expected);

    // A missing entry exits with status 1 and one line with found false.
    run = with({"cache", "get"}, {"--client", "0", "--name", "WebBookmarks"});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_FALSE(run.lines[0]["found"].toBool());

    // Each line here must exit with status 64: no action, an unknown action, no entry, an unknown
    // reply name, a negative id, an id of 2^64, a non-numeric client, a put without text, a user
    // name leaving the folder and a list without a user.
    const std::vector<std::vector<std::string>> usage = {
        {"cache"},
        {"cache", "drop", "--folder", folder, "--user", "carol"},
        {"cache", "get", "--folder", folder, "--user", "carol"},
        {"cache", "get", "--folder", folder, "--user", "carol", "--typed", "NoSuchReply", "--id", "0"},
        {"cache", "get", "--folder", folder, "--user", "carol", "--typed", "ViewTree", "--id", "-1"},
        {"cache", "get", "--folder", folder, "--user", "carol", "--typed", "ViewTree", "--id", "18446744073709551616"},
        {"cache", "get", "--folder", folder, "--user", "carol", "--client", "x", "--name", "n"},
        {"cache", "put", "--folder", folder, "--user", "carol", "--client", "0", "--name", "n"},
        {"cache", "get", "--folder", folder, "--user", "../x", "--client", "0", "--name", "n"},
        {"cache", "list", "--folder", folder},
    };
    for (const auto& args : usage)
        EXPECT_EQ(Ctl(args).status, 64) << args.back();
}

TEST(ServerSettingCache, XaAgentCtlTellsOnlyWhatTheFileHolds)
{
    xatest::TempDir dir;
    const std::string plainFile = dir.File("afile");
    xatest::WriteFile(plainFile, "x\n");
    const std::string folder = dir.File("ctl");
    auto args = [](const std::string& action, const std::string& where, const std::vector<std::string>& entry) {
        std::vector<std::string> all = {"cache", action, "--folder", where, "--user", "alice"};
        all.insert(all.end(), entry.begin(), entry.end());
        return all;
    };
    const std::vector<std::string> viewTree1 = {"--typed", "ViewTree", "--id", "1"};
    const std::vector<std::string> hello = {"--typed", "ViewTree", "--id", "1", "--text", "hello"};
    // The one put that succeeds; every later failing case must leave it the only entry in the
    // file.
    xatest::CtlRun run = Ctl(args("put", folder, hello));
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_TRUE(run.lines[0]["written"].toBool());

    // Each case must exit with status 1 and print one line whose named field is false and that has
    // no text, while standard error names the action, the file and the reason but never the put
    // text.
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* field;  // the answer, false
        std::string file;   // named on standard error
        const char* why;
    } cases[] = {
        {"put where the folder is a regular file", args("put", plainFile, hello), "written", plainFile + "/alice.ini",
         "Not a directory"},
        {"put under a regular file", args("put", plainFile + "/sub", hello), "written",
         plainFile + "/sub/alice.ini", "Not a directory"},
        {"put of an empty text", args("put", folder, {"--typed", "ViewTree", "--id", "2", "--text", ""}), "written",
         folder + "/alice.ini", "empty"},
        {"get of an id never put", args("get", folder, {"--typed", "ViewTree", "--id", "5"}), "found",
         folder + "/alice.ini", "ViewTree/5"},
        {"get of a client entry never put", args("get", folder, {"--client", "0", "--name", "WebBookmarks"}), "found",
         folder + "/alice.ini", "ClientDefined/0/WebBookmarks"},
        {"get where the folder is a regular file", args("get", plainFile, viewTree1), "found",
         plainFile + "/alice.ini", "no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run = Ctl(c.args);
        EXPECT_EQ(run.status, 1) << run.err;
        ASSERT_EQ(run.lines.size(), 1u) << run.err;
        ASSERT_TRUE(run.lines[0].contains(c.field));
        EXPECT_FALSE(run.lines[0][c.field].toBool());
        EXPECT_FALSE(run.lines[0].contains("text"));
        // c.args[1] is the action, since each argument list begins with "cache" and then the
        // action.
        const std::string head = "xaagentctl: cache " + c.args[1] + ": " + c.file;
        EXPECT_NE(run.err.find(head), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.why, run.err.find(head)), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("hello"), std::string::npos) << run.err;
    }

    // Where the folder is not there, a get or a list answers as where it is
    // empty and leaves it missing, its parent too; so does a put refused for
    // its options.
    const std::string gone = dir.File("gone");
    // The folder is two levels below one that does not exist, so creating it would leave traces.
    const std::string missing = gone + "/cache";
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        QJsonObject answer;  // the one line on standard output, if any
        std::string err;     // begins standard error
    } looks[] = {
        {"get of a typed entry", args("get", missing, viewTree1), 1,
         {{"found", false}, {"id", "1"}, {"key", "ViewTree"}, {"type", kViewTree}},
         "xaagentctl: cache get: " + missing + "/alice.ini: no such file\n"},
        {"get of a client entry", args("get", missing, {"--client", "0", "--name", "WebBookmarks"}), 1,
         {{"client", 0}, {"found", false}, {"name", "WebBookmarks"}},
         "xaagentctl: cache get: " + missing + "/alice.ini: no such file\n"},
        {"list", args("list", missing, {}), 1, {{"error", "no cache file"}, {"file", Q(missing + "/alice.ini")}}, ""},
        {"put without its text", args("put", missing, viewTree1), 64, {}, "xaagentctl: --text goes with put only"},
        {"list with an entry", args("list", missing, viewTree1), 64, {}, "xaagentctl: cache list takes only"},
    };
    for (const auto& c : looks) {
        SCOPED_TRACE(c.name);
        run = Ctl(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        // Rows refused for their options print nothing on standard output.
        if (c.answer.isEmpty()) {
            EXPECT_TRUE(run.lines.empty());
        } else {
            ASSERT_EQ(run.lines.size(), 1u) << run.err;
            EXPECT_EQ(run.lines[0], c.answer);
        }
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        // Neither the folder nor its parent may exist after a row; remove_all still clears any
        // leftovers so one failing row cannot change the next.
        EXPECT_FALSE(std::filesystem::exists(gone));
        std::filesystem::remove_all(gone);  // each row on its own
    }

    // The file holds the one entry put, and gives it back.
    run = Ctl({"cache", "list", "--folder", folder, "--user", "alice"});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0]["key"].toString(), "ViewTree/1");
    run = Ctl(args("get", folder, viewTree1));
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_TRUE(run.lines[0]["found"].toBool());
    EXPECT_EQ(run.lines[0]["text"].toString(), "hello");
}

} // namespace
