/*
 * CPanoramaWrapper keeps its name and description as UTF-8 and a list of panorama sources, next to
 * a map from each source's (server, source id) pair to its position in that list. SetSources and
 * ClearSources change both together, so FindSource and the per-index getters stay in step.
 * WritePanoramasXml and ReadPanoramasXml turn a list of panorama wrappers into a PanoList text and
 * back; the reader allocates the wrappers it fills.
 */
#include "agent/wrappers/PanoramaWrapper.h"

#include <QXmlStreamReader>

#include <algorithm>

#include "agent/wrappers/XmlForm.h"

using namespace xawrappers;

// Stored as UTF-8; GetName converts back to QString.
void CPanoramaWrapper::SetName(const QString& name)
{
    m_name = ToUtf8(name);
}

void CPanoramaWrapper::SetDescription(const QString& description)
{
    m_description = ToUtf8(description);
}

QString CPanoramaWrapper::GetName() const
{
    return FromUtf8(m_name);
}

QString CPanoramaWrapper::GetDescription() const
{
    return FromUtf8(m_description);
}

// Clears first, so each map value is the source's position in the new list. Duplicate pairs are
// all kept in the list but the map points at the last: for (1,7) at position 0 and again at 1,
// FindSource(1, 7) answers 1. Returns the new count.
int CPanoramaWrapper::SetSources(const std::vector<SPanoramaSourceInfo>& sources)
{
    ClearSources();
    for (const SPanoramaSourceInfo& source : sources) {
        m_lookup[{source.serverID, source.sourceID}] = static_cast<int>(m_sources.size());
        m_sources.push_back(source);
    }
    return static_cast<int>(m_sources.size());
}

// Null for a negative index or one at or past the end.
const SPanoramaSourceInfo* CPanoramaWrapper::Source(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_sources.size()))
        return nullptr;
    return &m_sources[static_cast<size_t>(index)];
}

// An index with no source leaves both outputs untouched; each null output is skipped on its own,
// so either may be asked for alone.
void CPanoramaWrapper::GetSourceIds(int index, uint64_t* server, uint64_t* source) const
{
    const SPanoramaSourceInfo* info = Source(index);
    if (!info)
        return;
    if (server)
        *server = info->serverID;
    if (source)
        *source = info->sourceID;
}

// Copies every entry of the source's transMatrix; nothing is written for an unknown index or a
// null matrix.
void CPanoramaWrapper::GetSourceTransMatrix(int index, float matrix[16]) const
{
    const SPanoramaSourceInfo* info = Source(index);
    if (info && matrix)
        std::copy(std::begin(info->transMatrix), std::end(info->transMatrix), matrix);
}

void CPanoramaWrapper::GetSourceHomoMatrix(int index, float matrix[9]) const
{
    const SPanoramaSourceInfo* info = Source(index);
    if (info && matrix)
        std::copy(std::begin(info->homoMatrix), std::end(info->homoMatrix), matrix);
}

int CPanoramaWrapper::GetSourceRotateX(int index) const
{
    return FieldOr(index, &SPanoramaSourceInfo::rotateX, 0);
}

int CPanoramaWrapper::GetSourceRotateY(int index) const
{
    return FieldOr(index, &SPanoramaSourceInfo::rotateY, 0);
}

int CPanoramaWrapper::GetSourceRotateZ(int index) const
{
    return FieldOr(index, &SPanoramaSourceInfo::rotateZ, 0);
}

double CPanoramaWrapper::GetSourceScale(int index) const
{
    return FieldOr(index, &SPanoramaSourceInfo::scale, 0.0);
}

double CPanoramaWrapper::GetSourceTransX(int index) const
{
    return FieldOr(index, &SPanoramaSourceInfo::transX, 0.0);
}

double CPanoramaWrapper::GetSourceTransY(int index) const
{
    return FieldOr(index, &SPanoramaSourceInfo::transY, 0.0);
}

double CPanoramaWrapper::GetSourceTransZ(int index) const
{
    return FieldOr(index, &SPanoramaSourceInfo::transZ, 0.0);
}

double CPanoramaWrapper::GetSourceYDisplayRot(int index) const
{
    return FieldOr(index, &SPanoramaSourceInfo::yDisplayRot, 0.0);
}

int CPanoramaWrapper::GetSourceProfileId(int index) const
{
    return FieldOr(index, &SPanoramaSourceInfo::profileId, 0);
}

// -1 when no source has that pair; with duplicate pairs, the position last set by SetSources.
int CPanoramaWrapper::FindSource(uint64_t server, uint64_t source) const
{
    const auto found = m_lookup.find({server, source});
    return found == m_lookup.end() ? -1 : found->second;
}

