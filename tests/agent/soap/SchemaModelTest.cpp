// The classes of the management schema: their trees, their type ids, and
// what construction, copy and defaulting do to each kind of member.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <type_traits>

#include "agent/soap/SoapBindings.h"

namespace {

namespace mg = XavoVorunManagementService;

// Builds a T on memory full of garbage, so that a member the constructor
// forgets shows up as garbage instead of a lucky zero.
template <class T>
class OnGarbage {
public:
    // The fill bytes are laid down before placement new. A member the constructor leaves unset
    // keeps them, so a check for zero, false or empty fails instead of passing by chance.
    OnGarbage()
    {
        std::memset(bytes_, 0xA5, sizeof bytes_);
        object_ = new (bytes_) T;
    }
    // The object was built by placement new in the local array, so only its destructor is called
    // and no memory is freed. Copying is deleted because a copy's object_ would point into the
    // other instance's bytes, and both would destroy the same object.
    ~OnGarbage() { object_->~T(); }
    OnGarbage(const OnGarbage&) = delete;
    OnGarbage& operator=(const OnGarbage&) = delete;
    T* operator->() { return object_; }
    T& operator*() { return *object_; }

private:
    // alignas(T) lets placement new put a T at the start of the array with its required alignment.
    alignas(T) unsigned char bytes_[sizeof(T)];
    T* object_;
};

struct ClassCase {
    const char* name;
    // The type id the new object must return from soap_type().
    long type;
    // Builds the class, looks at it through its base: the object must be
    // found again by dynamic_cast and answer its own type id.
    std::function<bool()> throughBase;
};

// With Base as void, only the type id is checked. Otherwise the static_assert rejects, at build
// time, a table entry naming a wrong base. The lambda then checks that dynamic_cast from the base
// pointer returns the same object and that a call through the base still answers T's id.
template <class T, class Base>
ClassCase MakeClassCase(const char* name, long type)
{
    return {name, type, [type] {
                const std::unique_ptr<T> object(new T);
                if (object->soap_type() != type)
                    return false;
                if constexpr (std::is_void_v<Base>) {
                    return true;
                } else {
                    static_assert(std::is_base_of_v<Base, T>);
                    Base* base = object.get();
                    return dynamic_cast<T*>(base) == object.get() && base->soap_type() == type;
                }
            }};
}

// Turns a class name into its table entry: the name becomes the trace string, and the name is
// pasted into the matching type-id constant. It is only used by the included table and is
// undefined afterwards.
#define XA_CLASS(T, Base) MakeClassCase<mg::T, Base>(#T, SOAP_TYPE_XavoVorunManagementService_##T)

TEST(SchemaModel, EveryClassHasItsBaseAndItsOwnTypeId)
{
    const ClassCase cases[] = {
#include "tests/agent/soap/SchemaClassTable.inc"
    };
    // The table must hold exactly this many classes, so adding or removing a class means changing
    // this count.
    ASSERT_EQ(std::size(cases), 111u);
    // Ids collected in a set collapse duplicates, so a set smaller than the table means two
    // entries share an id.
    std::set<long> types;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.throughBase());
        types.insert(c.type);
    }
    EXPECT_EQ(types.size(), std::size(cases)) << "two classes share a type id";
    // A class that adds nothing to its base still answers its own id.
    const std::unique_ptr<mg::Entity> microphone(new mg::Microphone);
    EXPECT_NE(microphone->soap_type(), SOAP_TYPE_XavoVorunManagementService_Entity);
}

#undef XA_CLASS

