// The engine's shared value types: the counted frame holder and the frame
// record with a counting object of a test library (its counts, and whether
// the library stays loaded, seen with dlopen(RTLD_NOLOAD)), the
// connect-session record byte by byte, and the library loader.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/api/ClientEngine.h"
#include "agent/core/ClientEngineLibrary.h"
#include "agent/core/DynamicLibrary.h"
#include "platform/ModulePath.h"
#include "tests/support/TempDir.h"

namespace {

using MakeCounted = SysUtils::IRefcntObject* (*)(void**);
using CountOf = long (*)(SysUtils::IRefcntObject*);
using Alive = int (*)();

bool IsLoaded(const char* path)
{
    // With RTLD_NOLOAD, dlopen returns a handle only for a library already mapped into the
    // process. That handle still adds one to the library's open count, so the probe must hand it
    // back.
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    ::dlclose(handle);
    // The dlclose above gave back the count the probe added, so asking never keeps a library
    // loaded and never loads one.
    return true;
}

// The test library, loaded by the test only while it makes one object: after
// that, the object's holders alone keep it loaded.
struct CountingLibrary {
    // Opens the counting library, takes its three exported functions and has it make one object,
    // then closes the test's own handle. From then on only the counts taken for that object keep
    // the library mapped, which the tests observe through IsLoaded.
    CountingLibrary()
    {
        void* handle = ::dlopen(XA_ENGINE_COUNTING, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle, nullptr) << ::dlerror();
        make = reinterpret_cast<MakeCounted>(::dlsym(handle, "xatest_make_counted"));
        countOf = reinterpret_cast<CountOf>(::dlsym(handle, "xatest_count_of"));
        alive = reinterpret_cast<Alive>(::dlsym(handle, "xatest_alive"));
        void* module = nullptr;
        // xatest_make_counted writes its module handle into module and returns an object whose
        // count starts at 1, as the first test reads back right after construction.
        SysUtils::IRefcntObject* object = make(&module);
        EXPECT_NE(module, nullptr);
        // The holder takes over the object's first reference instead of adding one: the count read
        // just after construction is 1, not 2.
        holder = SysUtils::RefcntPointer(module, object);
        ::dlclose(handle);
    }
    // These pointers stay callable only while the library is mapped, that is, while some reference
    // to the object is alive.
    MakeCounted make = nullptr;
    CountOf countOf = nullptr;
    Alive alive = nullptr;
    // Owns the object's first reference together with its module; deleting the CountingLibrary
    // releases that reference.
    SysUtils::RefcntPointer holder;
};

// Gives the byte distance from the start of record to member; member must be a reference into that
// same record, not into a copy, or the distance means nothing.
template <typename T, typename M>
size_t OffsetOf(const T& record, const M& member)
{
    return static_cast<size_t>(reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&record));
}

} // namespace

