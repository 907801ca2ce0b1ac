/*
 * Writes and reads a view folder tree as one nested XML document. Each scalar field is written
 * through its own writer. Each child's finished text is then wrapped in an item element under its
 * list name. Reading walks the same structure, creating each child, filling it from its item
 * element, and only then handing it to the owning list.
 */
#include "agent/wrappers/ViewFolderWrapper.h"

#include <memory>

using namespace xawrappers;

namespace {

// One text element, escaped once by the writer.
std::string TextElement(const char* name, const QString& text)
{
    // Each element gets its own writer so its text is escaped once, before being concatenated raw
    // into the folder text.
    XmlTextWriter writer;
    writer.Element(name, text);
    return writer.Finish();
}

// `children` holds finished texts, which go in as they are: escaping them
// again would turn the nested document into character data.
template <class List, class Write>
void AppendItems(std::string& out, const char* name, const List& children, Write write)
{
    out += '<';
    out += name;
    out += '>';
    for (int i = 0; i < children.Count(); ++i) {
        const auto* child = children.At(static_cast<unsigned>(i));
        // Null entries are skipped and leave no empty item element.
        if (!child)
            continue;
        std::string text;
        // The child writes its complete text first; it is then inserted unescaped.
        write(*child, text);
        out += "<item>";
        out += text;
        out += "</item>";
    }
    out += "</";
    out += name;
    out += '>';
}

} // namespace

void CViewFolderWrapper::WriteXml(std::string& out) const
{
    std::string text = "<data>";
    text += TextElement("index", FormatUInt32(m_index));
    // The name is stored as UTF-8, so it is converted before escaping.
    text += TextElement("name", FromUtf8(m_name));
    text += TextElement("expanded", FormatFlag(m_expanded));
    // Sub-folders recurse through WriteXml, so the output nests as deep as the tree.
    AppendItems(text, "viewFolders", m_subFolders,
                [](const CViewFolderWrapper& folder, std::string& child) { folder.WriteXml(child); });
    AppendItems(text, "views", m_views,
                [](const CLayoutWrapper& view, std::string& child) { view.WriteLayoutXml(child); });
    AppendItems(text, "viewCarousels", m_carousels,
                [](const CViewCarouselInfo& carousel, std::string& child) { carousel.WriteXml(child); });
    text += "</data>";
    // Moved to avoid copying the whole document.
    out = std::move(text);
}

bool CViewFolderWrapper::ReadXml(const std::string& text)
{
    return ReadXmlText(text, [this](QXmlStreamReader& reader) { ReadFolderElement(reader, {}); });
}

void CViewFolderWrapper::ReadFolderElement(QXmlStreamReader& reader, QStringView endName)
{
    // Scalars are overwritten, while children are appended to any already held.
    ReadUntilEnd(reader, endName, [&](QStringView name) {
        if (name == u"index") {
            m_index = ElementUInt32(reader);
        } else if (name == u"name") {
            m_name = ElementUtf8(reader);
        } else if (name == u"expanded") {
            m_expanded = ElementFlag(reader);
        } else if (name == u"viewFolders") {
            ReadUntilEnd(reader, u"viewFolders", [&](QStringView child) {
                if (child != u"item")
                    return;
                // Each item becomes a new sub-folder; reading recurses, so nesting depth follows
                // the text.
                auto folder = std::make_unique<CViewFolderWrapper>();
                // Reads only up to the item's end tag, so the following siblings are left for the
                // outer loop.
                folder->ReadFolderElement(reader, u"item");
                // Appended only after it is filled; the list takes ownership from the unique_ptr.
                m_subFolders.Append(std::move(folder));
            });
        } else if (name == u"views") {
            ReadUntilEnd(reader, u"views", [&](QStringView child) {
                if (child != u"item")
                    return;
                auto view = std::make_unique<CLayoutWrapper>();
                view->ReadLayoutElement(reader, u"item");
                m_views.Append(std::move(view));
            });
        } else if (name == u"viewCarousels") {
            ReadUntilEnd(reader, u"viewCarousels", [&](QStringView child) {
                if (child != u"item")
                    return;
                auto carousel = std::make_unique<CViewCarouselInfo>();
                // The same item-bounded read as for folders, here reading the carousel's fields
                // and view ids.
                carousel->ReadCarouselElement(reader, u"item");
                m_carousels.Append(std::move(carousel));
            });
        }
    });
}
