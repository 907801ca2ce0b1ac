/*
 * CLayoutWrapper keeps a layout as a few header fields (index, id, UTF-8 name, selected flag) plus
 * a vector of SLayoutItem, and answers the ILayoutWrapper calls on them. Per-item getters and
 * setters take a position in that vector and report through a bool result, resolving the position
 * with the private Item and ItemOf lookups. The XML writers and readers in LayoutXml.cpp turn the
 * same fields into text and back, so a field added here needs a matching element on both sides
 * there.
 */
#pragma once
// A layout and its XML form. Copies are deep and keep the id.
#include <QXmlStreamReader>

#include <string>
#include <vector>

#include "agent/api/ILayoutWrapper.h"
#include "agent/wrappers/LayoutItem.h"

class CLayoutWrapper : public ILayoutWrapper {
public:
    // A new empty layout with the next local id.
    CLayoutWrapper();
    // Defaulted, so m_index, m_name, m_selected and every item are copied as well; a member added
    // later is copied the same way with no further code.
    CLayoutWrapper(const CLayoutWrapper&) = default;
    CLayoutWrapper& operator=(const CLayoutWrapper&) = default;

    int AddItem(int type, int row, int col, int rowSpan, int colSpan) override;
    bool ResetItem(int type, int index) override;
    // Only the items go; the index, id, name and selected flag stay as they were.
    void ClearItems() override { m_items.clear(); }
    void SortItems() override;
    void SortPlacedItems() override;
    int GetIndex() const override { return m_index; }
    // The vector's size is cast to int for the interface.
    int GetItemCount() const override { return static_cast<int>(m_items.size()); }
    int GetPlacedItemCount() const override;
    uint64_t GetId() const override { return m_id; }
    QString GetName() const override;
    int GetItemType(int index) const override;
    bool GetItemPosition(int index, SLayoutItemPosition* position) const override;
    bool GetItemOrder(int index, int* order) const override;
    bool GetItemPtzValues(int index, SDigitalPTZ* ptz) const override;
    bool GetItemPanoramaEyeRotation(int index, double* h, double* v) const override;
    bool GetItemFishEyeParameter(int index, FishEyeParameter* parameter) const override;
    bool GetItemCameraSourceInfo(int index, int stream, SLayoutCameraSource* source) const override;
    bool GetItemEMapIndicatorId(int index, uint64_t* id) const override;
    bool GetItemEMapZoom(int index, double* zoom, double center[2]) const override;
    bool GetItemPanoramaId(int index, uint64_t* id) const override;
    bool GetItemIODevice(int index, uint64_t* server, uint64_t* device) const override;
    bool GetItemVideoPopupable(int index, bool* value) const override;
    bool GetItemVideoPopuping(int index, bool* value) const override;
    bool GetItemVideoPopupToSingle(int index, bool* value) const override;
    bool GetItemMetadataNode(int index, uint64_t* server, uint64_t* device) const override;
    bool GetItemDisplayOptions(int index, LayoutDisplayOptions* options) const override;
    bool GetItemMobileDevices(int index, LayoutMobileDevices* devices) const override;
    bool FormatItemValue(int selector, int index, std::string* text) const override;
    bool SetIndex(int index) override;
    bool SetSelected(bool selected) override;
    bool SetId(uint64_t id) override;
    bool SetName(const QString& name) override;
    bool SetItemType(int index, int type) override;
    bool SetItemPosition(int index, const SLayoutItemPosition& position) override;
    bool SetItemOrder(int index, int order) override;
    bool SetItemPtzValues(int index, const SDigitalPTZ& ptz) override;
    bool SetItemPanoramaEyeRotation(int index, double h, double v) override;
    bool SetItemFishEyeParameter(int index, const FishEyeParameter& parameter) override;
    bool SetItemCameraSourceInfo(int index, int stream, const SLayoutCameraSource& source) override;
    bool SetItemEMapIndicatorId(int index, uint64_t id) override;
    bool SetItemEMapZoom(int index, double zoom, const double center[2]) override;
    bool SetItemPanoramaId(int index, uint64_t id) override;
    bool SetItemIODevice(int index, uint64_t server, uint64_t device) override;
    bool SetItemFixedRatio(int index, bool fixedRatio) override;
    bool SetItemVideoPopupable(int index, bool value) override;
    bool SetItemVideoPopuping(int index, bool value) override;
    bool SetItemVideoPopupToSingle(int index, bool value) override;
    bool SetItemMetadataNode(int index, uint64_t server, uint64_t device) override;
    bool SetItemDisplayOptions(int index, const LayoutDisplayOptions& options) override;
    bool SetItemMobileDevices(int index, const LayoutMobileDevices& devices) override;
    bool ParseItemValue(int selector, int index, const std::string& text) override;
    bool IsSelected() const override { return m_selected; }
    bool GetItemFixedRatio(int index, bool* fixedRatio) const override;
    bool IsItemPlaced(int index, bool* placed) const override;
    bool IsSameLayout(const ILayoutWrapper* other) const override;
    bool CopyItemFrom(int index, const ILayoutWrapper* other) override;

    // XML form (LayoutXml.cpp). The writers replace `out`; WriteItemXml
    // writes the one item at a valid index. ReadXml appends the items of the
    // text; false when it is not well-formed or exceeds the reader's limits.
    void WriteLayoutXml(std::string& out) const;
    void WriteItemXml(int index, std::string& out) const;
    bool ReadXml(const std::string& text);
    // Reads layout children until the end tag `endName` (the end of input
    // when empty); the view folder reader uses it with "item".
    bool ReadLayoutElement(QXmlStreamReader& reader, QStringView endName);
    // Static: they fill only the item passed in and leave any field whose element is absent as it
    // was, so ReadLayoutElement hands each one a freshly built SLayoutItem.
    static void ReadItemElement(QXmlStreamReader& reader, SLayoutItem& item);
    static void ReadCameraSourceElement(QXmlStreamReader& reader, SLayoutItem& item);

private:
    // WriteItemXml takes a null result as no item and then writes an empty viewItems element.
    const SLayoutItem* Item(int index) const;
    SLayoutItem* Item(int index);
    // The item when it exists and has one of the types.
    const SLayoutItem* ItemOf(int index, std::initializer_list<int> types) const;
    SLayoutItem* ItemOf(int index, std::initializer_list<int> types);

    // Written and read through the unsigned 32-bit helpers in LayoutXml.cpp, not through a signed
    // form.
    int32_t m_index = 0;
    // Set by the constructor; ReadLayoutElement replaces it whenever the XML holds an id element
    // at layout level.
    uint64_t m_id = 0;
    std::string m_name; // UTF-8
    // Written as the selected element of the XML and read back with ElementFlag.
    bool m_selected = false;
    // Items keep the order they were added or read in; ReadLayoutElement appends to this vector
    // without clearing it.
    std::vector<SLayoutItem> m_items;
};