// Follows one object's count through holders and frame records. Copies add one and releases
// subtract one, while assignments of an empty holder or of an object already held add nothing.
// When the count is back to 1 the library stays loaded until the CountingLibrary itself goes.
TEST(RefcntPointer, CountsCopiesAndTheLastHolderDeletesAndReleasesTheLibrary)
{
    auto* lib = new CountingLibrary();
    ASSERT_TRUE(IsLoaded(XA_ENGINE_COUNTING)) << "the object's count keeps the library";
    SysUtils::IRefcntObject* object = lib->holder.Object();
    const CountOf countOf = lib->countOf;
    const Alive alive = lib->alive;
    EXPECT_EQ(countOf(object), 1);
    // Data() exposes bytes belonging to the object, and its first four must read "data".
    EXPECT_EQ(std::memcmp(lib->holder.Data(), "data", 4), 0);

    {
        // Empty holders: copies and assignments touch nothing.
        SysUtils::RefcntPointer empty;
        SysUtils::RefcntPointer emptyCopy(empty);
        // A copy of an empty holder is empty too and has no data pointer.
        EXPECT_TRUE(emptyCopy.IsEmpty());
        EXPECT_EQ(emptyCopy.Data(), nullptr);
        emptyCopy = empty;
        EXPECT_EQ(countOf(object), 1);

        // Count 2: lib->holder and copy.
        SysUtils::RefcntPointer copy(lib->holder);
        EXPECT_EQ(countOf(object), 2);
        copy = copy; // self-assignment
        EXPECT_EQ(countOf(object), 2);
        // Assigning a holder that already points at the same object must leave the count alone
        // rather than adding one.
        copy = lib->holder; // same object
        EXPECT_EQ(countOf(object), 2);
        SysUtils::RefcntPointer third;
        third = copy;
        EXPECT_EQ(countOf(object), 3);
        // The count goes from 3 to 2, with lib->holder and copy still holding; third is left
        // empty.
        third = empty; // releases, not the last
        EXPECT_EQ(countOf(object), 2);
        EXPECT_TRUE(third.IsEmpty());

        // The frame record: defaults, and its copy adds a reference.
        IPBPlayer::frameInfo info;
        // A fresh frame record has lensSetting -1 and every other field zero or empty, including
        // all three arrays.
        EXPECT_EQ(info.lensSetting, -1);
        EXPECT_EQ(info.lensSdkId, 0);
        EXPECT_EQ(info.startFlag, 0);
        EXPECT_TRUE(info.object.IsEmpty());
        for (char c : info.text)
            EXPECT_EQ(c, 0);
        for (uint32_t v : info.engineValues)
            EXPECT_EQ(v, 0u);
        for (uint32_t v : info.engineValues2)
            EXPECT_EQ(v, 0u);
        // info.object joins lib->holder and copy, so the count goes from 2 to 3 (checked below).
        info.object = copy;
        info.lensSetting = 4;
        std::strcpy(info.text, "carried");
        info.engineValues2[3] = 9;
        EXPECT_EQ(countOf(object), 3);
        // Copying the record copies its holder too, raising the count to 4, and the plain fields,
        // text and arrays come along unchanged.
        IPBPlayer::frameInfo infoCopy(info);
        EXPECT_EQ(countOf(object), 4);
        EXPECT_EQ(infoCopy.lensSetting, 4);
        EXPECT_STREQ(infoCopy.text, "carried");
        EXPECT_EQ(infoCopy.engineValues2[3], 9u);
        IPBPlayer::frameInfo assigned;
        // assigned takes one more reference (5); repeating the assignment with the same object
        // must keep it at 5.
        assigned = infoCopy;
        EXPECT_EQ(countOf(object), 5);
        assigned = infoCopy;
        EXPECT_EQ(countOf(object), 5) << "the same object again";
    }
    // Leaving the block drops copy, info, infoCopy and assigned, so 5 minus 4 leaves lib->holder's
    // single reference.
    EXPECT_EQ(countOf(object), 1);
    // alive() reports the library's live objects; this one survives because lib->holder still
    // holds it.
    EXPECT_EQ(alive(), 1);
    ASSERT_TRUE(IsLoaded(XA_ENGINE_COUNTING));

    // The last holder deletes the object and closes the library's count:
    // with no other user the library is gone.
    delete lib;
    // The test closed its own handle in the constructor, so once the last holder goes the library
    // has no user and is unmapped.
    EXPECT_FALSE(IsLoaded(XA_ENGINE_COUNTING));
}

// A reference held outside every holder keeps the object and its library alive after the last
// holder is gone. Adopting that reference into a new holder and dropping the holder then unloads
// the library.
TEST(RefcntPointer, AHolderWhoseReleaseLeavesReferencesNeitherDeletesNorUnloads)
{
    auto* lib = new CountingLibrary();
    SysUtils::IRefcntObject* object = lib->holder.Object();
    // Copied out before lib is deleted, because they are called afterwards.
    const CountOf countOf = lib->countOf;
    const Alive alive = lib->alive;
    void* module = lib->holder.Module();
    object->AddRef(); // a reference held outside any holder
    delete lib;
    // Deleting lib released only the holder's reference; the AddRef above remains as the single
    // count.
    EXPECT_EQ(countOf(object), 1);
    EXPECT_EQ(alive(), 1);
    EXPECT_TRUE(IsLoaded(XA_ENGINE_COUNTING));
    // The object's one count of its library goes with its last reference.
    { SysUtils::RefcntPointer last(module, object); }
    EXPECT_FALSE(IsLoaded(XA_ENGINE_COUNTING));
}

