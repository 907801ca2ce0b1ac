// The management binding's type registry, reference marking and top-level
// readers: the fixed type numbers against the binding's ids, what
// soap_putelement writes for each kind of id, objects written as graphs (as
// the agents turn replies into text) and read back, and the response readers
// with the multi-reference elements after a reply.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "agent/soap/ManagementTypeIds.h"
#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapNamespaces.h"
#include "tests/agent/soap/ElementTreeOracle.h"
#include "tests/agent/soap/SoapTestSupport.h"
#include "tests/support/TempDir.h"

namespace mg = XavoVorunManagementService;

namespace {

using xasoap::ManagementFixedTypeId;
using xasoap::ManagementTypeKind;
using xatest::WriteToText;
using xatest::WrittenElement;

// Pastes the name onto the binding's generated id prefix, so XA_ID(View) is
// SOAP_TYPE_XavoVorunManagementService_View; the tests compare against these generated constants
// and not against literal numbers.
#define XA_ID(T) SOAP_TYPE_XavoVorunManagementService_##T

// soap_putelement of `object` as the element "x" with element id 0, the
// whole send around it; the written element or "error N".
std::string PutElement(const void* object, int type, const char* tag = "x")
{
    // The || chain stops at the first step that returns nonzero, so a failed put skips
    // soap_end_send and the lambda hands back that step's code from s->error.
    return WrittenElement(WriteToText([&](soap* s) {
        if (soap_begin_send(s) || mg::soap_putelement(s, object, tag, 0, type) || soap_end_send(s))
            return s->error;
        return SOAP_OK;
    }));
}

// What the agents do to keep a management object as text: a context of its
// own in graph mode, the marking pass by type id, then the object as the
// element "SOAP" with element id -1.
std::string ObjectToText(const void* object, int type)
{
    return WriteToText([&](soap* s) {
        // Graph mode has to be set before marking: the marking pass only counts how often each
        // object is reached when the output mode asks for graphs.
        soap_set_omode(s, SOAP_XML_GRAPH);
        soap_begin(s);
        // Marking must come before the put, which reads the counts recorded here; an object
        // counted more than once is written with an id and later reached as an href.
        mg::soap_markelement(s, object, type);
        // Unlike PutElement, this writes an XML declaration with the element, as
        // KeptRepliesReadBackEqual expects.
        if (soap_begin_send(s) || mg::soap_putelement(s, object, "SOAP", -1, type) || soap_end_send(s))
            return s->error;
        return SOAP_OK;
    });
}

// The text of ObjectToText read back by xsi:type in a context of its own, in
// graph mode; the object is written again by ObjectToText while that context
// lives.
std::string TextToObjectToText(const std::string& text, int type)
{
    auto context = xasoap::NewSoapContext();
    // Input graph mode lets href references resolve to the object already read, so shared entries
    // come back as one pointer.
    soap_set_imode(context.get(), SOAP_XML_GRAPH);
    std::istringstream in(text);
    // The stream is a local; every read from it finishes before the function returns.
    context->is = &in;
    int read = 0;
    // No tag and no type are asked for, so the reader picks the type from xsi:type and reports the
    // binding id it used in `read`.
    void* object = nullptr;
    if (!soap_begin_recv(context.get()))
        object = mg::soap_getelement(context.get(), nullptr, &read);
    // A null object or a failing end of receive both give the error text; soap_end_recv is still
    // called when the object is null, and its code is the one reported.
    if (!object || soap_end_recv(context.get()))
        return "read error " + std::to_string(context->error);
    if (read != type)
        return "read as type " + std::to_string(read);
    // The object lives in `context`'s memory, so it is written before `context` is released;
    // KeptRepliesReadBackEqual compares this text with the first one byte for byte.
    return ObjectToText(object, type);
}

// ---- the fixed numbers

TEST(ManagementTypeIds, TableHoldsTheFixedNumbersOfEachKind)
{
    std::map<ManagementTypeKind, int> kinds;
    int kept = 0;
    // Each row is checked three ways: its kind is counted, its keep flag is tallied, and both
    // lookups by its fixed number must lead back to it.
    for (const ManagementFixedTypeId& row : xasoap::ManagementFixedTypeIds()) {
        ++kinds[row.kind];
        kept += row.replyStore;
        // Only Response rows may be kept as replies; a kept row of another kind makes the
        // expression true and fails.
        EXPECT_EQ(row.replyStore && row.kind != ManagementTypeKind::Response, false) << row.fixed;
        // FindManagementFixedTypeId returns a pointer into the same table, so the address must
        // equal the row's.
        EXPECT_EQ(xasoap::FindManagementFixedTypeId(row.fixed), &row);
        EXPECT_EQ(xasoap::ManagementSoapTypeOf(row.fixed), row.soapType);
    }
    // 22 + 111 + 64 = 197 rows in all, and 29 of the 64 responses are kept.
    EXPECT_EQ(kinds[ManagementTypeKind::Builtin], 22);
    EXPECT_EQ(kinds[ManagementTypeKind::Class], 111);
    EXPECT_EQ(kinds[ManagementTypeKind::Response], 64);
    EXPECT_EQ(kept, 29);

    // The named address book number must be a kept row that maps to the address book response.
    const ManagementFixedTypeId* book = xasoap::FindManagementFixedTypeId(xasoap::kManagementAddressBookTypeId);
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->replyStore);
    EXPECT_EQ(book->soapType, XA_ID(np__getServerAddressBookResponse));

