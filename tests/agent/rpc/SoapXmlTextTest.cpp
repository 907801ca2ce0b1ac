// Schema objects as standalone XML text and back: equal objects of the same
// classes, a text Python's ElementTree reads, and null for text that holds
// nothing or another type.
#include <gtest/gtest.h>

#include <sstream>

#include "agent/rpc/SoapContextWrapper.h"
#include "agent/rpc/SoapXmlText.h"
#include "agent/soap/ManagementTypeIds.h"
#include "agent/soap/SoapBindings.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/Python.h"

namespace {

namespace ms = XavoVorunManagementService;
using xaagent::SoapObjectFromXmlText;
using xaagent::SoapObjectToXmlText;

// The fixed number files use for a binding type.
int Fixed(int soapType)
{
    // Maps a binding's generated type number to the fixed number; a zero result fails the current
    // check, with the binding type in the message, but is still returned.
    const int fixed = xasoap::ManagementFixedIdOf(soapType);
    EXPECT_NE(fixed, 0) << soapType;
    return fixed;
}

// Worked out once when the program starts and shared by all three tests.
const int kView = Fixed(SOAP_TYPE_XavoVorunManagementService_View);

// Fills the caller's book and returns a response that only points at it, so the book must outlive
// the response and every text made from it.
ms::np__getServerAddressBookResponse AddressBook(ms::ServerAddressBook& book)
{
    // Umlauts and Japanese beside plain ASCII check that UTF-8 names survive both writing and
    // reading.
    const char* names[] = {"Zentrale Ü", "東京 サーバ", "plain"};
    for (unsigned i = 0; i < 3; ++i) {
        ms::ServerAddressBookItem item;
        item.oemString = "oem" + std::to_string(i);
        item.enable = i != 1;
        item.wanAddress = "203.0.113." + std::to_string(i);
        item.wanPort = 80 + i;
        item.lanAddress = "10.0.0." + std::to_string(i);
        // Counts down from the largest 32-bit unsigned value: items 0, 1 and 2 get 4294967295,
        // 4294967294 and 4294967293.
        item.lanPort = 4294967295u - i;
        // Holds all three characters XML must escape; Python's reading at 288 shows they come back
        // unescaped.
        item.account = "ad<m>&in";
        item.password = "pässword";
        item.secondPassword = "";
        item.name = names[i];
        book.item.push_back(item);
    }
    ms::np__getServerAddressBookResponse response;
    response.serverAddressBook = &book;
    return response;
}

// A view with one item of every view-item class, numbers at their edges.
ms::View FullView(std::vector<std::unique_ptr<ms::ViewItem>>& items)
{
    // Sets the fields every item shares from n and gives ownership to items. For n = 3: row 3, col
    // -3, orderNumber 30, isVideoPopupable false.
    auto add = [&](ms::ViewItem* item, int n) {
        item->row = n;
        item->col = -n;
        item->orderNumber = n * 10;
        item->isVideoPopupable = n % 2 == 0;
        items.emplace_back(item);
    };
    // The add order fixes the indexes later tests use: 1 is the single-stream item, 7 the custom
    // item.
    add(new ms::ViewItem, 1);
    auto* single = new ms::SingleStreamViewItem;
    single->src.id.server = 0x8000000000000000ull;
    single->src.id.device = 0xFFFFFFFFFFFFFFFFull;
    single->digitalPTZ.z = 0.125;
    single->currentQuadCellIndex = 3;
    single->positionPanView[2] = 1.5f;
    add(single, 2);
    auto* node = new ms::MetadataNodeViewItem;
    node->nodeId.server = 0x8000000000000001ull;
    add(node, 3);
    auto* carousel = new ms::CarouselViewItem;
    carousel->carouselId = 0xFFFFFFFFFFFFFFFEull;
    add(carousel, 4);
    auto* pano = new ms::PanoViewItem;
    pano->panoramaId = 0x9000000000000000ull;
    pano->dEyeRotateH = -12.75;
    add(pano, 5);
    auto* emap = new ms::EMapViewItem;
    emap->eMapIndicatorId = 0x8000000000000002ull;
    add(emap, 6);
    auto* io = new ms::IOViewItem;
    io->ioDeviceId.device = 0xA000000000000000ull;
    add(io, 7);
    auto* custom = new ms::CustomViewItem;
    custom->itemType = "Webseite ä";
    // The already escaped &amp; must come back as those literal characters, not as a bare
    // ampersand, as 332 checks.
    custom->parameterXMLString = const_cast<char*>("<url>http://example.invalid/?a=1&amp;b=2</url>");
    add(custom, 8);

    ms::View view;
    view.index = 4294967295u;
    view.viewId = 0xFFFFFFFFFFFFFFFFull;
    view.name = "Ansicht 監視 ü";
    view.selected = true;
    for (auto& item : items)
        view.viewItemList.item.push_back(item.get());
    return view;
}

// A failed write fails the check but still returns the string, which may then be empty.
std::string ToText(int type, const void* object)
{
    std::string text;
    EXPECT_TRUE(SoapObjectToXmlText(type, object, text));
    return text;
}

TEST(SoapXmlText, AddressBookRoundTripsAndPythonReadsIt)
{
    ms::ServerAddressBook book;
    const auto response = AddressBook(book);
    const std::string text = ToText(xasoap::kManagementAddressBookTypeId, &response);

    // Prints the root tag with its xsi:type, then one line per item: name, lanPort and account.
    const auto lines = xatest::AskPython(R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
xsi = '{http://www.w3.org/2001/XMLSchema-instance}type'
print(root.tag, root.get(xsi))
for item in root.iter('item'):
    print(item.find('name').text, item.find('lanPort').text, item.find('account').text)
)", text);
    // One header line plus one line for each of the three items.
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], "SOAP np:getServerAddressBookResponse");
    EXPECT_EQ(lines[1], "Zentrale Ü 4294967295 ad<m>&in");
    EXPECT_EQ(lines[2], "東京 サーバ 4294967294 ad<m>&in");
    // The first xmlns:np declaration must not come before the root SOAP element: its position in
    // the whole text equals its position counted from that element.
    EXPECT_EQ(text.find("xmlns:np="), text.find("<SOAP") + text.substr(text.find("<SOAP")).find("xmlns:np="));

    xaagent::SoapContextWrapper wrapper;
    void* out = nullptr;
    // The objects read belong to the wrapper's context; out stays null if nothing is read.
    SoapObjectFromXmlText(wrapper.soapCtx, xasoap::kManagementAddressBookTypeId, &out, text);
    ASSERT_TRUE(out);
    const auto* read = static_cast<const ms::np__getServerAddressBookResponse*>(out);
    ASSERT_TRUE(read->serverAddressBook);
    ASSERT_EQ(read->serverAddressBook->item.size(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        const auto& a = book.item[i];
        const auto& b = read->serverAddressBook->item[i];
        // std::tie compares all ten fields in one expectation, and a failure prints both tuples.
        EXPECT_EQ(std::tie(a.oemString, a.enable, a.wanAddress, a.wanPort, a.lanAddress, a.lanPort, a.account,
                           a.password, a.secondPassword, a.name),
                  std::tie(b.oemString, b.enable, b.wanAddress, b.wanPort, b.lanAddress, b.lanPort, b.account,
                           b.password, b.secondPassword, b.name));
    }
    // Writing what was read gives byte-equal text, so every member that was written also came
    // back.
    EXPECT_EQ(ToText(xasoap::kManagementAddressBookTypeId, read), text);
}