// Pins frameInfo's layout; only the object holder and the array after it shift with pointer width.
TEST(FrameInfo, FieldsKeepTheEngineOrderAtNativeWidth)
{
    IPBPlayer::frameInfo info;
    EXPECT_EQ(OffsetOf(info, info.lensSetting), 0u);
    EXPECT_EQ(OffsetOf(info, info.lensSdkId), 4u);
    EXPECT_EQ(OffsetOf(info, info.startFlag), 8u);
    EXPECT_EQ(OffsetOf(info, info.text), 9u);
    EXPECT_EQ(OffsetOf(info, info.engineValues), 160u);
    // On 64-bit builds the holder starts on the 8-byte boundary 184; on 32-bit builds it starts at
    // 180.
    EXPECT_EQ(OffsetOf(info, info.object), sizeof(void*) == 8 ? 184u : 180u);
    // The holder takes 24 bytes on 64-bit builds (208−184) and 12 on 32-bit builds (192−180),
    // scaling with pointer width.
    EXPECT_EQ(OffsetOf(info, info.engineValues2), sizeof(void*) == 8 ? 208u : 192u);
}

// Builds the record in raw storage so every byte the constructor leaves can be read, padding
// included.
TEST(SConnectSessionInfo, InitialValuesByteByByte)
{
    alignas(SConnectSessionInfo) unsigned char storage[sizeof(SConnectSessionInfo)];
    auto* record = new (storage) SConnectSessionInfo();
    // The padding ranges lie where a following field starts on its alignment. For example, 132–135
    // follow sessionTextA's 64 bytes from 68 and come before targetServerId at 136.
    struct Range {
        size_t offset;
        size_t width;
        int value; // -1: padding, whatever it holds
    };
    // connect kind 1 at 2736, the value 7 at 2744, padding untouched,
    // everything else zero.
    const std::vector<Range> special = {{132, 4, -1}, {2736, 4, 1}, {2744, 4, 7}, {2748, 4, -1},
                                        {2769, 3, -1}, {3570, 6, -1}};
    // Each byte is expected to be zero unless a special range covers it. A padding byte is
    // compared with itself, and a valued range puts its number in its first byte with zeros after
    // it: byte 2736 must be 1 and bytes 2737–2739 zero.
    for (size_t i = 0; i < sizeof storage; ++i) {
        int expected = 0;
        for (const auto& r : special) {
            if (i >= r.offset && i < r.offset + r.width)
                expected = r.value < 0 ? storage[i] : (i == r.offset ? r.value : 0);
        }
        // ASSERT stops at the first wrong byte and reports its index.
        ASSERT_EQ(storage[i], expected) << "byte " << i;
    }
    // The object was built with placement new, so it is destroyed explicitly; the storage array
    // itself needs no freeing.
    record->~SConnectSessionInfo();
}

