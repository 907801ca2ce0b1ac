#pragma once
// What the device manager and the station ask of a recording-server agent
// beyond the server-agent interface: failover and server mode, the device
// status, the fisheye calibration, the bookmarks and the backup size.
#include <string>
#include <utility>
#include <vector>

#include <QMetaType>
#include <QtGlobal>

#include "agent/api/AgentTypes.h"
#include "agent/api/DeviceStatusNode.h"

// One bookmark of a camera; the first six fields are its identity.
struct SBookmarkItem {
    quint64 bookmarkId = 0;
    quint64 serverId = 0;
    quint64 deviceId = 0;
    quint32 profileIndex = 0;
    time64_t startTime = 0;
    time64_t endTime = 0;
    bool isProtected = false;
    std::string description;
};

class IRecordingServerAgent {
public:
    static constexpr int kResultNotSupported = 1023;

    virtual ~IRecordingServerAgent() = default;

    virtual int GetServerMode() = 0;
    virtual int IsFailoverActive() = 0;
    virtual void RequestDeviceStatus(const std::vector<qulonglong>& deviceIds) = 0;
    virtual void RequestFisheyeCalibration(qulonglong deviceId) = 0;
    virtual int RequestBookmarks() = 0;
    virtual int AddBookmark(const SBookmarkItem& bookmark, quint32& assignedId) = 0;
    virtual int RemoveBookmark(const SBookmarkItem& bookmark) = 0;
    virtual int ModifyBookmark(const SBookmarkItem& bookmark) = 0;
    virtual std::vector<SBookmarkItem> GetCachedBookmarks(quint64 deviceId) = 0;
    virtual quint64 QueryBackupDataSize(std::pair<quint64, quint64> camera, time64_t start, time64_t end,
                                        int& resultCode) = 0;
    virtual bool IsStorageStatusFlagged() = 0;
    virtual bool IsServingFailover() = 0;
};

Q_DECLARE_METATYPE(std::vector<qulonglong>)
