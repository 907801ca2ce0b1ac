#include "agent/export/FishEyeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "agent/devices/CameraAgent.h"

std::string FishEyeBlockText(quint64 serverId, quint64 deviceId, const std::string& cameraName,
                             const CalibrateParameterList& calibration)
{
    std::string text = "start\n";
    text += std::to_string(serverId) + "\n";
    text += std::to_string(deviceId) + "\n";
    text += cameraName + "\n";
    text += "CalibrateStart\n" + calibration.defaultCalibrate + "\nCalibrateEnd\n";
    text += std::to_string(calibration.specificList.size()) + "\n";
    for (const SCalibrateParameter& entry : calibration.specificList) {
        text += std::to_string(entry.width) + "\n" + std::to_string(entry.height) + "\n";
        text += "CalibrateStart\n" + entry.calibrate + "\nCalibrateEnd\n";
    }
    text += "end\n";
    return text;
}

bool AppendFishEyeBlock(const QString& path, quint64 serverId, quint64 deviceId, const std::string& cameraName,
                        const CalibrateParameterList& calibration)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    const std::string text = FishEyeBlockText(serverId, deviceId, cameraName, calibration);
    return file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

namespace {

// Longest line and largest entry count the reader takes; past either the
// file's reading ends.
constexpr qint64 kMaxLineBytes = 64 * 1024;
constexpr quint64 kMaxEntries = 10000;

// The file's lines one at a time, without their line ends.
class CLineReader {
public:
    explicit CLineReader(QFile& file) : m_file(file) {}

    QString Path() const { return m_file.fileName(); }

    // False at the end of the file, or at a line too long (which ends the
    // reading too).
    bool Next(QString& line)
    {
        if (m_ended)
            return false;
        QByteArray bytes = m_file.readLine(kMaxLineBytes + 2);
        if (bytes.isEmpty() || (bytes.size() > kMaxLineBytes && !bytes.endsWith('\n'))) {
            m_ended = true;
            return false;
        }
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        line = QString::fromUtf8(bytes);
        return true;
    }

private:
    QFile& m_file;
    bool m_ended = false;
};

// A number line; what does not parse reads as 0.
quint64 Number(const QString& line)
{
    bool ok = false;
    const quint64 value = line.trimmed().toULongLong(&ok);
    return ok ? value : 0;
}

// After the line that may open a text: when it is "CalibrateStart", the
// lines up to "CalibrateEnd" joined by line feeds (the writer's own line
// feed before "CalibrateEnd" is not part of the text); else empty. False
// when the file ends first, or when the text grows past the cap (with a
// warning naming the file): the reading ends there.
bool ReadCalibration(CLineReader& reader, const QString& opener, std::string& out)
{
    out.clear();
    if (opener != "CalibrateStart")
        return true;
    QString line;
    bool first = true;
    while (reader.Next(line)) {
        if (line == "CalibrateEnd")
            return true;
        if (!first)
            out += '\n';
        out += line.toStdString();
        first = false;
        if (out.size() > kMaxFishEyeCalibrationBytes) {
            qWarning("%s: a calibration text longer than %zu KiB; the blocks from there on are not read",
                     qUtf8Printable(reader.Path()), kMaxFishEyeCalibrationBytes / 1024);
            out.clear();
            return false;
        }
    }
    return false;
}

// One block after its "start" line; false when the file ends (or is cut)
// first, which ends the reading.
bool ReadBlock(CLineReader& reader, SFishEyeBlock& block)
{
    QString line;
    if (!reader.Next(line))
        return false;
    block.serverId = Number(line);
    if (!reader.Next(line)) // the device id, not used
        return false;
    if (!reader.Next(line))
        return false;
    block.cameraName = line.toStdString();
    if (!reader.Next(line) || !ReadCalibration(reader, line, block.calibration.defaultCalibrate))
        return false;
    if (!reader.Next(line))
        return false;
    const quint64 count = Number(line);
    if (count > kMaxEntries)
        return false;
    for (quint64 i = 0; i < count; ++i) {
        SCalibrateParameter entry;
        if (!reader.Next(line))
            return false;
        entry.width = static_cast<int>(static_cast<quint32>(Number(line)));
        if (!reader.Next(line))
            return false;
        entry.height = static_cast<int>(static_cast<quint32>(Number(line)));
        if (!reader.Next(line) || !ReadCalibration(reader, line, entry.calibrate))
            return false;
        block.calibration.specificList.push_back(std::move(entry));
    }
    return true;
}

} // namespace

std::vector<SFishEyeBlock> ReadFishEyeFile(const QString& path)
{
    std::vector<SFishEyeBlock> blocks;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return blocks;
    CLineReader reader(file);
    QString line;
    while (reader.Next(line)) {
        if (line != "start")
            continue;
        SFishEyeBlock block;
        if (!ReadBlock(reader, block))
            break;
        blocks.push_back(std::move(block));
    }
    return blocks;
}

int LoadFishEyeCalibration(const QString& path, const std::function<std::vector<CCameraAgent*>(quint64)>& camerasOf)
{
    int applied = 0;
    for (const SFishEyeBlock& block : ReadFishEyeFile(path)) {
        for (CCameraAgent* camera : camerasOf(block.serverId)) {
            if (camera != nullptr && camera->GetDisplayName().toStdString() == block.cameraName) {
                camera->SetFisheyeCalibration(block.calibration);
                ++applied;
            }
        }
    }
    return applied;
}
