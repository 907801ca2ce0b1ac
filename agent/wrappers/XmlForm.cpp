#include "agent/wrappers/XmlForm.h"

#include <QByteArray>

#include <algorithm>

namespace xawrappers {

namespace {

// Nesting depth of the text, counted up to one past the limit; a text that
// is not well-formed is left to the reader proper to report.
bool WithinDepth(const QByteArray& bytes)
{
    QXmlStreamReader scan(bytes);
    int depth = 0;
    while (!scan.atEnd()) {
        switch (scan.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxXmlDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

// Opens `reader` on the UTF-8 text; false, with the reader left closed, when
// the text exceeds the size or nesting limits.
bool OpenXmlReader(const std::string& text, QXmlStreamReader& reader)
{
    if (text.size() > kMaxXmlText)
        return false;
    const QByteArray bytes = QByteArray::fromStdString(text);
    if (!WithinDepth(bytes))
        return false;
    reader.clear();
    reader.addData(bytes);
    return true;
}

} // namespace

bool ReadXmlText(const std::string& text, const std::function<void(QXmlStreamReader& reader)>& read)
{
    if (text.empty())
        return true;
    QXmlStreamReader reader;
    if (!OpenXmlReader(text, reader))
        return false;
    read(reader);
    return !reader.hasError();
}

qsizetype AnnouncedCount(int announced, const std::string& text)
{
    if (announced <= 0)
        return 0;
    qsizetype elements = 0;
    for (size_t at = text.find("<data"); at != std::string::npos; at = text.find("<data", at + 5))
        ++elements;
    return std::min<qsizetype>(announced, elements);
}

void ReadUntilEnd(QXmlStreamReader& reader, QStringView endName,
                  const std::function<void(QStringView name)>& onStart)
{
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement() && !endName.isEmpty() && reader.name() == endName)
            return;
        if (reader.isStartElement())
            onStart(reader.name());
    }
}

QString ElementText(QXmlStreamReader& reader)
{
    return reader.readElementText();
}

std::string ElementUtf8(QXmlStreamReader& reader)
{
    return ToUtf8(reader.readElementText());
}

int32_t ElementInt(QXmlStreamReader& reader)
{
    return reader.readElementText().toInt();
}

int32_t ElementUInt32(QXmlStreamReader& reader)
{
    // Written as unsigned; a signed decimal from another writer reads too.
    const QString text = reader.readElementText();
    bool ok = false;
    const uint32_t value = text.toUInt(&ok);
    return ok ? static_cast<int32_t>(value) : text.toInt();
}

uint64_t ElementUInt64(QXmlStreamReader& reader)
{
    return reader.readElementText().toULongLong();
}

double ElementDouble(QXmlStreamReader& reader)
{
    return reader.readElementText().toDouble();
}

float ElementFloat(QXmlStreamReader& reader)
{
    return reader.readElementText().toFloat();
}

bool ElementFlag(QXmlStreamReader& reader)
{
    return reader.readElementText() == QLatin1String("true");
}

bool ElementNonZero(QXmlStreamReader& reader)
{
    return reader.readElementText().toInt() != 0;
}

QString FormatUInt32(int32_t value)
{
    return QString::number(static_cast<uint32_t>(value));
}

QString FormatUInt64(uint64_t value)
{
    return QString::number(static_cast<qulonglong>(value));
}

QString FormatReal(double value)
{
    return QString::asprintf("%g", value);
}

QString FormatFlag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

XmlTextWriter::XmlTextWriter()
    : m_writer(&m_text)
{
    m_writer.setAutoFormatting(false);
}

std::string XmlTextWriter::Finish()
{
    // Every element is closed by its writer; writeEndDocument would add the
    // line break the compact form has none of.
    return ToUtf8(m_text);
}

} // namespace xawrappers
