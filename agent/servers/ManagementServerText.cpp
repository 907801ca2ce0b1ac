/*
 * Converts view data between the management service's SOAP records (View, its ViewItem classes,
 * ViewCarousel, view folders and view profiles) and the station's layout, carousel, folder and
 * profile wrappers, and turns layouts and carousels into tagged XML text and back. Reading goes
 * through ViewToLayout, which hands each record to AddLayoutItem; the record's run-time soap type
 * picks the layout item type and the fields to copy. Writing goes through FillServerView, which
 * builds each record with NewServerViewItem in the caller's soap context and then adds the common
 * fields with FillCommonPart. Image rotation and the parameters of custom items travel as small
 * XML texts kept in the records' string fields. Those texts are read through ReadParameterText, so
 * a broken text sets nothing.
 */
#include "agent/servers/ManagementServerText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include <stdsoap2.h>

#include "agent/rpc/SoapContextWrapper.h"
#include "agent/rpc/SoapTreeRelease.h"
#include "agent/rpc/SoapXmlText.h"
#include "agent/soap/SoapBindings.h"
#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/ViewCarouselInfo.h"
#include "agent/wrappers/ViewFolderWrapper.h"
#include "agent/wrappers/ViewProfileWrapper.h"
#include "agent/wrappers/XmlForm.h"

namespace ms = XavoVorunManagementService;