    // Both ways, and the numbers that have no type of their own here.
    const struct {
        int fixed;
        int soapType;
        int back;
    } cases[] = {
        {1, XA_ID(int), 1},
        {9, XA_ID(unsignedInt), 9},
        {10, 0, 0},  // a 32-bit xsd:long: nothing holds one
        {1007, XA_ID(unsignedInt), 9},  // eventSourceId's type
        {72, XA_ID(Entity), 72},
        {792, XA_ID(Camera), 792},
        {1326, XA_ID(SystemReportActionParameter), 1326},
        {615, XA_ID(np__getServerAddressBookResponse), 615},
        {1277, XA_ID(np__getPresentServerBasicStatusResponse), 1277},
        {2, 0, 0},
        {74, 0, 0},  // EntityList: a struct the table does not name
        {-1, 0, 0},
        {100000, 0, 0},
    };
    // The reverse lookup is checked only where the forward lookup finds a type; 1007 and 9 share
    // xsd:unsignedInt, and the reverse lookup of that id gives 9, not 1007.
    for (const auto& c : cases) {
        EXPECT_EQ(xasoap::ManagementSoapTypeOf(c.fixed), c.soapType) << c.fixed;
        if (c.soapType) {
            EXPECT_EQ(xasoap::ManagementFixedIdOf(c.soapType), c.back) << c.fixed;
        }
    }
    EXPECT_EQ(xasoap::ManagementFixedIdOf(0), 0);
    // A binding id with no row, as EntityList, maps back to 0, the same as id 0.
    EXPECT_EQ(xasoap::ManagementFixedIdOf(XA_ID(EntityList)), 0);
}

