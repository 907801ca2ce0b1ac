/*
 * Holds one layout as a name, ids and a vector of SLayoutItem cells addressed by index. An item's
 * type selects which of its blocks the accessors may touch. ItemOf rejects an index whose type is
 * not in the allowed list, so most typed getters and setters return false on a mismatch, while the
 * shared flags and the position work on any item. A cell whose four position values are all 0 is
 * hidden, and isNotVisible is recomputed whenever the position is set through this class.
 */
#include "agent/wrappers/LayoutWrapper.h"

#include <algorithm>
#include <sstream>

#include "agent/wrappers/LocalId.h"
#include "agent/wrappers/OutParameter.h"
#include "agent/wrappers/XmlForm.h"

using xawrappers::Put;

namespace {

// -1 marks an item with no type, and AddItem and ResetItem refuse it. Numbers not listed here are
// accepted as types but match no typed accessor.
constexpr int kNoType = -1;
constexpr int kCameraType = 1;
constexpr int kCarouselType = 2;
constexpr int kPanoramaType = 3;
constexpr int kEMapType = 4;
constexpr int kIODeviceType = 5;
constexpr int kMetadataNodeType = 6;
constexpr int kMobileDevicesType = 9;

// Selects which value FormatItemValue and ParseItemValue convert to and from text.
enum ValueSelector { kBookmarkId = 0, kBookmarkZoom = 1, kImageRotation = 2 };

bool Hidden(const SLayoutItemPosition& position)
{
    // For example, (0, 0, 0, 0) is hidden, while (0, 0, 1, 1), the top-left cell, is placed.
    return position.row == 0 && position.col == 0 && position.rowSpan == 0 && position.colSpan == 0;
}

// By row, then column. Strict, so that the sort stays within the range it is
// given whatever the items hold; items on the same cell keep their order.
bool CompareLayoutItemPosition(const SLayoutItem& a, const SLayoutItem& b)
{
    if (a.position.row != b.position.row)
        return a.position.row < b.position.row;
    return a.position.col < b.position.col;
}

// The pan, tilt and zoom arrays are compared over their first four entries each.
bool SameFishEye(const FishEyeParameter& a, const FishEyeParameter& b)
{
    return a.viewType == b.viewType && a.cameraPosition == b.cameraPosition && a.view == b.view &&
           std::equal(a.pan, a.pan + 4, b.pan) && std::equal(a.tilt, a.tilt + 4, b.tilt) &&
           std::equal(a.zoom, a.zoom + 4, b.zoom);
}

bool SameCameraSource(const SLayoutCameraSource& a, const SLayoutCameraSource& b)
{
    // Compares the camera source's own imageRotation, which is separate from the item-level
    // imageRotation that SameItem compares.
    return a.serverId == b.serverId && a.deviceId == b.deviceId && a.profileId == b.profileId &&
           a.isAutoProfile == b.isAutoProfile && a.digitalPTZ == b.digitalPTZ && SameFishEye(a.imvParam, b.imvParam) &&
           a.fixedRatio == b.fixedRatio && a.imageRotation == b.imageRotation;
}

// Every field but the popup-to-single flag and the e-map indicator id, which
// the clients change without the layout counting as edited.
bool SameItem(const SLayoutItem& a, const SLayoutItem& b)
{
    return a.type == b.type && a.position == b.position && a.order == b.order && a.isNotVisible == b.isNotVisible &&
           a.isVideoPopupable == b.isVideoPopupable && a.isVideoPopuping == b.isVideoPopuping &&
           a.imageRotation == b.imageRotation && a.id.server == b.id.server && a.id.device == b.id.device &&
           SameCameraSource(a.cameraSource, b.cameraSource) && a.carousel.digitalPTZ == b.carousel.digitalPTZ &&
           a.carousel.DisplayDuration == b.carousel.DisplayDuration && a.carousel.CarouselId == b.carousel.CarouselId &&
           a.carousel.IsFixedRatio == b.carousel.IsFixedRatio && a.ZoomRatio == b.ZoomRatio && a.CenterX == b.CenterX &&
           a.CenterY == b.CenterY && a.panorama.digitalPTZ == b.panorama.digitalPTZ &&
           a.panorama.EyeRotateH == b.panorama.EyeRotateH && a.panorama.EyeRotateV == b.panorama.EyeRotateV &&
           a.panorama.panoramaId == b.panorama.panoramaId && a.displayOptions == b.displayOptions &&
           a.bookmark.id == b.bookmark.id && a.bookmark.zoomRatio == b.bookmark.zoomRatio &&
           a.mobileDevices == b.mobileDevices;
}

bool IsCameraLike(int type)
{
    return type == kCameraType || type == kMetadataNodeType;
}

} // namespace