TEST(SConnectSessionInfo, EveryFieldAtItsOffset)
{
    SConnectSessionInfo r;
    const std::vector<std::pair<size_t, size_t>> fields = {
        {OffsetOf(r, r.sessionId), 0},           {OffsetOf(r, r.sessionTextB), 4},
        {OffsetOf(r, r.sessionTextA), 68},       {OffsetOf(r, r.targetServerId), 136},
        {OffsetOf(r, r.originalServerId), 144},  {OffsetOf(r, r.deviceId), 152},
        {OffsetOf(r, r.hostAddress), 160},       {OffsetOf(r, r.streamPath), 1184},
        {OffsetOf(r, r.port), 2208},             {OffsetOf(r, r.streamProfile), 2212},
        {OffsetOf(r, r.userName), 2216},         {OffsetOf(r, r.password), 2476},
        {OffsetOf(r, r.connectKind), 2736},      {OffsetOf(r, r.sessionType), 2740},
        {OffsetOf(r, r.eventSessionSetting), 2744}, {OffsetOf(r, r.eventSessionValues), 2752},
        {OffsetOf(r, r.thumbnailWidth), 2760},   {OffsetOf(r, r.thumbnailHeight), 2764},
        {OffsetOf(r, r.thumbnailFlag), 2768},    {OffsetOf(r, r.loginBlock), 2772},
        {OffsetOf(r, r.backupText), 2788},       {OffsetOf(r, r.eventSessionFlag), 3048},
        {OffsetOf(r, r.eventSessionText1), 3049}, {OffsetOf(r, r.eventSessionText2), 3309},
        {OffsetOf(r, r.eventSessionFlag2), 3569},
    };
    // Each field's measured offset is compared with its fixed byte position.
    for (const auto& [actual, expected] : fields)
        EXPECT_EQ(actual, expected);
    // Multi-byte values are little-endian at their offsets.
    r.targetServerId = 0x0102030405060708ULL;
    r.port = 5150;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
    // 0x0102030405060708 is stored low byte first: 0x08 at 136, and 0x01 at 143, the last of its
    // eight bytes.
    EXPECT_EQ(bytes[136], 0x08);
    EXPECT_EQ(bytes[143], 0x01);
    // 5150 is 0x141E, so joining bytes 2208 and 2209 low-first gives it back.
    EXPECT_EQ(bytes[2208] | bytes[2209] << 8, 5150);
}

TEST(SConnectSessionInfo, TextsAreCutToTheirLimitsAndEndInZero)
{
    // Pairs each setter with its field's offset and width and with how many characters the field
    // keeps.
    struct Case {
        const char* what;
        void (SConnectSessionInfo::*set)(std::string_view);
        size_t offset;
        size_t width;
        size_t limit;
    };
    const Case cases[] = {
        {"host address", &SConnectSessionInfo::SetHostAddress, 160, 1024, 259},
        {"stream path", &SConnectSessionInfo::SetStreamPath, 1184, 1024, 1023},
        {"user name", &SConnectSessionInfo::SetUserName, 2216, 260, 259},
        {"password", &SConnectSessionInfo::SetPassword, 2476, 260, 259},
        {"session text A", &SConnectSessionInfo::SetSessionTextA, 68, 64, 63},
        {"session text B", &SConnectSessionInfo::SetSessionTextB, 4, 64, 63},
    };
    for (const auto& c : cases) {
        SConnectSessionInfo r;
        // 1300 characters is longer than every field here, so each setter has to cut.
        const std::string text(1300, 'h');
        (r.*c.set)(text);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&r) + c.offset;
        // Below the limit every byte is 'h', and from the limit to the end of the field every byte
        // is zero. For example, the host address keeps 259 characters and zeroes bytes 259 through
        // 1023.
        for (size_t i = 0; i < c.width; ++i)
            ASSERT_EQ(bytes[i], i < c.limit ? 'h' : 0) << c.what << " byte " << i;
        // A shorter text replaces a longer one completely.
        (r.*c.set)("ab");
        EXPECT_EQ(bytes[0], 'a') << c.what;
        EXPECT_EQ(bytes[2], 0) << c.what;
        // Byte 3 being zero shows that the old 'h's past the new terminator were cleared, not just
        // the single byte after "ab".
        EXPECT_EQ(bytes[3], 0) << c.what;
    }
    // The 300-character host: 259 characters and a zero.
    SConnectSessionInfo r;
    r.SetHostAddress(std::string(300, 'x'));
    // HostAddress() reads up to the first zero, giving the 259 kept characters.
    EXPECT_EQ(r.HostAddress(), std::string(259, 'x'));
    EXPECT_EQ(r.hostAddress[259], 0);
    // A field with no zero within its width is read only within it.
    std::memset(r.userName, 'u', sizeof r.userName);
    // With no zero inside the field, the reader stops at the 260-byte width instead of running on
    // into the password.
    EXPECT_EQ(r.UserName().size(), 260u);
    // Copying is byte for byte.
    r.SetStreamPath("/live/3");
    SConnectSessionInfo copy = r;
    // The memcmp covers the whole record, padding included.
    EXPECT_EQ(std::memcmp(&copy, &r, sizeof r), 0);
}