// Every row's binding id names the type of that number: an object of the id
// written through the registry carries the row's XML name as xsi:type, and a
// class or response read back by that name comes back under the same id.
TEST(ManagementTypeIds, EachBindingIdNamesTheTypeOfItsNumber)
{
    int i = 7;
    char c = 'a';
    const char* text = "t";
    unsigned u = 9;
    LONG64 l = -5;
    ULONG64 ul = 5;
    std::string s = "s";
    unsigned char uc = 1;
    bool b = true;
    ULONG64* pul = &ul;
    float f = 1;
    float f16[16] = {};
    float f9[9] = {};
    double d = 2;
    float f4[4] = {};
    short sh = 3;
    unsigned short ush = 4;
    int* pi = &i;
    unsigned* pu = &u;
    // One value per built-in fixed number; rows whose type is a pointer (73, 1192, 1250) get the
    // address of a pointer, and the float array rows get the array itself.
    const std::map<int, const void*> builtins{
        {1, &i},    {3, &c},   {4, text}, {5, text}, {9, &u},     {11, &l},    {12, &ul},    {26, &s},
        {61, &uc},  {66, &b},  {73, &pul}, {98, &f}, {99, f16},   {100, f9},   {103, &d},    {109, f4},
        {540, &sh}, {541, &ush}, {1007, &u}, {1192, &pi}, {1250, &pu},
    };
    // Array rows are checked by their SOAP-ENC:arrayType length instead of xsi:type.
    const std::map<int, int> arrays{{99, 16}, {100, 9}, {109, 4}};

    // The context owns the class and response objects that the binding's instantiate function
    // creates below.
    auto context = xasoap::NewSoapContext();
    std::vector<const ManagementFixedTypeId*> rows;
    std::vector<std::string> written;
    for (const ManagementFixedTypeId& row : xasoap::ManagementFixedTypeIds()) {
        // A row without a binding id is only allowed for number 10.
        if (!row.soapType) {
            EXPECT_EQ(row.fixed, 10);
            continue;
        }
        const void* object = nullptr;
        if (row.kind == ManagementTypeKind::Builtin) {
            // Every built-in row needs a value in `builtins`; a missing one stops the test here.
            ASSERT_TRUE(builtins.count(row.fixed)) << row.fixed;
            object = builtins.at(row.fixed);
        } else {
            // Creates a default object of the row's binding id in the context; the trailing null
            // arguments leave it a single object with no type name.
            object = mg::XavoVorunManagementService_instantiate(context.get(), row.soapType, nullptr, nullptr,
                                                                nullptr);
            ASSERT_NE(object, nullptr) << row.fixed;
        }
        // `rows` and `written` stay index-aligned so each form can be matched to its row after the
        // batch conversion.
        rows.push_back(&row);
        written.push_back(PutElement(object, row.soapType));
    }
    const std::vector<std::string> forms = xatest::ElementTreeForms(written);
    ASSERT_EQ(forms.size(), rows.size());
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const ManagementFixedTypeId& row = *rows[n];
        SCOPED_TRACE(std::to_string(row.fixed) + " " + std::string(row.xmlName) + ": " + written[n]);
        // A form starts as tag{attributes}(children, so cutting after the first '}' keeps the tag
        // and attributes; "x{xsi:type=Camera}(id=5" becomes "x{xsi:type=Camera}".
        const std::string start = forms[n].substr(0, forms[n].find('}') + 1);  // the tag and attributes
        if (arrays.count(row.fixed)) {
            EXPECT_NE(start.find("SOAP-ENC:arrayType=xsd:float[" + std::to_string(arrays.at(row.fixed)) + "]"),
                      std::string::npos) << forms[n];
            continue;
        }
        const std::string attribute = "xsi:type=" + std::string(row.xmlName);
        // The attribute is either followed by a comma, when more attributes come, or is the last
        // one before the closing brace.
        EXPECT_TRUE(start.find(attribute + ",") != std::string::npos || start.find(attribute + "}") != std::string::npos)
            << forms[n];
        // Built-ins are only checked for their written xsi:type, not read back.
        if (row.kind == ManagementTypeKind::Builtin)
            continue;
        const auto read = xatest::ReadBodyElement("management", written[n], false);
        EXPECT_EQ(read->rc, SOAP_OK);
        EXPECT_EQ(read->element.type, row.soapType);
        // Only class rows check the reverse lookup; responses check just the read id.
        if (row.kind == ManagementTypeKind::Class) {
            EXPECT_EQ(xasoap::ManagementFixedIdOf(read->element.type), row.fixed);
        }
    }
}

// ---- put functions and the registry

TEST(ManagementRegistry, PutOfAClassWritesItsTypeNameWithoutATag)
{
    mg::View view;
    view.soap_default(nullptr);
    view.index = 2;
    // soap_put writes the object as a whole element; with a null tag it takes the type's own name
    // as the tag.
    const auto put = [&](const char* tag) {
        return WrittenElement(WriteToText([&](soap* s) { return view.soap_put(s, tag, nullptr); }));
    };
    const std::vector<std::string> forms = xatest::ElementTreeForms({put(nullptr), put("x")});
    ASSERT_EQ(forms.size(), 2u);
    // rfind(prefix, 0) == 0 is a starts-with test: the null tag gives "View", the given tag gives
    // "x", and neither carries an xsi:type.
    EXPECT_EQ(forms[0].rfind("View(index=2 ", 0), 0u) << forms[0];
    EXPECT_EQ(forms[1].rfind("x(index=2 ", 0), 0u) << forms[1];
}