// Each new layout takes its id from NextLocalId; SetId replaces it.
CLayoutWrapper::CLayoutWrapper()
    : m_id(xawrappers::NextLocalId())
{
}

const SLayoutItem* CLayoutWrapper::Item(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return nullptr;
    return &m_items[static_cast<size_t>(index)];
}

SLayoutItem* CLayoutWrapper::Item(int index)
{
    // Same pattern as the const overload; the cast is sound because this object is non-const here.
    return const_cast<SLayoutItem*>(std::as_const(*this).Item(index));
}

// For example, with types {1, 6}, a type-6 item at index 3 is returned, while a type-2 item there
// gives nullptr.
const SLayoutItem* CLayoutWrapper::ItemOf(int index, std::initializer_list<int> types) const
{
    const SLayoutItem* item = Item(index);
    if (!item || std::find(types.begin(), types.end(), item->type) == types.end())
        return nullptr;
    return item;
}

SLayoutItem* CLayoutWrapper::ItemOf(int index, std::initializer_list<int> types)
{
    return const_cast<SLayoutItem*>(std::as_const(*this).ItemOf(index, types));
}

// Returns the new item's index, which is always the last; a type of -1 adds nothing and returns
// -1. Positions are stored as given, with no check against other items.
int CLayoutWrapper::AddItem(int type, int row, int col, int rowSpan, int colSpan)
{
    if (type == kNoType)
        return -1;
    SLayoutItem item;
    item.type = type;
    item.position = {row, col, rowSpan, colSpan};
    item.isNotVisible = Hidden(item.position);
    m_items.push_back(std::move(item));
    return static_cast<int>(m_items.size()) - 1;
}

// Replaces the item with a fresh one of the new type and keeps its index. Position, hidden flag,
// popupable and popup-to-single carry over. Order, popuping, sources and every block return to
// their defaults.
bool CLayoutWrapper::ResetItem(int type, int index)
{
    SLayoutItem* item = Item(index);
    if (type == kNoType || !item)
        return false;
    SLayoutItem fresh;
    fresh.type = type;
    fresh.position = item->position;
    fresh.isNotVisible = item->isNotVisible;
    fresh.isVideoPopupable = item->isVideoPopupable;
    fresh.isVideoPopupToSingle = item->isVideoPopupToSingle;
    *item = std::move(fresh);
    return true;
}

void CLayoutWrapper::SortItems()
{
    // Hidden items have row and column 0, so they move to the front together with any item placed
    // at the top-left cell, keeping their relative order.
    std::stable_sort(m_items.begin(), m_items.end(), CompareLayoutItemPosition);
}

void CLayoutWrapper::SortPlacedItems()
{
    // Sorts only the run before the first hidden item; placed items after it stay where they are.
    // For example, with placed, placed, hidden, placed, only the first two items are sorted.
    const auto placedEnd =
        std::find_if(m_items.begin(), m_items.end(), [](const SLayoutItem& item) { return item.isNotVisible; });
    std::stable_sort(m_items.begin(), placedEnd, CompareLayoutItemPosition);
}

int CLayoutWrapper::GetPlacedItemCount() const
{
    // Counts every item that is not hidden, wherever it stands in the vector.
    return static_cast<int>(
        std::count_if(m_items.begin(), m_items.end(), [](const SLayoutItem& item) { return !item.isNotVisible; }));
}

QString CLayoutWrapper::GetName() const
{
    return xawrappers::FromUtf8(m_name);
}

int CLayoutWrapper::GetItemType(int index) const
{
    const SLayoutItem* item = Item(index);
    // A bad index gives -1, the same value as the no-type marker.
    return item ? item->type : -1;
}

bool CLayoutWrapper::GetItemPosition(int index, SLayoutItemPosition* position) const
{
    const SLayoutItem* item = Item(index);
    return item && Put(position, item->position);
}

bool CLayoutWrapper::GetItemOrder(int index, int* order) const
{
    const SLayoutItem* item = Item(index);
    return item && Put(order, item->order);
}

