// Launchers and web bookmarks in their list forms, checked against
// ElementTree both ways, and the data wrapper factory as a host reaches it
// through the loaded agent library.
#include <QList>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "XmlOracle.h"
#include "agent/api/IDataWrapperFactory.h"
#include "agent/api/IDeviceGroupsWrapper.h"
#include "agent/api/IXaAgentCore.h"
#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/DataWrapperFactory.h"
#include "agent/wrappers/DeviceGroupsWrapper.h"

namespace {

// Owns the entries in its list and deletes them all when the test ends, so entries built by
// Launcher and entries the readers append are freed even when an ASSERT returns early.
template <class Entry>
struct OwnedEntries {
    QList<Entry*> list;
    ~OwnedEntries() { qDeleteAll(list); }
};

// Builds a heap entry; each caller puts it straight into an OwnedEntries list, which frees it.
CAPPDataWrapper* Launcher(uint64_t id, const std::string& name, const std::string& path)
{
    auto* entry = new CAPPDataWrapper;
    entry->SetId(id);
    entry->SetName(name);
    entry->SetPath(path);
    return entry;
}

TEST(DataListWrappers, LaunchersWriteWhatElementTreeReadsBack)
{
    OwnedEntries<CAPPDataWrapper> launchers;
    // The second entry takes the largest uint64_t id, plus a name and path holding &, <, >, a
    // double quote and non-ASCII letters, so escaping and the full id range go through the writer.
    launchers.list = {Launcher(5, "Notepad", "C:\\Windows\\notepad.exe"),
                      Launcher(18446744073709551615ull, "Ça & <Ñ>", "/opt/tool \"x\"")};
    std::string text;
    WriteAPPLaunchersXml(text, launchers.list);
    const std::vector<std::string> elements = xatest::PythonDump(text);
    // Each dump line reads depth, tag and text. APPDataSize comes before the data elements, and
    // each data holds ID, Name and Path in that order. The dump shows every backslash of the path
    // doubled, while the stored path holds single ones.
    const std::vector<std::string> expected{
        "0\tAPPDataList\t",
        "1\tAPPDataSize\t2",
        "1\tdata\t",
        "2\tID\t5",
        "2\tName\tNotepad",
        "2\tPath\tC:\\\\Windows\\\\notepad.exe",
        "1\tdata\t",
        "2\tID\t18446744073709551615",
        "2\tName\tÇa & <Ñ>",
        "2\tPath\t/opt/tool \"x\"",
    };
    // Comparing whole vectors also checks the order and that no other elements were written.
    EXPECT_EQ(elements, expected);

    OwnedEntries<CAPPDataWrapper> read;
    ASSERT_TRUE(ReadAPPLaunchersXml(text, read.list));
    ASSERT_EQ(read.list.size(), 2);
    // Every field must survive the round trip, including the largest id and the escaped
    // characters.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(read.list[i]->GetId(), launchers.list[i]->GetId());
        EXPECT_EQ(read.list[i]->GetName(), launchers.list[i]->GetName());
        EXPECT_EQ(read.list[i]->GetPath(), launchers.list[i]->GetPath());
    }
}

TEST(DataListWrappers, BookmarksReadWhatElementTreeWrites)
{
    // ElementTree builds the text from depth, tag and text lines. The second data lists URL before
    // ID and has no Name, so the reader must match fields by tag and leave a missing one at its
    // default.
    const std::string text = xatest::PythonBuild({
        "0\tWebDataList",
        "1\tWebDataSize\t2",
        "1\tdata",
        "2\tID\t2147483648",
        "2\tName\tKamera 東京",
        "2\tURL\thttp://example.test/?a=1&b=<2>",
        "1\tdata",
        "2\tURL\thttps://second.test/",
        "2\tID\t7",
    });
    OwnedEntries<CWebDataWrapper> bookmarks;
    ASSERT_TRUE(ReadWebBookmarksXml(text, bookmarks.list));
    ASSERT_EQ(bookmarks.list.size(), 2);
    // 2147483648 lies just past the signed 32-bit range, so the id must be kept as a wider
    // unsigned value.
    EXPECT_EQ(bookmarks.list[0]->GetId(), 2147483648u);
    EXPECT_EQ(bookmarks.list[0]->GetName(), "Kamera 東京");
    EXPECT_EQ(bookmarks.list[0]->GetUrl(), "http://example.test/?a=1&b=<2>");
    EXPECT_EQ(bookmarks.list[1]->GetId(), 7u);
    // The missing Name reads back as an empty string.
    EXPECT_EQ(bookmarks.list[1]->GetName(), "");
    EXPECT_EQ(bookmarks.list[1]->GetUrl(), "https://second.test/");

    std::string written;
    // Writing the read entries again and dumping them must give the first URL with its &, < and >
    // restored, not left escaped.
    WriteWebBookmarksXml(written, bookmarks.list);
    EXPECT_EQ(xatest::LeafText(xatest::PythonDump(written), "URL"), "http://example.test/?a=1&b=<2>");
}