TEST(CDynamicLibrary, LoadsByNameFromTheProgramsFolderOrTheSiblingsAndRefusesPaths)
{
    const std::string programFolder = platform::FolderOf(platform::ProgramFilePath());
    {
        CDynamicLibrary engine("xaclientengine");
        ASSERT_NE(engine.m_hModule, nullptr);
        // A bare name is turned into lib<name>.so inside the program's own folder.
        EXPECT_EQ(platform::LoadedLibraryPath(engine.m_hModule), programFolder + "/libxaclientengine.so");
        EXPECT_NE(engine.Symbol(kCreateLiveViewPlayerExport), nullptr);
        // A missing export gives nullptr instead of failing the load.
        EXPECT_EQ(engine.Symbol("noSuchExport"), nullptr);
        // When the named sibling is not loaded, the load target falls back to the program's
        // folder.
        EXPECT_EQ(CDynamicLibrary::LoadTargetOf("xaclientengine", "notLoadedSibling"),
                  programFolder + "/libxaclientengine.so");
    }
    // GetClientEngineLibrary hands out one shared value, the same and non-null on every call.
    EXPECT_EQ(GetClientEngineLibrary(), GetClientEngineLibrary());
    EXPECT_NE(GetClientEngineLibrary(), nullptr);

    // The names refused are the empty one, an unknown one, any containing a slash, and any
    // containing "..", even inside a word as in "x..y".
    for (const char* refused : {"", "no_such_library", "../bin/xaclientengine", "a/b", "..", "x..y"}) {
        CDynamicLibrary library(refused);
        EXPECT_EQ(library.m_hModule, nullptr) << refused;
        // Symbol on a library that failed to load gives nullptr.
        EXPECT_EQ(library.Symbol("createLiveViewPlayer"), nullptr) << refused;
    }
    // A 300-character name is refused, and so is nullptr.
    EXPECT_EQ(CDynamicLibrary(std::string(300, 'a').c_str()).m_hModule, nullptr);
    EXPECT_EQ(CDynamicLibrary(nullptr).m_hModule, nullptr);

    // With a loaded sibling the library comes from the sibling's folder, even
    // though the program's folder has one of the same name.
    xatest::TempDir folder;
    // Both files are copies of the counting library, so a load of them can be told from the real
    // engine by its exports.
    std::filesystem::copy_file(XA_ENGINE_COUNTING, folder.File("libenginesibling.so"));
    std::filesystem::copy_file(XA_ENGINE_COUNTING, folder.File("libxaclientengine.so"));
    // Loading the sibling from the temporary folder is what makes that folder the one searched.
    void* sibling = ::dlopen(folder.File("libenginesibling.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(sibling, nullptr) << ::dlerror();
    {
        CDynamicLibrary twin("xaclientengine", "enginesibling");
        ASSERT_NE(twin.m_hModule, nullptr);
        EXPECT_EQ(platform::LoadedLibraryPath(twin.m_hModule), folder.File("libxaclientengine.so"));
        // xatest_alive present and the engine export absent prove that the copy in the temporary
        // folder was loaded, not the engine in the program's folder.
        EXPECT_NE(twin.Symbol("xatest_alive"), nullptr);
        EXPECT_EQ(twin.Symbol(kCreateLiveViewPlayerExport), nullptr);
    }
    ::dlclose(sibling);
}
