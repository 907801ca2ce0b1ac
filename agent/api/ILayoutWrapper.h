#pragma once
// A layout (saved view): the cells of one screen, each with a grid place and
// what it shows. Item operations take an item index and return false (-1, or
// nothing) without change when it is out of range; type-restricted operations
// return false for other item types.
//
// Item types: -1 none yet, 0 empty cell, 1 camera stream, 2 carousel,
// 3 panorama, 4 e-map, 5 I/O device, 6 metadata node, 7 bookmark,
// 9 mobile devices.
#include <QString>

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "agent/api/FishEyeParameter.h"

struct SLayoutItemPosition {
    int32_t row = 0;
    int32_t col = 0;
    int32_t rowSpan = 1;
    int32_t colSpan = 1;

    bool operator==(const SLayoutItemPosition&) const = default;
};

struct SDigitalPTZ {
    double p = 0.0;
    double t = 0.0;
    double z = 0.0;

    bool operator==(const SDigitalPTZ&) const = default;
};

// The camera a type-1 or type-6 item shows.
struct SLayoutCameraSource {
    uint64_t serverId = 0;
    uint64_t deviceId = 0;
    int32_t profileId = 0;
    bool isAutoProfile = false;
    SDigitalPTZ digitalPTZ;
    FishEyeParameter imvParam;
    bool fixedRatio = false;
    // Unused by the item itself; GetItemCameraSourceInfo hands the item's
    // image rotation out here.
    int32_t imageRotation = 0;
};

// Key of the display options of an item: ordered by server, then device.
struct SLayoutDeviceKey {
    uint64_t server = 0;
    uint64_t device = 0;

    auto operator<=>(const SLayoutDeviceKey&) const = default;
};
using LayoutDisplayOptions = std::map<SLayoutDeviceKey, std::vector<std::string>>;

struct SLayoutMobileDevice {
    uint64_t serverID = 0;
    uint64_t deviceID = 0;

    bool operator==(const SLayoutMobileDevice&) const = default;
};
using LayoutMobileDevices = std::vector<SLayoutMobileDevice>;

class ILayoutWrapper {
public:
    // Appends an item; its index, or -1 for type -1. An item with all four
    // position values 0 is hidden (not placed in the grid).
    virtual int AddItem(int type, int row, int col, int rowSpan, int colSpan) = 0;
    // Makes the item a default item of the type that keeps its place and its
    // popup-able and popup-to-single flags.
    virtual bool ResetItem(int type, int index) = 0;
    virtual void ClearItems() = 0;
    // By row, then column.
    virtual void SortItems() = 0;
    // Sorts the leading run of placed items; the rest keep their places.
    virtual void SortPlacedItems() = 0;
    virtual int GetIndex() const = 0;
    virtual int GetItemCount() const = 0;
    virtual int GetPlacedItemCount() const = 0;
    virtual uint64_t GetId() const = 0;
    virtual QString GetName() const = 0;
    virtual int GetItemType(int index) const = 0;
    virtual bool GetItemPosition(int index, SLayoutItemPosition* position) const = 0;
    virtual bool GetItemOrder(int index, int* order) const = 0;
    // Types 1, 6 (camera), 2 (carousel) and 3 (panorama).
    virtual bool GetItemPtzValues(int index, SDigitalPTZ* ptz) const = 0;
    virtual bool GetItemPanoramaEyeRotation(int index, double* h, double* v) const = 0;
    virtual bool GetItemFishEyeParameter(int index, FishEyeParameter* parameter) const = 0;
    // Only stream 0 exists.
    virtual bool GetItemCameraSourceInfo(int index, int stream, SLayoutCameraSource* source) const = 0;
    virtual bool GetItemEMapIndicatorId(int index, uint64_t* id) const = 0;
    virtual bool GetItemEMapZoom(int index, double* zoom, double center[2]) const = 0;
    virtual bool GetItemPanoramaId(int index, uint64_t* id) const = 0;
    virtual bool GetItemIODevice(int index, uint64_t* server, uint64_t* device) const = 0;
    virtual bool GetItemVideoPopupable(int index, bool* value) const = 0;
    virtual bool GetItemVideoPopuping(int index, bool* value) const = 0;
    virtual bool GetItemVideoPopupToSingle(int index, bool* value) const = 0;
    virtual bool GetItemMetadataNode(int index, uint64_t* server, uint64_t* device) const = 0;
    virtual bool GetItemDisplayOptions(int index, LayoutDisplayOptions* options) const = 0;
    virtual bool GetItemMobileDevices(int index, LayoutMobileDevices* devices) const = 0;
    // Selector 0 bookmark id, 1 bookmark zoom ratio, 2 image rotation. The
    // text is always replaced (empty on failure).
    virtual bool FormatItemValue(int selector, int index, std::string* text) const = 0;
    virtual bool SetIndex(int index) = 0;
    virtual bool SetSelected(bool selected) = 0;
    virtual bool SetId(uint64_t id) = 0;
    virtual bool SetName(const QString& name) = 0;
    virtual bool SetItemType(int index, int type) = 0;
    virtual bool SetItemPosition(int index, const SLayoutItemPosition& position) = 0;
    virtual bool SetItemOrder(int index, int order) = 0;
    virtual bool SetItemPtzValues(int index, const SDigitalPTZ& ptz) = 0;
    virtual bool SetItemPanoramaEyeRotation(int index, double h, double v) = 0;
    virtual bool SetItemFishEyeParameter(int index, const FishEyeParameter& parameter) = 0;
    // Sets the server, device, profile and auto-profile flag only.
    virtual bool SetItemCameraSourceInfo(int index, int stream, const SLayoutCameraSource& source) = 0;
    virtual bool SetItemEMapIndicatorId(int index, uint64_t id) = 0;
    virtual bool SetItemEMapZoom(int index, double zoom, const double center[2]) = 0;
    virtual bool SetItemPanoramaId(int index, uint64_t id) = 0;
    virtual bool SetItemIODevice(int index, uint64_t server, uint64_t device) = 0;
    virtual bool SetItemFixedRatio(int index, bool fixedRatio) = 0;
    virtual bool SetItemVideoPopupable(int index, bool value) = 0;
    virtual bool SetItemVideoPopuping(int index, bool value) = 0;
    virtual bool SetItemVideoPopupToSingle(int index, bool value) = 0;
    virtual bool SetItemMetadataNode(int index, uint64_t server, uint64_t device) = 0;
    virtual bool SetItemDisplayOptions(int index, const LayoutDisplayOptions& options) = 0;
    virtual bool SetItemMobileDevices(int index, const LayoutMobileDevices& devices) = 0;
    // Reads the text as a stream would into the field of the selector.
    virtual bool ParseItemValue(int selector, int index, const std::string& text) = 0;
    virtual bool IsSelected() const = 0;
    virtual bool GetItemFixedRatio(int index, bool* fixedRatio) const = 0;
    virtual bool IsItemPlaced(int index, bool* placed) const = 0;
    // Same name and items; popup-to-single, e-map indicator ids and the
    // layouts' index, id and selection do not count.
    virtual bool IsSameLayout(const ILayoutWrapper* other) const = 0;
    virtual bool CopyItemFrom(int index, const ILayoutWrapper* other) = 0;
    virtual ~ILayoutWrapper() = default;
};