TEST(DataListWrappers, SizesAndStrayElements)
{
    // ok is what ReadAPPLaunchersXml returns. ids are the entries found in the list afterwards, so
    // they also show what a failing read left behind.
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::vector<uint64_t> ids;
    };
    // The announced size caps the entries: -4 and 0 give none, and a second data past size 1 is
    // skipped. A size larger than the data present still succeeds with just the data found. An ID
    // outside any data is ignored, so the Name-only data gives id 0. Truncated text returns false
    // yet keeps the entry it had already read (ID 4). Empty text counts as success.
    const std::vector<Case> cases{
        {"empty text is an empty list", "", true, {}},
        {"size 0 is an empty list", "<APPDataList><APPDataSize>0</APPDataSize></APPDataList>", true, {}},
        {"negative size", "<APPDataList><APPDataSize>-4</APPDataSize><data><ID>1</ID></data></APPDataList>", true, {}},
        {"data beyond the size",
         "<APPDataList><APPDataSize>1</APPDataSize><data><ID>1</ID></data><data><ID>2</ID></data></APPDataList>",
         true,
         {1}},
        {"fields before the first data",
         "<APPDataList><APPDataSize>1</APPDataSize><ID>9</ID><data><Name>a</Name></data></APPDataList>",
         true,
         {0}},
        {"a size without the entries it announces",
         "<APPDataList><APPDataSize>2000000000</APPDataSize><data><ID>3</ID></data></APPDataList>",
         true,
         {3}},
        {"truncated text", "<APPDataList><APPDataSize>1</APPDataSize><data><ID>4</ID>", false, {4}},
        {"not XML", "APPDataList>", false, {}},
    };
    // Each case gets a fresh list, so entries from one case never show up in the next.
    for (const Case& c : cases) {
        OwnedEntries<CAPPDataWrapper> read;
        EXPECT_EQ(ReadAPPLaunchersXml(c.text, read.list), c.ok) << c.name;
        std::vector<uint64_t> ids;
        for (const CAPPDataWrapper* entry : read.list)
            ids.push_back(entry->GetId());
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

TEST(DataListWrappers, ReadingAppendsToTheEntriesHeld)
{
    // One entry is held before reading, and the reader must append after it rather than clear the
    // list.
    OwnedEntries<CWebDataWrapper> bookmarks;
    bookmarks.list.append(new CWebDataWrapper);
    bookmarks.list.front()->SetId(1);
    ASSERT_TRUE(ReadWebBookmarksXml(
        "<WebDataList><WebDataSize>1</WebDataSize><data><ID>2</ID></data></WebDataList>", bookmarks.list));
    ASSERT_EQ(bookmarks.list.size(), 2);
    EXPECT_EQ(bookmarks.list[0]->GetId(), 1u);
    EXPECT_EQ(bookmarks.list[1]->GetId(), 2u);
}

// A device-group implementation that is not the library's own.
class ForeignGroup : public IDeviceGroupWrapper {
public:
    // Each override does nothing or returns zero or empty; the tests only need an object whose
    // type is not the library's own.
    uint64_t GetId() const override { return 0; }
    std::string GetName() const override { return {}; }
    bool IsExpanded() const override { return false; }
    unsigned GetDeviceCount() const override { return 0; }
    void GetDevice(unsigned, uint64_t*, uint64_t*) const override {}
    void SetId(uint64_t) override {}
    void SetName(const std::string&) override {}
    void SetExpanded(bool) override {}
    void AddDevice(uint64_t, uint64_t) override {}
    void RemoveDevice(unsigned) override {}
    void SwapDevices(unsigned, unsigned) override {}
};

// Holds the in-process factory and the one handed out by the loaded library to the same checks.
// Everything created here goes back through the factory's Release calls.
void ExerciseFactory(IDataWrapperFactory& factory)
{
    IDeviceGroupsWrapper* groups = factory.CreateDeviceGroupsWrapper();
    ASSERT_NE(groups, nullptr);
    IDeviceGroupWrapper* group = factory.CreateDeviceGroupWrapper();
    group->SetId(11);
    group->SetName("Lobby");
    group->SetExpanded(true);
    group->AddDevice(1, 2);
    group->AddDevice(3, 4);
    groups->AddGroup(group);

    // The copy of the whole collection must hold new group objects with the same id, name, flag
    // and members.
    IDeviceGroupsWrapper* copy = factory.CopyDeviceGroupsWrapper(groups);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetGroupCount(), 1);
    IDeviceGroupWrapper* copied = copy->GetGroup(0);
    EXPECT_NE(copied, group);
    EXPECT_EQ(copied->GetId(), 11u);
    EXPECT_EQ(copied->GetName(), "Lobby");
    EXPECT_TRUE(copied->IsExpanded());
    ASSERT_EQ(copied->GetDeviceCount(), 2u);
    uint64_t server = 0;
    uint64_t device = 0;
    // Index 1 is the second member added, (3, 4).
    copied->GetDevice(1, &server, &device);
    EXPECT_EQ(server, 3u);
    EXPECT_EQ(device, 4u);
    // The copy is deep: changing it leaves the original alone.
    copied->RemoveDevice(0);
    EXPECT_EQ(group->GetDeviceCount(), 2u);

    IDeviceGroupWrapper* single = factory.CopyDeviceGroupWrapper(group);
    ASSERT_NE(single, nullptr);
    EXPECT_NE(single, group);
    EXPECT_EQ(single->GetDeviceCount(), 2u);
    factory.ReleaseDeviceGroupWrapper(single);

    // Foreign objects are neither copied nor freed.
    ForeignGroup foreign;
    EXPECT_EQ(factory.CopyDeviceGroupWrapper(&foreign), nullptr);
    // foreign lives on the stack, so the factory must recognise it and not delete it, or the test
    // would crash.
    factory.ReleaseDeviceGroupWrapper(&foreign);
    factory.ReleaseDeviceGroupsWrapper(copy);
    factory.ReleaseDeviceGroupsWrapper(groups);
}