// One case per kind of registry entry, and ids without one.
TEST(ManagementRegistry, PutElementWritesEachKindOfIdAndNothingForOthers)
{
    mg::View view;
    view.soap_default(nullptr);
    mg::Camera camera;
    camera.soap_default(nullptr);
    camera.id = 5;
    // The camera is held through its base pointer, so the pointer case still writes the derived
    // type.
    mg::Entity* entity = &camera;
    mg::EntityList entities;
    entities.item = {entity};
    mg::np__getDeviceList request;
    mg::soap_default_np__getDeviceList(nullptr, &request);
    request.sessionId = 3;
    mg::np__getServerAddressBookResponse response;
    mg::soap_default_np__getServerAddressBookResponse(nullptr, &response);
    mg::np__getServerAddressBookResponse* responsePointer = &response;
    const int number = -42;
    const std::string text = "a&b";
    // An empty list: vector ids have no put entry, so nothing is written, as for an unknown id and
    // id 0.
    std::vector<mg::ViewItem*> list;

    const struct {
        const char* name;
        const void* object;
        int type;
        // A non-empty form is matched only as a prefix of the written element's form.
        std::string form;  // "": nothing written
    } cases[] = {
        {"root class", &view, XA_ID(View), "x{xsi:type=View}(index=0 viewId=0 name selected=false viewItemList)"},
        {"derived class under its base", &camera, XA_ID(Entity), "x{xsi:type=Camera}("},
        {"struct", &entities, XA_ID(EntityList), "x{xsi:type=EntityList}(item{xsi:type=Camera}("},
        {"pointer", &entity, XA_ID(PointerToEntity), "x{xsi:type=Camera}("},
        {"request", &request, XA_ID(np__getDeviceList), "x{xsi:type=np:getDeviceList}(sessionId=3 "},
        {"response", &response, XA_ID(np__getServerAddressBookResponse),
         "x{xsi:type=np:getServerAddressBookResponse}"},
        {"pointer to a response", &responsePointer, XA_ID(PointerTonp__getServerAddressBookResponse),
         "x{xsi:type=np:getServerAddressBookResponse}"},
        {"built-in int", &number, XA_ID(int), "x{xsi:type=xsd:int}=-42"},
        {"char text", text.c_str(), XA_ID(string), "x{xsi:type=xsd:string}=a&b"},
        {"std::string", &text, XA_ID(std__string), "x{xsi:type=xsd:string}=a&b"},
        {"list", &list, XA_ID(std__vectorTemplateOfPointerToViewItem), ""},
        {"unknown id", &view, 12345, ""},
        {"no id", &view, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string written = PutElement(c.object, c.type);
        if (c.form.empty()) {
            // An id the registry does not handle writes no text at all, and the put still reports
            // success.
            EXPECT_EQ(written, "");
            continue;
        }
        const std::vector<std::string> forms = xatest::ElementTreeForms({written});
        ASSERT_EQ(forms.size(), 1u);
        EXPECT_EQ(forms[0].rfind(c.form, 0), 0u) << forms[0];
    }
}

// xsd:boolean texts: the two names and the numbers 0 and 1.
TEST(ManagementRegistry, BooleanTexts)
{
    const struct {
        const char* text;
        int rc;
        bool value;
    } cases[] = {
        {"true", SOAP_OK, true}, {"1", SOAP_OK, true},     {" 1", SOAP_OK, true},   {"false", SOAP_OK, false},
        {"0", SOAP_OK, false},   {"2", SOAP_TYPE, false},  {"-1", SOAP_TYPE, false}, {"True", SOAP_TYPE, false},
        {"yes", SOAP_TYPE, false}, {"TRUE", SOAP_TYPE, false}, {"1x", SOAP_TYPE, false},
    };
    auto context = xasoap::NewSoapContext();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The error is cleared before each text so a failure left by an earlier case does not
        // carry into the next one.
        context->error = SOAP_OK;
        // Starting from the opposite value tells a written result apart from an untouched one.
        bool value = !c.value;
        EXPECT_EQ(mg::soap_s2bool(context.get(), c.text, &value), c.rc);
        EXPECT_EQ(value, c.rc == SOAP_OK ? c.value : !c.value);  // unchanged on failure
    }
    // The empty text fails too (gSOAP's code for it is SOAP_EMPTY).
    bool value = true;
    // Nothing is written on the empty text either, so `value` stays true.
    EXPECT_NE(mg::soap_s2bool(context.get(), "", &value), SOAP_OK);
    EXPECT_TRUE(value);
}

