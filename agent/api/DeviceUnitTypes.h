#pragma once
// The PTZ and preset values that travel between the device agents and the
// recording-server agent.
#include <QList>
#include <QString>
#include <QtGlobal>

// The values that lead every PTZ command of a device.
struct SPTZCommandHeader {
    qint64 currentTime = 0;
    qulonglong cameraId = 0;
    uint streamProfileId = 0;

    bool operator==(const SPTZCommandHeader&) const = default;
};

struct SPresetItem {
    int presetNo = 0;
    QString presetName;

    bool operator==(const SPresetItem&) const = default;
};

// A camera's presets as last fetched; setPresetByIndex is the server's flag
// of that name.
struct SPresetList {
    bool setPresetByIndex = false;
    QList<SPresetItem> presets;

    bool operator==(const SPresetList&) const = default;
};
