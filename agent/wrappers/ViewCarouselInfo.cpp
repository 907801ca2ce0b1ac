/*
 * Implements a view carousel's copying and XML form. WriteXml emits a data element holding index,
 * name, duration, id and a viewIds list. ReadXml and ReadCarouselElement parse the same elements
 * back, so a folder can read a carousel embedded in its own text.
 */
#include "agent/wrappers/ViewCarouselInfo.h"

#include "agent/wrappers/LocalId.h"
#include "agent/wrappers/XmlForm.h"

using namespace xawrappers;

CViewCarouselInfo::CViewCarouselInfo()
    : m_id(NextLocalId())
{
}

void CViewCarouselInfo::Assign(const IViewCarouselInfo* other)
{
    // Self-assignment is skipped so the view list is not read into itself.
    if (!other || other == this)
        return;
    m_index = other->GetIndex();
    m_name = other->GetName();
    m_duration = other->GetDuration();
    // The id is copied too, so the copy no longer carries its own local id.
    m_id = other->GetId();
    // With this class's GetViewIds the list is replaced, not appended to.
    other->GetViewIds(&m_viewIds);
}

void CViewCarouselInfo::GetViewIds(std::vector<uint64_t>* ids) const
{
    if (ids)
        *ids = m_viewIds;
}

void CViewCarouselInfo::WriteXml(std::string& out) const
{
    XmlTextWriter writer;
    writer.Start("data");
    writer.Element("index", FormatUInt32(m_index));
    writer.Element("name", m_name);
    writer.Element("duration", QString::number(m_duration));
    writer.Element("id", FormatUInt64(m_id));
    writer.Start("viewIds");
    for (const uint64_t id : m_viewIds)
        writer.Element("id", FormatUInt64(id));
    writer.End();
    writer.End();
    out = writer.Finish();
}

bool CViewCarouselInfo::ReadXml(const std::string& text)
{
    // An empty end name reads to the end of input.
    return ReadXmlText(text, [this](QXmlStreamReader& reader) { ReadCarouselElement(reader, {}); });
}

void CViewCarouselInfo::ReadCarouselElement(QXmlStreamReader& reader, QStringView endName)
{
    ReadUntilEnd(reader, endName, [&](QStringView name) {
        if (name == u"index") {
            m_index = ElementUInt32(reader);
        } else if (name == u"name") {
            m_name = ElementText(reader);
        } else if (name == u"duration") {
            m_duration = ElementInt(reader);
        } else if (name == u"id") {
            m_id = ElementUInt64(reader);
        } else if (name == u"viewIds") {
            ReadUntilEnd(reader, u"viewIds", [&](QStringView idName) {
                if (idName == u"id")
                    m_viewIds.push_back(ElementUInt64(reader));
            });
        }
    });
}