void CPanoramaWrapper::ClearSources()
{
    m_sources.clear();
    m_lookup.clear();
}

bool CPanoramaWrapper::GetSourceUseParameter(int index) const
{
    return FieldOr(index, &SPanoramaSourceInfo::useParameter, false);
}

bool CPanoramaWrapper::GetSourceAutoOutputProfile(int index) const
{
    // An unknown index answers true here, unlike the false or 0 of the other getters.
    return FieldOr(index, &SPanoramaSourceInfo::isAutoOutputProfile, true);
}

namespace {

// Panorama XML writes flags as 1 or 0 and reads them back with ElementNonZero, apart from the
// FormatFlag and ElementFlag pair used for layouts.
QString OneOrZero(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

void WriteSource(XmlTextWriter& writer, const SPanoramaSourceInfo& source)
{
    writer.Start("PanoSrcInfo");
    writer.Element("useParameter", OneOrZero(source.useParameter));
    writer.Element("rotateX", QString::number(source.rotateX));
    writer.Element("rotateY", QString::number(source.rotateY));
    writer.Element("rotateZ", QString::number(source.rotateZ));
    writer.Element("scale", FormatReal(source.scale));
    writer.Element("transX", FormatReal(source.transX));
    writer.Element("transY", FormatReal(source.transY));
    writer.Element("transZ", FormatReal(source.transZ));
    writer.Element("yDisplayRot", FormatReal(source.yDisplayRot));
    writer.Element("serverID", FormatUInt64(source.serverID));
    writer.Element("sourceID", FormatUInt64(source.sourceID));
    writer.Element("profileId", QString::number(source.profileId));
    writer.Element("isAutoOutputProfile", OneOrZero(source.isAutoOutputProfile));
    // One element per entry, named with the entry's position after a dash, e.g. transMatrix-3;
    // ReadMatrixEntry takes the number after the dash as the position.
    for (int i = 0; i < SPanoramaSourceInfo::kTransMatrixSize; ++i) {
        const std::string name = "transMatrix-" + std::to_string(i);
        writer.Element(name.c_str(), FormatReal(source.transMatrix[i]));
    }
    for (int i = 0; i < SPanoramaSourceInfo::kHomoMatrixSize; ++i) {
        const std::string name = "homoMatrix-" + std::to_string(i);
        writer.Element(name.c_str(), FormatReal(source.homoMatrix[i]));
    }
    writer.End();
}

// A matrix entry element: "<matrix>-<entry>". Names without "-", entries that
// are not numbers or lie outside the matrix are passed over.
void ReadMatrixEntry(QXmlStreamReader& reader, QStringView name, QStringView matrixName, float* matrix, int size)
{
    // Example: homoMatrix-4 gives a dash at 10 and entry 4, which is stored when 4 is below size;
    // transMatrix-x fails toInt and is passed over, as is an entry equal to size.
    const qsizetype dash = name.indexOf(u'-');
    if (dash < 0)
        return;
    bool ok = false;
    const int entry = name.mid(dash + 1).toInt(&ok);
    if (!ok || entry < 0 || entry >= size || !name.startsWith(matrixName))
        return;
    matrix[entry] = ElementFloat(reader);
}

void ReadPanoramaSourceElement(QXmlStreamReader& reader, SPanoramaSourceInfo& source)
{
    // Children are matched by name, so their order is free; the matrix names are checked by prefix
    // and then parsed by ReadMatrixEntry.
    ReadUntilEnd(reader, u"PanoSrcInfo", [&](QStringView name) {
        if (name == u"useParameter")
            source.useParameter = ElementNonZero(reader);
        else if (name == u"rotateX")
            source.rotateX = ElementInt(reader);
        else if (name == u"rotateY")
            source.rotateY = ElementInt(reader);
        else if (name == u"rotateZ")
            source.rotateZ = ElementInt(reader);
        else if (name == u"scale")
            source.scale = ElementDouble(reader);
        else if (name == u"transX")
            source.transX = ElementDouble(reader);
        else if (name == u"transY")
            source.transY = ElementDouble(reader);
        else if (name == u"transZ")
            source.transZ = ElementDouble(reader);
        else if (name == u"yDisplayRot")
            source.yDisplayRot = ElementDouble(reader);
        else if (name == u"serverID")
            source.serverID = ElementUInt64(reader);
        else if (name == u"sourceID")
            source.sourceID = ElementUInt64(reader);
        else if (name == u"profileId")
            source.profileId = ElementInt(reader);
        else if (name == u"isAutoOutputProfile")
            source.isAutoOutputProfile = ElementNonZero(reader);
        else if (name.startsWith(u"transMatrix"))
            ReadMatrixEntry(reader, name, u"transMatrix", source.transMatrix, SPanoramaSourceInfo::kTransMatrixSize);
        else if (name.startsWith(u"homoMatrix"))
            ReadMatrixEntry(reader, name, u"homoMatrix", source.homoMatrix, SPanoramaSourceInfo::kHomoMatrixSize);
    });
}

} // namespace

// PanoListSize comes before the data elements, and within each data CameraCount comes before its
// PanoSrcInfo elements: ReadPanoramasXml allocates on the first and reads the sources right after
// the second.
void WritePanoramasXml(std::string& out, const QList<CPanoramaWrapper*>& panoramas)
{
    XmlTextWriter writer;
    writer.Start("PanoList");
    writer.Element("PanoListSize", QString::number(panoramas.size()));
    for (const CPanoramaWrapper* panorama : panoramas) {
        writer.Start("data");
        writer.Element("PanoramaID", FormatUInt64(panorama->GetId()));
        writer.Element("Name", panorama->GetName());
        writer.Element("Description", panorama->GetDescription());
        writer.Element("Enable", OneOrZero(panorama->IsEnabled()));
        writer.Element("UiOrder", FormatUInt32(panorama->GetUiOrder()));
        writer.Element("EyeRotateH", FormatReal(panorama->GetEyeRotateH()));
        writer.Element("EyeRotateV", FormatReal(panorama->GetEyeRotateV()));
        writer.Element("CameraCount", FormatUInt32(panorama->GetSourceCount()));
        for (const SPanoramaSourceInfo& source : panorama->Sources())
            WriteSource(writer, source);
        writer.End();
    }
    writer.End();
    out = writer.Finish();
}

// Appends to panoramas and fills only the wrappers it creates, which are allocated with new and
// kept in the list; wrappers already in it are left alone.
bool ReadPanoramasXml(const std::string& text, QList<CPanoramaWrapper*>& panoramas)
{
    return ReadXmlText(text, [&](QXmlStreamReader& reader) {
        // Position of the first wrapper this call appends; cursor walks from there.
        const qsizetype first = panoramas.size();
        qsizetype cursor = -1;
        ReadUntilEnd(reader, u"PanoList", [&](QStringView name) {
            if (name == u"PanoListSize") {
                // The announced count goes through AnnouncedCount, with the text, before any
                // wrapper is allocated.
                const qsizetype count = AnnouncedCount(ElementInt(reader), text);
                for (qsizetype i = 0; i < count; ++i)
                    panoramas.append(new CPanoramaWrapper);
                return;
            }
            if (name == u"data") {
                // The first data selects the first appended wrapper and each later one the next:
                // with 2 wrappers before the call and PanoListSize 3, the data elements map to
                // positions 2, 3 and 4, and a fourth data goes to 5, past the end.
                cursor = cursor < 0 ? first : cursor + 1;
                return;
            }
            // Fields before the first data or under a data with no wrapper left are dropped.
            if (cursor < 0 || cursor >= panoramas.size())
                return;
            CPanoramaWrapper& panorama = *panoramas[cursor];
            if (name == u"PanoramaID") {
                panorama.SetId(ElementUInt64(reader));
            } else if (name == u"Name") {
                panorama.SetName(ElementText(reader));
            } else if (name == u"Description") {
                panorama.SetDescription(ElementText(reader));
            } else if (name == u"Enable") {
                panorama.SetEnabled(ElementNonZero(reader));
            } else if (name == u"UiOrder") {
                panorama.SetUiOrder(ElementUInt32(reader));
            } else if (name == u"EyeRotateH") {
                panorama.SetEyeRotateH(ElementDouble(reader));
            } else if (name == u"EyeRotateV") {
                panorama.SetEyeRotateV(ElementDouble(reader));
            } else if (name == u"CameraCount") {
                // The sources follow as PanoSrcInfo elements; a count larger than
                // the sources the text holds ends at the end of input.
                const int count = ElementInt(reader);
                std::vector<SPanoramaSourceInfo> sources;
                // Each pass hands the reader to ReadPanoramaSourceElement; a pass that runs into
                // the end of input keeps no source, so a CameraCount of 3 over a text with 2
                // sources yields 2.
                for (int i = 0; i < count && !reader.atEnd(); ++i) {
                    SPanoramaSourceInfo source;
                    ReadPanoramaSourceElement(reader, source);
                    if (!reader.atEnd())
                        sources.push_back(source);
                }
                // Replaces any sources the wrapper held and rebuilds its lookup map.
                panorama.SetSources(sources);
            }
        });
    });
}