// The defaults expected of a new view item. Note that currentQuadCellIndex starts at 1, not 0, and
// that the nested src must answer StreamSrc's own type id.
void ExpectDefaultedViewItem(const mg::SingleStreamViewItem& item)
{
    EXPECT_EQ(item.row, 0);
    EXPECT_EQ(item.orderNumber, 0);
    EXPECT_FALSE(item.isVideoPopupToSingle);
    EXPECT_EQ(item.customParameterXMLString, nullptr);
    EXPECT_EQ(item.currentQuadCellIndex, 1u);
    EXPECT_FALSE(item.fixedRatio);
    EXPECT_EQ(item.viewType, 0u);
    EXPECT_EQ(item.cameraPosition, 0u);
    EXPECT_EQ(item.src.id.server, 0u);
    EXPECT_EQ(item.src.id.device, 0u);
    EXPECT_EQ(item.src.profileId, 0);
    EXPECT_FALSE(item.src.isAutoOutputProfile);
    EXPECT_EQ(item.src.soap_type(), SOAP_TYPE_XavoVorunManagementService_StreamSrc);
    EXPECT_EQ(item.digitalPTZ.p, 0.0);
    EXPECT_EQ(item.digitalPTZ.t, 0.0);
    EXPECT_EQ(item.digitalPTZ.z, 0.0);
    // Each position array is checked over its four entries.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(item.positionPanView[i], 0.0f);
        EXPECT_EQ(item.positionTiltView[i], 0.0f);
        EXPECT_EQ(item.positionZoomView[i], 0.0f);
    }
}

// Used for both the setting and the generalSetting members of a BoostRecordingScheduleItem.
void ExpectGeneralSettingZero(const mg::GeneralRecordingParameter& setting)
{
    EXPECT_FALSE(setting.recordAudio);
    EXPECT_FALSE(setting.adjustMJPEGFrameRate);
    EXPECT_EQ(setting.MJPEGFrameRate, 0u);
    EXPECT_FALSE(setting.keepKeyFrame);
    EXPECT_EQ(setting.recordingStreamIndex, 0u);
}