bool CLayoutWrapper::GetItemPtzValues(int index, SDigitalPTZ* ptz) const
{
    const SLayoutItem* item = Item(index);
    if (!item)
        return false;
    // The digital PTZ lives in a different block per type: the camera source for types 1 and 6,
    // the carousel block for 2, and the panorama block for 3. Other types have none and return
    // false.
    if (IsCameraLike(item->type))
        return Put(ptz, item->cameraSource.digitalPTZ);
    if (item->type == kCarouselType)
        return Put(ptz, item->carousel.digitalPTZ);
    if (item->type == kPanoramaType)
        return Put(ptz, item->panorama.digitalPTZ);
    return false;
}

bool CLayoutWrapper::GetItemPanoramaEyeRotation(int index, double* h, double* v) const
{
    const SLayoutItem* item = ItemOf(index, {kPanoramaType});
    return item && Put(h, item->panorama.EyeRotateH) && Put(v, item->panorama.EyeRotateV);
}

bool CLayoutWrapper::GetItemFishEyeParameter(int index, FishEyeParameter* parameter) const
{
    const SLayoutItem* item = ItemOf(index, {kCameraType, kMetadataNodeType});
    return item && Put(parameter, item->cameraSource.imvParam);
}

bool CLayoutWrapper::GetItemCameraSourceInfo(int index, int stream, SLayoutCameraSource* source) const
{
    const SLayoutItem* item = ItemOf(index, {kCameraType, kMetadataNodeType});
    // Only stream 0 exists; any other stream, a bad index, a wrong type or a null output gives
    // false.
    if (stream != 0 || !item || !source)
        return false;
    *source = item->cameraSource;
    // The item-level imageRotation replaces the camera source's own, so the rotation reported is
    // the one ParseItemValue sets.
    source->imageRotation = item->imageRotation;
    return true;
}

bool CLayoutWrapper::GetItemEMapIndicatorId(int index, uint64_t* id) const
{
    const SLayoutItem* item = ItemOf(index, {kEMapType});
    return item && Put(id, item->EMapIndicatorId);
}

bool CLayoutWrapper::GetItemEMapZoom(int index, double* zoom, double center[2]) const
{
    const SLayoutItem* item = ItemOf(index, {kEMapType});
    // center must point to at least two doubles: x, then y.
    if (!item || !zoom || !center)
        return false;
    *zoom = item->ZoomRatio;
    center[0] = item->CenterX;
    center[1] = item->CenterY;
    return true;
}

bool CLayoutWrapper::GetItemPanoramaId(int index, uint64_t* id) const
{
    const SLayoutItem* item = ItemOf(index, {kPanoramaType});
    return item && Put(id, item->panorama.panoramaId);
}

bool CLayoutWrapper::GetItemIODevice(int index, uint64_t* server, uint64_t* device) const
{
    const SLayoutItem* item = ItemOf(index, {kIODeviceType});
    return item && Put(server, item->id.server) && Put(device, item->id.device);
}

bool CLayoutWrapper::GetItemVideoPopupable(int index, bool* value) const
{
    const SLayoutItem* item = Item(index);
    return item && Put(value, item->isVideoPopupable);
}

bool CLayoutWrapper::GetItemVideoPopuping(int index, bool* value) const
{
    const SLayoutItem* item = Item(index);
    return item && Put(value, item->isVideoPopuping);
}

bool CLayoutWrapper::GetItemVideoPopupToSingle(int index, bool* value) const
{
    const SLayoutItem* item = Item(index);
    return item && Put(value, item->isVideoPopupToSingle);
}

bool CLayoutWrapper::GetItemMetadataNode(int index, uint64_t* server, uint64_t* device) const
{
    const SLayoutItem* item = ItemOf(index, {kMetadataNodeType});
    return item && Put(server, item->id.server) && Put(device, item->id.device);
}

bool CLayoutWrapper::GetItemDisplayOptions(int index, LayoutDisplayOptions* options) const
{
    const SLayoutItem* item = Item(index);
    return item && Put(options, item->displayOptions);
}

bool CLayoutWrapper::GetItemMobileDevices(int index, LayoutMobileDevices* devices) const
{
    const SLayoutItem* item = Item(index);
    return item && Put(devices, item->mobileDevices);
}

