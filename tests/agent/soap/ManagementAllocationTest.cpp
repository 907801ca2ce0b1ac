// The management binding's allocators: the class an xsi:type text makes for
// each class of the schema, the allocation record that says what to delete,
// arrays, and deletion in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapLimits.h"

namespace {

namespace mg = XavoVorunManagementService;

struct ClassRow {
    const char* name;
    long type;
    long base;  // 0: none
    std::size_t size;
};

template <class T, class Base>
ClassRow MakeRow(const char* name, long type)
{
    long base = 0;
    if constexpr (!std::is_void_v<Base>)
        base = Base().soap_type();
    return {name, type, base, sizeof(T)};
}

#define XA_CLASS(T, Base) MakeRow<mg::T, Base>(#T, SOAP_TYPE_XavoVorunManagementService_##T)

const std::vector<ClassRow>& Classes()
{
    static const std::vector<ClassRow> rows = {
#include "tests/agent/soap/SchemaClassTable.inc"
    };
    return rows;
}

#undef XA_CLASS

const ClassRow* FindClass(long type)
{
    for (const auto& row : Classes())
        if (row.type == type)
            return &row;
    return nullptr;
}

// True when `ancestor` is a base of `type`, directly or further up.
bool Derives(long type, long ancestor)
{
    for (const ClassRow* row = FindClass(type); row && row->base; row = FindClass(row->base))
        if (row->base == ancestor)
            return true;
    return false;
}

// Every allocator of the schema given every class name, bare and behind a
// prefix: a class below the allocator's own is made as itself, anything
// else (the allocator's own name, a class of another tree or branch) as the
// allocator's class. The record carries the class made; the size is its own.
TEST(ManagementAllocation, EveryClassNameGivenToEveryAllocator)
{
    ASSERT_EQ(Classes().size(), 111u);
    auto context = xasoap::NewSoapContext();
    int derivedMade = 0;
    for (const auto& allocator : Classes()) {
        for (const auto& named : Classes()) {
            const ClassRow& expected = Derives(named.type, allocator.type) ? named : allocator;
            for (const char* prefix : {"", "np:", "ns7:", ":"}) {
                const std::string type = prefix + std::string(named.name);
                SCOPED_TRACE(std::string(allocator.name) + " given " + type);
                size_t size = 0;
                void* object = mg::XavoVorunManagementService_instantiate(context.get(), static_cast<int>(allocator.type),
                                                                          type.c_str(), nullptr, &size);
                ASSERT_TRUE(object);
                ASSERT_EQ(context->clist->ptr, object);
                EXPECT_EQ(context->clist->type, expected.type);
                EXPECT_EQ(context->clist->size, -1);
                EXPECT_EQ(size, expected.size);
                if (expected.type != allocator.type)
                    ++derivedMade;
            }
        }
        soap_destroy(context.get());
    }
    // Entity's tree alone offers 36 classes below its root.
    EXPECT_GT(derivedMade, 4 * 36);
}

// Names that make the allocator's own class, with no error set.
TEST(ManagementAllocation, NamesThatNameNoDescendantMakeTheDeclaredClass)
{
    const struct {
        long allocator;
        const char* type;
    } cases[] = {
        {SOAP_TYPE_XavoVorunManagementService_Entity, "Entity"},
        {SOAP_TYPE_XavoVorunManagementService_Entity, "camera"},
        {SOAP_TYPE_XavoVorunManagementService_Entity, "CAMERA"},
        {SOAP_TYPE_XavoVorunManagementService_Entity, "a:b:Camera"},
        {SOAP_TYPE_XavoVorunManagementService_Entity, "Camera "},
        {SOAP_TYPE_XavoVorunManagementService_Entity, ""},
        {SOAP_TYPE_XavoVorunManagementService_Entity, "np:"},
        {SOAP_TYPE_XavoVorunManagementService_Entity, "YearlySchedule"},
        {SOAP_TYPE_XavoVorunManagementService_IPEntity, "Camera"},
        {SOAP_TYPE_XavoVorunManagementService_ServerEntity, "GroupIPEntity"},
        {SOAP_TYPE_XavoVorunManagementService_MonthlySchedule, "WeeklySchedule"},
        {SOAP_TYPE_XavoVorunManagementService_Camera, "PTZMotor"},
        {SOAP_TYPE_XavoVorunManagementService_ViewItem, "ViewLayout"},
        {SOAP_TYPE_XavoVorunManagementService_ActionParameter, "xsd:string"},
    };
    auto context = xasoap::NewSoapContext();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        size_t size = 0;
        ASSERT_TRUE(mg::XavoVorunManagementService_instantiate(context.get(), static_cast<int>(c.allocator), c.type,
                                                                nullptr, &size));
        EXPECT_EQ(context->clist->type, c.allocator);
        EXPECT_EQ(size, FindClass(c.allocator)->size);
        EXPECT_EQ(context->error, SOAP_OK);
    }
    // No text at all: every allocator makes its own class.
    for (const auto& row : Classes()) {
        ASSERT_TRUE(mg::XavoVorunManagementService_instantiate(context.get(), static_cast<int>(row.type), nullptr,
                                                                nullptr, nullptr));
        EXPECT_EQ(context->clist->type, row.type) << row.name;
    }
}

