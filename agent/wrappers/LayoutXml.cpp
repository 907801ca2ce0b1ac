// The layout's XML form: every child is written for every item, whatever its
// type; the readers take what they find and leave the rest at its default.
#include <QXmlStreamReader>

#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/XmlForm.h"

using namespace xawrappers;

namespace {

// Shared by the camera source, carousel and panorama groups; ReadPtz reads back the same three
// child names p, t and z.
void WritePtz(XmlTextWriter& writer, const SDigitalPTZ& ptz)
{
    writer.Start("digitalPTZ");
    writer.Element("p", FormatReal(ptz.p));
    writer.Element("t", FormatReal(ptz.t));
    writer.Element("z", FormatReal(ptz.z));
    writer.End();
}

// The four sub-views go out in array order as pos elements; ReadFishEye puts them back by
// position, so the order of the pos elements is what ties each one to its slot.
void WriteFishEye(XmlTextWriter& writer, const FishEyeParameter& parameter)
{
    writer.Start("imvParam");
    writer.Element("viewType", FormatUInt32(parameter.viewType));
    writer.Element("cameraPosition", FormatUInt32(parameter.cameraPosition));
    writer.Element("view", FormatUInt32(parameter.view));
    writer.Start("viewPos");
    for (int k = 0; k < 4; ++k) {
        writer.Start("pos");
        writer.Element("p", FormatReal(parameter.pan[k]));
        writer.Element("t", FormatReal(parameter.tilt[k]));
        writer.Element("z", FormatReal(parameter.zoom[k]));
        writer.End();
    }
    writer.End();
    writer.End();
}

// Each group is written whatever the item's type, so one item's text holds every field. The names,
// including their mixed case (DisplayDuration against zoomRatio), must match ReadItemElement and
// ReadCameraSourceElement exactly or the value is dropped on reading.
void WriteItemElement(XmlTextWriter& writer, const SLayoutItem& item)
{
    writer.Start("item");
    writer.Element("type", QString::number(item.type));
    writer.Start("pos");
    writer.Element("row", QString::number(item.position.row));
    writer.Element("col", QString::number(item.position.col));
    writer.Element("rowSpan", QString::number(item.position.rowSpan));
    writer.Element("colSpan", QString::number(item.position.colSpan));
    writer.End();
    writer.Element("order", QString::number(item.order));
    // Flags go out through FormatFlag and come back through ElementFlag.
    writer.Element("isNotVisible", FormatFlag(item.isNotVisible));
    writer.Element("isVideoPopupable", FormatFlag(item.isVideoPopupable));
    writer.Element("isVideoPopuping", FormatFlag(item.isVideoPopuping));
    writer.Start("id");
    writer.Element("server", FormatUInt64(item.id.server));
    writer.Element("device", FormatUInt64(item.id.device));
    writer.End();

    const SLayoutCameraSource& camera = item.cameraSource;
    writer.Start("cameraSrc");
    writer.Element("serverId", FormatUInt64(camera.serverId));
    writer.Element("deviceId", FormatUInt64(camera.deviceId));
    writer.Element("profileId", QString::number(camera.profileId));
    writer.Element("isAutoProfile", FormatFlag(camera.isAutoProfile));
    // The readers match children by name, so this order inside cameraSrc is not needed for
    // reading.
    WritePtz(writer, camera.digitalPTZ);
    WriteFishEye(writer, camera.imvParam);
    writer.Element("fixedRatio", FormatFlag(camera.fixedRatio));
    writer.End();

    writer.Start("carouselInfo");
    WritePtz(writer, item.carousel.digitalPTZ);
    writer.Element("DisplayDuration", QString::number(item.carousel.DisplayDuration));
    writer.Element("CarouselId", FormatUInt64(item.carousel.CarouselId));
    writer.Element("IsFixedRatio", FormatFlag(item.carousel.IsFixedRatio));
    writer.End();

    writer.Start("emapInfo");
    writer.Element("ZoomRatio", FormatReal(item.ZoomRatio));
    writer.Element("CenterX", FormatReal(item.CenterX));
    writer.Element("CenterY", FormatReal(item.CenterY));
    writer.Element("EMapIndicatorId", FormatUInt64(item.EMapIndicatorId));
    writer.End();

    writer.Start("panoInfo");
    WritePtz(writer, item.panorama.digitalPTZ);
    writer.Element("EyeRotateH", FormatReal(item.panorama.EyeRotateH));
    writer.Element("EyeRotateV", FormatReal(item.panorama.EyeRotateV));
    writer.Element("panoramaId", FormatUInt64(item.panorama.panoramaId));
    writer.End();

    writer.Start("displayOptionInfo");
    // One displayOptionItem per map key, with one Option element per string in the order the
    // vector holds them.
    for (const auto& [key, options] : item.displayOptions) {
        writer.Start("displayOptionItem");
        writer.Element("server", FormatUInt64(key.server));
        writer.Element("device", FormatUInt64(key.device));
        for (const std::string& option : options)
            writer.Element("Option", FromUtf8(option));
        writer.End();
    }
    writer.End();

    // The bookmark group reuses the names id and zoomRatio; the reader tells them apart from the
    // item-level id only by the enclosing element.
    writer.Start("bookmarkItemInfo");
    writer.Element("id", FormatUInt64(item.bookmark.id));
    writer.Element("zoomRatio", FormatReal(item.bookmark.zoomRatio));
    writer.End();
    writer.End();
}

// Called at a digitalPTZ start tag and reads to its end; a missing p, t or z leaves that field as
// it was.
void ReadPtz(QXmlStreamReader& reader, SDigitalPTZ& ptz)
{
    ReadUntilEnd(reader, u"digitalPTZ", [&](QStringView name) {
        if (name == u"p")
            ptz.p = ElementDouble(reader);
        else if (name == u"t")
            ptz.t = ElementDouble(reader);
        else if (name == u"z")
            ptz.z = ElementDouble(reader);
    });
}

void ReadFishEye(QXmlStreamReader& reader, FishEyeParameter& parameter)
{
    ReadUntilEnd(reader, u"imvParam", [&](QStringView name) {
        if (name == u"viewType") {
            parameter.viewType = ElementUInt32(reader);
        } else if (name == u"cameraPosition") {
            parameter.cameraPosition = ElementUInt32(reader);
        } else if (name == u"view") {
            parameter.view = ElementUInt32(reader);
        } else if (name == u"viewPos") {
            // Four sub-views; further `pos` elements have no place and are
            // passed over.
            int k = 0;
            // Children of viewPos other than pos are passed over without moving k.
            ReadUntilEnd(reader, u"viewPos", [&](QStringView posName) {
                if (posName != u"pos")
                    return;
                // Each pos starts from zero, so a pos without p, t or z stores 0 in that slot
                // instead of keeping the earlier value.
                float pan = 0.0f;
                float tilt = 0.0f;
                float zoom = 0.0f;
                ReadUntilEnd(reader, u"pos", [&](QStringView value) {
                    if (value == u"p")
                        pan = ElementFloat(reader);
                    else if (value == u"t")
                        tilt = ElementFloat(reader);
                    else if (value == u"z")
                        zoom = ElementFloat(reader);
                });
                // k still counts the extra pos elements, but only the first four land in the
                // arrays: with five, the fifth arrives at k = 4 and is read and dropped.
                if (k < 4) {
                    parameter.pan[k] = pan;
                    parameter.tilt[k] = tilt;
                    parameter.zoom[k] = zoom;
                }
                ++k;
            });
        }
    });
}

// Builds each entry in locals and stores it once its end tag is reached; entries already in the
// map under other keys stay.
void ReadDisplayOptions(QXmlStreamReader& reader, LayoutDisplayOptions& map)
{
    ReadUntilEnd(reader, u"displayOptionInfo", [&](QStringView name) {
        if (name != u"displayOptionItem")
            return;
        // A server or device element that is missing leaves that part of the key at its
        // default-constructed value.
        SLayoutDeviceKey key;
        std::vector<std::string> options;
        ReadUntilEnd(reader, u"displayOptionItem", [&](QStringView field) {
            if (field == u"server")
                key.server = ElementUInt64(reader);
            else if (field == u"device")
                key.device = ElementUInt64(reader);
            else if (field == u"Option")
                options.push_back(ElementUtf8(reader));
        });
        // Assignment, not insertion: a key that appears twice keeps the options of its last
        // displayOptionItem only.
        map[key] = std::move(options);
    });
}

} // namespace