bool CLayoutWrapper::FormatItemValue(int selector, int index, std::string* text) const
{
    if (!text)
        return false;
    // Cleared first, so after any failure with a valid pointer the text is empty.
    text->clear();
    const SLayoutItem* item = Item(index);
    if (!item)
        return false;
    std::ostringstream stream;
    switch (selector) {
    case kBookmarkId:
        // Each value uses default stream formatting: a zoom of 1.5 gives "1.5" and a bookmark id
        // of 42 gives "42".
        stream << item->bookmark.id;
        break;
    case kBookmarkZoom:
        stream << item->bookmark.zoomRatio;
        break;
    case kImageRotation:
        stream << item->imageRotation;
        break;
    default:
        return false;
    }
    *text = stream.str();
    return true;
}

bool CLayoutWrapper::SetIndex(int index)
{
    // These setters store the value and always return true.
    m_index = index;
    return true;
}

bool CLayoutWrapper::SetSelected(bool selected)
{
    m_selected = selected;
    return true;
}

bool CLayoutWrapper::SetId(uint64_t id)
{
    m_id = id;
    return true;
}

bool CLayoutWrapper::SetName(const QString& name)
{
    m_name = xawrappers::ToUtf8(name);
    return true;
}

bool CLayoutWrapper::SetItemType(int index, int type)
{
    SLayoutItem* item = Item(index);
    if (!item)
        return false;
    // Changes the type alone; unlike ResetItem, the old blocks keep their values.
    item->type = type;
    return true;
}

bool CLayoutWrapper::SetItemPosition(int index, const SLayoutItemPosition& position)
{
    SLayoutItem* item = Item(index);
    if (!item)
        return false;
    item->position = position;
    // Keeps the hidden flag in step with the position: setting (0, 0, 0, 0) hides the item, and
    // any non-zero value places it.
    item->isNotVisible = Hidden(position);
    return true;
}

bool CLayoutWrapper::SetItemOrder(int index, int order)
{
    SLayoutItem* item = Item(index);
    return item && Put(&item->order, order);
}

bool CLayoutWrapper::SetItemPtzValues(int index, const SDigitalPTZ& ptz)
{
    SLayoutItem* item = Item(index);
    if (!item)
        return false;
    // Uses the same per-type block choice as GetItemPtzValues.
    if (IsCameraLike(item->type))
        return Put(&item->cameraSource.digitalPTZ, ptz);
    if (item->type == kCarouselType)
        return Put(&item->carousel.digitalPTZ, ptz);
    if (item->type == kPanoramaType)
        return Put(&item->panorama.digitalPTZ, ptz);
    return false;
}

bool CLayoutWrapper::SetItemPanoramaEyeRotation(int index, double h, double v)
{
    SLayoutItem* item = ItemOf(index, {kPanoramaType});
    return item && Put(&item->panorama.EyeRotateH, h) && Put(&item->panorama.EyeRotateV, v);
}

bool CLayoutWrapper::SetItemFishEyeParameter(int index, const FishEyeParameter& parameter)
{
    SLayoutItem* item = ItemOf(index, {kCameraType, kMetadataNodeType});
    return item && Put(&item->cameraSource.imvParam, parameter);
}

bool CLayoutWrapper::SetItemCameraSourceInfo(int index, int stream, const SLayoutCameraSource& source)
{
    SLayoutItem* item = ItemOf(index, {kCameraType, kMetadataNodeType});
    if (stream != 0 || !item)
        return false;
    // Writes only the source's server, device, profile and auto-profile fields. PTZ, fisheye,
    // fixed ratio and rotation keep their current values.
    item->cameraSource.serverId = source.serverId;
    item->cameraSource.deviceId = source.deviceId;
    item->cameraSource.profileId = source.profileId;
    item->cameraSource.isAutoProfile = source.isAutoProfile;
    return true;
}

bool CLayoutWrapper::SetItemEMapIndicatorId(int index, uint64_t id)
{
    SLayoutItem* item = ItemOf(index, {kEMapType});
    return item && Put(&item->EMapIndicatorId, id);
}

bool CLayoutWrapper::SetItemEMapZoom(int index, double zoom, const double center[2])
{
    // As with the getter, center must hold two doubles; zoom is stored as given.
    SLayoutItem* item = ItemOf(index, {kEMapType});
    if (!item || !center)
        return false;
    item->ZoomRatio = zoom;
    item->CenterX = center[0];
    item->CenterY = center[1];
    return true;
}

bool CLayoutWrapper::SetItemPanoramaId(int index, uint64_t id)
{
    SLayoutItem* item = ItemOf(index, {kPanoramaType});
    return item && Put(&item->panorama.panoramaId, id);
}

