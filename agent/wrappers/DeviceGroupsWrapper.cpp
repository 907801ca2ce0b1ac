/*
 * Keeps device groups as owned CDeviceGroupWrapper objects, each an id, a name, an expanded flag
 * and an ordered list of (server, device) pairs, and converts the list to and from XML. WriteXml
 * emits data/item records with a nested deviceList, and ReadXml walks the same shape with
 * QXmlStreamReader, appending one new group per item. Index-based accessors ignore out-of-range
 * indexes rather than failing.
 */
#include "agent/wrappers/DeviceGroupsWrapper.h"

#include <QXmlStreamReader>

#include <utility>

#include "agent/wrappers/XmlForm.h"

using namespace xawrappers;

void CDeviceGroupWrapper::GetDevice(unsigned index, uint64_t* server, uint64_t* device) const
{
    // An out-of-range index leaves both outputs untouched, which is why the callers in this file
    // zero them first.
    if (index >= m_devices.size())
        return;
    if (server)
        *server = m_devices[index].first;
    if (device)
        *device = m_devices[index].second;
}

void CDeviceGroupWrapper::RemoveDevice(unsigned index)
{
    // Later devices shift down one place, so every index past the removed one changes.
    if (index < m_devices.size())
        m_devices.erase(m_devices.begin() + index);
}

void CDeviceGroupWrapper::SwapDevices(unsigned a, unsigned b)
{
    if (a < m_devices.size() && b < m_devices.size())
        std::swap(m_devices[a], m_devices[b]);
}

CDeviceGroupsWrapper::CDeviceGroupsWrapper(const IDeviceGroupsWrapper& other)
{
    // Groups are read through the interface only, so the copy's groups are always
    // CDeviceGroupWrapper, whatever class the source used.
    for (unsigned index = 0; index < static_cast<unsigned>(other.GetGroupCount()); ++index) {
        const IDeviceGroupWrapper* group = other.GetGroup(index);
        // A null group in the source is skipped, so the copy can hold fewer groups than
        // GetGroupCount reported.
        if (!group)
            continue;
        auto* copy = new CDeviceGroupWrapper;
        copy->SetId(group->GetId());
        copy->SetName(group->GetName());
        copy->SetExpanded(group->IsExpanded());
        for (unsigned i = 0; i < group->GetDeviceCount(); ++i) {
            uint64_t server = 0;
            uint64_t device = 0;
            group->GetDevice(i, &server, &device);
            copy->AddDevice(server, device);
        }
        m_groups.push_back(copy);
    }
}

CDeviceGroupsWrapper::~CDeviceGroupsWrapper()
{
    for (IDeviceGroupWrapper* group : m_groups)
        delete group;
}

IDeviceGroupWrapper* CDeviceGroupsWrapper::GetGroup(unsigned index) const
{
    return index < m_groups.size() ? m_groups[index] : nullptr;
}

void CDeviceGroupsWrapper::AddGroup(IDeviceGroupWrapper* group)
{
    if (group)
        m_groups.push_back(group);
}

void CDeviceGroupsWrapper::RemoveGroup(unsigned index)
{
    if (index >= m_groups.size())
        return;
    // The group is deleted before its slot is erased; a pointer obtained earlier from GetGroup no
    // longer refers to a live object.
    delete m_groups[index];
    m_groups.erase(m_groups.begin() + index);
}

void CDeviceGroupsWrapper::SwapGroups(unsigned a, unsigned b)
{
    if (a < m_groups.size() && b < m_groups.size())
        std::swap(m_groups[a], m_groups[b]);
}

// For one group with id 5, name A and one device (2, 9), the text nests data, item, then groupId
// 5, name A, expanded and deviceList, which holds item, id, server 2 and device 9. Each Start is
// closed by an End in reverse order, and out is replaced rather than appended to.
void CDeviceGroupsWrapper::WriteXml(std::string& out) const
{
    XmlTextWriter writer;
    writer.Start("data");
    for (const IDeviceGroupWrapper* group : m_groups) {
        writer.Start("item");
        writer.Element("groupId", FormatUInt64(group->GetId()));
        writer.Element("name", FromUtf8(group->GetName()));
        writer.Element("expanded", FormatFlag(group->IsExpanded()));
        writer.Start("deviceList");
        for (unsigned i = 0; i < group->GetDeviceCount(); ++i) {
            uint64_t server = 0;
            uint64_t device = 0;
            group->GetDevice(i, &server, &device);
            writer.Start("item");
            writer.Start("id");
            writer.Element("server", FormatUInt64(server));
            writer.Element("device", FormatUInt64(device));
            writer.End();
            writer.End();
        }
        writer.End();
        writer.End();
    }
    writer.End();
    out = writer.Finish();
}

namespace {

// A member is read only when `id` is the very next token after `item`: the
// peers that write this form never indent it, and an indented text keeps its
// groups but loses their members. Members with server or device 0 name no
// device and are dropped.
void ReadDeviceListElement(QXmlStreamReader& reader, CDeviceGroupWrapper& group)
{
    while (!reader.atEnd()) {
        reader.readNext();
        // Returns at the closing deviceList so that the enclosing item's loop carries on from
        // there.
        if (reader.isEndElement() && reader.name() == QLatin1String("deviceList"))
            return;
        if (!reader.isStartElement() || reader.name() != QLatin1String("item"))
            continue;
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != QLatin1String("id"))
            continue;
        uint64_t server = 0;
        uint64_t device = 0;
        // Server and device stay 0 when their element is absent, so an id lacking either one is
        // dropped by the check below.
        ReadUntilEnd(reader, u"id", [&](QStringView name) {
            if (name == QLatin1String("server"))
                server = ElementUInt64(reader);
            else if (name == QLatin1String("device"))
                device = ElementUInt64(reader);
        });
        if (server != 0 && device != 0)
            group.AddDevice(server, device);
    }
}

} // namespace

// Groups read are appended after any already held; existing groups are not cleared. Each item
// becomes a group even when some of its fields are missing. The result is the one ReadXmlText
// returns.
bool CDeviceGroupsWrapper::ReadXml(const std::string& text)
{
    return ReadXmlText(text, [this](QXmlStreamReader& reader) {
        ReadUntilEnd(reader, {}, [&](QStringView name) {
            // Only item children of the root become groups; other elements produce no group.
            if (name != QLatin1String("item"))
                return;
            auto* group = new CDeviceGroupWrapper;
            ReadUntilEnd(reader, u"item", [&](QStringView field) {
                if (field == QLatin1String("groupId"))
                    group->SetId(ElementUInt64(reader));
                else if (field == QLatin1String("name"))
                    group->SetName(ElementUtf8(reader));
                else if (field == QLatin1String("expanded"))
                    group->SetExpanded(ElementFlag(reader));
                else if (field == QLatin1String("deviceList"))
                    ReadDeviceListElement(reader, *group);
            });
            m_groups.push_back(group);
        });
    });
}