// Root data holds the header fields and then viewItems; ReadLayoutElement reads this same shape
// back.
void CLayoutWrapper::WriteLayoutXml(std::string& out) const
{
    XmlTextWriter writer;
    writer.Start("data");
    writer.Element("index", FormatUInt32(m_index));
    writer.Element("id", FormatUInt64(m_id));
    writer.Element("name", FromUtf8(m_name));
    writer.Element("selected", FormatFlag(m_selected));
    writer.Start("viewItems");
    for (const SLayoutItem& item : m_items)
        WriteItemElement(writer, item);
    writer.End();
    writer.End();
    // Whatever out held is replaced, not appended to.
    out = writer.Finish();
}

// Same root and viewItems as the full layout but without index, id, name or selected, so ReadXml
// of this text appends the one item and leaves the header fields untouched; for an index with no
// item, viewItems is empty and ReadXml appends nothing.
void CLayoutWrapper::WriteItemXml(int index, std::string& out) const
{
    XmlTextWriter writer;
    writer.Start("data");
    writer.Start("viewItems");
    if (const SLayoutItem* item = Item(index))
        WriteItemElement(writer, *item);
    writer.End();
    writer.End();
    out = writer.Finish();
}

bool CLayoutWrapper::ReadXml(const std::string& text)
{
    // The empty end name reads to the end of input; ReadLayoutElement's own result is dropped and
    // ReadXmlText alone decides what is returned.
    return ReadXmlText(text, [this](QXmlStreamReader& reader) { ReadLayoutElement(reader, {}); });
}