// Arrays are of the class the name chose; every record is deleted once as
// what it holds, whatever the order (the sanitizer builds see a double or
// mismatched release, or a leak).
TEST(ManagementAllocation, ArraysAndDeletionInAnyOrder)
{
    auto context = xasoap::NewSoapContext();
    std::vector<void*> made;
    for (const char* type : {"Camera", "np:User", "Entity", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(type ? type : "(none)");
        size_t size = 1;
        mg::Entity* none = mg::soap_instantiate_Entity(context.get(), 0, type, nullptr, &size);
        ASSERT_TRUE(none);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(context->clist->size, 0);
        made.push_back(none);

        mg::Entity* three = mg::soap_instantiate_Entity(context.get(), 3, type, nullptr, &size);
        ASSERT_TRUE(three);
        const bool camera = type && std::string(type) == "Camera";
        const long expected = camera ? SOAP_TYPE_XavoVorunManagementService_Camera
                                     : SOAP_TYPE_XavoVorunManagementService_Entity;
        EXPECT_EQ(context->clist->type, expected);
        EXPECT_EQ(context->clist->size, 3);
        EXPECT_EQ(size, 3 * (camera ? sizeof(mg::Camera) : sizeof(mg::Entity)));
        if (camera) {
            const auto* cameras = static_cast<const mg::Camera*>(three);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(cameras[i].soap_type(), SOAP_TYPE_XavoVorunManagementService_Camera);
        }
        made.push_back(three);
    }
    auto* user = mg::soap_instantiate_SysConfigBasicDetailItem(context.get(), 2, "x:User", nullptr, nullptr);
    ASSERT_TRUE(user);
    EXPECT_EQ(context->clist->type, SOAP_TYPE_XavoVorunManagementService_User);
    static_cast<mg::User*>(user)[1].name.assign(1000, 'u');
    made.push_back(user);
    auto* video = mg::soap_instantiate_Entity(context.get(), -1, "VideoDevice", nullptr, nullptr);
    static_cast<mg::VideoDevice*>(video)->name.assign(1000, 'v');
    EXPECT_TRUE(static_cast<mg::VideoDevice*>(video)->recordingStreamType);
    made.push_back(video);

    std::shuffle(made.begin(), made.end(), std::mt19937(29));
    for (std::size_t i = 0; i < made.size(); i += 2)
        soap_delete(context.get(), made[i]);
    // The deleted ones left the record list, the others are still in it.
    for (std::size_t i = 0; i < made.size(); ++i) {
        bool recorded = false;
        for (const soap_clist* record = context->clist; record; record = record->next)
            recorded = recorded || record->ptr == made[i];
        EXPECT_EQ(recorded, i % 2 == 1) << i;
    }
    soap_destroy(context.get());
    EXPECT_EQ(context->clist, nullptr);
}

} // namespace