bool CLayoutWrapper::SetItemIODevice(int index, uint64_t server, uint64_t device)
{
    SLayoutItem* item = ItemOf(index, {kIODeviceType});
    // I/O device items and metadata node items share the id field; the item's type decides which
    // setter may write it.
    return item && Put(&item->id, SLayoutDeviceKey{server, device});
}

bool CLayoutWrapper::SetItemFixedRatio(int index, bool fixedRatio)
{
    SLayoutItem* item = ItemOf(index, {kCameraType, kMetadataNodeType});
    return item && Put(&item->cameraSource.fixedRatio, fixedRatio);
}

bool CLayoutWrapper::SetItemVideoPopupable(int index, bool value)
{
    SLayoutItem* item = Item(index);
    return item && Put(&item->isVideoPopupable, value);
}

bool CLayoutWrapper::SetItemVideoPopuping(int index, bool value)
{
    SLayoutItem* item = Item(index);
    return item && Put(&item->isVideoPopuping, value);
}

bool CLayoutWrapper::SetItemVideoPopupToSingle(int index, bool value)
{
    SLayoutItem* item = Item(index);
    return item && Put(&item->isVideoPopupToSingle, value);
}

bool CLayoutWrapper::SetItemMetadataNode(int index, uint64_t server, uint64_t device)
{
    SLayoutItem* item = ItemOf(index, {kMetadataNodeType});
    return item && Put(&item->id, SLayoutDeviceKey{server, device});
}

bool CLayoutWrapper::SetItemDisplayOptions(int index, const LayoutDisplayOptions& options)
{
    // Can be set only on camera and metadata node items, though GetItemDisplayOptions reads the
    // value from any item.
    SLayoutItem* item = ItemOf(index, {kCameraType, kMetadataNodeType});
    return item && Put(&item->displayOptions, options);
}

bool CLayoutWrapper::SetItemMobileDevices(int index, const LayoutMobileDevices& devices)
{
    // Mobile devices can be written only on type-9 items; reading works on any item.
    SLayoutItem* item = ItemOf(index, {kMobileDevicesType});
    return item && Put(&item->mobileDevices, devices);
}

bool CLayoutWrapper::ParseItemValue(int selector, int index, const std::string& text)
{
    SLayoutItem* item = Item(index);
    if (!item)
        return false;
    // Returns true for any of the three selectors whatever the text holds. Since C++11 a failed
    // numeric extraction stores 0, so an empty or non-numeric text sets the value to 0.
    std::istringstream stream(text);
    switch (selector) {
    case kBookmarkId:
        stream >> item->bookmark.id;
        return true;
    case kBookmarkZoom:
        stream >> item->bookmark.zoomRatio;
        return true;
    case kImageRotation:
        stream >> item->imageRotation;
        // For example, "90" sets imageRotation to 90, which GetItemCameraSourceInfo then reports
        // as the source's rotation.
        return true;
    default:
        return false;
    }
}

bool CLayoutWrapper::GetItemFixedRatio(int index, bool* fixedRatio) const
{
    const SLayoutItem* item = ItemOf(index, {kCameraType, kMetadataNodeType});
    return item && Put(fixedRatio, item->cameraSource.fixedRatio);
}

bool CLayoutWrapper::IsItemPlaced(int index, bool* placed) const
{
    const SLayoutItem* item = Item(index);
    return item && Put(placed, !item->isNotVisible);
}

bool CLayoutWrapper::IsSameLayout(const ILayoutWrapper* other) const
{
    const auto* layout = dynamic_cast<const CLayoutWrapper*>(other);
    // Only another CLayoutWrapper can match, and the name and item count must agree before any
    // item is compared. Index, id and the selected flag are not compared.
    if (!layout || layout->m_name != m_name || layout->m_items.size() != m_items.size())
        return false;
    // Items are compared pairwise by index, so the same items in another order do not make the
    // same layout.
    return std::equal(m_items.begin(), m_items.end(), layout->m_items.begin(), SameItem);
}

bool CLayoutWrapper::CopyItemFrom(int index, const ILayoutWrapper* other)
{
    const auto* layout = dynamic_cast<const CLayoutWrapper*>(other);
    SLayoutItem* item = Item(index);
    if (!layout || !item)
        return false;
    // Copies the item at the same index in the other layout, replacing every field including type
    // and position, with nothing recomputed.
    const SLayoutItem* source = layout->Item(index);
    if (!source)
        return false;
    *item = *source;
    return true;
}
