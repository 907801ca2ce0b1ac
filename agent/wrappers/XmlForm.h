#pragma once
// What every wrapper's XML form shares: the limits of the readers, the token
// loop, and the number and text formats of the written forms.
//
// The texts are UTF-8 without declaration or indentation. The readers walk
// the token stream: "reading until end X" means reading tokens until the end
// of input or the end tag X; each start tag met is matched by its exact name
// against the names handled at that level, and unmatched tags are passed
// over, their children being met by the same loop.
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdint>
#include <functional>
#include <string>

namespace xawrappers {

// Texts longer than this, or nested deeper, are refused before reading.
constexpr size_t kMaxXmlText = 16 * 1024 * 1024;
constexpr int kMaxXmlDepth = 64;

// The frame of every reader: the empty text reads as success with nothing
// read; a text over the limits is refused; otherwise `read` runs on a reader
// opened on it, and the result is false exactly when the reader reports an
// error (text that is not well-formed), what was read before it staying.
bool ReadXmlText(const std::string& text, const std::function<void(QXmlStreamReader& reader)>& read);

// The number of entries to make for a size element announcing `announced`
// entries, each of which the text holds as a `data` element: never more than
// the text has `data` elements, so a size alone cannot make the reader
// allocate without bound. 0 for a negative size.
qsizetype AnnouncedCount(int announced, const std::string& text);

// Reads tokens until the end of input or the end tag `endName` (the end of
// input only when it is empty) and hands every start tag met to `onStart`,
// which reads what it handles and returns.
void ReadUntilEnd(QXmlStreamReader& reader, QStringView endName,
                  const std::function<void(QStringView name)>& onStart);

// Element text of the current start tag, and its conversions. A text that
// does not convert gives 0.
QString ElementText(QXmlStreamReader& reader);
std::string ElementUtf8(QXmlStreamReader& reader);
int32_t ElementInt(QXmlStreamReader& reader);
// Unsigned 32-bit read into a signed field: 4294967295 gives -1 (a signed
// decimal reads as well).
int32_t ElementUInt32(QXmlStreamReader& reader);
uint64_t ElementUInt64(QXmlStreamReader& reader);
double ElementDouble(QXmlStreamReader& reader);
float ElementFloat(QXmlStreamReader& reader);
// True exactly when the text is "true".
bool ElementFlag(QXmlStreamReader& reader);
// An integer read as a flag: any value other than 0.
bool ElementNonZero(QXmlStreamReader& reader);

// Written number formats.
QString FormatUInt32(int32_t value); // -1 gives 4294967295
QString FormatUInt64(uint64_t value);
QString FormatReal(double value); // %g, at most 6 significant digits
QString FormatFlag(bool value);   // "true" / "false"
QString FromUtf8(const std::string& text);
std::string ToUtf8(const QString& text);

// A writer over a QString; Finish hands the text over as UTF-8 bytes.
class XmlTextWriter {
public:
    XmlTextWriter();
    QXmlStreamWriter& operator*() { return m_writer; }
    QXmlStreamWriter* operator->() { return &m_writer; }
    void Element(const char* name, const QString& text) { m_writer.writeTextElement(QLatin1String(name), text); }
    void Start(const char* name) { m_writer.writeStartElement(QLatin1String(name)); }
    void End() { m_writer.writeEndElement(); }
    std::string Finish();

private:
    QString m_text;
    QXmlStreamWriter m_writer;
};

} // namespace xawrappers