// ---- graph mode: object to text and back

TEST(ManagementRegistry, GraphModeWritesAnObjectReachedTwiceOnceWithAnId)
{
    mg::View view;
    view.soap_default(nullptr);
    view.name = "lobby";
    mg::SingleStreamViewItem shared;
    shared.soap_default(nullptr);
    shared.row = 4;
    mg::ViewItem single;
    single.soap_default(nullptr);
    single.row = 9;
    // The same SingleStreamViewItem is at positions 0 and 2, so the marking pass counts it twice;
    // the plain ViewItem is reached once.
    view.viewItemList.item = {&shared, &single, &shared};

    const std::string text = ObjectToText(&view, XA_ID(View));
    const std::vector<std::string> forms = xatest::ElementTreeForms({WrittenElement(text)});
    ASSERT_EQ(forms.size(), 1u);
    const std::string& form = forms[0];
    EXPECT_EQ(form.rfind("SOAP{xsi:type=View}(index=0 viewId=0 name=lobby selected=false viewItemList(", 0), 0u)
        << form;
    // item{id=_1,xsi:type=SingleStreamViewItem}(row=4 ...) item(row=9 ...) item{href=#_1}
    const std::size_t first = form.find("item{id=_");
    ASSERT_NE(first, std::string::npos) << form;
    // The 9 characters of "item{id=_" are skipped and the id runs to the next ',' or '}'; for
    // "item{id=_1,xsi:type=..." this gives "1".
    const std::string id = form.substr(first + 9, form.find_first_of(",}", first) - first - 9);
    EXPECT_NE(form.find("xsi:type=SingleStreamViewItem}(row=4", first), std::string::npos) << form;
    EXPECT_NE(form.find(" item(row=9"), std::string::npos) << form;  // a root class in its own list
    EXPECT_NE(form.find("item{href=#_" + id + "}"), std::string::npos) << form;
    // Searching from one past the first id proves no other object got an id.
    EXPECT_EQ(form.find("{id=_", first + 10), std::string::npos) << form;

    // Read back in graph mode (without it gSOAP 2.8.124 reads a reference back
    // to an earlier list entry as an empty object): one object again.
    auto context = xasoap::NewSoapContext();
    soap_set_imode(context.get(), SOAP_XML_GRAPH);
    std::istringstream in(text);
    context->is = &in;
    int type = 0;
    ASSERT_EQ(soap_begin_recv(context.get()), SOAP_OK);
    // The root is read by xsi:type as in TextToObjectToText, and `type` receives the binding id.
    const auto* back = static_cast<const mg::View*>(mg::soap_getelement(context.get(), nullptr, &type));
    ASSERT_EQ(soap_end_recv(context.get()), SOAP_OK);
    ASSERT_EQ(type, XA_ID(View));
    ASSERT_EQ(back->viewItemList.item.size(), 3u);
    // Both entries must be one pointer after reading, not two copies.
    EXPECT_EQ(back->viewItemList.item[0], back->viewItemList.item[2]);
    for (const std::size_t n : {0u, 2u}) {
        ASSERT_NE(back->viewItemList.item[n], nullptr) << n;
        EXPECT_EQ(back->viewItemList.item[n]->row, 4) << n;
        // The derived type survives the list of base pointers.
        EXPECT_EQ(back->viewItemList.item[n]->soap_type(), XA_ID(SingleStreamViewItem)) << n;
    }
    EXPECT_EQ(back->viewItemList.item[1]->row, 9);
}

