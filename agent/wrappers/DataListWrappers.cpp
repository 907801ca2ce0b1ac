/*
 * Writes and reads two lists in one XML shape. A list element holds a size element with the entry
 * count and one data element per entry, carrying ID, Name and a path or URL element. WriteList
 * replaces the output with the whole document. ReadList allocates as many new entries as the size
 * element announces, appends them to the caller's list, and fills them in order from the data
 * elements.
 */
#include "agent/wrappers/DataListWrappers.h"

#include "agent/wrappers/XmlForm.h"

using namespace xawrappers;

namespace {

// The element names of one list form.
struct ListForm {
    const char* list;
    const char* size;
    const char* text; // the element of the entry's path or address
};

constexpr ListForm kLaunchers{"APPDataList", "APPDataSize", "Path"};
constexpr ListForm kBookmarks{"WebDataList", "WebDataSize", "URL"};

template <class Entry, class GetText>
void WriteList(std::string& out, const QList<Entry*>& entries, const ListForm& form, GetText getText)
{
    XmlTextWriter writer;
    writer.Start(form.list);
    // The count comes before the entries because the reader allocates entries from it and only
    // then fills them.
    writer.Element(form.size, QString::number(entries.size()));
    for (const Entry* entry : entries) {
        writer.Start("data");
        writer.Element("ID", FormatUInt64(entry->GetId()));
        writer.Element("Name", FromUtf8(entry->GetName()));
        writer.Element(form.text, FromUtf8(getText(*entry)));
        writer.End();
    }
    writer.End();
    out = writer.Finish();
}

template <class Entry, class SetText>
bool ReadList(const std::string& text, QList<Entry*>& entries, const ListForm& form, SetText setText)
{
    return ReadXmlText(text, [&](QXmlStreamReader& reader) {
        // The cursor counts from the first entry this read appends; `data`
        // elements beyond the entries have nowhere to go and are passed over.
        const qsizetype first = entries.size();
        qsizetype cursor = -1;
        const QString sizeName = QLatin1String(form.size);
        const QString textName = QLatin1String(form.text);
        const QString listName = QLatin1String(form.list);
        ReadUntilEnd(reader, listName, [&](QStringView name) {
            if (name == sizeName) {
                // Each size element appends this many fresh entries, and entries already in the
                // list are never read into. For example, a list of 2 with a size of 3 grows to 5,
                // and the first data element fills index 2.
                const qsizetype count = AnnouncedCount(ElementInt(reader), text);
                for (qsizetype i = 0; i < count; ++i)
                    entries.append(new Entry);
                return;
            }
            if (name == QLatin1String("data")) {
                cursor = cursor < 0 ? first : cursor + 1;
                return;
            }
            // Fields before the first data element, and those in data elements past the last
            // appended entry, are dropped.
            if (cursor < 0 || cursor >= entries.size())
                return;
            Entry& entry = *entries[cursor];
            if (name == QLatin1String("ID"))
                entry.SetId(ElementUInt64(reader));
            else if (name == QLatin1String("Name"))
                entry.SetName(ElementUtf8(reader));
            else if (name == textName)
                setText(entry, ElementUtf8(reader));
        });
    });
}

} // namespace

void WriteAPPLaunchersXml(std::string& out, const QList<CAPPDataWrapper*>& launchers)
{
    WriteList(out, launchers, kLaunchers, [](const CAPPDataWrapper& entry) { return entry.GetPath(); });
}

bool ReadAPPLaunchersXml(const std::string& text, QList<CAPPDataWrapper*>& launchers)
{
    return ReadList(text, launchers, kLaunchers,
                    [](CAPPDataWrapper& entry, const std::string& path) { entry.SetPath(path); });
}

void WriteWebBookmarksXml(std::string& out, const QList<CWebDataWrapper*>& bookmarks)
{
    WriteList(out, bookmarks, kBookmarks, [](const CWebDataWrapper& entry) { return entry.GetUrl(); });
}

bool ReadWebBookmarksXml(const std::string& text, QList<CWebDataWrapper*>& bookmarks)
{
    return ReadList(text, bookmarks, kBookmarks,
                    [](CWebDataWrapper& entry, const std::string& url) { entry.SetUrl(url); });
}
