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

// Reads the lines up to "CalibrateEnd" joined without line ends, after a
// "CalibrateStart" line; false when the file ends first.
bool ReadCalibration(const QStringList& lines, qsizetype& at, std::string& out)
{
    if (at >= lines.size() || lines[at] != "CalibrateStart")
        return false;
    ++at;
    out.clear();
    while (at < lines.size() && lines[at] != "CalibrateEnd")
        out += lines[at++].toStdString();
    if (at >= lines.size())
        return false;
    ++at;
    return true;
}

} // namespace

std::vector<SFishEyeBlock> ReadFishEyeFile(const QString& path)
{
    std::vector<SFishEyeBlock> blocks;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return blocks;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    qsizetype at = 0;
    while (at < lines.size()) {
        if (lines[at++] != "start")
            continue;
        if (at + 3 > lines.size())
            break;
        SFishEyeBlock block;
        bool ok = false;
        block.serverId = lines[at++].toULongLong(&ok);
        if (!ok)
            continue;
        ++at; // device id
        block.cameraName = lines[at++].toStdString();
        if (!ReadCalibration(lines, at, block.calibration.defaultCalibrate) || at >= lines.size())
            break;
        const uint count = lines[at++].toUInt(&ok);
        if (!ok)
            continue;
        bool whole = true;
        for (uint i = 0; i < count && whole; ++i) {
            SCalibrateParameter entry;
            bool widthOk = false;
            bool heightOk = false;
            if (at + 2 > lines.size()) {
                whole = false;
                break;
            }
            entry.width = static_cast<int>(lines[at++].toUInt(&widthOk));
            entry.height = static_cast<int>(lines[at++].toUInt(&heightOk));
            whole = widthOk && heightOk && ReadCalibration(lines, at, entry.calibrate);
            block.calibration.specificList.push_back(entry);
        }
        if (!whole)
            break;
        blocks.push_back(block);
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
