#pragma once
// One recording schedule item of a camera: its mode, its recording settings
// and the event pairs that start and stop event recording. The management
// agent builds these from the server's recording schedule setting, the device
// manager hands them to the camera agents, and the camera agent gives the
// station copies, which it releases through the camera agent.
#include <QList>

#include <cstdint>

struct SRecordSettings {
    int32_t frameRate = -1; // the adjusted MJPEG frame rate; -1 when not adjusted
    bool keepKeyFrame = false;
    int32_t preRecordTime = 0;
    int32_t postRecordTime = 0;

    bool operator==(const SRecordSettings&) const = default;
};

// The event that starts event recording and the one that stops it, each
// named by its source (server and device) and its event id.
struct SRecordEventPair {
    int32_t beginServer = 0;
    int32_t beginDevice = 0;
    int32_t beginEventId = 0;
    int32_t endServer = 0;
    int32_t endDevice = 0;
    int32_t endEventId = 0;

    bool operator==(const SRecordEventPair&) const = default;
};

class IRecordingSchedule {
public:
    // Modes.
    enum { ModeAlways = 1, ModeEvent = 2, ModeBoost = 3, ModeDisabled = 4 };

    virtual uint64_t GetId() const = 0;
    virtual bool SetMode(int mode) = 0;
    virtual int GetMode() const = 0;
    // False in mode 4. `boost` chooses the boost settings (used by mode 3),
    // else the general ones; mode 1 records no pre and post time, so setting
    // the general settings there stores both as 0.
    virtual bool SetRecordSettings(bool boost, const SRecordSettings& settings) = 0;
    // False in mode 4; else copies the chosen settings out.
    virtual bool GetRecordSettings(bool boost, SRecordSettings* settings) const = 0;
    // Replaces the event pairs.
    virtual bool SetItems(const QList<SRecordEventPair>& items) = 0;
    // Replaces *items by a copy of the event pairs.
    virtual bool GetItems(QList<SRecordEventPair>* items) const = 0;
    // Kept for the interface; the argument is ignored.
    virtual void SetReservedList(const QList<int32_t>& list) = 0;
    virtual QList<int32_t> GetReservedList() const = 0;
    virtual ~IRecordingSchedule() = default;
    virtual bool SetId(uint64_t id) = 0;
};
