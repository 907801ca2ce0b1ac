// The server text of layouts and carousels: every layout item type written
// and read back, the index over the items written, the parameter forms, the
// root element as Python's ElementTree reads it, bad text, and the server's
// view and profile trees as wrappers.
#include "agent/servers/ManagementServerText.h"

#include <gtest/gtest.h>

#include <memory>

#include "agent/rpc/SoapContextWrapper.h"
#include "agent/rpc/SoapTreeRelease.h"
#include "agent/soap/SoapBindings.h"
#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/ViewCarouselInfo.h"
#include "agent/wrappers/ViewFolderWrapper.h"
#include "agent/wrappers/ViewProfileWrapper.h"
#include "tests/agent/soap/ElementTreeOracle.h"

namespace {

namespace ms = XavoVorunManagementService;
using namespace xaagent;

// Sets the top bit and makes every byte distinct, so a truncated or sign-converted id would not
// read back equal. Its decimal form, 18364758544493064720, appears in the ElementTree forms.
constexpr uint64_t kBigId = 0xFEDCBA9876543210ull;

// Gives the item at `index` a value of its own in every field its type keeps
// in the server form.
void FillItem(CLayoutWrapper& layout, int index, int seed)
{
    // The type picks which branches below apply. The order, popup and rotation fields before them
    // are set for every type.
    const int type = layout.GetItemType(index);
    // Order is 100 plus seed, so the plain item (type 0, seed 1) gets orderNumber 101 in the forms
    // test.
    layout.SetItemOrder(index, 100 + seed);
    layout.SetItemVideoPopupable(index, seed % 2 == 0);
    layout.SetItemVideoPopuping(index, seed % 3 == 0);
    layout.SetItemVideoPopupToSingle(index, true);
    // Value 2 is the rotation, 90 times seed modulo 4. Seed 1 gives 90, and seed 4 (type 3) gives
    // 0.
    layout.ParseItemValue(2, index, std::to_string(90 * (seed % 4)));
    const SDigitalPTZ ptz{0.25 * seed, -1.5, 3.125};
    // Types 1 and 6 share the camera source and fish-eye fields, and type 6 adds metadata and
    // display options below.
    if (type == 1 || type == 6) {
        layout.SetItemPtzValues(index, ptz);
        layout.SetItemFixedRatio(index, true);
        SLayoutCameraSource source;
        source.serverId = kBigId;
        // Worked: type 1 has seed 2, so its device id is kBigId minus 2, which is
        // 18364758544493064718 in the forms test.
        source.deviceId = kBigId - uint64_t(seed);
        source.profileId = seed;
        source.isAutoProfile = true;
        layout.SetItemCameraSourceInfo(index, 0, source);
        FishEyeParameter fishEye;
        fishEye.Set(3, 2, 4, 0.5f, -0.25f, 1.75f);
        fishEye.pan[3] = 7.5f;
        layout.SetItemFishEyeParameter(index, fishEye);
    }
    if (type == 6) {
        layout.SetItemMetadataNode(index, 17, kBigId);
        // Two display options, the first with a non-ASCII value and the second with no strings, so
        // both UTF-8 text and empty entries must survive the round trip.
        layout.SetItemDisplayOptions(index, {{{1, 2}, {"speed", "Ü-Option"}}, {{3, 4}, {}}});
    }
    if (type == 3) {
        layout.SetItemPtzValues(index, ptz);
        layout.SetItemPanoramaEyeRotation(index, -12.75, 0.1);
        layout.SetItemPanoramaId(index, kBigId);
    }
    if (type == 4) {
        layout.SetItemEMapIndicatorId(index, kBigId);
        const double center[2] = {0.125, -7.5};
        layout.SetItemEMapZoom(index, 2.5, center);
    }
    if (type == 5)
        layout.SetItemIODevice(index, 5, kBigId);
    if (type == 7) {
        // For type 7, value 0 is the deviceID and value 1 the ZoomRatio of its parameter text. The
        // largest uint64 checks the full unsigned range.
        layout.ParseItemValue(0, index, "18446744073709551615");
        layout.ParseItemValue(1, index, "1.5");
    }
    if (type == 9)
        layout.SetItemMobileDevices(index, {{1, kBigId}, {kBigId, 2}, {0, 0}});
}

// Seed is type plus 1, as in EveryTypeLayout, so a type gets the same values in both layouts.
std::unique_ptr<CLayoutWrapper> OneItemLayout(int type)
{
    auto layout = std::make_unique<CLayoutWrapper>();
    layout->AddItem(type, 1, 2, 3, 4);
    FillItem(*layout, 0, type + 1);
    return layout;
}

// The layout item types in the order of the whole layout below, and the view
// item class each is written as (none for 2 and 8).
struct TypeCase {
    int type;
    // Null marks types 2 and 8, which the writer leaves out of the server text.
    const char* root;
};
// Types 7 and 9 share CustomViewItem; their itemType field tells them apart, as the forms test
// shows.
const TypeCase kTypes[] = {
    {0, "ViewItem"},      {1, "SingleStreamViewItem"}, {2, nullptr},          {3, "PanoViewItem"},
    {4, "EMapViewItem"},  {5, "IOViewItem"},           {6, "MetadataNodeViewItem"}, {7, "CustomViewItem"},
    {8, nullptr},         {9, "CustomViewItem"},
};

std::unique_ptr<CLayoutWrapper> EveryTypeLayout()
{
    auto layout = std::make_unique<CLayoutWrapper>();
    layout->SetIndex(3);
    layout->SetId(kBigId);
    // The name mixes non-ASCII letters with <, & and >, which must be escaped in the text and
    // restored on reading.
    layout->SetName(QString::fromUtf8("Halle Ü 東京 <&>"));
    layout->SetSelected(true);
    for (const TypeCase& c : kTypes) {
        // Items are added in kTypes order, so layout item i has type i.
        const int index = layout->AddItem(c.type, c.type, 0, 1, 1);
        FillItem(*layout, index, c.type + 1);
    }
    // Not placed in the grid.
    layout->SetItemPosition(0, {0, 0, 0, 0});
    return layout;
}

// The root start tag of a server text.
std::string RootTag(const std::string& text)
{
    // The search starts after the declaration's ?> when there is one, otherwise at the start. The
    // tag runs from its < to the first > after it, attributes included.
    const size_t declarationEnd = text.find("?>");
    const size_t begin = text.find('<', declarationEnd == std::string::npos ? 0 : declarationEnd + 2);
    return text.substr(begin, text.find('>', begin) - begin + 1);
}

std::string BodyOf(const std::string& text)
{
    // Gives the text after the XML declaration, or the whole text when there is none, so
    // ElementTree receives the body alone.
    const size_t declarationEnd = text.find("?>");
    return declarationEnd == std::string::npos ? text : text.substr(declarationEnd + 2);
}

TEST(ManagementServerText, EveryItemTypeAloneRoundTripsWithItsClassAsRoot)
{
    for (const TypeCase& c : kTypes) {
        SCOPED_TRACE(c.type);
        const auto layout = OneItemLayout(c.type);
        std::string text;
        // Index 0 writes the first written item, here the only one.
        LayoutToServerText(layout.get(), 0, text);
        const std::unique_ptr<CLayoutWrapper> back(LayoutFromServerText(text));
        ASSERT_NE(back, nullptr);
        if (!c.root) {
            // Nothing written for the item: the text is the empty View.
            EXPECT_EQ(RootTag(text).rfind("<View ", 0), 0u) << text;
            EXPECT_EQ(back->GetItemCount(), 0);
            continue;
        }
        // A written text starts with a UTF-8 declaration and a newline.
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << text;
        const std::string root = RootTag(text);
        // The root is the item's class with the xsi namespace. Only derived classes, every type
        // but 0, also name themselves in xsi:type.
        EXPECT_EQ(root.rfind(std::string("<") + c.root + " ", 0), 0u) << root;
        EXPECT_NE(root.find("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""), std::string::npos) << root;
        const bool derived = c.type != 0;
        EXPECT_EQ(root.find(std::string("xsi:type=\"") + c.root + "\"") != std::string::npos, derived) << root;
        ASSERT_EQ(back->GetItemCount(), 1);
        EXPECT_TRUE(layout->IsSameLayout(back.get())) << text;
        bool toSingle = false;
        // PopupToSingle was set true for every item, so this checks that the flag is read back.
        EXPECT_TRUE(back->GetItemVideoPopupToSingle(0, &toSingle));
        EXPECT_TRUE(toSingle);
        uint64_t indicator = 0;
        // Types other than 4 read back indicator 0, so the EMap field appears only on the EMap
        // class.
        back->GetItemEMapIndicatorId(0, &indicator);
        EXPECT_EQ(indicator, c.type == 4 ? kBigId : 0u);
    }
}

TEST(ManagementServerText, IndexCountsOnlyTheItemsWritten)
{
    const auto layout = EveryTypeLayout();
    std::string whole;
    // Index -1 writes the whole layout under a View root without xsi:type.
    LayoutToServerText(layout.get(), -1, whole);
    EXPECT_EQ(RootTag(whole).rfind("<View ", 0), 0u);
    EXPECT_EQ(RootTag(whole).find("xsi:type"), std::string::npos) << RootTag(whole);

    // Types 2 and 8 are never written, so index i counts written items only: index 2 is type 3,
    // and index 7 is type 9.
    const std::vector<int> written = {0, 1, 3, 4, 5, 6, 7, 9};
    const char* roots[] = {"ViewItem",   "SingleStreamViewItem", "PanoViewItem",   "EMapViewItem",
                           "IOViewItem", "MetadataNodeViewItem", "CustomViewItem", "CustomViewItem"};
    for (int i = 0; i < static_cast<int>(written.size()); ++i) {
        std::string text;
        LayoutToServerText(layout.get(), i, text);
        EXPECT_EQ(RootTag(text).rfind(std::string("<") + roots[i] + " ", 0), 0u) << i << RootTag(text);
        const std::unique_ptr<CLayoutWrapper> back(LayoutFromServerText(text));
        ASSERT_EQ(back->GetItemCount(), 1);
        EXPECT_EQ(back->GetItemType(0), written[static_cast<size_t>(i)]);
    }
    // 8, the number of written items, lies outside the range, as do 100 and -5. Each gives the
    // same text as -1.
    for (int outside : {8, 100, -5}) {
        std::string text;
        LayoutToServerText(layout.get(), outside, text);
        EXPECT_EQ(text, whole) << outside;
    }

    // Reading the whole text restores the layout fields and the eight written items in order.
    const std::unique_ptr<CLayoutWrapper> back(LayoutFromServerText(whole));
    EXPECT_EQ(back->GetIndex(), 3);
    EXPECT_EQ(back->GetId(), kBigId);
    EXPECT_EQ(back->GetName(), layout->GetName());
    EXPECT_TRUE(back->IsSelected());
    ASSERT_EQ(back->GetItemCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(back->GetItemType(i), written[static_cast<size_t>(i)]);
    // isNotVisible is written, not read back: the item's place decides.
    EXPECT_NE(whole.find("<isNotVisible>true</isNotVisible>"), std::string::npos);
    bool placed = true;
    back->IsItemPlaced(0, &placed);
    EXPECT_FALSE(placed);
}

TEST(ManagementServerText, ElementTreeReadsEveryTextAndTheParameterForms)
{
    const auto layout = EveryTypeLayout();
    std::vector<std::string> texts;
    // Texts 0 to 8 are the whole layout and the eight single items, and text 9 is the carousel.
    // Each yields one form, in order.
    for (int i = -1; i < 8; ++i) {
        std::string text;
        LayoutToServerText(layout.get(), i, text);
        texts.push_back(BodyOf(text));
    }
    CViewCarouselInfo carousel;
    carousel.SetName(QString::fromUtf8("Rundgang ß"));
    carousel.SetViewIds({kBigId, 1});
    std::string carouselText;
    CarouselToServerText(&carousel, carouselText);
    texts.push_back(BodyOf(carouselText));

    const std::vector<std::string> forms = xatest::ElementTreeForms(texts);
    ASSERT_EQ(forms.size(), texts.size());
    for (const std::string& form : forms)
        EXPECT_EQ(form.find("parse error"), std::string::npos) << form;
    // forms[0] is the whole View, starting with index 3 and kBigId as viewId.
    EXPECT_EQ(forms[0].rfind("View(index=3 viewId=18364758544493064720 name=", 0), 0u) << forms[0];
    // Every written item carries its rotation; the plain item's is 90 * 1.
    EXPECT_NE(forms[1].find("customParameterXMLString(ImageRotation=90)"), std::string::npos) << forms[1];
    // forms[1] is item 0: its cleared position reads as zeros with isNotVisible true, and
    // orderNumber is 100 plus seed 1.
    EXPECT_EQ(forms[1].rfind("ViewItem(row=0 col=0 rowSpan=0 colSpan=0 orderNumber=101 isNotVisible=true", 0), 0u)
        << forms[1];
    // Derived classes show their xsi:type in braces after the tag name.
    EXPECT_EQ(forms[2].rfind("SingleStreamViewItem{xsi:type=SingleStreamViewItem}(", 0), 0u) << forms[2];
    // The source id pairs server kBigId with device kBigId minus seed 2.
    EXPECT_NE(forms[2].find("src(id{server=18364758544493064720,device=18364758544493064718}"), std::string::npos)
        << forms[2];
    // forms[7] is written index 6, the type 7 item, whose parameter text holds the largest uint64
    // and 1.5.
    EXPECT_NE(forms[7].find("itemType=7 parameterXMLString(data(deviceID=18446744073709551615 ZoomRatio=1.5))"),
              std::string::npos)
        << forms[7];
    // forms[8] is written index 7, the type 9 item. All three mobile pairs appear in order, the
    // zero pair included.
    EXPECT_NE(forms[8].find("itemType=9 parameterXMLString(MobileDataList(data(serverID=1 "
                            "deviceID=18364758544493064720) data(serverID=18364758544493064720 deviceID=2) "
                            "data(serverID=0 deviceID=0)))"),
              std::string::npos)
        << forms[8];
    // The carousel's index was never set and is written as 0, and its view ids keep their given
    // order.
    EXPECT_EQ(forms[9].rfind("ViewCarousel(index=0 viewCarouselId=", 0), 0u) << forms[9];
    EXPECT_NE(forms[9].find("referenceViewIDList(id=18364758544493064720 id=1)"), std::string::npos) << forms[9];
}

TEST(ManagementServerText, ZoomRatioIsWrittenWithSixSignificantDigits)
{
    CLayoutWrapper layout;
    layout.AddItem(7, 0, 0, 1, 1);
    // Values 0 and 1 of a type 7 item are its device id and zoom ratio.
    layout.ParseItemValue(0, 0, "42");
    layout.ParseItemValue(1, 0, "3.14159265");
    SoapContextWrapper wrapper;
    ms::CustomViewItem item;
    // Fills a bare CustomViewItem in the soap context: itemType is the item's type as text, and
    // the parameter text holds the device id and ratio.
    WriteZoomDataXml(&layout, 0, &item, wrapper.Context());
    EXPECT_EQ(item.itemType, "7");
    ASSERT_NE(item.parameterXMLString, nullptr);
    // Worked: 3.14159265 to six significant digits is 3.14159.
    EXPECT_STREQ(item.parameterXMLString, "<data><deviceID>42</deviceID><ZoomRatio>3.14159</ZoomRatio></data>");
    // The rotation was never set, so the rotation text holds 0.
    WriteImageRotationXml(&layout, 0, &item, wrapper.Context());
    EXPECT_STREQ(item.customParameterXMLString, "<ImageRotation>0</ImageRotation>");
}

TEST(ManagementServerText, CarouselRoundTripAndIdZeroKeepsTheLocalId)
{
    CViewCarouselInfo carousel;
    carousel.SetIndex(4);
    carousel.SetName(QString::fromUtf8("Rundgang ß 東"));
    // A negative duration is written and read back unchanged.
    carousel.SetDuration(-3);
    carousel.SetId(kBigId);
    // Duplicate view ids are kept, in order.
    carousel.SetViewIds({kBigId, 7, 7});
    std::string text;
    CarouselToServerText(&carousel, text);
    EXPECT_EQ(RootTag(text).rfind("<ViewCarousel ", 0), 0u) << text;
    const std::unique_ptr<CViewCarouselInfo> back(CarouselFromServerText(text));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetIndex(), 4);
    EXPECT_EQ(back->GetName(), carousel.GetName());
    EXPECT_EQ(back->GetDuration(), -3);
    EXPECT_EQ(back->GetId(), kBigId);
    std::vector<uint64_t> ids;
    back->GetViewIds(&ids);
    EXPECT_EQ(ids, (std::vector<uint64_t>{kBigId, 7, 7}));

    // Written with id 0, the carousel reads back with some nonzero id rather than 0.
    carousel.SetId(0);
    CarouselToServerText(&carousel, text);
    const std::unique_ptr<CViewCarouselInfo> fresh(CarouselFromServerText(text));
    EXPECT_NE(fresh->GetId(), 0u);
}

TEST(ManagementServerText, BadTextGivesEmptyWrappersNeverNull)
{
    // Each text is empty, not XML, unclosed, of another root, or has a non-numeric index. Each
    // must still give an allocated but empty layout and carousel.
    const char* texts[] = {"", "not xml at all", "<View><index>1</index>", "<?xml version=\"1.0\"?><Other/>",
                           "<View><index>abc</index></View>"};
    for (const char* text : texts) {
        const std::unique_ptr<CLayoutWrapper> layout(LayoutFromServerText(text));
        ASSERT_NE(layout, nullptr) << text;
        EXPECT_EQ(layout->GetItemCount(), 0) << text;
        const std::unique_ptr<CViewCarouselInfo> carousel(CarouselFromServerText(text));
        ASSERT_NE(carousel, nullptr) << text;
        std::vector<uint64_t> ids;
        carousel->GetViewIds(&ids);
        EXPECT_TRUE(ids.empty()) << text;
    }
    // A carousel item alone matches no item class: read as a View, it is an
    // empty layout.
    ms::CarouselViewItem item;
    item.carouselId = 5;
    std::string text;
    // The item is written on its own, with its class as the root.
    ASSERT_TRUE(SoapObjectToTaggedXml(item, text, std::string()));
    EXPECT_EQ(RootTag(text).rfind("<CarouselViewItem ", 0), 0u);
    const std::unique_ptr<CLayoutWrapper> layout(LayoutFromServerText(text));
    EXPECT_EQ(layout->GetItemCount(), 0);
}

// A View read from the server with the items the station does not write.
TEST(ManagementServerText, ServerViewItemsTheStationDoesNotWrite)
{
    SoapContextWrapper wrapper;
    soap* ctx = wrapper.Context();
    ms::View* view = ms::soap_new_View(ctx);
    // Adds a CustomViewItem with the given itemType and parameter text, always with rotation 270,
    // so the rotation check covers every layout item.
    auto custom = [&](const char* type, const char* parameter) {
        auto* item = ms::soap_new_CustomViewItem(ctx);
        item->itemType = type;
        item->parameterXMLString = parameter ? soap_strdup(ctx, parameter) : nullptr;
        item->customParameterXMLString = soap_strdup(ctx, "<ImageRotation>270</ImageRotation>");
        view->viewItemList.item.push_back(item);
    };
    // The carousel item yields no layout item: eight server items give seven layout items.
    view->viewItemList.item.push_back(ms::soap_new_CarouselViewItem(ctx));
    // itemType abc is not a number and reads as type 0.
    custom("abc", nullptr);
    // Worked: " +7x" reads as 7 despite the space, the plus sign and the trailing letter. Its
    // device id 9 and ratio 2.5 are taken.
    custom(" +7x", "<data><deviceID>9</deviceID><ZoomRatio>2.5</ZoomRatio></data>");
    // Only ids inside a data element count: the outer serverID 4 is ignored, and a missing id
    // reads 0, giving {0, 5} and {6, 0}.
    custom("9", "<MobileDataList><serverID>4</serverID><data><deviceID>5</deviceID></data>"
                "<data><serverID>6</serverID></data></MobileDataList>");
    // This mobile list and the type 7 text after it are both unclosed, so neither is well-formed.
    custom("9", "<MobileDataList><data><serverID>4</serverID>");
    custom("7", "<data><deviceID>9</deviceID>");
    custom("2", nullptr);
    // An itemType too large for an int reads as type 0, like abc.
    custom("99999999999999999999", nullptr);

    const std::unique_ptr<CLayoutWrapper> layout = ViewToLayout(*view);
    const std::vector<int> types = {0, 7, 9, 9, 7, 2, 0};
    ASSERT_EQ(layout->GetItemCount(), static_cast<int>(types.size()));
    for (size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(layout->GetItemType(static_cast<int>(i)), types[i]) << i;
        std::string rotation;
        layout->FormatItemValue(2, static_cast<int>(i), &rotation);
        EXPECT_EQ(rotation, "270") << i;
    }
    std::string value;
    // Layout item 1 is the " +7x" item, since the carousel added no item.
    layout->FormatItemValue(0, 1, &value);
    EXPECT_EQ(value, "9");
    layout->FormatItemValue(1, 1, &value);
    EXPECT_EQ(value, "2.5");
    LayoutMobileDevices devices;
    layout->GetItemMobileDevices(2, &devices);
    EXPECT_EQ(devices, (LayoutMobileDevices{{0, 5}, {6, 0}}));
    // Texts that are not well-formed set nothing.
    layout->GetItemMobileDevices(3, &devices);
    EXPECT_TRUE(devices.empty());
    // Item 4 is the type 7 item with the unclosed text, so its device id stays 0.
    layout->FormatItemValue(0, 4, &value);
    EXPECT_EQ(value, "0");
    ReleaseView(view, ctx);
}

TEST(ManagementServerText, ParameterReadersSetNothingFromTextThatIsNotXml)
{
    struct Case {
        const char* text;
        const char* rotation;
    };
    // The reader finds ImageRotation nested in another element and trims its spaces. A trailing <,
    // a missing close tag, tagless text, a non-number, empty text and null all leave the value
    // unchanged.
    const Case cases[] = {
        {"<ImageRotation>180</ImageRotation>", "180"},
        {"<p><x/><ImageRotation> 90 </ImageRotation></p>", "90"},
        {"<ImageRotation>180</ImageRotation><", "45"},
        {"<ImageRotation>180", "45"},
        {"ImageRotation 180", "45"},
        {"<ImageRotation>ninety</ImageRotation>", "45"},
        {"", "45"},
        {nullptr, "45"},
    };
    for (const Case& c : cases) {
        CLayoutWrapper layout;
        layout.AddItem(1, 0, 0, 1, 1);
        // 45 is set first, so an untouched value can be told apart from a parsed one.
        layout.ParseItemValue(2, 0, "45");
        ReadImageRotationXml(&layout, 0, c.text);
        std::string rotation;
        layout.FormatItemValue(2, 0, &rotation);
        EXPECT_EQ(rotation, c.rotation) << (c.text ? c.text : "null");
    }
}

TEST(ManagementServerText, ViewAndProfileTreesBecomeWrappers)
{
    SoapContextWrapper wrapper;
    soap* ctx = wrapper.Context();
    ms::ViewFolder* root = ms::soap_new_ViewFolder(ctx);
    root->index = 2;
    root->name = "Öffentlich";
    root->expanded = true;
    for (int i = 0; i < 2; ++i) {
        ms::ViewFolder* sub = ms::soap_new_ViewFolder(ctx);
        sub->name = "sub" + std::to_string(i);
        sub->index = static_cast<unsigned>(i);
        root->viewFolderList.item.push_back(sub);
    }
    const auto layout = EveryTypeLayout();
    ms::View* view = ms::soap_new_View(ctx);
    // Writes the every-type layout into a server View in the same context. The wrapper reads it
    // back with eight items, since types 2 and 8 are left out.
    FillServerView(layout.get(), view, ctx);
    root->viewFolderList.item[1]->viewList.item.push_back(view);
    ms::ViewCarousel* carousel = ms::soap_new_ViewCarousel(ctx);
    // A carousel id of 0 comes out nonzero in the wrapper, as checked below.
    carousel->viewCarouselId = 0;
    carousel->referenceViewIDList.id = {3, 2};
    root->viewCarouselList.item.push_back(carousel);

    // The root holds sub-folders and a carousel but no view; the view sits in the second
    // sub-folder.
    const std::unique_ptr<CViewFolderWrapper> folder = ViewFolderToWrapper(*root);
    EXPECT_EQ(folder->GetIndex(), 2);
    EXPECT_EQ(folder->GetName(), QString::fromUtf8("Öffentlich"));
    EXPECT_TRUE(folder->IsExpanded());
    ASSERT_EQ(folder->GetSubFolderCount(), 2);
    EXPECT_EQ(folder->GetViewCount(), 0);
    ASSERT_EQ(folder->GetCarouselCount(), 1);
    EXPECT_NE(folder->GetCarousel(0)->GetId(), 0u);
    IViewFolderWrapper* second = folder->GetSubFolder(1);
    EXPECT_EQ(second->GetName(), "sub1");
    ASSERT_EQ(second->GetViewCount(), 1);
    EXPECT_EQ(second->GetView(0)->GetItemCount(), 8);
    EXPECT_EQ(second->GetView(0)->GetId(), kBigId);
    // The tree is released only after the last read through the wrappers made from it.
    ReleaseViewTree(root, ctx);

    ms::ViewProfileFolder* profiles = ms::soap_new_ViewProfileFolder(ctx);
    profiles->name = "Profile";
    ms::ViewProfileFolder* subProfiles = ms::soap_new_ViewProfileFolder(ctx);
    subProfiles->expanded = true;
    profiles->viewProfileFolderList.item.push_back(subProfiles);
    // Two profiles, with ids 0 and kBigId: the wrapper gives the first a nonzero id and keeps the
    // second.
    for (ULONG64 id : {ULONG64(0), ULONG64(kBigId)}) {
        ms::ViewProfile* profile = ms::soap_new_ViewProfile(ctx);
        profile->viewProfileId = id;
        profile->index = 9;
        profile->selected = true;
        profile->name = "Wand";
        ms::MatrixItem* entry = ms::soap_new_MatrixItem(ctx);
        entry->matrixId = kBigId;
        // The matrix id, monitor index and view id are compared below as one SMatrixItem.
        entry->monitorIndex = 63;
        entry->viewId = 11;
        profile->matrixItemList.item.push_back(entry);
        subProfiles->viewProfileList.item.push_back(profile);
    }
    const std::unique_ptr<CViewProfileFolderWrapper> profileFolder = ViewProfileFolderToWrapper(*profiles);
    EXPECT_EQ(profileFolder->GetName(), "Profile");
    ASSERT_EQ(profileFolder->GetSubFolderCount(), 1);
    IViewProfileFolderWrapper* sub = profileFolder->GetSubFolder(0);
    EXPECT_TRUE(sub->IsExpanded());
    ASSERT_EQ(sub->GetProfileCount(), 2);
    EXPECT_NE(sub->GetProfile(0)->GetId(), 0u);
    EXPECT_EQ(sub->GetProfile(1)->GetId(), kBigId);
    EXPECT_EQ(sub->GetProfile(1)->GetIndex(), 9);
    EXPECT_EQ(sub->GetProfile(1)->GetName(), "Wand");
    std::vector<SMatrixItem> items;
    sub->GetProfile(1)->GetMatrixItems(&items);
    EXPECT_EQ(items, (std::vector<SMatrixItem>{{kBigId, 63, 11}}));
    // The profile tree, built in the same context as the view tree, is released after its wrappers
    // have been read.
    ReleaseViewProfileFolderTree(profiles, ctx);
}

} // namespace