TEST(ManagementRegistry, MarkingTwiceOrAPlainTreeWritesNoReferences)
{
    mg::View view;
    view.soap_default(nullptr);
    mg::ViewItem item;
    item.soap_default(nullptr);
    view.viewItemList.item = {&item};
    // Reached once: no id.
    EXPECT_EQ(ObjectToText(&view, XA_ID(View)).find("id=\"_"), std::string::npos);
    // Marking twice in one context counts every object it reaches twice.
    const std::string twice = WriteToText([&](soap* s) {
        soap_set_omode(s, SOAP_XML_GRAPH);
        soap_begin(s);
        mg::soap_markelement(s, &view, XA_ID(View));
        mg::soap_markelement(s, &view, XA_ID(View));
        if (soap_begin_send(s) || mg::soap_putelement(s, &view, "SOAP", -1, XA_ID(View)) || soap_end_send(s))
            return s->error;
        return SOAP_OK;
    });
    // The item is the only object reached twice, so it gets the first id.
    EXPECT_NE(twice.find("<item id=\"_1\">"), std::string::npos) << twice;
    // A list or a number marks nothing.
    const int number = 3;
    // Marking the list or an int records nothing for the view or its item, so the later put writes
    // no ids.
    const std::string nothing = WriteToText([&](soap* s) {
        soap_set_omode(s, SOAP_XML_GRAPH);
        soap_begin(s);
        mg::soap_markelement(s, &view.viewItemList.item, XA_ID(std__vectorTemplateOfPointerToViewItem));
        mg::soap_markelement(s, &number, XA_ID(int));
        if (soap_begin_send(s) || mg::soap_putelement(s, &view, "SOAP", -1, XA_ID(View)) || soap_end_send(s))
            return s->error;
        return SOAP_OK;
    });
    EXPECT_EQ(nothing.find("id=\""), std::string::npos) << nothing;
    // A request is written as a plain tree: the same object twice, in full.
    view.viewItemList.item = {&item, &item};
    // PutElement neither sets graph mode nor marks, so the item reached twice is written twice
    // with no id or href.
    const std::string tree = PutElement(&view, XA_ID(View));
    EXPECT_EQ(tree.find("id=\""), std::string::npos) << tree;
    EXPECT_EQ(tree.find("href="), std::string::npos) << tree;
}