TEST(SoapXmlText, ViewWithEveryItemClassRoundTrips)
{
    std::vector<std::unique_ptr<ms::ViewItem>> items;
    const ms::View view = FullView(items);
    const std::string text = ToText(kView, &view);

    xaagent::SoapContextWrapper wrapper;
    void* out = nullptr;
    SoapObjectFromXmlText(wrapper.soapCtx, kView, &out, text);
    ASSERT_TRUE(out) << text;
    const auto* read = static_cast<const ms::View*>(out);
    EXPECT_EQ(read->viewId, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(read->name, "Ansicht 監視 ü");
    ASSERT_EQ(read->viewItemList.item.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        ASSERT_TRUE(read->viewItemList.item[i]);
        // Equal type numbers show that reading built each derived class, not just the base
        // ViewItem.
        EXPECT_EQ(read->viewItemList.item[i]->soap_type(), items[i]->soap_type()) << i;
    }
    const auto* single = static_cast<const ms::SingleStreamViewItem*>(read->viewItemList.item[1]);
    EXPECT_EQ(single->src.id.device, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(single->currentQuadCellIndex, 3u);
    const auto* custom = static_cast<const ms::CustomViewItem*>(read->viewItemList.item[7]);
    EXPECT_STREQ(custom->parameterXMLString, "<url>http://example.invalid/?a=1&amp;b=2</url>");
    // Every member: what was read writes the same text again.
    EXPECT_EQ(ToText(kView, read), text);

    const auto lines = xatest::AskPython(R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
xsi = '{http://www.w3.org/2001/XMLSchema-instance}type'
print(root.tag, root.get(xsi), root.find('viewId').text)
print(' '.join(i.get(xsi) or '-' for i in root.find('viewItemList').findall('item')))
)", text);
    ASSERT_EQ(lines.size(), 2u);
    // 18446744073709551615 is 2^64 - 1, the viewId written as a decimal number.
    EXPECT_EQ(lines[0], "SOAP View 18446744073709551615");
    // A root class in its own list carries no type.
    EXPECT_EQ(lines[1], "- SingleStreamViewItem MetadataNodeViewItem CarouselViewItem PanoViewItem "
                        "EMapViewItem IOViewItem CustomViewItem");
}

TEST(SoapXmlText, NothingOrAnotherTypeGivesNull)
{
    std::vector<std::unique_ptr<ms::ViewItem>> items;
    const ms::View view = FullView(items);
    const std::string viewText = ToText(kView, &view);
    // Written under the derived item's own number, for the case that asks for it as its base.
    const std::string singleText = ToText(Fixed(SOAP_TYPE_XavoVorunManagementService_SingleStreamViewItem),
                                          items[1].get());
    const int viewItem = Fixed(SOAP_TYPE_XavoVorunManagementService_ViewItem);
    const int folder = Fixed(SOAP_TYPE_XavoVorunManagementService_ViewFolder);

    // found: out ends up non-null. logged: the progress capture saw text. Text that is empty or
    // not valid XML gives null without a log line; well-formed text of another type gives null and
    // a log line.
    const struct {
        const char* name;
        int type;
        std::string text;
        bool found;
        bool logged;
    } cases[] = {
        {"empty", kView, "", false, false},
        {"blanks", kView, "  \n ", false, false},
        {"declaration only", kView, "<?xml version=\"1.0\"?>", false, false},
        {"not XML", kView, "not xml at all", false, false},
        {"cut short", kView, viewText.substr(0, viewText.size() / 2), false, false},
        {"a view asked as a folder", folder, viewText, false, true},
        {"a view asked as the address book", xasoap::kManagementAddressBookTypeId, viewText, false, true},
        {"a number of no type", 0, viewText, false, true},
        {"a derived item asked as its base", viewItem, singleText, true, false},
        {"a view asked as a view", kView, viewText, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xatest::ProgressCapture progress;
        // Each case gets a fresh context and capture, so nothing read or logged carries over to
        // the next case.
        xaagent::SoapContextWrapper wrapper;
        std::istringstream callerStream("caller's");
        // The caller's own stream and strict input mode are set first, so 390 and 391 can show
        // both are put back after reading from the given text.
        wrapper.soapCtx->is = &callerStream;
        soap_set_imode(wrapper.soapCtx, SOAP_XML_STRICT);
        const soap_mode mode = wrapper.soapCtx->imode;
        // out starts non-null, so a case expecting null proves the call clears it.
        void* out = &wrapper;
        SoapObjectFromXmlText(wrapper.soapCtx, c.type, &out, c.text);
        EXPECT_EQ(out != nullptr, c.found);
        EXPECT_EQ(!progress.Text().empty(), c.logged) << progress.Text();
        EXPECT_EQ(wrapper.soapCtx->is, &callerStream);
        EXPECT_EQ(wrapper.soapCtx->imode, mode);
    }
    void* out = nullptr;
    // Without a context nothing is read and out is left null.
    SoapObjectFromXmlText(nullptr, kView, &out, viewText);
    EXPECT_FALSE(out);
    std::string unchanged = "kept";
    // A failed write, for type 0 or a null object, leaves the output string as it was.
    EXPECT_FALSE(SoapObjectToXmlText(0, &view, unchanged));
    EXPECT_FALSE(SoapObjectToXmlText(kView, nullptr, unchanged));
    EXPECT_EQ(unchanged, "kept");
}

} // namespace