namespace xaagent {

namespace {

// Layout item types and the item value selectors of the layout wrapper.
enum ItemType {
    kPlainItem = 0,
    kCameraItem = 1,
    kPanoramaItem = 3,
    kEMapItem = 4,
    kIODeviceItem = 5,
    kMetadataNodeItem = 6,
    kBookmarkItem = 7,
    kMobileDevicesItem = 9,
};
// Selectors passed to ParseItemValue and FormatItemValue to pick which item value is read or
// written as text.
enum ValueSelector { kBookmarkId = 0, kBookmarkZoom = 1, kImageRotation = 2 };

// The item classes of a one-item text, searched in this order; the first
// found names the class. A text of the whole View matches none of them.
enum class TextClass { kView, kSingleStream, kPano, kEMap, kIO, kMetadataNode, kCustom, kPlain };
struct ClassPattern {
    const char* pattern;
    TextClass textClass;
};
// The first pattern found in the text wins, so table order decides and the position in the text
// does not. A text holding both "<EMapViewItem " and "<SingleStreamViewItem " is read as
// kSingleStream. The trailing blank means a tag counts only when a space follows its name.
constexpr ClassPattern kClassPatterns[] = {
    {"<SingleStreamViewItem ", TextClass::kSingleStream},
    {"<PanoViewItem ", TextClass::kPano},
    {"<EMapViewItem ", TextClass::kEMap},
    {"<IOViewItem ", TextClass::kIO},
    {"<MetadataNodeViewItem ", TextClass::kMetadataNode},
    {"<CustomViewItem ", TextClass::kCustom},
    {"<ViewItem ", TextClass::kPlain},
};

// A linear substring scan of the whole text. Empty text, or text with none of the patterns, gives
// kView.
TextClass ClassOfText(const std::string& text)
{
    for (const ClassPattern& entry : kClassPatterns) {
        if (text.find(entry.pattern) != std::string::npos)
            return entry.textClass;
    }
    return TextClass::kView;
}

// "itemType" read as the C library's atoi reads it (leading blanks, a sign,
// then digits up to the first other character), with text that is no number,
// or a number outside int, giving 0.
int ItemTypeNumber(const std::string& text)
{
    // strtol sets errno only on overflow and never clears it, so it is reset here to keep an older
    // ERANGE from being taken as this call's.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // `end` at the start means no digits were read. Traces: " 7" gives 7, "12x" gives 12, "abc"
    // gives 0, and "99999999999" overflows int and gives 0. The INT_MIN and INT_MAX checks matter
    // where long is wider than int.
    if (end == text.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

// Makes an empty record of the class named by the text in `ctx`, so it is released with that
// context. kView gives null because a whole-view text is read into the View itself.
ms::ViewItem* NewViewItem(soap* ctx, TextClass textClass)
{
    switch (textClass) {
    case TextClass::kSingleStream:
        return ms::soap_new_SingleStreamViewItem(ctx);
    case TextClass::kPano:
        return ms::soap_new_PanoViewItem(ctx);
    case TextClass::kEMap:
        return ms::soap_new_EMapViewItem(ctx);
    case TextClass::kIO:
        return ms::soap_new_IOViewItem(ctx);
    case TextClass::kMetadataNode:
        return ms::soap_new_MetadataNodeViewItem(ctx);
    case TextClass::kCustom:
        return ms::soap_new_CustomViewItem(ctx);
    case TextClass::kPlain:
        return ms::soap_new_ViewItem(ctx);
    case TextClass::kView:
        break;
    }
    return nullptr;
}

// ---- Server records to wrappers

SDigitalPTZ PtzOf(const ms::PTZ& ptz)
{
    return {ptz.p, ptz.t, ptz.z};
}

// Shared by camera items and metadata-node items (the latter passed as their SingleStreamViewItem
// part). The camera source always goes to source slot 0. The three fish-eye position arrays are
// copied element by element.
void ReadCameraPart(const ms::SingleStreamViewItem& item, CLayoutWrapper& layout, int index)
{
    layout.SetItemPtzValues(index, PtzOf(item.digitalPTZ));
    layout.SetItemFixedRatio(index, item.fixedRatio);
    SLayoutCameraSource source;
    source.serverId = item.src.id.server;
    source.deviceId = item.src.id.device;
    source.profileId = item.src.profileId;
    source.isAutoProfile = item.src.isAutoOutputProfile;
    layout.SetItemCameraSourceInfo(index, 0, source);
    FishEyeParameter fishEye;
    fishEye.viewType = static_cast<int>(item.viewType);
    fishEye.cameraPosition = static_cast<int>(item.cameraPosition);
    fishEye.view = static_cast<int>(item.currentQuadCellIndex);
    std::copy(std::begin(item.positionPanView), std::end(item.positionPanView), fishEye.pan);
    std::copy(std::begin(item.positionTiltView), std::end(item.positionTiltView), fishEye.tilt);
    std::copy(std::begin(item.positionZoomView), std::end(item.positionZoomView), fishEye.zoom);
    layout.SetItemFishEyeParameter(index, fishEye);
}

// Adds the layout item of one view item; its index, or -1 when the class (or
// a custom item's type) makes none.
int AddLayoutItem(const ms::ViewItem& item, CLayoutWrapper& layout)
{
    // Position and span come straight from the record. The result is the layout's index, negative
    // when AddItem refuses the item.
    auto add = [&](int type) { return layout.AddItem(type, item.row, item.col, item.rowSpan, item.colSpan); };
    // soap_type() gives the record's run-time class. A MetadataNodeViewItem reaches its own case
    // here, not the SingleStream one, even though it also carries the camera part.
    switch (item.soap_type()) {
    case SOAP_TYPE_XavoVorunManagementService_ViewItem:
        return add(kPlainItem);
    case SOAP_TYPE_XavoVorunManagementService_SingleStreamViewItem: {
        const int index = add(kCameraItem);
        ReadCameraPart(static_cast<const ms::SingleStreamViewItem&>(item), layout, index);
        return index;
    }
    case SOAP_TYPE_XavoVorunManagementService_MetadataNodeViewItem: {
        const auto& node = static_cast<const ms::MetadataNodeViewItem&>(item);
        const int index = add(kMetadataNodeItem);
        ReadCameraPart(node, layout, index);
        layout.SetItemMetadataNode(index, node.nodeId.server, node.nodeId.device);
        LayoutDisplayOptions options;
        // Options are keyed by the (server, device) pair. If two entries share a pair, the later
        // entry's options replace the earlier one's.
        for (const ms::DisplayOptionSrcItem& source : node.displayOptionSrcList.item)
            options[{source.id.server, source.id.device}] = source.option.item;
        layout.SetItemDisplayOptions(index, options);
        return index;
    }
    case SOAP_TYPE_XavoVorunManagementService_PanoViewItem: {
        const auto& pano = static_cast<const ms::PanoViewItem&>(item);
        const int index = add(kPanoramaItem);
        layout.SetItemPtzValues(index, PtzOf(pano.digitalPTZ));
        layout.SetItemPanoramaEyeRotation(index, pano.dEyeRotateH, pano.dEyeRotateV);
        layout.SetItemPanoramaId(index, pano.panoramaId);
        return index;
    }
    case SOAP_TYPE_XavoVorunManagementService_EMapViewItem: {
        const auto& map = static_cast<const ms::EMapViewItem&>(item);
        const int index = add(kEMapItem);
        layout.SetItemEMapIndicatorId(index, map.eMapIndicatorId);
        const double center[2] = {map.centerX, map.centerY};
        layout.SetItemEMapZoom(index, map.zoomRatio, center);
        return index;
    }
    case SOAP_TYPE_XavoVorunManagementService_IOViewItem: {
        const auto& io = static_cast<const ms::IOViewItem&>(item);
        const int index = add(kIODeviceItem);
        layout.SetItemIODevice(index, io.ioDeviceId.server, io.ioDeviceId.device);
        return index;
    }
    case SOAP_TYPE_XavoVorunManagementService_CustomViewItem: {
        const auto& custom = static_cast<const ms::CustomViewItem&>(item);
        // The custom item's type number is read from its itemType text: "7" gives a bookmark item,
        // "9" a mobile-devices item, and unreadable text gives 0, a plain item. Only types 7 and 9
        // read their parameter text. Other numbers are added with position only.
        const int type = ItemTypeNumber(custom.itemType);
        const int index = add(type);
        if (index < 0)
            return index;
        if (type == kBookmarkItem)
            ReadZoomDataXml(&layout, index, custom.parameterXMLString);
        else if (type == kMobileDevicesItem)
            ReadMobileDataXml(&layout, index, custom.parameterXMLString);
        return index;
    }
    default:
        // CarouselViewItem and classes the station does not show.
        return -1;
    }
}

// ---- Wrappers to server records

char* DupText(soap* ctx, const std::string& text)
{
    // Copies the text into memory owned by `ctx`, so the record's char pointer stays valid after
    // the std::string is gone and is freed with the context.
    return soap_strdup(ctx, text.c_str());
}

// If the layout's getter leaves `ptz` unfilled, the record gets SDigitalPTZ's default values.
ms::PTZ PtzRecord(const ILayoutWrapper* layout, int index)
{
    SDigitalPTZ ptz;
    layout->GetItemPtzValues(index, &ptz);
    ms::PTZ record;
    record.p = ptz.p;
    record.t = ptz.t;
    record.z = ptz.z;
    return record;
}

void FillCameraPart(const ILayoutWrapper* layout, int index, ms::SingleStreamViewItem* item)
{
    item->digitalPTZ = PtzRecord(layout, index);
    bool fixedRatio = false;
    layout->GetItemFixedRatio(index, &fixedRatio);
    item->fixedRatio = fixedRatio;
    SLayoutCameraSource source;
    // The source is copied only when the layout reports one. Otherwise the record keeps the values
    // soap_new gave it.
    if (layout->GetItemCameraSourceInfo(index, 0, &source)) {
        item->src.id.server = source.serverId;
        item->src.id.device = source.deviceId;
        item->src.profileId = source.profileId;
        item->src.isAutoOutputProfile = source.isAutoProfile;
    }
    FishEyeParameter fishEye;
    // Reset comes before the get, so a getter that fills nothing still yields Reset's values
    // rather than uninitialised ones.
    fishEye.Reset();
    layout->GetItemFishEyeParameter(index, &fishEye);
    item->viewType = static_cast<unsigned int>(fishEye.viewType);
    item->cameraPosition = static_cast<unsigned int>(fishEye.cameraPosition);
    item->currentQuadCellIndex = static_cast<unsigned int>(fishEye.view);
    std::copy(std::begin(fishEye.pan), std::end(fishEye.pan), item->positionPanView);
    std::copy(std::begin(fishEye.tilt), std::end(fishEye.tilt), item->positionTiltView);
    std::copy(std::begin(fishEye.zoom), std::end(fishEye.zoom), item->positionZoomView);
}

// The view item of one layout item, made in `ctx`; null for the types the
// server form has no class for (2 carousel, 8, any other).
ms::ViewItem* NewServerViewItem(const ILayoutWrapper* layout, int index, soap* ctx)
{
    // Bookmark (7) and mobile-devices (9) items both become CustomViewItem records. Their type
    // number and parameters are written as text by the Write helpers.
    switch (layout->GetItemType(index)) {
    case kPlainItem:
        return ms::soap_new_ViewItem(ctx);
    case kCameraItem: {
        auto* item = ms::soap_new_SingleStreamViewItem(ctx);
        FillCameraPart(layout, index, item);
        return item;
    }
    case kPanoramaItem: {
        auto* item = ms::soap_new_PanoViewItem(ctx);
        item->digitalPTZ = PtzRecord(layout, index);
        layout->GetItemPanoramaEyeRotation(index, &item->dEyeRotateH, &item->dEyeRotateV);
        uint64_t id = 0;
        layout->GetItemPanoramaId(index, &id);
        item->panoramaId = id;
        return item;
    }
    case kEMapItem: {
        auto* item = ms::soap_new_EMapViewItem(ctx);
        uint64_t id = 0;
        layout->GetItemEMapIndicatorId(index, &id);
        item->eMapIndicatorId = id;
        // The center is seeded with the record's own values and written back only when the getter
        // reports success. zoomRatio is passed straight through, so the getter writes it in place.
        double center[2] = {item->centerX, item->centerY};
        if (layout->GetItemEMapZoom(index, &item->zoomRatio, center)) {
            item->centerX = center[0];
            item->centerY = center[1];
        }
        return item;
    }
    case kIODeviceItem: {
        auto* item = ms::soap_new_IOViewItem(ctx);
        uint64_t server = 0;
        uint64_t device = 0;
        layout->GetItemIODevice(index, &server, &device);
        item->ioDeviceId.server = server;
        item->ioDeviceId.device = device;
        return item;
    }
    case kMetadataNodeItem: {
        auto* item = ms::soap_new_MetadataNodeViewItem(ctx);
        FillCameraPart(layout, index, item);
        uint64_t server = 0;
        uint64_t device = 0;
        layout->GetItemMetadataNode(index, &server, &device);
        item->nodeId.server = server;
        item->nodeId.device = device;
        LayoutDisplayOptions options;
        layout->GetItemDisplayOptions(index, &options);
        for (const auto& [key, values] : options) {
            ms::DisplayOptionSrcItem source;
            source.id.server = key.server;
            source.id.device = key.device;
            source.option.item = values;
            item->displayOptionSrcList.item.push_back(source);
        }
        return item;
    }
    case kBookmarkItem: {
        auto* item = ms::soap_new_CustomViewItem(ctx);
        WriteZoomDataXml(layout, index, item, ctx);
        return item;
    }
    case kMobileDevicesItem: {
        auto* item = ms::soap_new_CustomViewItem(ctx);
        WriteMobileDataXml(layout, index, item, ctx);
        return item;
    }
    default:
        return nullptr;
    }
}

void FillCommonPart(const ILayoutWrapper* layout, int index, ms::ViewItem* item, soap* ctx)
{
    // These defaults stand whenever a getter fills nothing: position 0,0 with span 1 by 1, placed
    // (so isNotVisible is false), and order 0.
    SLayoutItemPosition position{0, 0, 1, 1};
    layout->GetItemPosition(index, &position);
    item->row = position.row;
    item->col = position.col;
    item->rowSpan = position.rowSpan;
    item->colSpan = position.colSpan;
    bool placed = true;
    layout->IsItemPlaced(index, &placed);
    item->isNotVisible = !placed;
    int order = 0;
    layout->GetItemOrder(index, &order);
    item->orderNumber = order;
    bool flag = false;
    layout->GetItemVideoPopupable(index, &flag);
    item->isVideoPopupable = flag;
    // `flag` is reset before each getter, so one getter's value cannot carry over into the next
    // field when a getter writes nothing.
    flag = false;
    layout->GetItemVideoPopuping(index, &flag);
    item->isVideoPopuping = flag;
    flag = false;
    layout->GetItemVideoPopupToSingle(index, &flag);
    item->isVideoPopupToSingle = flag;
    // Writes the rotation into customParameterXMLString; ViewToLayout reads it back from the same
    // field.
    WriteImageRotationXml(layout, index, item, ctx);
}

// ---- Parameter texts

// Reads `text` with `read`; `apply` runs only when the text was read without
// an XML error up to where `read` stopped, so a broken text sets nothing.
void ReadParameterText(const char* text, const std::function<void(QXmlStreamReader&)>& read,
                       const std::function<void()>& apply)
{
    // Null or empty text reads nothing and leaves the layout untouched.
    if (!text || !*text)
        return;
    if (xawrappers::ReadXmlText(text, read))
        apply();
}

std::optional<uint64_t> ElementUnsigned(QXmlStreamReader& reader)
{
    // Reads the element's text, trims it and parses it as unsigned 64-bit. " 42 " gives 42; "-1"
    // or "x" gives nullopt. readElementText moves the reader past the element's end tag.
    bool ok = false;
    const qulonglong value = reader.readElementText().trimmed().toULongLong(&ok);
    return ok ? std::optional<uint64_t>(value) : std::nullopt;
}

} // namespace

// ---- Text of schema objects

namespace detail {

bool WriteTaggedXml(const std::function<void(soap*)>& serialize, const std::function<int(soap*)>& put,
                    std::string& text)
{
    // The steps run in order: serialize, begin_send, put, end_send. Because of &&, the first step
    // not returning SOAP_OK skips the rest and makes the callback false.
    return WriteSoapText(
        [&](soap* context) {
            serialize(context);
            return soap_begin_send(context) == SOAP_OK && put(context) == SOAP_OK
                   && soap_end_send(context) == SOAP_OK;
        },
        text);
}

void ReadTaggedXml(soap* ctx, const std::string& text, const std::function<void(soap*)>& get)
{
    // Graph mode as the text was written: an entry met twice comes as an
    // id/href pair and would otherwise read back empty.
    ReadSoapText(ctx, text, SOAP_XML_GRAPH, get);
}

} // namespace detail

// ---- The agent's text operations

void LayoutToServerText(const ILayoutWrapper* layout, int index, std::string& text)
{
    if (!layout)
        return;
    // A fresh context per call; the whole View, its items and their strings are made in it.
    SoapContextWrapper wrapper;
    soap* ctx = wrapper.Context();
    if (!ctx)
        return;
    ms::View* view = ms::soap_new_View(ctx);
    if (!view)
        return;
    FillServerView(layout, view, ctx);
    const std::vector<ms::ViewItem*>& items = view->viewItemList.item;
    // A valid `index` writes that one item, and anything else writes the whole View. For example,
    // -1, or 5 when there are 3 items, gives the whole View. FillServerView skips layout items
    // with no server class, so record indices match layout indices only when no earlier item was
    // skipped. The text is left as it was on a null layout or a failed context.
    if (index >= 0 && static_cast<size_t>(index) < items.size() && items[static_cast<size_t>(index)])
        SoapObjectToTaggedXml(*items[static_cast<size_t>(index)], text, std::string());
    else
        SoapObjectToTaggedXml(*view, text, std::string());
    // Runs while the context still lives, since the view and its items were made in it.
    ReleaseView(view, ctx);
}

CLayoutWrapper* LayoutFromServerText(const std::string& text)
{
    // Always returns a new wrapper for the caller to own, and an empty one when no context or View
    // can be made.
    SoapContextWrapper wrapper;
    soap* ctx = wrapper.Context();
    ms::View* view = ctx ? ms::soap_new_View(ctx) : nullptr;
    if (!view)
        return new CLayoutWrapper;
    const TextClass textClass = ClassOfText(text);
    // A whole-view text is read into the View. A one-item text is read into a new record of its
    // class, and that record becomes the View's only item.
    if (textClass == TextClass::kView) {
        SoapObjectFromTaggedXml(ctx, text, *view, std::string());
    } else if (ms::ViewItem* item = NewViewItem(ctx, textClass)) {
        SoapObjectFromTaggedXml(ctx, text, *item, std::string());
        view->viewItemList.item.push_back(item);
    }
    // The layout is built before ReleaseView because ViewToLayout reads the View's records.
    std::unique_ptr<CLayoutWrapper> layout = ViewToLayout(*view);
    ReleaseView(view, ctx);
    return layout.release();
}

void CarouselToServerText(const IViewCarouselInfo* carousel, std::string& text)
{
    if (!carousel)
        return;
    ms::ViewCarousel record;
    FillServerViewCarousel(carousel, &record);
    SoapObjectToTaggedXml(record, text, std::string());
}

// Always returns a new carousel for the caller to own. If the text does not read, the carousel is
// made from whatever the record then holds.
CViewCarouselInfo* CarouselFromServerText(const std::string& text)
{
    SoapContextWrapper wrapper;
    ms::ViewCarousel record;
    SoapObjectFromTaggedXml(wrapper.Context(), text, record, std::string());
    return ViewCarouselToCarousel(record).release();
}

// ---- Wrappers to server records

void FillServerView(const ILayoutWrapper* layout, ms::View* view, soap* ctx)
{
    // Any null argument leaves `view` untouched. Items with no server class are skipped, so the
    // list can be shorter than GetItemCount.
    if (!layout || !view || !ctx)
        return;
    view->index = static_cast<unsigned int>(layout->GetIndex());
    view->viewId = layout->GetId();
    view->name = xawrappers::ToUtf8(layout->GetName());
    view->selected = layout->IsSelected();
    const int count = layout->GetItemCount();
    for (int i = 0; i < count; ++i) {
        ms::ViewItem* item = NewServerViewItem(layout, i, ctx);
        if (!item)
            continue;
        FillCommonPart(layout, i, item, ctx);
        view->viewItemList.item.push_back(item);
    }
}

void FillServerViewCarousel(const IViewCarouselInfo* carousel, ms::ViewCarousel* record)
{
    if (!carousel || !record)
        return;
    record->index = static_cast<unsigned int>(carousel->GetIndex());
    record->name = xawrappers::ToUtf8(carousel->GetName());
    record->displayDuration = carousel->GetDuration();
    record->viewCarouselId = carousel->GetId();
    std::vector<uint64_t> ids;
    carousel->GetViewIds(&ids);
    // The referenced view ids keep the order GetViewIds gives.
    record->referenceViewIDList.id.assign(ids.begin(), ids.end());
}

// ---- Server records to wrappers

std::unique_ptr<CLayoutWrapper> ViewToLayout(const ms::View& view)
{
    auto layout = std::make_unique<CLayoutWrapper>();
    layout->SetIndex(static_cast<int>(view.index));
    layout->SetId(view.viewId);
    layout->SetName(xawrappers::FromUtf8(view.name));
    layout->SetSelected(view.selected);
    // Null records and records AddLayoutItem refuses (index below 0) are skipped. Order, popup
    // flags and rotation are set only on items that were added.
    for (const ms::ViewItem* item : view.viewItemList.item) {
        if (!item)
            continue;
        const int index = AddLayoutItem(*item, *layout);
        if (index < 0)
            continue;
        layout->SetItemOrder(index, item->orderNumber);
        layout->SetItemVideoPopupable(index, item->isVideoPopupable);
        layout->SetItemVideoPopuping(index, item->isVideoPopuping);
        layout->SetItemVideoPopupToSingle(index, item->isVideoPopupToSingle);
        ReadImageRotationXml(layout.get(), index, item->customParameterXMLString);
    }
    return layout;
}

std::unique_ptr<CViewCarouselInfo> ViewCarouselToCarousel(const ms::ViewCarousel& carousel)
{
    auto info = std::make_unique<CViewCarouselInfo>();
    info->SetIndex(static_cast<int>(carousel.index));
    info->SetName(xawrappers::FromUtf8(carousel.name));
    info->SetDuration(carousel.displayDuration);
    // An id of 0 is taken as unset: SetId is not called, and the carousel keeps the id it was made
    // with.
    if (carousel.viewCarouselId != 0)
        info->SetId(carousel.viewCarouselId);
    for (const ULONG64 id : carousel.referenceViewIDList.id)
        info->AddViewId(id);
    return info;
}

std::unique_ptr<CViewFolderWrapper> ViewFolderToWrapper(const ms::ViewFolder& folder)
{
    auto wrapper = std::make_unique<CViewFolderWrapper>();
    wrapper->SetIndex(static_cast<int>(folder.index));
    wrapper->SetName(xawrappers::FromUtf8(folder.name));
    wrapper->SetExpanded(folder.expanded);
    // Recursive. Sub-folders come first, then views, then carousels, each in list order. Each
    // wrapper is released and passed to the folder's Add call.
    for (const ms::ViewFolder* sub : folder.viewFolderList.item) {
        if (sub)
            wrapper->AddSubFolder(ViewFolderToWrapper(*sub).release());
    }
    for (const ms::View* view : folder.viewList.item) {
        if (view)
            wrapper->AddView(ViewToLayout(*view).release());
    }
    for (const ms::ViewCarousel* carousel : folder.viewCarouselList.item) {
        if (carousel)
            wrapper->AddCarousel(ViewCarouselToCarousel(*carousel).release());
    }
    return wrapper;
}

std::unique_ptr<CViewProfileWrapper> ViewProfileToWrapper(const ms::ViewProfile& profile)
{
    auto wrapper = std::make_unique<CViewProfileWrapper>();
    wrapper->SetIndex(static_cast<int>(profile.index));
    wrapper->SetName(xawrappers::FromUtf8(profile.name));
    // As with carousels, a profile id of 0 leaves the wrapper's own id in place.
    if (profile.viewProfileId != 0)
        wrapper->SetId(profile.viewProfileId);
    std::vector<SMatrixItem> items;
    for (const ms::MatrixItem* entry : profile.matrixItemList.item) {
        if (entry)
            items.push_back({entry->matrixId, static_cast<int32_t>(entry->monitorIndex), entry->viewId});
    }
    wrapper->SetMatrixItems(items);
    return wrapper;
}

std::unique_ptr<CViewProfileFolderWrapper> ViewProfileFolderToWrapper(const ms::ViewProfileFolder& folder)
{
    auto wrapper = std::make_unique<CViewProfileFolderWrapper>();
    wrapper->SetIndex(static_cast<int>(folder.index));
    wrapper->SetName(xawrappers::FromUtf8(folder.name));
    wrapper->SetExpanded(folder.expanded);
    for (const ms::ViewProfileFolder* sub : folder.viewProfileFolderList.item) {
        if (sub)
            wrapper->AddSubFolder(ViewProfileFolderToWrapper(*sub).release());
    }
    for (const ms::ViewProfile* profile : folder.viewProfileList.item) {
        if (profile)
            wrapper->AddProfile(ViewProfileToWrapper(*profile).release());
    }
    return wrapper;
}

// ---- Parameter texts

void ReadImageRotationXml(ILayoutWrapper* layout, int index, const char* text)
{
    if (!layout)
        return;
    // Only an ImageRotation element that parses as an integer counts, and the last one found wins.
    // "<ImageRotation>90</ImageRotation>" passes "90" to ParseItemValue.
    std::optional<qlonglong> rotation;
    ReadParameterText(
        text,
        [&](QXmlStreamReader& reader) {
            xawrappers::ReadUntilEnd(reader, {}, [&](QStringView name) {
                if (name != u"ImageRotation")
                    return;
                bool ok = false;
                const qlonglong value = reader.readElementText().trimmed().toLongLong(&ok);
                if (ok)
                    rotation = value;
            });
        },
        [&] {
            if (rotation)
                layout->ParseItemValue(kImageRotation, index, std::to_string(*rotation));
        });
}

void ReadZoomDataXml(ILayoutWrapper* layout, int index, const char* text)
{
    if (!layout)
        return;
    std::optional<uint64_t> deviceId;
    std::optional<double> zoom;
    ReadParameterText(
        text,
        [&](QXmlStreamReader& reader) {
            xawrappers::ReadUntilEnd(reader, u"data", [&](QStringView name) {
                // Unparsable values are ignored, and for each field the last valid element wins.
                if (name == u"deviceID") {
                    if (const auto value = ElementUnsigned(reader))
                        deviceId = value;
                } else if (name == u"ZoomRatio") {
                    bool ok = false;
                    const double value = reader.readElementText().trimmed().toDouble(&ok);
                    if (ok)
                        zoom = value;
                }
            });
        },
        [&] {
            if (deviceId)
                layout->ParseItemValue(kBookmarkId, index, std::to_string(*deviceId));
            if (zoom)
                layout->ParseItemValue(kBookmarkZoom, index, QString::number(*zoom, 'g', 17).toStdString());
        });
}

void ReadMobileDataXml(ILayoutWrapper* layout, int index, const char* text)
{
    // Only mobile-devices items are read; any other item type leaves the layout unchanged.
    if (!layout || layout->GetItemType(index) != kMobileDevicesItem)
        return;
    LayoutMobileDevices devices;
    ReadParameterText(
        text,
        [&](QXmlStreamReader& reader) {
            xawrappers::ReadUntilEnd(reader, u"MobileDataList", [&](QStringView name) {
                if (name == u"data") {
                    // Each data element starts a new pair whose ids stay zero until a serverID or
                    // deviceID element sets them.
                    // "<data><serverID>3</serverID><deviceID>8</deviceID></data>" gives {3, 8}.
                    devices.push_back({});
                    return;
                }
                const bool server = name == u"serverID";
                if (!server && name != u"deviceID")
                    return;
                const std::optional<uint64_t> value = ElementUnsigned(reader);
                // A value before the first pair has no pair to go to.
                if (!value || devices.empty())
                    return;
                (server ? devices.back().serverID : devices.back().deviceID) = *value;
            });
        },
        [&] { layout->SetItemMobileDevices(index, devices); });
}

void WriteImageRotationXml(const ILayoutWrapper* layout, int index, ms::ViewItem* item, soap* ctx)
{
    if (!layout || !item || !ctx)
        return;
    std::string rotation;
    // Whatever text FormatItemValue gives for the rotation becomes the element's content,
    // unchecked.
    layout->FormatItemValue(kImageRotation, index, &rotation);
    xawrappers::XmlTextWriter writer;
    writer.Element("ImageRotation", QString::fromStdString(rotation));
    item->customParameterXMLString = DupText(ctx, writer.Finish());
}

void WriteZoomDataXml(const ILayoutWrapper* layout, int index, ms::CustomViewItem* item, soap* ctx)
{
    if (!layout || !item || !ctx)
        return;
    item->itemType = std::to_string(kBookmarkItem);
    std::string text;
    uint64_t deviceId = 0;
    layout->FormatItemValue(kBookmarkId, index, &text);
    // The stored text is parsed back into a number. Text that is not a number leaves deviceId at
    // 0.
    std::istringstream(text) >> deviceId;
    double zoom = 0.0;
    layout->FormatItemValue(kBookmarkZoom, index, &text);
    std::istringstream(text) >> zoom;
    xawrappers::XmlTextWriter writer;
    writer.Start("data");
    writer.Element("deviceID", xawrappers::FormatUInt64(deviceId));
    // Written with 6 significant digits, so 1.23456789 becomes "1.23457", while the reading side
    // keeps 17 digits.
    writer.Element("ZoomRatio", QStringLiteral("%1").arg(zoom, 0, 'g', 6));
    writer.End();
    item->parameterXMLString = DupText(ctx, writer.Finish());
}

void WriteMobileDataXml(const ILayoutWrapper* layout, int index, ms::CustomViewItem* item, soap* ctx)
{
    if (!layout || !item || !ctx)
        return;
    // The type number goes into itemType as "9", which ItemTypeNumber reads back when the text
    // returns. One data element per device is written in the layout's list order.
    item->itemType = std::to_string(kMobileDevicesItem);
    LayoutMobileDevices devices;
    layout->GetItemMobileDevices(index, &devices);
    xawrappers::XmlTextWriter writer;
    writer.Start("MobileDataList");
    for (const SLayoutMobileDevice& device : devices) {
        writer.Start("data");
        writer.Element("serverID", xawrappers::FormatUInt64(device.serverID));
        writer.Element("deviceID", xawrappers::FormatUInt64(device.deviceID));
        writer.End();
    }
    writer.End();
    item->parameterXMLString = DupText(ctx, writer.Finish());
}

} // namespace xaagent