// The replies the agents keep as text: element "SOAP" typed with the response
// name, read back into an equal object.
TEST(ManagementRegistry, KeptRepliesReadBackEqual)
{
    // The context owns every object made with soap_new below.
    auto context = xasoap::NewSoapContext();
    auto* servers = mg::soap_new_np__getServerListResponse(context.get());
    auto* recording = mg::soap_new_RecordingServer(context.get());
    recording->id = 785001;
    recording->name = "east <1>";
    recording->totalVolumeSize = 1ull << 40;
    auto* manage = mg::soap_new_ManageServer(context.get());
    manage->id = 633;
    ULONG64 parent = 7;
    manage->parentId = &parent;
    // The recording server is listed twice, so its graph text has one id and one href.
    servers->serverList.item = {recording, manage, recording};
    // One default entry in failList, so an empty entry must also survive the round trip.
    servers->failList.item.resize(1);

    auto* book = mg::soap_new_np__getServerAddressBookResponse(context.get());
    book->serverAddressBook = mg::soap_new_ServerAddressBook(context.get());
    // Two default entries, each then given only some fields, so defaults and set values both go
    // through the round trip.
    book->serverAddressBook->item.resize(2);
    book->serverAddressBook->item[0].name = "site a";
    book->serverAddressBook->item[0].wanPort = 80;
    book->serverAddressBook->item[1].enable = false;
    book->serverAddressBook->item[1].oemString = "oem";

    const struct {
        const void* object;
        int fixed;
        const char* name;
    } cases[] = {
        {servers, 1111, "np:getServerListResponse"},
        {book, xasoap::kManagementAddressBookTypeId, "np:getServerAddressBookResponse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixed number is turned into the binding id the agents use for that reply.
        const int type = xasoap::ManagementSoapTypeOf(c.fixed);
        const std::string text = ObjectToText(c.object, type);
        EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text;
        const std::vector<std::string> forms = xatest::ElementTreeForms({WrittenElement(text)});
        ASSERT_EQ(forms.size(), 1u);
        EXPECT_EQ(forms[0].rfind(std::string("SOAP{xsi:type=") + c.name + "}(", 0), 0u) << forms[0];
        // Reading the text back and writing it again must give exactly the same text.
        EXPECT_EQ(TextToObjectToText(text, type), text);
    }
}

// ---- top-level readers

struct TopLevelRead {
    // Owns the memory the reader allocates, so `response`'s pointers stay valid as long as this
    // object lives.
    xasoap::SoapContextPtr context = xasoap::NewSoapContext();
    mg::np__getViewTreeResponse response;
    // Whether the response reader returned non-null; `error` is the context's code after the whole
    // sequence.
    bool returned = false;
    int error = 0;
};

// Reads the body of `envelope` with the reader of np:getViewTreeResponse as a
// call stub does: response set to its defaults, the element's name as tag.
std::unique_ptr<TopLevelRead> ReadViewTree(const std::string& envelope, int mode = 0)
{
    auto read = std::make_unique<TopLevelRead>();
    soap* s = read->context.get();
    // Mode 0 leaves the default input mode; callers pass other flags to change how the body is
    // read.
    soap_set_imode(s, mode);
    // The response starts from its defaults, as a call stub sets it before reading.
    mg::soap_default_np__getViewTreeResponse(s, &read->response);
    std::istringstream in(envelope);
    s->is = &in;
    // Each step runs only if the one before it succeeded, and the reader gets the element's
    // qualified name as its tag.
    if (!soap_begin_recv(s) && !soap_envelope_begin_in(s) && !soap_recv_header(s) && !soap_body_begin_in(s))
        read->returned = mg::soap_get_np__getViewTreeResponse(s, &read->response, "np:getViewTreeResponse", "")
                         != nullptr;
    // The body and envelope are closed only after a successful read; a failure leaves its code in
    // the context for `error`.
    if (read->returned && !soap_body_end_in(s) && !soap_envelope_end_in(s))
        soap_end_recv(s);
    read->error = s->error;
    return read;
}

// Builds a SOAP 1.2 envelope with the np prefix bound to the management namespace, for comparison
// with SOAP 1.1 behaviour.
std::string Envelope12(const std::string& body)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:np=\"")
        + xasoap::NpNamespace() + "\"><env:Body>" + body + "</env:Body></env:Envelope>";
}

TEST(ManagementTopLevelReader, BindsMultiReferenceElementsAfterTheResponse)
{
    // The folder's view list holds two hrefs to the same id, v1.
    const std::string folder = "<viewFolder><index>3</index><name>root</name><expanded>true</expanded>"
                               "<viewFolderList/><viewList><item href=\"#v1\"/><item href=\"#v1\"/></viewList>"
                               "<viewCarouselList/></viewFolder>";
    // The multi-reference element carrying id v1, placed after the response in the body.
    const std::string view = "<View id=\"v1\" xsi:type=\"View\"><index>8</index><viewId>9</viewId>"
                             "<name>shared</name><selected>false</selected><viewItemList/></View>";

    {
        SCOPED_TRACE("only the response");
        const auto read = ReadViewTree(xatest::SoapEnvelope(
            "<np:getViewTreeResponse><viewFolder><index>3</index><name>root</name></viewFolder>"
            "</np:getViewTreeResponse>"));
        EXPECT_TRUE(read->returned);
        EXPECT_EQ(read->error, SOAP_OK);
        ASSERT_NE(read->response.viewFolder, nullptr);
        EXPECT_EQ(read->response.viewFolder->index, 3u);
    }
    {
        SCOPED_TRACE("SOAP 1.1 with a multi-reference element");
        const auto read = ReadViewTree(
            xatest::SoapEnvelope("<np:getViewTreeResponse>" + folder + "</np:getViewTreeResponse>" + view));
        EXPECT_TRUE(read->returned);
        EXPECT_EQ(read->error, SOAP_OK);
        ASSERT_NE(read->response.viewFolder, nullptr);
        const auto& views = read->response.viewFolder->viewList.item;
        ASSERT_EQ(views.size(), 2u);
        ASSERT_NE(views[0], nullptr);
        // Both hrefs resolve to the one View read from the element after the response.
        EXPECT_EQ(views[0], views[1]);
        EXPECT_EQ(views[0]->name, "shared");
        EXPECT_EQ(views[0]->viewId, 9u);
    }
    {
        SCOPED_TRACE("another body element");
        // A body holding a different response: the reader rejects the tag and returns null.
        const auto read = ReadViewTree(xatest::SoapEnvelope("<np:getViewLayoutListResponse/>"));
        EXPECT_FALSE(read->returned);
        EXPECT_EQ(read->error, SOAP_TAG_MISMATCH);
    }
}

