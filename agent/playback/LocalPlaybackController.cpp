/*
 * Forwards local-file playback calls to the engine's local player, and each call does nothing or
 * returns false or zero when there is no player. The default constructor loads the engine library
 * and its local player export, while the other takes engine functions directly.
 */
#include "agent/playback/LocalPlaybackController.h"

#include <QDateTime>

#include <algorithm>
#include <QTimeZone>

#include "agent/core/DynamicLibrary.h"
#include "agent/core/Time64.h"

CLocalPlaybackController::CLocalPlaybackController()
    : CPlaybackController(std::make_unique<CDynamicLibrary>(kEngineLibraryName), kCreateLocalPlayBackPlayerExport)
{
}

CLocalPlaybackController::CLocalPlaybackController(SPlaybackEngineFunctions engine)
    : CPlaybackController(nullptr, std::move(engine))
{
}

void CLocalPlaybackController::OpenLocalFileA(const QString& path, int serverId, int deviceId)
{
    if (m_player != nullptr)
        m_player->OpenLocalFile(reinterpret_cast<const char16_t*>(path.utf16()), serverId, deviceId);
}

void CLocalPlaybackController::OpenLocalFileB(const QString& path, int subfolders)
{
    if (m_player != nullptr)
        m_player->OpenLocalFolder(reinterpret_cast<const char16_t*>(path.utf16()), subfolders);
}

bool CLocalPlaybackController::SetLocalSource(SLocalSourceInfo source, int year, int month, int day,
                                              SLocalPeriodList* out)
{
    return m_player != nullptr && m_player->SetLocalSource(source, year, month, day, out);
}

qint64 CLocalPlaybackController::GetLocalValue()
{
    return m_player != nullptr ? m_player->GetLocalValue() : 0;
}

bool CLocalPlaybackController::GetRecordingDays(const QDate& month, int utcOffsetMinutes, std::string* out)
{
    if (m_player == nullptr || out == nullptr)
        return false;
    // Month bounds fall on local midnight: for an offset of +60 minutes the shift is -3600 s, so a
    // UTC midnight start moves to 23:00 UTC of the day before.
    const qint64 shift = -60LL * utcOffsetMinutes;
    const QDateTime start = QDateTime(month, QTime(0, 0), Qt::UTC).addSecs(shift);
    const QDateTime end = QDateTime(month.addMonths(1), QTime(0, 0), Qt::UTC).addSecs(shift);
    uint8_t flags[kRecordingDayFlagsSize] = {};
    int count = 0;
    const bool result = m_player->GetRecordingDays(0, 0, QDateTimeToTime64(start), QDateTimeToTime64(end),
                                                   utcOffsetMinutes, flags, &count);
    // The reported count is held within the flag buffer before the flags are appended to `out` as
    // one '1' or '0' character per day.
    count = std::clamp(count, 0, static_cast<int>(sizeof flags));
    for (int i = 0; i < count; ++i)
        out->append(flags[i] != 0 ? "1" : "0");
    return result;
}

bool CLocalPlaybackController::GetLocalDevices(SLocalDeviceRecord* records, int* count)
{
    return m_player != nullptr && count != nullptr && m_player->GetLocalDevices(records, count);
}

void CLocalPlaybackController::ResetPlayer()
{
    // Releases the current player and makes a new one from the same engine functions, which leaves
    // the player null when there is no create function.
    RecreatePlayer();
}
