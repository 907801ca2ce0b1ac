#pragma once
// "FishEye.dat": the fisheye calibration of the cameras of a backup, written
// beside the files fetched from their recording server and read back when
// the backup is opened. Text, one item per line, blocks appended:
//
//   start / server id / device id / camera name / CalibrateStart /
//   default text (may span lines) / CalibrateEnd / N /
//   N x (width / height / CalibrateStart / text / CalibrateEnd) / end
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "agent/api/CalibrateParameterList.h"

inline constexpr const char* kFishEyeFileName = "FishEye.dat";

// One block as read back.
struct SFishEyeBlock {
    quint64 serverId = 0;
    std::string cameraName;
    CalibrateParameterList calibration;
};

// The block's text.
std::string FishEyeBlockText(quint64 serverId, quint64 deviceId, const std::string& cameraName,
                             const CalibrateParameterList& calibration);

// Appends one block to the file (its folder is made when missing); false
// when the file cannot be written.
bool AppendFishEyeBlock(const QString& path, quint64 serverId, quint64 deviceId, const std::string& cameraName,
                        const CalibrateParameterList& calibration);

// The longest calibration text the reader takes: a lens's calibration is a
// few hundred bytes.
inline constexpr size_t kMaxFishEyeCalibrationBytes = 64 * 1024;

// Every block of the file in order; lines before a "start" line are skipped.
// A text follows only a "CalibrateStart" line (else it is empty and that
// line is passed); its lines are joined by line feeds. Numbers that do not
// parse read as 0. A block cut short by the file's end, a line over 64 KiB,
// a calibration text over kMaxFishEyeCalibrationBytes (with a warning naming
// the file and the cap) or an entry count over 10000 ends the reading (that
// block is not taken; the blocks before it are).
std::vector<SFishEyeBlock> ReadFishEyeFile(const QString& path);

class CCameraAgent;

// Reads the file and gives each block's calibration to the cameras of that
// server whose display name matches (`camerasOf` lists a server's cameras);
// answers how many cameras took one.
int LoadFishEyeCalibration(const QString& path, const std::function<std::vector<CCameraAgent*>(quint64)>& camerasOf);