TEST(ManagementTopLevelReader, AnUnknownElementAfterTheResponseFailsWithTheResponseFilled)
{
    const std::string response = "<np:getViewTreeResponse><viewFolder><index>3</index><name>root</name>"
                                 "</viewFolder></np:getViewTreeResponse>";
    // Two kinds of trailing elements: an unknown one in the np namespace and an unqualified one.
    for (const char* after : {"<np:unknownElement>1</np:unknownElement>", "<other/>"}) {
        SCOPED_TRACE(after);
        const auto read = ReadViewTree(xatest::SoapEnvelope(response + after));
        EXPECT_FALSE(read->returned);
        EXPECT_EQ(read->error, SOAP_TAG_MISMATCH);
        // The response was already filled when the trailing element failed, so its values are kept
        // despite the null return.
        ASSERT_NE(read->response.viewFolder, nullptr);
        EXPECT_EQ(read->response.viewFolder->index, 3u);
        EXPECT_EQ(read->response.viewFolder->name, "root");
    }
}

TEST(ManagementTopLevelReader, Soap12ReadsNothingAfterTheResponse)
{
    const std::string response = "<np:getViewTreeResponse><viewFolder><index>3</index><viewList>"
                                 "<item href=\"#v1\"/></viewList></viewFolder></np:getViewTreeResponse>";
    // The same unknown trailing element that fails under SOAP 1.1 is left unread here, and the
    // reader returns the response.
    const auto read = ReadViewTree(Envelope12(response + "<np:unknownElement/>"));
    EXPECT_TRUE(read->returned);
    ASSERT_NE(read->response.viewFolder, nullptr);
    EXPECT_EQ(read->response.viewFolder->index, 3u);
}

// ---- the tool

TEST(ManagementTypeIds, ToolPrintsTheXmlNameOfANumber)
{
    const struct {
        const char* arguments;
        int exitCode;
        const char* output;  // the output, or its start for an error
    } cases[] = {
        {"typeid management 1", 0, "xsd:int\n"},
        {"typeid management 31", 0, "BIT32-ID-Name-PairItem\n"},
        {"typeid management 792", 0, "Camera\n"},
        {"typeid management 615", 0, "np:getServerAddressBookResponse\n"},
        {"typeid management 1007", 0, "xsd:unsignedInt\n"},
        {"typeid management 2", 1, "xasoap: management has no fixed type number 2"},
        {"typeid management 12x", 2, "xasoap: 12x is not a type number"},
        {"typeid management -1", 2, "xasoap: -1 is not a type number"},
        {"typeid recording 1", 2, "usage:"},
        {"typeid management", 2, "usage:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string output;
        // stderr is merged into the captured output so error messages can be matched too; the exit
        // codes are 0 for a found number, 1 for a valid number without a row, 2 for bad input or
        // usage.
        const int exitCode = xatest::RunCommand(std::string(XA_SOAP_TOOL " ") + c.arguments + " 2>&1", &output);
        EXPECT_EQ(exitCode, c.exitCode);
        // Like the other prefix checks, success lines are matched in full with their newline and
        // error lines only by their start.
        EXPECT_EQ(output.rfind(c.output, 0), 0u) << output;
    }
}

} // namespace
