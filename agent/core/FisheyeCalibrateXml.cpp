/*
 * Parses a fisheye calibration reply with a Qt stream reader and a level that only moves forward:
 * document, then device list, then entries. Each width and height waits in a pending entry until a
 * calibrate element appends it. All changes go to a copy of the caller's list, which replaces it
 * only when the whole text has been read without error or passed limit.
 */
#include "agent/core/FisheyeCalibrateXml.h"

#include <QXmlStreamReader>

#include <cstring>

namespace {

enum class Level { Document, DeviceList, Entries };

bool Fail(std::string* errorText, const std::string& text)
{
    if (errorText != nullptr)
        *errorText = text;
    return false;
}

} // namespace

bool ParseFisheyeCalibrateParameterXml(const char* xmlText, CalibrateParameterList* out, std::string* errorText)
{
    if (xmlText == nullptr || out == nullptr)
        return Fail(errorText, "no text or no list to fill");
    const size_t length = std::strlen(xmlText);
    if (length > kMaxCalibrateXmlBytes)
        return Fail(errorText, "calibration text longer than " + std::to_string(kMaxCalibrateXmlBytes) + " bytes");

    // Working on a copy leaves `out` untouched when a limit or an XML error stops the parse
    // part-way.
    CalibrateParameterList result = *out;
    const size_t entriesBefore = result.specificList.size();
    SCalibrateParameter entry;
    Level level = Level::Document;
    QXmlStreamReader reader(QByteArray(xmlText, static_cast<qsizetype>(length)));
    while (!reader.atEnd()) {
        // End elements and text are skipped as well, so no level is ever left once reached.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = reader.name();
        if (level == Level::Document) {
            if (name == QLatin1String("fisheyeCalibrateParameterDeviceList"))
                level = Level::DeviceList;
        } else if (level == Level::DeviceList) {
            if (name == QLatin1String("defaultCalibrate"))
                result.defaultCalibrate = reader.readElementText().toStdString();
            else if (name == QLatin1String("specificList"))
                level = Level::Entries;
        } else if (name == QLatin1String("width")) {
            // toInt gives 0 for text that is not a whole number.
            entry.width = reader.readElementText().toInt();
        } else if (name == QLatin1String("height")) {
            entry.height = reader.readElementText().toInt();
        } else if (name == QLatin1String("calibrate")) {
            entry.calibrate = reader.readElementText().toStdString();
            // Only entries added by this call count: with 10 entries already in the list, the call
            // fails at its 4097th new calibrate.
            if (result.specificList.size() - entriesBefore >= kMaxCalibrateEntries)
                return Fail(errorText, "more than " + std::to_string(kMaxCalibrateEntries) + " calibration entries");
            result.specificList.push_back(entry);
            entry = SCalibrateParameter{};
        }
    }
    if (reader.hasError())
        return Fail(errorText, reader.errorString().toStdString());
    *out = std::move(result);
    return true;
}