TEST(SchemaModel, ConstructionCopyAndDefaults)
{
    const struct {
        const char* name;
        std::function<void()> check;
    } cases[] = {
        {"a new SingleStreamViewItem", [] { ExpectDefaultedViewItem(*OnGarbage<mg::SingleStreamViewItem>()); }},
        {"a new MetadataNodeViewItem",
         [] {
             OnGarbage<mg::MetadataNodeViewItem> item;
             ExpectDefaultedViewItem(*item);
             EXPECT_EQ(item->nodeId.server, 0u);
             EXPECT_TRUE(item->displayOptionSrcList.item.empty());
         }},
        {"a new VideoDevice",
         [] {
             OnGarbage<mg::VideoDevice> device;
             // recordingStreamType is expected to start true rather than false.
             EXPECT_TRUE(device->recordingStreamType);
             EXPECT_EQ(device->selectProtocol, 0u);
             EXPECT_EQ(device->parentId, nullptr);
         }},
        {"a new IODevice",
         [] {
             OnGarbage<mg::IODevice> device;
             EXPECT_EQ(device->parentId, nullptr);
             EXPECT_EQ(device->id, 0u);
             EXPECT_TRUE(device->name.empty());
             EXPECT_FALSE(device->enable);
             EXPECT_TRUE(device->info.empty());
             EXPECT_EQ(device->uiOrder, 0u);
             EXPECT_TRUE(device->interfaceList.item.empty());
             EXPECT_TRUE(device->brand.empty());
             EXPECT_TRUE(device->password.empty());
             EXPECT_TRUE(device->childList.item.empty());
             EXPECT_TRUE(device->feasibleModel.empty());
             EXPECT_TRUE(device->type.empty());
             EXPECT_EQ(device->addr, 0u);
         }},
        {"defaulting a ServerAddressBookItem",
         [] {
             mg::ServerAddressBookItem item;
             item.oemString = "oem";
             item.enable = false;
             item.wanAddress = "wan";
             item.wanPort = 80;
             item.lanAddress = "lan";
             item.lanPort = 81;
             item.account = "account";
             item.password = "password";
             item.secondPassword = "second";
             item.name = "name";
             // soap_default is called with no soap context. It must reset every text to empty and
             // both ports to zero, while enable goes back to true.
             mg::soap_default_ServerAddressBookItem(nullptr, &item);
             EXPECT_TRUE(item.enable);
             for (const auto* text : {&item.oemString, &item.wanAddress, &item.lanAddress, &item.account,
                                      &item.password, &item.secondPassword, &item.name})
                 EXPECT_TRUE(text->empty());
             EXPECT_EQ(item.wanPort, 0u);
             EXPECT_EQ(item.lanPort, 0u);
         }},
        {"defaulting a ViewLayout",
         [] {
             mg::ViewLayout layout;
             layout.viewLayoutItemList.item.resize(3);
             layout.viewLayoutItemList.item[1].row = 5;
             const auto capacity = layout.viewLayoutItemList.item.capacity();
             // Defaulting must empty the item list while keeping its capacity, which means
             // clearing the vector rather than swapping in a new one.
             layout.soap_default(nullptr);
             EXPECT_TRUE(layout.viewLayoutItemList.item.empty());
             EXPECT_EQ(layout.viewLayoutItemList.item.capacity(), capacity);
         }},
        {"defaulting a View",
         [] {
             mg::View view;
             auto single = std::make_unique<mg::SingleStreamViewItem>();
             auto custom = std::make_unique<mg::CustomViewItem>();
             single->row = 7;
             custom->itemType = "custom";
             view.viewItemList.item = {single.get(), custom.get()};
             view.name = "view";
             // The list holds raw pointers to items owned by the unique_ptrs here. Defaulting must
             // empty the list without deleting or resetting those items, which is shown by their
             // values surviving.
             view.soap_default(nullptr);
             EXPECT_TRUE(view.viewItemList.item.empty());
             EXPECT_TRUE(view.name.empty());
             EXPECT_EQ(single->row, 7);
             EXPECT_EQ(custom->itemType, "custom");
         }},
        {"a copy of a GroupIPEntity",
         [] {
             mg::GroupIPEntity original;
             // The brand is too long for an in-place short string, so a different data() pointer
             // shows the copy has its own buffer.
             original.brand = "a brand long enough not to fit in place";
             original.interfaceList.item.resize(1);
             original.interfaceList.item[0].mac = "00:11";
             mg::Entity child1, child2;
             original.childList.item = {&child1, &child2};
             // The interface list is expected to be copied by value, so changing the copy's mac
             // leaves the original's alone. The child list is expected to share the same pointers.
             mg::GroupIPEntity copy(original);
             EXPECT_EQ(copy.brand, original.brand);
             EXPECT_NE(copy.brand.data(), original.brand.data());
             copy.interfaceList.item[0].mac = "changed";
             EXPECT_EQ(original.interfaceList.item[0].mac, "00:11");
             EXPECT_EQ(copy.childList.item, original.childList.item);
         }},
        {"destroying a GroupIPEntity",
         [] {
             auto child = std::make_unique<mg::Camera>();
             ULONG64 parent = 42;
             {
                 mg::GroupIPEntity entity;
                 entity.parentId = &parent;
                 entity.childList.item = {child.get()};
             }
             child->name = "still here";
             EXPECT_EQ(parent, 42u);
         }},
        {"a new BoostRecordingScheduleItem",
         [] {
             // This class holds two GeneralRecordingParameter members, and both are checked for
             // zero.
             OnGarbage<mg::BoostRecordingScheduleItem> item;
             EXPECT_EQ(item->genericScheduleId, 0u);
             ExpectGeneralSettingZero(item->setting);
             EXPECT_EQ(item->preRecordTime, 0u);
             EXPECT_EQ(item->postRecordTime, 0u);
             EXPECT_TRUE(item->selectDeviceEventIdList.item.empty());
             ExpectGeneralSettingZero(item->generalSetting);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

} // namespace