// Header elements overwrite their fields while items are appended: a layout holding 3 items that
// reads a text with 2 ends with 5, so a replacement needs ClearItems first.
bool CLayoutWrapper::ReadLayoutElement(QXmlStreamReader& reader, QStringView endName)
{
    ReadUntilEnd(reader, endName, [&](QStringView name) {
        if (name == u"index") {
            m_index = ElementUInt32(reader);
        } else if (name == u"id") {
            m_id = ElementUInt64(reader);
        } else if (name == u"name") {
            m_name = ElementUtf8(reader);
        } else if (name == u"selected") {
            m_selected = ElementFlag(reader);
        } else if (name == u"viewItems") {
            ReadUntilEnd(reader, u"viewItems", [&](QStringView itemName) {
                // Other children of viewItems are passed over.
                if (itemName != u"item")
                    return;
                // A fresh item per element, so fields absent from the XML take SLayoutItem's
                // defaults rather than those of the previous item.
                SLayoutItem item;
                ReadItemElement(reader, item);
                m_items.push_back(std::move(item));
            });
        }
    });
    // True even when no known element was found; only a reader error makes it false.
    return !reader.hasError();
}

// Dispatches on each child name of item and fills the matching field; unknown names are passed
// over and each group is read through its own nested loop.
void CLayoutWrapper::ReadItemElement(QXmlStreamReader& reader, SLayoutItem& item)
{
    ReadUntilEnd(reader, u"item", [&](QStringView name) {
        if (name == u"type") {
            item.type = ElementInt(reader);
        } else if (name == u"order") {
            item.order = ElementInt(reader);
        } else if (name == u"pos") {
            // This pos is the grid place; the pos under viewPos is read separately by ReadFishEye.
            ReadUntilEnd(reader, u"pos", [&](QStringView field) {
                if (field == u"row")
                    item.position.row = ElementInt(reader);
                else if (field == u"col")
                    item.position.col = ElementInt(reader);
                else if (field == u"rowSpan")
                    item.position.rowSpan = ElementInt(reader);
                else if (field == u"colSpan")
                    item.position.colSpan = ElementInt(reader);
            });
        } else if (name == u"isNotVisible") {
            item.isNotVisible = ElementFlag(reader);
        } else if (name == u"isVideoPopupable") {
            item.isVideoPopupable = ElementFlag(reader);
        } else if (name == u"isVideoPopuping") {
            item.isVideoPopuping = ElementFlag(reader);
        } else if (name == u"id") {
            // The item-level id group carries a server and device pair, unlike the single number
            // under bookmarkItemInfo.
            ReadUntilEnd(reader, u"id", [&](QStringView field) {
                if (field == u"server")
                    item.id.server = ElementUInt64(reader);
                else if (field == u"device")
                    item.id.device = ElementUInt64(reader);
            });
        } else if (name == u"cameraSrc") {
            ReadCameraSourceElement(reader, item);
        } else if (name == u"carouselInfo") {
            ReadUntilEnd(reader, u"carouselInfo", [&](QStringView field) {
                if (field == u"digitalPTZ")
                    ReadPtz(reader, item.carousel.digitalPTZ);
                else if (field == u"DisplayDuration")
                    item.carousel.DisplayDuration = ElementInt(reader);
                else if (field == u"CarouselId")
                    item.carousel.CarouselId = ElementUInt64(reader);
                else if (field == u"IsFixedRatio")
                    item.carousel.IsFixedRatio = ElementFlag(reader);
            });
        } else if (name == u"emapInfo") {
            ReadUntilEnd(reader, u"emapInfo", [&](QStringView field) {
                if (field == u"ZoomRatio")
                    item.ZoomRatio = ElementDouble(reader);
                else if (field == u"CenterX")
                    item.CenterX = ElementDouble(reader);
                else if (field == u"CenterY")
                    item.CenterY = ElementDouble(reader);
                else if (field == u"EMapIndicatorId")
                    item.EMapIndicatorId = ElementUInt64(reader);
            });
        } else if (name == u"panoInfo") {
            ReadUntilEnd(reader, u"panoInfo", [&](QStringView field) {
                if (field == u"digitalPTZ")
                    ReadPtz(reader, item.panorama.digitalPTZ);
                else if (field == u"EyeRotateH")
                    item.panorama.EyeRotateH = ElementDouble(reader);
                else if (field == u"EyeRotateV")
                    item.panorama.EyeRotateV = ElementDouble(reader);
                else if (field == u"panoramaId")
                    item.panorama.panoramaId = ElementUInt64(reader); // in full, not through a double
            });
        } else if (name == u"displayOptionInfo") {
            ReadDisplayOptions(reader, item.displayOptions);
        } else if (name == u"bookmarkItemInfo") {
            ReadUntilEnd(reader, u"bookmarkItemInfo", [&](QStringView field) {
                if (field == u"id")
                    item.bookmark.id = ElementUInt64(reader);
                else if (field == u"zoomRatio")
                    item.bookmark.zoomRatio = ElementDouble(reader);
            });
        }
    });
}

// Fills only item.cameraSource; the rest of the item is left alone, and a missing child keeps its
// current value.
void CLayoutWrapper::ReadCameraSourceElement(QXmlStreamReader& reader, SLayoutItem& item)
{
    SLayoutCameraSource& camera = item.cameraSource;
    ReadUntilEnd(reader, u"cameraSrc", [&](QStringView name) {
        if (name == u"serverId")
            camera.serverId = ElementUInt64(reader);
        else if (name == u"deviceId")
            camera.deviceId = ElementUInt64(reader);
        else if (name == u"profileId")
            camera.profileId = ElementInt(reader);
        else if (name == u"isAutoProfile")
            camera.isAutoProfile = ElementFlag(reader);
        else if (name == u"fixedRatio")
            camera.fixedRatio = ElementFlag(reader);
        else if (name == u"digitalPTZ")
            ReadPtz(reader, camera.digitalPTZ);
        else if (name == u"imvParam")
            ReadFishEye(reader, camera.imvParam);
    });
}