TEST(DataWrapperFactory, CreatesDeepCopiesAndReleasesOnlyItsOwnObjects)
{
    CDataWrapperFactory factory;
    ExerciseFactory(factory);
}

TEST(DataWrapperFactory, IsHandedOutByTheLoadedAgentLibrary)
{
    // RTLD_NOW resolves every symbol at load time, so a missing one fails here rather than on
    // first call. RTLD_LOCAL keeps the library's symbols out of the global namespace.
    void* library = dlopen(XA_AGENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // dlsym finds the entry point by its plain C name, and the result is cast to
    // GetXaAgentCoreFunction.
    const auto getCore = reinterpret_cast<GetXaAgentCoreFunction>(dlsym(library, "GetXaAgentCore"));
    ASSERT_NE(getCore, nullptr);
    IXaAgentCore* core = getCore();
    ASSERT_NE(core, nullptr);
    // A second call must return the same core pointer.
    EXPECT_EQ(getCore(), core);
    IDataWrapperFactory* factory = nullptr;
    // The factory comes back through the out parameter, with true for success.
    ASSERT_TRUE(core->CreateDataWrapperFactory(&factory));
    ASSERT_NE(factory, nullptr);
    ExerciseFactory(*factory);
    core->ReleaseDataWrapperFactory(factory);
    // Releasing nullptr must be harmless, and a null out parameter makes creation return false.
    core->ReleaseDataWrapperFactory(nullptr);
    EXPECT_FALSE(core->CreateDataWrapperFactory(nullptr));
    // The library is closed only after every object from it has been released, since their code
    // lives in it.
    dlclose(library);
}

} // namespace
